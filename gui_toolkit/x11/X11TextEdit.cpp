/*
 * Runs a single-line text field in a child window of the frame window. Keys and mouse events
 * change the text model, then draw() repaints the whole field into the surface and copies it to
 * the window. Positions all come from textX, which measures the text before an offset with the
 * selected font, so the font is set before the first draw. The scroll is brought up to date at the
 * start of each draw, and the caret, the selection and the text runs then share it. Callbacks that
 * close the field may delete the object, so the code returns right after them.
 */
#include "gui_toolkit/x11/X11TextEdit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/x11/X11Surface.h"

namespace Gui::X11 {
namespace {

constexpr ColorRGBA kSelectionBack{51, 153, 255, 255};
constexpr ColorRGBA kSelectionText{255, 255, 255, 255};
constexpr double kPadding = 1.0;  // pixels between the edge and the text

// The window has no transparency of its own, so a translucent control colour is painted at full
// strength.
ColorRGBA opaque(ColorRGBA c) {
  c.alpha = 255;
  return c;
}

}  // namespace

TextEdit::TextEdit(FrameWindow& frame, ITextEditCallback* callback)
    : frame_(frame), callback_(callback), model_(size_t(kNativeFieldMaxChars)) {
  const TextFieldGeometry g = ComputeTextFieldGeometry(*callback);
  fontHeight_ = std::max(g.fontHeight, 1);
  alignment_ = g.alignment;
  x_ = int(g.rect.left);
  y_ = int(g.rect.top);
  // X rejects a window of zero width or height, so an empty rectangle still gives a field of one
  // pixel.
  width_ = std::clamp(int(g.rect.right - g.rect.left), 1, int(kMaxSurfaceDimension));
  height_ = std::clamp(int(g.rect.bottom - g.rect.top), 1, int(kMaxSurfaceDimension));
  const char* text = callback->getText();
  model_.setText(text != nullptr ? text : "");

  // Without a live frame window_ stays 0 and there is no surface: getText still answers from the
  // model, setText returns false and draw does nothing.
  if (!frame.alive()) return;
  Connection& c = frame.connection();
  Display* d = c.display();
  XSetWindowAttributes attributes{};
  // With no background the server leaves new areas unpainted, so no plain colour flashes up before
  // draw fills the field.
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          Button1MotionMask | FocusChangeMask | StructureNotifyMask;
  window_ = XCreateWindow(d, frame.window(), x_, y_, unsigned(width_), unsigned(height_), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  c.registerWindow(window_, this);
  XDefineCursor(d, window_, c.cursor(Connection::kTextCursor));
  if (c.inputMethod() != nullptr) {
    XIC ic = XCreateIC(static_cast<XIM>(c.inputMethod()), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                       XNClientWindow, window_, XNFocusWindow, window_, nullptr);
    if (ic != nullptr) {
      // The input method may need event types beyond the field's own; they are added to the mask,
      // not put in its place.
      long mask = 0;
      XGetICValues(ic, XNFilterEvents, &mask, nullptr);
      XSelectInput(d, window_, attributes.event_mask | mask);
      XSetICFocus(ic);
      inputContext_ = ic;
    }
  }
  surface_ = std::make_unique<Surface>(c, window_, width_, height_);
  PixelBuffer b = surface_->buffer();
  if (b.isUsable()) graphics_.attachImage(b);
  selectFont();
  // X refuses the keyboard focus to a window that is not viewable, so the window is mapped before
  // the focus is asked for.
  XMapRaised(d, window_);
  XSync(d, False);
  frame.focusWindow(window_);
  frame.setFocusHolder(this);
  draw();
}

TextEdit::~TextEdit() {
  *alive_ = false;
  // The frame must not keep a pointer to a deleted field.
  if (frame_.focusHolder() == this) frame_.setFocusHolder(nullptr);
  // 0 means that the window was never made or that DestroyNotify has already reported its end.
  if (window_ == 0) return;
  Connection& c = frame_.connection();
  c.unregisterWindow(window_);
  if (inputContext_ != nullptr) XDestroyIC(static_cast<XIC>(inputContext_));
  surface_.reset();
  if (frame_.alive()) {
    XDestroyWindow(c.display(), window_);
    // The keyboard goes back to the frame window.
    frame_.focusWindow(frame_.window());
    XFlush(c.display());
  }
}

void TextEdit::selectFont() {
  CFontDesc* font = DefaultFont();
  font->setFaceSelect(0);
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  font->getFaceData(data, length);
  graphics_.setFont(font->getFaceName(), data, int32_t(length), double(fontHeight_), 1, 0.0);
  graphics_.setTextAlignment(0, 1);
}

const char* TextEdit::getText() {
  // The copy keeps the returned pointer valid while the model is edited; it lasts until the next
  // getText or the end of the field.
  textCopy_ = model_.text();
  return textCopy_.c_str();
}

bool TextEdit::setText(const char* text) {
  if (window_ == 0 || text == nullptr) return false;
  model_.setText(text);
  scroll_ = 0.0;
  draw();
  return true;
}

// Pixel position of the boundary at a byte offset, scroll included. In a field 80 wide, a text 30
// wide starts at 80 - 1 - 30 = 49 with alignment 2, at 1 with alignment 0 and at 25 (centred) with
// other values.
double TextEdit::textX(size_t offset) {
  const std::string& t = model_.text();
  const std::string head = t.substr(0, std::min(offset, t.size()));
  const double total = graphics_.textWidth(t.c_str());
  double start = kPadding;
  if (alignment_ == 2)
    start = width_ - kPadding - total;
  else if (alignment_ != 0)
    start = (width_ - total) * 0.5;
  if (total > width_ - 2 * kPadding) start = kPadding;  // too long: scrolled, left-aligned
  return start - scroll_ + graphics_.textWidth(head.c_str());
}

// Measures at each character boundary, the end of the text included. With boundaries at 10, 18 and
// 26, x = 15 gives distances 5, 3 and 11 and so the second one. On a tie the earlier boundary
// stays; an empty text gives 0.
size_t TextEdit::offsetAt(int x) {
  // The boundary nearest to x.
  size_t best = 0;
  double bestDistance = 1e300;
  for (size_t o = 0;; o = model_.nextBoundary(o)) {
    const double d = std::fabs(textX(o) - x);
    if (d < bestDistance) {
      bestDistance = d;
      best = o;
    }
    if (o >= model_.text().size()) break;
  }
  return best;
}

void TextEdit::keepCaretVisible() {
  const double total = graphics_.textWidth(model_.text().c_str());
  if (total <= width_ - 2 * kPadding) {
    scroll_ = 0.0;
    return;
  }
  // textX already contains the current scroll, so the two corrections below are added to it and do
  // not replace it.
  const double cx = textX(model_.caret());
  if (cx < kPadding) scroll_ -= kPadding - cx;
  if (cx > width_ - kPadding - 1) scroll_ += cx - (width_ - kPadding - 1);
  // One pixel more than the text needs is allowed, for the caret after the last character. Width
  // 100 and text 150, caret at the end, unscrolled: cx is 151, the limit 98, so the scroll becomes
  // 53, which is also the maximum, 150 - 97.
  scroll_ = std::clamp(scroll_, 0.0, total - (width_ - 2 * kPadding - 1));
}

// The surface is made without sharing, so the buffer can be written here without calling
// aboutToWrite first.
void TextEdit::draw() {
  if (!surface_ || !surface_->ok() || !frame_.alive()) return;
  keepCaretVisible();
  const ColorRGBA back = opaque(callback_->getBackColor());
  const ColorRGBA fore = opaque(callback_->getFontColor());
  graphics_.setClipBox(0, 0, width_, height_);
  graphics_.clearAll(back.red, back.green, back.blue, 255);
  const double top = std::floor((height_ - fontHeight_) * 0.5);
  const std::string& t = model_.text();
  if (model_.hasSelection()) {
    const double a = textX(model_.selectionStart()), b = textX(model_.selectionEnd());
    graphics_.noLine();
    graphics_.setFillColor(kSelectionBack);
    graphics_.rectangle(std::floor(a), 0, std::ceil(b), height_);
  }
  // The text in three runs: before, inside and after the selection.
  const size_t s = model_.selectionStart(), e = model_.selectionEnd();
  // Offsets 1 and 3 in "hello" give "h", "el" and "lo". Each run is placed by measuring all the
  // text before it.
  const std::string runs[3] = {t.substr(0, s), t.substr(s, e - s), t.substr(e)};
  const size_t starts[3] = {0, s, e};
  for (int i = 0; i < 3; ++i) {
    if (runs[i].empty()) continue;
    graphics_.setFillColor(i == 1 ? kSelectionText : fore);
    graphics_.drawText(textX(starts[i]), top, runs[i].c_str(), true, 0.0, 0.0);
  }
  if (!model_.hasSelection()) {
    const double cx = std::floor(textX(model_.caret()));
    graphics_.noLine();
    graphics_.setFillColor(fore);
    graphics_.rectangle(cx, top, cx + 1, top + fontHeight_ + 1);
  }
  surface_->put(0, 0, width_, height_);
  XFlush(frame_.connection().display());
}

void TextEdit::lostFocus() {
  // The flag is set before the callback, so a focus change caused by closing is not reported a
  // second time. Return sets the same flag, so a commit is not followed by a loss of focus.
  if (closing_) return;
  closing_ = true;
  callback_->platformLooseFocus(false);  // may delete this
}

void TextEdit::focusTakenAway() { lostFocus(); }

void TextEdit::handleEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      // count tells how many Expose events still follow; draw repaints everything, so the last one
      // is enough.
      if (event.xexpose.count == 0) draw();
      break;
    case KeyPress: onKeyPress(event); break;
    case ButtonPress: {
      const XButtonEvent& b = event.xbutton;
      if (b.button != 1) break;
      frame_.focusWindow(window_);
      model_.setCaret(offsetAt(b.x), (b.state & ShiftMask) != 0);
      dragging_ = true;
      draw();
      break;
    }
    case MotionNotify:
      if (dragging_) {
        model_.setCaret(offsetAt(event.xmotion.x), true);
        draw();
      }
      break;
    case ButtonRelease:
      if (event.xbutton.button == 1) dragging_ = false;
      break;
    case FocusOut: {
      const XFocusChangeEvent& f = event.xfocus;
      // Grabs (a menu) and pointer-focus notes are no loss of focus.
      if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyPointer || f.detail == NotifyInferior)
        break;
      if (frame_.focusHolder() == this) frame_.setFocusHolder(nullptr);
      lostFocus();  // may delete this
      break;
    }
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) {
        frame_.connection().unregisterWindow(window_);
        // The server has already destroyed the window; with 0 here the destructor does not destroy
        // it again.
        window_ = 0;
      }
      break;
    default: break;
  }
}

