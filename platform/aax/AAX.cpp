// Plug-in-side base classes of our AAX layer (see AAX.h).
#include "platform/aax/AAX.h"

#include <atomic>
#include <charconv>
#include <cstring>

namespace {

// Atomic because the host may create and destroy effect objects on different threads.
std::atomic<int> gLiveObjects{0};

// Layout of the SDK chunk (little-endian, x86-64):
//   u32 entry count, then per entry: u8 identifier length (1..31),
//   the identifier bytes, f64 normalised value.
constexpr uint32_t kMaxSdkChunkEntries = 4096;

void putBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

struct SdkEntry {
  std::string id;
  double value;
};

// Reads a whole SDK chunk or nothing: false on any inconsistency.
bool parseSdkChunk(const uint8_t* data, size_t size, std::vector<SdkEntry>& entries) {
  size_t pos = 0;
  auto take = [&](void* out, size_t n) {
    // pos never passes size, so the subtraction cannot wrap, whereas pos + n could overflow for a
    // large n.
    if (n > size - pos) return false;
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
  };
  uint32_t count = 0;
  if (!take(&count, sizeof count) || count > kMaxSdkChunkEntries) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t length = 0;
    if (!take(&length, 1) || length == 0 || length > kAAX_MaxIdentifierLength) return false;
    char id[kAAX_MaxIdentifierLength + 1] = {};
    double value = 0.0;
    if (!take(id, length) || !take(&value, sizeof value)) return false;
    // An embedded zero is refused because lookups stop at the first zero and could match a shorter
    // identifier. The range test is negated so that NaN fails it too.
    if (std::memchr(id, 0, length) || !(value >= 0.0 && value <= 1.0)) return false;
    entries.push_back({std::string(id, length), value});
  }
  // Leftover bytes make the chunk invalid, so a count that is too small is noticed as well as one
  // that is too large.
  return pos == size;
}

// Every call the host makes ends here at the latest: no exception (an
// allocation failure in a text, say) crosses into the host.
template <typename F>
AAX_Result guarded(F&& f) {
  try {
    return f();
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

}  // namespace

void AAX_ModuleObjectCreated() { gLiveObjects.fetch_add(1); }
void AAX_ModuleObjectDestroyed() { gLiveObjects.fetch_sub(1); }
int AAX_ModuleLiveObjects() { return gLiveObjects.load(); }

// --- display delegates

template <typename T, int Precision, int SpaceAfter>
bool AAX_CNumberDisplayDelegate<T, Precision, SpaceAfter>::ValueToString(T value, AAX_CString* text) const {
  // The limit given to to_chars holds back SpaceAfter bytes and one for the terminator, so the
  // writes after the number stay inside the buffer. With Precision 2, 0.5 becomes "0.50".
  char buffer[64];
  // to_chars is locale-independent: a host's locale never turns the point
  // into a comma.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1 - SpaceAfter, double(value),
                                 std::chars_format::fixed, Precision);
  if (ec != std::errc()) return false;
  for (int i = 0; i < SpaceAfter; ++i) *end++ = ' ';
  *end = 0;
  text->Set(buffer);
  return true;
}

template <typename T, int Precision, int SpaceAfter>
bool AAX_CNumberDisplayDelegate<T, Precision, SpaceAfter>::StringToValue(const AAX_CString& text, T* value) const {
  const std::string& s = text.str();
  // from_chars does not skip blanks itself. It stops at the first character that is not part of
  // the number and the rest is ignored, so " 3.5 dB" reads as 3.5.
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data() + first, s.data() + s.size(), v);
  // from_chars accepts the text "nan"; only NaN differs from itself, so the second test turns it
  // away.
  if (ec != std::errc() || !(v == v)) return false;
  *value = T(v);
  return true;
}

// The member bodies are in this source file, not in the header, so a combination of type,
// precision and blanks must be instantiated here before other sources can link to it. The same
// goes for the AAX_CParameter instantiations below.
template class AAX_CNumberDisplayDelegate<float, 2, 0>;

// --- parameters

template <typename T>
AAX_CParameter<T>::AAX_CParameter(AAX_CParamID identifier, const char* name, T defaultValue,
                                  const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                                  bool automatable)
    : id_(identifier ? identifier : ""), name_(name ? name : ""), automatable_(automatable) {
  // Longer identifiers are cut to fit the chunk format. Two that share their first 31 characters
  // therefore become equal, and AddParameter drops the second; a lookup with the uncut text finds
  // nothing.
  if (id_.size() > kAAX_MaxIdentifierLength) id_.resize(kAAX_MaxIdentifierLength);
  // The delegates are copied: the caller's are usually temporaries.
  taper_.reset(taper.Clone());
  display_.reset(display.Clone());
  // Needs taper_ to be set already. The default is held to the taper's range: 12 with a linear
  // taper from 0 to 10 is stored as 10.
  default_ = taper_->ConstrainRealValue(defaultValue);
  value_ = default_;
}

