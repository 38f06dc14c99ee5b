// zov-host: loads a plug-in module through its real entry points and prints
// what a host sees: classes, buses, parameters with their texts, a signal
// streamed through it (pass-through check), parameter moves, a state save
// and restore, and optionally the editor in a window of its own.
//
//   zov-host [options] <module>      module: Name.vst3 bundle (or a VST 2 .so)
//   zov-host --help                  every option with its default
//   zov-host --check-input FILE      read an audio file, say what it holds
// Exit status: 0 when every check asked for passed, 1 when the plug-in or a
// check failed, 2 for a bad command line (an unknown option, a bad value, an
// input that is no audio file, --set of a parameter the plug-in lacks).
// SIGTERM or SIGINT while the editor is open closes it as a host would and
// the run ends normally (the editor's report says "closed early").

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/host/HostAudio.h"
#include "tools/host/HostWindow.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/UnloadCheck.h"

using namespace ZovHost;

namespace {

// What the command line asked for, filled by parseArgs and read by main and pacedRun. The initial
// values are the defaults that hold when an option is not given. The default texts in kOptions are
// typed separately, so a change to one needs a change to the other.
struct Options {
  std::string module;
  bool help = false;
  bool classesOnly = false;
  int classIndex = 0;
  std::string input;
  bool checkInputOnly = false;
  std::string output;
  double seconds = 2.0;
  double rate = 44100.0;
  // Frames per block, used in turn and then from the front again; main prepares the plug-in for
  // the largest.
  std::vector<int> blocks{512};
  std::vector<std::pair<uint32_t, double>> sets;
  // Negative means that no editor is opened; 0 is a valid request and does open it.
  int editorMs = -1;
  int editorCycles = 1;
  std::string screenshot;
  bool checkPassthrough = false;
  bool checkState = false;
  bool unloadCheck = false;
  bool watchParameters = false;
  std::string saveState;
  // "", "closed" or "open": a paced run with the editor so.
  std::string paced;
};

// Every option: name, its argument (empty for a switch), what it does and
// its default.
struct OptionHelp {
  const char* name;
  const char* argument;
  const char* meaning;
  const char* fallback;
};
// This table feeds just the help text. parseArgs compares the names on its own, so a new option
// has to be added in both places.
constexpr OptionHelp kOptions[] = {
    {"--help", "", "print this list and stop", "off"},
    {"--classes", "", "list the module's audio classes and stop", "off"},
    {"--class", "N", "which audio class to open", "0"},
    {"--input", "FILE", "stream an audio file (anything libsndfile reads) instead of the test signal",
     "the test signal"},
    {"--check-input", "FILE", "read FILE as --input would, print what it holds and stop (no module needed)", "off"},
    {"--output", "FILE", "write what the plug-in put out (WAV, float)", "not written"},
    {"--seconds", "S", "length of the test signal, 0 < S <= 3600", "2"},
    {"--rate", "HZ", "sample rate of the test signal, 1000..768000", "44100"},
    {"--blocks", "N[,N...]", "host block sizes in frames, cycled, 1..65536 each", "512"},
    {"--set", "ID=VALUE", "move parameter ID to normalised VALUE half-way through (repeatable)", "none"},
    {"--editor", "MS",
     "open the editor for MS milliseconds (needs X; SIGTERM or SIGINT closes it sooner), audio flowing meanwhile: "
     "the --input file looped, else a 440 Hz tone",
     "not opened"},
    {"--editor-cycles", "N", "open and close the editor N times, the last time for MS, 1..10000", "1"},
    {"--screenshot", "FILE", "save the editor's window as PNG while it is open the last time", "not saved"},
    {"--check-passthrough", "", "fail unless the output equals the input bit for bit", "off"},
    {"--check-state", "", "fail unless the state survives a round trip", "off"},
    {"--unload-check", "",
     "open the editor on a thread of its own that ends before the release, time the release (close, terminate, "
     "unload) and fail when a thread of the module runs while the module is unloaded, or the module stays loaded "
     "after its threads have ended; with the tests' resolver shim preloaded, the editor closes once a name lookup "
     "hangs and the lookup returns after the unload",
     "off"},
    {"--watch-parameters", "",
     "while the editor is open, print every parameter message the plug-in sends (\"host: begin-edit 3\") and then "
     "the value of every parameter as the host holds it (\"host: values 0=0.5 ...\"): the values it read, each "
     "value it was told since, all read again when the plug-in asks for it",
     "off"},
    {"--save-state", "FILE", "when the editor has closed, write the plug-in's state as the host saves it to FILE",
     "not written"},
    {"--paced", "closed|open",
     "stream the signal once more at real-time pace (no audio device) with the editor closed or open (needs X) "
     "and print the CPU ms per second of audio of the whole process and of the audio thread",
     "no paced run"},
};

void usage(std::FILE* to) {
  std::fprintf(to, "usage: zov-host [options] <module.vst3 | module.so>\n       zov-host --check-input FILE\n");
}

void help() {
  usage(stdout);
  std::printf("options:\n");
  for (const OptionHelp& o : kOptions) {
    // The name and its argument are joined first so that the padding to 22 columns covers both; a
    // longer pair pushes its meaning to the right.
    const std::string left = std::string(o.name) + (*o.argument ? std::string(" ") + o.argument : "");
    std::printf("  %-22s %s (default: %s)\n", left.c_str(), o.meaning, o.fallback);
  }
}

// Parses the command line; on a bad one, error names the argument.
bool parseArgs(int argc, char** argv, Options& o, std::string& error) {
  // The index also moves inside value(), which is how an option's value is kept from being read as
  // the next argument.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = nullptr;
    // Takes the next argument whatever it looks like: in "--output --help" the file is named
    // "--help". It must succeed before bad() is called, because bad() puts v into its message and
    // v is null until then.
    auto value = [&] {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    auto bad = [&] {
      error = "bad value for " + a + ": '" + v + "'";
      return false;
    };
    double d = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--classes") {
      o.classesOnly = true;
    } else if (a == "--check-passthrough") {
      o.checkPassthrough = true;
    } else if (a == "--unload-check") {
      o.unloadCheck = true;
    } else if (a == "--check-state") {
      o.checkState = true;
    } else if (a == "--watch-parameters") {
      o.watchParameters = true;
    } else if (a == "--save-state") {
      if (!value()) return false;
      o.saveState = v;
    } else if (a == "--class") {
      if (!value()) return false;
      if (!parseNumber(v, d) || d < 0 || d > 1000) return bad();
      o.classIndex = static_cast<int>(d);
    } else if (a == "--input" || a == "--check-input") {
      if (!value()) return false;
      o.input = v;
      // Both options fill the same field, so the last file named is the one read, and one
      // --check-input makes the whole run a check of the input.
      if (a == "--check-input") o.checkInputOnly = true;
    } else if (a == "--output") {
      if (!value()) return false;
      o.output = v;
    } else if (a == "--seconds") {
      if (!value()) return false;
      if (!parseNumber(v, d) || d <= 0 || d > 3600) return bad();
      o.seconds = d;
    } else if (a == "--rate") {
      if (!value()) return false;
      if (!parseNumber(v, d) || d < 1000 || d > 768000) return bad();
      o.rate = d;
    } else if (a == "--blocks") {
      if (!value()) return false;
      // Drops the default 512, or the list of an earlier --blocks, so that lists replace each
      // other rather than add up.
      o.blocks.clear();
      std::string list = v;
      size_t start = 0;
      // For "512,64" the first pass takes "512" and moves start to 4, the second finds no comma,
      // takes "64" and stops. The test allows start to equal the length so that "512," gets one
      // more pass, whose empty item parseNumber refuses.
      while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!parseNumber(item.c_str(), d) || d < 1 || d > 65536) return bad();
        o.blocks.push_back(static_cast<int>(d));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--set") {
      if (!value()) return false;
      const char* eq = std::strchr(v, '=');
      double id = 0, val = 0;
      // Splits at the first '=': "7=0.25" gives id 7 and value 0.25. The id has to be whole and at
      // most 4294967295, the largest uint32_t, so that the cast below neither rounds nor leaves
      // the type's range.
      if (eq == nullptr || !parseNumber(std::string(v, eq).c_str(), id) || !parseNumber(eq + 1, val) || id < 0 ||
          id > 4294967295.0 || id != std::floor(id)) {
        return bad();
      }
      // Repeated options are kept in the order given, and main later sends them in that order, so
      // for one id the last value is the one that stays.
      o.sets.emplace_back(static_cast<uint32_t>(id), val);
    } else if (a == "--editor") {
      if (!value()) return false;
      if (!parseNumber(v, d) || d < 0 || d > 3600000) return bad();
      o.editorMs = static_cast<int>(d);
    } else if (a == "--editor-cycles") {
      if (!value()) return false;
      if (!parseNumber(v, d) || d < 1 || d > 10000) return bad();
      o.editorCycles = static_cast<int>(d);
    } else if (a == "--paced") {
      if (!value()) return false;
      if (std::strcmp(v, "closed") != 0 && std::strcmp(v, "open") != 0) return bad();
      o.paced = v;
    } else if (a == "--screenshot") {
      if (!value()) return false;
      o.screenshot = v;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.module.empty()) {
      o.module = a;
    } else {
      error = "one module only; also given: " + a;
      return false;
    }
  }
  // Help and the input check work without a plug-in; the other runs, --classes included, need a
  // module.
  if (!o.help && !o.checkInputOnly && o.module.empty()) {
    error = "no module given";
    return false;
  }
  return true;
}

