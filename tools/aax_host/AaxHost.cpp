/*
 * Plays the AAX host's side towards a plug-in. While a module registers itself, descriptor objects
 * record what it declares and copy it into a plain catalogue, from which single effect instances
 * are then built and run. Control goes from module start to description, then to creating an
 * instance, which fills a table of field pointers that the process procedure reads as its context.
 * Each block refreshes the audio entries of that table before processing and copies the outputs
 * out afterwards. The instance is also the plug-in's controller and automation delegate, so calls
 * come back into it while its own methods are still running.
 */
#include "tools/aax_host/AaxHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace AaxHost {

// The highest byte comes first: 0x41424344 gives "ABCD", with shifts of 24, 16, 8 and 0.
std::string FourCCText(AAX_CTypeID id) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char((id >> (24 - 8 * i)) & 0xFF);
  return text;
}

AAX_CPropertyValue ComponentRecord::property(int32_t id, AAX_CPropertyValue fallback) const {
  auto it = properties.find(id);
  return it == properties.end() ? fallback : it->second;
}

// The first match wins when a stem pair occurs twice. The pointer leads into the components
// vector, so it holds only while that vector is unchanged. A component that never set a stem
// format compares as 0.
const ComponentRecord* EffectRecord::component(int32_t inputFormat, int32_t outputFormat) const {
  for (const auto& c : components)
    if (c.inputFormat() == inputFormat && c.outputFormat() == outputFormat) return &c;
  return nullptr;
}

// ------------------------------------------------------------ descriptors

namespace {

class PropertyMap final : public AAX_IPropertyMap {
 public:
  AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) override {
    // Setting a property again replaces its value.
    values[property] = value;
    return AAX_SUCCESS;
  }
  bool GetProperty(int32_t property, AAX_CPropertyValue* value) const override {
    auto it = values.find(property);
    if (it == values.end() || !value) return false;
    *value = it->second;
    return true;
  }
  std::map<int32_t, AAX_CPropertyValue> values;
};

FieldDecl decl(FieldDecl::Kind kind) {
  FieldDecl d;
  d.kind = kind;
  return d;
}

// Collects one component's declarations in record. The effect descriptor copies that record when
// the component is added, so whatever is declared later does not reach the catalogue.
class ComponentDescriptor final : public AAX_IComponentDescriptor {
 public:
  explicit ComponentDescriptor(const CollectionBehaviour& behaviour) : behaviour_(behaviour) {}

