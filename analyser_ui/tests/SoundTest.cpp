// The analyser never touches the sound: whatever the editor and the host do
// while audio flows (page switches, preset loads, host state blobs, default
// settings, the threading switch, sample-rate and block-size changes, the
// editor closed and opened again, parameters moved), every output sample is
// its input sample, bit for bit. The signals are the ones that catch a
// stray gain, filter or denormal flush: noise, full scale, denormals, the
// largest finite values and infinities, silence; blocks of 1, 7 and 4096
// frames among others, in place and in separate buffers.
//
// Each host route is driven as a host drives it: the VST 3 adapter (its
// component, a view attached to a window id and ticked by the host's run
// loop), the VST 2 adapter (its effect record, effEditOpen / effEditIdle)
// and the processor itself. The editor is the real one in a headless frame.
// Once with audio and GUI on one thread (a tick between blocks), once with
// audio on a thread of its own while the GUI thread acts and ticks (run
// under the thread sanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/SystemPage.h"
#include "analyser_ui/tests/PresetTestSupport.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "analyser_ui/tests/AdapterHosts.h"

namespace {

// ------------------------------------------------------------------ signals

enum SignalKind { kNoise, kFullScale, kDenormals, kExtremes, kSilence, kSine, kSignalKinds };
const char* const kSignalNames[] = {"noise", "full scale", "denormals", "extremes", "silence", "sine"};

// Frames of one kind for channel c, from a running sample position.
void Fill(SignalKind kind, float* out, int32_t frames, int32_t c, int64_t position, std::mt19937& random) {
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const float inf = std::numeric_limits<float>::infinity();
  const float extremes[] = {FLT_MAX, -FLT_MAX, inf, -inf, 1e30f, -1e30f, -0.0f, FLT_MIN, 3.0e38f, -1.0f};
  const float denormals[] = {FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-40f, -1e-42f, FLT_MIN * 0.5f, 0.0f, -0.0f};
  for (int32_t i = 0; i < frames; ++i) {
    const int64_t n = position + i;
    float v = 0.0f;
    switch (kind) {
      case kNoise: v = noise(random); break;
      case kFullScale: v = (n / (7 + c)) % 2 ? 1.0f : -1.0f; break;
      case kDenormals: v = denormals[size_t(n + c) % std::size(denormals)]; break;
      case kExtremes: v = extremes[size_t(n * 3 + c) % std::size(extremes)]; break;
      case kSilence: v = 0.0f; break;
      case kSine: v = float(0.8 * std::sin(double(n) * (0.02 + 0.05 * c))); break;
      default: break;
    }
    out[i] = v;
  }
}

// A host block: input, a copy of it, output; in place writes the output
// over the input.
struct Block {
  std::vector<float> in[2], copy[2], out[2];
  float* inputs[2] = {};
  float* outputs[2] = {};
  void make(SignalKind kind, int32_t frames, bool inPlace, int64_t position, std::mt19937& random) {
    for (int32_t c = 0; c < 2; ++c) {
      in[c].resize(size_t(frames));
      Fill(kind, in[c].data(), frames, c, position, random);
      copy[c] = in[c];
      // A pattern no pass-through leaves: -7 with a flipped low bit.
      out[c].assign(size_t(frames), -7.000001f);
      inputs[c] = in[c].data();
      outputs[c] = inPlace ? in[c].data() : out[c].data();
    }
  }
  bool exact(int32_t frames) const {
    for (int32_t c = 0; c < 2; ++c)
      if (std::memcmp(outputs[c], copy[c].data(), sizeof(float) * size_t(frames)) != 0) return false;
    return true;
  }
};

constexpr int32_t kBlockSizes[] = {1, 7, 4096, 512, 64, 333, 1, 7, 4096, 128};

// GUI steps of a run (fewer in the sanitizer builds, where every frame the
// ticks draw costs ten times more; still every signal, size and action).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSteps = 60;
constexpr int kThreadedSteps = 30;
#else
constexpr int kSteps = 360;
constexpr int kThreadedSteps = 200;
#endif
constexpr int32_t kMaxBlock = 4096;

// ------------------------------------------------------------------- routes

// One way a host reaches the plug-in.
class Route {
 public:
  virtual ~Route() = default;
  virtual Framework::IPluginBase& plugin() = 0;
  // Set-up and activation for a rate and largest block; stop undoes it.
  virtual void start(double rate, int32_t maxBlock) = 0;
  virtual void stop() = 0;
  virtual void process(Block& b, int32_t frames) = 0;
  virtual void openEditor() = 0;
  virtual void closeEditor() = 0;
  // The host's GUI tick.
  virtual void tick() = 0;
  virtual std::vector<uint8_t> saveState() = 0;
  virtual void loadState(const std::vector<uint8_t>& state) = 0;

