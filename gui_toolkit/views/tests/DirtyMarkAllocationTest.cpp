// A dirty mark is what the audio and analysis threads hand over through: it
// must allocate nothing, also when the list is full or the view is nested.
#include <gtest/gtest.h>

#include "gui_toolkit/views/Frame.h"
#include "testing/AllocationCounter.h"

namespace {

TEST(DirtyMarkAllocation, SetDirtyAndAddDirtyRectAllocateNothing) {
  auto* frame = new Gui::CFrame(ViewRect(0, 0, 300, 200), nullptr, nullptr);
  auto* page = new Gui::CViewContainer(ViewRect(10, 10, 290, 190));
  auto* view = new Gui::CView(ViewRect(5, 5, 50, 50));
  page->addView(view);
  frame->addView(page);
  frame->renderWithNewContext();

  ZovTest::AllocationCounter counter;
  for (int i = 0; i < 100; ++i) {  // past the 64-entry list: the overflow path too
    view->setDirty(true);
    frame->addDirtyRect(ViewRect(i, 0, i + 0.5, 1));
  }
  EXPECT_EQ(counter.count(), 0);
  EXPECT_TRUE(frame->isFrameDirtyFlagSet());

  frame->removeAll(true);
  frame->release();
}

}  // namespace
