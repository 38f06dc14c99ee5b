#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <random>

#include "testing/TempFolder.h"
#include "testing/RunCommand.h"
#include "tools/host/HostAudio.h"
#include "tools/host/HostedPlugin.h"

using namespace ZovHost;

namespace {

std::string BundlePath(const char* name) { return std::string(ZOV_PLUGIN_DIR) + "/vst3/" + name + ".vst3"; }

std::unique_ptr<HostedPlugin> OpenOrSkip(const char* name, std::string& error) {
  const std::string path = BundlePath(name);
  if (!std::filesystem::exists(path)) return nullptr;
  auto p = openPlugin(path, 0, error);
  EXPECT_NE(p, nullptr) << error;
  return p;
}

// The modules this build makes; each test runs on every one that exists.
const char* const kModules[] = {"ZOV Stub", "ZOV Azido"};

std::vector<uint8_t> Header(uint32_t size) {
  std::vector<uint8_t> r(8, 0);
  for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  return r;
}

}  // namespace

TEST(Vst3Host, RefusesWhatIsNoPluginModule) {
  std::string error;
  EXPECT_EQ(openPlugin("/nonexistent/Nothing.vst3", 0, error), nullptr);
  EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
  // A real shared object without the entry points.
  error.clear();
  EXPECT_EQ(openVst3Plugin("libm.so.6", 0, error), nullptr);
  EXPECT_NE(error.find("ModuleEntry"), std::string::npos) << error;
}

TEST(Vst3Host, StubModuleAsAHostSeesIt) {
  std::string error;
  auto p = OpenOrSkip("ZOV Stub", error);
  if (!p) GTEST_SKIP() << "stub module not built";
  EXPECT_EQ(p->classInfo().name, "ZOV Stub");
  EXPECT_EQ(p->classInfo().id, "6E7246714C42545A575250525A537462");  // "nrFqLBTZWRPR" + "ZStb"
  const auto buses = p->buses();
  ASSERT_EQ(buses.size(), 2u);
  EXPECT_EQ(buses[0].name, "Stereo In");
  EXPECT_EQ(buses[1].name, "ZOV Stub Stereo Out 1");
  const auto params = p->parameters();
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].title, "Bypass");
  EXPECT_TRUE(params[0].bypass);
  EXPECT_EQ(p->parameterText(params[0].id, 1.0), "On");
}

// Pass-through must be exact for every block size a host may use, also the
// largest block announced and blocks of one frame.
TEST(Vst3Host, PassThroughBitForBitInEveryBlockSize) {
  for (const char* name : kModules) {
    std::string error;
    auto p = OpenOrSkip(name, error);
    if (!p) continue;
    SCOPED_TRACE(name);
    const Channels in = makeTestSignal(2, 20000, 48000.0);
    for (const std::vector<int>& sizes : {std::vector<int>{1, 7, 64}, {1024}, {4096}, {333, 4096, 5}}) {
      ASSERT_TRUE(p->prepare(48000.0, 4096));
      Channels out;
      ASSERT_TRUE(streamThrough(*p, in, sizes, out, error)) << error;
      EXPECT_EQ(countDifferences(in, out), 0) << sizes[0];
      p->unprepare();
    }
  }
}

TEST(Vst3Host, StateRoundTripAndHostileStatesRefused) {
  for (const char* name : kModules) {
    std::string error;
    auto p = OpenOrSkip(name, error);
    if (!p) continue;
    SCOPED_TRACE(name);
    ASSERT_TRUE(p->prepare(44100.0, 512));
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->saveState(state));
    ASSERT_GE(state.size(), 8u);
    EXPECT_TRUE(p->loadState(state));
    std::vector<uint8_t> again;
    ASSERT_TRUE(p->saveState(again));
    EXPECT_EQ(again, state);
    p->takeNotifications();

    // Cut records and announced sizes beyond the stream: refused (a cut in
    // the bypass trailer behind the plug-in's bytes only loses the trailer).
    const size_t recordEnd = 8 + (state[0] | (state[1] << 8) | (state[2] << 16) | (size_t{state[3]} << 24));
    ASSERT_LE(recordEnd, state.size());
    std::vector<std::vector<uint8_t>> bad;
    for (size_t cut : {size_t{0}, size_t{3}, size_t{8}, recordEnd - 1}) {
      bad.emplace_back(state.begin(), state.begin() + static_cast<long>(std::min(cut, state.size())));
    }
    auto big = Header(0x7FFFFFFFu);
    big.push_back(1);
    bad.push_back(big);
    for (const auto& b : bad) EXPECT_FALSE(p->loadState(b)) << b.size() << " bytes";
    // Well-framed bodies reach the plug-in, which must survive them: the
    // saved blob cut short at every length, random bytes, flipped bytes.
    for (size_t n = 1; n + 8 < state.size(); ++n) {
      auto rec = Header(static_cast<uint32_t>(n));
      rec.reserve(rec.size() + n);
      rec.insert(rec.end(), state.begin() + 8, state.begin() + 8 + static_cast<long>(n));
      p->loadState(rec);
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> body(1 + rng() % 300);
      for (auto& v : body) v = static_cast<uint8_t>(rng());
      if (i % 2 == 0 && state.size() > 8) {
        body.assign(state.begin() + 8, state.end());
        body[rng() % body.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      }
      auto rec = Header(static_cast<uint32_t>(body.size()));
      rec.reserve(rec.size() + body.size());
      rec.insert(rec.end(), body.begin(), body.end());
      p->loadState(rec);
    }
    // Still processing, and the saved state restores.
    Channels in = makeTestSignal(2, 2048, 44100.0), out;
    ASSERT_TRUE(streamThrough(*p, in, {512}, out, error)) << error;
    EXPECT_EQ(countDifferences(in, out), 0);
    EXPECT_TRUE(p->loadState(state));
    p->unprepare();
  }
}

