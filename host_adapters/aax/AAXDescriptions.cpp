// The module's AAX effect descriptions: one effect per plug-in description,
// with its names, category, factory procedures and the three stem layouts.
#include "core/String.h"
#include "host_adapters/aax/AaxAdapter.h"

using namespace Aax;

namespace {

// In descending order, because GetEffectDescriptions shortens one buffer step by step and a cut
// name can't grow back.
constexpr uint32_t kNameLimits[] = {24, 16, 12, 8, 4};

// Must name the same types as midiType_ in AaxAdapter::initialise: processAlgorithm reads the MIDI
// field as a node only for those, and for other types the field is mere private data.
bool takesMidi(const PluginDescription& d) {
  return d.type == kPluginTypeMidiEffect || d.type == kPluginTypeInstrument;
}

// The stem formats are built into each procedure as template arguments, and processAlgorithm
// derives its channel counts from them. The procedure chosen must therefore match the formats
// declared as properties.
AAX_CProcessProc processProcedureFor(int32_t inputFormat, int32_t outputFormat) {
  if (inputFormat == AAX_eStemFormat_Stereo && outputFormat == AAX_eStemFormat_Stereo) return &ProcessStereo;
  if (inputFormat == AAX_eStemFormat_Mono && outputFormat == AAX_eStemFormat_Stereo) return &ProcessMonoToStereo;
  if (inputFormat == AAX_eStemFormat_Mono && outputFormat == AAX_eStemFormat_Mono) return &ProcessMono;
  return nullptr;
}

// Native plug-in ID offset of a layout: +2 stereo/stereo, +1 mono/stereo.
uint32_t layoutOffset(int32_t inputFormat, int32_t outputFormat) {
  // Stereo input needs no look at the output, since processProcedureFor has already turned away
  // stereo to mono.
  if (inputFormat == AAX_eStemFormat_Stereo) return 2;
  return outputFormat == AAX_eStemFormat_Stereo ? 1 : 0;
}

}  // namespace

// Declares the context fields and properties of one layout and registers its
// process procedure. A layout other than the three known ones registers
// nothing.
static void DescribeAlgorithmComponent(AAX_IComponentDescriptor& component, const PluginDescription& d,
                                       int32_t inputFormat, int32_t outputFormat) {
  const AAX_CProcessProc process = processProcedureFor(inputFormat, outputFormat);
  if (!process) return;

  // Fed by the packet dispatcher under the bypass parameter's identifier. processAlgorithm doesn't
  // read it; the plug-in hears of bypass through UpdateParameterNormalizedValue.
  component.AddDataInPort(kFieldBypassPort, sizeof(float), AAX_eDataInPortType_Buffered);
  component.AddAudioIn(kFieldAudioIn);
  component.AddAudioOut(kFieldAudioOut);
  // The field is declared either way, so the context has an entry for it. Without a side chain it
  // is a placeholder that processAlgorithm skips by testing the same flag.
  if (d.sideChain)
    component.AddSideChainIn(kFieldSideChain);
  else
    component.AddPrivateData(kFieldSideChain, 4, 0);
  component.AddAudioBufferLength(kFieldBufferLength);
  component.AddSampleRate(kFieldSampleRate);
  if (takesMidi(d)) {
    Core::CStringBuffer<128> midiName(d.name);
    midiName.appendFormat("Midi In");
    component.AddMIDINode(kFieldMidiInput, AAX_eMIDINodeType_LocalInput, midiName.get(), 0xFFFF);
  } else {
    component.AddPrivateData(kFieldMidiInput, 4, 0);
  }
  component.AddMIDINode(kFieldTransport, AAX_eMIDINodeType_Transport, "Transport", 0xFFFF);
  // The wrapper's address: a whole pointer.
  component.AddPrivateData(kFieldWrapper, int32_t(sizeof(void*)), 0);

  AAX_IPropertyMap* properties = component.NewPropertyMap();
  if (!properties) return;
  properties->AddProperty(AAX_eProperty_ManufacturerID, AAX_CPropertyValue(kManufacturerID));
  properties->AddProperty(AAX_eProperty_ProductID, AAX_CPropertyValue(d.code));
  properties->AddProperty(AAX_eProperty_CanBypass, 1);
  if (d.sideChain) properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
  properties->AddProperty(AAX_eProperty_InputStemFormat, inputFormat);
  properties->AddProperty(AAX_eProperty_OutputStemFormat, outputFormat);
  // With code 1000, mono/mono gets 1000, mono/stereo 1001 and stereo/stereo 1002, so the codes of
  // two descriptions should lie at least 3 apart to keep these IDs distinct.
  properties->AddProperty(AAX_eProperty_PlugInID_Native,
                          AAX_CPropertyValue(d.code + layoutOffset(inputFormat, outputFormat)));
  component.AddProcessProc_Native(process, properties, nullptr, nullptr);
}

