// Presets and default settings loaded while the audio runs: the output stays
// the input, bit for bit, and nothing races (run under the thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "analyser_ui/PresetFile.h"
#include "analyser_ui/PresetStore.h"
#include "analyser_ui/ProcessorPresetHost.h"
#include "analyser_ui/tests/PresetTestSupport.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

namespace {

using namespace PresetTest;

// A preset file loaded and saved again is the same file, byte for byte,
// wherever the spectrum marker stands.
TEST(PresetFiles, LoadedAndSavedAgainTheFileIsTheSame) {
  TempFolder settings;
  // Set before the instances are created, so a lookup of the XDG configuration directory lands in
  // the temporary folder instead of the user's own settings.
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
  std::unique_ptr<Framework::IPluginBase> source(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  std::unique_ptr<Framework::IPluginBase> target(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  ASSERT_TRUE(source && target);
  source->setSampleRate(48000.0);
  target->setSampleRate(48000.0);
  TempFolder folder;
  std::filesystem::create_directories(folder.path() + "saved");
  std::filesystem::create_directories(folder.path() + "again");
  // Both files have the same base name and differ only in folder, so a preset name taken from the
  // path could not make their contents differ.
  const std::string first = folder.path() + "saved/Marker.fxPreset", second = folder.path() + "again/Marker.fxPreset";
  std::vector<int32_t> differ;
  // Steps of 9 give 223 marker positions, from 0 to 1998/2000; the exact top of the range is not
  // visited.
  for (int32_t i = 0; i <= 2000; i += 9) {
    source->getParameter(kParamProjectorFrequency)->setNormalized(i / 2000.0, Framework::kSourceHost);
    Gui::CSinglePresetFile saved, loaded;
    ASSERT_TRUE(saved.savePresetFile(source.get(), first.c_str()));
    ASSERT_TRUE(loaded.loadPresetFile(target.get(), first.c_str()));
    // The second file is written from the target, so a value that the load dropped or rounded
    // shows up as a byte difference.
    ASSERT_TRUE(loaded.savePresetFile(target.get(), second.c_str()));
    if (ReadFile(first) != ReadFile(second)) differ.push_back(i);
  }
  // The message is only evaluated when the check fails, so front() is never called on an empty
  // vector.
  EXPECT_TRUE(differ.empty()) << differ.size() << " file(s) differ, first at marker " << differ.front() << "/2000";
}

TEST(PresetsWhileAudioRuns, OutputStaysTheInput) {
  TempFolder settings;
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(48000.0);
  plugin->setBlockSize(128);
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  ASSERT_NE(processor, nullptr);

  TempFolder folder;
  Gui::CProcessorPresetHost host(*processor);
  Gui::CSingleFXPresetInterface store(host, "Default Preset");
  store.setPresetFolder(folder.path().c_str());
  // Two presets that differ: defaults, and every parameter moved.
  ASSERT_TRUE(store.writePresetFile("Plain", true));
  // The plugin keeps these values after the save, which is why the probe further down reads the
  // "Moved" state before anything is loaded.
  for (int32_t i = 0; i < plugin->getParameterCount(); ++i)
    plugin->getParameter(i)->setNormalized(0.7, Framework::kSourceHost);
  ASSERT_TRUE(store.writePresetFile("Moved", true));
  store.scanPresetFolder();
  ASSERT_EQ(store.getPresetCount(), 2);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  bool exact = true;
  // The thread captures locals by reference, so it must be joined before they go out of scope.
  // Only this thread writes the plain bool exact, and the test reads it after the join.
  std::thread audio([&] {
    const int32_t n = 128;
    std::vector<float> l(n), r(n), ol(n), orr(n);
    double phase = 0.0;
    while (!stop.load()) {
      for (int32_t i = 0; i < n; ++i, phase += 1.0) {
        l[size_t(i)] = float(0.9 * std::sin(phase * 0.013));
        // The right channel peaks at 1.2, above full scale, so clipping would break the
        // comparison; its different frequency would also expose swapped channels.
        r[size_t(i)] = float(1.2 * std::sin(phase * 0.041));
      }
      float* in[2] = {l.data(), r.data()};
      float* out[2] = {ol.data(), orr.data()};
      Framework::CProcessContext context(in, 2, out, 2, nullptr, n);
      context.setTempo(120.0);
      plugin->process(&context);
      // Comparing bytes rather than floats also tells 0.0 from -0.0.
      if (std::memcmp(ol.data(), l.data(), sizeof(float) * n) != 0 ||
          std::memcmp(orr.data(), r.data(), sizeof(float) * n) != 0)
        exact = false;
      blocks.fetch_add(1);
    }
  });
  Framework::IPluginParameter* probe = plugin->getParameter(2);
  const double moved = probe->getNormalized();
  ASSERT_TRUE(store.loadPresetByIndex(1));  // "Plain" (listed after "Moved")
  const double plain = probe->getNormalized();
  ASSERT_NE(moved, plain);
  for (int round = 0; round < 60; ++round) {
    // Even rounds load index 0, "Moved", and odd rounds index 1, "Plain".
    EXPECT_TRUE(store.loadPresetByIndex(round % 2));
    EXPECT_EQ(probe->getNormalized(), round % 2 ? plain : moved) << round;
    // Runs after the check in rounds 0, 5, 10 and so on; the next round loads a preset again, so
    // the defaults don't disturb its expected value.
    if (round % 5 == 0) store.loadDefaultSettings();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (blocks.load() < 200) std::this_thread::yield();
  stop.store(true);
  audio.join();
  EXPECT_TRUE(exact);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
