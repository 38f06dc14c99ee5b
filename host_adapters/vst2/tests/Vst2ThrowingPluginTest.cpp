// A plug-in that throws where a real one may (allocation in creation or
// set-up, state, processing): no exception crosses into the VST 2 host; the
// entry point answers null, every other call answers 0 or does nothing.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"
#include "tools/host/Vst2Plugin.h"

extern "C" Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host);

namespace {

bool gThrowOnCreate = false;
bool gThrowOnSetUp = false;
bool gThrowEverywhere = false;
int gLive = 0;

void maybeThrow() {
  if (gThrowEverywhere) throw std::bad_alloc();
}

class ThrowingPlugin : public Doruv::IPluginBase {
 public:
  ThrowingPlugin() { ++gLive; }
  ~ThrowingPlugin() override { --gLive; }
  void process(Doruv::IProcessContext*) override { maybeThrow(); }
  void onParameterChanged(Doruv::IPluginParameter*, double, uint8_t) override {}
  int32_t getParameterCount() override { return 0; }
  Doruv::IPluginParameter* getParameter(int32_t) override { return nullptr; }
  void setSampleRate(double) override {
    if (gThrowOnSetUp) throw std::bad_alloc();
    maybeThrow();
  }
  void setBlockSize(int32_t) override { maybeThrow(); }
  int32_t getState(void** data) override {
    maybeThrow();
    *data = bytes;
    return 4;
  }
  void setState(const void*, int32_t) override { maybeThrow(); }
  void setBypass(bool) override {}
  void reset() override { maybeThrow(); }
  Doruv::IPluginEditor* getEditor() override { return nullptr; }
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override { maybeThrow(); }
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }
  uint8_t bytes[4] = {1, 2, 3, 4};
};

}  // namespace

PluginDescriptionList GetPluginDescription() {
  PluginDescriptionList list;
  PluginDescription d;
  d.code = MakeFourCharCode("Thrw");
  d.name = "Thrower";
  d.vendor = "Test";
  d.suite = "Test";
  d.versionText = "0";
  d.type = kPluginTypeMidiEffect;
  list.add(d);
  return list;
}

Doruv::IPluginBase* CreatePluginInstance(Doruv::DoruvCallback* host, uint32_t) {
  if (gThrowOnCreate) throw std::bad_alloc();
  auto* plugin = new ThrowingPlugin;
  plugin->hostCallback = host;
  return plugin;
}

namespace {

TEST(Vst2ThrowingPlugin, CreationOrSetUpThatThrowsGivesTheHostNoEffect) {
  std::string error;
  gThrowOnCreate = true;
  EXPECT_EQ(ZovHost::Vst2Plugin::attach(&VSTPluginMain, error), nullptr);
  gThrowOnCreate = false;
  gThrowOnSetUp = true;
  EXPECT_EQ(ZovHost::Vst2Plugin::attach(&VSTPluginMain, error), nullptr);
  gThrowOnSetUp = false;
  EXPECT_EQ(gLive, 0);  // the plug-in made before the failure is gone
}

TEST(Vst2ThrowingPlugin, EveryCallAnswersInsteadOfThrowing) {
  std::string error;
  auto plugin = ZovHost::Vst2Plugin::attach(&VSTPluginMain, error);
  ASSERT_TRUE(plugin) << error;
  Vst2::AEffect* effect = plugin->effect();
  gThrowEverywhere = true;
  plugin->open(48000.0f, 256);
  plugin->resume();
  Vst2::VstMidiEvent note{};
  note.type = Vst2::kVstMidiType;
  note.midiData[0] = static_cast<char>(0x90);
  Vst2::VstEvents events{1, 0, {reinterpret_cast<Vst2::VstEvent*>(&note), nullptr}};
  plugin->dispatch(Vst2::effProcessEvents, 0, 0, &events);
  std::vector<float> left(256, 0.5f);
  std::vector<float> right(256, -0.5f);
  float* channels[2] = {left.data(), right.data()};
  plugin->processReplacing(channels, channels, 256);
  effect->process(effect, channels, channels, 256);
  EXPECT_TRUE(plugin->getChunk().empty());
  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(plugin->setChunk(bytes, 3), 0);
  plugin->dispatch(Vst2::effSetBypass, 0, 1);
  plugin->suspend();
  gThrowEverywhere = false;
  EXPECT_EQ(plugin->getChunk().size(), 4u);
}

}  // namespace