template <typename T>
void AAX_CParameter<T>::SetNormalizedValue(double value) {
  // The negated comparison also sends NaN to 0.
  if (!(value >= 0.0)) value = 0.0;
  if (value > 1.0) value = 1.0;
  // With a delegate this call only asks: value_ changes when the host answers through
  // UpdateParameterNormalizedValue, so code that reads the value straight afterwards may still see
  // the old one.
  if (delegate_)
    delegate_->PostSetValueRequest(id_.c_str(), value);
  else
    UpdateNormalizedValue(value);
}

template class AAX_CParameter<float>;
template class AAX_CParameter<bool>;

// --- parameter manager

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
  // Ownership is taken before the checks, so a refused parameter is deleted on return and the
  // caller must not use its pointer again.
  std::unique_ptr<AAX_IParameter> owned(parameter);
  if (!owned || GetParameterByID(owned->Identifier())) return;
  // The parameter receives the delegate known at this moment. Parameters should be added after
  // Initialize, as in EffectInit; one added earlier keeps a null delegate and is not registered
  // with the host.
  owned->SetAutomationDelegate(delegate_);
  if (delegate_) delegate_->RegisterParameter(owned->Identifier());
  parameters_.push_back(std::move(owned));
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
  const int32_t index = GetParameterIndex(id);
  return index < 0 ? nullptr : parameters_[size_t(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
  if (index < 0 || index >= NumParameters()) return nullptr;
  return parameters_[size_t(index)].get();
}

// Compares identifiers by content in a linear search, so callers may pass any pointer to equal
// text. Null and unknown identifiers both give -1.
int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
  if (!id) return -1;
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (std::strcmp(parameters_[i]->Identifier(), id) == 0) return int32_t(i);
  return -1;
}

// --- packet dispatcher

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, Generator) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  // Entries start dirty so that the first Dispatch posts the initial value without waiting for a
  // change. The same parameter may be registered for several fields; SetDirty marks all its
  // entries.
  entries_.push_back({id, field, true});
  return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::SetDirty(AAX_CParamID id) {
  if (!id) return;
  for (auto& e : entries_)
    if (e.id == id) e.dirty = true;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
  AAX_Result result = AAX_SUCCESS;
  for (auto& e : entries_) {
    if (!e.dirty) continue;
    // Cleared before the value is read and posted, so a change made from inside PostPacket marks
    // the entry again and goes out with the next Dispatch.
    e.dirty = false;
    const AAX_IParameter* p = parameters_ ? parameters_->GetParameterByID(e.id.c_str()) : nullptr;
    if (!p || !controller_) continue;
    const float value = float(p->GetNormalizedValue());
    const AAX_Result r = controller_->PostPacket(e.field, &value, sizeof value);
    // A failed post does not stop the loop: the remaining entries are still sent, and the last
    // failure is what the caller sees.
    if (r != AAX_SUCCESS) result = r;
  }
  return result;
}

// --- effect parameters

