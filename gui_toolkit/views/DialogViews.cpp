/*
 * Builds, draws and runs the modal dialogs shown inside an editor frame: message boxes, a one-line
 * question, a file chooser and a panel that waits for a program. A dialog covers the whole frame
 * with a veil and a centred panel, and holds focusable parts (buttons, a text field, a list) that
 * turn mouse and keys into callbacks. A key goes to the focused part first; what the part leaves
 * reaches the dialog's own handling of Tab, Escape and Return. The concrete dialog stores its
 * answer and then calls finish(), which runs the finish handler at most once and does not take the
 * dialog down. Layout happens in the constructors with text measured off screen, so no draw
 * context is needed before painting.
 */
#include "gui_toolkit/views/DialogViews.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/views/FileSelector.h"

namespace Gui {
namespace {

namespace fs = std::filesystem;

// The editor's palette (the artwork's body, plates and accent).
constexpr ColorRGBA kVeil(0, 0, 0, 150);
constexpr ColorRGBA kShadow(0, 0, 0, 110);
constexpr ColorRGBA kPanelFill(40, 41, 51, 255);
constexpr ColorRGBA kTitleFill(52, 53, 65, 255);
constexpr ColorRGBA kPanelEdge(255, 255, 255, 34);
constexpr ColorRGBA kDivider(0, 0, 0, 170);
constexpr ColorRGBA kWellFill(16, 17, 22, 255);
constexpr ColorRGBA kWellEdge(255, 255, 255, 48);
constexpr ColorRGBA kText(232, 234, 244, 255);
constexpr ColorRGBA kTextBright(248, 249, 255, 255);
constexpr ColorRGBA kTextDim(178, 181, 202, 255);
constexpr ColorRGBA kStatus(255, 184, 84, 255);
constexpr ColorRGBA kAccent(64, 176, 255, 255);
constexpr ColorRGBA kAccentDeep(30, 102, 178, 255);
constexpr ColorRGBA kAccentPressed(22, 76, 134, 255);
constexpr ColorRGBA kButtonFill(62, 63, 77, 255);
constexpr ColorRGBA kButtonPressed(44, 45, 56, 255);
constexpr ColorRGBA kSelectionIdle(72, 74, 90, 255);
constexpr ColorRGBA kFolder(250, 200, 60, 255);
constexpr ColorRGBA kScrollTrack(255, 255, 255, 20);
constexpr ColorRGBA kScrollThumb(255, 255, 255, 90);

constexpr double kBodySize = 12.0;
constexpr double kTitleSize = 13.0;
// Message and prompt texts are laid out and drawn with this same step. The waiting panel's height
// spells out 36 for two such lines, so it has to follow any change by hand.
constexpr double kLineHeight = 18.0;
// Counts the rows taken into a list, not the entries looked at; the cap applies before sorting, so
// in a larger folder the order on disk decides which entries are listed.
constexpr int32_t kMaxListRows = 50000;

// All four edges count as inside, so a point on an edge shared by two rectangles lies in both.
bool Inside(const ViewRect& r, const ViewPoint& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

ViewRect Inset(const ViewRect& r, double dx, double dy) {
  return ViewRect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

void FillRound(CDrawContext* c, const ViewRect& r, float radius, ColorRGBA fill) {
  c->setFillColor(fill);
  c->drawRoundRect(r, radius, kShapeFill);
}

// The stroke is centred on the rectangle's outline, so callers inset by half the line width to
// keep it within the view.
void StrokeRound(CDrawContext* c, const ViewRect& r, float radius, ColorRGBA colour, double width) {
  c->setLineWidth(width);
  c->setFrameColor(colour);
  c->drawRoundRect(r, radius, kShapeStroke);
}

// Replaces the context's font and font colour and leaves them set. Code that measures a string
// before drawing it must set the font itself first, as the measuring comes before this call.
void Text(CDrawContext* c, const std::string& text, const ViewRect& r, ColorRGBA colour, double size, int32_t face,
          int32_t align) {
  c->setFont(DefaultFont(), size, face);
  c->setFontColor(colour);
  c->drawString(text.c_str(), r, true, align);
}

// Judged from the lead byte alone: 0xC3 gives 2, 0xE2 gives 3. A stray continuation byte counts as
// 1, so a loop stepping by this makes progress on broken text too; WrapText and the text field
// also clamp the step to the bytes left.
size_t Utf8Length(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

// A text for one line of the screen: invalid UTF-8 dropped, control
// characters shown as '?'.
std::string Printable(const std::string& raw) {
  std::string s = SanitiseUtf8(raw);
  // Where char is signed, bytes from 0x80 up are negative and would pass a plain test for less
  // than 0x20. The cast keeps the bytes of multi-byte characters from turning into '?'.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

// The name must be longer than the suffix, which keeps the pointer arithmetic in range and means a
// file called just ".wav" does not match ".wav".
bool HasSuffixIgnoringCase(const std::string& name, const std::string& suffix) {
  return name.size() > suffix.size() && strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

// No type, or a type without extensions, accepts every name. Extensions come without their dot,
// which is added here: "wav" takes "kick.WAV" but not "kickwav".
bool Matches(const std::string& name, const FileType* type) {
  if (type == nullptr || type->getExtensions().empty()) return true;
  for (const std::string& e : type->getExtensions())
    if (e.empty() || e == "*" || HasSuffixIgnoringCase(name, "." + e)) return true;
  return false;
}

// Names that differ in case alone are ordered by their bytes, so "Kick" comes before "kick" on
// every listing; std::sort by itself promises no order for equal elements.
bool LessIgnoringCase(const CDialogList::Row& a, const CDialogList::Row& b) {
  const int c = strcasecmp(a.name.c_str(), b.name.c_str());
  return c != 0 ? c < 0 : a.name < b.name;
}

// An unset or relative HOME falls back to the root. The path goes through ResolveChooserPath to
// lose a trailing slash, which ParentOf and goUp() rely on.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? ResolveChooserPath("/", home) : std::string("/");
}

// The error_code overload does not throw: a missing or unreachable path simply counts as no
// folder. Symbolic links are followed.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Gives "/a" for "/a/b" and "/" for "/a". The root is its own parent, so a loop that climbs must
// stop at "/" itself. A path with a trailing slash would only lose that slash.
std::string ParentOf(const std::string& path) {
  if (path.empty() || path == "/") return "/";
  const size_t at = path.rfind('/');
  return at == 0 || at == std::string::npos ? "/" : path.substr(0, at);
}

// The root already ends in a slash; joining it like other folders would give "//name".
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The end of a text that fits width, with "..." in front when cut.
std::string FitFromEnd(CDrawContext* c, const std::string& text, double width) {
  // Measures with the font now set in the context, so the caller sets it before calling.
  if (c->getStringWidth(text.c_str()) <= width) return text;
  size_t start = 0;
  while (start < text.size()) {
    // Whole characters are dropped from the front, and the dots are measured along with the rest.
    // "/home/user/samples" may thus end up as "...er/samples".
    start += Utf8Length(static_cast<unsigned char>(text[start]));
    const std::string candidate = "..." + text.substr(start);
    if (c->getStringWidth(candidate.c_str()) <= width) return candidate;
  }
  // Returned even where the dots themselves are wider than the space.
  return "...";
}

}  // namespace

// ---------------------------------------------------------------- text

std::vector<std::string> WrapText(const std::string& text, double width,
                                  const std::function<double(const std::string&)>& measure) {
  // Greedy wrapping: paragraphs end at line feeds, words at spaces, and a line takes words while
  // they fit. Both outer loops run up to and including the text's size, so an empty text gives one
  // empty line and "a\n" gives "a" and an empty line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t w = 0;
    while (w <= paragraph.size()) {
      size_t wordEnd = paragraph.find(' ', w);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      const std::string word = paragraph.substr(w, wordEnd - w);
      w = wordEnd + 1;
      // A space at the start of a line vanishes, since an empty word put on an empty line leaves
      // it empty. Doubled spaces inside a line stay: "a  b" is read as "a", an empty word and "b".
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (measure(candidate) <= width) {
        line = candidate;
        continue;
      }
      // The word does not fit behind what is there, so the line is closed and the word tried again
      // on a line of its own.
      if (!line.empty()) lines.push_back(line);
      line.clear();
      if (measure(word) <= width) {
        line = word;
        continue;
      }
      // A word wider than the line: broken at character boundaries, after
      // a '/' where the piece holds one (paths break between folders).
      std::string piece;
      for (size_t i = 0; i < word.size();) {
        const size_t n = std::min(Utf8Length(static_cast<unsigned char>(word[i])), word.size() - i);
        const std::string ch = word.substr(i, n);
        i += n;
        // A piece holds at least one character before it may be closed. Without that test a width
        // smaller than one character would produce empty lines.
        if (!piece.empty() && measure(piece + ch) > width) {
          const size_t slash = piece.rfind('/');
          // A slash at the very start would leave a line with nothing but "/", and one at the very
          // end needs no split. Where "/home/us" is full, "/home/" becomes a line and "us" starts
          // the next piece.
          if (slash != std::string::npos && slash > 0 && slash + 1 < piece.size()) {
            lines.push_back(piece.substr(0, slash + 1));
            piece = piece.substr(slash + 1);
          } else {
            lines.push_back(piece);
            piece.clear();
          }
        }
        piece += ch;
      }
      // The rest of a broken word stays open, so the words after it can still join its line.
      line = piece;
    }
    lines.push_back(line);
    // Steps over the line feed. After the last paragraph this is one past the text's size, which
    // ends the loop.
    start = end + 1;
  }
  return lines;
}

// Measuring needs a graphics object with a surface attached, though nothing is drawn on it: 4 by 4
// pixels of 4 bytes, 16 bytes a row. The pixels are declared first, so they are destroyed after
// the graphics that was attached to them.
struct CTextMeasure::Impl {
  uint8_t pixels[4 * 4 * 4] = {};
  Graphics2D graphics;
};

// Sets face and size on the font that DefaultFont() returns and does not put them back; the
// drawing code names its own size and face with each setFont. Without a default font or its face
// data, no font is set on the graphics.
CTextMeasure::CTextMeasure(double size, int32_t face) : impl_(new Impl) {
  impl_->graphics.attach(impl_->pixels, 4, 4, 16);
  CFontDesc* font = DefaultFont();
  if (font == nullptr) return;
  // The face is selected before the data and name are asked for, so that they are asked of the
  // wanted face.
  font->setFaceSelect(face);
  font->setSize(size);
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  font->getFaceData(data, length);
  if (data != nullptr)
    impl_->graphics.setFont(font->getFaceName(), data, int32_t(length), size, font->getGlyphRendering(), 0.0);
}

CTextMeasure::~CTextMeasure() { delete impl_; }

double CTextMeasure::operator()(const std::string& text) { return impl_->graphics.textWidth(text.c_str()); }

// ---------------------------------------------------------------- parts

void CDialogPart::setFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  setDirty(true);
}

// The action may be empty; press() checks for that.
CDialogButton::CDialogButton(const ViewRect& size, std::string label, std::function<void()> action)
    : CDialogPart(size), label_(std::move(label)), action_(std::move(action)) {}

void CDialogButton::setLabel(std::string label) {
  label_ = std::move(label);
  setDirty(true);
}

void CDialogButton::setDefault(bool isDefault) {
  default_ = isDefault;
  setDirty(true);
}

void CDialogButton::draw(CDrawContext* context) {
  const ViewRect r = viewSize_;
  ColorRGBA fill = default_ ? kAccentDeep : kButtonFill;
  if (pressed_) fill = default_ ? kAccentPressed : kButtonPressed;
  // An inset of 0.5 puts the centre of a one-pixel stroke on pixel centres, which keeps it sharp.
  // The two-pixel focus ring is inset by 1 and so covers exactly the outermost two pixels.
  FillRound(context, Inset(r, 0.5, 0.5), 4.0f, fill);
  if (focused_)
    StrokeRound(context, Inset(r, 1.0, 1.0), 4.0f, kAccent, 2.0);
  else
    StrokeRound(context, Inset(r, 0.5, 0.5), 4.0f, kPanelEdge, 1.0);
  Text(context, label_, r, kTextBright, kBodySize, default_ ? 1 : 0, 1);
  setDirty(false);
}

// Pressing only arms the button; the action waits for the release. tracking_ says that a press
// began here, pressed_ that the pointer is over the button during it.
int32_t CDialogButton::onMouseDown(ViewPoint&, MouseButtons& buttons) {
  if (!(buttons & kLButton)) return kMouseDownNotHandled;
  pressed_ = tracking_ = true;
  setDirty(true);
  return kMouseDownHandled;
}

int32_t CDialogButton::onMouseMoved(ViewPoint& where, MouseButtons&) {
  if (!tracking_) return kMouseDownNotHandled;
  // Dragging off the button shows it released and dragging back shows it pressed again, so the
  // user can back out of a click.
  const bool inside = Inside(viewSize_, where);
  if (inside != pressed_) {
    pressed_ = inside;
    setDirty(true);
  }
  return 1;
}

int32_t CDialogButton::onMouseUp(ViewPoint& where, MouseButtons&) {
  if (!tracking_) return 1;
  tracking_ = false;
  // The hit is worked out before pressed_ is cleared, and the action runs after the state is
  // settled: it may end the dialog, and no member is used after it.
  const bool hit = pressed_ && Inside(viewSize_, where);
  pressed_ = false;
  setDirty(true);
  if (hit) press();
  return 1;
}

// Return presses the button that has the focus, even when another is the default; the dialog's
// accept() is not reached from here.
int32_t CDialogButton::onKeyDown(KeyRecord& key) {
  if (key.virt == VKEY_RETURN || key.virt == VKEY_SPACE) {
    press();
    return kKeyHandled;
  }
  return kKeyNotHandled;
}

void CDialogButton::press() {
  if (action_) action_();
}

CDialogTextField::CDialogTextField(const ViewRect& size, size_t maxChars) : CDialogPart(size), model_(maxChars) {}

// Does not call changed_, which reports typing by the user. The scroll offset starts over and the
// next draw moves it to show the caret.
void CDialogTextField::setText(const std::string& text) {
  model_.setText(text);
  scroll_ = 0.0;
  setDirty(true);
}

// Besides painting, works out where each character begins and settles the scroll offset.
// offsetAt() uses these positions to turn a click into a place in the text.
void CDialogTextField::draw(CDrawContext* context) {
  const ViewRect r = viewSize_;
  FillRound(context, Inset(r, 0.5, 0.5), 3.0f, kWellFill);
  if (focused_)
    StrokeRound(context, Inset(r, 1.0, 1.0), 3.0f, kAccent, 2.0);
  else
    StrokeRound(context, Inset(r, 0.5, 0.5), 3.0f, kWellEdge, 1.0);
  const ViewRect area(r.left + 7, r.top + 2, r.right - 7, r.bottom - 2);
  context->setFont(DefaultFont(), kBodySize, 0);
  const std::string& text = model_.text();
  // Where each character boundary lies, the text's own start at 0.
  std::vector<double> xs;
  offsets_.clear();
  double x = 0.0;
  // A boundary is stored before the test for the end, so there is one more than there are
  // characters and at least one for an empty text. "aé" gives the byte offsets 0, 1 and 3.
  for (size_t i = 0;;) {
    offsets_.push_back(i);
    xs.push_back(x);
    if (i >= text.size()) break;
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    x += context->getStringWidth(text.substr(i, n).c_str());
    i += n;
  }
  // Turns a byte offset of the model into an index into offsets_ and xs, which run in parallel.
  // The binary search works because the offsets only grow.
  auto indexOf = [&](size_t offset) {
    return size_t(std::lower_bound(offsets_.begin(), offsets_.end(), offset) - offsets_.begin());
  };
  const double caretX = xs[std::min(indexOf(model_.caret()), xs.size() - 1)];
  const double width = area.getWidth();
  // Scrolls no further than needed to show the caret. With a width of 100, a caret at 150 and no
  // scroll yet, the offset becomes 52 and the caret stands at 98.
  if (caretX - scroll_ > width - 2) scroll_ = caretX - width + 2;
  if (caretX - scroll_ < 0) scroll_ = caretX;
  // Takes back scroll that deleting made needless. If the text shrinks to 120 while the offset is
  // 52, its end would stand at 68; the offset drops to 22 and the end is at 98 again.
  if (scroll_ > 0 && xs.back() - scroll_ < width - 2) scroll_ = std::max(0.0, xs.back() - width + 2);
  // Kept in the view's own coordinates with the scroll taken off, so a mouse position can be
  // compared directly.
  boundaries_.clear();
  for (double v : xs) boundaries_.push_back(area.left + v - scroll_);

  const ViewRect saved = context->getClipRect();
  ViewRect clip = area;
  // The field's area is cut with the clip already in force, so it cannot paint outside what the
  // caller allowed. The saved clip is put back at the end.
  clip.bound(saved);
  context->setClipRect(clip);
  if (model_.hasSelection()) {
    const double a = boundaries_[indexOf(model_.selectionStart())];
    const double b = boundaries_[indexOf(model_.selectionEnd())];
    context->setFillColor(focused_ ? kAccentDeep : kSelectionIdle);
    context->drawRect(ViewRect(a, area.top + 2, b, area.bottom - 2), kShapeFill);
  }
  // The box starts scroll_ pixels left of the visible area, so the text slides under the clip. The
  // extra 64 pixels are slack in case the whole string draws wider than the sum of its characters.
  const ViewRect textBox(area.left - scroll_, area.top, area.left - scroll_ + xs.back() + 64, area.bottom);
  context->setFontColor(kTextBright);
  context->drawString(text.c_str(), textBox, true, 0);
  if (focused_) {
    // A whole pixel plus a half puts the one-pixel line on one column instead of smearing it over
    // two.
    const double cx = std::floor(area.left + caretX - scroll_) + 0.5;
    context->setLineWidth(1.0);
    context->setFrameColor(kTextBright);
    context->drawLine(cx, area.top + 3, cx, area.bottom - 3);
  }
  context->setClipRect(saved);
  setDirty(false);
}

// Finds the character boundary nearest to x and returns its byte offset; at equal distance the
// left one wins. Before the first draw there are no positions, and the end of the text is
// returned.
size_t CDialogTextField::offsetAt(double x) const {
  if (boundaries_.empty()) return model_.text().size();
  size_t best = 0;
  for (size_t i = 1; i < boundaries_.size(); ++i)
    if (std::fabs(boundaries_[i] - x) < std::fabs(boundaries_[best] - x)) best = i;
  return offsets_[best];
}

int32_t CDialogTextField::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if (!(buttons & kLButton)) return kMouseDownNotHandled;
  // A double click selects everything and starts no drag, so a slight move before the release does
  // not shrink the selection.
  if (buttons & kDoubleClick) {
    model_.selectAll();
  } else {
    model_.setCaret(offsetAt(where.x), (buttons & kShift) != 0);
    dragging_ = true;
  }
  setDirty(true);
  return kMouseDownHandled;
}

int32_t CDialogTextField::onMouseMoved(ViewPoint& where, MouseButtons&) {
  if (!dragging_) return kMouseDownNotHandled;
  // The anchor set by the press stays, and the caret's end of the selection follows the pointer.
  model_.setCaret(offsetAt(where.x), true);
  setDirty(true);
  return 1;
}

int32_t CDialogTextField::onMouseUp(ViewPoint&, MouseButtons&) {
  dragging_ = false;
  return 1;
}

int32_t CDialogTextField::onKeyDown(KeyRecord& key) {
  const bool shift = (key.modifier & kKeyModifierShift) != 0;
  const bool command = (key.modifier & (kKeyModifierControl | kKeyModifierAlt)) != 0;
  // Kept to tell an edit from a mere move of the caret: changed_ runs when the text differs, not
  // for arrow keys or a delete at the end.
  const std::string before = model_.text();
  bool handled = true;
  // With Control or Alt held, Ctrl+A is the one key used; other combinations are left unhandled
  // and type nothing.
  if (command) {
    if ((key.modifier & kKeyModifierControl) && (key.character == 'a' || key.character == 'A'))
      model_.selectAll();
    else
      handled = false;
  } else {
    switch (key.virt) {
      case VKEY_BACK: model_.backspace(); break;
      case VKEY_DELETE: model_.deleteForward(); break;
      case VKEY_LEFT: model_.left(shift); break;
      case VKEY_RIGHT: model_.right(shift); break;
      case VKEY_HOME: model_.home(shift); break;
      case VKEY_END: model_.end(shift); break;
      // These belong to the dialog around the field: Return accepts, Escape cancels, Tab moves on.
      // Taking them here would trap the keyboard in the field.
      case VKEY_RETURN:
      case VKEY_ESCAPE:
      case VKEY_TAB:
      case VKEY_UP:
      case VKEY_DOWN:
      case VKEY_PAGEUP:
      case VKEY_PAGEDOWN: handled = false; break;
      default: {
        uint32_t cp = key.character > 0 ? uint32_t(key.character) : 0;
        // A space may arrive as a virtual key without a character.
        if (cp == 0 && key.virt == VKEY_SPACE) cp = ' ';
        // Room for the four bytes of the longest UTF-8 character and a closing zero. Control codes
        // and DEL are not typed.
        char utf8[5] = {};
        const int n = cp >= 0x20 && cp != 0x7F ? EncodeUtf8(cp, utf8) : 0;
        if (n > 0)
          model_.type(std::string(utf8, size_t(n)));
        else
          handled = false;
      }
    }
  }
  if (!handled) return kKeyNotHandled;
  setDirty(true);
  if (model_.text() != before && changed_) changed_();
  return kKeyHandled;
}

CDialogList::CDialogList(const ViewRect& size) : CDialogPart(size) {}

// Drops the selection and scrolls to the top without calling onSelected_, so filling the list anew
// leaves the chooser's name field as it is.
void CDialogList::setRows(std::vector<Row> rows, std::string emptyText) {
  rows_ = std::move(rows);
  emptyText_ = std::move(emptyText);
  selected_ = -1;
  first_ = 0;
  setDirty(true);
}

// Any of the three may be empty; they are tested before use. up answers the Backspace key.
void CDialogList::setHandlers(std::function<void(int32_t)> selected, std::function<void(int32_t)> opened,
                              std::function<void()> up) {
  onSelected_ = std::move(selected);
  onOpened_ = std::move(opened);
  onUp_ = std::move(up);
}

// The 4 is the two-pixel margin above and below the rows. At least one row is reported, so paging
// moves even in a very low list.
int32_t CDialogList::visibleRows() const { return std::max(1, int32_t((viewSize_.getHeight() - 4) / kRowHeight)); }

// The last row is kept at the bottom at most: 100 rows with 10 visible allow a first row from 0 to
// 90. When everything fits the first row is 0.
void CDialogList::scrollTo(int32_t first) {
  const int32_t most = std::max(0, int32_t(rows_.size()) - visibleRows());
  first = std::clamp(first, 0, most);
  if (first != first_) {
    first_ = first;
    setDirty(true);
  }
}

// Scrolls by the least that shows the row. With 10 visible rows from row 0 on, row 12 makes row 3
// the first.
void CDialogList::keepVisible(int32_t index) {
  if (index < first_) scrollTo(index);
  if (index >= first_ + visibleRows()) scrollTo(index - visibleRows() + 1);
}

// Out-of-range rows are clamped, so the keys can ask for a row before the first or a page past the
// end without checking. An empty list is left alone and no handler runs.
void CDialogList::select(int32_t index) {
  if (rows_.empty()) return;
  index = std::clamp(index, 0, int32_t(rows_.size()) - 1);
  selected_ = index;
  keepVisible(index);
  setDirty(true);
  if (onSelected_) onSelected_(index);
}

void CDialogList::draw(CDrawContext* context) {
  const ViewRect r = viewSize_;
  FillRound(context, Inset(r, 0.5, 0.5), 3.0f, kWellFill);
  // The scroll bar takes 14 pixels off the rows; onMouseDown() tests the same 14 to tell a click
  // on the bar from one on a row.
  const bool scrolls = int32_t(rows_.size()) > visibleRows();
  const double textRight = r.right - (scrolls ? 14 : 4);
  const ViewRect saved = context->getClipRect();
  ViewRect clip = Inset(r, 1, 1);
  clip.bound(saved);
  context->setClipRect(clip);
  if (rows_.empty()) Text(context, emptyText_, Inset(r, 8, 8), kTextDim, kBodySize, 0, 1);
  // One row more than fits whole is drawn, so a part row shows at the bottom; the clip cuts it.
  for (int32_t i = 0; i < visibleRows() + 1 && first_ + i < int32_t(rows_.size()); ++i) {
    const int32_t index = first_ + i;
    const Row& row = rows_[size_t(index)];
    const ViewRect line(r.left + 2, r.top + 2 + i * kRowHeight, textRight, r.top + 2 + (i + 1) * kRowHeight);
    if (index == selected_) {
      context->setFillColor(focused_ ? kAccentDeep : kSelectionIdle);
      context->drawRect(line, kShapeFill);
    }
    // The glyph: a folder (tab and body) or a page.
    const double gx = line.left + 8, gy = line.top + 5;
    if (row.kind == RowKind::kFolder) {
      FillRound(context, ViewRect(gx, gy, gx + 7, gy + 4), 1.0f, kFolder);
      FillRound(context, ViewRect(gx, gy + 2, gx + 15, gy + 12), 1.5f, kFolder);
    } else {
      StrokeRound(context, ViewRect(gx + 2.5, gy - 0.5, gx + 12.5, gy + 12.5), 1.0f, kTextDim, 1.0);
    }
    Text(context, row.shown, ViewRect(gx + 24, line.top, line.right - 4, line.bottom),
         index == selected_ ? kTextBright : kText, kBodySize, 0, 0);
  }
  if (scrolls) {
    const ViewRect track(r.right - 11, r.top + 3, r.right - 4, r.bottom - 3);
    FillRound(context, track, 3.0f, kScrollTrack);
    const double total = double(rows_.size()), shown = double(visibleRows());
    // The thumb's height is the visible share of the track, but at least 16 pixels. Its place maps
    // the first row onto the free track: 200 pixels, 100 rows and 20 visible give a height of 40,
    // and first row 40 puts it 160 * 40 / 80 = 80 down.
    const double h = std::max(16.0, track.getHeight() * shown / total);
    const double top = track.top + (track.getHeight() - h) * (double(first_) / std::max(1.0, total - shown));
    FillRound(context, ViewRect(track.left, top, track.right, top + h), 3.0f, kScrollThumb);
  }
  context->setClipRect(saved);
  // The frame is drawn last and outside the narrower clip, so a selected row cannot paint over the
  // focus ring.
  if (focused_)
    StrokeRound(context, Inset(r, 1.0, 1.0), 3.0f, kAccent, 2.0);
  else
    StrokeRound(context, Inset(r, 0.5, 0.5), 3.0f, kWellEdge, 1.0);
  setDirty(false);
}

// Every path reports the click as handled without tracking, for the list has no drag to follow.
int32_t CDialogList::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if (!(buttons & kLButton)) return kMouseDownHandledNoTracking;
  const ViewRect& r = viewSize_;
  if (int32_t(rows_.size()) > visibleRows() && where.x >= r.right - 14) {
    // The scroll bar pages towards the click.
    const double total = double(rows_.size());
    // The height above the view's first row as a share of the list: row 40 of 100 in a 300-pixel
    // list gives 120. Clicks above that page up, others page down.
    const double thumb = r.top + (r.getHeight()) * (double(first_) / total);
    scrollTo(first_ + (where.y < thumb ? -visibleRows() : visibleRows()));
    return kMouseDownHandledNoTracking;
  }
  // Rounded down rather than cut towards zero: a click in the margin above the rows gives a small
  // negative number. In an unscrolled list that is row -1, which is ignored, and not row 0.
  const int32_t index = first_ + int32_t(std::floor((where.y - r.top - 2) / kRowHeight));
  if (index < 0 || index >= int32_t(rows_.size())) return kMouseDownHandledNoTracking;
  select(index);
  // Opening comes after selecting, because the handler may fill the list with another folder's
  // rows and the index would then mean something else.
  if ((buttons & kDoubleClick) && onOpened_) onOpened_(index);
  return kMouseDownHandledNoTracking;
}

// One unit of the wheel moves three rows, and a positive distance moves towards the top. The wheel
// counts as used at either end of the list too.
bool CDialogList::onWheel(const ViewPoint&, float& distance, MouseButtons&) {
  scrollTo(first_ - int32_t(std::lround(distance * 3.0f)));
  return true;
}

int32_t CDialogList::onKeyDown(KeyRecord& key) {
  if (key.modifier & (kKeyModifierControl | kKeyModifierAlt)) return kKeyNotHandled;
  const int32_t count = int32_t(rows_.size());
  switch (key.virt) {
    // Without a selection, Up starts at the last row and Down at the first. In an empty list count
    // - 1 is -1, which select() ignores.
    case VKEY_UP: select(selected_ < 0 ? count - 1 : selected_ - 1); return kKeyHandled;
    case VKEY_DOWN: select(selected_ < 0 ? 0 : selected_ + 1); return kKeyHandled;
    case VKEY_PAGEUP: select(std::max(0, selected_) - visibleRows()); return kKeyHandled;
    case VKEY_PAGEDOWN: select(std::max(0, selected_) + visibleRows()); return kKeyHandled;
    case VKEY_HOME: select(0); return kKeyHandled;
    case VKEY_END: select(count - 1); return kKeyHandled;
    case VKEY_RETURN:
      // With nothing selected Return is left to the dialog, whose accept() then decides, for
      // instance to choose the folder on show.
      if (selected_ < 0 || !onOpened_) return kKeyNotHandled;
      onOpened_(selected_);
      return kKeyHandled;
    case VKEY_BACK:
      if (onUp_) onUp_();
      return kKeyHandled;
    default: break;
  }
  // Typing a letter jumps to the next row that starts with it.
  const int32_t c = key.character;
  if (c > 0x20 && c < 0x7F && count > 0) {
    // Starts behind the selected row and goes round, ending with that row itself: from row 2 of 5
    // the order is 3, 4, 0, 1, 2. Typing the same letter again thus steps through the rows that
    // share it.
    for (int32_t k = 1; k <= count; ++k) {
      const int32_t i = ((selected_ < 0 ? -1 : selected_) + k) % count;
      const std::string& shown = rows_[size_t(i)].shown;
      if (!shown.empty() && strncasecmp(shown.c_str(), std::string(1, char(c)).c_str(), 1) == 0) {
        select(i);
        break;
      }
    }
    // Taken even when no row matches.
    return kKeyHandled;
  }
  return kKeyNotHandled;
}

// ---------------------------------------------------------------- the dialog

CDialogView::CDialogView(const ViewRect& frameRect, double panelWidth, double panelHeight, std::string title)
    : CViewContainer(ViewRect(0, 0, frameRect.getWidth(), frameRect.getHeight())), title_(std::move(title)) {
  setTransparency(true);
  // The panel keeps at least 10 pixels from the frame's edges and sits on whole pixels. A panel of
  // 680 by 500 in a frame of 800 by 600 starts at 60, 50.
  const double w = std::floor(std::min(panelWidth, frameRect.getWidth() - 20));
  const double h = std::floor(std::min(panelHeight, frameRect.getHeight() - 20));
  const double left = std::floor((frameRect.getWidth() - w) / 2), top = std::floor((frameRect.getHeight() - h) / 2);
  panel_ = ViewRect(left, top, left + w, top + h);
}

// Painted from back to front: veil, shadow, panel, title bar, divider, edge, title. The derived
// dialogs call this first and draw their texts on top.
void CDialogView::drawBackgroundRect(CDrawContext* context, const ViewRect& rect) {
  context->setFillColor(kVeil);
  context->drawRect(rect, kShapeFill);
  const ViewRect& p = panel_;
  FillRound(context, ViewRect(p.left - 2, p.top + 1, p.right + 2, p.bottom + 5), 8.0f, kShadow);
  FillRound(context, p, 6.0f, kPanelFill);
  FillRound(context, ViewRect(p.left, p.top, p.right, p.top + kTitleHeight), 6.0f, kTitleFill);
  context->setFillColor(kTitleFill);
  // The title bar was filled with round corners all around; this square strip over its lowest 8
  // pixels leaves just the upper two round.
  context->drawRect(ViewRect(p.left, p.top + kTitleHeight - 8, p.right, p.top + kTitleHeight), kShapeFill);
  context->setLineWidth(1.0);
  context->setFrameColor(kDivider);
  context->drawLine(p.left, p.top + kTitleHeight + 0.5, p.right, p.top + kTitleHeight + 0.5);
  StrokeRound(context, Inset(p, 0.5, 0.5), 6.0f, kPanelEdge, 1.0);
  Text(context, title_, ViewRect(p.left + kPadding, p.top, p.right - kPadding, p.top + kTitleHeight), kTextBright,
       kTitleSize, 1, 0);
}

// The order of the calls is the order in which Tab visits the parts. parts_ keeps plain pointers
// to views that are children of this one.
void CDialogView::addPart(CDialogPart* part) {
  addView(part);
  parts_.push_back(part);
}

// The button also goes into buttons_, by which the arrow keys recognise it. A message box takes
// its place there as the answer's index, so the order of the calls matters.
CDialogButton* CDialogView::addButton(const ViewRect& r, const std::string& label, std::function<void()> action) {
  auto* button = new CDialogButton(r, label, std::move(action));
  addPart(button);
  buttons_.push_back(button);
  return button;
}

// The row ends at the panel's right padding and index 0 is the leftmost: for the last index the
// terms leave exactly one button width. The test on count keeps an unsigned 0 - 1 from wrapping
// round.
ViewRect CDialogView::buttonRow(size_t count, size_t index) const {
  const double right = panel_.right - kPadding, bottom = panel_.bottom - kPadding;
  const double left = right - double(count) * kButtonWidth - double(count > 0 ? count - 1 : 0) * kGap +
                      double(index) * (kButtonWidth + kGap);
  return ViewRect(left, bottom - kButtonHeight, left + kButtonWidth, bottom);
}

CDialogPart* CDialogView::focusedPart() const { return focus_ < parts_.size() ? parts_[focus_] : nullptr; }

// A part that was not added to the dialog is ignored. The old part loses the focus before the new
// one gains it, so focusing the same part again leaves it focused.
void CDialogView::focusPart(CDialogPart* part) {
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (parts_[i] != part) continue;
    if (CDialogPart* old = focusedPart()) old->setFocused(false);
    focus_ = i;
    part->setFocused(true);
    return;
  }
}

