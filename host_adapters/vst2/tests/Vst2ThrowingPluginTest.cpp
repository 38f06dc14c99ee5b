// A plug-in that throws where a real one may (allocation in creation or
// set-up, state, processing): no exception crosses into the VST 2 host; the
// entry point answers null, every other call answers 0 or does nothing.

#include <gtest/gtest.h>

#include <vector>

#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"
#include "testing/ThrowingPlugin.h"
#include "platform/vst2/Vst2Plugin.h"

extern "C" Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host);

using ZovTest::gThrowingFaults;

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

Framework::IPluginBase* CreatePluginInstance(Framework::HostServices* host, uint32_t) {
  if (gThrowingFaults.onCreate) throw std::bad_alloc();
  auto* plugin = new ZovTest::ThrowingPlugin;
  plugin->hostCallback = host;
  return plugin;
}

namespace {

TEST(Vst2ThrowingPlugin, CreationOrSetUpThatThrowsGivesTheHostNoEffect) {
  std::string error;
  gThrowingFaults.onCreate = true;
  EXPECT_EQ(Vst2Host::Vst2Plugin::attach(&VSTPluginMain, error), nullptr);
  gThrowingFaults.onCreate = false;
  gThrowingFaults.onSetUp = true;
  EXPECT_EQ(Vst2Host::Vst2Plugin::attach(&VSTPluginMain, error), nullptr);
  gThrowingFaults.onSetUp = false;
  EXPECT_EQ(ZovTest::gThrowingPluginsLive, 0);  // the plug-in made before the failure is gone
}

TEST(Vst2ThrowingPlugin, EveryCallAnswersInsteadOfThrowing) {
  std::string error;
  auto plugin = Vst2Host::Vst2Plugin::attach(&VSTPluginMain, error);
  ASSERT_TRUE(plugin) << error;
  Vst2::AEffect* effect = plugin->effect();
  gThrowingFaults.everywhere = true;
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
  gThrowingFaults.everywhere = false;
  EXPECT_EQ(plugin->getChunk().size(), 4u);
}

}  // namespace