  AnalyserProcessor& processor() { return *dynamic_cast<AnalyserProcessor*>(&plugin()); }
  AnalyserEditor& editor() { return *dynamic_cast<AnalyserEditor*>(plugin().getEditor()); }
};

class Vst3Route final : public Route {
 public:
  Framework::IPluginBase& plugin() override { return vst3_.plugin(); }
  void start(double rate, int32_t maxBlock) override { vst3_.start(rate, maxBlock); }
  void stop() override { vst3_.stop(); }
  void process(Block& b, int32_t frames) override { vst3_.process(b.inputs, b.outputs, frames); }
  void openEditor() override { vst3_.openEditor(); }
  void closeEditor() override {
    vst3_.closeEditor();
    EXPECT_EQ(vst3_.frame().timerCount() + vst3_.frame().eventHandlerCount(), 0u);
  }
  void tick() override { vst3_.tick(); }
  std::vector<uint8_t> saveState() override { return vst3_.saveState(); }
  // As a host that hands the component's state to the controller too.
  void loadState(const std::vector<uint8_t>& state) override {
    vst3_.loadState(state);
    Vst3::MemoryStream again(state);
    vst3_.adapter().setComponentState(&again);
  }

 private:
  AdapterHosts::Vst3Instance vst3_;
};

class Vst2Route final : public Route {
 public:
  Framework::IPluginBase& plugin() override { return vst2_.plugin(); }
  void start(double rate, int32_t maxBlock) override { vst2_.start(rate, maxBlock); }
  void stop() override { vst2_.stop(); }
  void process(Block& b, int32_t frames) override { vst2_.process(b.inputs, b.outputs, frames); }
  void openEditor() override { vst2_.openEditor(); }
  void closeEditor() override { vst2_.closeEditor(); }
  void tick() override { vst2_.tick(); }
  std::vector<uint8_t> saveState() override { return vst2_.saveState(); }
  void loadState(const std::vector<uint8_t>& state) override { vst2_.loadState(state); }

 private:
  AdapterHosts::Vst2Instance vst2_;
};

class ProcessorRoute final : public Route {
 public:
  ProcessorRoute() : plugin_(ZovTest::MakePlugin()) {}
  ~ProcessorRoute() override {
    if (editor().isOpen()) editor().close();
  }
  Framework::IPluginBase& plugin() override { return *plugin_; }
  void start(double rate, int32_t maxBlock) override {
    plugin_->setSampleRate(rate);
    plugin_->setBlockSize(maxBlock);
    plugin_->reset();
  }
  void stop() override {}
  void process(Block& b, int32_t frames) override {
    Framework::CProcessContext context(b.inputs, 2, b.outputs, 2, nullptr, frames);
    context.setTempo(128.0);
    context.playing = 1;
    plugin_->process(&context);
  }
  void openEditor() override { editor().open(nullptr); }
  void closeEditor() override { editor().close(); }
  void tick() override { editor().idle(); }
  std::vector<uint8_t> saveState() override {
    std::vector<uint8_t> state;
    plugin_->copyState(state);
    return state;
  }
  void loadState(const std::vector<uint8_t>& state) override { plugin_->setState(state.data(), int32_t(state.size())); }