// step is 1 or -1. Adding n before the remainder keeps the index from going negative: from 0 of 7
// parts, -1 gives 6. Hidden and disabled parts are passed over, and after one full round without a
// match the focus stays.
void CDialogView::moveFocus(int32_t step, bool buttonsOnly) {
  const int32_t n = int32_t(parts_.size());
  if (n == 0) return;
  int32_t i = int32_t(focus_ < parts_.size() ? focus_ : 0);
  for (int32_t k = 0; k < n; ++k) {
    i = (i + step + n) % n;
    CDialogPart* p = parts_[size_t(i)];
    if (!p->isVisible() || !p->getEnabled()) continue;
    if (buttonsOnly && std::find(buttons_.begin(), buttons_.end(), p) == buttons_.end()) continue;
    focusPart(p);
    return;
  }
}

// The flag is set before the handler runs, so a second call from within it does nothing. The
// answer has to be stored before this, as the handler may read it at once.
void CDialogView::finish() {
  if (finished_) return;
  finished_ = true;
  if (onFinish_) onFinish_();
}

int32_t CDialogView::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  // The focus moves before the click is passed on, so the part's own handling already finds itself
  // focused.
  for (CDialogPart* p : parts_)
    if (p->isVisible() && p->getEnabled() && Inside(p->getViewSize(), where)) focusPart(p);
  CViewContainer::onMouseDown(where, buttons);
  // Every click belongs to the dialog, on its panel or beside it.
  return kMouseDownHandled;
}

