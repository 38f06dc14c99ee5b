// The VST 3 loader of our host: opens a bundle through its exported entry
// points exactly as a Linux host does (dlopen, ModuleEntry, GetPluginFactory
// ... ModuleExit, dlclose), creates the component, finds its controller and
// drives it through HostedPlugin.

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Strings.h"
#include "tools/host/HostWindow.h"
#include "tools/host/HostedPlugin.h"

namespace ZovHost {

using namespace Vst3;

namespace {

// Writes the 16 bytes of a class id as 32 upper-case hex digits, high half first, in the order
// they lie in memory: a byte 0xAF becomes "AF".
std::string hexOf(const char* bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    // Plain char may be signed, so a byte such as 0xF0 would shift to a negative table index
    // without this cast.
    const auto b = static_cast<unsigned char>(bytes[i]);
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A factory text field that fills its whole array may carry no terminator, so the length search
// stops at the field's size.
std::string text8(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string hexFlags(int32_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

// The shared object inside a bundle: Name.vst3/Contents/x86_64-linux/Name.so.
std::string moduleFile(const std::string& path) {
  namespace fs = std::filesystem;
  // A path that is not a directory is returned as it came, so a bare .so can be loaded too and a
  // wrong path is reported by dlopen.
  const fs::path p(path);
  if (fs::is_directory(p)) {
    fs::path bundle = p;
    // "/x/Name.vst3/" has an empty last element, which would give an empty stem. Its parent is
    // "/x/Name.vst3", from which the result is "/x/Name.vst3/Contents/x86_64-linux/Name.so".
    if (!bundle.has_filename()) bundle = bundle.parent_path();
    return (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
  }
  return path;
}

// One loaded module: its handle and its factory.
class Vst3Module {
 public:
  // Undoes open in reverse and copes with an open that stopped half way. The factory's code lies
  // in the library, so it must be released before ModuleExit and dlclose.
  ~Vst3Module() {
    if (factory_ != nullptr) factory_->release();
    if (entered_) {
      using ExitFn = bool (*)();
      if (auto exitFn = reinterpret_cast<ExitFn>(dlsym(handle_, "ModuleExit"))) exitFn();
    }
    if (handle_ != nullptr) dlclose(handle_);
  }

  bool open(const std::string& path, std::string& error) {
    const std::string file = moduleFile(path);
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of a
    // later call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* e = dlerror();
      error = "cannot load " + file + ": " + (e != nullptr ? e : "?");
      return false;
    }
    using EntryFn = bool (*)(void*);
    auto entry = reinterpret_cast<EntryFn>(dlsym(handle_, "ModuleEntry"));
    if (entry == nullptr) {
      error = "no ModuleEntry export";
      return false;
    }
    // The entry point receives the dlopen handle, from which a plug-in can find its own location
    // on disk.
    if (!entry(handle_)) {
      error = "ModuleEntry refused";
      return false;
    }
    // Set only once ModuleEntry has accepted, so that the destructor calls ModuleExit just for a
    // module that was really entered.
    entered_ = true;
    using FactoryFn = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryFn>(dlsym(handle_, "GetPluginFactory"));
    if (getFactory == nullptr) {
      error = "no GetPluginFactory export";
      return false;
    }
    // The reference returned here belongs to this object and is given back in the destructor.
    factory_ = getFactory();
    if (factory_ == nullptr) {
      error = "GetPluginFactory answered null";
      return false;
    }
    // The third factory interface is optional. Where it exists, the host context is handed over
    // before any class is created, and only the extra reference from the query is released.
    void* f3 = nullptr;
    if (factory_->queryInterface(IPluginFactory3::iid.bytes, &f3) == kResultOk && f3 != nullptr) {
      static_cast<IPluginFactory3*>(f3)->setHostContext(&hostApp_);
      static_cast<IPluginFactory3*>(f3)->release();
    }
    return true;
  }

  // Audio classes, with their index in the factory.
  std::vector<std::pair<int32_t, ClassInfo>> audioClasses() {
    std::vector<std::pair<int32_t, ClassInfo>> out;
    void* f2 = nullptr;
    // Older factories lack the second interface. Their classes are still listed, with
    // sub-categories, vendor and version left empty.
    const bool has2 = factory_->queryInterface(IPluginFactory2::iid.bytes, &f2) == kResultOk && f2 != nullptr;
    const int32_t n = factory_->countClasses();
    for (int32_t i = 0; i < n; ++i) {
      PClassInfo info{};
      if (factory_->getClassInfo(i, &info) != kResultOk) continue;
      // Controllers and other classes share the factory with the audio ones. With audio,
      // controller, audio in the factory, the result holds the factory indexes 0 and 2, so a
      // position in this list is not a factory index.
      if (text8(info.category, sizeof info.category) != kAudioEffectClass) continue;
      ClassInfo c;
      c.id = hexOf(info.cid);
      c.name = text8(info.name, sizeof info.name);
      c.category = text8(info.category, sizeof info.category);
      PClassInfo2 info2{};
      if (has2 && static_cast<IPluginFactory2*>(f2)->getClassInfo2(i, &info2) == kResultOk) {
        c.subCategories = text8(info2.subCategories, sizeof info2.subCategories);
        c.vendor = text8(info2.vendor, sizeof info2.vendor);
        c.version = text8(info2.version, sizeof info2.version);
      }
      out.emplace_back(i, c);
    }
    if (has2) static_cast<IPluginFactory2*>(f2)->release();
    return out;
  }

  // A borrowed pointer: callers add no reference and must not use it after the module is gone.
  IPluginFactory* factory() const { return factory_; }
  HostApplication& hostApp() { return hostApp_; }

 private:
  void* handle_ = nullptr;
  bool entered_ = false;
  IPluginFactory* factory_ = nullptr;
  // Plug-ins hold its address. As a member it is destroyed after the destructor's body, and so
  // outlives dlclose.
  HostApplication hostApp_;
};

// Asks an object for another of its interfaces. A non-null result carries its own reference, which
// the caller must release; a null object or a refusal gives null.
template <typename I>
I* query(FUnknown* obj) {
  void* p = nullptr;
  if (obj == nullptr || obj->queryInterface(I::iid.bytes, &p) != kResultOk) return nullptr;
  return static_cast<I*>(p);
}

// One plug-in instance behind the HostedPlugin interface. The component and processor are used
// without null checks, so open must have succeeded before other methods are called; openVst3Plugin
// hands out no instance for which it failed. The controller may be missing, and the methods that
// need it test for that.
class Vst3Plugin final : public HostedPlugin {
 public:
  ~Vst3Plugin() override {
    // Processing has to stop before the component is terminated. This does nothing if prepare
    // never completed.
    unprepare();
    if (controller_ != nullptr) {
      // The plug-in must drop its pointer to handler_, which dies with this object.
      controller_->setComponentHandler(nullptr);
      // A controller that is the component itself is ended by the component's own terminate below;
      // calling it here as well would end the same object twice.
      if (separateController_) controller_->terminate();
      controller_->release();
    }
    if (processor_ != nullptr) processor_->release();
    if (component_ != nullptr) {
      component_->terminate();
      component_->release();
    }
    // Last, because releasing the interfaces above runs code inside the library that this unloads.
    module_.reset();
  }

  // Builds the instance step by step: module, class, component, processor, controller, buses. A
  // failure just returns with the error text, and the destructor frees whatever was made up to
  // then. classIndex counts audio classes only.
  bool open(const std::string& path, int classIndex, std::string& error) {
    module_ = std::make_unique<Vst3Module>();
    if (!module_->open(path, error)) return false;
    const auto classes = module_->audioClasses();
    // The negative test comes first, since a negative index cast to size_t would turn into a huge
    // number.
    if (classIndex < 0 || static_cast<size_t>(classIndex) >= classes.size()) {
      error = "no audio class " + std::to_string(classIndex) + " (module has " + std::to_string(classes.size()) + ")";
      return false;
    }
    class_ = classes[static_cast<size_t>(classIndex)].second;
    PClassInfo info{};
    // ClassInfo keeps the class id only as hex text, so the raw 16 bytes are read again through
    // the factory index stored beside it.
    module_->factory()->getClassInfo(classes[static_cast<size_t>(classIndex)].first, &info);
    void* obj = nullptr;
    if (module_->factory()->createInstance(info.cid, IComponent::iid.bytes, &obj) != kResultOk || obj == nullptr) {
      error = "createInstance failed";
      return false;
    }
    component_ = static_cast<IComponent*>(obj);
    if (component_->initialize(&module_->hostApp()) != kResultOk) {
      error = "initialize failed";
      return false;
    }
    // Asked for only after initialize, the first call a component expects from its host.
    processor_ = query<IAudioProcessor>(component_);
    if (processor_ == nullptr) {
      error = "component has no IAudioProcessor";
      return false;
    }
    // Single-component plug-ins answer the controller on the component.
    controller_ = query<IEditController>(component_);
    // A separate controller is a second class of the same factory, named by the component. If
    // there is none, opening still succeeds, and the plug-in simply shows no parameters and no
    // editor.
    if (controller_ == nullptr) {
      char cid[16];
      if (component_->getControllerClassId(cid) == kResultOk &&
          module_->factory()->createInstance(cid, IEditController::iid.bytes, &obj) == kResultOk && obj != nullptr) {
        controller_ = static_cast<IEditController*>(obj);
        separateController_ = true;
        controller_->initialize(&module_->hostApp());
      }
    }
    // Without the handler, edits made in the plug-in's own editor would not reach
    // takeNotifications, so a refusal fails the opening.
    if (controller_ != nullptr && controller_->setComponentHandler(&handler_) != kResultOk) {
      error = "setComponentHandler refused";
      return false;
    }
    // Audio buses start out inactive until the host switches them on. This is done for main and
    // side buses alike.
    for (int dir : {kInput, kOutput}) {
      const int32_t n = component_->getBusCount(kAudio, dir);
      for (int32_t i = 0; i < n; ++i) component_->activateBus(kAudio, dir, i, 1);
    }
    return true;
  }

  std::string format() const override { return "VST 3"; }
  ClassInfo classInfo() const override { return class_; }

  // Lists audio inputs, audio outputs, event inputs and event outputs, in that order. A bus the
  // component will not describe is left out, so positions in the result can differ from the
  // plug-in's bus indexes.
  std::vector<BusInfo> buses() const override {
    std::vector<BusInfo> out;
    for (int media : {kAudio, kEvent}) {
      for (int dir : {kInput, kOutput}) {
        const int32_t n = component_->getBusCount(media, dir);
        for (int32_t i = 0; i < n; ++i) {
          Vst3::BusInfo b{};
          if (component_->getBusInfo(media, dir, i, &b) != kResultOk) continue;
          out.push_back(ZovHost::BusInfo{utf16ToUtf8(b.name, 128), dir == kInput, b.busType == kMain, media == kEvent,
                                         b.channelCount});
        }
      }
    }
    return out;
  }

  // Copies the controller's descriptions into the host's own type, turning the flag bits into
  // separate booleans. Entries that cannot be read are skipped, so later calls should go by id and
  // not by position.
  std::vector<ParameterInfo> parameters() const override {
    std::vector<ParameterInfo> out;
    if (controller_ == nullptr) return out;
    const int32_t n = controller_->getParameterCount();
    for (int32_t i = 0; i < n; ++i) {
      Vst3::ParameterInfo p{};
      if (controller_->getParameterInfo(i, &p) != kResultOk) continue;
      ParameterInfo q;
      q.id = p.id;
      q.title = utf16ToUtf8(p.title, 128);
      q.units = utf16ToUtf8(p.units, 128);
      q.stepCount = p.stepCount;
      q.defaultNormalized = p.defaultNormalizedValue;
      q.automatable = (p.flags & kCanAutomate) != 0;
      q.readOnly = (p.flags & kIsReadOnly) != 0;
      q.bypass = (p.flags & kIsBypass) != 0;
      q.hidden = (p.flags & kIsHidden) != 0;
      out.push_back(q);
    }
    return out;
  }

  int inputChannels() const override { return channelSum(kInput); }
  int outputChannels() const override { return channelSum(kOutput); }

  // Can be called again to change rate or block size. The order is fixed by VST 3: arrangements
  // and setup while inactive, then setActive, then setProcessing. prepared_ is set at the very
  // end, so process refuses to run after a failure on the way.
  bool prepare(double sampleRate, int maxBlockSize) override {
    unprepare();
    // Stereo is proposed for every audio bus. The plug-in may decline, which is why the answer is
    // not tested and the real channel counts are read back further down.
    std::vector<SpeakerArrangement> ins(static_cast<size_t>(component_->getBusCount(kAudio, kInput)), kSpeakerStereo);
    std::vector<SpeakerArrangement> outs(static_cast<size_t>(component_->getBusCount(kAudio, kOutput)), kSpeakerStereo);
    processor_->setBusArrangements(ins.data(), static_cast<int32_t>(ins.size()), outs.data(),
                                   static_cast<int32_t>(outs.size()));
    ProcessSetup setup{kRealtime, kSample32, maxBlockSize, sampleRate};
    if (processor_->setupProcessing(&setup) != kResultOk) return false;
    maxBlock_ = maxBlockSize;
    sampleRate_ = sampleRate;
    if (component_->setActive(1) != kResultOk) return false;
    processor_->setProcessing(1);
    // The buses as the plug-in reports them now, and the buffers process
    // spreads the channels over (built once: a block allocates nothing).
    for (int dir : {kInput, kOutput}) {
      std::vector<int32_t>& channels = busChannels_[dir == kInput ? 0 : 1];
      channels.clear();
      const int32_t n = component_->getBusCount(kAudio, dir);
      for (int32_t i = 0; i < n; ++i) {
        Vst3::BusInfo b{};
        component_->getBusInfo(kAudio, dir, i, &b);
        channels.push_back(b.channelCount);
      }
    }
    // process refills these with one entry per bus; with the room reserved here, push_back has no
    // need to reallocate.
    inBufs_.reserve(busChannels_[0].size());
    outBufs_.reserve(busChannels_[1].size());
    // One slot more than there are channels. It stays null and gives a bus without channels a
    // valid place to point at, even when there are no channels at all.
    inPtrs_.assign(static_cast<size_t>(inputChannels()) + 1, nullptr);
    outPtrs_.assign(static_cast<size_t>(outputChannels()) + 1, nullptr);
    prepared_ = true;
    return true;
  }

  // Goes back in the reverse order of prepare. The flag makes a second call harmless, so prepare
  // and the destructor can both call it freely.
  void unprepare() override {
    if (!prepared_) return;
    processor_->setProcessing(0);
    component_->setActive(0);
    prepared_ = false;
  }

  // Runs one block. The caller passes one pointer per channel, counted across all buses, and no
  // more frames than the maxBlockSize given to prepare.
  bool process(const float* const* inputs, float* const* outputs, int frames) override {
    if (!prepared_) return false;
    // Spread the flat channel arrays over the buses, as many channels each
    // as the bus reported at prepare.
    std::vector<AudioBusBuffers>& inBufs = inBufs_;
    std::vector<AudioBusBuffers>& outBufs = outBufs_;
    // Clearing keeps the reserved capacity.
    inBufs.clear();
    outBufs.clear();
    // Running channel positions across the buses. With two stereo inputs, the first bus points at
    // slots 0 and 1 and the second starts at slot 2.
    size_t ci = 0, co = 0;
    for (int32_t channels : busChannels_[0]) {
      AudioBusBuffers buf{};
      buf.numChannels = channels;
      buf.channelBuffers32 = inPtrs_.data() + ci;
      // The bound keeps the last, null slot untouched: with two channels the array has three slots
      // and filling stops at ci = 2. The const_cast is needed because input and output buses share
      // one struct with writable pointers.
      for (int c = 0; c < channels && ci + 1 < inPtrs_.size(); ++c, ++ci) inPtrs_[ci] = const_cast<float*>(inputs[ci]);
      inBufs.push_back(buf);
    }
    for (int32_t channels : busChannels_[1]) {
      AudioBusBuffers buf{};
      buf.numChannels = channels;
      buf.channelBuffers32 = outPtrs_.data() + co;
      for (int c = 0; c < channels && co + 1 < outPtrs_.size(); ++c, ++co) outPtrs_[co] = outputs[co];
      outBufs.push_back(buf);
    }
    // Lives on the stack, so it is valid for the plug-in only during this call.
    ProcessContext context{};
    context.state = kPlaying | kTempoValid | kProjectTimeMusicValid;
    context.sampleRate = sampleRate_;
    context.projectTimeSamples = position_;
    context.tempo = 120.0;
    // 120 beats a minute are two quarter notes a second: at 44100 Hz, position 44100 is one second
    // and gives 2.0.
    context.projectTimeMusic = static_cast<double>(position_) / sampleRate_ * 2.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32_t>(inBufs.size());
    data.numOutputs = static_cast<int32_t>(outBufs.size());
    data.inputs = inBufs.empty() ? nullptr : inBufs.data();
    data.outputs = outBufs.empty() ? nullptr : outBufs.data();
    data.inputParameterChanges = &pending_;
    data.inputEvents = &events_;
    data.processContext = &context;
    const tresult r = processor_->process(&data);
    // Cleared after the block, whatever the result, so that a change is delivered once and not
    // repeated in the next block.
    pending_.clear();
    // The transport moves on even if the plug-in reported an error, and it is not reset by
    // prepare, so time continues over a change of setup.
    position_ += frames;
    return r == kResultOk;
  }

  double getParameter(uint32_t id) override {
    return controller_ != nullptr ? controller_->getParamNormalized(id) : 0.0;
  }

  bool setParameter(uint32_t id, double normalized) override {
    if (controller_ == nullptr) return false;
    // As a host does: the controller learns the value at once, the
    // processor in the next block's parameter changes.
    controller_->setParamNormalized(id, normalized);
    pending_.add(id, 0, normalized);
    return true;
  }

  // Asks the controller for the display text of a value without setting it. An empty string means
  // that there is no controller or that it refused.
  std::string parameterText(uint32_t id, double normalized) override {
    char16_t text[128] = {};
    if (controller_ == nullptr || controller_->getParamStringByValue(id, normalized, text) != kResultOk) return "";
    return utf16ToUtf8(text, 128);
  }

  bool parameterFromText(uint32_t id, const std::string& text, double& normalized) override {
    if (controller_ == nullptr) return false;
    char16_t wide[128];
    copyUtf8ToUtf16(text.c_str(), wide, 128);
    return controller_->getParamValueByString(id, wide, &normalized) == kResultOk;
  }

  // The caller's vector is replaced only if the component delivered its state; on failure it keeps
  // its old content.
  bool saveState(std::vector<uint8_t>& state) override {
    MemoryStream stream;
    if (component_->getState(&stream) != kResultOk) return false;
    state = stream.bytes();
    return true;
  }

  bool loadState(const std::vector<uint8_t>& state) override {
    // As Ardour: the component bytes go to the component and, for a
    // separate controller, to the controller too.
    MemoryStream stream(state);
    if (component_->setState(&stream) != kResultOk) return false;
    if (separateController_ && controller_ != nullptr) {
      // The component has already read the stream to some point, and the controller must see the
      // same bytes from the start.
      stream.rewind();
      controller_->setComponentState(&stream);
    }
    return true;
  }

  // Hands over what the plug-in reported since the last call and empties the lists. The lines are
  // grouped as edits, restarts and program list changes, so their order across the groups is not
  // the order in time.
  std::vector<std::string> takeNotifications() override {
    std::vector<std::string> out;
    for (const auto& e : handler_.edits) {
      char buf[64];
      // Kind 'p' is a value change: id 7 with 0.5 gives "edit 7 0.5". The other two kinds carry no
      // value.
      if (e.kind == 'p') {
        std::snprintf(buf, sizeof buf, "edit %u %.6g", e.id, e.value);
      } else {
        std::snprintf(buf, sizeof buf, "%s %u", e.kind == 'b' ? "begin-edit" : "end-edit", e.id);
      }
      out.emplace_back(buf);
    }
    for (int32_t f : handler_.restarts) out.push_back("restart " + hexFlags(f));
    for (const auto& p : handler_.programListChanges) {
      out.push_back("program-list-change " + hexFlags(p.first) + " " + std::to_string(p.second));
    }
    handler_.edits.clear();
    handler_.restarts.clear();
    handler_.programListChanges.clear();
    return out;
  }

  // As Ardour: a new view per opening, setFrame, attached, the run loop,
  // removed, setFrame(null), release; our window stays.
  bool runEditor(const EditorRun& run, std::string& report) override {
    if (controller_ == nullptr) {
      report = "no controller";
      return false;
    }
    // This first view only answers whether it can be embedded and how large it is. It is never
    // attached, and is released before the window is made in that size.
    IPlugView* first = controller_->createView(kEditorViewType);
    if (first == nullptr) {
      report = "no editor view";
      return false;
    }
    if (first->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
      first->release();
      report = "view refuses X11EmbedWindowID";
      return false;
    }
    ViewRect rect{};
    first->getSize(&rect);
    first->release();
    // X11 refuses windows of zero width or height, so an empty or reversed rectangle becomes one
    // pixel.
    const int w = rect.right - rect.left > 0 ? rect.right - rect.left : 1;
    const int h = rect.bottom - rect.top > 0 ? rect.bottom - rect.top : 1;
    HostWindow window(w, h, "zov-host: " + class_.name + " (VST 3)");
    if (!window.ok()) {
      report = "no X display";
      return false;
    }
    const int cycles = std::max(run.cycles, 1);
    int refused = 0, calls = 0, leftOver = 0, opened = 0;
    unsigned childCount = 0;
    size_t timers = 0, handlers = 0;
    bool saved = false;
    for (int cycle = 0; cycle < cycles && !run.stopped(); ++cycle) {
      ++opened;
      IPlugView* view = controller_->createView(kEditorViewType);
      if (view == nullptr) {
        ++refused;
        continue;
      }
      view->setFrame(&frame_);
      if (view->attached(window.handle(), kPlatformTypeX11EmbedWindowID) != kResultOk) ++refused;
      // The loop runs in slices, so that a stop request is seen soon.
      const int64_t end = monotonicMs() + (cycle + 1 == cycles ? run.milliseconds : 60);
      for (int64_t now = monotonicMs(); now < end && !run.stopped(); now = monotonicMs()) {
        calls += frame_.run(int(std::min<int64_t>(end - now, 50)));
        if (run.tick) run.tick();
      }
      window.drainEvents();
      // A stop request also makes the current opening the last one, so the counts and the
      // screenshot are still taken.
      const bool last = cycle + 1 == cycles || run.stopped();
      if (last) {
        // Measured while the view is still attached, since removed is where it takes down its
        // window, timers and handlers.
        childCount = window.childCount();
        timers = frame_.timerCount();
        handlers = frame_.eventHandlerCount();
        if (!run.screenshot.empty()) saved = window.savePng(run.screenshot);
      }
      view->removed();
      // After removed nothing should be registered any more. frame_ serves all the openings, so a
      // registration that is never withdrawn is counted again after each later opening.
      leftOver += int(frame_.timerCount() + frame_.eventHandlerCount());
      view->setFrame(nullptr);
      view->release();
    }
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "editor %dx%d, %d opening(s), %d refused, %u child window(s), %zu timer(s) and %zu event "
                  "handler(s) registered, %d run-loop callback(s), %d left after removed%s%s",
                  w, h, opened, refused, childCount, timers, handlers, calls, leftOver,
                  run.screenshot.empty() ? "" : (saved ? ", screenshot saved" : ", screenshot FAILED"),
                  run.stopped() ? ", closed early" : "");
    report = buf;
    // A screenshot counts only if one was asked for. Closing early is no failure in itself.
    return refused == 0 && leftOver == 0 && (run.screenshot.empty() || saved);
  }

 private:
  // Asks the component anew at each call, so the sum can change once prepare has negotiated the
  // arrangements. Buses that cannot be read add nothing.
  int channelSum(int dir) const {
    int sum = 0;
    const int32_t n = component_->getBusCount(kAudio, dir);
    for (int32_t i = 0; i < n; ++i) {
      Vst3::BusInfo b{};
      if (component_->getBusInfo(kAudio, dir, i, &b) == kResultOk) sum += b.channelCount;
    }
    return sum;
  }

  // Owns the library in which the code behind the three interface pointers below lies.
  std::unique_ptr<Vst3Module> module_;
  ClassInfo class_;
  // Each non-null pointer here holds its own reference, even where all three lead to one object,
  // so the destructor releases them one by one.
  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  IEditController* controller_ = nullptr;
  bool separateController_ = false;
  bool prepared_ = false;
  // Channels per audio bus (inputs, outputs) and process's buffers.
  std::vector<int32_t> busChannels_[2];
  std::vector<AudioBusBuffers> inBufs_, outBufs_;
  std::vector<float*> inPtrs_, outPtrs_;
  int maxBlock_ = 0;
  double sampleRate_ = 44100.0;
  int64_t position_ = 0;
  // The plug-in is given the addresses of these members, so the object must stay where it was
  // created; openVst3Plugin keeps it on the heap.
  ComponentHandler handler_;
  PlugFrame frame_;
  // Filled by setParameter and emptied by process at the end of a block.
  Vst3::ParameterChanges pending_;
  EventList events_;
};

}  // namespace

// Loads the module just long enough to read its classes; the results are copies and outlive it. An
// empty list can also mean a module without audio classes, so error tells whether loading failed.
std::vector<ClassInfo> listVst3Classes(const std::string& path, std::string& error) {
  Vst3Module module;
  std::vector<ClassInfo> out;
  if (!module.open(path, error)) return out;
  for (auto& c : module.audioClasses()) out.push_back(c.second);
  return out;
}

// The index is a position in the list from listVst3Classes. On failure the half-built plug-in is
// destroyed here, which also unloads the module.
std::unique_ptr<HostedPlugin> openVst3Plugin(const std::string& path, int classIndex, std::string& error) {
  auto plugin = std::make_unique<Vst3Plugin>();
  if (!plugin->open(path, classIndex, error)) return nullptr;
  return plugin;
}

}  // namespace ZovHost
