// The stub plug-in that the adapter tests carry: its configurable
// description list (shell mode, side-chain, MIDI types, several outputs),
// its pass-through routing and what it records of the adapter's calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/String.h"
#include "plugin_framework/IdleList.h"
#include "plugin_framework/stub/StubPlugin.h"

namespace {

// The tests play the adapter's part: they create the stub through the same entry points,
// GetPluginDescription and CreatePluginInstance, call it through the plug-in interface, and then
// check what it noted through LastInstance, its recorder and its process snapshot. The
// configuration is shared by the whole process, so the fixture resets it before and after each
// test. A test that needs another setup must call Configure before it asks for descriptions or
// creates an instance.
class StubFixture : public ::testing::Test {
 protected:
  void SetUp() override { ZovStub::ResetConfiguration(); }
  void TearDown() override { ZovStub::ResetConfiguration(); }
};

using StubDescriptions = StubFixture;

TEST_F(StubDescriptions, DefaultIsOneStereoEffect) {
  PluginDescriptionList list = GetPluginDescription();
  ASSERT_EQ(list.count, 1);
  const PluginDescription& d = *list.get(0);
  EXPECT_EQ(d.code, ZovStub::kDefaultCode);
  EXPECT_STREQ(d.name, "ZOV Stub");
  EXPECT_EQ(d.inputPairs, 1u);
  EXPECT_EQ(d.outputPairs, 1u);
  EXPECT_EQ(d.type, kPluginTypeEffect);
  EXPECT_FALSE(d.sideChain);
}

TEST_F(StubDescriptions, ParsesConfigurationText) {
  PluginDescriptionList list;
  // Semicolons separate plug-ins and commas their fields: code, name, input pairs, output pairs,
  // type, side-chain, MIDI channels, programs. Stub A thus has 1 input pair, 2 output pairs, type
  // 1001, a side-chain, 16 channels and 3 programs. Fields left out take the defaults, so StbC
  // even gets the default name.
  ASSERT_TRUE(ZovStub::ParseDescriptions("StbA,Stub A,1,2,1001,1,16,3;StbB,Stub B;StbC", list));
  ASSERT_EQ(list.count, 3);
  const PluginDescription& a = *list.get(0);
  EXPECT_EQ(a.code, MakeFourCharCode("StbA"));
  EXPECT_STREQ(a.name, "Stub A");
  EXPECT_EQ(a.inputPairs, 1u);
  EXPECT_EQ(a.outputPairs, 2u);
  EXPECT_EQ(a.type, kPluginTypeMidiEffect);
  EXPECT_TRUE(a.sideChain);
  EXPECT_EQ(a.midiChannels, 16u);
  EXPECT_EQ(a.programCount, 3u);
  EXPECT_STREQ(list.get(1)->name, "Stub B");
  EXPECT_EQ(list.get(1)->outputPairs, 1u);
  EXPECT_STREQ(list.get(2)->name, "ZOV Stub");
}

TEST_F(StubDescriptions, RejectsMalformedTextAndKeepsTheList) {
  // Among these are codes of three and five characters, an empty name, text where a number
  // belongs, 99 output pairs, a side-chain flag of 2, a ninth field, a negative number and one too
  // large for 32 bits.
  const char* bad[] = {"",          "Stb,Name",          "StbAA,Name",        "StbA,",
                       "StbA,N,x",  "StbA,N,1,99",       "StbA,N,1,1,1000,2", "StbA,N,1,1,1000,0,1,1,extra",
                       "StbA,N,-1", "StbA,N,99999999999"};
  for (const char* text : bad) {
    PluginDescriptionList list;
    // One entry is put in beforehand, so that both clearing the list and adding to it before the
    // failure would change the count.
    list.add(ZovStub::DefaultDescription());
    EXPECT_FALSE(ZovStub::ParseDescriptions(text, list)) << text;
    EXPECT_EQ(list.count, 1) << text;
  }
  PluginDescriptionList list;
  EXPECT_FALSE(ZovStub::ParseDescriptions(nullptr, list));
}

TEST_F(StubDescriptions, ConfiguredListIsWhatTheAdaptersSee) {
  ZovStub::Config config;
  ASSERT_TRUE(ZovStub::ParseDescriptions("StbA,Shell A;StbB,Shell B,1,1,1002", config.descriptions));
  ZovStub::Configure(config);
  PluginDescriptionList first = GetPluginDescription();
  PluginDescriptionList second = GetPluginDescription();
  ASSERT_EQ(first.count, 2);
  // Each call hands out description objects of its own, so two callers do not share them.
  EXPECT_NE(first.get(0), second.get(0));
  EXPECT_EQ(first.get(1)->type, kPluginTypeInstrument);
}

using StubInstance = StubFixture;

TEST_F(StubInstance, CreationKeepsHostAndCodeAndIsListed) {
  struct Host : Framework::HostServices {
  } host;
  // host is declared first and so outlives the plug-in, which keeps a pointer to it.
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(&host, MakeFourCharCode("StbB")));
  EXPECT_EQ(plugin->hostCallback, &host);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  ASSERT_EQ(stub, plugin.get());
  EXPECT_EQ(stub->code(), MakeFourCharCode("StbB"));
  ASSERT_NE(plugin->getEditor(), nullptr);
  plugin.reset();
  // The stub takes itself off the list when destroyed, so LastInstance leaves no dangling pointer
  // behind.
  EXPECT_EQ(ZovStub::LastInstance(), nullptr);
}

