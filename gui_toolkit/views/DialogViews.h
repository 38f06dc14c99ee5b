#pragma once
// The toolkit's own dialogs, drawn inside the editor's frame as its modal
// view: a message box, a file chooser (open and save), a folder chooser and
// a one-line text prompt. They are used where no desktop dialog program is
// installed, or when the "Dialogs" setting asks for them (DialogHost.h runs
// them).
//
// A dialog covers the whole frame: the editor shows through a dark veil and
// the dialog's panel sits in the middle, in the editor's colours and
// fonts. As the frame's modal view it gets every click, move and wheel
// event, and every key (the frame asks the focus view first; the host
// clears the focus when a dialog opens). Keys: Tab / Shift+Tab walk the
// dialog's parts, Left / Right the buttons, Return takes the part that has
// the focus (a button, a folder of the list, the name field) or the
// default, Escape cancels; a button's first letter presses it in a message
// box.
//
// A dialog does not go away by itself: once answered it reports through its
// finish callback, and its host takes it down on the next idle tick (so a
// button is never deleted inside its own mouse handler).
//
// Threads: GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui_toolkit/views/FileSelector.h"
#include "gui_toolkit/views/TextFieldModel.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "platform/MessageBox.h"

namespace Gui {

// Text wrapped into lines no wider than width, at blanks where it can and
// inside a word (at a character boundary) where a word alone is wider; a
// '\n' always breaks. measure gives the width of a text.
std::vector<std::string> WrapText(const std::string& text, double width,
                                  const std::function<double(const std::string&)>& measure);

// Widths of texts in the default font without a surface to draw on.
class CTextMeasure {
 public:
  CTextMeasure(double size, int32_t face);
  ~CTextMeasure();
  CTextMeasure(const CTextMeasure&) = delete;
  CTextMeasure& operator=(const CTextMeasure&) = delete;
  double operator()(const std::string& text);

 private:
  struct Impl;
  Impl* impl_;
};

// A part of a dialog that can hold the dialog's keyboard focus.
class CDialogPart : public CView {
 public:
  explicit CDialogPart(const ViewRect& size) : CView(size) {}
  virtual void setFocused(bool focused);
  bool isFocused() const { return focused_; }
  // The keys of the part while it has the focus; -1 passes the key to the
  // dialog.
  int32_t onKeyDown(KeyRecord&) override { return kKeyNotHandled; }

 protected:
  bool focused_ = false;
};

class CDialogButton : public CDialogPart {
 public:
  CDialogButton(const ViewRect& size, std::string label, std::function<void()> action);
  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;
  // The button Return presses when nothing else takes it: drawn filled.
  void setDefault(bool isDefault);
  void press();
  const std::string& label() const { return label_; }
  void setLabel(std::string label);

 private:
  std::string label_;
  std::function<void()> action_;
  bool default_ = false;
  bool pressed_ = false;  // held down with the pointer inside
  bool tracking_ = false;
};

// A one-line text field: caret, selection, typing, Backspace / Delete,
// arrows, Home / End (with Shift to select), Control+A, click to place the
// caret. Return is left to the dialog.
class CDialogTextField : public CDialogPart {
 public:
  CDialogTextField(const ViewRect& size, size_t maxChars = 1023);
  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;

  void setText(const std::string& text);  // all of it selected
  const std::string& text() const { return model_.text(); }
  TextFieldModel& model() { return model_; }
  // Called after every change the user makes.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  size_t offsetAt(double x) const;
  TextFieldModel model_;
  std::function<void()> changed_;
  std::vector<double> boundaries_;  // x of each character boundary at the last draw (view coordinates)
  std::vector<size_t> offsets_;     // the byte offsets of those boundaries
  double scroll_ = 0.0;
  bool dragging_ = false;
};

// A list of rows (folders and files) with one selected row: arrows, Page
// Up / Down, Home / End, typing a letter jumps to the next row starting
// with it, Return opens the row, Backspace goes up; click selects, double
// click opens, the wheel scrolls, a click on the scroll bar pages.
class CDialogList : public CDialogPart {
 public:
  enum class RowKind { kFolder, kFile };
  struct Row {
    std::string name;  // as on disk
    std::string shown;
    RowKind kind = RowKind::kFile;
  };
  static constexpr double kRowHeight = 22.0;

  explicit CDialogList(const ViewRect& size);
  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;

  void setRows(std::vector<Row> rows, std::string emptyText);
  const std::vector<Row>& rows() const { return rows_; }
  int32_t selected() const { return selected_; }
  void select(int32_t index);
  int32_t firstVisible() const { return first_; }
  int32_t visibleRows() const;
  void setHandlers(std::function<void(int32_t)> selected, std::function<void(int32_t)> opened,
                   std::function<void()> up);

 private:
  void scrollTo(int32_t first);
  void keepVisible(int32_t index);
  std::vector<Row> rows_;
  std::string emptyText_;
  int32_t selected_ = -1;
  int32_t first_ = 0;
  std::function<void(int32_t)> onSelected_, onOpened_;
  std::function<void()> onUp_;
};

// The base of every dialog: the veil, the panel with its title, the parts
// in focus order and the keys that belong to the whole dialog.
class CDialogView : public CViewContainer {
 public:
  using Finish = std::function<void()>;

  // frameRect: the frame's own rectangle; the panel is centred in it.
  CDialogView(const ViewRect& frameRect, double panelWidth, double panelHeight, std::string title);

  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;
  int32_t onKeyUp(KeyRecord& key) override;
  void drawBackgroundRect(CDrawContext* context, const ViewRect& rect) override;

