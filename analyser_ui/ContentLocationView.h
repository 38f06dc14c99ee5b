#pragma once
// CContentLocationView: the preset folder on the System page, under the title
// "Preset Path", with two buttons: "Select..." runs the folder dialog (in
// the editor's window, without holding up the host) and makes the chosen
// folder the content location (announced to the other views with
// kNotifyPresetFolderChanged, PresetStore.h); "Open..." shows the folder in
// the desktop's file manager (xdg-open with the folder as its one argument,
// no shell); where that cannot be done, a message tells so and shows the
// folder's path. A pressed button flashes and fades back over 26 drawings.
//
// The view keeps no copy of the folder: every drawing reads it again.
//
// Threads: GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "analyser_ui/ColorScheme.h"
#include "gui_toolkit/views/View.h"

namespace Gui {

class CContentLocationView : public CView {
 public:
  // The rectangles follow from rect (the view's size).
  CContentLocationView(const ViewRect& rect, ColorScheme* const* scheme);

  void draw(CDrawContext* context) override;
  // Any button; always 1.
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  const char* getClassName() const override { return "CContentLocationView"; }

  // What "Open..." runs for a folder: xdg-open and the folder with a final
  // '/'; empty for a folder that is not an absolute path.
  static std::vector<std::string> OpenCommand(const std::string& folder);
  // What a folder chosen in the dialog is stored as: '\' to '/', a final '/'.
  static std::string ChosenFolder(const std::string& path);

  const ViewRect& titleRect() const { return titleRect_; }
  const ViewRect& pathRect() const { return pathRect_; }
  const ViewRect& selectButtonRect() const { return selectButtonRect_; }
  const ViewRect& openButtonRect() const { return openButtonRect_; }
  int32_t selectHighlight() const { return selectHighlight_; }
  int32_t openHighlight() const { return openHighlight_; }

 private:
  ViewRect selectButtonRect_;
  ViewRect openButtonRect_;
  int32_t selectHighlight_ = 0;
  int32_t openHighlight_ = 0;
  ViewRect titleRect_;
  ViewRect pathRect_;
  const ColorScheme* colorScheme_;
};

}  // namespace Gui
