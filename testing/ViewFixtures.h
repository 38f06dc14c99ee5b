#pragma once
// Recording fixtures for view, control and editor tests (headless).
//
//   EventLog           one shared, ordered list of text entries ("draw A",
//                      "down A 5,5 b2") that several fixtures append to, so a
//                      test can assert the order across views.
//   CRecordingView     a view that logs its draws, mouse, wheel, key, focus and
//                      drag calls, answers with settable results, and can
//                      fill its rectangle with a colour when drawn.
//   CRecordingContainer a container that logs its own draws and focus loss.
//   CFakeParameter     a real Framework::ParameterProperty with an id and a range,
//                      counting setNormalized calls with their sources; as
//                      if an adapter had published it, its host index is
//                      its id (a negative id: the host does not know it).
//   CFakeHostCallback  a Framework::HostServices that logs "begin <index>",
//                      "automate <index> <value>", "end <index>".
//   CFakePlugin        a Framework::IPluginBase that does nothing, carrying a
//                      host callback for the editor base.
//   CManualTimerSource / CManualClock  timer tick source and millisecond clock
//                      driven by the test.
//   FramePixel / FillFrame / SaveFramePng  probes on a frame's offscreen
//                      bitmap (row 0 on top).
//
// Threads: EventLog is guarded by a mutex; everything else follows the class
// it stands in for.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/TimerService.h"
#include "gui_toolkit/views/View.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/ParameterProperty.h"

namespace ZovTest {

class EventLog {
 public:
  void add(const std::string& entry);
  std::vector<std::string> entries() const;
  // Entries that start with prefix, in order.
  std::vector<std::string> matching(const std::string& prefix) const;
  int32_t count(const std::string& entry) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class CRecordingView : public Gui::CView {
 public:
  // log may be null (counters only).
  CRecordingView(const ViewRect& size, std::string name, EventLog* log = nullptr);

  void draw(Gui::CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseEntered(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;
  int32_t onKeyUp(KeyRecord& key) override;
  bool onDrop(Gui::CDragContainer* drag, const ViewPoint& where) override;
  void onDragEnter(Gui::CDragContainer* drag, const ViewPoint& where) override;
  void onDragLeave(Gui::CDragContainer* drag, const ViewPoint& where) override;
  void onDragMove(Gui::CDragContainer* drag, const ViewPoint& where) override;
  void looseFocus() override;
  void takeFocus() override;
  int32_t onModifierClick(MouseButtons& buttons) override;
  bool isTypeOf(const char* name) const override;
  const char* getClassName() const override { return "CRecordingView"; }

  const std::string name;
  EventLog* log;
  // Answers.
  int32_t mouseDownResult = Gui::kMouseDownNotHandled;
  int32_t mouseMovedResult = 0;
  bool wheelResult = false;
  bool dropResult = false;
  int32_t keyDownResult = Gui::kKeyNotHandled;
  int32_t keyUpResult = Gui::kKeyNotHandled;
  int32_t modifierClickResult = 0;
  // Pretend to be a control (isTypeOf("CControl")).
  bool actsAsControl = false;
  // Fill colour for draw; alpha 0 draws nothing but still counts.
  ColorRGBA fill{0, 0, 0, 0};
  // Runs inside draw (after the fill), e.g. to block or to mark dirty.
  std::function<void(CRecordingView&)> onDraw;
  std::function<void(CRecordingView&)> onLooseFocus;

  std::atomic<int32_t> drawCount{0};
  ViewPoint lastWhere;
  MouseButtons lastButtons = 0;
  float lastWheelDistance = 0.0f;
  KeyRecord lastKey;
  // Clip rectangle seen by the last draw, in view coordinates.
  ViewRect lastClip;

 private:
  void record(const std::string& what);
  void recordPoint(const char* what, const ViewPoint& where, MouseButtons buttons);
};

class CRecordingContainer : public Gui::CViewContainer {
 public:
  CRecordingContainer(const ViewRect& size, std::string name, EventLog* log = nullptr);
  void drawRect(Gui::CDrawContext* context, const ViewRect& update) override;
  const std::string name;
  EventLog* log;
  std::atomic<int32_t> drawCount{0};
};

class CFakeParameter : public Framework::ParameterProperty {
 public:
  CFakeParameter(int32_t id, float min = 0.0f, float max = 1.0f, float initial = 0.0f);
  void setNormalized(double value, int32_t source) override;
  std::atomic<int32_t> setCount{0};
  std::atomic<int32_t> lastSource{-1};
};

class CFakeHostCallback : public Framework::HostServices {
 public:
  bool beginEdit(int32_t index) override;
  bool endEdit(int32_t index) override;
  void automate(int32_t index, float normalized) override;
  std::vector<std::string> entries() const { return log.entries(); }
  EventLog log;
};

class CFakePlugin : public Framework::IPluginBase {
 public:
  explicit CFakePlugin(Framework::HostServices* callback = nullptr) { hostCallback = callback; }
  void process(Framework::IProcessContext*) override {}
  void onParameterChanged(Framework::IPluginParameter*, double, uint8_t) override {}
  int32_t getParameterCount() override { return 0; }
  Framework::IPluginParameter* getParameter(int32_t) override { return nullptr; }
  void setSampleRate(double) override {}
  void setBlockSize(int32_t) override {}
  int32_t getState(void** data) override {
    *data = nullptr;
    return 0;
  }
  void setState(const void*, int32_t) override {}
  void setBypass(bool) override {}
  void reset() override {}
  Framework::IPluginEditor* getEditor() override { return nullptr; }
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override {}
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }
};

class CManualClock : public Gui::ITimerClock {
 public:
  uint32_t nowMs() override { return now; }
  void advance(uint32_t ms) { now += ms; }
  uint32_t now = 1000;
};

class CManualTimerSource : public Gui::ITimerTickSource {
 public:
  bool startTimer(int32_t intervalMs) override;
  void stopTimer() override;
  bool running = false;
  int32_t interval = 0;
  int32_t starts = 0;
  int32_t stops = 0;
  bool failStart = false;
};

// Premultiplied BGRA of the offscreen bitmap at (x, y), row 0 on top.
uint32_t FramePixel(Gui::CFrame& frame, int32_t x, int32_t y);
// Packs a colour the way FramePixel reports an opaque one.
uint32_t OpaqueBgra(uint8_t r, uint8_t g, uint8_t b);
void FillFrame(Gui::CFrame& frame, uint32_t bgra);
// Writes the offscreen bitmap as PNG (for a person to look at).
bool SaveFramePng(Gui::CFrame& frame, const std::string& path);

}  // namespace ZovTest
