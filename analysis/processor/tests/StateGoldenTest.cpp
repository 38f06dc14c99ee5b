// The state blob a host stores is a file format: the bytes written for a
// given set of values must stay the same from build to build.
// The golden blobs in data/ were written by an earlier build; with
// ZOV_WRITE_STATE_GOLDEN=1 set, the test writes them anew instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/ProcessorFixture.h"
#include "core/DataStore.h"
#include "plugin_framework/PluginParameter.h"

using namespace ZovTest;

namespace {

std::vector<unsigned char> Save(Framework::IPluginBase& plugin) {
  void* data = nullptr;
  const int32_t size = plugin.getState(&data);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

void SetPage(Framework::IPluginBase& plugin, int32_t page) {
  Core::CDataStore store;
  store.putInGroup("", "EDITOR_ACTIVE_PAGE", &page, 4);
  const unsigned char* blob = nullptr;
  uint32_t length = 0;
  store.serialize(blob, length);
  plugin.setState(blob, static_cast<int32_t>(length));
}

struct GoldenCase {
  const char* file;
  double rate;
  int32_t page;
  int32_t seed;  // 0: defaults; else every parameter moved by its own step
};

const GoldenCase kCases[] = {
    {"data/state-defaults.bin", 44100.0, -1, 0},
    {"data/state-moved-a.bin", 48000.0, 2, 37},
    {"data/state-moved-b.bin", 96000.0, 3, 71},
};

TEST(ProcessorStateGolden, BlobsMatchTheStoredFormatByteForByte) {
  SettingsFolder settings;
  const bool write = std::getenv("ZOV_WRITE_STATE_GOLDEN") != nullptr;
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.file);
    PluginPtr plugin = MakePlugin(c.rate);
    if (c.page >= 0) SetPage(*plugin, c.page);
    if (c.seed) {
      for (int32_t i = 0; i < plugin->getParameterCount(); ++i) {
        const float v = static_cast<float>((i * c.seed) % 97) / 96.0f;
        plugin->getParameter(i)->setNormalizedValue(v);
      }
    }
    const std::vector<unsigned char> blob = Save(*plugin);
    if (write) {
      std::ofstream(c.file, std::ios::binary)
          .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
      continue;
    }
    std::ifstream in(c.file, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<unsigned char> golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(blob, golden);
  }
}

// The golden blobs, written by an earlier build, load to the values they
// hold: saved again at their rate they come out unchanged.
TEST(ProcessorStateGolden, OldBlobsLoadAndSaveAgainUnchanged) {
  SettingsFolder settings;
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(c.file, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<unsigned char> golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PluginPtr plugin = MakePlugin(c.rate);
    plugin->setState(golden.data(), static_cast<int32_t>(golden.size()));
    EXPECT_EQ(Save(*plugin), golden);
  }
}

}  // namespace
