/*
 * Checks how a font description picks its regular and bold faces out of a pack built in memory,
 * and what it reports when a face or the pack is unusable. Pack builds the bytes, loadFromPack
 * reads them, setFaceSelect picks the face, and FaceBytes copies out what getFaceData reports so
 * that contents compare by value. The last test compares the shared default font with the font
 * files installed on the machine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/ResourceArchive.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

using namespace Gui;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Pack(const std::vector<ResourcePackWriter::Item>& items) {
  Bytes pack;
  std::string error;
  // ASSERT macros need a void function, so this one does not stop the test: after a failed build
  // the caller goes on with whatever pack holds.
  EXPECT_TRUE(ResourcePackWriter::Build(items, pack, error)) << error;
  return pack;
}

Bytes FaceBytes(const CFontDesc& f) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  f.getFaceData(data, length);
  return data ? Bytes(data, data + length) : Bytes();
}

}  // namespace

TEST(FontDesc, FaceSelectOneIsBoldEverythingElseRegular) {
  // The faces differ in both length and content, so a pointer from one paired with the length of
  // the other would show.
  const Bytes pack = Pack({{"r.ttf", Bytes(10, 'r')}, {"b.ttf", Bytes(7, 'b')}});
  CFontDesc f;
  f.loadFromPack(pack.data(), uint32_t(pack.size()), "r.ttf", "b.ttf");
  struct Case {
    int face;
    const char* name;
    Bytes bytes;
  } cases[] = {{1, "b.ttf", Bytes(7, 'b')},
               {0, "r.ttf", Bytes(10, 'r')},
               {2, "r.ttf", Bytes(10, 'r')},
               {-1, "r.ttf", Bytes(10, 'r')}};
  for (const Case& c : cases) {
    f.setFaceSelect(c.face);
    EXPECT_STREQ(f.getFaceName(), c.name) << c.face;
    EXPECT_EQ(FaceBytes(f), c.bytes) << c.face;
  }
  f.setSize(0.0);
  EXPECT_EQ(f.getSize(), 0.0);
}

TEST(FontDesc, SharedAndMissingFaces) {
  const Bytes pack = Pack({{"r.ttf", Bytes(10, 'r')}});
  {
    // Bold shares the regular bytes: freed once (the sanitizer build checks).
    CFontDesc shared;
    shared.loadFromPack(pack.data(), uint32_t(pack.size()), "r.ttf", nullptr);
    EXPECT_EQ(shared.bold().data, shared.regular().data);
    EXPECT_TRUE(shared.bold().regularOwned);
  }
  CFontDesc missing;
  missing.loadFromPack(pack.data(), uint32_t(pack.size()), "r.ttf", "b.ttf");
  missing.setFaceSelect(1);
  // Both outputs start with values no lookup would leave, which proves that a missing face still
  // overwrites them with null and 0.
  const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
  uint32_t length = 9;
  EXPECT_EQ(missing.getFaceData(data, length), 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  // A damaged pack: both faces empty.
  CFontDesc damaged;
  Bytes cut(pack.begin(), pack.begin() + 30);
  damaged.loadFromPack(cut.data(), uint32_t(cut.size()), "r.ttf", "b.ttf");
  EXPECT_EQ(damaged.regular().data, nullptr);
}

TEST(FontDesc, LoadingFacesLeavesTheOpenPackOpen) {
  const Bytes images = Pack({{"Background.png", Bytes(3, 1)}});
  const Bytes fonts = Pack({{"r.ttf", Bytes(10, 'r')}});
  ResourceArchive::open(images.data(), uint32_t(images.size()));
  CFontDesc f;
  f.loadFromPack(fonts.data(), uint32_t(fonts.size()), "r.ttf", nullptr);
  // Would fail if loading the fonts went through the archive's shared state and replaced the image
  // pack.
  EXPECT_TRUE(ResourceArchive::contains("Background.png"));
  ResourceArchive::close();
}

TEST(FontDesc, DefaultFontHoldsTheLinkedLiberationFaces) {
  CFontDesc* f = DefaultFont();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f, DefaultFont());
  EXPECT_EQ(f->getSize(), 12.0);
  EXPECT_EQ(f->getGlyphRendering(), 2);
  struct Case {
    int face;
    const char* name;
    const char* file;
  } cases[] = {{0, "LiberationSans-Regular.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
               {1, "LiberationSans-Bold.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"}};
  for (const Case& c : cases) {
    f->setFaceSelect(c.face);
    EXPECT_STREQ(f->getFaceName(), c.name);
    Bytes file;
    ASSERT_TRUE(ReadFileBytes(c.file, file));
    EXPECT_EQ(FaceBytes(*f), file) << c.name;
  }
  // DefaultFont hands out one shared object, so the bold face chosen last in the loop would
  // otherwise stay selected for later users.
  f->setFaceSelect(0);
}
