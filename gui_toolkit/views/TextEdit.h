#pragma once
// Text edits: a display that holds a text the user can type.
//
// CTextEdit adds the text (at most 255 bytes, cut at a character boundary)
// and its conversion callbacks to the display.
//
// CValueEdit is the one the dials use. A double click opens the
// platform's edit field over it (IOSTextEdit, NativeControls.h); Return
// commits the typed text, once, inside one beginEdit/endEdit: to the bound
// parameter (setValueFromString, automate) or, unbound, to its own text; the
// listener hears valueChanged. Closing without Return (a click elsewhere,
// Tab, focus lost) commits nothing; a changed text still sends one empty
// begin/end pair, an unchanged one nothing at all. Optionally the value can
// be dragged like a knob (200 pixels for the range, ten times finer under
// the right button or shift, middle click or control+left resets), and the
// parameter's unit can be shown under the value.
//
// Bound to a parameter, the text always shows the parameter's plain value:
// at construction, on parameter changes, after drags and resets. setValue
// takes the plain value (the dials pass it when their parameter changes).
//
// Threads: GUI thread; onParameterChanged as for every control (under the
// editor lock).
#include <cstdint>
#include <string>

#include "gui_toolkit/views/ControlMath.h"
#include "gui_toolkit/views/NativeControls.h"
#include "gui_toolkit/views/ParamDisplay.h"

namespace Gui {

// Converts a text given to setText (and, without a display callback, the
// drawn text): input, output buffer of 256 bytes.
using TextEditConvert = void (*)(const char* text, char* out);
// Converts the text for drawing; userData is the display's user data.
using TextDisplayConvert = void (*)(const char* text, char* out, void* userData);

class CTextEdit : public CParamDisplay {
 public:
  static constexpr int32_t kMaxText = 255;

  CTextEdit(const ViewRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr, uint32_t style = 0);
  CTextEdit(const CTextEdit& other);

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CTextEdit(*this); }
  const char* getClassName() const override { return "CTextEdit"; }

  // Null empties the text. Marks dirty.
  virtual void setText(const char* text);
  virtual const char* getTextPointer() const { return text_.c_str(); }
  // Copies the text into 256 bytes when out is not null.
  virtual void getText(char* out) const;
  virtual void setTextDisplayCallback(TextDisplayConvert callback, void* userData);
  virtual void setTextEditCallback(TextEditConvert callback) { editCallback_ = callback; }
  virtual void setMaxLength(int32_t length) { maxLength_ = length < 254 ? length : 254; }
  int32_t getMaxLength() const { return maxLength_; }

 protected:
  // Stores the text without a callback, cut to kMaxText bytes.
  void storeText(const std::string& text);

  std::string text_;
  TextEditConvert editCallback_ = nullptr;
  TextDisplayConvert displayCallback_ = nullptr;
  int32_t maxLength_ = 255;
};

// Settings a CValueEdit is built from.
struct ConstructorInfoBase {
  ViewRect size;
  CView** result = nullptr;  // receives the new object (null when it could not be made)
  virtual ~ConstructorInfoBase() = default;
  virtual void construct() = 0;
};

class CValueEdit : public CTextEdit, public ITextEditCallback {
 public:
  struct CInfo : ConstructorInfoBase {
    bool editable = true;
    ColorRGBA fontColor{255, 255, 255, 255};
    ColorRGBA backColor{0, 0, 0, 255};
    CFontDesc* font = nullptr;  // null: the default font
    int32_t horizontalAlignment = 1;
    int32_t fontSize = 11;
    bool showUnit = false;
    bool alternateDisplayFlags = true;
    int32_t maxLength = 200;
    int32_t editFontHeight = 11;
    bool dragValue = false;
    void construct() override;
  };

  explicit CValueEdit(const CInfo& info);
  // Bound to parameter (may be null) but not registered: it has no frame
  // yet.
  CValueEdit(const ViewRect& size, int32_t tag, const char* text, CBitmap* background, uint32_t style,
             Framework::IPluginParameter* parameter);
  CValueEdit(const CValueEdit& other);
  // An open field is closed by the looseFocus rule first.
  ~CValueEdit() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;
  int32_t onKeyUp(KeyRecord& key) override;
  void looseFocus() override;
  void takeFocus() override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CValueEdit(*this); }
  const char* getClassName() const override { return "Zazod_TextEdit"; }
  void onParameterChanged(Framework::IPluginParameter* parameter) override;
  // v is the parameter's plain value when one is bound.
  void setValue(float v) override;
  using CTextEdit::getText;

  virtual void setEditable(bool editable);

  // ITextEditCallback
  ColorRGBA getBackColor() override { return CParamDisplay::getBackColor(); }
  ColorRGBA getFontColor() override;
  double getFontHeight() override { return editFontHeight_; }
  int32_t getTextAlignment() override { return getHorizontalAlignment(); }
  const char* getText() override { return text_.c_str(); }
  ViewRect getEditRect() override;
  ViewRect getVisibleEditRect() override;
  ViewPoint getTextInset() override { return {0, 0}; }
  void platformLooseFocus(bool returnPressed) override;
  bool platformKeyDown(const KeyRecord& key) override;
  ViewRect scaleRect(const ViewRect& rect) override;

  bool isEditOpen() const { return field_ != nullptr; }
  // How many edits (platform fields) have opened so far: tells one edit
  // from the next.
  uint32_t editCount() const { return editCount_; }
  bool getDragValue() const { return dragValue_; }
  void setDragValue(bool on) { dragValue_ = on; }
  void setShowUnit(bool on) { showUnit_ = on; }
  int32_t getEditFontHeight() const { return editFontHeight_; }

 private:
  // The parameter's plain value through its display text.
  void showParameterValue();
  void takeDraggedValue(float v);
  // The looseFocus rule; with mayMoveFocus false the edit bracket does not
  // touch the frame's focus (the control is being destroyed).
  void closeField(bool mayMoveFocus);

  bool returnPressed_ = false;
  int32_t editFontHeight_ = 9;
  IOSTextEdit* field_ = nullptr;
  uint32_t editCount_ = 0;
  bool dragValue_ = false;
  bool showUnit_ = false;
  bool alternateDisplayFlags_ = true;
  ViewPoint dragStart_;
  ViewPoint dragLast_;
  VerticalDrag drag_;
  float fineFactor_ = 10.0f;
  bool dragging_ = false;
};

}  // namespace Gui
