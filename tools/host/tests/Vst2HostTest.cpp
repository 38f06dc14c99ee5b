// The built plug-in modules loaded with dlopen and driven through their
// exported entry points, as a Linux VST 2 host drives them.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "testing/RandomChannels.h"
#include "tools/host/HostAudio.h"
#include "tools/host/HostedPlugin.h"
#include "platform/vst2/Vst2Plugin.h"

// Both paths are built by joining adjacent string literals, so ZOV_PLUGIN_DIR must itself be a
// literal; a variable would not compile here.
#define ZOV_STUB_MODULE ZOV_PLUGIN_DIR "/vst/ZOV Stub.so"
#define ZOV_AZIDO_MODULE ZOV_PLUGIN_DIR "/vst/ZOV Azido.so"

namespace {

using Vst2Host::Vst2HostAnswers;
using Vst2Host::Vst2Plugin;

using ZovTest::RandomChannels;

// Host blocks reach beyond full scale: a pass-through keeps those samples
// too, bit for bit.
constexpr float kAmplitude = 1.5f;

// A failed load is recorded as a non-fatal failure with the loader's message, and null comes back:
// ASSERT_TRUE cannot be used in a function that returns a value. Callers therefore assert the
// pointer themselves before using it.
std::unique_ptr<Vst2Plugin> loadModule(const char* path, const char* entry = nullptr) {
  std::string error;
  auto plugin = Vst2Plugin::load(path, error, {}, entry);
  EXPECT_TRUE(plugin) << path << ": " << error;
  return plugin;
}

// Output equals input bit for bit, whatever the block size and whether or
// not the host announced one before the first block.
void expectPassThrough(const char* path) {
  for (int32_t frames : {1, 7, 64, 1024, 4096}) {
    for (bool announce : {true, false}) {
      SCOPED_TRACE(std::to_string(frames) + (announce ? " announced" : " unannounced"));
      // A fresh instance for each size and mode, so nothing announced in one round carries over
      // into the next.
      auto plugin = loadModule(path);
      ASSERT_TRUE(plugin);
      // Unannounced, the test calls neither open nor resume, and the first block comes straight
      // after loading.
      if (announce) {
        plugin->open(48000.0f, frames);
        plugin->resume();
      }
      for (unsigned block = 0; block < 3; ++block) {
        RandomChannels in(2, frames, 10 + block, kAmplitude);
        // The output starts as noise from another seed (20 to 22 against the input's 10 to 12), so
        // a plug-in that writes nothing fails instead of matching by chance.
        RandomChannels out(2, frames, 20 + block, kAmplitude);
        plugin->processReplacing(in.get(), out.get(), frames);
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
        // different.
        ASSERT_EQ(std::memcmp(out.data[0].data(), in.data[0].data(), sizeof(float) * frames), 0);
        ASSERT_EQ(std::memcmp(out.data[1].data(), in.data[1].data(), sizeof(float) * frames), 0);
      }
    }
  }
}

// Random bytes, cut chunks and broken sizes: refused or ignored, never a
// crash (the sanitizer build runs this too), and the instance keeps working.
void expectHostileChunksSurvive(const char* path) {
  auto plugin = loadModule(path);
  ASSERT_TRUE(plugin);
  plugin->open(44100.0f, 256);
  // Taken before any damaged chunk goes in, this serves both as raw material for the cuts and as
  // the reference for the final check.
  const std::vector<uint8_t> good = plugin->getChunk();
  ASSERT_FALSE(good.empty());
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t size : {1u, 3u, 4u, 16u, 100u, 4096u}) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    chunks.push_back(bytes);
  }
  // About sixteen cuts spread over the chunk: 160 bytes give a step of 10 and cuts of 1, 11, ...
  // 151. The lower bound of 1 matters for a chunk under 16 bytes, where the division gives 0 and
  // the loop would never end.
  for (size_t cut = 1; cut < good.size(); cut += std::max<size_t>(1, good.size() / 16))
    chunks.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  std::vector<uint8_t> flipped = good;
  // Every third byte changes while the length stays right, so a check of the size alone would not
  // catch this one.
  for (size_t i = 0; i < flipped.size(); i += 3) flipped[i] ^= 0x5a;
  chunks.push_back(flipped);
  for (const auto& chunk : chunks) {
    // The result is not checked, as either refusing or ignoring is allowed. One instance takes all
    // the chunks in turn, so any harm they do adds up.
    plugin->setChunk(chunk.data(), static_cast<intptr_t>(chunk.size()));
    RandomChannels in(2, 256, 3, kAmplitude);
    RandomChannels out(2, 256, 4, kAmplitude);
    plugin->processReplacing(in.get(), out.get(), 256);
    ASSERT_EQ(out.data, in.data);
  }
  // After all that, the good chunk must still be taken whole, its full size returned, and read
  // back byte for byte.
  EXPECT_EQ(plugin->setChunk(good.data(), static_cast<intptr_t>(good.size())), static_cast<intptr_t>(good.size()));
  EXPECT_EQ(plugin->getChunk(), good);
}