namespace {

int RunHost(const std::string& env, const std::string& args, std::string& output) {
  const std::string cmd = env + " \"" + ZOV_HOST_EXE + "\" " + args + " 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return -1;
  char buf[512];
  while (fgets(buf, sizeof buf, f) != nullptr) output += buf;
  return pclose(f);
}

}  // namespace

// The program as the demo runs it; with parameters, the state check moves
// every one of them and must see them all restored.
TEST(Vst3Host, ProgramPrintsWhatTheHostSees) {
  const std::string path = BundlePath("ZOV Stub");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "stub module not built";
  const struct {
    const char* env;
    const char* set;  // a parameter move, for a plug-in that has parameter 0
    std::vector<const char*> lines;
  } cases[] = {
      {"env -u ZOV_STUB_PARAMETERS", "", {"class: \"ZOV Stub\"", "\"Stereo In\"", "\"Bypass\"", "parameters (1)"}},
      {"ZOV_STUB_PARAMETERS=1",
       "--set 0=0.75 ",
       {"parameters (4)", "\"Gain\"", "moved parameter 0 to 0.75: host reads 0.75",
        "0 parameter(s) differ after restore", "restart 0x4"}},
  };
  for (const auto& k : cases) {
    std::string output;
    const int status = RunHost(
        k.env,
        std::string("--seconds 0.5 --blocks 256,7 ") + k.set + "--check-passthrough --check-state \"" + path + "\"",
        output);
    EXPECT_EQ(status, 0) << output;
    std::vector<const char*> lines = k.lines;
    lines.push_back("pass-through: bit for bit");
    lines.push_back("restore accepted");
    lines.push_back("result: ok");
    for (const char* line : lines) EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

// A paced run lasts as long as its audio (blocks when they are due, sleeping
// in between) and says what it cost.
TEST(Vst3Host, PacedRunKeepsTheAudiosPaceAndSaysWhatItCost) {
  const std::string path = BundlePath("ZOV Stub");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "stub module not built";
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  const int status = RunHost("", "--seconds 0.4 --rate 48000 --paced closed \"" + path + "\"", output);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 0) << output;
  EXPECT_GE(seconds, 0.4) << output;
  for (const char* text : {"paced: 0.40 s of audio in 38 block(s), editor closed: whole process ", " ms/s (",
                           "% of a core), audio thread ", "(inside process ", "late block(s)", "result: ok"})
    EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
}

// The analyser as a VST 3 host sees it: one class, one stereo bus each way,
// the nine host-visible parameters in the plug-in's order and the adapter's
// own "Bypass" last.
TEST(Vst3Host, AnalyserAsAHostSeesIt) {
  std::string error;
  auto p = OpenOrSkip("ZOV Azido", error);
  if (!p) GTEST_SKIP() << "analyser module not built";
  const ClassInfo c = p->classInfo();
  EXPECT_EQ(c.name, "ZOV Azido");
  EXPECT_EQ(c.id, "6E7246714C42545A5752505254627363");  // "nrFqLBTZWRPR" + "Tbsc"
  EXPECT_EQ(c.vendor, "Rizevoder");
  EXPECT_EQ(c.version, "1.0.4");
  EXPECT_EQ(c.subCategories, "Fx|Rizevoder");
  const auto buses = p->buses();
  ASSERT_EQ(buses.size(), 2u);
  EXPECT_EQ(buses[0].name, "Stereo In");
  EXPECT_TRUE(buses[0].input);
  EXPECT_EQ(buses[1].name, "ZOV Azido Stereo Out 1");
  EXPECT_EQ(buses[1].channels, 2);

  const struct {
    const char* title;
    const char* defaultText;  // null: checked below
  } expected[] = {
      {"Input Gain", nullptr},
      {"Freeze Ruriz", "Off"},
      {"Show Transients", "Off"},
      {"Show Male 'Ess' Sections", "Off"},
      {"Show Female 'Ess' Sections", "Off"},
      {"Freeze Spectrum", "Off"},
      {"Rotate", nullptr},
      {"Projector Frequency", "20.0Hz"},
      {"Peak Reset", "12.0 dB/s"},
      {"Bypass", "Off"},
  };
  const auto params = p->parameters();
  ASSERT_EQ(params.size(), std::size(expected));
  for (size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(params[i].title, expected[i].title);
    EXPECT_TRUE(params[i].automatable);
    EXPECT_EQ(params[i].bypass, i == 9);
    if (i < 9) {
      EXPECT_EQ(params[i].id, i);
      EXPECT_DOUBLE_EQ(p->getParameter(params[i].id), params[i].defaultNormalized) << "starts at its default";
    }
    const std::string text = p->parameterText(params[i].id, params[i].defaultNormalized);
    if (expected[i].defaultText != nullptr) {
      EXPECT_EQ(text, expected[i].defaultText);
    }
  }
  // Input gain 1.0 is 0 dB; Rotate 0.65 is 65 percent.
  EXPECT_EQ(p->parameterText(0, params[0].defaultNormalized), "+0.00");
  EXPECT_NEAR(std::atof(p->parameterText(6, params[6].defaultNormalized).c_str()), 65.0, 0.005);
  EXPECT_EQ(p->parameterText(8, 0.0), "Hold");
  // Text entry reads plain numbers: Peak Reset 24 dB/s.
  double v = -1;
  ASSERT_TRUE(p->parameterFromText(8, "24", v));
  EXPECT_EQ(p->parameterText(8, v), "24.0 dB/s");
}

// What a newcomer types: --help lists every option with its default on
// stdout; a bad command line, an input that is no audio or --set of a
// parameter the plug-in lacks gets one line naming the culprit and exit 2,
// before anything is listed.
TEST(Vst3Host, CommandLinesANewcomerTypes) {
  const std::string host = ZovTest::Quoted(ZOV_HOST_EXE);
  const ZovTest::CommandResult help = ZovTest::RunCommand(host + " --help", false);
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--help", "--classes", "--class N", "--input FILE", "--check-input FILE", "--output FILE",
                             "--seconds S", "--rate HZ", "--blocks N[,N...]", "--set ID=VALUE", "--editor MS",
                             "--check-passthrough", "--check-state", "--paced closed|open"}) {
    const size_t at = help.output.find(std::string("  ") + option + " ");
    ASSERT_NE(at, std::string::npos) << option << "\n" << help.output;
    const std::string line = help.output.substr(at, help.output.find('\n', at) - at);
    EXPECT_NE(line.find("(default: "), std::string::npos) << line;
  }

  ZovTest::TempFolder folder;
  ZovTest::TempFolder::Write(folder / "notes.txt", "not audio at all\n");
  std::string error;
  ASSERT_TRUE(writeAudioFile(folder / "tone.wav", makeTestSignal(2, 4410, 44100.0), 44100.0, error)) << error;
  const std::string stub = ZovTest::Quoted(BundlePath("ZOV Stub"));
  const bool haveStub = std::filesystem::exists(BundlePath("ZOV Stub"));
  const struct {
    std::string args;
    const char* says;
  } bad[] = {
      {"--bogus " + stub, "unknown option --bogus"},
      {"--rate abc " + stub, "bad value for --rate: 'abc'"},
      {"--blocks 512,x " + stub, "bad value for --blocks"},
      {"--set 1 " + stub, "bad value for --set: '1'"},
      {"--paced sideways " + stub, "bad value for --paced: 'sideways'"},
      {"--seconds", "--seconds needs a value"},
      {"", "no module given"},
      {"--check-input " + ZovTest::Quoted(folder.path()), "is a directory, not an audio file"},
      {"--check-input " + ZovTest::Quoted(folder / "missing.wav"), "no such file"},
      {"--input " + ZovTest::Quoted(folder / "notes.txt") + " " + stub, "is not an audio file"},
      {haveStub ? "--set 99=0.5 " + stub : "--bogus", haveStub ? "no parameter 99" : "--bogus"},
  };
  for (const auto& k : bad) {
    const ZovTest::CommandResult r = ZovTest::RunCommand(host + " " + k.args);
    EXPECT_EQ(r.status, 2) << k.args << "\n" << r.output;
    EXPECT_NE(r.output.find(k.says), std::string::npos) << k.args << "\n" << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << k.args << "\n" << r.output;
  }
  const ZovTest::CommandResult tone =
      ZovTest::RunCommand(host + " --check-input " + ZovTest::Quoted(folder / "tone.wav"));
  EXPECT_EQ(tone.status, 0) << tone.output;
  EXPECT_NE(tone.output.find("2 channel(s), 4410 frames at 44100 Hz"), std::string::npos) << tone.output;
}

// scripts/demo FILE refuses a missing file or a directory in one line
// before it installs, builds or lists anything.
TEST(Vst3Host, DemoChecksItsFileFirst) {
  ZovTest::TempFolder folder;
  const std::string demo = ZovTest::Quoted(std::string(ZOV_SOURCE_DIR) + "/scripts/demo");
  const struct {
    std::string file;
    const char* says;
  } cases[] = {
      {folder.path(), "is a directory, not an audio file"},
      {folder / "missing.wav", "no such file"},
  };
  for (const auto& k : cases) {
    const ZovTest::CommandResult r = ZovTest::RunCommand("bash " + demo + " " + ZovTest::Quoted(k.file));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(k.says), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}
