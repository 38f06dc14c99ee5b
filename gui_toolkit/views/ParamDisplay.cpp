/*
 * Paints a control as one line of text inside a box. draw makes the text from the control's value
 * through valueText, while drawText takes it from the caller, which is how CTextLabel paints; both
 * then run drawBox before drawTextLine so that the text lies on top. Style bits can switch off the
 * frame, the text or the whole painting. Painting clears the dirty mark that the setters leave.
 */
#include "gui_toolkit/views/ParamDisplay.h"

#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/ControlMath.h"

namespace Gui {

CParamDisplay::CParamDisplay(const ViewRect& size, CFrame* frame, CBitmap* background, uint32_t style)
    : CControl(size, frame, nullptr, 0, background), style_(style), font_(DefaultFont()) {
  if (style_ & kNoDrawStyle) setDirty(false);
}

CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other),
      plainValueToText_(other.plainValueToText_),
      valueToText_(other.valueToText_),
      textToValue_(other.textToValue_),
      userData_(other.userData_),
      horizontalAlignment_(other.horizontalAlignment_),
      style_(other.style_),
      font_(other.font_),
      fontFace_(other.fontFace_),
      fontColor_(other.fontColor_),
      backColor_(other.backColor_),
      frameColor_(other.frameColor_),
      shadowColor_(other.shadowColor_),
      shadowColorMode_(other.shadowColorMode_),
      fontSize_(other.fontSize_) {}

// The font is kept as a bare pointer with no reference taken here, and copies of the display share
// it, so it must outlive them all.
void CParamDisplay::setFont(CFontDesc* font, int32_t size) {
  setDirty(true);
  font_ = font;
  fontSize_ = size;
}

void CParamDisplay::setFontColor(ColorRGBA c) {
  if (!(c == fontColor_)) setDirty(true);
  fontColor_ = c;
}

void CParamDisplay::setBackColor(ColorRGBA c) {
  if (!(c == backColor_)) setDirty(true);
  backColor_ = c;
}

void CParamDisplay::setFrameColor(ColorRGBA c) {
  if (!(c == frameColor_)) setDirty(true);
  frameColor_ = c;
}

void CParamDisplay::setShadowColor(ColorRGBA c) {
  if (!(c == shadowColor_)) setDirty(true);
  shadowColor_ = c;
}

void CParamDisplay::setHorizontalAlignment(int32_t alignment) {
  if (alignment != horizontalAlignment_) setDirty(true);
  horizontalAlignment_ = alignment;
}

void CParamDisplay::setValueToTextCallback(ValueToText callback, void* userData) {
  valueToText_ = callback;
  userData_ = userData;
}

void CParamDisplay::setStyle(uint32_t style) {
  if (style == style_) return;
  style_ = style;
  setDirty(true);
}

void CParamDisplay::setFontFace(int32_t face) {
  if (face != fontFace_) setDirty(true);
  fontFace_ = face;
}

// The buffer starts zeroed, so a callback that writes nothing gives an empty line. Callbacks are
// not told the size and must stay within 256 bytes; the last byte is then zeroed to end a text
// that fills the buffer.
void CParamDisplay::valueText(char (&text)[256]) const {
  std::memset(text, 0, sizeof(text));
  const float v = getValue();
  if (valueToText_)
    valueToText_(v, text, userData_);
  else if (plainValueToText_)
    plainValueToText_(v, text);
  else
    FormatDisplayValue(valueAsDouble(), text);
  text[255] = 0;
}

void CParamDisplay::draw(CDrawContext* context) {
  setDirty(false);
  char text[256];
  valueText(text);
  // Cleared again because a callback run by valueText may have marked the view dirty, which would
  // ask for another draw.
  setDirty(false);
  if (style_ & kNoDrawStyle) return;
  drawBox(context, background_);
  drawTextLine(context, text);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* bitmap) {
  setDirty(false);
  if (style_ & kNoDrawStyle) return;
  drawBox(context, bitmap ? bitmap : background_);
  drawTextLine(context, text);
}

void CParamDisplay::drawBox(CDrawContext* c, CBitmap* bitmap) {
  if (bitmap) {
    if (transparency_)
      bitmap->drawDefault(c, viewSize_, getBackgroundOffset());
    else
      bitmap->draw(c, viewSize_, getBackgroundOffset());
  } else if (!transparency_) {
    c->setFillColor(backColor_);
    c->drawRect(viewSize_, kShapeFill);
    // The plain outline goes only with a colour fill, and 3-D edges replace it.
    if (!(style_ & (kNoFrame | k3DOut | k3DIn))) {
      c->setLineWidth(1.0);
      c->setFrameColor(frameColor_);
      c->drawRect(viewSize_, kShapeStroke);
    }
  }
  // Two strokes of two sides each make the edges. For a view of (0, 0, 100, 20) the first runs
  // (0,20), (0,1), (99,1) and the second (99,1), (99,20), (0,20). Swapping the two colours turns a
  // raised box into a sunken one; k3DIn wins when both bits are set.
  if (style_ & (k3DIn | k3DOut)) {
    const double l = viewSize_.left, t = viewSize_.top, r = viewSize_.right, b = viewSize_.bottom;
    const bool in = (style_ & k3DIn) != 0;
    c->setLineWidth(1.0);
    c->setFrameColor(in ? backColor_ : frameColor_);
    c->moveTo({l, b});
    c->lineTo({l, t + 1});
    c->lineTo({r - 1, t + 1});
    c->setFrameColor(in ? frameColor_ : backColor_);
    c->moveTo({r - 1, t + 1});
    c->lineTo({r - 1, b});
    c->lineTo({l, b});
  }
}

void CParamDisplay::drawTextLine(CDrawContext* c, const char* text) {
  if ((style_ & kNoTextStyle) || !text || !*text) return;
  // Text may be wider than the view, so it is clipped to it, and the caller's clip is put back at
  // the end for whatever is drawn next.
  const ViewRect saved = c->getClipRect();
  ViewRect clip = viewSize_;
  clip.bound(saved);
  c->setClipRect(clip);
  c->setFont(font_, double(fontSize_), fontFace_);
  if (style_ & kShadowText) {
    c->setFontColor(shadowColor_);
    ViewRect shadow = viewSize_;
    // The shadow is the same text one unit right and down, drawn first so that the real text
    // covers it.
    shadow.offset({1, 1});
    c->drawString(text, shadow, !shadowColorMode_, horizontalAlignment_);
  }
  c->setFontColor(fontColor_);
  c->drawString(text, viewSize_, true, horizontalAlignment_);
  c->setClipRect(saved);
}

bool CParamDisplay::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "CParamDisplay") == 0) || CControl::isTypeOf(name);
}

CTextLabel::CTextLabel(const ViewRect& size, const char* text, CBitmap* background, uint32_t style)
    : CParamDisplay(size, nullptr, background, style) {
  if (text) text_ = text;
  setDirty(true);
}

CTextLabel::CTextLabel(const CTextLabel& other) : CParamDisplay(other), text_(other.text_) {}

void CTextLabel::setText(const char* text) {
  if (text) text_ = text;
  setDirty(true);
}

// The label's own text bypasses valueText, so value-to-text callbacks have no effect on it.
void CTextLabel::draw(CDrawContext* context) {
  drawText(context, text_.c_str(), nullptr);
  setDirty(false);
}

bool CTextLabel::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "CTextLabel") == 0) || CParamDisplay::isTypeOf(name);
}

}  // namespace Gui
