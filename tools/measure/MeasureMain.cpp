// zov-measure: runs the analyser in-process on the test signal or an audio
// file and prints what its pages measured: levels, histograms, scope and
// markers, spectrum peaks, correlation, goniometer, system figures.
//
//   zov-measure [options] [FILE]    FILE: any audio file libsndfile reads
//     --seconds S     length of the test signal (default 4); with a file,
//                     measure at most its first S seconds
//     --rate HZ       sample rate of the test signal (default 44100)
//     --tempo BPM     host tempo in the transport (default 120)
//     --ess male|female   band of the 'Ess' detection (default male)
// Exit status: 0 when the signal was measured, 1 when it could not be read
// or measured, 2 for a bad command line (--help: the usage line, 0).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "tools/host/HostAudio.h"
#include "tools/measure/Measure.h"

namespace {

using ZovHost::parseNumber;

struct Options {
  std::string input;
  double seconds = -1.0;  // < 0: default (4 s of test signal, the whole file)
  double rate = 44100.0;
  ZovMeasure::Settings settings;
};

void usage(std::FILE* to) {
  std::fprintf(to, "usage: zov-measure [--seconds S] [--rate HZ] [--tempo BPM] [--ess male|female] [FILE]\n");
}

bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    double d = 0.0;
    if (a == "--seconds" && hasValue && parseNumber(argv[i + 1], d) && d > 0.0 && d <= 3600.0) {
      o.seconds = d;
      ++i;
    } else if (a == "--rate" && hasValue && parseNumber(argv[i + 1], d) && d >= 1000.0 && d <= 768000.0) {
      o.rate = d;
      ++i;
    } else if (a == "--tempo" && hasValue && parseNumber(argv[i + 1], d) && d > 0.0 && d <= 999.0) {
      o.settings.tempo = d;
      ++i;
    } else if (a == "--ess" && hasValue &&
               (std::strcmp(argv[i + 1], "male") == 0 || std::strcmp(argv[i + 1], "female") == 0)) {
      o.settings.femaleEss = std::strcmp(argv[++i], "female") == 0;
    } else if (!a.empty() && a[0] != '-' && o.input.empty()) {
      o.input = a;
    } else {
      return false;
    }
  }
  return true;
}

// The analyser keeps its threading switch in the user's settings, and the
// measurement turns it off for its run: the run gets a settings folder of
// its own, so that neither an interrupted run nor a host starting the
// plug-in meanwhile sees the switch changed.
class PrivateSettings {
 public:
  PrivateSettings() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/zov-measure-XXXXXX";
    if (mkdtemp(pattern.data()) && setenv("XDG_CONFIG_HOME", pattern.c_str(), 1) == 0) folder_ = pattern;
  }
  ~PrivateSettings() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;
  bool ok() const { return !folder_.empty(); }

 private:
  std::string folder_;
};

int run(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  Options o;
  if (!parseArgs(argc, argv, o)) {
    usage(stderr);
    return 2;
  }
  ZovHost::Channels audio;
  double rate = 0.0;
  std::string source;
  std::string error;
  if (!ZovMeasure::LoadSignal(o.input, o.seconds, o.rate, audio, rate, source, error)) {
    std::fprintf(stderr, "zov-measure: %s\n", error.c_str());
    return 1;
  }
  PrivateSettings settings;
  if (!settings.ok()) {
    std::fprintf(stderr, "zov-measure: cannot make a temporary settings folder\n");
    return 1;
  }
  ZovMeasure::Measurement m;
  if (!ZovMeasure::Measure(audio, rate, o.settings, m, error)) {
    std::fprintf(stderr, "zov-measure: %s\n", error.c_str());
    return 1;
  }
  ZovMeasure::PrintMeasurement(m, source, stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file can be as large as the disk; running out of memory is a failure
  // to report, not a crash.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zov-measure: out of memory\n");
    return 1;
  }
}
