#pragma once
// Shared set-up of the processor tests: a private settings folder (so that
// "THREADING" is what the test wants), an instance made by the plug-in
// factory, and a host that feeds it blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/TempFolder.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

namespace ZovTest {

// Points $XDG_CONFIG_HOME at a temporary folder for the test's life and
// optionally stores a "THREADING" value there first.
class SettingsFolder {
 public:
  SettingsFolder() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  }
  ~SettingsFolder() {
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string file() const { return folder_ / "RIZEVODER/ZOV Azido.conf"; }
  void writeThreading(const std::string& value) {
    std::filesystem::create_directories(folder_ / "RIZEVODER");
    ZovTest::TempFolder::Write(file(), "THREADING=" + value + "\n");
  }
  std::string content() const { return ZovTest::TempFolder::Read(file()); }

 private:
  ZovTest::TempFolder folder_;
  std::string old_;
  bool hadOld_ = false;
};

using PluginPtr = std::unique_ptr<Framework::IPluginBase>;

inline PluginPtr MakePlugin(double rate = 44100.0, int32_t block = 1024) {
  PluginPtr plugin(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  plugin->setSampleRate(rate);
  plugin->setBlockSize(block);
  return plugin;
}

// One host block: in and out are separate buffers unless inPlace.
struct HostBlock {
  std::vector<float> inL, inR, outL, outR;
  float* in[2] = {};
  float* out[2] = {};
  void set(const float* l, const float* r, int32_t frames, bool inPlace = false) {
    inL.assign(l, l + frames);
    inR.assign(r, r + frames);
    outL.assign(static_cast<size_t>(frames), -7.0f);
    outR.assign(static_cast<size_t>(frames), -7.0f);
    in[0] = inL.data();
    in[1] = inR.data();
    out[0] = inPlace ? inL.data() : outL.data();
    out[1] = inPlace ? inR.data() : outR.data();
  }
};

// Feeds frames of l and r to the plug-in in blocks of the given size.
inline void Feed(Framework::IPluginBase& plugin, const float* l, const float* r, int32_t frames, int32_t block,
                 float tempo = 120.0f, bool playing = true, double ppq = 0.0) {
  HostBlock b;
  for (int32_t at = 0; at < frames; at += block) {
    const int32_t n = std::min(block, frames - at);
    b.set(l + at, r + at, n);
    Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, n);
    context.setTempo(tempo);
    context.playing = playing ? 1 : 0;
    context.ppqPosition = ppq;
    plugin.process(&context);
  }
}

// Feeds a loud, clipping burst on the left and a sine on the right, one
// block after the other, until stop is set; returns false at the first block
// whose output differs from its input. Counts the blocks it played.
inline bool AudioLoop(Framework::IPluginBase& plugin, std::atomic<bool>& stop, std::atomic<long>& blocks,
                      int32_t block) {
  std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
  HostBlock b;
  double phase = 0.0;
  while (!stop.load()) {
    for (int32_t i = 0; i < block; ++i, phase += 1.0) {
      l[i] = static_cast<float>(1.1 * std::sin(phase * 0.031) * (std::fmod(phase, 9000.0) < 400.0 ? 1.0 : 0.2));
      r[i] = static_cast<float>(0.7 * std::sin(phase * 0.27));
    }
    b.set(l.data(), r.data(), block);
    Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, block);
    context.setTempo(90.0 + static_cast<double>(blocks.load() % 50));
    context.ppqPosition = phase / 48000.0 * 2.0;
    plugin.process(&context);
    if (std::memcmp(b.outL.data(), l.data(), sizeof(float) * block) != 0 ||
        std::memcmp(b.outR.data(), r.data(), sizeof(float) * block) != 0)
      return false;
    blocks.fetch_add(1);
  }
  return true;
}

}  // namespace ZovTest
