#pragma once
// A temporary folder, a byte-echo plug-in and a scripted message-box handler
// for the preset tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "plugin_framework/stub/StubPlugin.h"
#include "testing/TempFolder.h"

namespace PresetTest {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The state the stub plug-in holds now.
inline std::vector<uint8_t> StateOf(Framework::IPluginBase& plugin) {
  void* data = nullptr;
  const int32_t n = plugin.getState(&data);
  return n > 0 && data ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n)
                       : std::vector<uint8_t>();
}

// A temporary folder whose path ends in a slash, as a preset folder's does.
class TempFolder {
 public:
  const std::string& path() const { return path_; }

 private:
  ZovTest::TempFolder folder_{"zov-presets"};
  std::string path_ = folder_.path() + "/";
};

// Answers boxes from a script (button index, -1 = closed) and records them.
class ScriptedBoxes {
 public:
  ScriptedBoxes() {
    previous_ = Platform::SetMessageBoxHandler([this](const Platform::MessageBoxRequest& r) {
      shown.push_back(r);
      if (answers.empty()) return -1;
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  ~ScriptedBoxes() { Platform::SetMessageBoxHandler(previous_); }
  std::vector<int> answers;
  std::vector<Platform::MessageBoxRequest> shown;

 private:
  Platform::MessageBoxHandler previous_;
};

}  // namespace PresetTest