TEST_F(StubInstance, WithoutEditorWhenConfigured) {
  ZovStub::Config config;
  config.withEditor = false;
  ZovStub::Configure(config);
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  EXPECT_EQ(plugin->getEditor(), nullptr);
}

TEST_F(StubInstance, RoutesInputsToEveryOutputPair) {
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  constexpr int kFrames = 5;
  float in[2][kFrames], out[4][kFrames], side[2][kFrames] = {};
  // Gives 1 to 5 on the left and 11 to 15 on the right, so a swapped channel or shifted frame
  // shows.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kFrames; ++i) in[c][i] = static_cast<float>(c * 10 + i + 1);
  // All bits set make each float a NaN, which equals nothing, so a sample that process leaves
  // unwritten fails the comparison.
  std::memset(out, 0xFF, sizeof out);
  // A single negative sample on the second channel: the peak of 0.75 is found only if both
  // channels are scanned and absolute values are taken.
  side[1][3] = -0.75f;
  float* inputs[2] = {in[0], in[1]};
  float* outputs[4] = {out[0], out[1], out[2], out[3]};
  float* sides[2] = {side[0], side[1]};

  std::vector<MidiEventRecord> midi(2);
  midi[0].frameOffset = 3;
  midi[0].bytes[0] = 0x90;
  midi[1].frameOffset = 4;
  // Events are handed over before process and belong to the next block, whose snapshot then lists
  // them.
  plugin->processMidiEvents(&midi);

  // The context counts channels, the snapshot pairs: 2 inputs and 4 outputs are reported as 1 and
  // 2.
  Framework::CProcessContext context(inputs, 2, outputs, 4, sides, kFrames);
  context.setTempo(133.0);
  context.playing = 0;
  context.ppqPosition = 2.5;
  plugin->process(&context);

  // k % 2 sends the left input to outputs 0 and 2 and the right one to 1 and 3.
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(out[k][i], in[k % 2][i]) << k << " " << i;

  ZovStub::ProcessSnapshot seen;
  ASSERT_TRUE(ZovStub::LastInstance()->lastProcess(seen));
  EXPECT_EQ(seen.frameCount, kFrames);
  EXPECT_EQ(seen.inputPairs, 1);
  EXPECT_EQ(seen.outputPairs, 2);
  EXPECT_TRUE(seen.hasSideChain);
  EXPECT_FLOAT_EQ(seen.sideChainPeak, 0.75f);
  EXPECT_FLOAT_EQ(seen.tempo, 133.0f);
  EXPECT_FALSE(seen.playing);
  EXPECT_EQ(seen.ppqPosition, 2.5);
  ASSERT_EQ(seen.midiCount, 2);
  EXPECT_EQ(seen.midi[0].frameOffset, 3);
  EXPECT_EQ(seen.midi[0].bytes[0], 0x90);

  // The next block starts without the previous block's events.
  Framework::CProcessContext next(inputs, 2, outputs, 2, nullptr, kFrames);
  plugin->process(&next);
  ASSERT_TRUE(ZovStub::LastInstance()->lastProcess(seen));
  EXPECT_EQ(seen.midiCount, 0);
  EXPECT_FALSE(seen.hasSideChain);
  EXPECT_EQ(ZovStub::LastInstance()->processCount(), 2);
}

TEST_F(StubInstance, OutputsWithoutInputsAreSilent) {
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  float out[2][3];
  // NaN again, so the zeros below must have been written by process.
  std::memset(out, 0xFF, sizeof out);
  float* outputs[2] = {out[0], out[1]};
  Framework::CProcessContext context(nullptr, 0, outputs, 2, nullptr, 3);
  plugin->process(&context);
  for (auto& channel : out)
    for (float sample : channel) EXPECT_EQ(sample, 0.0f);
}