  AAX_Result Clear() override {
    // Property maps handed out earlier stay alive in maps_, so the module's pointers to them
    // remain valid after a clear.
    record = ComponentRecord();
    return AAX_SUCCESS;
  }
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return add(field, decl(FieldDecl::kAudioIn)); }
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return add(field, decl(FieldDecl::kAudioOut)); }
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override { return add(field, decl(FieldDecl::kBufferLength)); }
  AAX_Result AddSampleRate(AAX_CFieldIndex field) override { return add(field, decl(FieldDecl::kSampleRate)); }
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override { return add(field, decl(FieldDecl::kSideChainIn)); }
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t format, const char* name) override {
    // Aux stems are kept apart from the other fields: they get no entry in the context table and
    // skip the index checks of add(). Their channels are counted by Instance::outputChannels().
    record.auxStems.push_back({field, format, name ? name : ""});
    return AAX_SUCCESS;
  }
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t) override {
    // Accepts 1 byte up to 1 MiB (1 << 20 = 1048576). The bound matters because buildContext()
    // allocates this size for each instance.
    if (size <= 0 || size > 1 << 20) return AAX_ERROR_INVALID_ARGUMENT;
    FieldDecl d = decl(FieldDecl::kPrivateData);
    d.size = size;
    return add(field, d);
  }
  AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t type) override {
    // Checked while still unsigned, so the cast to int32_t below cannot change the value.
    if (size == 0 || size > 4096) return AAX_ERROR_INVALID_ARGUMENT;
    FieldDecl d = decl(FieldDecl::kDataInPort);
    d.size = int32_t(size);
    d.subType = type;
    return add(field, d);
  }
  AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t type, const char* name, uint32_t mask) override {
    FieldDecl d = decl(FieldDecl::kMidiNode);
    d.subType = type;
    d.name = name ? name : "";
    d.mask = mask;
    return add(field, d);
  }
  AAX_IPropertyMap* NewPropertyMap() override {
    if (!behaviour_.propertyMaps) return nullptr;
    // The map is held by unique_ptr, so its address stays the same when maps_ grows; the module
    // gets a borrowed pointer.
    maps_.push_back(std::make_unique<PropertyMap>());
    return maps_.back().get();
  }
  // Takes a snapshot of the property map, so the map has to be filled before this call. A null
  // map, or one this descriptor did not hand out, leaves the recorded properties as they were and
  // still answers success.
  AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties, AAX_CInstanceInitProc init,
                                   AAX_CBackgroundProc background) override {
    record.process = process;
    record.instanceInit = init;
    record.background = background;
    for (const auto& m : maps_)
      if (m.get() == properties) {
        record.hasProperties = true;
        record.properties = m->values;
      }
    return AAX_SUCCESS;
  }

  ComponentRecord record;

 private:
  // A field index is a slot in the context table, so it must be 0 to 63 and used once. A second
  // declaration of the same index is refused and the first one stays, which also limits the table
  // to 64 entries.
  AAX_Result add(AAX_CFieldIndex field, FieldDecl decl) {
    if (field < 0 || field > 63 || record.fields.count(field)) return AAX_ERROR_INVALID_FIELD_INDEX;
    record.fields[field] = decl;
    return AAX_SUCCESS;
  }
  const CollectionBehaviour& behaviour_;
  std::vector<std::unique_ptr<PropertyMap>> maps_;
};

class EffectDescriptor final : public AAX_IEffectDescriptor {
 public:
  explicit EffectDescriptor(const CollectionBehaviour& behaviour) : behaviour_(behaviour) {}
  AAX_IComponentDescriptor* NewComponentDescriptor() override {
    if (!behaviour_.componentDescriptors) return nullptr;
    components_.push_back(std::make_unique<ComponentDescriptor>(behaviour_));
    return components_.back().get();
  }
  // Only a descriptor handed out by this object is accepted; the search by address also turns null
  // away. The record is copied, so the component must be complete by now.
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override {
    for (const auto& c : components_)
      if (c.get() == component) {
        record.components.push_back(c->record);
        return AAX_SUCCESS;
      }
    return AAX_ERROR_NULL_OBJECT;
  }
  AAX_Result AddName(const char* name) override {
    record.names.emplace_back(name ? name : "");
    return AAX_SUCCESS;
  }
  AAX_Result AddCategory(uint32_t category) override {
    record.categories.push_back(category);
    return AAX_SUCCESS;
  }
  AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_CProcPtrID id) override {
    // A repeated id replaces the earlier procedure.
    if (id == kAAX_ProcPtrID_Create_EffectParameters)
      record.createParameters = proc;
    else if (id == kAAX_ProcPtrID_Create_EffectGUI)
      record.createGui = proc;
    else
      return AAX_ERROR_INVALID_ARGUMENT;
    return AAX_SUCCESS;
  }
  EffectRecord record;

 private:
  const CollectionBehaviour& behaviour_;
  std::vector<std::unique_ptr<ComponentDescriptor>> components_;
};