AAX_CEffectParameters::AAX_CEffectParameters() { AAX_ModuleObjectCreated(); }
AAX_CEffectParameters::~AAX_CEffectParameters() { AAX_ModuleObjectDestroyed(); }

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
  return guarded([&]() -> AAX_Result {
    if (!controller) return AAX_ERROR_NULL_OBJECT;
    if (controller_) return AAX_ERROR_INVALID_ARGUMENT;  // initialised once
    controller_ = controller;
    // Both helpers must be set up before EffectInit, where an effect adds its parameters and
    // registers its packets; AddParameter hands on the delegate stored here.
    parameterManager_.Initialize(controller->GetAutomationDelegate());
    packetDispatcher_.Initialize(controller, &parameterManager_);
    return EffectInit();
  });
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const {
  return guarded([&]() -> AAX_Result {
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = parameterManager_.NumParameters();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_IString* id) const {
  return guarded([&]() -> AAX_Result {
    const AAX_IParameter* p = parameterManager_.GetParameter(index);
    if (!id) return AAX_ERROR_NULL_OBJECT;
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    id->Set(p->Identifier());
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index) const {
  return guarded([&]() -> AAX_Result {
    if (!index) return AAX_ERROR_NULL_OBJECT;
    *index = parameterManager_.GetParameterIndex(id);
    // The output is written in both cases, so an unknown identifier leaves -1 in it alongside the
    // error.
    return *index < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
  });
}

// Expects a variable named id in scope, declares p for the lines after it, and returns from the
// enclosing lambda on failure. The output pointer is tested first, so a null output is reported
// even when the identifier is unknown too.
#define AAX_FIND_PARAMETER(out)                                     \
  if (!(out)) return AAX_ERROR_NULL_OBJECT;                         \
  const AAX_IParameter* p = parameterManager_.GetParameterByID(id); \
  if (!p) return AAX_ERROR_INVALID_PARAMETER_ID

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_IString* name) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(name);
    name->Set(p->Name());
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(automatable);
    *automatable = p->Automatable();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(steps);
    *steps = p->GetNumberOfSteps();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, int32_t* type) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(type);
    *type = p->GetType();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(value);
    *value = p->GetNormalizedValue();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(value);
    *value = p->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, AAX_IString* text, int32_t maxLength) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(text);
    // Goes through the virtual method, so an effect that overrides GetParameterStringFromValue
    // changes the text of the current value as well.
    return GetParameterStringFromValue(id, p->GetNormalizedValue(), text, maxLength);
  });
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                              AAX_IString* text, int32_t maxLength) const {
  return guarded([&]() -> AAX_Result {
    AAX_FIND_PARAMETER(text);
    AAX_CString s;
    if (!p->GetNormalizedValueAsString(normalizedValue, &s)) return AAX_ERROR_INVALID_ARGUMENT;
    std::string out = s.str();
    // A negative maxLength means no limit. The cut counts bytes: with 3, "12.50" becomes "12.".
    // The receiving string may shorten the text further to its own maximum.
    if (maxLength >= 0 && out.size() > size_t(maxLength)) out.resize(size_t(maxLength));
    text->Set(out.c_str());
    return AAX_SUCCESS;
  });
}