 private:
  ZovTest::PluginPtr plugin_;
};

enum RouteKind { kVst3, kVst2, kProcessor };

std::unique_ptr<Route> MakeRoute(RouteKind kind) {
  switch (kind) {
    case kVst3: return std::make_unique<Vst3Route>();
    case kVst2: return std::make_unique<Vst2Route>();
    default: return std::make_unique<ProcessorRoute>();
  }
}

// ------------------------------------------------------------ what happens

enum Action {
  kPage,
  kPreset,
  kHostState,
  kDefaults,
  kThreading,
  kSampleRate,
  kBlockSize,
  kReopen,
  kParameter,
  kActionCount
};
const char* const kActionNames[] = {"page switch", "preset load",        "host state", "default settings", "threading",
                                    "sample rate", "largest block size", "reopen",     "parameter"};
constexpr double kRates[] = {48000.0, 44100.0, 96000.0, 22050.0, 192000.0, 8000.0};

struct SoundParam {
  RouteKind route;
  bool audioThread;
};

std::string RouteName(const SoundParam& p) {
  const char* const names[] = {"Vst3", "Vst2", "Processor"};
  return std::string(names[p.route]) + (p.audioThread ? "AudioThread" : "OneThread");
}

class Sound : public ::testing::TestWithParam<SoundParam> {
 protected:
  void SetUp() override {
    setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
    settings_.writeThreading("TRUE");
    route_ = MakeRoute(GetParam().route);
    route_->start(rate_, maxBlock_);
    // Two presets and two host states that differ in every parameter and in
    // the page.
    Gui::CSingleFXPresetInterface& store = route_->editor().presetInterface();
    store.setPresetFolder(presets_.path().c_str());
    route_->processor().setActivePage(kPageSpectrum);
    ASSERT_TRUE(store.writePresetFile("Plain", true));
    states_[0] = route_->saveState();
    for (int32_t i = 0; i < kParameterCount; ++i)
      route_->plugin().getParameter(i)->setNormalized(0.7, Framework::kSourceHost);
    route_->processor().setActivePage(kPageStereofield);
    ASSERT_TRUE(store.writePresetFile("Moved", true));
    states_[1] = route_->saveState();
    ASSERT_NE(states_[0], states_[1]);
    store.scanPresetFolder();
    ASSERT_EQ(store.getPresetCount(), 2);
    route_->loadState(states_[0]);
  }
  void TearDown() override { route_.reset(); }

  // One GUI-side event; answers what it was.
  Action act(std::mt19937& random, const std::function<void(const std::function<void()>&)>& withAudioStopped) {
    const Action a = Action(random() % kActionCount);
    AnalyserEditor& e = route_->editor();
    switch (a) {
      case kPage:
        if (e.isOpen()) click(int32_t(random() % kEditorPageCount));
        break;
      case kPreset: EXPECT_TRUE(e.presetInterface().loadPresetByIndex(int(random() % 2))); break;
      case kHostState: route_->loadState(states_[random() % 2]); break;
      case kDefaults: e.presetInterface().loadDefaultSettings(); break;
      case kThreading: toggleThreading(); break;
      case kSampleRate: {
        rate_ = kRates[random() % std::size(kRates)];
        withAudioStopped([&] {
          route_->stop();
          route_->start(rate_, maxBlock_);
        });
        break;
      }
      case kBlockSize: {
        maxBlock_ = maxBlock_ == kMaxBlock ? 2 * kMaxBlock : kMaxBlock;
        withAudioStopped([&] {
          route_->stop();
          route_->start(rate_, maxBlock_);
        });
        break;
      }
      case kReopen:
        if (e.isOpen()) {
          route_->closeEditor();
          route_->tick();
        }
        route_->openEditor();
        break;
      case kParameter: {
        const int32_t index = int32_t(random() % kParameterCount);
        route_->plugin().getParameter(index)->setNormalized(double(random() % 1001) / 1000.0, Framework::kSourceHost);
        break;
      }
      default: break;
    }
    return a;
  }

