#pragma once
// Font descriptors: the two TrueType faces of one family held in memory (a
// regular and a bold face), a text size, the selected face and the glyph
// rendering mode text in this font is drawn with. A descriptor does not draw:
// the draw context writes size and face into it and hands the selected face's
// name and bytes to Graphics2D::setFont.
//
// The default font (DefaultFont()) is the one descriptor of the process: size
// 12, LCD sub-pixel rendering, Liberation Sans Regular and Bold from the font
// pack. Start-up and shut-down order is explicit: it is built on first use, so
// it exists before the first draw context or bitmap (whichever static
// initialiser asks first), and it is never destroyed, so no bitmap, draw
// context or glyph engine torn down at exit can outlive the face bytes it
// reads (the glyph engines read them in place).
//
// Threads: built once (first use, guarded by the C++ static-initialisation
// rule), then used by the GUI thread only; no lock.
#include <cstdint>

#include "gui_toolkit/graphics/BaseObject.h"

namespace Gui {

class CFontDesc : public CBaseObject {
 public:
  struct Face {
    const uint8_t* data = nullptr;  // whole TrueType file; null when absent
    uint32_t length = 0;
    const char* fileName = nullptr;  // constant text; the glyph engine's key
    bool regularOwned = false;       // data is the regular record's buffer
  };

  CFontDesc() = default;
  ~CFontDesc() override;
  CFontDesc(const CFontDesc&) = delete;
  CFontDesc& operator=(const CFontDesc&) = delete;

  void setSize(double size) { size_ = size; }
  double getSize() const { return size_; }
  void setFaceSelect(int32_t face) { faceSelect_ = face; }
  int32_t getFaceSelect() const { return faceSelect_; }
  int32_t getGlyphRendering() const { return glyphRendering_; }
  void setGlyphRendering(int32_t mode) { glyphRendering_ = mode; }

  // Data and length of the selected face (bold for face select 1, regular for
  // any other value); returns the length.
  uint32_t getFaceData(const uint8_t*& data, uint32_t& length) const;
  // The file name of the same face, so name and bytes always belong together.
  const char* getFaceName() const;

  // Copies the faces out of a font pack: regular and bold item names (bold
  // null or equal to regular: the bold face shares the regular bytes). A face
  // the pack lacks stays empty. Reads the pack with a reader of its own and
  // leaves the process-wide ResourceArchive alone.
  void loadFromPack(const void* pack, uint32_t length, const char* regularName, const char* boldName);

  const Face& regular() const { return regular_; }
  const Face& bold() const { return bold_; }

 private:
  void clear();
  const Face& selected() const { return faceSelect_ == 1 ? bold_ : regular_; }

  double size_ = 12.0;
  int32_t faceSelect_ = 0;
  Face regular_;
  Face bold_;
  int32_t glyphRendering_ = 2;
};

// Item names of the two faces in the font pack.
extern const char kRegularFontName[];
extern const char kBoldFontName[];

// The process-wide default font. Users keep the plain pointer; they neither
// retain nor release it.
CFontDesc* DefaultFont();

}  // namespace Gui
