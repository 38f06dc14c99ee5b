// zov-aax-host [--editor MS [--watch-parameters] [--save-state FILE]] <module.so>:
// loads an AAX module of our layer, prints its effect descriptions and
// parameters, runs every stem layout on our host's test signal and checks
// that the audio passes through bit for bit and that the state chunk
// survives a round trip. With --editor the first effect's stereo instance
// then shows its editor in a window of ours for MS milliseconds (needs X),
// a tone flowing through it meanwhile (the transport playing at 120 BPM),
// the host's timer ticking every 10 ms; SIGTERM or SIGINT closes it sooner.
// --watch-parameters prints, while the editor is open, every request the
// plug-in makes of the host's automation ("host: touch GlobalInputGain",
// "host: set ...", "host: release ...") and then every parameter's value
// as the host reads it; --save-state writes the instance's state chunk
// to FILE when the editor has closed.
// Exit status 0 when everything held, 2 for a bad command line.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "tools/aax_host/AaxHost.h"
#include "tools/host/HostAudio.h"
#include "tools/host/HostWindow.h"

namespace {

constexpr AAX_CTypeID kStateChunk = AAX_FourCC("qFRN");
constexpr double kSampleRate = 48000.0;  // what the instance's controller answers

bool runLayout(const AaxHost::EffectRecord& effect, const AaxHost::ComponentRecord& component) {
  AaxHost::Instance instance(effect, component);
  if (AAX_Result r = instance.create(); r != AAX_SUCCESS) {
    std::printf("    create failed: %d\n", r);
    return false;
  }
  const int32_t frames = 512;
  const ZovHost::Channels in = ZovHost::makeTestSignal(instance.inputChannels(), frames, kSampleRate);
  ZovHost::Channels out;
  instance.process(in, out, frames);
  // Aux stems follow the main stem's channels; only the main ones carry the
  // input (a mono input feeds every main output).
  out.resize(size_t(AAX_STEM_FORMAT_CHANNEL_COUNT(component.outputFormat())));
  const bool same = ZovHost::countDifferences(in, out) == 0;
  std::printf("    pass-through: %s\n", same ? "bit for bit" : "DIFFERS");

  AaxHost::Instance::Chunk chunk, again;
  bool chunkOk = instance.saveChunk(kStateChunk, chunk) == AAX_SUCCESS &&
                 instance.restoreChunk(kStateChunk, chunk.data) == AAX_SUCCESS &&
                 instance.saveChunk(kStateChunk, again) == AAX_SUCCESS && again.data == chunk.data;
  std::printf("    chunk \"%s\" v%d, %zu bytes: %s\n", chunk.name.c_str(), chunk.version, chunk.data.size(),
              chunkOk ? "round trip ok" : "ROUND TRIP FAILED");
  return same && chunkOk;
}

struct EditorOptions {
  int milliseconds = 0;
  bool watchParameters = false;
  std::string saveState;
};

// Every parameter's value as the host reads it.
void printValues(const AaxHost::Instance& instance) {
  std::vector<std::pair<std::string, double>> values;
  for (const std::string& id : instance.parameterIds()) values.emplace_back(id, instance.normalizedValue(id));
  ZovHost::printHostValues(values);
}

// What the plug-in asked of the host's automation since the last call, and
// then every parameter's value as the host reads it.
void watchParameters(AaxHost::Instance& instance) {
  if (instance.automationLog().empty()) return;
  for (const std::string& line : instance.automationLog()) ZovHost::printHostMessage(line);
  instance.clearAutomationLog();
  printValues(instance);
}

// The editor in our window for about `milliseconds`: the host's timer every
// 10 ms, audio in 256-frame blocks at the real-time pace between the ticks
// (this host makes every call from one thread).
bool runEditor(const AaxHost::EffectRecord& effect, const EditorOptions& options) {
  const AaxHost::ComponentRecord* component = effect.component(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  if (component == nullptr) {
    std::printf("editor: no stereo component\n");
    return false;
  }
  AaxHost::Instance instance(effect, *component);
  if (instance.create() != AAX_SUCCESS || instance.createGui() != AAX_SUCCESS) {
    std::printf("editor: the effect has no editor\n");
    return false;
  }
  AAX_Point size;
  instance.gui()->GetViewSize(&size);
  const std::string name = effect.names.empty() ? effect.id : effect.names[0];
  ZovHost::HostWindow window(int(size.horz), int(size.vert), "zov-aax-host: " + name);
  if (!window.ok()) {
    std::printf("editor: no X display\n");
    return false;
  }
  std::optional<ZovHost::StopSignals> stopSignals;
  stopSignals.emplace();

  if (options.watchParameters) {
    // The values as the host reads them before the editor opens.
    instance.clearAutomationLog();
    printValues(instance);
  }
  const AAX_Result opened = instance.openView(window.handle());
  const int32_t frames = 256;
  ZovHost::Channels in(size_t(instance.inputChannels()), std::vector<float>(size_t(frames)));
  ZovHost::Channels out;
  double phase = 0.0;
  long blocks = 0, ticks = 0;
  bool sized = false;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::milliseconds(options.milliseconds);
  while (opened == AAX_SUCCESS && Clock::now() < end && !ZovHost::StopSignals::stopRequested()) {
    instance.gui()->TimerWakeup();
    ++ticks;
    if (!sized && !instance.viewSizes().empty()) {
      const AAX_Point s = instance.viewSizes().back();
      window.resize(int(s.horz), int(s.vert));
      sized = true;
    }
    window.drainEvents();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (; double(blocks) * frames < elapsed * kSampleRate; ++blocks) {
      instance.setTransport(AaxHost::TransportState{120.0, true, int64_t(blocks) * frames});
      for (int32_t i = 0; i < frames; ++i, phase += 2.0 * M_PI * 440.0 / kSampleRate)
        for (auto& c : in) c[size_t(i)] = 0.5f * float(std::sin(phase));
      instance.process(in, out, frames);
    }
    if (options.watchParameters) watchParameters(instance);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const unsigned children = window.childCount();
  const AAX_Result closed = opened == AAX_SUCCESS ? instance.closeView() : AAX_SUCCESS;
  window.drainEvents();
  const unsigned left = window.childCount();
  instance.destroyGui();
  bool saved = true;
  if (!options.saveState.empty()) {
    AaxHost::Instance::Chunk chunk;
    std::string error;
    saved = instance.saveChunk(kStateChunk, chunk) == AAX_SUCCESS &&
            ZovHost::writeBytes(options.saveState, chunk.data, error);
    std::printf("state %s: %zu bytes to %s\n", saved ? "saved" : "NOT SAVED", chunk.data.size(),
                options.saveState.c_str());
  }
  stopSignals.reset();
  std::printf(
      "editor: %s, %u child window(s), %ld timer call(s), %ld audio block(s), %u window(s) left after close%s\n",
      opened == AAX_SUCCESS ? "opened" : "REFUSED", children, ticks, blocks, left,
      ZovHost::StopSignals::stopRequested() ? ", closed early" : "");
  return opened == AAX_SUCCESS && closed == AAX_SUCCESS && left == 0 && saved;
}

}  // namespace

int main(int argc, char** argv) {
  int editorMs = -1;
  EditorOptions editor;
  const char* path = nullptr;
  bool bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    if (std::strcmp(argv[i], "--editor") == 0 && i + 1 < argc) {
      char* rest = nullptr;
      const double ms = std::strtod(argv[++i], &rest);
      bad = rest == argv[i] || *rest != '\0' || !(ms >= 0 && ms <= 3600000);
      editorMs = int(ms);
    } else if (std::strcmp(argv[i], "--watch-parameters") == 0) {
      editor.watchParameters = true;
    } else if (std::strcmp(argv[i], "--save-state") == 0 && i + 1 < argc) {
      editor.saveState = argv[++i];
    } else {
      bad = argv[i][0] == '-' || path != nullptr;
      path = argv[i];
    }
  }
  if (bad || path == nullptr) {
    std::fprintf(stderr, "usage: %s [--editor MS [--watch-parameters] [--save-state FILE]] <module.so>\n", argv[0]);
    return 2;
  }
  std::string error;
  auto module = AaxHost::Module::load(path, error);
  if (!module) {
    std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    return 1;
  }
  AaxHost::Catalogue catalogue;
  const AAX_Result described = module->describe(catalogue);
  std::printf("package: %s, manufacturer: %s, result %d\n",
              catalogue.packageNames.empty() ? "" : catalogue.packageNames[0].c_str(), catalogue.manufacturer.c_str(),
              described);
  bool ok = described == AAX_SUCCESS;
  for (const auto& effect : catalogue.effects) {
    std::printf("effect %s\n", effect.id.c_str());
    for (const auto& name : effect.names) std::printf("  name \"%s\"\n", name.c_str());
    for (const auto& component : effect.components) {
      std::printf("  component in 0x%X out 0x%X, native id %s\n", unsigned(component.inputFormat()),
                  unsigned(component.outputFormat()),
                  AaxHost::FourCCText(AAX_CTypeID(component.property(AAX_eProperty_PlugInID_Native))).c_str());
      ok &= runLayout(effect, component);
    }
    if (!effect.components.empty()) {
      AaxHost::Instance instance(effect, effect.components.back());
      if (instance.create() == AAX_SUCCESS)
        for (const auto& id : instance.parameterIds())
          std::printf("  parameter %s = %s\n", id.c_str(), instance.valueText(id).c_str());
    }
  }
  editor.milliseconds = editorMs;
  if (editorMs >= 0 && !catalogue.effects.empty()) ok &= runEditor(catalogue.effects[0], editor);
  std::printf("result: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
