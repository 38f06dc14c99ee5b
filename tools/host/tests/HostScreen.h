#pragma once
// Our hosts' windows as a user meets them, for the tests that run zov-host
// and zov-aax-host as programs: the host process (its output into a file,
// ended when the test ends), and the X side (finding the host's window by
// the host's process id, pointer and key input through xdotool, pictures of
// what the window shows). The waits are deadlines on events.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_toolkit/graphics/Geometry.h"
#include "tools/host/HostWindow.h"

// Last: Xlib's macros (None, Bool, Status, ...) would clash with the names above.
#include <X11/Xlib.h>

extern char** environ;

namespace HostScreen {

using Clock = std::chrono::steady_clock;
using ZovHost::WindowImage;

// Waits are deadlines, generous for the sanitizer builds; polls are short.
constexpr auto kWindowDeadline = std::chrono::seconds(60);
constexpr auto kRepaintDeadline = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(25);

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int centreX() const { return (left + right) / 2; }
  int centreY() const { return (top + bottom) / 2; }
};

inline Box ToBox(const ViewRect& r, double dx = 0, double dy = 0) {
  return Box{int(r.left + dx), int(r.top + dy), int(r.right + dx), int(r.bottom + dy)};
}

// Sums over a box of the picture.
struct Tally {
  double light = 0;  // mean brightness, 0..765
  double blue = 0;   // mean of blue minus red: the lit page button's tint
  int green = 0;     // pixels of the goniometer's green
  int orange = 0;    // pixels of the displays' amber scale labels
};

inline Tally Count(const WindowImage& image, const Box& b) {
  Tally t;
  long n = 0;
  for (int y = std::max(b.top, 0); y < std::min(b.bottom, image.height); ++y)
    for (int x = std::max(b.left, 0); x < std::min(b.right, image.width); ++x, ++n) {
      const int v = int(image.at(x, y)), r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, bl = v & 0xFF;
      t.light += r + g + bl;
      t.blue += bl - r;
      t.green += g > r + 40 && g > bl + 40;
      t.orange += r > 60 && r > bl + 30;
    }
  if (n > 0) {
    t.light /= double(n);
    t.blue /= double(n);
  }
  return t;
}

// Runs a program with its output into a file; the destructor ends it
// (SIGKILL) if it still runs, so that no host outlives a failed test.
class Child {
 public:
  // `env` entries ("NAME=value") replace or add to this process's own.
  bool start(const std::vector<std::string>& args, const std::string& log, const std::vector<std::string>& env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries(env);
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
        entries.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) pid_ = -1;
    return pid_ > 0;
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = status;
      return false;
    }
    return true;
  }
  // Sends the signal and waits for the end; the wait status, or -1 past the
  // deadline.
  int stop(int signal, std::chrono::seconds deadline) {
    if (pid_ > 0) kill(pid_, signal);
    const auto end = Clock::now() + deadline;
    while (running() && Clock::now() < end) std::this_thread::sleep_for(kPoll);
    return pid_ > 0 ? -1 : status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A program's standard output, or "" when it fails.
inline std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, f) != nullptr) out += buf;
    const int s = pclose(f);
    if (status != nullptr) *status = s;
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The X side of the test: finds the host's window by the host's process id
// (xdotool), clicks into it (xdotool) and reads what it shows.
class XScreen {
 public:
  XScreen() {
    XSetErrorHandler(IgnoreXErrors);
    display_ = XOpenDisplay(nullptr);
  }
  ~XScreen() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // The host's top-level window, once it is shown at the editor's size with
  // the editor's window inside; 0 when the host ends or the deadline passes
  // first.
  unsigned long findHostWindow(Child& host, int width, int height) {
    const std::string search =
        "xdotool search --all --pid " + std::to_string(host.pid()) + " --name '^zov-(aax-)?host: '";
    for (const auto end = Clock::now() + kWindowDeadline; Clock::now() < end && host.running();) {
      std::istringstream ids(Output(search + " 2>/dev/null"));
      unsigned long id = 0;
      while (ids >> id) {
        if (shownWithChild(id, width, height)) return id;
      }
      std::this_thread::sleep_for(kPoll);
    }
    return 0;
  }