class Collection final : public AAX_ICollection {
 public:
  Collection(Catalogue& catalogue, const CollectionBehaviour& behaviour)
      : catalogue_(catalogue), behaviour_(behaviour) {}
  AAX_IEffectDescriptor* NewDescriptor() override {
    // With a limit of 1, the first call sees 0 descriptors and succeeds and the second sees 1 and
    // answers null. A limit of 0 refuses the first call already.
    if (behaviour_.effectDescriptors >= 0 && int(descriptors_.size()) >= behaviour_.effectDescriptors) return nullptr;
    descriptors_.push_back(std::make_unique<EffectDescriptor>(behaviour_));
    return descriptors_.back().get();
  }
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override {
    for (const auto& d : descriptors_)
      if (d.get() == descriptor) {
        // The copy leaves the descriptor's own record intact, so one descriptor can be added under
        // several ids.
        EffectRecord record = d->record;
        record.id = effectID ? effectID : "";
        catalogue_.effects.push_back(std::move(record));
        // The effect is in the catalogue even when the configured result is an error, so a test
        // can see both what was registered and how the module takes the refusal.
        return behaviour_.addEffectResult;
      }
    return AAX_ERROR_NULL_OBJECT;
  }
  AAX_Result SetManufacturerName(const char* name) override {
    catalogue_.manufacturer = name ? name : "";
    return AAX_SUCCESS;
  }
  AAX_Result AddPackageName(const char* name) override {
    catalogue_.packageNames.emplace_back(name ? name : "");
    return AAX_SUCCESS;
  }
  AAX_Result SetPackageVersion(uint32_t version) override {
    catalogue_.packageVersion = version;
    return AAX_SUCCESS;
  }

 private:
  Catalogue& catalogue_;
  const CollectionBehaviour& behaviour_;
  std::vector<std::unique_ptr<EffectDescriptor>> descriptors_;
};

}  // namespace

// ----------------------------------------------------------------- module

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
  std::unique_ptr<Module> module(new Module());
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
  // module's symbols from serving libraries loaded afterwards.
  module->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->handle_) {
    const char* reason = dlerror();
    error = reason ? reason : "cannot open the module";
    return nullptr;
  }
  // A missing symbol gives null, which start() reports for all entry points together.
  auto find = [&](const char* name) { return dlsym(module->handle_, name); };
  EntryPoints& e = module->entries_;
  e.startup = reinterpret_cast<AAX_ACFStartupProc>(find("ACFStartup"));
  e.shutdown = reinterpret_cast<AAX_ACFShutdownProc>(find("ACFShutdown"));
  e.registerPlugin = reinterpret_cast<AAX_ACFRegisterPluginProc>(find("ACFRegisterPlugin"));
  e.registerComponent = reinterpret_cast<AAX_ACFRegisterComponentProc>(find("ACFRegisterComponent"));
  e.getClassFactory = reinterpret_cast<AAX_ACFGetClassFactoryProc>(find("ACFGetClassFactory"));
  e.canUnloadNow = reinterpret_cast<AAX_ACFCanUnloadNowProc>(find("ACFCanUnloadNow"));
  e.getSDKVersion = reinterpret_cast<AAX_ACFGetSDKVersionProc>(find("ACFGetSDKVersion"));
  // On failure the module object is destroyed here. As started_ is still false, its destructor
  // skips the shutdown call but may still close the library.
  if (!module->start(error)) return nullptr;
  return module;
}

// handle_ stays null on this path, so the destructor never closes a library. Starting and shutting
// down work as for a loaded module.
std::unique_ptr<Module> Module::fromEntryPoints(const EntryPoints& entries, std::string& error) {
  std::unique_ptr<Module> module(new Module());
  module->entries_ = entries;
  if (!module->start(error)) return nullptr;
  return module;
}

// Checks everything that can be checked before ACFStartup, so a module that is turned away has not
// been started and needs no shutdown.
bool Module::start(std::string& error) {
  const EntryPoints& e = entries_;
  if (!e.startup || !e.shutdown || !e.registerPlugin || !e.registerComponent || !e.getClassFactory || !e.canUnloadNow ||
      !e.getSDKVersion) {
    error = "the module lacks an ACF entry point";
    return false;
  }
  uint64_t version = 0;
  // Only the upper 32 bits have to agree: 0x0000000200000005 passes against any layer version
  // whose upper half is 2. The lower half may differ.
  if (e.getSDKVersion(&version) != AAX_SUCCESS || (version >> 32) != (AAX_LAYER_VERSION >> 32)) {
    error = "the module was built against another AAX layer version";
    return false;
  }
  if (e.startup(this) != AAX_SUCCESS) {
    error = "ACFStartup failed";
    return false;
  }
  started_ = true;
  return true;
}