// The host's own copy of the parameter values while it watches them, kept
// as a host keeps it: read once, then every value the plug-in sent, and all
// read again when the plug-in asks for that (a VST 3 restart with changed
// values, a VST 2 display update).
class ParameterWatch {
 public:
  // Messages from before the watch are thrown away, as the values read next already reflect them.
  // What is printed here is the starting point for the later lines.
  ParameterWatch(HostedPlugin& plugin, std::vector<ParameterInfo> parameters)
      : plugin_(plugin), parameters_(std::move(parameters)) {
    plugin_.takeNotifications();
    readAll();
    print();
  }
  // Takes the waiting messages and applies them in the order sent, so an edit that follows a
  // restart overrides the value read for that restart. The values are printed once per batch, and
  // not at all when nothing came.
  void poll() {
    const std::vector<std::string> messages = plugin_.takeNotifications();
    if (messages.empty()) return;
    for (const std::string& m : messages) {
      printHostMessage(m);
      unsigned id = 0, flags = 0;
      double value = 0.0;
      // Both numbers must be found for a match. A text such as "begin-edit 3" fails at its first
      // letter and is just printed.
      if (std::sscanf(m.c_str(), "edit %u %lf", &id, &value) == 2) {
        values_[id] = value;
      } else if (m == "update-display" ||
                 (std::sscanf(m.c_str(), "restart 0x%x", &flags) == 1 && (flags & kValuesChanged) != 0)) {
        // A restart is a set of bits: "restart 0x5" has the 0x4 bit and leads here, "restart 0x2"
        // does not. Reading all again replaces the values gathered from earlier edits.
        readAll();
      }
    }
    print();
  }

