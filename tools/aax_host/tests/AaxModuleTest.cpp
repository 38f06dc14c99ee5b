// The built plug-in modules loaded by our AAX host through their ACF
// exports: descriptions, audio through every stem layout, parameters, the
// master bypass and the state chunk, hostile chunks included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "tools/aax_host/AaxHost.h"
#include "tools/host/HostWindow.h"

namespace {

// Saving and restoring must name the same chunk ID, so all the state tests share this one.
constexpr AAX_CTypeID kStateChunk = AAX_FourCC("qFRN");

struct ModuleCase {
  const char* label;
  const char* path;
  const char* effectId;
  const char* firstName;
  // The product ID; the native ID of component i must be this value plus i.
  AAX_CTypeID code;
  bool stub;              // records its calls in ZOV_STUB_LOG
  size_t hostParameters;  // host-visible parameters of the plug-in
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModuleCase; failures then show the label instead of raw bytes.
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.label; }

// The stub's count of 3 depends on ZOV_STUB_PARAMETERS, which StubLogPath() sets before the module
// is loaded.
std::vector<ModuleCase> Modules() {
  return {{"Stub", ZOV_STUB_MODULE, "com.rizevoder.zov_stub", "ZOV Stub (AAX)", AAX_FourCC("ZStb"), true, 3},
          {"Azido", ZOV_AZIDO_MODULE, "com.rizevoder.zov_azido", "ZOV Azido (AAX)", AAX_FourCC("Tbsc"), false, 9}};
}

// The first call picks the path and sets the environment, later calls only return the path. The
// process ID in the name keeps test processes that run side by side out of each other's log.
const std::string& StubLogPath() {
  static const std::string path = [] {
    std::string p = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    p += "/zov_aax_stub_" + std::to_string(getpid()) + ".log";
    setenv("ZOV_STUB_LOG", p.c_str(), 1);
    // The stub module gets parameters and a real parameter chunk.
    setenv("ZOV_STUB_PARAMETERS", "1", 1);
    return p;
  }();
  return path;
}

// Reads the log from the start on each call; a log that does not exist gives an empty list.
std::vector<std::string> StubLog() {
  std::vector<std::string> lines;
  std::ifstream in(StubLogPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Matches a whole line anywhere in the log of the current test, so it shows that a call was made,
// not when or how often.
bool StubLogged(const std::string& line) {
  for (const auto& l : StubLog())
    if (l == line) return true;
  return false;
}

class AaxModule : public ::testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    // Called for its side effect: the environment has to be set before the module is loaded below.
    StubLogPath();
    std::remove(StubLogPath().c_str());
    std::string error;
    module_ = AaxHost::Module::load(GetParam().path, error);
    ASSERT_TRUE(module_) << error;
    ASSERT_EQ(module_->describe(catalogue_), AAX_SUCCESS);
    ASSERT_EQ(catalogue_.effects.size(), 1u);
  }
  // The instances go first, while the module whose code they run and the catalogue they were built
  // from still exist. The log is removed last, so lines written during their destruction go too.
  void TearDown() override {
    instances_.clear();
    std::remove(StubLogPath().c_str());
  }

  const AaxHost::EffectRecord& effect() const { return catalogue_.effects[0]; }

  // Creates an instance that the fixture owns until TearDown. The vector holds pointers, so a
  // returned reference stays valid when a later call makes the vector grow. The checks are EXPECT_
  // ones because ASSERT_ cannot be used in a function that returns a value.
  AaxHost::Instance& instance(int32_t in = AAX_eStemFormat_Stereo, int32_t out = AAX_eStemFormat_Stereo) {
    const AaxHost::ComponentRecord* component = effect().component(in, out);
    EXPECT_NE(component, nullptr);
    instances_.push_back(std::make_unique<AaxHost::Instance>(effect(), *component));
    EXPECT_EQ(instances_.back()->create(), AAX_SUCCESS);
    return *instances_.back();
  }

  std::unique_ptr<AaxHost::Module> module_;
  AaxHost::Catalogue catalogue_;
  // Declared after module_ and catalogue_ so that it is also destroyed before them.
  std::vector<std::unique_ptr<AaxHost::Instance>> instances_;
};

// The same seed gives the same samples, in the range from -1 up to but not including 1.
std::vector<float> Noise(int32_t frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> level(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(frames));
  for (float& x : v) x = level(random);
  return v;
}

TEST_P(AaxModule, DescribesOneEffectWithItsNamesAndLayouts) {
  const AaxHost::EffectRecord& e = effect();
  EXPECT_EQ(e.id, GetParam().effectId);
  ASSERT_EQ(e.names.size(), 6u);
  EXPECT_EQ(e.names[0], GetParam().firstName);
  EXPECT_EQ(catalogue_.manufacturer, "Virururad Audio");
  ASSERT_EQ(e.components.size(), 3u);
  // The order counts as well as the content: the index of a layout is also its offset in the
  // native ID, so stereo to stereo must carry the product code plus 2.
  const int32_t formats[3][2] = {{AAX_eStemFormat_Mono, AAX_eStemFormat_Mono},
                                 {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo},
                                 {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo}};
  for (uint32_t i = 0; i < 3; ++i) {
    const auto& c = e.components[i];
    EXPECT_EQ(c.inputFormat(), formats[i][0]);
    EXPECT_EQ(c.outputFormat(), formats[i][1]);
    EXPECT_EQ(uint32_t(c.property(AAX_eProperty_ProductID)), GetParam().code);
    EXPECT_EQ(uint32_t(c.property(AAX_eProperty_PlugInID_Native)), GetParam().code + i);
    EXPECT_EQ(uint32_t(c.property(AAX_eProperty_ManufacturerID)), AAX_FourCC("qFrn"));
    EXPECT_EQ(c.property(AAX_eProperty_CanBypass), 1);
    EXPECT_NE(c.process, nullptr);
  }
}

TEST_P(AaxModule, EveryLayoutPassesAudioThroughBitForBit) {
  struct Layout {
    int32_t in, out;
    std::vector<size_t> source;  // output channel c carries input channel source[c]
  };
  // For mono to stereo, {0, 0} means that both outputs are compared with the single input channel.
  const Layout layouts[] = {{AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, {0, 1}},
                            {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, {0, 0}},
                            {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, {0}}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.in * 10 + l.out);
    AaxHost::Instance& host = instance(l.in, l.out);
    // Blocks of odd lengths, longer and shorter than the announced 1024.
    for (int32_t frames : {1, 127, 1024, 1500}) {
      std::vector<std::vector<float>> in;
      // Each channel gets its own seed, for 127 frames 889 and 890, so swapped or duplicated
      // channels cannot compare equal.
      for (int32_t c = 0; c < host.inputChannels(); ++c) in.push_back(Noise(frames, unsigned(frames * 7 + c)));
      std::vector<std::vector<float>> out;
      host.process(in, out, frames);
      // Must stop the test on a mismatch, since the loop below indexes source by output channel.
      ASSERT_EQ(out.size(), l.source.size());
      for (size_t c = 0; c < out.size(); ++c) EXPECT_EQ(out[c], in[l.source[c]]) << "channel " << c;
    }
  }
}

