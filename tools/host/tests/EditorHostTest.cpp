// Our host opens the window demo's editor (a toolkit editor) through the
// module's real exports, as VST 3 and as VST 2: audio flows while it is
// open, it is closed and reopened 20 times, and the screenshot shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_toolkit/graphics/PngDecoder.h"

namespace {

int RunHost(const std::string& args, std::string& output) {
  const std::string cmd = std::string("\"") + ZOV_HOST_EXE + "\" " + args + " 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return -1;
  char buf[512];
  while (fgets(buf, sizeof buf, f) != nullptr) output += buf;
  return pclose(f);
}

TEST(EditorInOurHost, OpensTwentyTimesWithAudioFlowingAndShowsTheEditor) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const struct {
    const char* format;
    std::string module;
  } cases[] = {
      {"vst3", std::string(ZOV_PLUGIN_DIR) + "/vst3/ZOV Window Demo.vst3"},
      {"vst2", std::string(ZOV_PLUGIN_DIR) + "/vst/ZOV Window Demo.so"},
  };
  for (const auto& c : cases) {
    if (!std::filesystem::exists(c.module)) GTEST_SKIP() << "demo module not built";
    const std::string shot = std::string(ZOV_HOST_TEST_OUTPUT_DIR) + "/window_demo_" + c.format + ".png";
    std::filesystem::remove(shot);
    std::string output;
    const int status = RunHost(
        "--seconds 0.2 --editor 2500 --editor-cycles 20 --screenshot \"" + shot + "\" \"" + c.module + "\"", output);
    EXPECT_EQ(status, 0) << c.format << "\n" << output;
    for (const char* line : {"20 opening(s), 0 refused, 1 child window(s)", "screenshot saved", "result: ok"})
      EXPECT_NE(output.find(line), std::string::npos) << c.format << ": " << line << "\n" << output;
    EXPECT_EQ(output.find(" 0 audio block(s)"), std::string::npos) << output;
    if (c.format == std::string("vst3")) {
      EXPECT_NE(output.find("1 event handler(s) registered"), std::string::npos) << output;
    }

    Gui::PNGFileStream stream;
    ASSERT_TRUE(stream.open(shot.c_str())) << shot;
    Gui::PngImage image;
    ASSERT_TRUE(Gui::DecodePng(&stream, image));
    ASSERT_EQ(image.width, 420u);
    ASSERT_EQ(image.height, 240u);
    auto rgb = [&](int x, int y) {
      const uint8_t* p = image.pixels.get() + size_t(y) * image.stride() + size_t(x) * 4;
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    // The knob's pointer at 50 % stands straight up from its centre (72, 112),
    // orange (the film strip's frames are composed, so within a step or two);
    // the option menu's box is black.
    auto near = [](uint32_t a, uint32_t b) {
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 4) return false;
      return true;
    };
    EXPECT_TRUE(near(rgb(72, 98), 0xF0AA32u)) << c.format << std::hex << " " << rgb(72, 98);
    EXPECT_EQ(rgb(280, 95), 0x000000u) << c.format;
  }
}

// The analyser's own editor, as VST 3 and as VST 2: it opens three times
// with the test signal flowing (tones at half and a quarter of full scale
// with short bursts), and the last window shows the input meter's columns
// risen with it and no higher than full scale.
TEST(EditorInOurHost, AnalyserEditorShowsTheMetersMovingInBothFormats) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const struct {
    const char* format;
    std::string module;
  } cases[] = {
      {"vst3", std::string(ZOV_PLUGIN_DIR) + "/vst3/ZOV Azido.vst3"},
      {"vst2", std::string(ZOV_PLUGIN_DIR) + "/vst/ZOV Azido.so"},
  };
  for (const auto& c : cases) {
    if (!std::filesystem::exists(c.module)) GTEST_SKIP() << "analyser module not built";
    const std::string shot = std::string(ZOV_HOST_TEST_OUTPUT_DIR) + "/analyser_" + c.format + ".png";
    std::filesystem::remove(shot);
    std::string output;
    const int status = RunHost(
        "--seconds 0.2 --editor 1500 --editor-cycles 3 --screenshot \"" + shot + "\" \"" + c.module + "\"", output);
    EXPECT_EQ(status, 0) << c.format << "\n" << output;
    for (const char* line : {"editor 1100x730, 3 opening(s), 0 refused", "screenshot saved", "result: ok"})
      EXPECT_NE(output.find(line), std::string::npos) << c.format << ": " << line << "\n" << output;

    Gui::PNGFileStream stream;
    ASSERT_TRUE(stream.open(shot.c_str())) << shot;
    Gui::PngImage image;
    ASSERT_TRUE(Gui::DecodePng(&stream, image));
    ASSERT_EQ(image.width, 1100u);
    ASSERT_EQ(image.height, 730u);
    auto light = [&](int x, int y) {
      const uint8_t* p = image.pixels.get() + size_t(y) * image.stride() + size_t(x) * 4;
      return int(p[0]) + int(p[1]) + int(p[2]);
    };
    // The meters' columns (x 37 left, 110 right): lit at -24 dB (y 257),
    // dark at +6 dB (y 111).
    for (int x : {37, 110}) {
      EXPECT_GT(light(x, 257), 300) << c.format << " x " << x;
      EXPECT_LT(light(x, 111), 150) << c.format << " x " << x;
    }
  }
}

}  // namespace
