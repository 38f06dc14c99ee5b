// What a view gets with a drop: one text item, or the dropped files one by
// one, with the answers past the end and without any data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_toolkit/views/DragContainer.h"

namespace {

using namespace Gui;

// An empty string in files plays the unreadable file: getFileCount() still counts it, but
// getFile() refuses it just as it refuses an index out of range.
class FakeDrag : public IDragDataSource {
 public:
  bool getText(std::string& t) override {
    if (!hasText) return false;
    t = text;
    return true;
  }
  int32_t getFileCount() override { return int32_t(files.size()); }
  bool getFile(int32_t i, std::string& path) override {
    if (i < 0 || i >= int32_t(files.size()) || files[size_t(i)].empty()) return false;
    path = files[size_t(i)];
    return true;
  }
  bool hasText = false;
  std::string text;
  std::vector<std::string> files;
};

struct Item {
  std::string bytes;
  int32_t size;
  int32_t type;
};

// Takes first() and then next() for the given number of steps, not stopping at null, so a test can
// look past a gap or the end. Each item is copied at once and read up to its zero byte, so file
// paths need a terminator too.
std::vector<Item> Walk(CDragContainer& d, int steps) {
  std::vector<Item> out;
  for (int i = 0; i < steps; ++i) {
    // No expected value is -7, so an output left unwritten fails the checks made on it.
    int32_t size = -7, type = -7;
    const void* p = i == 0 ? d.first(size, type) : d.next(size, type);
    out.push_back({p ? std::string(static_cast<const char*>(p)) : "(null)", size, type});
  }
  return out;
}

TEST(DragContainer, TextIsOneItemWithItsTerminator) {
  FakeDrag src;
  src.hasText = true;
  src.text = "hello";
  src.files = {"/ignored"};  // text wins
  CDragContainer d(&src);
  EXPECT_EQ(d.getCount(), 1);
  EXPECT_EQ(d.getDataType(0), kDragTypeText);
  const auto items = Walk(d, 2);
  EXPECT_EQ(items[0].bytes, "hello");
  // Five letters plus the terminator.
  EXPECT_EQ(items[0].size, 6);
  EXPECT_EQ(items[0].type, kDragTypeText);
  EXPECT_EQ(items[1].bytes, "(null)");
  EXPECT_EQ(items[1].type, kDragTypeNone);
  // first() starts over.
  EXPECT_EQ(Walk(d, 1)[0].bytes, "hello");
}

TEST(DragContainer, FilesOneByOneAndUnreadableOnesSkipped) {
  FakeDrag src;
  // The e is written \x65 because a plain e after \xA9 would be read as another hex digit of that
  // escape.
  src.files = {"/a/one.fxPreset", "", "/c/thr\xC3\xA9\x65 x.wav"};
  CDragContainer d(&src);
  EXPECT_EQ(d.getCount(), 3);
  EXPECT_EQ(d.getDataType(0), kDragTypeFile);
  const auto items = Walk(d, 4);
  EXPECT_EQ(items[0].bytes, "/a/one.fxPreset");
  // The path's 15 characters alone: unlike text, the size leaves out the terminator.
  EXPECT_EQ(items[0].size, 15);
  EXPECT_EQ(items[0].type, kDragTypeFile);
  EXPECT_EQ(items[1].bytes, "(null)");  // unreadable: the walk goes on
  EXPECT_EQ(items[1].type, kDragTypeNone);
  EXPECT_EQ(items[2].bytes, "/c/thr\xC3\xA9\x65 x.wav");
  // Past the end looks the same as the unreadable file at step 1, so only getCount() tells a
  // caller when to stop.
  EXPECT_EQ(items[3].type, kDragTypeNone);
}

TEST(DragContainer, NothingToOfferAndNoSource) {
  FakeDrag empty;
  CDragContainer d(&empty);
  EXPECT_EQ(d.getCount(), 0);
  // Without text the type is file even when there are no files.
  EXPECT_EQ(d.getDataType(0), kDragTypeFile);
  EXPECT_EQ(Walk(d, 1)[0].type, kDragTypeNone);

  CDragContainer none(nullptr);
  EXPECT_EQ(none.getCount(), 0);
  EXPECT_EQ(none.getDataType(3), kDragTypeNoData);
  EXPECT_EQ(Walk(none, 1)[0].type, kDragTypeNoData);
}

}  // namespace