int32_t CDialogView::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  CViewContainer::onMouseMoved(where, buttons);
  return 1;
}

// The part under the pointer gets the wheel whether or not it has the focus. The wheel is reported
// as used in any case, so nothing behind the dialog scrolls.
bool CDialogView::onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) {
  for (CDialogPart* p : parts_)
    if (p->isVisible() && Inside(p->getViewSize(), where)) p->onWheel(where, distance, buttons);
  return true;
}

// The focused part has the first say. A button takes Return for itself, so accept() is reached
// from the text field or from a list that has no use for the key.
int32_t CDialogView::onKeyDown(KeyRecord& key) {
  if (CDialogPart* part = focusedPart()) {
    const int32_t r = part->onKeyDown(key);
    if (r != kKeyNotHandled) return r;
  }
  const bool onButton = std::find(buttons_.begin(), buttons_.end(), focusedPart()) != buttons_.end();
  switch (key.virt) {
    case VKEY_TAB: moveFocus((key.modifier & kKeyModifierShift) ? -1 : 1, false); break;
    case VKEY_ESCAPE: cancel(); break;
    case VKEY_RETURN: accept(); break;
    case VKEY_LEFT:
      if (onButton) moveFocus(-1, true);
      break;
    case VKEY_RIGHT:
      if (onButton) moveFocus(1, true);
      break;
    default: break;
  }
  // While the dialog is up no key reaches the editor or the host.
  return kKeyHandled;
}

