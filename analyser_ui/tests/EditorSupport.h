#pragma once
// The analyser with its editor, headless: an instance from the plug-in
// factory (threading as the test asks), its editor, and helpers that feed
// signals and run the editor's idle ticks.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "gui_toolkit/views/Frame.h"

namespace EditorTest {

inline std::vector<float> Sine(double hz, double amplitude, int32_t frames, double rate = 48000.0) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i)
    s[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
  return s;
}

class EditorFixture : public ::testing::Test {
 protected:
  void make(bool threading, double rate = 48000.0) {
    setenv("ZOV_NO_UPDATE_CHECK", "1", 1);  // no update check reaches the network
    settings_.writeThreading(threading ? "TRUE" : "FALSE");
    plugin_ = ZovTest::MakePlugin(rate, 512);
    processor_ = dynamic_cast<AnalyserProcessor*>(plugin_.get());
    editor_ = dynamic_cast<AnalyserEditor*>(plugin_->getEditor());
    ASSERT_NE(processor_, nullptr);
    ASSERT_NE(editor_, nullptr);
  }
  void SetUp() override { make(false); }
  void TearDown() override {
    if (editor_ && editor_->isOpen()) editor_->close();
  }

  void feed(const std::vector<float>& l, const std::vector<float>& r, int32_t block = 512) {
    ZovTest::Feed(*plugin_, l.data(), r.data(), static_cast<int32_t>(l.size()), block);
  }
  void set(int32_t index, float plain) { plugin_->getParameter(index)->setPlain(plain); }
  // Ticks that present whatever is dirty, as ticks a frame interval apart
  // would (the pacing has tests of its own).
  void idle(int times = 1) {
    for (int i = 0; i < times; ++i) {
      if (Gui::CFrame* frame = editor_->getFrame()) frame->presentPacer().setInterval(0);
      editor_->idle();
    }
  }
  // Clicks the page's button.
  void click(int32_t page) {
    const ViewRect& r = editor_->pageButtons()->entry(page).hitRect;
    ViewPoint p((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5);
    MouseButtons buttons = kLButton;
    editor_->getFrame()->onMouseDown(p, buttons);
    editor_->getFrame()->onMouseUp(p, buttons);
  }

  ZovTest::SettingsFolder settings_;
  ZovTest::PluginPtr plugin_;
  AnalyserProcessor* processor_ = nullptr;
  AnalyserEditor* editor_ = nullptr;
};

}  // namespace EditorTest