  const ViewRect& panel() const { return panel_; }
  const std::string& title() const { return title_; }
  CDialogPart* focusedPart() const;
  void focusPart(CDialogPart* part);
  // The buttons along the bottom edge, and every part in focus order.
  const std::vector<CDialogButton*>& buttons() const { return buttons_; }
  const std::vector<CDialogPart*>& parts() const { return parts_; }
  // Whether the dialog has its answer (its host then takes it down).
  bool finished() const { return finished_; }
  void setFinishHandler(Finish handler) { onFinish_ = std::move(handler); }

  // Return with no part taking it; Escape.
  virtual void accept() = 0;
  virtual void cancel() = 0;

 protected:
  // Adds a part (the dialog takes the reference) at the end of the focus
  // order.
  void addPart(CDialogPart* part);
  CDialogButton* addButton(const ViewRect& r, const std::string& label, std::function<void()> action);
  // Lays the buttons out right-aligned along the panel's bottom edge, in
  // the order given; the rectangle of the row.
  ViewRect buttonRow(size_t count, size_t index) const;
  void finish();
  void moveFocus(int32_t step, bool buttonsOnly);
  double contentTop() const { return panel_.top + kTitleHeight + kPadding; }

  static constexpr double kTitleHeight = 34.0;
  static constexpr double kPadding = 16.0;
  static constexpr double kButtonWidth = 96.0;
  static constexpr double kButtonHeight = 30.0;
  static constexpr double kGap = 10.0;

  ViewRect panel_;
  std::string title_;
  std::vector<CDialogPart*> parts_;
  std::vector<CDialogButton*> buttons_;
  size_t focus_ = 0;
  bool finished_ = false;
  Finish onFinish_;
};

// A message box: an icon, the text wrapped to the panel, one to three
// buttons (the first is the default). answer(): the index of the button
// pressed, -1 when it was closed with Escape.
class CMessageBoxView : public CDialogView {
 public:
  CMessageBoxView(const ViewRect& frameRect, const Platform::MessageBoxRequest& request);
  void drawBackgroundRect(CDrawContext* context, const ViewRect& rect) override;
  int32_t onKeyDown(KeyRecord& key) override;
  void accept() override;
  void cancel() override;
  int32_t answer() const { return answer_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void answerWith(int32_t index);
  Platform::MessageIcon icon_;
  std::vector<std::string> lines_;
  ViewRect textRect_;
  int32_t answer_ = -1;
};

// A one-line question: the text above a field that holds the initial text
// (all of it selected), OK and Cancel.
class CTextPromptView : public CDialogView {
 public:
  CTextPromptView(const ViewRect& frameRect, const std::string& title, const std::string& text,
                  const std::string& initial);
  void drawBackgroundRect(CDrawContext* context, const ViewRect& rect) override;
  void accept() override;
  void cancel() override;
  bool accepted() const { return accepted_; }
  std::string value() const { return field_->text(); }
  CDialogTextField* field() const { return field_; }

 private:
  std::vector<std::string> lines_;
  CDialogTextField* field_;
  bool accepted_ = false;
};

// What a file or folder chooser shows and starts with.
struct FileChooserSetup {
  enum class Mode { kOpen, kSave, kFolder };
  Mode mode = Mode::kOpen;
  std::string title;
  std::string folder;       // where it starts; its nearest existing folder, else home
  std::string defaultName;  // the name field's first text (open and save)
  std::vector<FileType> types;
};

// One folder's entries as the chooser lists them: no hidden entries, the
// folders first, then (unless the mode is kFolder) the files that match
// one of the type's extensions (ignoring case; every file without a type),
// each group sorted ignoring case. Shown names have invalid UTF-8 and
// control characters replaced. error: set when the folder cannot be read.
std::vector<CDialogList::Row> ListFolderForChooser(const std::string& folder, FileChooserSetup::Mode mode,
                                                   const FileType* type, bool& error);
// The folder a typed text names, relative to folder unless it starts with
// '/' or '~' (home); "." and ".." resolved, no trailing '/' except "/".
std::string ResolveChooserPath(const std::string& folder, const std::string& typed);

// The file and folder chooser. chosenPath(): the file (open: an existing
// file; save: a name in an existing folder, which may exist already: the
// caller asks before replacing it) or the folder; empty when cancelled.
class CFileChooserView : public CDialogView {
 public:
  CFileChooserView(const ViewRect& frameRect, FileChooserSetup setup);
  void drawBackgroundRect(CDrawContext* context, const ViewRect& rect) override;
  void accept() override;
  void cancel() override;

  const std::string& folder() const { return folder_; }
  const std::string& chosenPath() const { return chosen_; }
  const std::string& status() const { return status_; }
  CDialogList* list() const { return list_; }
  CDialogTextField* nameField() const { return name_; }
  // Opens a folder (an absolute path); false when it cannot be listed.
  bool openFolder(const std::string& folder);
  void goUp();
  void goHome();

 private:
  void choose(const std::string& path);
  void rowSelected(int32_t index);
  void rowOpened(int32_t index);
  void nextType();
  std::string pathOfRow(int32_t index) const;

  FileChooserSetup setup_;
  size_t type_ = 0;
  std::string folder_;
  std::string chosen_;
  std::string status_;
  CDialogList* list_ = nullptr;
  CDialogTextField* name_ = nullptr;
  CDialogButton* typeButton_ = nullptr;
  ViewRect folderRect_, nameLabelRect_, typeLabelRect_, typeRect_, statusRect_;
};

// The veil shown while a desktop dialog program (zenity, kdialog) waits
// for the user: it keeps the editor from starting a second action, and
// its Cancel ends the program.
class CWaitingView : public CDialogView {
 public:
  CWaitingView(const ViewRect& frameRect, const std::string& title);
  void drawBackgroundRect(CDrawContext* context, const ViewRect& rect) override;
  void accept() override {}
  void cancel() override;
  bool cancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};

}  // namespace Gui