TEST_P(AaxModule, TheMasterBypassToggles) {
  AaxHost::Instance& host = instance();
  // The plug-in is asked for the ID because it need not be "MasterBypassID".
  AAX_CString id;
  ASSERT_EQ(host.parameters()->GetMasterBypassParameter(&id), AAX_SUCCESS);
  const std::string bypass = id.str();
  // On, off and on again covers both directions and leaves the bypass on for the text check at the
  // end.
  for (double value : {1.0, 0.0, 1.0}) {
    ASSERT_EQ(host.update(bypass, value), AAX_SUCCESS);
    EXPECT_EQ(host.normalizedValue(bypass), value);
    if (GetParam().stub) {
      EXPECT_TRUE(StubLogged(value ? "setBypass 1" : "setBypass 0"));
    }
    std::vector<std::vector<float>> in = {Noise(64, 1), Noise(64, 2)}, out;
    host.process(in, out, 64);
    EXPECT_EQ(out, in);  // an analyser passes its audio through, bypassed or not
  }
  // The text "on" is required only under the ID "MasterBypassID"; with another ID the text is
  // compared with itself, so any wording passes.
  EXPECT_EQ(host.valueText(bypass), bypass == "MasterBypassID" ? "on" : host.valueText(bypass));
}

TEST_P(AaxModule, ParametersMoveAndTravelInTheStateChunk) {
  AaxHost::Instance& host = instance();
  std::vector<std::string> ids;
  // Only the ID "MasterBypassID" is left out; a bypass with another ID stays in the list and
  // counts towards hostParameters.
  for (const auto& id : host.parameterIds())
    if (id != "MasterBypassID") ids.push_back(id);
  if (GetParam().stub) {
    EXPECT_EQ(ids, (std::vector<std::string>{"StubGain", "StubMode", "StubFreeze"}));
  }
  EXPECT_EQ(ids.size(), GetParam().hostParameters);
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    // Normalised values with two decimals (a default of 0.65 reads "0.65").
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", host.normalizedValue(id));
    EXPECT_EQ(host.valueText(id), text);
    // Starts outside the normalised range, so a call that succeeds without writing a value fails
    // the comparison.
    double start = -1.0;
    ASSERT_EQ(host.parameters()->GetParameterDefaultNormalizedValue(id.c_str(), &start), AAX_SUCCESS);
    EXPECT_NEAR(host.normalizedValue(id), start, 1e-6);
    int32_t steps = 0;
    host.parameters()->GetParameterNumberOfSteps(id.c_str(), &steps);
    EXPECT_EQ(steps, kAAX_DefaultParameterSteps);
  }
  // Move every parameter and keep the state. A plug-in may adjust values
  // while it applies them (exclusive switches), so what the state holds is
  // read back from a restore of it.
  std::map<std::string, double> defaults;
  for (const auto& id : ids) defaults[id] = host.normalizedValue(id);
  for (const auto& id : ids) ASSERT_EQ(host.update(id, 1.0), AAX_SUCCESS);
  AaxHost::Instance::Chunk chunk;
  ASSERT_EQ(host.saveChunk(kStateChunk, chunk), AAX_SUCCESS);
  // Restoring the instance's own state makes the host values match what the chunk holds, for
  // example when one switch set to 1.0 has turned another off.
  ASSERT_EQ(host.restoreChunk(kStateChunk, chunk.data), AAX_SUCCESS);
  std::map<std::string, double> moved;
  // Starts true for a plug-in without parameters, which has nothing to move.
  bool anyMoved = ids.empty();
  for (const auto& id : ids) {
    moved[id] = host.normalizedValue(id);
    // One moved parameter is enough, because a default may already be 1.0 or the plug-in may have
    // put a value back.
    anyMoved |= std::fabs(moved[id] - defaults[id]) > 1e-6;
  }
  EXPECT_TRUE(anyMoved) << "no parameter change reached the plug-in's state";
  // Move them back, restore the kept state: the moved values return.
  for (const auto& id : ids) ASSERT_EQ(host.update(id, 0.0), AAX_SUCCESS);
  // All parameters were just set to 0.0, so a value of 1.0 in the chunk can only come back through
  // this restore.
  ASSERT_EQ(host.restoreChunk(kStateChunk, chunk.data), AAX_SUCCESS);
  for (const auto& id : ids) EXPECT_NEAR(host.normalizedValue(id), moved[id], 1e-6) << id;
  AaxHost::Instance::Chunk again;
  ASSERT_EQ(host.saveChunk(kStateChunk, again), AAX_SUCCESS);
  EXPECT_EQ(again.data, chunk.data);
}