// Builds one effect per description and hands it to the collection. Exceptions are left to
// ACFRegisterPlugin, which turns them into a result code.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  if (!collection) return AAX_ERROR_NULL_OBJECT;
  Core::CStringBuffer<128> packageName("Doruv_AAX");
  const Core::CStringBuffer<128> manufacturerName("Virururad Audio");
  PluginDescriptionList list = GetPluginDescription();
  AAX_Result result = AAX_SUCCESS;

  for (int32_t i = 0; i < list.count; ++i) {
    const PluginDescription* description = list.get(i);
    if (!description) continue;
    const PluginDescription& d = *description;
    const char* name = d.name ? d.name : "";
    // The default package name stays when the list is empty or its first entry is null.
    if (i == 0) packageName.set(name);

    // Vendor "My Vendor" and name "Big Synth" give "com.my_vendor.big_synth".
    Core::CStringBuffer<128> effectId("com.");
    effectId.appendFormat("%s.%s", d.vendor ? d.vendor : "", name);
    effectId.toLower();
    effectId.replaceAll(" ", "_");

    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (!effect) {
      result = AAX_ERROR_NULL_OBJECT;
      break;
    }
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (!component) {
      result = AAX_ERROR_NULL_OBJECT;
      continue;
    }

    Core::CStringBuffer<128> effectName(name);
    effectName.appendFormat(" (AAX)");
    effect->AddName(effectName.get());
    // The full name went in first; each pass then adds a shorter variant for places where the host
    // has less room.
    for (uint32_t limit : kNameLimits) {
      effectName.shorten(limit);
      effect->AddName(effectName.get());
    }

    effect->AddCategory(d.type == kPluginTypeInstrument ? AAX_ePlugInCategory_SWGenerators : AAX_ePlugInCategory_None);

    // Auxiliary outputs go to the component descriptor before the first
    // layout is described, so only the first layout carries them.
    for (uint32_t pair = 2; pair <= d.outputPairs; ++pair) {
      Core::CStringBuffer<128> auxName;
      auxName.appendFormat("%s Out%i", name, int(pair));
      component->AddAuxOutputStem(0, AAX_eStemFormat_Stereo, auxName.get());
    }

    struct Layout {
      int32_t input, output;
    };
    Layout layouts[3];
    int layoutCount = 0;
    // Instruments get no mono/mono layout, so they end up with two layouts and other types with
    // three, which fills the array.
    if (d.type != kPluginTypeInstrument) layouts[layoutCount++] = {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono};
    layouts[layoutCount++] = {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo};
    layouts[layoutCount++] = {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo};
    for (int k = 0; k < layoutCount; ++k) {
      DescribeAlgorithmComponent(*component, d, layouts[k].input, layouts[k].output);
      effect->AddComponent(component);
      // One descriptor serves all layouts, so the fields and procedure of the last one must go
      // before the next is described.
      if (k + 1 < layoutCount) component->Clear();
    }

    // The host's create call carries no index, so each factory has its own built in. It fetches
    // the description list again and picks entry i, so the list must keep its order between calls;
    // null entries skipped above still count.
    effect->AddProcPtr(WrapperCreateFunction(i), kAAX_ProcPtrID_Create_EffectParameters);
    effect->AddProcPtr(&CreateEditorWrapper, kAAX_ProcPtrID_Create_EffectGUI);
    result = collection->AddEffect(effectId.get(), effect);
  }

  // Also reached when the loop broke off early, so the collection gets its names even if an error
  // is returned.
  collection->SetManufacturerName(manufacturerName.get());
  collection->AddPackageName(packageName.get());
  collection->SetPackageVersion(1);
  return result;
}