  // The page button's centre, clicked in the frame.
  void click(int32_t page) {
    AnalyserEditor& e = route_->editor();
    const ViewRect& r = e.pageButtons()->entry(page).hitRect;
    ViewPoint p((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5);
    MouseButtons buttons = kLButton;
    e.getFrame()->onMouseDown(p, buttons);
    e.getFrame()->onMouseUp(p, buttons);
    EXPECT_EQ(e.currentPage(), page);
  }

  // The System page's threading box, as a click reaches it (the editor open),
  // else the processor's switch itself.
  void toggleThreading() {
    AnalyserEditor& e = route_->editor();
    const bool before = route_->processor().isThreadingEnabled();
    Gui::CSystemPage* page = nullptr;
    if (Gui::CViewContainer* system = e.isOpen() ? e.pageContainer(kPageSystem) : nullptr)
      for (int32_t i = 0; system->getView(i) != nullptr && page == nullptr; ++i)
        page = dynamic_cast<Gui::CSystemPage*>(system->getView(i));
    if (page != nullptr) {
      const ViewRect& box = page->threadingBoxRect();
      ViewPoint p((box.left + box.right) * 0.5, (box.top + box.bottom) * 0.5);
      MouseButtons buttons = kLButton;
      page->onMouseDown(p, buttons);
    } else {
      route_->processor().setThreadingEnabled(!before);
    }
    EXPECT_EQ(route_->processor().isThreadingEnabled(), !before);
  }

  ZovTest::SettingsFolder settings_;
  PresetTest::TempFolder presets_;
  std::unique_ptr<Route> route_;
  std::vector<uint8_t> states_[2];
  double rate_ = 48000.0;
  int32_t maxBlock_ = kMaxBlock;
};

std::string Describe(int64_t step, SignalKind kind, int32_t frames, bool inPlace, Action last) {
  return "block " + std::to_string(step) + ": " + kSignalNames[kind] + ", " + std::to_string(frames) + " frames" +
         (inPlace ? " in place" : "") + ", after " + (last == kActionCount ? "nothing" : kActionNames[last]);
}

}  // namespace

TEST_P(Sound, OutputStaysTheInputBitForBit) {
  std::mt19937 events(11), signal(5);
  std::atomic<int> lastAction{kActionCount};
  std::string fault;
  int64_t blocks = 0, position = 0;
  // One block: the next signal kind and size.
  auto play = [&](Block& b) {
    const SignalKind kind = SignalKind(blocks % kSignalKinds);
    const int32_t frames = kBlockSizes[size_t(blocks / kSignalKinds) % std::size(kBlockSizes)];
    const bool inPlace = blocks % 3 == 1;
    b.make(kind, frames, inPlace, position, signal);
    route_->process(b, frames);
    if (!b.exact(frames) && fault.empty()) fault = Describe(blocks, kind, frames, inPlace, Action(lastAction.load()));
    position += frames;
    ++blocks;
  };
  route_->openEditor();
  Block b;
  if (!GetParam().audioThread) {
    auto inline_ = [](const std::function<void()>& f) { f(); };
    for (int step = 0; step < kSteps && fault.empty(); ++step) {
      for (int i = 0; i < 1 + step % 3; ++i) play(b);
      route_->tick();
      if (step % 2 == 1) lastAction = act(events, inline_);
      route_->tick();
    }
  } else {
    // The host's audio thread; it stops (between blocks) while the host
    // changes the set-up, as hosts do.
    std::mutex gate;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
      Block own;
      while (!stop.load()) {
        {
          std::lock_guard<std::mutex> g(gate);
          play(own);
        }
        // The next period: a host waiting to change the set-up gets in.
        std::this_thread::yield();
      }
    });
    auto stopped = [&](const std::function<void()>& f) {
      std::lock_guard<std::mutex> g(gate);
      f();
    };
    for (int step = 0; step < kThreadedSteps; ++step) {
      route_->tick();
      if (step % 2 == 1) lastAction = act(events, stopped);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      route_->tick();
    }
    stop = true;
    audio.join();
  }
  if (route_->editor().isOpen()) route_->closeEditor();
  EXPECT_TRUE(fault.empty()) << fault;
  EXPECT_GT(blocks, kThreadedSteps);
}

INSTANTIATE_TEST_SUITE_P(Routes, Sound,
                         ::testing::Values(SoundParam{kVst3, false}, SoundParam{kVst2, false},
                                           SoundParam{kProcessor, false}, SoundParam{kVst3, true},
                                           SoundParam{kVst2, true}, SoundParam{kProcessor, true}),
                         [](const auto& info) { return RouteName(info.param); });
