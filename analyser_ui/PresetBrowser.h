#pragma once
// CPresetBrowser: the control at the top of the editor that steps through
// the presets and opens the preset menu. It draws three image buttons
// (previous, next, menu arrow; each image holds the normal state in its upper
// half and the pressed state in its lower half). Previous and next load the
// neighbouring preset in browsing order (subfolder presets first, then the
// folder's own, wrapping around); the menu arrow or a right click anywhere
// opens the preset menu: the store's actions, one submenu per subfolder and
// the folder's presets, at most 32 items per column and 255 items in a menu.
//
// "Save Preset" saves under the name in the editor's preset name field:
// beside the current preset, or into the preset folder without one. When
// the list would not show a preset of that name there ("Default", the name
// a fresh plug-in shows), it asks for a name as "Save Preset as.." does.
// "Rename Preset" opens the name field for editing; the rename is carried out
// when that same edit commits the new name (nameFieldCommitted): closing the
// field without Return ends it, and a later edit of the field only changes
// the shown name. A refused or failed rename or save says why. "Save Preset
// as.." runs the save dialog (ours or the desktop's, in the editor's
// window). Questions and dialogs do not hold up the GUI thread: what
// follows an answer runs when the user gives it. Everything done to presets
// goes through the preset store.
//
// Threads: GUI thread only; the pop-up menu is modal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyser_ui/PresetStore.h"
#include "gui_toolkit/views/Control.h"
#include "gui_toolkit/views/OptionMenu.h"

namespace Gui {

class CBitmap;

// Action numbers of the preset menu's action items.
enum PresetMenuAction : int32_t {
  kPresetActionSave = 0,
  kPresetActionSaveAs = 1,
  kPresetActionDelete = 2,
  kPresetActionRename = 3,
  kPresetActionOpenFolder = 4,
  kPresetActionFactory = 5,
  kPresetActionDefaults = 6,
};

inline constexpr int32_t kPresetMenuMaxItems = 255;

struct PresetSubmenu {
  COptionMenu* menu = nullptr;  // one reference held here
  std::string name;
  int32_t count = 0;
  bool holdsCurrent = false;
  int32_t presetIndex[kPresetMenuMaxItems] = {};
};

class CPresetBrowser : public CControl {
 public:
  struct CInfo {
    ViewRect size;
    CFrame* container = nullptr;  // where the menu opens
    IPresetBrowserInterface* presetStore = nullptr;
    CBitmap* leftArrow = nullptr;
    CBitmap* rightArrow = nullptr;
    CBitmap* menuArrow = nullptr;
    ViewPoint arrowOffset;
    CView* renameField = nullptr;  // the name field the rename action opens
  };

  explicit CPresetBrowser(const CInfo& info);
  ~CPresetBrowser() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int notify(CView* sender, const char* message) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return nullptr; }  // never cloned: it owns its menus
  const char* getClassName() const override { return "CPresetBrowser"; }

  // The menu: built, shown, the choice carried out.
  void showPresetMenu(const ViewPoint& where);
  // Builds the menu for the store's list and options (exposed for tests).
  void buildPresetMenu();
  // A choice: index among the chosen menu's entries, separators not counted.
  void handleMenuChoice(int32_t index, COptionMenu* menu);
  void onPresetSelected(int32_t listIndex);
  void savePresetAs();
  // One step through the presets, -1 or +1.
  void step(int32_t direction);
  // The name field reports its committed text: completes a pending rename.
  void nameFieldCommitted(const char* text);
  bool renamePending() const { return renamePending_; }

  COptionMenu* presetMenu() const { return presetMenu_; }
  const std::vector<std::unique_ptr<PresetSubmenu>>& submenus() const { return submenus_; }
  const ViewRect& leftArrowRect() const { return leftRect_; }
  const ViewRect& rightArrowRect() const { return rightRect_; }
  const ViewRect& menuArrowRect() const { return menuRect_; }
  // The browsing order of the store's list.
  std::vector<int32_t> navigationOrder() const;

 private:
  int32_t actionCount() const;
  void runAction(int32_t tag);
  void savePreset();
  void saveTo(const std::string& target, bool addFolder, const std::string& shownName);
  void clearSubmenus();

  IPresetBrowserInterface* store_;
  CFrame* menuContainer_;
  COptionMenu* presetMenu_;
  std::vector<std::unique_ptr<PresetSubmenu>> submenus_;
  std::vector<int32_t> actionTags_;  // tag of each action item, separators not counted
  int32_t menuItemCount_ = 0;
  int32_t topLevelPresetCount_ = 0;
  int32_t menuItemPresets_[kPresetMenuMaxItems] = {};
  CBitmap* leftArrow_;
  CBitmap* rightArrow_;
  CBitmap* menuArrow_;
  ViewRect leftRect_, rightRect_, menuRect_;
  bool leftPressed_ = false, rightPressed_ = false, menuPressed_ = false;
  ViewPoint arrowOffset_;
  ViewPoint menuPoint_;
  CView* renameField_;
  bool renamePending_ = false;
  uint32_t renameEdit_ = 0;  // the name field's edit that "Rename Preset" opened
};

}  // namespace Gui
