#pragma once
// CPluginFactory: the object GetPluginFactory hands to the host. It holds
// the factory information and one record per registered class, answers the
// class queries in the 8-bit and the UTF-16 form, and creates instances
// through each class's creation function.
//
// Reference counted; starts at one (the first caller's reference) and
// deletes itself at zero. Threads: hosts call it from their main thread.

#include <atomic>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"

namespace Vst3 {

// Creates one instance with one reference, or answers null. Must not throw.
using CreateFunction = FUnknown* (*)(void* context);

class CPluginFactory : public IPluginFactory3 {
 public:
  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  bool registerClass(const PClassInfo2& info, CreateFunction create, void* context);

  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override;
  uint32_t release() override;

  tresult getFactoryInfo(PFactoryInfo* info) override;
  int32_t countClasses() override;
  tresult getClassInfo(int32_t index, PClassInfo* info) override;
  tresult createInstance(const char* cid, const char* iid16, void** obj) override;
  tresult getClassInfo2(int32_t index, PClassInfo2* info) override;
  tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override;
  tresult setHostContext(FUnknown* context) override;

  uint32_t referenceCount() const { return refCount_.load(); }

 private:
  struct ClassEntry {
    PClassInfo2 info;
    CreateFunction create;
    void* context;
  };
  PFactoryInfo factoryInfo_;
  std::vector<ClassEntry> classes_;
  FUnknown* hostContext_ = nullptr;
  std::atomic<uint32_t> refCount_{1};
};

}  // namespace Vst3
