/*
 * Renders the analyser's editor to PNG files by driving one plug-in instance the way a host would,
 * with no window behind it. The shot builders only describe pictures as a page, a name and
 * parameter values; the renderer checks them all, opens the editor once, then alternates audio
 * blocks with editor idle calls. Pages are switched by simulated mouse clicks. The plug-in, the
 * editor and the position in the signal carry over from shot to shot, so the order of the shots
 * affects the pictures.
 */
#include "tools/pictures/Pictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "analyser_ui/AnalyserEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "analysis/processor/AnalyserParameters.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/views/Frame.h"
#include "plugin_framework/ChannelBuffer.h"
#include "plugin_framework/PluginDescription.h"

namespace ZovPictures {

namespace {

bool SaveFrame(Gui::CFrame& frame, const std::string& path) {
  const PixelBuffer b = frame.getOffscreenBitmap()->topDownBuffer();
  return Gui::SavePngPremultiplied(path, b.firstRow, b.width, b.height, b.stride);
}

// Clicks the middle of the page's button through the frame, so the switch takes the same path as a
// user's click. A button spanning 10 to 50 is hit at 30.
void ClickPage(AnalyserEditor& editor, int page) {
  const ViewRect& r = editor.pageButtons()->entry(page).hitRect;
  ViewPoint p((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5);
  MouseButtons buttons = kLButton;
  editor.getFrame()->onMouseDown(p, buttons);
  editor.getFrame()->onMouseUp(p, buttons);
}

}  // namespace

std::vector<Shot> PageShots() {
  std::vector<Shot> shots;
  for (int page = 0; page < 4; ++page) shots.push_back({page, kPageNames[page], {}});
  return shots;
}

Shot RurizMarkerShot() { return {0, "ruriz-markers", {{kParamShowTransients, 1.0}, {kParamEssMale, 1.0}}}; }

// Parameters persist between shots, so each entry lists only what changes: the 128-band shot
// relies on the line having been turned off by the 8-band one. Reordering or dropping entries
// changes the later pictures.
std::vector<Shot> SpectrumShots(double sampleRate) {
  // The projector frequency's plain value v gives (Nyquist - 20 Hz) v + 20 Hz.
  const double projector = std::clamp((1000.0 - 20.0) / (0.5 * sampleRate - 20.0), 0.0, 1.0);
  // Band counts by index: 8 << index.
  return {
      {1, "spectrum-line", {{kParamDrawWaterfall, 0.0}, {kParamDrawLine, 1.0}}},
      {1, "spectrum-bands8", {{kParamDrawLine, 0.0}, {kParamNumBands, 0.0}}},
      {1, "spectrum-bands128", {{kParamNumBands, 4.0}}},
      {1, "spectrum-waterfall-rotate0", {{kParamDrawWaterfall, 1.0}, {kParamRotate, 0.0}}},
      {1, "spectrum-waterfall-rotate1", {{kParamRotate, 1.0}, {kParamProjectorFrequency, projector}}},
  };
}

bool RenderShots(const std::string& dir, const Signal& signal, const Options& options, const std::vector<Shot>& shots,
                 std::vector<std::string>& paths, std::string& error, const PageProbe& probe) {
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  // A failed creation leaves a null pointer, which the casts pass on as null, so one test covers
  // every case.
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  auto* editor = processor ? dynamic_cast<AnalyserEditor*>(processor->getEditor()) : nullptr;
  if (!processor || !editor) {
    error = "the plug-in is not the analyser, or it has no editor";
    return false;
  }
  if (signal.left.empty() || signal.left.size() != signal.right.size()) {
    error = "the signal is empty";
    return false;
  }
  // Every shot is checked before any audio plays, so a bad one late in the list fails without
  // leaving pictures behind. The later setPlain calls rely on this null check.
  for (const Shot& shot : shots) {
    if (shot.page < 0 || shot.page > 3) {
      error = "no page " + std::to_string(shot.page);
      return false;
    }
    for (const auto& [index, value] : shot.parameters)
      if (plugin->getParameter(index) == nullptr) {
        error = "no parameter " + std::to_string(index);
        return false;
      }
  }
  // The lower bound also keeps the streaming loop finite, since it advances by this amount.
  const int block = std::max(16, options.blockSize);
  plugin->setSampleRate(signal.sampleRate);
  plugin->setBlockSize(block);
  processor->setThreadingEnabled(false);  // the same pictures on every run
  // The first shot's parameters are the state the editor opens with (as a
  // host restores a project, then opens the editor), so the pre-roll
  // already plays with them.
  if (!shots.empty())
    for (const auto& [index, value] : shots.front().parameters) plugin->getParameter(index)->setPlain(float(value));
  editor->open(nullptr);

  const auto blockFrames = static_cast<size_t>(block);
  std::vector<float> inL(blockFrames), inR(blockFrames), outL(blockFrames), outR(blockFrames);
  size_t at = 0;
  const auto frames = signal.left.size();
  // A loop start beyond the end falls back to frame 0, keeping every read inside the signal.
  const size_t loop = signal.loopStart < frames ? signal.loopStart : 0;
  auto start = std::chrono::steady_clock::now();
  double played = 0.0;
  bool ok = true;
  // Shot -1 is the pre-roll, which runs even when the list is empty.
  for (int shot = -1; shot < int(shots.size()) && ok; ++shot) {
    const bool preRoll = shot < 0;
    if (preRoll && !shots.empty()) ClickPage(*editor, shots.front().page);
    // The first shot is skipped here because its page and parameters were set before the pre-roll.
    if (shot > 0) {
      ClickPage(*editor, shots[size_t(shot)].page);
      for (const auto& [index, value] : shots[size_t(shot)].parameters)
        plugin->getParameter(index)->setPlain(float(value));
    }
    // The clock restarts after the unpaced pre-roll. From here on the deadlines count from this
    // one start across all shots, so processing time does not add up as drift.
    if (shot == 0) {
      start = std::chrono::steady_clock::now();
      played = 0.0;
    }
    const auto shotFrames = size_t((preRoll ? options.preRollSeconds : options.secondsPerPage) * signal.sampleRate);
    // Whole blocks only, so the length rounds up: 1.5 s at 48000 Hz is 72000 frames, played as 141
    // blocks of 512, or 72192.
    for (size_t done = 0; done < shotFrames; done += size_t(block)) {
      // The signal loops without a gap: a periodic one stays seamless.
      for (size_t i = 0; i < blockFrames; ++i, at = at + 1 < frames ? at + 1 : loop) {
        inL[i] = signal.left[at];
        inR[i] = signal.right[at];
      }
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      Framework::CProcessContext context(in, 2, out, 2, nullptr, block);
      context.setTempo(120.0);
      context.playing = 1;
      plugin->process(&context);
      played += double(block) / signal.sampleRate;
      editor->idle();
      if (options.realTime && !preRoll) std::this_thread::sleep_until(start + std::chrono::duration<double>(played));
    }
    if (preRoll) continue;
    // Fades and the last dirty marks, presented at once (not at the
    // editor's paced rate).
    for (int i = 0; i < 3; ++i) {
      editor->idle();
      editor->getFrame()->idle();
    }
    // The probe runs after the last idle calls, so it sees the state that is about to be saved.
    if (probe) probe(shot, *editor);
    const std::string path = dir + "/editor-" + shots[size_t(shot)].name + ".png";
    if (!SaveFrame(*editor->getFrame(), path)) {
      error = "cannot write " + path;
      // Ends the loop without returning, so the editor is still closed; paths keeps the pictures
      // already written.
      ok = false;
    } else {
      paths.push_back(path);
    }
  }
  editor->close();
  return ok;
}

bool RenderPages(const std::string& dir, const Signal& signal, const Options& options, std::vector<std::string>& paths,
                 std::string& error, const PageProbe& probe) {
  return RenderShots(dir, signal, options, PageShots(), paths, error, probe);
}

}  // namespace ZovPictures