 private:
  static constexpr unsigned kValuesChanged = 0x4;  // VST 3's restart flag for changed parameter values
  void readAll() {
    for (const ParameterInfo& p : parameters_) values_[p.id] = plugin_.getParameter(p.id);
  }
  void print() {
    std::vector<std::pair<std::string, double>> values;
    // The map is ordered by id, so the values keep the same order from line to line.
    for (const auto& [id, value] : values_) values.emplace_back(std::to_string(id), value);
    printHostValues(values);
  }
  // Held by reference: the plug-in has to outlive the watch. In main the watch ends with the
  // editor's block, well before the plug-in is released.
  HostedPlugin& plugin_;
  std::vector<ParameterInfo> parameters_;
  std::map<uint32_t, double> values_;
};

// Taking the messages also empties the plug-in's list, so each call shows what came since the last
// one and main can tell the phases of the run apart.
void printNotifications(HostedPlugin& p) {
  for (const std::string& n : p.takeNotifications()) std::printf("  plug-in told the host: %s\n", n.c_str());
}

// The signal at real-time pace on an audio thread of its own, the editor
// closed or open meanwhile; prints what it cost. An open editor gets a
// second to open before the audio starts, and stays open until the audio
// has ended.
bool pacedRun(HostedPlugin& plugin, const Options& o, const Channels& input, double rate) {
  const bool open = o.paced == "open";
  PacedCost cost;
  std::string error;
  bool streamed = false;
  // The audio runs on its own thread because runEditor keeps the calling thread busy until the
  // editor closes.
  std::thread audio([&] {
    if (open) std::this_thread::sleep_for(std::chrono::seconds(1));
    streamed = streamPaced(plugin, input, o.blocks, rate, cost, error);
  });
  bool shown = true;
  std::string report;
  if (open) {
    HostedPlugin::EditorRun run;
    // Covers the second of waiting, the signal and half a second to spare: a signal of 2 s keeps
    // the editor open for 3500 ms.
    run.milliseconds = 1500 + static_cast<int>(1000.0 * static_cast<double>(input[0].size()) / rate);
    shown = plugin.runEditor(run, report);
  }
  // streamed, cost and error are written by the audio thread, so they may be read from here on and
  // not before.
  audio.join();
  if (!streamed) {
    std::fprintf(stderr, "zov-host: paced run: %s\n", error.c_str());
    return false;
  }
  // A core fully used for a second is 1000 ms/s, so a tenth of the figure is the percentage: 25
  // ms/s is 2.5 %. The other threads' share is what remains of the process after the audio
  // thread's.
  std::printf(
      "paced: %.2f s of audio in %ld block(s), editor %s: whole process %.3f ms/s (%.3f %% of a core), "
      "audio thread %.3f ms/s (inside process %.3f ms/s), other threads %.3f ms/s; %ld late block(s)\n",
      cost.audioSeconds, cost.blocks, o.paced.c_str(), cost.processMs, cost.processMs / 10.0, cost.audioThreadMs,
      cost.inProcessMs, cost.processMs - cost.audioThreadMs, cost.lateBlocks);
  if (open) std::printf("paced editor: %s\n", report.c_str());
  // With the editor closed this is still true, so the streaming alone decides.
  return shown;
}

}  // namespace

