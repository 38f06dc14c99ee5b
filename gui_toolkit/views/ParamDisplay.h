#pragma once
// CParamDisplay: a control that shows its value as one line of text in a
// box (background bitmap or colour, frame or 3-D edges, text in a font,
// colour and alignment, optionally with a one-pixel shadow). The text comes
// from a value-to-text callback (the one with user data wins), else "%2.2f".
// drawText offers the same box and text to subclasses for any text: the text
// edit, the option menu and CTextLabel draw through it.
//
// CTextLabel: a display whose text is given, not computed.
//
// Style bits: ControlStyles.h. Colour, alignment, style and face setters mark
// the display dirty only on a real change; setFont always does.
//
// Threads: GUI thread (drawing under the editor lock, like the value).
#include <cstdint>
#include <string>

#include "gui_toolkit/views/Control.h"
#include "gui_toolkit/views/ControlStyles.h"

namespace Gui {

class CFontDesc;

using PlainValueToText = void (*)(float value, char* text);
using ValueToText = void (*)(float value, char* text, void* userData);
using TextToValue = void (*)(const char* text, float& value, void* userData);

class CParamDisplay : public CControl {
 public:
  CParamDisplay(const ViewRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr, uint32_t style = 0);
  CParamDisplay(const CParamDisplay& other);

  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CParamDisplay(*this); }
  const char* getClassName() const override { return "CParamDisplay"; }

  virtual void setFont(CFontDesc* font, int32_t size);
  virtual void setFontColor(ColorRGBA colour);
  virtual void setBackColor(ColorRGBA colour);
  virtual void setFrameColor(ColorRGBA colour);
  virtual void setShadowColor(ColorRGBA colour);
  virtual void setHorizontalAlignment(int32_t alignment);
  virtual void setValueToTextCallback(ValueToText callback, void* userData);
  virtual void setPlainValueToTextCallback(PlainValueToText callback) { plainValueToText_ = callback; }
  virtual void setTextToValueCallback(TextToValue callback) { textToValue_ = callback; }
  virtual void setStyle(uint32_t style);
  virtual void setFontFace(int32_t face);
  virtual void setShadowColorMode(bool mode) { shadowColorMode_ = mode; }

  CFontDesc* getFont() const { return font_; }
  int32_t getFontSize() const { return fontSize_; }
  int32_t getFontFace() const { return fontFace_; }
  ColorRGBA getFontColor() const { return fontColor_; }
  ColorRGBA getBackColor() const { return backColor_; }
  ColorRGBA getFrameColor() const { return frameColor_; }
  ColorRGBA getShadowColor() const { return shadowColor_; }
  int32_t getHorizontalAlignment() const { return horizontalAlignment_; }
  uint32_t getStyle() const { return style_; }
  bool getShadowColorMode() const { return shadowColorMode_; }
  void* getUserData() const { return userData_; }

  // The box and the text; `bitmap` in place of the background when given.
  // Marks the display clean.
  void drawText(CDrawContext* context, const char* text, CBitmap* bitmap = nullptr);

 protected:
  // The text of the value (callbacks or "%2.2f"), at most 255 characters.
  void valueText(char (&text)[256]) const;

  PlainValueToText plainValueToText_ = nullptr;
  ValueToText valueToText_ = nullptr;
  TextToValue textToValue_ = nullptr;
  void* userData_ = nullptr;

 private:
  void drawBox(CDrawContext* context, CBitmap* bitmap);
  void drawTextLine(CDrawContext* context, const char* text);

  int32_t horizontalAlignment_ = 1;
  uint32_t style_;
  CFontDesc* font_;
  int32_t fontFace_ = 0;
  ColorRGBA fontColor_{255, 255, 255, 255};
  ColorRGBA backColor_{0, 0, 0, 255};
  ColorRGBA frameColor_{0, 0, 0, 255};
  ColorRGBA shadowColor_{255, 0, 0, 255};
  bool shadowColorMode_ = true;
  int32_t fontSize_ = 10;
};

class CTextLabel : public CParamDisplay {
 public:
  CTextLabel(const ViewRect& size, const char* text = nullptr, CBitmap* background = nullptr, uint32_t style = 0);
  CTextLabel(const CTextLabel& other);

  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CTextLabel(*this); }
  const char* getClassName() const override { return "CTextLabel"; }

  // Null keeps the text; any length is held whole. Marks the label dirty.
  virtual void setText(const char* text);
  virtual const char* getText() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace Gui
