// zov-pictures: PNGs of the analyser's editor (each page, the scope's
// markers, the spectrum's modes), drawn without a screen while a signal
// plays through the analyser.
//   zov-pictures [--rate HZ] [--seconds S] DIR [FILE]
//     DIR            folder for the pictures (created): editor-ruriz.png,
//                    editor-spectrum.png, editor-stereofield.png and
//                    editor-system.png of the signal; editor-ruriz-markers.png
//                    (transient and 'Ess' markers on a 100 Hz sine with clicks
//                    and an 'Ess' burst) and editor-spectrum-line.png,
//                    -bands8, -bands128, -waterfall-rotate0 and
//                    -waterfall-rotate1 (tones of 100 Hz, 1 kHz and 5 kHz),
//                    these always of their own built-in signals
//     FILE           an audio file (anything libsndfile reads; the first two
//                    channels); default a built-in music-like signal
//     --rate HZ      sample rate of the built-in signal (default 48000)
//     --seconds S    audio per page before its picture (default 1.5)
// Prints the path of each picture. Exit code 0, 1 when something failed, 2
// for a bad command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/host/CommandLine.h"
#include "tools/host/HostAudio.h"
#include "tools/pictures/Pictures.h"

namespace {

void Usage(FILE* to) { std::fprintf(to, "usage: zov-pictures [--rate HZ] [--seconds S] DIR [FILE]\n"); }

}  // namespace

int main(int argc, char** argv) {
  double rate = 48000.0;
  ZovPictures::Options options;
  std::string dir, file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    double d = 0.0;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--rate" && hasValue && ZovHost::parseNumber(argv[i + 1], d) && d >= 8000.0 && d <= 384000.0) {
      rate = d;
      ++i;
    } else if (a == "--seconds" && hasValue && ZovHost::parseNumber(argv[i + 1], d) && d > 0.0 && d <= 60.0) {
      options.secondsPerPage = d;
      ++i;
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      file = a;
    } else {
      std::fprintf(stderr, "zov-pictures: bad argument: %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (dir.empty()) {
    Usage(stderr);
    return 2;
  }
  ZovPictures::Signal signal;
  if (!file.empty()) {
    ZovHost::Channels audio;
    std::string error;
    if (!ZovHost::readAudioFile(file, audio, signal.sampleRate, error) || audio.empty()) {
      std::fprintf(stderr, "zov-pictures: %s\n", error.empty() ? "no audio" : error.c_str());
      return 1;
    }
    signal.left = audio[0];
    signal.right = audio.size() > 1 ? audio[1] : audio[0];
  } else {
    signal = ZovPictures::MakeMusicSignal(4.0, rate);
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::vector<std::string> paths;
  std::string error;
  bool ok = ZovPictures::RenderPages(dir, signal, options, paths, error);
  // The built-in signals at the --rate (default 48000), also with a FILE.
  if (ok) {
    ok = ZovPictures::RenderShots(dir, ZovPictures::MakeRurizMarkerSignal(4.0, rate), options,
                                  {ZovPictures::RurizMarkerShot()}, paths, error);
  }
  if (ok) {
    ok = ZovPictures::RenderShots(dir, ZovPictures::MakeToneSignal(2.0, rate), options,
                                  ZovPictures::SpectrumShots(rate), paths, error);
  }
  for (const std::string& p : paths) std::printf("%s\n", p.c_str());
  if (!ok) {
    std::fprintf(stderr, "zov-pictures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
