#pragma once
// The format-neutral face of a plug-in loaded by our host. One loader per
// protocol (Vst3Plugin.cpp; a VST 2 loader in Vst2*.cpp) turns a module file
// into a HostedPlugin; the host program, its tests and scripts/demo speak
// only this interface.
//
// Call order, as a real host: open -> (parameters, buses) -> prepare ->
// process ... -> unprepare -> destroy. setParameter queues a change that
// the next process call delivers (VST 3) or applies at once (VST 2); both
// are visible to getParameter afterwards. All calls come from one thread,
// except that process may be called from another thread as an audio
// thread would, never at the same time as the other calls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZovHost {

struct ClassInfo {
  std::string id;  // hex text of the class identifier, or the VST 2 four-character code
  std::string name;
  std::string category;
  std::string subCategories;
  std::string vendor;
  std::string version;
};

struct BusInfo {
  std::string name;
  bool input = true;
  bool main = true;
  bool event = false;  // an event (MIDI) bus rather than audio
  int channels = 0;
};

struct ParameterInfo {
  uint32_t id = 0;
  std::string title;
  std::string units;
  int stepCount = 0;
  double defaultNormalized = 0.0;
  bool automatable = false;
  bool readOnly = false;
  bool bypass = false;
  bool hidden = false;
};

class HostedPlugin {
 public:
  virtual ~HostedPlugin() = default;

  virtual std::string format() const = 0;  // "VST 3" or "VST 2"
  virtual ClassInfo classInfo() const = 0;
  virtual std::vector<BusInfo> buses() const = 0;
  virtual std::vector<ParameterInfo> parameters() const = 0;

  // Total audio channels over all audio input / output buses.
  virtual int inputChannels() const = 0;
  virtual int outputChannels() const = 0;

  virtual bool prepare(double sampleRate, int maxBlockSize) = 0;
  virtual void unprepare() = 0;
  // Channel arrays: inputChannels() inputs, outputChannels() outputs.
  virtual bool process(const float* const* inputs, float* const* outputs, int frames) = 0;

  virtual double getParameter(uint32_t id) = 0;
  virtual bool setParameter(uint32_t id, double normalized) = 0;
  virtual std::string parameterText(uint32_t id, double normalized) = 0;
  // Text to normalised value, as the host's text entry asks it.
  virtual bool parameterFromText(uint32_t id, const std::string& text, double& normalized) = 0;

  virtual bool saveState(std::vector<uint8_t>& state) = 0;
  virtual bool loadState(const std::vector<uint8_t>& state) = 0;

  // What the plug-in told the host since the last call ("restart 0x4",
  // "edit 3 0.5", ...), oldest first.
  virtual std::vector<std::string> takeNotifications() = 0;

  // Opens the editor in a window of our own `run.cycles` times (the last
  // opening lasts `run.milliseconds`, the others a short moment), running
  // the host's event loop, closing it after each. With `run.screenshot` the
  // window is saved as PNG while the last opening is shown. process() may
  // run on another thread meanwhile, as a host's audio thread does. False
  // when the plug-in has no editor, no X display is available, an opening
  // was refused or something stayed with the host after a close; `report`
  // says what happened (the number of windows the editor made in ours
  // among it). The window is titled "zov-host: <class name> (<format>)".
  // When `stop` turns true the opening being shown closes at once and no
  // further one follows (the screenshot, if asked for, is still taken); the
  // report then ends in ", closed early". `tick`, when set, runs on the
  // calling thread after every pass of the host's event loop while an
  // opening is shown (at least every 50 ms), between the editor's own calls.
  struct EditorRun {
    int milliseconds = 0;
    int cycles = 1;
    std::string screenshot;
    const std::atomic<bool>* stop = nullptr;
    std::function<void()> tick;
    bool stopped() const { return stop != nullptr && stop->load(); }
  };
  virtual bool runEditor(const EditorRun& run, std::string& report) = 0;
};

// Opens a module: a .vst3 bundle (or the .so inside one) through the VST 3
// loader, any other .so through the VST 2 loader when it is built in.
// `classIndex` picks among several audio classes of a VST 3 module.
std::unique_ptr<HostedPlugin> openPlugin(const std::string& path, int classIndex, std::string& error);

// Every audio class a VST 3 module offers (empty with `error` set on failure).
std::vector<ClassInfo> listVst3Classes(const std::string& path, std::string& error);

std::unique_ptr<HostedPlugin> openVst3Plugin(const std::string& path, int classIndex, std::string& error);
std::unique_ptr<HostedPlugin> openVst2Plugin(const std::string& path, std::string& error);

}  // namespace ZovHost
