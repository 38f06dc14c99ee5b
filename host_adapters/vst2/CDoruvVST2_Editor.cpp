#include "host_adapters/vst2/CDoruvVST2_Editor.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace Doruv {

namespace {
HostKeyRecord toHostKey(const Vst2::VstKeyCode& key) {
  HostKeyRecord record;
  record.character = key.character;
  record.virtualKey = key.virt;
  record.modifiers = key.modifier;
  return record;
}

int16_t toRectCoordinate(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, 0, INT16_MAX)); }

// Xlib's default error handler ends the process, and a host may hand us a
// window id that is gone. While the shell talks to X it traps errors and
// puts the previous handler back afterwards.
thread_local bool tXError = false;
int trapError(Display*, XErrorEvent*) {
  tXError = true;
  return 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display(display) {
    tXError = false;
    previous = XSetErrorHandler(&trapError);
  }
  // Round trip so every error of the calls above has arrived.
  bool failed() {
    XSync(display, False);
    return tXError;
  }
  ~ErrorTrap() { XSetErrorHandler(previous); }

 private:
  Display* display;
  int (*previous)(Display*, XErrorEvent*) = nullptr;
};
}  // namespace

CDoruvVST2_Editor::CDoruvVST2_Editor(IPluginEditor* editor) : editor(editor) {}

CDoruvVST2_Editor::~CDoruvVST2_Editor() { close(); }

bool CDoruvVST2_Editor::getRect(Vst2::ERect** rect) {
  if (!rect) return false;
  int32_t width = 0;
  int32_t height = 0;
  if (editor) editor->getSize(width, height);
  rectangle.top = 0;
  rectangle.left = 0;
  rectangle.bottom = toRectCoordinate(height);
  rectangle.right = toRectCoordinate(width);
  *rect = &rectangle;
  return true;
}

bool CDoruvVST2_Editor::open(void* parent) {
  const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  if (parentWindow == 0) return false;
  if (childWindow) close();  // a host that opens twice gets one window

  int32_t width = 0;
  int32_t height = 0;
  if (editor) editor->getSize(width, height);
  width = std::max(width, 1);  // X refuses zero-sized windows
  height = std::max(height, 1);

  Display* connection = XOpenDisplay(nullptr);
  if (!connection) return false;
  Window child = 0;
  {
    ErrorTrap trap(connection);
    // The child's size and background only; everything it shows comes from
    // the editor's own window inside it.
    child = XCreateSimpleWindow(connection, parentWindow, 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, BlackPixel(connection, DefaultScreen(connection)));
    XMapWindow(connection, child);
    if (trap.failed()) child = 0;  // a parent id that is not a window
  }
  if (child == 0) {
    XCloseDisplay(connection);
    return false;
  }
  display = connection;
  childWindow = child;
  IdleList::instance().setTickSource(this);
  if (editor) editor->open(reinterpret_cast<void*>(static_cast<uintptr_t>(child)));
  XFlush(connection);
  return true;
}

void CDoruvVST2_Editor::close() {
  if (!childWindow) return;
  if (editor) editor->close();
  IdleList::instance().clearTickSource(this);
  auto* connection = static_cast<Display*>(display);
  {
    // The host may have destroyed its parent (and so our child) already.
    ErrorTrap trap(connection);
    XDestroyWindow(connection, childWindow);
    trap.failed();
  }
  XCloseDisplay(connection);
  display = nullptr;
  childWindow = 0;
}

void CDoruvVST2_Editor::idle() {
  // Linux hosts have no window-less timer to give us; their editor-idle call
  // (Ardour every 40 ms from its editor thread) is the idle list's tick.
  if (childWindow) IdleList::instance().onTimer();
}

bool CDoruvVST2_Editor::onKeyDown(const Vst2::VstKeyCode& key) { return editor && editor->onKeyDown(toHostKey(key)); }

bool CDoruvVST2_Editor::onKeyUp(const Vst2::VstKeyCode& key) { return editor && editor->onKeyUp(toHostKey(key)); }

bool CDoruvVST2_Editor::onWheel(float distance) { return editor && editor->onWheel(distance); }

}  // namespace Doruv
