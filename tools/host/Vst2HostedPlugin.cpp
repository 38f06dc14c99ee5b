// Our host's VST 2 side: a HostedPlugin over Vst2Plugin, in the call order
// of Ardour and Qtractor (effOpen, sample rate, block size, resume).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tools/host/HostWindow.h"
#include "tools/host/HostedPlugin.h"
#include "platform/vst2/Vst2Plugin.h"

namespace ZovHost {

namespace {

using Vst2Host::Vst2HostEvent;
using Vst2Host::Vst2Plugin;

// Takes the bytes from the highest down, so 0x41620063 gives "Ab?c". Bytes from 0x80 up become '?'
// whether char is signed or not, since a negative value fails the first comparison.
std::string codeText(int32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return text;
}

std::string categoryText(intptr_t category) {
  switch (category) {
    case Vst2::kPlugCategEffect: return "Effect";
    case Vst2::kPlugCategSynth: return "Synth";
    case Vst2::kPlugCategAnalysis: return "Analysis";
    case Vst2::kPlugCategShell: return "Shell";
    default: return "Unknown";
  }
}

// Adapts the dispatcher calls of one loaded effect to HostedPlugin. It owns the effect through
// plugin_, keeps the class texts read at construction in info_, and tracks in prepared_ whether a
// resume still needs its suspend.
class Vst2HostedPlugin final : public HostedPlugin {
 public:
  // Needs a non-null plugin. effOpen goes out before the names, category and version are asked
  // for, because a plug-in may set itself up only then.
  explicit Vst2HostedPlugin(std::unique_ptr<Vst2Plugin> plugin) : plugin_(std::move(plugin)) {
    plugin_->dispatch(Vst2::effOpen);
    Vst2::AEffect* effect = plugin_->effect();
    info_.id = codeText(effect->uniqueID);
    info_.name = plugin_->effectName();
    info_.category = categoryText(plugin_->dispatch(Vst2::effGetPlugCategory));
    info_.vendor = plugin_->vendor();
    const auto version = static_cast<uint32_t>(plugin_->dispatch(Vst2::effGetVendorVersion));
    char text[32];
    // The version is unpacked as 16, 8 and 8 bits: 0x00010203 reads "1.2.3". The longest result,
    // "65535.255.255", fits the buffer.
    std::snprintf(text, sizeof text, "%u.%u.%u", version >> 16, (version >> 8) & 0xFF, version & 0xFF);
    info_.version = text;
    info_.subCategories = plugin_->product();
  }

  ~Vst2HostedPlugin() override {
    // Runs before plugin_ is destroyed, so a resumed effect is suspended while it still exists.
    if (prepared_) unprepare();
  }

  std::string format() const override { return "VST 2"; }
  ClassInfo classInfo() const override { return info_; }

  std::vector<BusInfo> buses() const override {
    std::vector<BusInfo> out;
    out.push_back(BusInfo{"Input", true, true, false, plugin_->effect()->numInputs});
    out.push_back(BusInfo{"Output", false, true, false, plugin_->effect()->numOutputs});
    // canDo answers above 0 for yes; "don't know" (0) and "no" (below 0) both leave the MIDI bus
    // out. The two audio buses are listed even with 0 channels.
    if (plugin_->canDo("receiveVstEvents") > 0) out.push_back(BusInfo{"MIDI", true, true, true, 0});
    return out;
  }

  std::vector<ParameterInfo> parameters() const override {
    std::vector<ParameterInfo> out;
    Vst2::AEffect* effect = plugin_->effect();
    for (int32_t i = 0; i < effect->numParams; ++i) {
      ParameterInfo p;
      p.id = static_cast<uint32_t>(i);
      p.title = plugin_->paramName(i);
      p.units = plugin_->paramLabel(i);
      // This is the value the effect holds at the time of the call. The fields not set here, such
      // as stepCount and readOnly, keep the defaults of ParameterInfo.
      p.defaultNormalized = effect->getParameter(effect, i);
      p.automatable = plugin_->dispatch(Vst2::effCanBeAutomated, i) != 0;
      out.push_back(p);
    }
    return out;
  }

