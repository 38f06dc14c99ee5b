#pragma once
// IFrame: the platform side of a CFrame, the window that shows the frame's
// offscreen bitmap and delivers mouse and key events to it.
//
// The frame gets its platform frame from the process-wide factory
// (SetPlatformFrameFactory). The X11 window layer installs a factory that
// makes a child window of the host's window; without a factory the frame gets
// a CNullPlatformFrame (headless: it renders on update and records what the
// frame asks of the window). Nothing in gui_toolkit/views knows the window
// system.
//
// Contract for an implementation:
//   - Reference counted; the frame holds one reference and releases it in its
//     destructor, which must take the window down.
//   - update(): render now: frame->renderWithNewContext() (makes a draw
//     context on the frame's offscreen bitmap, runs the render pass, releases
//     the context). The render pass ends by calling invalidRect on each
//     rectangle it drew (overlapping ones joined, the frame rectangle after
//     a whole draw); the window then copies that part of the bitmap
//     (CFrame::getOffscreenBitmap) to the screen. The frame calls update
//     only when something is dirty, and its editor's idle pass at most at
//     the frame's present rate (CFrame::presentIfDue), and not while
//     isShowing() says the window cannot be seen. When the window can be
//     seen again after that, the platform frame marks the whole frame dirty
//     (CFrame::setDirty): the bitmap missed what changed meanwhile.
//   - Events go to the frame in frame coordinates (convert window pixels
//     with CFrame::windowToFramePoint): onMouseDown/Up/Moved/Exited,
//     onWheel, onKeyDown/Up.
//   - invalidRect, setMouseCursor, getCurrentMouse*: GUI thread.
//   - create() is called from inside the CFrame constructor, before the
//     frame's offscreen bitmap exists: do not render there.
#include <cstdint>

#include "gui_toolkit/graphics/BaseObject.h"
#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/graphics/Graphics2D.h"

namespace Gui {

class CFrame;
class CView;
class ITextEditCallback;
class IOSTextEdit;
class IOSOptionMenu;

// Cursor shapes of setMouseCursor.
enum : int32_t {
  kCursorDefault = 0,
  kCursorWait = 1,
  kCursorHSize = 2,
  kCursorVSize = 3,
  kCursorSizeAll = 4,
  kCursorNESWSize = 5,
  kCursorNWSESize = 6,
  kCursorCopy = 7,
  kCursorNotAllowed = 8,
  kCursorHand = 9,
};

class IFrame : public CBaseObject {
 public:
  // The window's top-left corner in screen pixels.
  virtual bool getPosition(ViewPoint& out) = 0;
  // Gives the window r's width and height, then invalidates r.
  virtual bool setSize(const ViewRect& r) = 0;
  // The window's rectangle (in its parent window).
  virtual bool getSize(ViewRect& out) = 0;
  // Live cursor position in frame coordinates.
  virtual bool getCurrentMousePosition(ViewPoint& out) = 0;
  // Buttons and modifiers held now (MouseButtons bits).
  virtual bool getCurrentMouseButtons(MouseButtons& out) = 0;
  // Shapes 0-9 (kCursor*).
  virtual bool setMouseCursor(int32_t cursor) = 0;
  // Marks r (frame coordinates) of the window for repainting.
  virtual bool invalidRect(const ViewRect& r) = 0;
  // A native edit field / pop-up menu on the window; null when unsupported.
  virtual IOSTextEdit* createTextEdit(CFrame* frame, ITextEditCallback* callback, CView* control) = 0;
  virtual IOSOptionMenu* createOptionMenu(CFrame* frame) = 0;
  // The frame's own native window, null when headless.
  virtual void* getSystemWindow() = 0;
  // Render now (see the banner).
  virtual void update() = 0;
  // Gives the window the keyboard focus (a dialog of ours opened in it);
  // nothing where there is no window.
  virtual void takeKeyboardFocus() {}
  // Whether anything of the window can be seen now (not hidden by the host,
  // not fully covered). A frame whose window cannot be seen renders and
  // presents nothing (CFrame::presentIfDue). Asked at most once per tick
  // that has something to present; a window system that cannot tell
  // answers true.
  virtual bool isShowing() { return true; }
  // Memory the window's picture is made of, for a frame of width x height
  // pixels (top-down BGRA), or an unusable buffer when the window has none
  // of that size. A frame that draws into it (CPlatformBitmap::adopt) gets
  // presents that copy nothing on our side: invalidRect only tells the
  // window what changed. Before writing into it the frame calls
  // aboutToDraw. The memory lives as long as the platform frame.
  virtual PixelBuffer lendPixels(uint32_t /*width*/, uint32_t /*height*/) { return {}; }
  // The frame is about to draw r (frame coordinates) into lent pixels: the
  // window makes sure the server has read what earlier presents of that
  // area sent.
  virtual void aboutToDraw(const ViewRect& /*r*/) {}
};

// Makes the platform frame of a new CFrame. May answer null (the frame then
// has no platform frame: it never renders and answers false where it needs
// the window).
class IPlatformFrameFactory {
 public:
  virtual IFrame* createPlatformFrame(CFrame* frame, const ViewRect& size, void* systemWindow) = 0;

 protected:
  ~IPlatformFrameFactory() = default;
};

// The factory every new frame uses; null restores the headless default.
// Install it before editors open (GUI thread); the factory must outlive the
// frames it made.
void SetPlatformFrameFactory(IPlatformFrameFactory* factory);
IPlatformFrameFactory* GetPlatformFrameFactory();

// Through the installed factory, or a CNullPlatformFrame without one.
IFrame* CreatePlatformFrame(CFrame* frame, const ViewRect& size, void* systemWindow);

}  // namespace Gui
