#pragma once
// Pictures of the analyser's editor without a screen: the analyser made by
// the plug-in factory, its editor opened into a headless frame, the signal
// streamed through it in host blocks while the GUI ticks run between them
// (paced to the signal's own time, so the displays' timers and ballistics
// see real durations), and the frame's offscreen bitmap written as PNG once
// per page.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZovPictures {

struct Signal {
  std::vector<float> left, right;
  double sampleRate = 48000.0;
  // Played once from the start, then looped from this frame on.
  size_t loopStart = 0;
};

// A few seconds of music-like stereo: a bass and chord partly panned, a
// kick every half second, hi-hat noise on the off-beats, a slow sweep on the
// right; correlated but not mono, with transients and a full spectrum.
Signal MakeMusicSignal(double seconds, double sampleRate);

// The Ruriz page's markers, in cycles of one second on both channels: a
// 100 Hz sine at -14 dBFS; clicks (a 1.5 kHz burst from 0.9 decaying within
// about 10 ms) at 0.05 s and 0.30 s; an 'Ess'-like burst of noise
// band-limited to 5.5-7.5 kHz (-15 dBFS RMS) from 0.5 s to 0.9 s with
// 120 ms fades. Never above full scale.
Signal MakeRurizMarkerSignal(double seconds, double sampleRate);

// Steady tones of known levels on both channels: 100 Hz at -6 dBFS, 1 kHz
// at -20 dBFS and 5 kHz at -32 dBFS (the 100 Hz tone is the strongest).
// They fade in over the first 0.25 s (an abrupt start would splash every
// band and the held peaks for seconds), then loop seamlessly for seconds.
Signal MakeToneSignal(double seconds, double sampleRate);
inline constexpr double kToneHz[3] = {100.0, 1000.0, 5000.0};
inline constexpr double kToneDb[3] = {-6.0, -20.0, -32.0};

struct Options {
  // Audio streamed before the first page (not paced), so the scope's
  // picture is full.
  double preRollSeconds = 4.0;
  // Audio streamed per page before its picture.
  double secondsPerPage = 1.5;
  // Sleep so that the GUI ticks follow the audio's time.
  bool realTime = true;
  int blockSize = 512;
};

// The page names, in page order: the files are DIR/editor-<name>.png.
inline constexpr const char* kPageNames[] = {"ruriz", "spectrum", "stereofield", "system"};

// One picture: a page, the parameters set (plain values, in order) when the
// page is shown, and the file DIR/editor-<name>.png. Options.secondsPerPage
// of the signal play after the parameters are set; the first shot's are set
// before the editor opens, and its page is shown for the pre-roll.
struct Shot {
  int page = 0;
  std::string name;
  std::vector<std::pair<int, double>> parameters;
};

// One shot per page with the parameters as they are: the names of kPageNames.
std::vector<Shot> PageShots();

// The Ruriz page with transient and male 'Ess' detection on:
// editor-ruriz-markers.png.
Shot RurizMarkerShot();

// The Spectrum page: line, 8 and 128 bands, waterfall at rotate 0 and 1
// (editor-spectrum-line.png, -bands8, -bands128, -waterfall-rotate0,
// -waterfall-rotate1), the last with the projector at 1 kHz for a signal of
// this sample rate.
std::vector<Shot> SpectrumShots(double sampleRate);

}  // namespace ZovPictures

class AnalyserEditor;

namespace ZovPictures {

// Called with each shot's open editor just before its picture (the editor's
// frame) is written.
using PageProbe = std::function<void(int shot, AnalyserEditor& editor)>;

// Writes one PNG per shot into dir (which must exist) with one analyser and
// one open editor, the signal playing on (looped) from shot to shot; paths
// receives them. False with error set when the analyser, the editor, a
// parameter or a file fails.
bool RenderShots(const std::string& dir, const Signal& signal, const Options& options, const std::vector<Shot>& shots,
                 std::vector<std::string>& paths, std::string& error, const PageProbe& probe = {});

// RenderShots with PageShots().
bool RenderPages(const std::string& dir, const Signal& signal, const Options& options, std::vector<std::string>& paths,
                 std::string& error, const PageProbe& probe = {});

}  // namespace ZovPictures