// Shutdown comes first, and only then is the module asked whether it can be unloaded. Procedures
// in a catalogue point into a loaded module, so the module must outlive every instance made from
// it.
Module::~Module() {
  if (started_) entries_.shutdown(this);
  // A module that still has live objects stays loaded.
  if (handle_ && entries_.canUnloadNow && entries_.canUnloadNow(this) == AAX_SUCCESS) dlclose(handle_);
}

// Effects are appended to the catalogue, which is not cleared first. The collection and its
// descriptors die on return, so the module may use those pointers only during registration.
AAX_Result Module::describe(Catalogue& catalogue, const CollectionBehaviour& behaviour) {
  Collection collection(catalogue, behaviour);
  return entries_.registerPlugin(this, &collection);
}

// ------------------------------------------------------------ host objects

class HostTransport final : public AAX_ITransport {
 public:
  AAX_Result GetCurrentTempo(double* bpm) const override {
    // A value the test left unset is answered as unimplemented, and the caller's variable is not
    // touched. The other two queries follow the same rule.
    if (!bpm || !state.tempo) return AAX_ERROR_UNIMPLEMENTED;
    *bpm = *state.tempo;
    return AAX_SUCCESS;
  }
  AAX_Result IsTransportPlaying(bool* playing) const override {
    if (!playing || !state.playing) return AAX_ERROR_UNIMPLEMENTED;
    *playing = *state.playing;
    return AAX_SUCCESS;
  }
  AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const override {
    if (!location || !state.sampleLocation) return AAX_ERROR_UNIMPLEMENTED;
    *location = *state.sampleLocation;
    return AAX_SUCCESS;
  }
  TransportState state;
};

// Hands its packets to the plug-in as a stream. Reading does not consume them, so the same packets
// appear in every block until setMidi() replaces them.
class HostMidiNode final : public AAX_IMIDINode {
 public:
  explicit HostMidiNode(AAX_ITransport* transport) : transport_(transport) {}
  AAX_CMidiStream* GetNodeBuffer() override {
    // The stream is refreshed on each call, because replacing the packets moves their storage. An
    // earlier buffer pointer does not survive setMidi().
    stream_.mBufferSize = uint32_t(packets.size());
    stream_.mBuffer = packets.empty() ? nullptr : packets.data();
    return &stream_;
  }
  AAX_ITransport* GetTransport() override { return transport_; }
  std::vector<AAX_CMidiPacket> packets;

 private:
  AAX_ITransport* transport_;
  AAX_CMidiStream stream_{0, nullptr};
};

class HostViewContainer final : public AAX_IViewContainer {
 public:
  HostViewContainer(void* window, int32_t type) : window(window), type(type) {}
  int32_t GetType() override { return type; }
  void* GetPtr() override { return window; }
  AAX_Result SetViewSize(AAX_Point& size) override {
    sizes.push_back(size);
    return AAX_SUCCESS;
  }
  void* window;
  int32_t type;
  std::vector<AAX_Point> sizes;
};

// --------------------------------------------------------------- instance

Instance::Instance(const EffectRecord& effect, const ComponentRecord& component, HostSettings settings)
    : effect_(effect), component_(component), settings_(std::move(settings)), transport_(new HostTransport()) {
  // The ordinary node has no transport, and the transport node gets no packets, since setMidi()
  // writes only to the ordinary one. buildContext() picks between them by the declared node type.
  midiNode_ = std::make_unique<HostMidiNode>(nullptr);
  transportNode_ = std::make_unique<HostMidiNode>(transport_.get());
  // Without a configured rate the context field still points to a valid float, holding 0, while
  // GetSampleRate() answers unimplemented.
  rate_ = this->settings_.sampleRate.value_or(0.0f);
}