  // Moves the window to the screen's far corner, on top: other tests' windows
  // open at the top left corner and must not cover the editor.
  void moveAside(unsigned long window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a)) return;
    Screen* s = DefaultScreenOfDisplay(display_);
    XMoveWindow(display_, window, std::max(0, WidthOfScreen(s) - a.width - 8),
                std::max(0, HeightOfScreen(s) - a.height - 8));
    XRaiseWindow(display_, window);
    XSync(display_, False);
  }

  // A left click at (x, y) of the window.
  bool click(unsigned long window, int x, int y) {
    return run("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
               " click 1");
  }

  // One wheel notch at (x, y) of the window, up (away from the user) or down.
  bool wheel(unsigned long window, int x, int y, bool up) {
    return run("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
               (up ? " click 4" : " click 5"));
  }
  // Two left clicks at (x, y), well within the double-click time.
  bool doubleClick(unsigned long window, int x, int y) {
    return run("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
               " click --repeat 2 --delay 60 1");
  }
  // Types plain text (letters, digits, spaces, '-', '.') into whatever has
  // the keyboard, then presses the keys named (xdotool's names: "Return").
  bool type(const std::string& text) { return run("type --delay 20 -- '" + text + "'"); }
  bool keys(const std::string& names) { return run("key --delay 40 " + names); }

  // The windows the parent holds now that are shown.
  std::vector<unsigned long> shownChildren(unsigned long parent) {
    std::vector<unsigned long> out;
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) out.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return out;
  }
  unsigned long root() const { return DefaultRootWindow(display_); }
  // Until a shown window that `before` did not hold appears in the parent
  // (an edit field, a pop-up menu): that window, or 0 when the host ends or
  // the deadline passes first.
  unsigned long waitForNewWindow(Child& host, unsigned long parent, const std::vector<unsigned long>& before) {
    for (const auto end = Clock::now() + kRepaintDeadline; Clock::now() < end && host.running();) {
      for (unsigned long w : shownChildren(parent))
        if (std::find(before.begin(), before.end(), w) == before.end()) return w;
      std::this_thread::sleep_for(kPoll);
    }
    return 0;
  }
  // Until the keyboard focus is the window (keys typed then reach it).
  bool waitForFocus(Child& host, unsigned long window) {
    for (const auto end = Clock::now() + kRepaintDeadline; Clock::now() < end && host.running();) {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display_, &focus, &revert);
      if (focus == window) return true;
      std::this_thread::sleep_for(kPoll);
    }
    return false;
  }

  // Grabs the window until `shows` holds, the host ends or the deadline
  // passes; the last picture is left in `image` either way.
  bool waitFor(Child& host, unsigned long window, WindowImage& image,
               const std::function<bool(const WindowImage&)>& shows) {
    for (const auto end = Clock::now() + kRepaintDeadline;;) {
      const bool grabbed = ZovHost::GrabWindow(display_, window, image);
      if (grabbed && shows(image)) return true;
      if (Clock::now() >= end || !host.running()) return false;
      std::this_thread::sleep_for(kPoll);
    }
  }

 private:
  bool shownWithChild(unsigned long id, int width, int height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, id, &a) || a.map_state != IsViewable || a.width != width || a.height != height)
      return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, id, &root, &parent, &children, &count)) return false;
    // The editor's window is there and shown (input before that goes to
    // the host's window underneath).
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
      XWindowAttributes c{};
      shown = XGetWindowAttributes(display_, children[i], &c) && c.map_state == IsViewable;
    }
    if (children != nullptr) XFree(children);
    return shown;
  }

  bool run(const std::string& xdotool) {
    int status = -1;
    Output("xdotool " + xdotool, &status);
    return status == 0;
  }

  Display* display_ = nullptr;
};

}  // namespace HostScreen
