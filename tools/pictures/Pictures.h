#pragma once
// Pictures of the analyser's editor without a screen: the analyser made by
// the plug-in factory, its editor opened into a headless frame, the signal
// streamed through it in host blocks while the GUI ticks run between them
// (paced to the signal's own time, so the displays' timers and ballistics
// see real durations), and the frame's offscreen bitmap written as PNG once
// per page.

#include <functional>
#include <string>
#include <vector>

namespace ZovPictures {

struct Signal {
  std::vector<float> left, right;
  double sampleRate = 48000.0;
};

// A few seconds of music-like stereo: a bass and chord partly panned, a
// kick every half second, hi-hat noise on the off-beats, a slow sweep on the
// right; correlated but not mono, with transients and a full spectrum.
Signal MakeMusicSignal(double seconds, double sampleRate);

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

}  // namespace ZovPictures

namespace Zazod {
class CFrame;
}

namespace ZovPictures {

// Called with each page's frame just before its picture is written.
using PageProbe = std::function<void(int page, Zazod::CFrame& frame)>;

// Writes one PNG per page into dir (which must exist); paths receives them.
// False with error set when the analyser, the editor or a file fails.
bool RenderPages(const std::string& dir, const Signal& signal, const Options& options, std::vector<std::string>& paths,
                 std::string& error, const PageProbe& probe = {});

}  // namespace ZovPictures
