#include "gui_toolkit/graphics/FontDesc.h"

#include <cstdlib>
#include <cstring>

#include "gui_toolkit/graphics/ResourceArchive.h"

namespace Gui {

const char kRegularFontName[] = "LiberationSans-Regular.ttf";
const char kBoldFontName[] = "LiberationSans-Bold.ttf";

CFontDesc::~CFontDesc() { clear(); }

void CFontDesc::clear() {
  if (bold_.data != nullptr && !bold_.regularOwned) std::free(const_cast<uint8_t*>(bold_.data));
  if (regular_.data != nullptr) std::free(const_cast<uint8_t*>(regular_.data));
  regular_ = Face();
  bold_ = Face();
}

uint32_t CFontDesc::getFaceData(const uint8_t*& data, uint32_t& length) const {
  const Face& f = selected();
  data = f.data;
  length = f.length;
  return length;
}

const char* CFontDesc::getFaceName() const { return selected().fileName; }

namespace {

// A copy of the pack item in a buffer of our own (the item is released).
CFontDesc::Face CopyFace(Resource2Reader& reader, const char* name) {
  CFontDesc::Face face;
  uint32_t length = 0;
  void* item = reader.find(name, length);
  if (item == nullptr) return face;
  auto* buffer = static_cast<uint8_t*>(std::malloc(length > 0 ? length : 1));
  if (buffer != nullptr) {
    std::memcpy(buffer, item, length);
    face.data = buffer;
    face.length = length;
    face.fileName = name;
  }
  reader.release(item);
  return face;
}

}  // namespace

void CFontDesc::loadFromPack(const void* pack, uint32_t length, const char* regularName, const char* boldName) {
  clear();
  // A reader of its own rather than the process-wide front end: the first use
  // of the default font can happen while a bitmap is being loaded from the
  // open image pack, which must stay open.
  Resource2Reader reader(pack, length);
  regular_ = CopyFace(reader, regularName);
  regular_.regularOwned = regular_.data != nullptr;
  if (boldName == nullptr || std::strcmp(boldName, regularName) == 0) {
    bold_ = regular_;
  } else {
    bold_ = CopyFace(reader, boldName);
    bold_.regularOwned = false;
  }
}

}  // namespace Gui
