#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

// Kept apart from FontDesc.cpp: this is the one place that needs the linked
// font pack, so tools that draw with fonts of their own need no pack.

namespace Zazod {

CFontDesc* DefaultFont() {
  static CFontDesc* const font = [] {
    auto* f = new CFontDesc();
    f->setSize(12.0);
    f->setFaceSelect(0);
    f->setGlyphRendering(2);
    const ResourcePackData pack = FontPack();
    f->loadFromPack(pack.data, pack.length, kRegularFontName, kBoldFontName);
    return f;
  }();
  return font;
}

}  // namespace Zazod
