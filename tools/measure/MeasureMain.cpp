// zov-measure: runs the analyser in-process on the test signal or an audio
// file and prints what its pages measured: levels, histograms, scope and
// markers, spectrum peaks, correlation, goniometer, system figures.
//
//   zov-measure [options] [FILE]    FILE: any audio file libsndfile reads
//   zov-measure --help              every option with its default
// Exit status: 0 when the signal was measured, 1 when it could not be read
// or measured, 2 for a bad command line.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "tools/host/CommandLine.h"
#include "tools/host/HostAudio.h"
#include "tools/measure/Measure.h"

namespace {

using ZovHost::CommandLine;
using ZovHost::OptionHelp;

struct Options {
  bool help = false;
  std::string input;
  double seconds = -1.0;  // < 0: default (4 s of test signal, the whole file)
  double rate = 44100.0;
  ZovMeasure::Settings settings;
};

constexpr OptionHelp kOptions[] = {
    {"--help", "", "print this list and stop", "off"},
    {"--seconds", "S", "length of the test signal; with a FILE, measure at most its first S seconds (0 < S <= 3600)",
     "4 for the test signal, the whole FILE"},
    {"--rate", "HZ", "sample rate of the test signal, 1000..768000 (a FILE keeps its own)", "44100"},
    {"--tempo", "BPM", "host tempo in the transport, 0 < BPM <= 999", "120"},
    {"--ess", "male|female", "band of the 'Ess' detection", "male"},
};

void usage(std::FILE* to) { std::fprintf(to, "usage: zov-measure [options] [FILE]\n"); }

void help() {
  usage(stdout);
  std::printf("  FILE                   an audio file libsndfile reads (default: the test signal)\noptions:\n");
  ZovHost::PrintOptions(stdout, kOptions);
}

// Parses the command line; on a bad one, error names the argument.
bool parseArgs(int argc, char** argv, Options& o, std::string& error) {
  CommandLine c(argc, argv);
  bool ok = true;
  std::string word;
  while (ok && c.next()) {
    if (c.is("--help") || c.is("-h")) {
      o.help = true;
    } else if (c.is("--seconds")) {
      ok = c.number(0.0, 3600.0, o.seconds, true);
    } else if (c.is("--rate")) {
      ok = c.number(1000.0, 768000.0, o.rate);
    } else if (c.is("--tempo")) {
      ok = c.number(0.0, 999.0, o.settings.tempo, true);
    } else if (c.is("--ess")) {
      ok = c.word({"male", "female"}, word);
      if (ok) o.settings.femaleEss = word == "female";
    } else if (c.isOption()) {
      ok = c.fail("unknown option " + c.current());
    } else if (o.input.empty()) {
      o.input = c.current();
    } else {
      ok = c.fail("one FILE only; also given: " + c.current());
    }
  }
  error = c.error();
  return ok;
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
  Options o;
  std::string error;
  if (!parseArgs(argc, argv, o, error)) {
    std::fprintf(stderr, "zov-measure: %s (zov-measure --help lists the options)\n", error.c_str());
    return 2;
  }
  if (o.help) {
    help();
    return 0;
  }
  ZovHost::Channels audio;
  double rate = 0.0;
  std::string source;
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