// Swallowed like the key presses, so the editor is not sent a release for a press it did not get.
int32_t CDialogView::onKeyUp(KeyRecord&) { return kKeyHandled; }

// ---------------------------------------------------------------- message box

namespace {

// The panel's size before it is fitted to the frame, and the text already broken into lines.
struct MessageLayout {
  double width = 0, height = 0;
  std::vector<std::string> lines;
};

constexpr double kIconSize = 40.0;

MessageLayout LayOutMessage(const Platform::MessageBoxRequest& request, size_t buttons) {
  CTextMeasure measure(kBodySize, 0);
  const double padding = 16.0;
  double natural = 0;
  // Wrapped at a huge width, the text breaks at its own line feeds alone, which gives its natural
  // width. std::ref keeps std::function from copying the measure, which owns its graphics.
  for (const std::string& line : WrapText(request.text, 1e9, std::ref(measure)))
    natural = std::max(natural, measure(line));
  // The text column must be wide enough for the buttons to fit under icon and text: three buttons
  // need 3 * 106 - 40 - 14 = 264. As there are at most three, the lower limit stays under the 500
  // that std::clamp is given above it.
  const double minText = double(buttons) * 106.0 - kIconSize - 14.0;
  const double textWidth = std::clamp(natural + 2.0, std::max(260.0, minText), 500.0);
  MessageLayout l;
  l.lines = WrapText(request.text, textWidth, std::ref(measure));
  l.width = padding + kIconSize + 14.0 + textWidth + padding;
  const double text = std::max(kIconSize, double(l.lines.size()) * kLineHeight);
  // Title bar, padding, text, gap, buttons and padding, from top to bottom. A text of one or two
  // lines is no taller than the icon and gives 34 + 16 + 40 + 20 + 30 + 16 = 156.
  l.height = 34.0 + padding + text + 20.0 + 30.0 + padding;
  return l;
}

// Gives one to three labels. Buttons past the third are dropped from the end, so an index still
// means the same button as in the request.
std::vector<std::string> ButtonLabels(const Platform::MessageBoxRequest& request) {
  std::vector<std::string> labels;
  for (const std::string& b : request.buttons)
    if (labels.size() < 3) labels.push_back(b.empty() ? "OK" : b);
  if (labels.empty()) labels.push_back("OK");
  return labels;
}

}  // namespace