TEST(Vst2StubModule, EveryEntryNameGivesAnEffect) {
  for (const char* entry : {"VSTPluginMain", "main", "MAIN"}) {
    SCOPED_TRACE(entry);
    auto plugin = loadModule(ZOV_STUB_MODULE, entry);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->effect()->magic, Vst2::kEffectMagic);
    EXPECT_EQ(plugin->effect()->uniqueID, Vst2::fourCC('Z', 'S', 't', 'b'));
  }
}

// The host program's path: openPlugin picks the VST 2 loader for a plain
// .so and streams, saves and restores through HostedPlugin.
TEST(Vst2StubModule, HostedThroughTheFormatNeutralInterface) {
  std::string error;
  auto plugin = ZovHost::openPlugin(ZOV_STUB_MODULE, 0, error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_EQ(plugin->format(), "VST 2");
  // The same four characters as the effect's uniqueID, here as text.
  EXPECT_EQ(plugin->classInfo().id, "ZStb");
  EXPECT_EQ(plugin->classInfo().name, "ZOV Stub");
  EXPECT_EQ(plugin->inputChannels(), 2);
  EXPECT_EQ(plugin->outputChannels(), 2);
  ASSERT_TRUE(plugin->prepare(48000.0, 512));
  const ZovHost::Channels signal = ZovHost::makeTestSignal(2, 48000, 48000.0);
  ZovHost::Channels output;
  // Uneven block sizes, none above the 512 frames given to prepare.
  ASSERT_TRUE(ZovHost::streamThrough(*plugin, signal, {512, 1, 7, 300}, output, error)) << error;
  EXPECT_EQ(ZovHost::countDifferences(signal, output), 0);
  std::vector<uint8_t> state;
  ASSERT_TRUE(plugin->saveState(state));
  EXPECT_TRUE(plugin->loadState(state));
  // A second save after loading the first must give the same bytes, so the round trip neither
  // loses nor adds anything.
  std::vector<uint8_t> again;
  ASSERT_TRUE(plugin->saveState(again));
  EXPECT_EQ(again, state);
  plugin->unprepare();
}

TEST(Vst2StubModule, PassesAudioThroughBitForBit) { expectPassThrough(ZOV_STUB_MODULE); }

TEST(Vst2StubModule, SurvivesHostileChunks) { expectHostileChunksSurvive(ZOV_STUB_MODULE); }

// What a host sees of the analyser.
TEST(Vst2AzidoModule, PresentsTheAnalyserToTheHost) {
  auto plugin = loadModule(ZOV_AZIDO_MODULE);
  ASSERT_TRUE(plugin);
  plugin->open(44100.0f, 512);
  Vst2::AEffect* effect = plugin->effect();
  EXPECT_EQ(effect->uniqueID, Vst2::fourCC('T', 'b', 's', 'c'));
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->numPrograms, 1);
  // The mask asks for these three flags together and lets the effect set others.
  const int32_t flags = Vst2::effFlagsCanReplacing | Vst2::effFlagsProgramChunks | Vst2::effFlagsHasEditor;
  EXPECT_EQ(effect->flags & flags, flags);
  EXPECT_EQ(effect->flags & Vst2::effFlagsIsSynth, 0);
  EXPECT_EQ(plugin->effectName(), "ZOV Azido");
  EXPECT_EQ(plugin->vendor(), "Rizevoder");
  EXPECT_EQ(plugin->product(), "Rizevoder Derereduz");
  EXPECT_EQ(plugin->dispatch(Vst2::effGetVendorVersion), 0x10004);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetPlugCategory), 0);

  struct Parameter {
    const char* name;
    const char* label;
    const char* display;  // at the default value
  };
  // The row number is the parameter's index, so the order here must follow the plug-in's.
  const Parameter parameters[] = {
      {"Input Gain", "dB", "+0.00"},
      {"Freeze Ruriz", "", "Off"},
      {"Show Transients", "", "Off"},
      {"Show Male 'Ess' Sections", "", "Off"},
      {"Show Female 'Ess' Sections", "", "Off"},
      {"Freeze Spectrum", "", "Off"},
      {"Rotate", "%", "65.00"},
      {"Projector Frequency", "", "20.0Hz"},
      {"Peak Reset", "", "12.0 dB/s"},
  };
  // Fatal, so the loop below never asks for an index the effect does not have.
  ASSERT_EQ(effect->numParams, 9);
  for (int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Starts true, so the check below also fails if the call never sets it.
    bool overrun = true;
    EXPECT_EQ(plugin->text(Vst2::effGetParamName, i, 64, &overrun), parameters[i].name);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(plugin->paramLabel(i), parameters[i].label);
    EXPECT_EQ(plugin->paramDisplay(i), parameters[i].display);
    EXPECT_EQ(plugin->dispatch(Vst2::effCanBeAutomated, i), 1);
  }
  // A switch shows its new value.
  effect->setParameter(effect, 1, 1.0f);
  EXPECT_EQ(plugin->paramDisplay(1), "On");
  // At the bottom of its range, Peak Reset shows a word instead of a rate.
  effect->setParameter(effect, 8, 0.0f);
  EXPECT_EQ(plugin->paramDisplay(8), "Hold");

  struct CanDo {
    const char* feature;
    intptr_t answer;
  };
  // Feature names are matched by case: "bypass" is answered with 1, "Bypass" with 0.
  const CanDo canDo[] = {
      {"receiveVstTimeInfo", 1},  {"bypass", 1},  {"Bypass", 0}, {"receiveVstEvents", 0}, {"sendVstMidiEvent", 0},
      {"receiveVstMidiEvent", 0}, {"offline", 0}, {"MPE", 0}};
  for (const CanDo& c : canDo) EXPECT_EQ(plugin->canDo(c.feature), c.answer) << c.feature;
}

