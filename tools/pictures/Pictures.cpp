#include "tools/pictures/Pictures.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

#include "analyser_ui/DedazEditor.h"
#include "analysis/processor/Dedaz.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/views/Frame.h"
#include "plugin_framework/ChannelBuffer.h"
#include "plugin_framework/PluginDescription.h"

namespace ZovPictures {

namespace {

bool SaveFrame(Zazod::CFrame& frame, const std::string& path) {
  PixelBuffer b = frame.getOffscreenBitmap()->topDownBuffer();
  std::vector<uint8_t> png;
  if (!Zazod::EncodePngPremultiplied(b.firstRow, b.width, b.height, b.stride, png)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(out);
}

void ClickPage(CTBXDedazEditor& editor, int page) {
  const ViewRect& r = editor.pageButtons()->entry(page).hitRect;
  ViewPoint p((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5);
  MouseButtons buttons = kLButton;
  editor.getFrame()->onMouseDown(p, buttons);
  editor.getFrame()->onMouseUp(p, buttons);
}

}  // namespace

Signal MakeMusicSignal(double seconds, double rate) {
  Signal s;
  s.sampleRate = rate;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  s.left.resize(frames);
  s.right.resize(frames);
  uint32_t noise = 0x2545F491u;
  double hat = 0.0;
  const double chord[3] = {220.0, 277.18, 329.63};
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double beat = std::fmod(t, 0.5);
    const double bass = 0.30 * std::sin(2.0 * M_PI * 55.0 * t);
    double pad = 0.0;
    for (int k = 0; k < 3; ++k) pad += 0.08 * std::sin(2.0 * M_PI * chord[k] * t + k);
    // Kick: a falling sine with a fast decay at every beat.
    const double kick =
        0.55 * std::exp(-beat * 28.0) * std::sin(2.0 * M_PI * (50.0 + 90.0 * std::exp(-beat * 40.0)) * beat);
    noise = noise * 1664525u + 1013904223u;
    const double white = double(noise >> 8) / 16777216.0 - 0.5;
    hat = 0.6 * white - 0.4 * hat;  // brighter than white
    const double offBeat = std::fmod(t + 0.25, 0.5);
    const double hatLevel = 0.25 * std::exp(-offBeat * 60.0);
    const double sweep = 0.06 * std::sin(2.0 * M_PI * (500.0 * t + 400.0 * t * t));
    const double l = bass + kick + pad * 1.2 + hat * hatLevel * 0.6 + 0.004 * white;
    const double r = bass + kick + pad * 0.7 + hat * hatLevel + sweep - 0.003 * white;
    s.left[i] = float(l);
    s.right[i] = float(r);
  }
  return s;
}

bool RenderPages(const std::string& dir, const Signal& signal, const Options& options, std::vector<std::string>& paths,
                 std::string& error, const PageProbe& probe) {
  std::unique_ptr<Doruv::IPluginBase> plugin(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  auto* processor = dynamic_cast<CTBXDedaz*>(plugin.get());
  auto* editor = processor ? dynamic_cast<CTBXDedazEditor*>(processor->getEditor()) : nullptr;
  if (!processor || !editor) {
    error = "the plug-in is not the analyser, or it has no editor";
    return false;
  }
  if (signal.left.empty() || signal.left.size() != signal.right.size()) {
    error = "the signal is empty";
    return false;
  }
  const int block = std::max(16, options.blockSize);
  plugin->setSampleRate(signal.sampleRate);
  plugin->setBlockSize(block);
  processor->setThreadingEnabled(false);  // the same pictures on every run
  editor->open(nullptr);

  std::vector<float> outL(static_cast<std::size_t>(block)), outR(static_cast<std::size_t>(block));
  std::size_t at = 0;
  const auto frames = signal.left.size();
  auto start = std::chrono::steady_clock::now();
  double played = 0.0;
  bool ok = true;
  for (int page = -1; page < 4 && ok; ++page) {
    const bool preRoll = page < 0;
    if (!preRoll) ClickPage(*editor, page);
    if (page == 0) {
      start = std::chrono::steady_clock::now();
      played = 0.0;
    }
    const auto pageFrames =
        std::size_t((preRoll ? options.preRollSeconds : options.secondsPerPage) * signal.sampleRate);
    for (std::size_t done = 0; done < pageFrames; done += std::size_t(block)) {
      if (at + std::size_t(block) > frames) at = 0;
      float* in[2] = {const_cast<float*>(&signal.left[at]), const_cast<float*>(&signal.right[at])};
      float* out[2] = {outL.data(), outR.data()};
      Doruv::CProcessContext context(in, 2, out, 2, nullptr, block);
      context.setTempo(120.0);
      context.playing = 1;
      plugin->process(&context);
      at += std::size_t(block);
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
    if (probe) probe(page, *editor->getFrame());
    const std::string path = dir + "/editor-" + kPageNames[page] + ".png";
    if (!SaveFrame(*editor->getFrame(), path)) {
      error = "cannot write " + path;
      ok = false;
    } else {
      paths.push_back(path);
    }
  }
  editor->close();
  return ok;
}

}  // namespace ZovPictures