CMessageBoxView::CMessageBoxView(const ViewRect& frameRect, const Platform::MessageBoxRequest& request)
    : CDialogView(frameRect, 0, 0, request.title), icon_(request.icon) {
  // The base got a size of 0, because the size depends on the text. The real panel_ must be set
  // before the buttons are placed, since buttonRow() measures from it.
  const std::vector<std::string> labels = ButtonLabels(request);
  MessageLayout l = LayOutMessage(request, labels.size());
  const double w = std::floor(std::min(l.width, frameRect.getWidth() - 20));
  const double h = std::floor(std::min(l.height, frameRect.getHeight() - 20));
  const double left = std::floor((frameRect.getWidth() - w) / 2), top = std::floor((frameRect.getHeight() - h) / 2);
  panel_ = ViewRect(left, top, left + w, top + h);
  lines_ = std::move(l.lines);
  textRect_ = ViewRect(panel_.left + kPadding + kIconSize + 14, contentTop(), panel_.right - kPadding,
                       panel_.bottom - kPadding - kButtonHeight - 20);
  for (size_t i = 0; i < labels.size(); ++i) {
    // The index is captured by value; by reference, it would be gone by the time a button is
    // pressed.
    addButton(buttonRow(labels.size(), i), labels[i], [this, i] { answerWith(int32_t(i)); });
  }
  // The first button is the default and has the focus, so Return or Space at once answers 0.
  buttons_.front()->setDefault(true);
  focusPart(buttons_.front());
}

