// The module's AAX entry points. Each answers a result code; an exception
// from inside becomes AAX_ERROR_UNKNOWN_EXCEPTION and never reaches the host.
#include "platform/aax/AAX.h"

extern "C" {

AAX_EXPORT AAX_Result ACFStartup(AAX_IHost*) { return AAX_SUCCESS; }

AAX_EXPORT AAX_Result ACFShutdown(AAX_IHost*) { return AAX_SUCCESS; }

AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_IHost*, AAX_ICollection* collection) {
  if (!collection) return AAX_ERROR_NULL_OBJECT;
  try {
    return GetEffectDescriptions(collection);
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_IHost*, uint32_t, void** component) {
  if (component) *component = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_IHost*, const char*, void** factory) {
  if (factory) *factory = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_EXPORT AAX_Result ACFCanUnloadNow(AAX_IHost*) {
  return AAX_ModuleLiveObjects() == 0 ? AAX_SUCCESS : AAX_ERROR_MODULE_IN_USE;
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version) {
  if (!version) return AAX_ERROR_NULL_OBJECT;
  *version = AAX_LAYER_VERSION;
  return AAX_SUCCESS;
}

}  // extern "C"
