#pragma once
// CNullPlatformFrame: the headless platform frame. It has no window: update
// renders the frame into its offscreen bitmap, and everything the frame asks
// of the window is recorded for inspection (invalidated rectangles, cursor
// shapes, size changes). The live mouse state it reports is settable.
//
// It is what frames get when no platform factory is installed, so editors
// and views run without a window system (tests, the analyser's headless
// checks). The records are bounded (kMaxRecords entries each, older ones
// kept, later ones only counted) so a long-running headless frame does not
// grow.
//
// Threads: GUI thread, like every platform frame; the records are guarded by
// a mutex so a test may read them from another thread.
#include <cstdint>
#include <mutex>
#include <vector>

#include "gui_toolkit/views/PlatformFrame.h"

namespace Gui {

class CNullPlatformFrame : public IFrame {
 public:
  static constexpr size_t kMaxRecords = 4096;

  CNullPlatformFrame(CFrame* frame, const ViewRect& size, void* systemWindow);
  ~CNullPlatformFrame() override;

  bool getPosition(ViewPoint& out) override;
  bool setSize(const ViewRect& r) override;
  bool getSize(ViewRect& out) override;
  bool getCurrentMousePosition(ViewPoint& out) override;
  bool getCurrentMouseButtons(MouseButtons& out) override;
  bool setMouseCursor(int32_t cursor) override;
  bool invalidRect(const ViewRect& r) override;
  IOSTextEdit* createTextEdit(CFrame*, ITextEditCallback*, CView*) override { return nullptr; }
  IOSOptionMenu* createOptionMenu(CFrame*) override { return nullptr; }
  void* getSystemWindow() override { return nullptr; }
  void update() override;
  bool isShowing() override;

  // Test controls.
  // What isShowing answers (true at first); shown again after false, the
  // frame is marked wholly dirty, as a window system's platform frame does.
  void setShowing(bool showing);
  void setLiveMouse(const ViewPoint& position, MouseButtons buttons);
  // With false, getCurrentMouseButtons answers false (no live state).
  void setAnswersMouseButtons(bool answers);
  void setPosition(const ViewPoint& p);

  // Records.
  std::vector<ViewRect> invalidations() const;
  int64_t invalidationCount() const;
  std::vector<int32_t> cursors() const;
  std::vector<ViewRect> sizeRequests() const;
  int64_t updateCount() const;
  int32_t currentCursor() const;
  void clearRecords();

  CFrame* frame() const { return frame_; }
  void* parentWindow() const { return parentWindow_; }

 private:
  CFrame* frame_;  // not counted: the frame owns this object
  void* parentWindow_;
  mutable std::mutex mutex_;
  ViewRect size_;
  ViewPoint position_;
  ViewPoint mousePosition_;
  MouseButtons mouseButtons_ = 0;
  bool answersButtons_ = true;
  bool showing_ = true;
  int32_t cursor_ = 0;
  std::vector<ViewRect> invalidations_;
  int64_t invalidationCount_ = 0;
  std::vector<int32_t> cursors_;
  std::vector<ViewRect> sizeRequests_;
  int64_t updateCount_ = 0;
};

}  // namespace Gui
