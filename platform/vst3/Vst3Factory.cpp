/*
 * Lets the host enumerate the registered plug-in classes and create objects from them.
 * registerClass stores a copy of each class record with its creation function; the info methods
 * convert that one record to the form asked for, and createInstance finds it by its 16-byte id.
 * Records are only appended, so an index keeps its meaning for the factory's lifetime.
 */
#include "platform/vst3/Vst3Factory.h"

#include <cstring>

#include "platform/vst3/Vst3Effect.h"
#include "platform/vst3/Vst3Strings.h"

namespace Vst3 {

namespace {

// The 8-bit fields of the class records are always terminated; this also
// mends a record registered with a field that fills its array.
template <size_t N>
void terminate8(char (&field)[N]) {
  // The last byte is overwritten whatever it held, so a completely filled field of 64 bytes keeps
  // 63 bytes of text.
  field[N - 1] = 0;
}

// The local copy has one byte more than the source, which guarantees a terminator for the
// conversion even if the field is full. The result is limited to the 64 units of the destination.
template <size_t N>
void widen(const char (&src)[N], char16_t (&dst)[64]) {
  char text[N + 1];
  std::memcpy(text, src, N);
  text[N] = 0;
  copyUtf8ToUtf16(text, dst, 64);
}

}  // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo_(info) {
  terminate8(factoryInfo_.vendor);
  terminate8(factoryInfo_.url);
  terminate8(factoryInfo_.email);
}

CPluginFactory::~CPluginFactory() {
  if (hostContext_ != nullptr) hostContext_->release();
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
  if (create == nullptr) return false;
  // The entry owns a copy of the record, but context is kept as a bare pointer and must stay valid
  // as long as instances can be created. If two entries share an id, createInstance uses the
  // first.
  ClassEntry e{info, create, context};
  terminate8(e.info.category);
  terminate8(e.info.name);
  terminate8(e.info.subCategories);
  terminate8(e.info.vendor);
  terminate8(e.info.version);
  terminate8(e.info.sdkVersion);
  classes_.push_back(e);
  return true;
}

tresult CPluginFactory::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // The factory interfaces extend one another in a single chain, so one pointer serves all four
  // identifiers.
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IPluginFactory::iid) ||
      uidEquals(iid16, IPluginFactory2::iid) || uidEquals(iid16, IPluginFactory3::iid)) {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t CPluginFactory::addRef() { return ++refCount_; }

uint32_t CPluginFactory::release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  *info = factoryInfo_;
  return kResultOk;
}

int32_t CPluginFactory::countClasses() { return static_cast<int32_t>(classes_.size()); }

tresult CPluginFactory::getClassInfo(int32_t index, PClassInfo* info) {
  if (info == nullptr || index < 0 || static_cast<size_t>(index) >= classes_.size()) return kInvalidArgument;
  const PClassInfo2& c = classes_[static_cast<size_t>(index)].info;
  // The class id is binary and may contain zero bytes, so it is copied by length and not as a
  // string.
  std::memcpy(info->cid, c.cid, 16);
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof info->category);
  std::memcpy(info->name, c.name, sizeof info->name);
  return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32_t index, PClassInfo2* info) {
  if (info == nullptr || index < 0 || static_cast<size_t>(index) >= classes_.size()) return kInvalidArgument;
  *info = classes_[static_cast<size_t>(index)].info;
  return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32_t index, PClassInfoW* info) {
  if (info == nullptr || index < 0 || static_cast<size_t>(index) >= classes_.size()) return kInvalidArgument;
  const PClassInfo2& c = classes_[static_cast<size_t>(index)].info;
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->cid, c.cid, 16);
  info->cardinality = c.cardinality;
  std::memcpy(info->category, c.category, sizeof info->category);
  widen(c.name, info->name);
  info->classFlags = c.classFlags;
  std::memcpy(info->subCategories, c.subCategories, sizeof info->subCategories);
  widen(c.vendor, info->vendor);
  widen(c.version, info->version);
  widen(c.sdkVersion, info->sdkVersion);
  return kResultOk;
}

// Once obj is known to be valid it is nulled, so each later failure leaves the caller with null
// and not a stale pointer.
tresult CPluginFactory::createInstance(const char* cid, const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid16 == nullptr) return kInvalidArgument;
  for (const ClassEntry& e : classes_) {
    if (std::memcmp(e.info.cid, cid, 16) != 0) continue;
    FUnknown* instance = nullptr;
    // An exception must not cross the interface into the host. It is treated like a null result
    // and reported as kOutOfMemory.
    try {
      instance = e.create(e.context);
    } catch (...) {
      instance = nullptr;
    }
    if (instance == nullptr) return kOutOfMemory;
    // The host asks for the interface it will use first; the creation
    // reference is handed over through it.
    const tresult r = instance->queryInterface(iid16, obj);
    // The count goes from 1 at creation to 2 in a successful query and back to 1 here, which is
    // the host's reference. After a failed query it drops from 1 to 0 and the instance deletes
    // itself.
    instance->release();
    if (r != kResultOk) {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context) {
  // Adding before releasing keeps the object alive when the same context is set again and this
  // factory holds its last reference.
  if (context != nullptr) context->addRef();
  if (hostContext_ != nullptr) hostContext_->release();
  hostContext_ = context;
  return kResultOk;
}

}  // namespace Vst3