void CMessageBoxView::drawBackgroundRect(CDrawContext* context, const ViewRect& rect) {
  CDialogView::drawBackgroundRect(context, rect);
  const ViewRect icon(panel_.left + kPadding, contentTop(), panel_.left + kPadding + kIconSize,
                      contentTop() + kIconSize);
  ColorRGBA disc = kSelectionIdle, glyph = kTextBright;
  const char* mark = "i";
  switch (icon_) {
    case Platform::MessageIcon::kError:
      disc = ColorRGBA(200, 58, 52, 255);
      mark = "!";
      break;
    case Platform::MessageIcon::kWarning:
      disc = ColorRGBA(255, 164, 27, 255);
      glyph = ColorRGBA(24, 20, 10, 255);
      mark = "!";
      break;
    case Platform::MessageIcon::kQuestion:
      disc = kAccentDeep;
      mark = "?";
      break;
    default: break;
  }
  context->setFillColor(disc);
  context->drawEllipse(icon, kShapeFill);
  Text(context, mark, icon, glyph, 24.0, 1, 1);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const ViewRect line(textRect_.left, textRect_.top + double(i) * kLineHeight, textRect_.right,
                        textRect_.top + double(i + 1) * kLineHeight);
    // In a small frame the panel can be shorter than its text. Drawing stops before a line that
    // would end more than one line height below the text area.
    if (line.bottom > textRect_.bottom + kLineHeight) break;
    Text(context, lines_[i], line, kText, kBodySize, 0, 0);
  }
}

int32_t CMessageBoxView::onKeyDown(KeyRecord& key) {
  // A button's first letter presses it ("y" for Yes), when only one button
  // starts with it.
  const int32_t c = key.character;
  if (c > 0x20 && c < 0x7F && !(key.modifier & (kKeyModifierControl | kKeyModifierAlt))) {
    // Counted rather than taken at the first match: with "Save" and "Skip" the letter "s" names
    // neither, and the key goes on to the usual handling.
    int32_t match = -1, count = 0;
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (!buttons_[i]->label().empty() &&
          strncasecmp(buttons_[i]->label().c_str(), std::string(1, char(c)).c_str(), 1) == 0) {
        match = int32_t(i);
        ++count;
      }
    if (count == 1) {
      answerWith(match);
      return kKeyHandled;
    }
  }
  return CDialogView::onKeyDown(key);
}

void CMessageBoxView::accept() {
  CDialogPart* focused = focusedPart();
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i] == focused) return answerWith(int32_t(i));
  // Reached when no button has the focus; the first one answers then.
  answerWith(0);
}

// -1 stands for closed without a choice, as the presenter's callback expects.
void CMessageBoxView::cancel() { answerWith(-1); }

void CMessageBoxView::answerWith(int32_t index) {
  // finish() would ignore a second answer by itself, but answer_ would already be overwritten. The
  // test here keeps the first.
  if (finished()) return;
  answer_ = index;
  finish();
}

// ---------------------------------------------------------------- text prompt

CTextPromptView::CTextPromptView(const ViewRect& frameRect, const std::string& title, const std::string& text,
                                 const std::string& initial)
    : CDialogView(frameRect, 460, 0, title) {
  // The width is fixed, so the base has already placed the panel's left and right edges; its top
  // and bottom follow here once the number of lines is known.
  CTextMeasure measure(kBodySize, 0);
  const double width = 460 - 2 * kPadding;
  lines_ = WrapText(text, width, std::ref(measure));
  const double h =
      kTitleHeight + kPadding + double(lines_.size()) * kLineHeight + 10 + 30 + 20 + kButtonHeight + kPadding;
  const double top = std::floor((frameRect.getHeight() - std::min(h, frameRect.getHeight() - 20)) / 2);
  panel_.top = top;
  panel_.bottom = top + std::floor(std::min(h, frameRect.getHeight() - 20));
  const double fieldTop = contentTop() + double(lines_.size()) * kLineHeight + 10;
  field_ = new CDialogTextField(ViewRect(panel_.left + kPadding, fieldTop, panel_.right - kPadding, fieldTop + 30));
  field_->setText(initial);
  addPart(field_);
  // OK is the default, yet the focus goes to the field so that typing works at once. Return still
  // means OK, for the field leaves that key to the dialog.
  addButton(buttonRow(2, 0), "OK", [this] { accept(); })->setDefault(true);
  addButton(buttonRow(2, 1), "Cancel", [this] { cancel(); });
  focusPart(field_);
}