TEST_F(StubInstance, RecordsHostCallsAndEditorUse) {
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  plugin->setSampleRate(48000.0);
  plugin->setBlockSize(512);
  plugin->setBypass(true);
  plugin->reset();
  EXPECT_EQ(stub->sampleRate(), 48000.0);
  EXPECT_EQ(stub->blockSize(), 512);
  EXPECT_TRUE(stub->bypassed());

  Framework::IPluginEditor* editor = plugin->getEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isOpen());
  int parentWindow = 0;
  editor->open(&parentWindow);
  EXPECT_TRUE(editor->isOpen());
  int32_t width = 0, height = 0;
  EXPECT_TRUE(editor->getSize(width, height));
  EXPECT_EQ(width, ZovStub::kEditorWidth);
  EXPECT_EQ(height, ZovStub::kEditorHeight);
  HostKeyRecord key;
  key.character = 'a';
  key.virtualKey = 7;
  key.modifiers = 1;
  EXPECT_TRUE(editor->onKeyDown(key));
  // A tick source that does nothing, so that the list is driven only by the onTimer calls made by
  // hand and the idle count is exact.
  struct Ticks : Framework::IIdleTickSource {
    bool startTicks(int32_t) override { return true; }
    void stopTicks() override {}
  } ticks;
  Framework::IdleList::instance().setTickSource(&ticks);
  Framework::IdleList::instance().onTimer();  // the open editor is idled through the list
  editor->close();
  Framework::IdleList::instance().onTimer();  // closed and removed: not idled
  // The list is a singleton and outlives this test, while ticks is a local, so the pointer has to
  // be withdrawn.
  Framework::IdleList::instance().clearTickSource(&ticks);
  EXPECT_FALSE(editor->isOpen());
  // A closed editor declines the key, yet the call is still recorded, as the last line in the list
  // below shows.
  EXPECT_FALSE(editor->onKeyUp(key));

  // A key is recorded as character, virtual key and modifiers, where 97 is the letter a.
  for (const char* line : {"setSampleRate 48000", "setBlockSize 512", "setBypass 1", "reset", "editor.keyDown 97 7 1",
                           "editor.close", "editor.keyUp 97 7 1"})
    EXPECT_TRUE(stub->recorder().contains(line)) << line;
  // The timer ran twice, but the second time came after close.
  EXPECT_EQ(stub->editor()->idleCount(), 1);
}

TEST_F(StubInstance, ParametersStateAndNotifications) {
  ZovStub::Config config;
  config.withParameters = true;
  config.bypassParameter = true;
  ZovStub::Configure(config);
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  // The bypass parameter is added behind the stub's own four, so it has index 4, and index 5 is
  // already out of range.
  ASSERT_EQ(plugin->getParameterCount(), ZovStub::kParameterCount + 1);
  EXPECT_STREQ(plugin->getParameter(4)->getKey(), "Bypass");
  EXPECT_EQ(plugin->getParameter(3)->getFlags(), 0);
  EXPECT_EQ(plugin->getParameter(5), nullptr);

  plugin->getParameter(0)->setNormalized(0.25, Framework::kSourceHost);
  plugin->getParameter(1)->setPlain(3);
  EXPECT_TRUE(stub->recorder().contains("onParameterChanged StubMode 3 0"));
  void* data = nullptr;
  const int32_t size = plugin->getState(&data);
  ASSERT_GT(size, 48);
  // Copied at once, so the saved state does not depend on memory that the plug-in owns and may
  // reuse.
  const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

  plugin->getParameter(1)->setPlain(1);
  // Taken after the setPlain above, so that its notification does not count towards the load.
  const int64_t before = stub->parameterChanges();
  plugin->setState(saved.data(), size);
  EXPECT_EQ(plugin->getParameter(1)->getValue(), 3.0f);
  // The normalized 0.25 set earlier corresponds to a plain value of 0.5 in this parameter's range.
  EXPECT_FLOAT_EQ(plugin->getParameter(0)->getValue(), 0.5f);
  EXPECT_EQ(stub->parameterChanges() - before, ZovStub::kParameterCount + 1);  // each once, after loading

  const uint8_t junk[] = {1, 2, 3};
  plugin->setState(junk, sizeof junk);  // refused: defaults
  // Refused bytes do not leave the old state in place: the mode drops from the restored 3 to its
  // default of 0.
  EXPECT_EQ(plugin->getParameter(1)->getValue(), 0.0f);
  EXPECT_TRUE(stub->recorder().contains("setState 3 refused"));
  // Nothing is expected of a null pointer with a length except that the call returns.
  plugin->setState(nullptr, 100);
}

TEST_F(StubInstance, WithoutParametersStateComesBackAsGiven) {
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  EXPECT_EQ(plugin->getParameterCount(), 0);
  const uint8_t bytes[] = {1, 2, 3, 250};
  // Without parameters there is no chunk format to satisfy, so arbitrary bytes are kept and
  // returned unchanged.
  plugin->setState(bytes, sizeof bytes);
  void* data = nullptr;
  ASSERT_EQ(plugin->getState(&data), 4);
  EXPECT_EQ(std::memcmp(data, bytes, sizeof bytes), 0);
  // Unlike the stub with parameters, which falls back to defaults, this one keeps its last good
  // state.
  plugin->setState(nullptr, 10);  // refused, the state stays
  ASSERT_EQ(plugin->getState(&data), 4);
  EXPECT_EQ(std::memcmp(data, bytes, sizeof bytes), 0);
}

TEST_F(StubInstance, LaterOutputPairsHaveNames) {
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, ZovStub::kDefaultCode));
  Core::CStringBuffer<64> name;
  // False means that the stub supplies no name: not for output index 0, and not for inputs even at
  // index 2. Output index 2 is named after the index itself.
  EXPECT_FALSE(plugin->getOutputName(0, name));
  EXPECT_FALSE(plugin->getInputName(2, name));
  EXPECT_TRUE(plugin->getOutputName(2, name));
  EXPECT_STREQ(name.get(), "Stub Out 2");
}

}  // namespace
