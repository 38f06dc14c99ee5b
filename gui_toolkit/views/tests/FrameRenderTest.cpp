// Render passes of the frame: dirty-list rules, what a pass draws and where.
#include <gtest/gtest.h>

#include "gui_toolkit/views/NullPlatformFrame.h"
#include "gui_toolkit/views/tests/ViewFixtures.h"

namespace {

using Zazod::CFrame;
using ZovTest::CRecordingView;
using ZovTest::EventLog;

TEST(FrameRender, NewFrameDrawsWholeOnFirstPass) {
  auto* frame = new CFrame(ViewRect(0, 0, 100, 80), nullptr, nullptr);
  auto* view = new CRecordingView(ViewRect(10, 10, 30, 30), "A");
  view->fill = ColorRGBA(255, 0, 0, 255);
  frame->addView(view);
  frame->idle();
  EXPECT_EQ(view->drawCount.load(), 1);
  EXPECT_EQ(ZovTest::FramePixel(*frame, 20, 20), ZovTest::OpaqueBgra(255, 0, 0));
  EXPECT_EQ(ZovTest::FramePixel(*frame, 5, 5), ZovTest::OpaqueBgra(0, 0, 0));
  frame->removeAll(true);
  frame->release();
}

}  // namespace