void CTextPromptView::drawBackgroundRect(CDrawContext* context, const ViewRect& rect) {
  CDialogView::drawBackgroundRect(context, rect);
  for (size_t i = 0; i < lines_.size(); ++i)
    Text(context, lines_[i],
         ViewRect(panel_.left + kPadding, contentTop() + double(i) * kLineHeight, panel_.right - kPadding,
                  contentTop() + double(i + 1) * kLineHeight),
         kText, kBodySize, 0, 0);
}

// An empty text is accepted like any other; accepted_ tells it from a cancelled question.
void CTextPromptView::accept() {
  accepted_ = true;
  finish();
}

void CTextPromptView::cancel() {
  accepted_ = false;
  finish();
}

// ---------------------------------------------------------------- file chooser

std::vector<CDialogList::Row> ListFolderForChooser(const std::string& folder, FileChooserSetup::Mode mode,
                                                   const FileType* type, bool& error) {
  // error means that the folder could not be opened. A failure partway through reading ends the
  // list with what was found so far and is not reported.
  error = false;
  std::vector<CDialogList::Row> folders, files;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    error = true;
    return {};
  }
  int32_t seen = 0;
  for (; it != fs::directory_iterator() && seen < kMaxListRows; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // Names that begin with a dot are hidden and do not count towards the row limit.
    if (name.empty() || name[0] == '.') continue;
    // A separate code for the entry's own checks: a dangling link is merely left out, while an
    // error in ec would end the loop.
    std::error_code e;
    // The row carries the name twice: as it is on disk, for building paths, and cleaned up for the
    // screen. A path made from the second form could miss the file.
    CDialogList::Row row{name, Printable(name), CDialogList::RowKind::kFile};
    if (it->is_directory(e)) {
      row.kind = CDialogList::RowKind::kFolder;
      folders.push_back(std::move(row));
    } else if (mode != FileChooserSetup::Mode::kFolder && it->is_regular_file(e) && Matches(name, type)) {
      files.push_back(std::move(row));
    } else {
      continue;
    }
    ++seen;
  }
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  std::sort(files.begin(), files.end(), LessIgnoringCase);
  folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return folders;
}

// Turns what was typed into an absolute path without a trailing slash: "../c" in "/a/b" gives
// "/a/c", and "~/x" gives x in the home folder. An empty text gives the folder itself.
std::string ResolveChooserPath(const std::string& folder, const std::string& typed) {
  fs::path p;
  if (typed == "~" || typed.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    // "~" has one character and "~/x" two to skip, so the start is held to the size; substr throws
    // when it lies past the end.
    p = fs::path(home && home[0] == '/' ? home : "/") / typed.substr(std::min<size_t>(2, typed.size()));
  } else if (!typed.empty() && typed[0] == '/') {
    p = typed;
  } else {
    p = fs::path(folder.empty() ? "/" : folder) / typed;
  }
  // Worked out on the text alone: the path need not exist, and ".." takes away the folder before
  // it without following links.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "/" : s;
}

CFileChooserView::CFileChooserView(const ViewRect& frameRect, FileChooserSetup setup)
    : CDialogView(frameRect, 680, 500, setup.title), setup_(std::move(setup)) {
  // The base class is built before setup_, so it copied the title before the setup was moved. An
  // empty title is replaced here according to the mode.
  if (title_.empty())
    title_ = setup_.mode == FileChooserSetup::Mode::kFolder ? "Select a folder"
             : setup_.mode == FileChooserSetup::Mode::kSave ? "Save"
                                                            : "Open";
  const bool folderMode = setup_.mode == FileChooserSetup::Mode::kFolder;
  const bool withTypes = !folderMode && !setup_.types.empty();
  const double labelWidth = 56;
  const double left = panel_.left + kPadding, right = panel_.right - kPadding;
  const double top = contentTop();
  // Row 1: the folder, Up and Home.
  const double homeLeft = right - 64, upLeft = homeLeft - kGap - 56;
  folderRect_ = ViewRect(left + labelWidth, top, upLeft - kGap, top + 28);
  auto* up = new CDialogButton(ViewRect(upLeft, top, upLeft + 56, top + 28), "Up", [this] { goUp(); });
  auto* home = new CDialogButton(ViewRect(homeLeft, top, right, top + 28), "Home", [this] { goHome(); });
  // From the bottom: the buttons, the status line, the type and name rows.
  const ViewRect acceptRect = buttonRow(2, 1);
  statusRect_ = ViewRect(left, acceptRect.top - 26, right, acceptRect.top - 6);
  // The lower edge of the next row upwards. Rows are stacked from the bottom and the folder row
  // hangs from the top, so the list gets the height left between them.
  double rowBottom = statusRect_.top - 4;
  if (withTypes) {
    typeLabelRect_ = ViewRect(left, rowBottom - 28, left + labelWidth, rowBottom);
    typeRect_ = ViewRect(left + labelWidth, rowBottom - 28, right, rowBottom);
    // One type is only shown; several are a button that steps through them.
    if (setup_.types.size() > 1)
      typeButton_ = new CDialogButton(typeRect_, FilterEntryName(setup_.types.front()), [this] { nextType(); });
    rowBottom -= 28 + 8;
  }
  nameLabelRect_ = ViewRect(left, rowBottom - 30, left + labelWidth, rowBottom);
  name_ = new CDialogTextField(ViewRect(left + labelWidth, rowBottom - 30, right, rowBottom));
  list_ = new CDialogList(ViewRect(left, top + 28 + 10, right, nameLabelRect_.top - 10));
  list_->setHandlers([this](int32_t i) { rowSelected(i); }, [this](int32_t i) { rowOpened(i); }, [this] { goUp(); });

  // Focus order: the name field, the list, the type, Up, Home, the buttons.
  addPart(name_);
  addPart(list_);
  if (typeButton_) addPart(typeButton_);
  addPart(up);
  addPart(home);
  addButton(buttonRow(2, 0), "Cancel", [this] { cancel(); });
  const char* acceptLabel = folderMode ? "Choose" : setup_.mode == FileChooserSetup::Mode::kSave ? "Save" : "Open";
  addButton(acceptRect, acceptLabel, [this] { accept(); })->setDefault(true);

  // In folder mode the field starts empty, which lets accept() choose the folder on show without
  // any typing.
  name_->setText(folderMode ? std::string() : setup_.defaultName);
  // Start in the nearest folder that exists.
  std::string start = setup_.folder.empty() ? HomeFolder() : ResolveChooserPath("/", setup_.folder);
  while (!IsFolder(start) && start != "/") start = ParentOf(start);
  // A folder can exist and still refuse to be listed; the home folder is tried then.
  if (!openFolder(start)) openFolder(HomeFolder());
  // Saving begins with typing a name, the other modes with looking through the list.
  focusPart(setup_.mode == FileChooserSetup::Mode::kSave ? static_cast<CDialogPart*>(name_) : list_);
}

// On failure the folder and rows on show stay as they are and the status line says why. On success
// the status is cleared, so a message meant to stay must be set after this call.
bool CFileChooserView::openFolder(const std::string& folder) {
  bool error = false;
  const FileType* type = setup_.types.empty() ? nullptr : &setup_.types[type_];
  std::vector<CDialogList::Row> rows = ListFolderForChooser(folder, setup_.mode, type, error);
  if (error) {
    status_ = "This folder cannot be opened: " + Printable(folder);
    setDirty(true);
    return false;
  }
  // nextType() passes folder_ itself as the argument; assigning a string to itself does no harm.
  folder_ = folder;
  status_.clear();
  list_->setRows(std::move(rows),
                 setup_.mode == FileChooserSetup::Mode::kFolder ? "No folders here" : "No matching files here");
  setDirty(true);
  return true;
}

