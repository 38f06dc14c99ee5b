// CFrameX11: the X11 platform frame of a CFrame (the IFrame of
// PlatformFrame.h). It owns the frame's FrameWindow (a child of the host's
// window on the editor's own connection), turns the window's input into the
// frame's calls in frame coordinates, paints from the frame's offscreen
// bitmap, and makes the native edit field (TextEdit) and pop-up menu
// (PopupMenu) on that window.
//
// InstallPlatformFrameFactory() makes every new CFrame get one; the plug-in
// module does it at load (X11PlatformFrameInstall.cpp, linked whole).
// Where the window cannot be made (no display, a parent that is not a
// window) the object still exists and answers false where it needs the
// window, as the frame expects of a platform frame.
//
// Threads: GUI thread only.
#pragma once

#include <memory>

#include "gui_toolkit/views/NativeMenuModel.h"
#include "gui_toolkit/views/PlatformFrame.h"
#include "gui_toolkit/x11/X11FrameWindow.h"

namespace Gui {

class CDragContainer;

class CFrameX11 final : public IFrame, public X11::IFrameWindowClient {
 public:
  CFrameX11(CFrame* frame, const ViewRect& size, void* systemWindow);
  ~CFrameX11() override;

  bool getPosition(ViewPoint& out) override;
  bool setSize(const ViewRect& r) override;
  bool getSize(ViewRect& out) override;
  bool getCurrentMousePosition(ViewPoint& out) override;
  bool getCurrentMouseButtons(MouseButtons& out) override;
  bool setMouseCursor(int32_t cursor) override;
  bool invalidRect(const ViewRect& r) override;
  IOSTextEdit* createTextEdit(CFrame* frame, ITextEditCallback* callback, CView* control) override;
  IOSOptionMenu* createOptionMenu(CFrame* frame) override;
  void* getSystemWindow() override;
  void update() override;
  void takeKeyboardFocus() override;
  bool isShowing() override;
  PixelBuffer lendPixels(uint32_t width, uint32_t height) override;
  void aboutToDraw(const ViewRect& r) override;

  // Runs a pop-up menu whose top-left corner is at a screen point; the
  // chosen command or -1. Idle ticks of the framework's idle list go on
  // meanwhile.
  int32_t runMenu(const NativeMenu& menu, const ViewPoint& screen);

  X11::FrameWindow* window() const { return window_.get(); }

  // X11::IFrameWindowClient.
  int32_t windowMouseDown(ViewPoint where, MouseButtons buttons) override;
  void windowMouseUp(ViewPoint where, MouseButtons buttons) override;
  void windowMouseMoved(ViewPoint where, MouseButtons buttons) override;
  void windowMouseExited(ViewPoint where, MouseButtons buttons) override;
  void windowWheel(ViewPoint where, float distance, MouseButtons buttons) override;
  bool windowKeyDown(const KeyRecord& key) override;
  bool windowKeyUp(const KeyRecord& key) override;
  IOSBitmap* windowBitmap() override;
  bool windowDrag(X11::DragPhase phase, const X11::DropItems* items, ViewPoint where) override;
  void windowShownAgain() override;

 private:
  ViewPoint toFrame(ViewPoint p) const;
  void endDrag();

  class DropSource;
  CFrame* frame_;
  std::unique_ptr<X11::FrameWindow> window_;
  std::unique_ptr<DropSource> dropSource_;
  CDragContainer* drag_ = nullptr;  // the drag in progress, one reference
};

// Installs the factory that gives every new frame a CFrameX11 (idempotent).
void InstallX11PlatformFrameFactory();

}  // namespace Gui
