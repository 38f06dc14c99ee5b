// The host parameter map: numbering of the host-visible parameters, host
// indexes written back, texts within their sizes, and indexes from a host
// that lie outside the map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin_framework/HostParameterMap.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/PropertyManager.h"

namespace {

// A plug-in with 26 parameters, every third one host-visible, the first of
// them a switch named "Freeze Ruriz".
struct Plugin : Framework::IPluginBase {
  // The visible parameters are 0, 3, 6 up to 24, nine in all. Each value starts at 1, which reads
  // as "On" for the switch and as "+0.00" for the decibel parameters.
  Plugin() {
    for (int i = 0; i < 26; ++i) {
      Framework::ParameterDefinition d;
      d.key = 'P' + std::to_string(i);
      d.name = i == 0 ? "Freeze Ruriz" : "Parameter " + std::to_string(i);
      d.hostVisible = i % 3 == 0;
      d.displayType = i == 0 ? Framework::kDisplaySwitch : Framework::kDisplayDecibel;
      d.max = 1;
      d.initialValue = 1;
      d.id = i;
      manager.createParameter(d);
    }
  }
  void process(Framework::IProcessContext*) override {}
  void onParameterChanged(Framework::IPluginParameter*, double, uint8_t) override {}
  int32_t getParameterCount() override { return manager.getParameterCount(); }
  Framework::IPluginParameter* getParameter(int32_t i) override { return manager.getParameter(i); }
  void setSampleRate(double) override {}
  void setBlockSize(int32_t) override {}
  int32_t getState(void**) override { return 0; }
  void setState(const void*, int32_t) override {}
  void setBypass(bool) override {}
  void reset() override {}
  Framework::IPluginEditor* getEditor() override { return nullptr; }
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override {}
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }
  Framework::CPropertyManager manager;
};

int32_t HostIndex(Plugin& plugin, int i) {
  // The cast is unchecked and relies on the manager creating ParameterProperty objects.
  return static_cast<Framework::ParameterProperty*>(plugin.getParameter(i))->hostIndex.load();
}

TEST(HostParameterMap, NumbersTheHostVisibleParametersInOrder) {
  Plugin plugin;
  Framework::HostParameterMap map;
  EXPECT_EQ(map.getCount(), 0);
  map.build(&plugin);
  ASSERT_EQ(map.getCount(), 9);
  // Parameter 6 gets host index 2, while parameter 7 is hidden and gets -1.
  for (int i = 0; i < 26; ++i) EXPECT_EQ(HostIndex(plugin, i), i % 3 == 0 ? i / 3 : -1) << i;
  // The way back: host index 2 leads to parameter 6.
  for (int h = 0; h < 9; ++h) EXPECT_EQ(map.getParameter(h), plugin.getParameter(h * 3));
  // A null plug-in empties the map instead of keeping the nine old entries.
  map.build(nullptr);
  EXPECT_EQ(map.getCount(), 0);
}

TEST(HostParameterMap, TextsAndValues) {
  Plugin plugin;
  Framework::HostParameterMap map;
  map.build(&plugin);
  char name[16];
  std::memset(name, 'x', sizeof name);
  // The size counts the terminator, so 8 bytes hold seven characters and a zero. The 'x' filled in
  // beforehand shows that byte 8 is not touched.
  map.copyName(0, name, 8);
  EXPECT_STREQ(name, "Freeze ");
  EXPECT_EQ(name[7], 0);
  EXPECT_EQ(name[8], 'x');
  char text[64];
  map.getDisplayText(0, 0.0, text);  // the host's value is not used
  EXPECT_STREQ(text, "On");
  map.getDisplayText(1, 0.3, text);
  EXPECT_STREQ(text, "+0.00");
  char small[4];
  // Four bytes leave room for three characters of "+0.00" and the zero.
  map.getDisplayText(1, 0.3, small, sizeof small);
  EXPECT_STREQ(small, "+0.");
  map.getLabel(1, text);
  EXPECT_STREQ(text, "dB");

  struct Counting : Framework::ParameterChangeListener {
    void parameterChanged(Framework::IPluginParameter*) override { ++calls; }
    int calls = 0;
  } listener;
  // With false the listener is not called on registration, so the count starts at 0.
  plugin.getParameter(0)->addListener(&listener, false);
  // The two writes end on the starting value 1, so only the count of 2 proves that both got
  // through.
  map.setNormalized(0, 0.0);
  map.setNormalized(0, 1.0);
  EXPECT_EQ(plugin.getParameter(0)->getValue(), 1.0f);
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(map.getNormalized(0), 1.0);

  map.beginEditing(2);
  EXPECT_TRUE(map.isEditing(2));
  // Editing is tracked for each parameter: opening 2 leaves 1 closed.
  EXPECT_FALSE(map.isEditing(1));
  map.endEditing(2);
  EXPECT_FALSE(map.isEditing(2));
}

TEST(HostParameterMap, IndexesOutsideTheMapAreHarmless) {
  Plugin plugin;
  Framework::HostParameterMap map;
  map.build(&plugin);
  const float before = plugin.getParameter(0)->getValue();
  // 9 is the first index past the end, and the two extremes would expose a range check that
  // overflows.
  for (int32_t index : {-1, 9, 1000, INT32_MIN, INT32_MAX}) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    map.copyName(index, text, sizeof text);
    EXPECT_STREQ(text, "") << index;
    // Filled again before each call, because the empty text left by the previous one would hide a
    // call that writes nothing.
    std::memset(text, 'x', sizeof text);
    map.getDisplayText(index, 0.5, text);
    EXPECT_STREQ(text, "") << index;
    std::memset(text, 'x', sizeof text);
    map.getLabel(index, text);
    EXPECT_STREQ(text, "") << index;
    EXPECT_EQ(map.getNormalized(index), 0.0);
    EXPECT_EQ(map.getParameter(index), nullptr);
    map.setNormalized(index, 0.0);
    map.beginEditing(index);
    EXPECT_FALSE(map.isEditing(index));
    map.endEditing(index);
  }
  // A null buffer must be tolerated even with a size above 0.
  map.copyName(0, nullptr, 10);
  char one[1] = {'x'};
  // With one byte only the terminator fits.
  map.copyName(0, one, 1);
  EXPECT_EQ(one[0], 0);
  // The loop wrote 0.0 through each bad index; had one fallen through to parameter 0, its value
  // would have dropped from 1 to 0.
  EXPECT_EQ(plugin.getParameter(0)->getValue(), before);
}

}  // namespace