void TextEdit::onKeyPress(XEvent& event) {
  XKeyEvent& k = event.xkey;
  char buffer[64];
  KeySym keysym = NoSymbol;
  int length = 0;
  if (inputContext_ != nullptr) {
    Status status = 0;
    length = Xutf8LookupString(static_cast<XIC>(inputContext_), &k, buffer, int(sizeof buffer) - 1, &keysym, &status);
    // On overflow the returned length is the size that would be needed, not the number of bytes in
    // the buffer.
    if (status == XBufferOverflow) length = 0;
    if (status != XLookupChars && status != XLookupBoth) length = 0;
    // An input method of a locale that cannot spell the character (the C
    // locale and é) gives the key symbol alone.
    // Some give it in the locale's own encoding rather than UTF-8; the key
    // symbol then says what it is.
    if (length > 0 && SanitiseUtf8(std::string(buffer, size_t(length))).size() != size_t(length)) length = 0;
    // The status still says XLookupBoth when the text was discarded above, so the key symbol
    // supplies the character.
    if (length == 0 && (status == XLookupKeySym || status == XLookupBoth))
      length = EncodeUtf8(CodePointForKeysym(keysym), buffer);
  } else {
    char latin[8];
    XLookupString(&k, latin, sizeof latin, &keysym, nullptr);
    length = EncodeUtf8(CodePointForKeysym(keysym), buffer);
  }
  const bool shift = (k.state & ShiftMask) != 0;
  const bool command = (k.state & (ControlMask | Mod1Mask)) != 0;
  switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
      if (!closing_) {
        closing_ = true;
        callback_->platformLooseFocus(true);  // may delete this
      }
      return;
    case XK_Tab:
    case XK_ISO_Left_Tab: {
      // closing_ stays unset here: the control decides what Tab does, and a later loss of focus is
      // still reported.
      KeyRecord r;
      r.virt = VKEY_TAB;
      r.modifier = shift ? kKeyModifierShift : 0;
      callback_->platformKeyDown(r);  // may delete this
      return;
    }
    case XK_BackSpace: model_.backspace(); break;
    case XK_Delete:
    case XK_KP_Delete: model_.deleteForward(); break;
    case XK_Left:
    case XK_KP_Left: model_.left(shift); break;
    case XK_Right:
    case XK_KP_Right: model_.right(shift); break;
    case XK_Home:
    case XK_KP_Home: model_.home(shift); break;
    case XK_End:
    case XK_KP_End: model_.end(shift); break;
    default:
      // Keys without text, such as Shift alone, and Ctrl or Alt combinations change nothing and
      // need no redraw.
      if (length <= 0 || command) return;
      model_.type(std::string(buffer, size_t(length)));
      break;
  }
  draw();
}

