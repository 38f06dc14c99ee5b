// The native edit field on X11: a child window of the frame window over the
// text edit control, drawn by the toolkit itself (the pack's regular face in
// place of "Arial", the control's colours), with caret and selection, UTF-8
// typing through the input method where one is available, Backspace,
// Delete, arrows, Home/End, Shift-selection, click (and drag) to place the
// caret. It opens with all of its text selected and the keyboard focus.
//
// Return tells the control platformLooseFocus(true) (commit); Tab goes to
// the control's platformKeyDown as a Tab record (the frame's traversal);
// losing the focus (a click elsewhere in the frame, another window taking
// it) tells platformLooseFocus(false). The control deletes the field,
// possibly inside any of these calls: the field touches nothing of itself
// after calling back unless it is still alive. The destructor destroys the
// window and calls no callback.
//
// Threads: GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/views/NativeControls.h"
#include "gui_toolkit/views/TextFieldModel.h"
#include "gui_toolkit/x11/X11FrameWindow.h"

namespace Gui::X11 {

class Surface;

class TextEdit final : public IOSTextEdit, public IEventTarget, public IFocusHolder {
 public:
  TextEdit(FrameWindow& frame, ITextEditCallback* callback);
  ~TextEdit() override;
  TextEdit(const TextEdit&) = delete;
  TextEdit& operator=(const TextEdit&) = delete;

  const char* getText() override;
  bool setText(const char* text) override;
  int32_t onKeyDown(const KeyRecord& key) override;
  int32_t onKeyUp(const KeyRecord& key) override;

  void handleEvent(XEvent& event) override;
  void focusTakenAway() override;

  WindowId window() const { return window_; }
  const TextFieldModel& model() const { return model_; }
  int fontHeight() const { return fontHeight_; }
  // The window's rectangle inside the frame window (window pixels).
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void draw();
  void onKeyPress(XEvent& event);
  void lostFocus();
  size_t offsetAt(int x);
  double textX(size_t offset);
  void keepCaretVisible();
  void selectFont();

  FrameWindow& frame_;
  ITextEditCallback* callback_;
  WindowId window_ = 0;
  void* inputContext_ = nullptr;
  std::unique_ptr<Surface> surface_;
  Graphics2D graphics_;
  TextFieldModel model_;
  std::string textCopy_;
  int x_ = 0, y_ = 0, width_ = 1, height_ = 1;
  int fontHeight_ = 1;
  int alignment_ = 0;
  double scroll_ = 0.0;   // horizontal scroll of the text, pixels
  bool closing_ = false;  // a close was reported; nothing more is
  bool dragging_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Gui::X11