  int inputChannels() const override { return plugin_->effect()->numInputs; }
  int outputChannels() const override { return plugin_->effect()->numOutputs; }

  bool prepare(double sampleRate, int maxBlockSize) override {
    // A second prepare suspends first, so that the effect gets its new sample rate and block size
    // while it is not running.
    if (prepared_) unprepare();
    plugin_->dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    plugin_->dispatch(Vst2::effSetBlockSize, 0, maxBlockSize);
    plugin_->resume();
    prepared_ = true;
    return true;
  }

  void unprepare() override {
    plugin_->suspend();
    prepared_ = false;
  }

  bool process(const float* const* inputs, float* const* outputs, int frames) override {
    // The casts only fit the VST 2 signature, which takes float** for both directions.
    plugin_->processReplacing(const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
    return true;
  }

  double getParameter(uint32_t id) override {
    Vst2::AEffect* effect = plugin_->effect();
    return effect->getParameter(effect, static_cast<int32_t>(id));
  }

  bool setParameter(uint32_t id, double normalized) override {
    Vst2::AEffect* effect = plugin_->effect();
    // Compared as unsigned, so a large id is refused here instead of turning into a negative index
    // in the cast below.
    if (id >= static_cast<uint32_t>(effect->numParams)) return false;
    effect->setParameter(effect, static_cast<int32_t>(id), static_cast<float>(normalized));
    return true;
  }

  // VST 2 only shows the current value's text: the value is set, read and
  // put back.
  std::string parameterText(uint32_t id, double normalized) override {
    const double current = getParameter(id);
    if (!setParameter(id, normalized)) return "";
    std::string text = plugin_->paramDisplay(static_cast<int32_t>(id));
    // The old value came from a float, so going through double and back restores it exactly. The
    // plug-in sees two parameter changes for one text.
    setParameter(id, current);
    return text;
  }

  bool parameterFromText(uint32_t id, const std::string& text, double& normalized) override {
    const double current = getParameter(id);
    std::string copy = text;
    // The plug-in parses the text straight into the parameter, so the result is read back from
    // there and the old value restored. The opcode takes a writable pointer, hence the copy. On
    // refusal normalized is left untouched.
    if (plugin_->dispatch(Vst2::effString2Parameter, static_cast<int32_t>(id), 0, copy.data()) == 0) return false;
    normalized = getParameter(id);
    setParameter(id, current);
    return true;
  }

  bool saveState(std::vector<uint8_t>& state) override {
    state = plugin_->getChunk();
    // An empty chunk counts as failure, which matches loadState refusing an empty state.
    return !state.empty();
  }

  bool loadState(const std::vector<uint8_t>& state) override {
    if (state.empty()) return false;
    return plugin_->setChunk(state.data(), static_cast<intptr_t>(state.size())) != 0;
  }

  std::vector<std::string> takeNotifications() override {
    std::vector<std::string> out;
    for (const Vst2HostEvent& e : plugin_->takeEvents()) {
      char text[96];
      switch (e.opcode) {
        case Vst2::audioMasterAutomate:
          std::snprintf(text, sizeof text, "edit %d %.6g", e.index, static_cast<double>(e.opt));
          break;
        case Vst2::audioMasterBeginEdit: std::snprintf(text, sizeof text, "begin-edit %d", e.index); break;
        case Vst2::audioMasterEndEdit: std::snprintf(text, sizeof text, "end-edit %d", e.index); break;
        case Vst2::audioMasterSizeWindow:
          std::snprintf(text, sizeof text, "size-window %d %ld", e.index, static_cast<long>(e.value));
          break;
        case Vst2::audioMasterIOChanged: std::snprintf(text, sizeof text, "io-changed"); break;
        case Vst2::audioMasterUpdateDisplay: std::snprintf(text, sizeof text, "update-display"); break;
        // Inside the switch, continue moves on to the next event of the loop, so text is not added
        // while it is still unset.
        default: continue;  // idle requests
      }
      out.emplace_back(text);
    }
    return out;
  }

  // As Ardour: rectangle, open in our window, effEditIdle every 40 ms,
  // close; our window stays between openings.
  bool runEditor(const EditorRun& run, std::string& report) override {
    if (!(plugin_->effect()->flags & Vst2::effFlagsHasEditor)) {
      report = "no editor";
      return false;
    }
    Vst2::ERect* rect = nullptr;
    plugin_->dispatch(Vst2::effEditGetRect, 0, 0, &rect);
    // rect stays null if the plug-in supplies none. A missing, empty or inverted rectangle gives 1
    // for that side; left 10 and right 650 give a width of 640.
    const int w = rect && rect->right > rect->left ? rect->right - rect->left : 1;
    const int h = rect && rect->bottom > rect->top ? rect->bottom - rect->top : 1;
    HostWindow window(w, h, "zov-host: " + info_.name + " (VST 2)");
    if (!window.ok()) {
      report = "no X display";
      return false;
    }
    const int cycles = std::max(run.cycles, 1);
    int refused = 0, idles = 0, opened = 0;
    unsigned childCount = 0, childrenAfterClose = 0;
    bool saved = false;
    for (int cycle = 0; cycle < cycles && !run.stopped(); ++cycle) {
      ++opened;
      // The display travels in the value argument and the window id in the pointer. A refusal is
      // only counted: the idle loop and effEditClose still follow, and the run returns false at
      // the end.
      if (!plugin_->dispatch(Vst2::effEditOpen, 0, reinterpret_cast<intptr_t>(window.display()), window.handle()))
        ++refused;
      // Openings before the last get 60 ms. With 40 ms of sleep per pass that is normally two
      // passes: after the first about 40 ms are gone, after the second about 80.
      const auto end =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(cycle + 1 == cycles ? run.milliseconds : 60);
      // The test comes at the end, so even an opening of 0 ms gets one effEditIdle and one tick
      // before it closes.
      do {
        plugin_->dispatch(Vst2::effEditIdle);
        ++idles;
        window.drainEvents();
        if (run.tick) run.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      } while (std::chrono::steady_clock::now() < end && !run.stopped());
      const bool last = cycle + 1 == cycles || run.stopped();
      // The count and the screenshot have to come before effEditClose, after which the editor's
      // windows should be gone.
      if (last) {
        childCount = window.childCount();
        if (!run.screenshot.empty()) saved = window.savePng(run.screenshot);
      }
      plugin_->dispatch(Vst2::effEditClose);
      window.drainEvents();
      // Summed over the openings, so a window that stays is counted again after each later close:
      // one left behind by each of three openings gives 1 + 2 + 3 = 6. The run succeeds only with
      // a sum of 0.
      childrenAfterClose += window.childCount();
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "editor %dx%d, %d opening(s), %d refused, %u child window(s), %d idle call(s), %u window(s) "
                  "left after close%s%s",
                  w, h, opened, refused, childCount, idles, childrenAfterClose,
                  run.screenshot.empty() ? "" : (saved ? ", screenshot saved" : ", screenshot FAILED"),
                  run.stopped() ? ", closed early" : "");
    report = text;
    return refused == 0 && childrenAfterClose == 0 && (run.screenshot.empty() || saved);
  }

 private:
  std::unique_ptr<Vst2Plugin> plugin_;
  ClassInfo info_;
  bool prepared_ = false;
};

}  // namespace

std::unique_ptr<HostedPlugin> openVst2Plugin(const std::string& path, std::string& error) {
  auto plugin = Vst2Plugin::load(path, error);
  if (!plugin) {
    // The right side is built from the loader's own message before the assignment replaces it, so
    // the cause stays at the end of the text.
    error = "cannot load " + path + ": " + error;
    return nullptr;
  }
  // The constructor sends effOpen, so the caller receives a plug-in that is already open but not
  // yet prepared.
  return std::make_unique<Vst2HostedPlugin>(std::move(plugin));
}

}  // namespace ZovHost