void CFileChooserView::goUp() {
  if (folder_ == "/") return;
  // The last part of the path, "b" for "/a/b", taken before openFolder() changes folder_. Its row
  // is selected afterwards, so the user sees where they came from and Return goes back in.
  const std::string came = folder_.substr(folder_.rfind('/') + 1);
  if (!openFolder(ParentOf(folder_))) return;
  const std::vector<CDialogList::Row>& rows = list_->rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind == CDialogList::RowKind::kFolder && rows[i].name == came) {
      // Select without copying the folder's name into the name field.
      const std::string name = name_->text();
      list_->select(int32_t(i));
      if (name_->text() != name) name_->setText(name);
      break;
    }
}

void CFileChooserView::goHome() { openFolder(HomeFolder()); }

// Built from the name on disk, not the shown one. A row out of range gives an empty path.
std::string CFileChooserView::pathOfRow(int32_t index) const {
  const std::vector<CDialogList::Row>& rows = list_->rows();
  if (index < 0 || size_t(index) >= rows.size()) return std::string();
  return Join(folder_, rows[size_t(index)].name);
}

// Selecting a file copies its name to the field, which accept() reads first. A folder leaves the
// field alone, so a name typed for saving survives browsing.
void CFileChooserView::rowSelected(int32_t index) {
  const std::vector<CDialogList::Row>& rows = list_->rows();
  if (index < 0 || size_t(index) >= rows.size()) return;
  if (rows[size_t(index)].kind == CDialogList::RowKind::kFile) name_->setText(rows[size_t(index)].name);
}

void CFileChooserView::rowOpened(int32_t index) {
  const std::vector<CDialogList::Row>& rows = list_->rows();
  if (index < 0 || size_t(index) >= rows.size()) return;
  // Made before openFolder() runs, since that replaces the rows the path is built from.
  const std::string path = pathOfRow(index);
  if (rows[size_t(index)].kind == CDialogList::RowKind::kFolder)
    openFolder(path);
  else
    choose(path);
}

void CFileChooserView::nextType() {
  if (setup_.types.empty() || !typeButton_) return;
  // Wraps from the last type to the first. Reading the folder again applies the new type and drops
  // the selection; the name field is kept.
  type_ = (type_ + 1) % setup_.types.size();
  typeButton_->setLabel(FilterEntryName(setup_.types[type_]));
  openFolder(folder_);
}

// Typed text goes before the selected row in every mode. The outcome is a finished dialog, another
// folder in the list, or a status line telling what is missing.
void CFileChooserView::accept() {
  if (finished()) return;
  const std::string typed = name_->text();
  const int32_t selected = list_->selected();
  const bool folderSelected = selected >= 0 && list_->rows()[size_t(selected)].kind == CDialogList::RowKind::kFolder;
  const bool fileSelected = selected >= 0 && !folderSelected;
  switch (setup_.mode) {
    case FileChooserSetup::Mode::kFolder: {
      // Nothing typed: the selected folder is the answer, or else the one on show.
      if (typed.empty()) return choose(folderSelected ? pathOfRow(selected) : folder_);
      const std::string path = ResolveChooserPath(folder_, typed);
      if (IsFolder(path)) return choose(path);
      status_ = "There is no folder " + Printable(path);
      break;
    }
    case FileChooserSetup::Mode::kOpen:
    case FileChooserSetup::Mode::kSave: {
      const bool save = setup_.mode == FileChooserSetup::Mode::kSave;
      if (typed.empty()) {
        // A selected folder is entered, not chosen, as these two modes want a file.
        if (folderSelected) return rowOpened(selected);
        if (fileSelected && !save) return choose(pathOfRow(selected));
        status_ = save ? "Type a name for the file." : "Choose a file, or type its name.";
        break;
      }
      // A typed folder is opened; a file must exist to be opened, and a
      // name to save under needs an existing folder.
      const std::string path = ResolveChooserPath(folder_, typed);
      if (IsFolder(path)) {
        // Cleared so that the folder's text is not applied again inside that folder by the next
        // Return. If it did not open, the text stays for correction.
        if (openFolder(path)) name_->setText("");
        return;
      }
      if (!save) {
        if (IsFile(path)) return choose(path);
        status_ = "There is no file " + Printable(path);
        break;
      }
      const std::string parent = ParentOf(path);
      // The resolved path has lost its slash, so the typed text is tested: "new/" means a folder
      // and would otherwise be saved as a file called "new". For "x/y.wav" in "/a" the folder
      // "/a/x" must exist.
      if (typed.back() == '/' || !IsFolder(parent)) {
        status_ = "There is no folder " + Printable(typed.back() == '/' ? path : parent);
        break;
      }
      return choose(path);
    }
  }
  // Reached by the branches that set a status line; the others have returned.
  setDirty(true);
}

// An empty path tells the caller that nothing was chosen.
void CFileChooserView::cancel() {
  chosen_.clear();
  finish();
}

void CFileChooserView::choose(const std::string& path) {
  chosen_ = path;
  finish();
}

void CFileChooserView::drawBackgroundRect(CDrawContext* context, const ViewRect& rect) {
  CDialogView::drawBackgroundRect(context, rect);
  const bool folderMode = setup_.mode == FileChooserSetup::Mode::kFolder;
  Text(context, "Folder", ViewRect(panel_.left + kPadding, folderRect_.top, folderRect_.left, folderRect_.bottom),
       kTextDim, kBodySize, 0, 0);
  Text(context, folderMode ? "Path" : "Name", nameLabelRect_, kTextDim, kBodySize, 0, 0);
  // The rectangle stays empty when the setup has no types or asks for a folder, and the row is
  // left out.
  if (!typeRect_.isEmpty()) {
    Text(context, "Type", typeLabelRect_, kTextDim, kBodySize, 0, 0);
    if (!typeButton_)
      Text(context, FilterEntryName(setup_.types.front()), Inset(typeRect_, 8, 0), kText, kBodySize, 0, 0);
  }
  FillRound(context, Inset(folderRect_, 0.5, 0.5), 3.0f, kWellFill);
  StrokeRound(context, Inset(folderRect_, 0.5, 0.5), 3.0f, kWellEdge, 1.0);
  // Set here because FitFromEnd() measures with the context's font, and its result is needed
  // before Text() sets one.
  context->setFont(DefaultFont(), kBodySize, 0);
  const ViewRect inner = Inset(folderRect_, 8, 0);
  Text(context, FitFromEnd(context, Printable(folder_), inner.getWidth()), inner, kText, kBodySize, 0, 0);
  if (!status_.empty()) {
    context->setFont(DefaultFont(), kBodySize, 0);
    // Cut from the front like the folder, so the end of a long path stays readable.
    Text(context, FitFromEnd(context, status_, statusRect_.getWidth()), statusRect_, kStatus, kBodySize, 0, 0);
  }
}

// ---------------------------------------------------------------- waiting for a program

CWaitingView::CWaitingView(const ViewRect& frameRect, const std::string& title)
    : CDialogView(frameRect, 440, 34 + 16 + 36 + 20 + 30 + 16, title.empty() ? "Dialog" : title) {
  // The one button is the default and has the focus, so Return and Space cancel as a click does.
  addButton(buttonRow(1, 0), "Cancel", [this] { cancel(); })->setDefault(true);
  focusPart(buttons_.front());
}

void CWaitingView::drawBackgroundRect(CDrawContext* context, const ViewRect& rect) {
  CDialogView::drawBackgroundRect(context, rect);
  const ViewRect text(panel_.left + kPadding, contentTop(), panel_.right - kPadding, contentTop() + 2 * kLineHeight);
  context->setFont(DefaultFont(), kBodySize, 0);
  context->setFontColor(kText);
  context->drawMultiLineString("The dialog is open in a window of its own.\nAnswer it there to go on.", text, true, 0);
}

void CWaitingView::cancel() {
  // Set before finish(), so the finish handler can already tell that the user gave up waiting.
  cancelled_ = true;
  finish();
}

}  // namespace Gui