TEST_P(AaxModule, TheStateChunkRoundTripsIntoAFreshInstance) {
  AaxHost::Instance& first = instance();
  AaxHost::Instance::Chunk saved;
  ASSERT_EQ(first.saveChunk(kStateChunk, saved), AAX_SUCCESS);
  EXPECT_EQ(saved.name, "DoruvOSChunk");
  EXPECT_EQ(saved.version, 1);
  // Without this, two empty chunks would pass the comparison below.
  ASSERT_FALSE(saved.data.empty());

  // A different layout on purpose: the state must not depend on the stem formats it was saved
  // under.
  AaxHost::Instance& second = instance(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
  ASSERT_EQ(second.restoreChunk(kStateChunk, saved.data), AAX_SUCCESS);
  AaxHost::Instance::Chunk restored;
  ASSERT_EQ(second.saveChunk(kStateChunk, restored), AAX_SUCCESS);
  EXPECT_EQ(restored.data, saved.data);
  if (GetParam().stub) {
    // The logged size shows that the plug-in itself received the full chunk; 40 saved bytes would
    // need "setState 40 accepted".
    EXPECT_TRUE(StubLogged("setState " + std::to_string(saved.data.size()) + " accepted"));
  }
}

TEST_P(AaxModule, HostileChunksAreRefusedWithoutHarm) {
  AaxHost::Instance& host = instance();
  AaxHost::Instance::Chunk fresh;
  ASSERT_EQ(host.saveChunk(kStateChunk, fresh), AAX_SUCCESS);

  std::vector<std::vector<uint8_t>> hostile = {{}, {0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}};
  // A truncated chunk: the beginning is genuine, the second half is gone.
  hostile.push_back(std::vector<uint8_t>(fresh.data.begin(), fresh.data.begin() + long(fresh.data.size() / 2)));
  std::vector<uint8_t> flipped = fresh.data;
  // XOR with a non-zero value changes every third byte for certain while the length stays right,
  // so the size alone does not give this chunk away.
  for (size_t i = 0; i < flipped.size(); i += 3) flipped[i] ^= 0xA5;
  hostile.push_back(flipped);
  // The fixed seed repeats the same noise in each run, so a failing index can be reproduced.
  std::mt19937 random(42);
  for (size_t n : {size_t(16), size_t(1000), size_t(70000)}) {
    std::vector<uint8_t> noise(n);
    for (auto& b : noise) b = uint8_t(random());
    hostile.push_back(noise);
  }
  for (size_t i = 0; i < hostile.size(); ++i) {
    SCOPED_TRACE(i);
    const AAX_Result r = host.restoreChunk(kStateChunk, hostile[i]);
    // Either answer will do, since some altered data may still be readable; what counts is that
    // the same instance keeps working through the whole list.
    EXPECT_TRUE(r == AAX_SUCCESS || r == AAX_ERROR_INCORRECT_CHUNK_SIZE) << r;
    // Still a working instance with a state of its own.
    AaxHost::Instance::Chunk after;
    ASSERT_EQ(host.saveChunk(kStateChunk, after), AAX_SUCCESS);
    EXPECT_FALSE(after.data.empty());
    std::vector<std::vector<float>> in = {Noise(64, 3), Noise(64, 4)}, out;
    host.process(in, out, 64);
    EXPECT_EQ(out, in);
  }
  // With a negative size, success is no longer an accepted answer.
  EXPECT_EQ(host.restoreChunk(kStateChunk, {1, 2, 3}, -5), AAX_ERROR_INCORRECT_CHUNK_SIZE);
}

TEST_P(AaxModule, TheEditorOpensInTheHostsWindowAndReportsItsSize) {
  AaxHost::Instance& host = instance();
  ASSERT_EQ(host.createGui(), AAX_SUCCESS);
  ZovHost::HostWindow window(200, 100);
  if (!window.ok()) GTEST_SKIP() << "no X display";
  ASSERT_EQ(host.openView(window.handle()), AAX_SUCCESS);
  // The host's periodic wake-ups: the first hands over the size, each one
  // ticks the editor.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(host.gui()->TimerWakeup(), AAX_SUCCESS);
  // Five wake-ups but one entry: the size is reported once, not on each tick.
  ASSERT_EQ(host.viewSizes().size(), 1u);
  EXPECT_GT(host.viewSizes()[0].horz, 0.0f);
  EXPECT_GT(host.viewSizes()[0].vert, 0.0f);
  std::vector<std::vector<float>> in = {Noise(64, 5), Noise(64, 6)}, out;
  host.process(in, out, 64);
  EXPECT_EQ(out, in);
  EXPECT_EQ(host.closeView(), AAX_SUCCESS);
  if (GetParam().stub) {
    EXPECT_TRUE(StubLogged("editor.close"));
  }
  // Open again, and leave it open: destroying the instance closes it.
  ASSERT_EQ(host.openView(window.handle()), AAX_SUCCESS);
  host.gui()->TimerWakeup();
  // Has to happen here and not in TearDown: window is a local and would be destroyed first, with
  // the view still open inside it. The reference host is dangling from here on.
  instances_.clear();
}

INSTANTIATE_TEST_SUITE_P(Built, AaxModule, ::testing::ValuesIn(Modules()),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) {
                           // The label becomes the end of the test name, so labels must be unique
                           // and made of letters, digits or underscores.
                           return std::string(info.param.label);
                         });

TEST(AaxModuleLoading, FilesThatAreNoModuleOfOurLayerAreRefused) {
  std::string error;
  EXPECT_EQ(AaxHost::Module::load("/nonexistent/ZOV.so", error), nullptr);
  EXPECT_FALSE(error.empty());
  // Emptied so that the text checked below can only come from the second load.
  error.clear();
  // A real shared library, but without the ACF exports, so the message must name what is lacking.
  EXPECT_EQ(AaxHost::Module::load("libm.so.6", error), nullptr);
  EXPECT_NE(error.find("ACF"), std::string::npos);
}

}  // namespace