Instance::~Instance() {
  // The GUI goes first because it was initialised with the effect-parameters object and may still
  // use it.
  destroyGui();
  delete effectParameters_;
}

// The instance passes itself as controller, so the plug-in can call back during Initialize. The
// context is built only after that succeeds; until then no port exists and PostPacket() refuses
// every field. After a failure the object is kept and released by the destructor.
AAX_Result Instance::create() {
  if (!effect_.createParameters) return AAX_ERROR_NULL_OBJECT;
  effectParameters_ = static_cast<AAX_IEffectParameters*>(effect_.createParameters());
  if (!effectParameters_) return AAX_ERROR_NULL_OBJECT;
  const AAX_Result result = effectParameters_->Initialize(this);
  if (result != AAX_SUCCESS) return result;
  buildContext();
  for (auto& [field, block] : privateBlocks_) {
    // The plug-in is told the declared size, not the size rounded up to whole words. Blocks are
    // reset in ascending field order, as the map is sorted.
    const AAX_Result r =
        effectParameters_->ResetFieldData(field, block.data(), uint32_t(component_.fields.at(field).size));
    if (r != AAX_SUCCESS) return r;
  }
  return AAX_SUCCESS;
}

// Lays out the table of pointers that the process procedure gets as its context: entry n belongs
// to field n, and undeclared indices stay null. The pointers lead to members and to storage owned
// by this instance, so values changed later are seen without rebuilding.
void Instance::buildContext() {
  AAX_CFieldIndex last = 0;
  for (const auto& [field, decl] : component_.fields) last = std::max(last, field);
  // Even a component without fields gets one entry, so an empty fields_ means that the context has
  // not been built. prepare() relies on this.
  fields_.assign(size_t(last + 1), nullptr);
  for (const auto& [field, decl] : component_.fields) {
    switch (decl.kind) {
      case FieldDecl::kPrivateData:
        // Rounds up to whole 8-byte words: 12 bytes take (12 + 7) / 8 = 2 words, or 16 bytes. The
        // word type gives the block its alignment.
        privateBlocks_[field].assign((size_t(decl.size) + 7) / 8, 0);
        fields_[size_t(field)] = privateBlocks_[field].data();
        break;
      case FieldDecl::kDataInPort:
        ports_[field].assign(size_t(decl.size), 0);
        fields_[size_t(field)] = ports_[field].data();
        break;
      case FieldDecl::kBufferLength: fields_[size_t(field)] = &frameCount_; break;
      case FieldDecl::kSampleRate: fields_[size_t(field)] = &rate_; break;
      case FieldDecl::kSideChainIn: fields_[size_t(field)] = &sideChainIndex_; break;
      case FieldDecl::kMidiNode:
        // The cast matters because the pointer is stored as void*: the plug-in reads it back as
        // the interface, so it must be the interface's address.
        fields_[size_t(field)] = static_cast<AAX_IMIDINode*>(
            decl.subType == AAX_eMIDINodeType_Transport ? transportNode_.get() : midiNode_.get());
        break;
      case FieldDecl::kAudioIn:
      case FieldDecl::kAudioOut: break;  // set per block
    }
  }
}

void* Instance::privateData(AAX_CFieldIndex field) {
  auto it = privateBlocks_.find(field);
  return it == privateBlocks_.end() ? nullptr : it->second.data();
}

int32_t Instance::inputChannels() const { return AAX_STEM_FORMAT_CHANNEL_COUNT(component_.inputFormat()); }

int32_t Instance::outputChannels() const {
  int32_t n = AAX_STEM_FORMAT_CHANNEL_COUNT(component_.outputFormat());
  for (const auto& aux : component_.auxStems) n += AAX_STEM_FORMAT_CHANNEL_COUNT(aux.format);
  return n;
}