#undef AAX_FIND_PARAMETER

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* id) const {
  return guarded([&]() -> AAX_Result {
    if (!id) return AAX_ERROR_NULL_OBJECT;
    // Answers the fixed identifier without checking whether the effect has added such a parameter.
    id->Set(cDefaultMasterBypassID);
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
  return guarded([&]() -> AAX_Result {
    AAX_IParameter* p = parameterManager_.GetParameterByID(id);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    p->SetNormalizedValue(value);
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource) {
  return guarded([&]() -> AAX_Result {
    AAX_IParameter* p = parameterManager_.GetParameterByID(id);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    // The host calls this method directly, so the clamp in SetNormalizedValue has not necessarily
    // been applied.
    if (!(value >= 0.0)) value = 0.0;
    if (value > 1.0) value = 1.0;
    p->UpdateNormalizedValue(value);
    // Storing, marking and counting belong together: GenerateCoefficients posts only marked
    // entries, and GetNumberOfChanges reports this counter. The counter rises even when the new
    // value equals the old one.
    packetDispatcher_.SetDirty(id);
    ++numChanges_;
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
  return guarded([&]() -> AAX_Result {
    AAX_IParameter* p = parameterManager_.GetParameterByID(id);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    // Without a delegate there is nobody to tell about the gesture, which counts as success.
    return p->AutomationDelegate() ? p->AutomationDelegate()->PostTouchRequest(p->Identifier()) : AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
  return guarded([&]() -> AAX_Result {
    AAX_IParameter* p = parameterManager_.GetParameterByID(id);
    if (!p) return AAX_ERROR_INVALID_PARAMETER_ID;
    return p->AutomationDelegate() ? p->AutomationDelegate()->PostReleaseRequest(p->Identifier()) : AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients() { return packetDispatcher_.Dispatch(); }

// Zeroes the block whatever the field is, and accepts null or zero size as nothing to do. An
// effect whose private data must start in another state has to override this.
AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const {
  return guarded([&]() -> AAX_Result {
    if (data && size) std::memset(data, 0, size);
    return AAX_SUCCESS;
  });
}

bool AAX_CEffectParameters::IsFiltered(const char* id) const {
  for (const auto& f : filteredIds_)
    if (f == id) return true;
  return false;
}

// Reserves four bytes for the count and fills them in last, because skipped parameters are not
// counted. A single parameter "Gain" gives 4 + 1 + 4 + 8 = 17 bytes. The size depends on the
// identifiers and the filter, not on the values, so GetChunkSize stays right while values change.
std::vector<uint8_t> AAX_CEffectParameters::BuildSdkChunk() const {
  std::vector<uint8_t> out(sizeof(uint32_t));
  uint32_t count = 0;
  for (int32_t i = 0; i < parameterManager_.NumParameters(); ++i) {
    const AAX_IParameter* p = parameterManager_.GetParameter(i);
    const size_t length = std::strlen(p->Identifier());
    // Writes only identifiers that parseSdkChunk accepts; one bad entry would make it reject the
    // whole chunk.
    if (IsFiltered(p->Identifier()) || length == 0 || length > kAAX_MaxIdentifierLength) continue;
    const uint8_t l = uint8_t(length);
    const double v = p->GetNormalizedValue();
    putBytes(out, &l, 1);
    putBytes(out, p->Identifier(), length);
    putBytes(out, &v, sizeof v);
    ++count;
  }
  std::memcpy(out.data(), &count, sizeof count);
  return out;
}

// An effect that adds chunks of its own must override the whole group together: count, identifier
// by index, size, get and set.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const {
  return guarded([&]() -> AAX_Result {
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
  return guarded([&]() -> AAX_Result {
    if (!id) return AAX_ERROR_NULL_OBJECT;
    if (index != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
    *id = kSdkChunkID;
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
  return guarded([&]() -> AAX_Result {
    if (!size) return AAX_ERROR_NULL_OBJECT;
    if (id != kSdkChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    *size = uint32_t(BuildSdkChunk().size());
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
  return guarded([&]() -> AAX_Result {
    if (!chunk) return AAX_ERROR_NULL_OBJECT;
    if (id != kSdkChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    const std::vector<uint8_t> data = BuildSdkChunk();
    // Tested before the first write, so a record that is too small is left untouched.
    if (chunk->fSize < 0 || size_t(chunk->fSize) < data.size()) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fVersion = 1;
    chunk->fChunkID = kSdkChunkID;
    // Clearing the name first supplies the terminator after the 10 characters copied next. The
    // manufacturer, product and plug-in identifiers are left as the caller set them.
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    std::memcpy(chunk->fName, "Parameters", 10);
    chunk->fSize = int32_t(data.size());
    std::memcpy(chunk->fData, data.data(), data.size());
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  return guarded([&]() -> AAX_Result {
    if (!chunk) return AAX_ERROR_NULL_OBJECT;
    if (id != kSdkChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    // The chunk is parsed completely before any value is applied, so a malformed one changes no
    // parameter.
    std::vector<SdkEntry> entries;
    if (chunk->fSize < 0 ||
        !parseSdkChunk(reinterpret_cast<const uint8_t*>(chunk->fData), size_t(chunk->fSize), entries))
      return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // Unknown identifiers are skipped and parameters missing from the chunk keep their values, so
    // a chunk saved with a different parameter set still restores what both share. The filter
    // applies here too, in case the chunk holds a value that is now filtered. Values are set as
    // requests, through the delegate when there is one.
    for (const auto& e : entries)
      if (!IsFiltered(e.id.c_str()) && parameterManager_.GetParameterByID(e.id.c_str()))
        SetParameterNormalizedValue(e.id.c_str(), e.value);
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const {
  return guarded([&]() -> AAX_Result {
    if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
    if (chunk->fChunkID != kSdkChunkID) {
      // Chunks of the effect's own are not compared here.
      *isEqual = true;
      return AAX_SUCCESS;
    }
    // Comparing bytes works because the chunk is built in the order the parameters were added; the
    // same values in another order would count as different.
    const std::vector<uint8_t> data = BuildSdkChunk();
    *isEqual = chunk->fSize >= 0 && size_t(chunk->fSize) == data.size() &&
               std::memcmp(chunk->fData, data.data(), data.size()) == 0;
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* count) {
  return guarded([&]() -> AAX_Result {
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = numChanges_;
    return AAX_SUCCESS;
  });
}

// --- effect GUI

AAX_CEffectGUI::AAX_CEffectGUI() { AAX_ModuleObjectCreated(); }
// A container still attached is not taken down here: the derived object is already gone, so its
// DeleteViewContainer could no longer be reached. Detach with a null SetViewContainer first.
AAX_CEffectGUI::~AAX_CEffectGUI() { AAX_ModuleObjectDestroyed(); }

AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) {
  return guarded([&]() -> AAX_Result {
    if (!controller) return AAX_ERROR_NULL_OBJECT;
    controller_ = controller;
    effectParameters_ = parameters;
    // Called after both pointers are stored, so an override can use GetController and
    // GetEffectParameters. The parameters pointer may be null.
    CreateViewContents();
    return AAX_SUCCESS;
  });
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  return guarded([&]() -> AAX_Result {
    if (viewContainer_) {
      // The old container stays reachable through GetViewContainer while it is being taken down,
      // and the new one is stored before CreateViewContainer for the same reason. Passing the
      // current container again takes the view down and rebuilds it.
      DeleteViewContainer();
      viewContainer_ = nullptr;
    }
    if (container) {
      viewContainer_ = container;
      CreateViewContainer();
    }
    return AAX_SUCCESS;
  });
}
