#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

// Kept apart from FontDesc.cpp: this is the one place that needs the linked
// font pack, so tools that draw with fonts of their own need no pack.

namespace Gui {

namespace {

// The font lives until the program ends or the module that holds it is
// unloaded (a host may load and unload a plug-in module many times): the
// holder's static destructor drops the reference made here.
struct DefaultFontHolder {
  DefaultFontHolder() : font(new CFontDesc()) {
    font->setSize(12.0);
    font->setFaceSelect(0);
    font->setGlyphRendering(2);
    const ResourcePackData pack = FontPack();
    font->loadFromPack(pack.data, pack.length, kRegularFontName, kBoldFontName);
  }
  ~DefaultFontHolder() { font->release(); }
  DefaultFontHolder(const DefaultFontHolder&) = delete;
  DefaultFontHolder& operator=(const DefaultFontHolder&) = delete;
  CFontDesc* const font;
};

}  // namespace

CFontDesc* DefaultFont() {
  static DefaultFontHolder holder;
  return holder.font;
}

}  // namespace Gui