// The index is what the plug-in reads from its side-chain field. It is not derived from where
// prepare() puts the channel; with stereo input that is index 2.
void Instance::setSideChain(std::vector<float> samples, int32_t indexInInputs) {
  sideChainSamples_ = std::move(samples);
  sideChainIndex_ = indexInInputs;
}

void Instance::setTransport(const TransportState& state) { transport_->state = state; }

void Instance::setMidi(std::vector<AAX_CMidiPacket> packets) { midiNode_->packets = std::move(packets); }

void Instance::prepare(const std::vector<std::vector<float>>& inputs, int32_t frames) {
  // An instance whose creation failed still gets a context (without the
  // wrapper's address in it).
  if (fields_.empty()) buildContext();
  // The plug-in sees frames as given, even when negative, while the buffers below are sized for at
  // least 0.
  frameCount_ = frames;
  const size_t length = size_t(std::max(frames, 0));
  // Short inputs are padded with silence, missing channels stay silent and surplus ones are
  // ignored.
  inputBuffers_.assign(size_t(inputChannels()), std::vector<float>(length, 0.0f));
  for (size_t c = 0; c < inputBuffers_.size() && c < inputs.size(); ++c)
    std::copy_n(inputs[c].begin(), std::min(length, inputs[c].size()), inputBuffers_[c].begin());
  bool sideChainDeclared = false;
  for (const auto& [field, decl] : component_.fields) sideChainDeclared |= decl.kind == FieldDecl::kSideChainIn;
  if (sideChainDeclared) {
    // The side-chain channel follows the stem's channels.
    std::vector<float> sc(length, 0.0f);
    std::copy_n(sideChainSamples_.begin(), std::min(length, sideChainSamples_.size()), sc.begin());
    inputBuffers_.push_back(std::move(sc));
  }
  // Outputs start with a pattern the plug-in must overwrite.
  outputBuffers_.assign(size_t(outputChannels()), std::vector<float>(length, -123.0f));
  // The pointer lists are built once the buffers are final, side chain included, and their
  // addresses go into the context only when the lists are complete, as growth would move them. For
  // a batch, prepare each instance first, then pass all the contexts in one call.
  inputPointers_.clear();
  for (auto& b : inputBuffers_) inputPointers_.push_back(b.data());
  outputPointers_.clear();
  for (auto& b : outputBuffers_) outputPointers_.push_back(b.data());
  for (const auto& [field, decl] : component_.fields) {
    if (decl.kind == FieldDecl::kAudioIn) fields_[size_t(field)] = inputPointers_.data();
    if (decl.kind == FieldDecl::kAudioOut) fields_[size_t(field)] = outputPointers_.data();
  }
}

// frames must not exceed the count given to prepare(), as the buffers hold no more than that.
void Instance::collect(std::vector<std::vector<float>>& outputs, int32_t frames) const {
  outputs.assign(outputBuffers_.size(), {});
  for (size_t c = 0; c < outputBuffers_.size(); ++c)
    outputs[c].assign(outputBuffers_[c].begin(), outputBuffers_[c].begin() + std::max(frames, 0));
}

void Instance::process(const std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                       int32_t frames) {
  prepare(inputs, frames);
  if (component_.process) {
    // The procedure takes a range of contexts, from the first to one past the last; here the range
    // holds one. Without a procedure the outputs keep their starting pattern.
    void* instances[1] = {context()};
    component_.process(instances, instances + 1);
  }
  collect(outputs, frames);
}

std::vector<std::string> Instance::parameterIds() const {
  std::vector<std::string> ids;
  int32_t count = 0;
  if (!effectParameters_ || effectParameters_->GetNumberOfParameters(&count) != AAX_SUCCESS) return ids;
  for (int32_t i = 0; i < count; ++i) {
    AAX_CString id;
    // An index whose id cannot be read is skipped, so a position in the result is not necessarily
    // the plug-in's parameter index.
    if (effectParameters_->GetParameterIDFromIndex(i, &id) == AAX_SUCCESS) ids.push_back(id.str());
  }
  return ids;
}