TEST(Vst2AzidoModule, PassesAudioThroughBitForBit) { expectPassThrough(ZOV_AZIDO_MODULE); }

// The state travels through the chunk into a new instance; a chunk the
// plug-in refuses leaves its defaults.
TEST(Vst2AzidoModule, ChunkCarriesTheParameters) {
  auto first = loadModule(ZOV_AZIDO_MODULE);
  ASSERT_TRUE(first);
  first->open(48000.0f, 256);
  Vst2::AEffect* effect = first->effect();
  // Both values differ from the defaults (Off and 65.00), so a second instance that ignored the
  // chunk would be caught.
  effect->setParameter(effect, 1, 1.0f);   // Freeze Ruriz on
  effect->setParameter(effect, 6, 0.25f);  // Rotate
  const std::vector<uint8_t> chunk = first->getChunk();
  ASSERT_FALSE(chunk.empty());

  auto second = loadModule(ZOV_AZIDO_MODULE);
  ASSERT_TRUE(second);
  second->open(48000.0f, 256);
  Vst2::AEffect* other = second->effect();
  EXPECT_EQ(second->setChunk(chunk.data(), static_cast<intptr_t>(chunk.size())), static_cast<intptr_t>(chunk.size()));
  EXPECT_EQ(other->getParameter(other, 1), 1.0f);
  EXPECT_NEAR(other->getParameter(other, 6), 0.25f, 1e-6);
  EXPECT_EQ(second->paramDisplay(1), "On");

  // The second instance holds the loaded values at this point, so the checks below show that half
  // a chunk puts the parameters back to their defaults rather than keeping the earlier state.
  std::vector<uint8_t> cut(chunk.begin(), chunk.begin() + static_cast<long>(chunk.size() / 2));
  second->setChunk(cut.data(), static_cast<intptr_t>(cut.size()));
  EXPECT_EQ(other->getParameter(other, 1), 0.0f);
  EXPECT_EQ(second->paramDisplay(6), "65.00");
}

// The cuts and flipped bytes come from this module's own chunk, so they differ from those the stub
// gets.
TEST(Vst2AzidoModule, SurvivesHostileChunks) { expectHostileChunksSurvive(ZOV_AZIDO_MODULE); }

}  // namespace
