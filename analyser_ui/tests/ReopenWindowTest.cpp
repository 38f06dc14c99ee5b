// The editor in a real X11 window (the window layer installed, a host's
// top-level window as the parent) opened and closed a hundred times with
// every page shown and audio flowing: after the first opening neither the
// heap in use nor the X server's resources of this process (clients,
// windows, pixmaps, graphics contexts) grow, each opening makes the same
// resources, and the host's window is left without children.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "analyser_ui/tests/EditorSupport.h"
#include "gui_toolkit/x11/X11PlatformFrame.h"
#include "plugin_framework/WindowEvents.h"
#include "testing/HeapInUse.h"
#include "testing/XParentWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
// Xlib's macros clash with GoogleTest.
#undef None
#undef Bool
#undef Status
#undef True
#undef False

using namespace EditorTest;

namespace {

struct XUse {
  int clients = 0;
  long windows = 0, pixmaps = 0, gcs = 0;
  bool operator==(const XUse& o) const {
    return clients == o.clients && windows == o.windows && pixmaps == o.pixmaps && gcs == o.gcs;
  }
};

std::string Text(const XUse& u) {
  return std::to_string(u.clients) + " client(s), " + std::to_string(u.windows) + " window(s), " +
         std::to_string(u.pixmaps) + " pixmap(s), " + std::to_string(u.gcs) + " GC(s)";
}

// The server's resources of every client this process has open.
XUse ProcessXUse(Display* d) {
  XUse use;
  XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  // The two calls answer success differently: what they filled in counts.
  XResQueryClientIds(d, 1, &all, &count, &ids);
  if (ids == nullptr) return use;
  const Atom window = XInternAtom(d, "WINDOW", 0), pixmap = XInternAtom(d, "PIXMAP", 0), gc = XInternAtom(d, "GC", 0);
  for (long i = 0; i < count; ++i) {
    if (XResGetClientPid(&ids[i]) != getpid()) continue;
    ++use.clients;
    int types = 0;
    XResType* kinds = nullptr;
    XResQueryClientResources(d, ids[i].spec.client, &types, &kinds);
    if (kinds == nullptr) continue;
    for (int k = 0; k < types; ++k) {
      if (kinds[k].resource_type == window) use.windows += kinds[k].count;
      if (kinds[k].resource_type == pixmap) use.pixmaps += kinds[k].count;
      if (kinds[k].resource_type == gc) use.gcs += kinds[k].count;
    }
    XFree(kinds);
  }
  XResClientIdsDestroy(count, ids);
  return use;
}

unsigned ChildCount(Display* d, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  if (children) XFree(children);
  return n;
}

}  // namespace

TEST_F(EditorFixture, HundredOpeningsInAnX11WindowLeaveNothingBehind) {
  ZovTest::XParentWindow host(1100, 730);
  if (!host.ok()) GTEST_SKIP() << "no X display";
  int event = 0, error = 0;
  if (!XResQueryExtension(host.display(), &event, &error)) GTEST_SKIP() << "the X server has no X-Resource extension";
  Gui::InstallX11PlatformFrameFactory();
  XMapWindow(host.display(), host.window());
  XSync(host.display(), 0);

  const std::vector<float> s = Sine(440.0, 0.5, 2048);
  XUse open;
  auto cycle = [&] {
    editor_->open(host.id());
    for (int32_t page : {kPageSpectrum, kPageStereofield, kPageSystem, kPageRuriz}) {
      click(page);
      feed(s, s);
      Framework::DispatchWindowEvents(host.id());
      idle(2);
    }
    XSync(host.display(), 0);
    open = ProcessXUse(host.display());
    EXPECT_EQ(ChildCount(host.display(), host.window()), 1u);
    editor_->close();
    XSync(host.display(), 0);
    EXPECT_EQ(ChildCount(host.display(), host.window()), 0u);
  };
  const XUse before = ProcessXUse(host.display());
  cycle();
  const XUse firstOpen = open;
  EXPECT_GT(firstOpen.clients, before.clients) << "the editor's window has a connection of its own";
  EXPECT_GT(firstOpen.windows, before.windows) << Text(firstOpen);
  EXPECT_GT(firstOpen.gcs, before.gcs) << Text(firstOpen);
  const XUse closed = ProcessXUse(host.display());
  const size_t heap = ZovTest::HeapInUse();
  for (int n = 1; n < 100; ++n) {
    cycle();
    ASSERT_TRUE(open == firstOpen) << "opening " << n + 1 << ": " << Text(open) << ", the first: " << Text(firstOpen);
  }
  const XUse after = ProcessXUse(host.display());
  EXPECT_TRUE(after == closed) << "after 100: " << Text(after) << ", after the first: " << Text(closed);
  EXPECT_TRUE(closed == before) << "closed: " << Text(closed) << ", before: " << Text(before);
  const size_t heapAfter = ZovTest::HeapInUse();
  EXPECT_LE(heapAfter, heap + ZovTest::kHeapSlack)
      << "heap in use after the first opening " << heap << ", after 100 " << heapAfter;
}