double Instance::normalizedValue(const std::string& id) const {
  // Lies outside the normalised range of 0 to 1, so it shows that no value was given.
  double value = -1.0;
  if (effectParameters_) effectParameters_->GetParameterNormalizedValue(id.c_str(), &value);
  return value;
}

std::string Instance::valueText(const std::string& id) const {
  AAX_CString text;
  if (effectParameters_) effectParameters_->GetParameterValueString(id.c_str(), &text, 32);
  return text.str();
}

AAX_Result Instance::update(const std::string& id, double value, AAX_EUpdateSource source) {
  if (!effectParameters_) return AAX_ERROR_NULL_OBJECT;
  const AAX_Result result = effectParameters_->UpdateParameterNormalizedValue(id.c_str(), value, source);
  // Runs even when the update was refused; the answer is still the update's own result.
  effectParameters_->GenerateCoefficients();
  return result;
}

// Answers a copy: all zeros before the first packet, and empty when the field is no port or the
// context is not built yet.
std::vector<uint8_t> Instance::portData(AAX_CFieldIndex field) const {
  auto it = ports_.find(field);
  return it == ports_.end() ? std::vector<uint8_t>() : it->second;
}

AAX_Result Instance::saveChunk(AAX_CTypeID id, Chunk& chunk) {
  if (!effectParameters_) return AAX_ERROR_NULL_OBJECT;
  uint32_t size = 0;
  AAX_Result result = effectParameters_->GetChunkSize(id, &size);
  if (result != AAX_SUCCESS) return result;
  // The cap of 1 GiB keeps the size positive as an int32_t and bounds the allocation.
  if (size > (1u << 30)) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  // Counted in 8-byte words for alignment, rounded up with one to spare: 100 bytes in total give
  // 107 / 8 + 1 = 14 words.
  std::vector<uint64_t> storage((kAAX_ChunkHeaderSize + size + 7) / 8 + 1, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  record->fSize = int32_t(size);
  record->fChunkID = id;
  result = effectParameters_->GetChunk(id, record);
  if (result != AAX_SUCCESS) return result;
  // The plug-in may write less than it announced but not more: after announcing 100, a size of 80
  // yields 80 bytes and 120 is an error.
  if (record->fSize < 0 || uint32_t(record->fSize) > size) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  chunk.id = record->fChunkID;
  chunk.version = record->fVersion;
  // The name may fill its array without a terminator, so the length is bounded by the array.
  chunk.name.assign(record->fName, strnlen(record->fName, sizeof record->fName));
  chunk.data.assign(record->fData, record->fData + record->fSize);
  return AAX_SUCCESS;
}

AAX_Result Instance::restoreChunk(AAX_CTypeID id, const std::vector<uint8_t>& data, std::optional<int32_t> sizeField) {
  if (!effectParameters_) return AAX_ERROR_NULL_OBJECT;
  std::vector<uint64_t> storage((kAAX_ChunkHeaderSize + data.size() + 7) / 8 + 1, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  int32_t size = int32_t(data.size());
  // Only a size no larger than the data is taken over. With 10 bytes of data, 4 is written as 4,
  // while 12 is ignored and 10 stays. All the data is copied in either case.
  if (sizeField && *sizeField <= size) size = *sizeField;
  record->fSize = size;
  record->fVersion = 1;
  record->fChunkID = id;
  if (!data.empty()) std::memcpy(record->fData, data.data(), data.size());
  return effectParameters_->SetChunk(id, record);
}

AAX_Result Instance::createGui() {
  if (!effect_.createGui) return AAX_ERROR_NULL_OBJECT;
  // The object is kept even if Initialize fails, until destroyGui() releases it.
  effectGui_ = static_cast<AAX_IEffectGUI*>(effect_.createGui());
  if (!effectGui_) return AAX_ERROR_NULL_OBJECT;
  return effectGui_->Initialize(this, effectParameters_);
}

// A view still open is closed first, so the GUI lets go of the old container before it is freed.
// The new container is stored before the call because the plug-in may set its size from within it.
AAX_Result Instance::openView(void* window, int32_t type) {
  if (!effectGui_) return AAX_ERROR_NULL_OBJECT;
  if (view_) closeView();
  view_ = std::make_unique<HostViewContainer>(window, type);
  return effectGui_->SetViewContainer(view_.get());
}

AAX_Result Instance::closeView() {
  if (!effectGui_) return AAX_ERROR_NULL_OBJECT;
  // The GUI is detached before the container is freed. The recorded sizes go with the container,
  // so read viewSizes() before closing.
  const AAX_Result result = effectGui_->SetViewContainer(nullptr);
  view_.reset();
  return result;
}

std::vector<AAX_Point> Instance::viewSizes() const { return view_ ? view_->sizes : std::vector<AAX_Point>(); }

// Deletes the GUI while its container still exists, since its destructor may use it. Calling this
// again, or without a GUI, does nothing.
void Instance::destroyGui() {
  delete effectGui_;
  effectGui_ = nullptr;
  view_.reset();
}

AAX_Result Instance::GetSampleRate(float* value) const {
  if (!value || !settings_.sampleRate) return AAX_ERROR_UNIMPLEMENTED;
  *value = *settings_.sampleRate;
  return AAX_SUCCESS;
}

AAX_Result Instance::GetHostName(AAX_IString* name) const {
  if (!name) return AAX_ERROR_NULL_OBJECT;
  name->Set(settings_.hostName.c_str());
  return AAX_SUCCESS;
}

AAX_Result Instance::SetSignalLatency(int32_t samples) {
  signalLatency_ = samples;
  return AAX_SUCCESS;
}

AAX_Result Instance::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) {
  auto it = ports_.find(field);
  if (it == ports_.end() || !data) return AAX_ERROR_INVALID_FIELD_INDEX;
  if (size > it->second.size()) return AAX_ERROR_INVALID_ARGUMENT;
  // A packet smaller than the port replaces only its front: 4 bytes into a 16-byte port leave the
  // last 12 as they were.
  std::memcpy(it->second.data(), data, size);
  return AAX_SUCCESS;
}

AAX_ITransport* Instance::GetTransport() { return transport_.get(); }

AAX_Result Instance::RegisterParameter(AAX_CParamID id) {
  // A null id is logged as the bare word and its space, so the request still shows in the log.
  automation_.push_back(std::string("register ") + (id ? id : ""));
  return AAX_SUCCESS;
}

AAX_Result Instance::UnregisterParameter(AAX_CParamID id) {
  automation_.push_back(std::string("unregister ") + (id ? id : ""));
  return AAX_SUCCESS;
}

// Logs the request with four decimals, so 0.5 on "gain" reads "set gain 0.5000". The entry is made
// before the update is sent, so anything the plug-in requests in response comes after it. Unlike
// update(), this does not call GenerateCoefficients().
AAX_Result Instance::PostSetValueRequest(AAX_CParamID id, double value) {
  char text[64];
  std::snprintf(text, sizeof text, " %.4f", value);
  automation_.push_back(std::string("set ") + (id ? id : "") + text);
  if (settings_.answerSetRequests && effectParameters_ && id)
    return effectParameters_->UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
  return AAX_SUCCESS;
}

AAX_Result Instance::PostTouchRequest(AAX_CParamID id) {
  automation_.push_back(std::string("touch ") + (id ? id : ""));
  return AAX_SUCCESS;
}

AAX_Result Instance::PostReleaseRequest(AAX_CParamID id) {
  automation_.push_back(std::string("release ") + (id ? id : ""));
  return AAX_SUCCESS;
}

}  // namespace AaxHost