// Two kinds of failure are kept apart. When the run cannot go on, main returns at once with a
// message; when a check fails, ok is cleared and the run continues, so the later checks, the
// release and the result line still take place.
int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parseArgs(argc, argv, o, error)) {
    std::fprintf(stderr, "zov-host: %s (zov-host --help lists the options)\n", error.c_str());
    return 2;
  }
  if (o.help) {
    help();
    return 0;
  }
  // The input is read first: a file that is no audio stops the run before
  // anything is listed.
  Channels input;
  // Holds --rate for the test signal; readAudioFile overwrites it with the file's own rate, so
  // --rate has no effect on a file.
  double rate = o.rate;
  if (!o.input.empty()) {
    if (!readAudioFile(o.input, input, rate, error)) {
      std::fprintf(stderr, "zov-host: %s\n", error.c_str());
      return 2;
    }
    if (input.empty() || input[0].empty()) {
      std::fprintf(stderr, "zov-host: %s holds no audio\n", o.input.c_str());
      return 2;
    }
    if (o.checkInputOnly) {
      std::printf("input: %s, %zu channel(s), %zu frames at %.0f Hz\n", o.input.c_str(), input.size(), input[0].size(),
                  rate);
      return 0;
    }
  }
  if (o.classesOnly) {
    const auto classes = listVst3Classes(o.module, error);
    // The list itself does not tell a failure from a module without classes, so the error text
    // decides. It is still empty when the call is made, because each earlier failure has returned.
    if (!error.empty()) {
      std::fprintf(stderr, "zov-host: %s\n", error.c_str());
      return 1;
    }
    for (size_t i = 0; i < classes.size(); ++i) {
      const ClassInfo& c = classes[i];
      std::printf("class %zu: \"%s\" id %s sub-categories \"%s\" vendor \"%s\" version \"%s\"\n", i, c.name.c_str(),
                  c.id.c_str(), c.subCategories.c_str(), c.vendor.c_str(), c.version.c_str());
    }
    return 0;
  }

  std::unique_ptr<UnloadCheck> unload;
  // Set up before the module is loaded and finished after its release, so that it spans the
  // module's whole stay in the process.
  if (o.unloadCheck) unload = std::make_unique<UnloadCheck>(o.module);
  auto plugin = openPlugin(o.module, o.classIndex, error);
  if (!plugin) {
    std::fprintf(stderr, "zov-host: %s\n", error.c_str());
    return 1;
  }
  const auto params = plugin->parameters();
  // The ids are checked before any audio runs, so a mistyped id ends the run early as a bad
  // command line and not as a failed check.
  for (const auto& set : o.sets) {
    bool known = false;
    for (const ParameterInfo& p : params) known = known || p.id == set.first;
    if (!known) {
      std::fprintf(stderr, "zov-host: --set %u: the plug-in has no parameter %u\n", set.first, set.first);
      return 2;
    }
  }
  bool ok = true;
  const ClassInfo c = plugin->classInfo();
  std::printf("module: %s\nformat: %s\n", o.module.c_str(), plugin->format().c_str());
  std::printf("class: \"%s\" id %s category \"%s\" sub-categories \"%s\" vendor \"%s\" version \"%s\"\n",
              c.name.c_str(), c.id.c_str(), c.category.c_str(), c.subCategories.c_str(), c.vendor.c_str(),
              c.version.c_str());
  std::printf("buses:\n");
  for (const BusInfo& b : plugin->buses()) {
    std::printf("  %-3s %-5s %-4s \"%s\" %d channel(s)\n", b.input ? "in" : "out", b.event ? "event" : "audio",
                b.main ? "main" : "aux", b.name.c_str(), b.channels);
  }
  std::printf("parameters (%zu):\n", params.size());
  for (const ParameterInfo& p : params) {
    // The texts made inside this call are temporaries. They live until the whole statement ends,
    // so their c_str() pointers hold while printf runs.
    std::printf("  %10u \"%s\" default %.6g = \"%s\"%s%s%s%s now %.6g\n", p.id, p.title.c_str(), p.defaultNormalized,
                plugin->parameterText(p.id, p.defaultNormalized).c_str(),
                p.stepCount > 0 ? (" steps " + std::to_string(p.stepCount)).c_str() : "",
                p.automatable ? " automatable" : "", p.bypass ? " bypass" : "", p.readOnly ? " read-only" : "",
                plugin->getParameter(p.id));
  }

  if (!o.input.empty()) {
    std::printf("input: %s, %zu channel(s), %zu frames at %.0f Hz\n", o.input.c_str(), input.size(),
                input.empty() ? size_t{0} : input[0].size(), rate);
  } else {
    input = makeTestSignal(2, static_cast<int>(o.seconds * rate), rate);
    std::printf("input: test signal, 2 channels, %zu frames at %.0f Hz\n", input[0].size(), rate);
  }
  int maxBlock = 0;
  for (int b : o.blocks) maxBlock = std::max(maxBlock, b);
  // The plug-in is told the largest block of the cycle, as each size in the list will be sent to
  // it.
  if (!plugin->prepare(rate, maxBlock)) {
    std::fprintf(stderr, "zov-host: the plug-in refused the set-up (%.0f Hz, %d frames)\n", rate, maxBlock);
    return 1;
  }
  printNotifications(*plugin);
  const int64_t half = static_cast<int64_t>(input[0].size() / 2);
  bool moved = false;
  Channels output;
  const bool streamed = streamThrough(*plugin, input, o.blocks, output, error, [&](int64_t pos) {
    // Moves are made between blocks, at the first block that starts at or after the middle. With
    // 88200 frames in blocks of 512 the middle is 44100 and the moves come at frame 44544. The
    // flag keeps them from being sent again with each later block.
    if (!moved && pos >= half) {
      moved = true;
      for (const auto& s : o.sets) plugin->setParameter(s.first, s.second);
    }
  });
  if (!streamed) {
    std::fprintf(stderr, "zov-host: %s\n", error.c_str());
    return 1;
  }
  const long diff = countDifferences(input, output);
  std::printf("processed: %zu frames in blocks of", input[0].size());
  for (int b : o.blocks) std::printf(" %d", b);
  std::printf("; %d output channel(s)\n", plugin->outputChannels());
  if (diff == 0) {
    std::printf("pass-through: bit for bit\n");
  } else {
    std::printf("pass-through: %ld sample(s) differ\n", diff);
    // A difference is a plain report unless the check was asked for, as a plug-in that changes the
    // sound is expected to differ.
    if (o.checkPassthrough) ok = false;
  }
  for (const auto& s : o.sets) {
    // Reads the value back rather than repeating the one sent, so a plug-in that rounds to steps
    // or changes the value by itself shows up in the line.
    const double now = plugin->getParameter(s.first);
    std::printf("moved parameter %u to %.6g: host reads %.6g = \"%s\"\n", s.first, s.second, now,
                plugin->parameterText(s.first, now).c_str());
  }
  printNotifications(*plugin);
  if (!o.output.empty()) {
    if (!writeAudioFile(o.output, output, rate, error)) {
      std::fprintf(stderr, "zov-host: %s\n", error.c_str());
      return 1;
    }
    std::printf("output written: %s\n", o.output.c_str());
  }

  // State round trip: save, move every parameter away, restore, compare.
  std::vector<uint8_t> state;
  if (!plugin->saveState(state)) {
    std::printf("state: the plug-in gave none\n");
    if (o.checkState) ok = false;
  } else {
    std::vector<double> before;
    // Kept in the order of params, so the comparison after the restore can use the same index.
    for (const ParameterInfo& p : params) before.push_back(plugin->getParameter(p.id));
    // The bypass is the host's switch, not part of the plug-in's state.
    for (const ParameterInfo& p : params) {
      // Sends each value to the far end: 0.8 goes to 0, while 0.3 and 0.5 go to 1. Each thus moves
      // by at least 0.5, and a restore that did nothing could not pass for a good one.
      if (!p.readOnly && !p.bypass) plugin->setParameter(p.id, plugin->getParameter(p.id) > 0.5 ? 0.0 : 1.0);
    }
    // Deliver the moves to the processor side, as a running host would.
    std::vector<float> silent(16, 0.0f);
    // All inputs can share one silent buffer because they are just read; the outputs are written,
    // so each gets its own.
    std::vector<const float*> in(static_cast<size_t>(plugin->inputChannels()), silent.data());
    std::vector<std::vector<float>> outBufs(static_cast<size_t>(plugin->outputChannels()), std::vector<float>(16));
    std::vector<float*> out;
    for (auto& b : outBufs) out.push_back(b.data());
    plugin->process(in.data(), out.data(), 16);
    // Drops the messages caused by the moves, so that those printed after the restore belong to
    // the restore.
    plugin->takeNotifications();
    const bool loaded = plugin->loadState(state);
    size_t mismatches = 0;
    for (size_t i = 0; i < params.size(); ++i) {
      if (params[i].bypass) continue;
      // The margin lets a value pass through a float on its way: 0.1 comes back about 1.5e-9 off,
      // which is no mismatch.
      if (std::fabs(plugin->getParameter(params[i].id) - before[i]) > 1e-6) ++mismatches;
    }
    std::vector<uint8_t> again;
    // Compares the two saves byte for byte, which also covers what no parameter shows.
    const bool same = plugin->saveState(again) && again == state;
    std::printf("state: %zu bytes saved; restore %s; %zu parameter(s) differ after restore; saved again %s\n",
                state.size(), loaded ? "accepted" : "refused", mismatches, same ? "identical" : "different");
    printNotifications(*plugin);
    if (o.checkState && (!loaded || mismatches != 0 || !same)) ok = false;
  }

  // Runs after the state check, with the parameters as the restore left them, and before the
  // editor block, so the two audio threads do not overlap.
  if (!o.paced.empty() && !pacedRun(*plugin, o, input, rate)) ok = false;

  if (o.editorMs >= 0) {
    // The audio goes on while the editor is open, on a thread of its own
    // at about the real-time pace, as in a host.
    std::atomic<bool> stop{false};
    // Counted on the audio thread; it is printed after that thread has been joined.
    std::atomic<long> audioBlocks{0};
    std::thread audio([&] {
      const int frames = 256;
      std::vector<std::vector<float>> inBufs(static_cast<size_t>(plugin->inputChannels()), std::vector<float>(frames));
      std::vector<std::vector<float>> outBufs(static_cast<size_t>(plugin->outputChannels()),
                                              std::vector<float>(frames));
      std::vector<const float*> in;
      std::vector<float*> out;
      for (auto& b : inBufs) in.push_back(b.data());
      for (auto& b : outBufs) out.push_back(b.data());
      // The file of --input, looped (plug-in channel c plays file channel c
      // modulo the file's channels); without one a 440 Hz tone.
      const bool fromFile = !o.input.empty();
      // Cannot be 0 for a file, as main has already refused a file without frames; reading at
      // position is therefore valid from the first pass.
      const size_t length = input.empty() ? 0 : input[0].size();
      size_t position = 0;
      double phase = 0.0;
      while (!stop.load()) {
        for (int i = 0; i < frames; ++i) {
          for (size_t c = 0; c < inBufs.size(); ++c) {
            inBufs[c][static_cast<size_t>(i)] =
                fromFile ? input[c % input.size()][position] : 0.5f * static_cast<float>(std::sin(phase));
          }
          if (fromFile) {
            // Steps once per frame, after all channels have read theirs, which keeps the channels
            // together. A file of 3 frames plays 0, 1, 2, 0 and so on.
            position = position + 1 < length ? position + 1 : 0;
          } else {
            // The phase carries over from block to block, so the tone has no clicks at the block
            // edges.
            phase += 2.0 * 3.14159265358979 * 440.0 / rate;
          }
        }
        plugin->process(in.data(), out.data(), frames);
        ++audioBlocks;
        // 256 frames at 44100 Hz give a sleep of 5804 microseconds. The time spent in process
        // comes on top, so the pace is a little slower than real time.
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(frames * 1e6 / rate)));
      }
    });
    HostedPlugin::EditorRun run;
    run.milliseconds = o.editorMs;
    run.cycles = o.editorCycles;
    run.screenshot = o.screenshot;
    run.stop = &ZovHost::StopSignals::flag();
    std::optional<ParameterWatch> watch;
    if (o.watchParameters) {
      // Built before the editor opens, so the first values line shows the state before the user or
      // the editor changes anything.
      watch.emplace(*plugin, params);
      run.tick = [&] { watch->poll(); };
    }
    std::string report;
    bool shown = false;
    {
      // Lives for the editor's run alone; it is gone again when the block ends, before the audio
      // is stopped.
      const ZovHost::StopSignals stopSignals;
      if (!unload) {
        shown = plugin->runEditor(run, report);
      } else {
        // The editor's own thread, as some hosts have one, ends before the
        // release: nothing of it keeps the module loaded. The editor closes
        // early once the test resolver holds a lookup.
        std::atomic<bool> close{false}, closed{false};
        // Replaces the signal flag set above, because here the editor has two reasons to close and
        // run.stop can point to one flag.
        run.stop = &close;
        // Joins the two reasons into close by looking every 5 ms: a stop signal, or a name lookup
        // that hangs. It runs until closed is set, not until close is, so it also ends when the
        // editor closes by itself.
        std::thread watcher([&] {
          while (!closed.load()) {
            if (StopSignals::stopRequested() || unload->hangingLookups() > 0) close = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        });
        std::thread gui([&] { shown = plugin->runEditor(run, report); });
        // The order matters: the watcher loops until closed is set, so joining it first would wait
        // for ever. Both threads use locals of this block by reference and must have ended before
        // it does; shown and report may be read after this join.
        gui.join();
        closed = true;
        watcher.join();
      }
    }
    // The audio stops after the editor has closed, so the plug-in is being fed during the close
    // too. The join makes sure that no process call runs during the state save and the release
    // below.
    stop = true;
    audio.join();
    // Catches the messages sent after the last tick, such as those from the editor's closing.
    if (watch) watch->poll();
    std::printf("editor: %s; %ld audio block(s) meanwhile\n", report.c_str(), audioBlocks.load());
    if (!shown) ok = false;
  }
  if (!o.saveState.empty()) {
    std::vector<uint8_t> state;
    // A fresh save, not the bytes of the round trip above, so changes made in the editor are
    // included. The file is not touched when the plug-in gives no state.
    if (!plugin->saveState(state) || !writeBytes(o.saveState, state, error)) {
      std::fprintf(stderr, "zov-host: the state could not be saved to %s\n", o.saveState.c_str());
      ok = false;
    } else {
      std::printf("state saved: %zu bytes to %s\n", state.size(), o.saveState.c_str());
    }
  }
  // All threads started here have been joined by now. It is done ahead of the clock below, so the
  // measured time is that of the release alone.
  plugin->unprepare();
  const auto releaseStart = std::chrono::steady_clock::now();
  // Destroys the plug-in now rather than at the end of main, so that its release can be timed and
  // then checked.
  plugin.reset();
  const long releaseMs = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - releaseStart).count());
  // Called after the release, whose time it is given. Without --unload-check the pointer is empty
  // and the result stays as it was.
  if (unload && !unload->finish(releaseMs)) ok = false;
  std::printf("result: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