// Returns 1 for a key the field takes and -1 for one it leaves to the caller.
int32_t TextEdit::onKeyDown(const KeyRecord& key) {
  // Keys the host handed to the editor while the field is open (hosts
  // that keep the keyboard focus themselves).
  const bool shift = (key.modifier & kKeyModifierShift) != 0;
  switch (key.virt) {
    case VKEY_RETURN: {
      if (!closing_) {
        closing_ = true;
        callback_->platformLooseFocus(true);  // may delete this
      }
      return 1;
    }
    case VKEY_TAB: return -1;
    // These keys do nothing in a single line but count as taken, so the caller is not told to use
    // them elsewhere.
    case VKEY_ESCAPE:
    case VKEY_UP:
    case VKEY_DOWN:
    case VKEY_PAGEUP:
    case VKEY_PAGEDOWN:
    case VKEY_CLEAR: return 1;
    case VKEY_LEFT: model_.left(shift); break;
    case VKEY_RIGHT: model_.right(shift); break;
    case VKEY_HOME: model_.home(shift); break;
    case VKEY_END: model_.end(shift); break;
    case VKEY_BACK: model_.backspace(); break;
    case VKEY_DELETE: model_.deleteForward(); break;
    default: {
      if (key.character < 0x20 || key.modifier & (kKeyModifierAlt | kKeyModifierControl)) return -1;
      char utf8[5] = {};
      // One character takes up to four bytes: U+00E9 becomes C3 A9 and n is 2.
      const int n = EncodeUtf8(uint32_t(key.character), utf8);
      if (n == 0) return -1;
      model_.type(std::string(utf8, size_t(n)));
      break;
    }
  }
  draw();
  return 1;
}

// Answers by the key alone: Tab gives -1 as in onKeyDown, other virtual keys and printable
// characters give 1.
int32_t TextEdit::onKeyUp(const KeyRecord& key) {
  if (key.virt == VKEY_TAB) return -1;
  return key.virt != 0 || key.character >= 0x20 ? 1 : -1;
}

}  // namespace Gui::X11
