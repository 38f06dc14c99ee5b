/*
 * Draws a strip of two arrows and a menu button for stepping through, loading, saving, renaming
 * and deleting presets; the presets themselves and all disk work belong to the store. An arrow
 * click moves through a navigation order built from the store's list, while the menu button or a
 * right click rebuilds the popup menu and runs what was picked. Menu choices come back as plain
 * positions, so the building code, the action count and the choice handler have to agree on one
 * layout: actions, then subfolders, then top-level presets. Saving and renaming finish later, in
 * callbacks or when the name field reports its edit, and carry their own state until then.
 */
#include "analyser_ui/PresetBrowser.h"

#include <cstdio>
#include <cstring>

#include "core/PathHelpers.h"
#include "core/Shell.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/ControlStyles.h"
#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/FileSelector.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/PlatformFrame.h"
#include "gui_toolkit/views/TextEdit.h"

namespace Gui {
namespace {

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not. With left 100 and right 120, x = 100 is inside and x = 120 is outside.
bool InsideExclusive(const ViewRect& r, const ViewPoint& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// The browser holds its own reference to the popup menu created here and gives it back in the
// destructor. The store, the container and the name field are only pointed at.
CPresetBrowser::CPresetBrowser(const CInfo& info)
    : CControl(info.size, nullptr, nullptr, 0, nullptr),
      store_(info.presetStore),
      menuContainer_(info.container),
      presetMenu_(new COptionMenu(ViewRect(), info.container, nullptr, 0)),
      leftArrow_(info.leftArrow),
      rightArrow_(info.rightArrow),
      menuArrow_(info.menuArrow),
      arrowOffset_(info.arrowOffset),
      renameField_(info.renameField) {
  // The rectangles are laid out only when both arrows exist, so a menu image without them gets no
  // area. Each image holds two states one above the other, hence a button is half the image
  // height. With w = 20 and the first button at x = 100, the buttons span 100 to 120, 121 to 141
  // and 140 to 160. The one shared pixel column goes to the right arrow, because onMouseDown tests
  // it before the menu button.
  if (leftArrow_ && rightArrow_) {
    const ViewRect& s = getViewSize();
    const double w = leftArrow_->getWidth(), h = leftArrow_->getHeight();
    leftRect_ = ViewRect(s.left + arrowOffset_.x, s.top + arrowOffset_.y, s.left + arrowOffset_.x + w,
                         s.top + arrowOffset_.y + h / 2);
    rightRect_ = leftRect_;
    rightRect_.offset(ViewPoint(std::trunc(w) + 1, 0));
    if (menuArrow_) {
      menuRect_ = rightRect_;
      menuRect_.offset(ViewPoint(std::trunc(w) - 1, 0));
    }
  }
  setDirty(true);
}

CPresetBrowser::~CPresetBrowser() {
  presetMenu_->release();
  clearSubmenus();
}

bool CPresetBrowser::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "CPresetBrowser") == 0) || CControl::isTypeOf(name);
}

// The records keep raw menu pointers, so each menu's reference has to be released before the
// records go; clearing the vector alone would not do it.
void CPresetBrowser::clearSubmenus() {
  for (auto& s : submenus_)
    if (s->menu) s->menu->release();
  submenus_.clear();
}

// A pressed button is drawn from the lower half of its image by shifting the source down by one
// button height: in an image 40 high, the pressed state starts at 20.
void CPresetBrowser::draw(CDrawContext* context) {
  struct Button {
    CBitmap* image;
    const ViewRect& rect;
    bool pressed;
  } buttons[3] = {{leftArrow_, leftRect_, leftPressed_},
                  {rightArrow_, rightRect_, rightPressed_},
                  {menuArrow_, menuRect_, menuPressed_}};
  for (const Button& b : buttons)
    if (b.image && !b.rect.isEmpty())
      b.image->draw(context, b.rect, ViewPoint(0, b.pressed ? b.rect.bottom - b.rect.top : 0));
  CView::setDirty(false);
}

// Bit 2 is read as the left button and bit 8 as the right one. A right click opens the menu
// wherever it lands, even over an arrow, because both arrow branches require that the right button
// is not down.
int32_t CPresetBrowser::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  const int32_t b = int32_t(buttons);
  const bool left = (b & 2) != 0, right = (b & 8) != 0;
  if (!right && left && InsideExclusive(leftRect_, where)) {
    leftPressed_ = true;
    step(-1);
    return 1;
  }
  if (!right && left && InsideExclusive(rightRect_, where)) {
    rightPressed_ = true;
    step(+1);
    return 1;
  }
  // showPresetMenu runs the popup and handles the choice before it returns, so this branch resets
  // the pressed state itself.
  if (right || (left && InsideExclusive(menuRect_, where))) {
    menuPoint_ = where;
    showPresetMenu(where);
    menuPressed_ = false;
    setDirty(true);
    return 3;
  }
  return 2;
}

int32_t CPresetBrowser::onMouseUp(ViewPoint&, MouseButtons&) {
  leftPressed_ = rightPressed_ = menuPressed_ = false;
  setDirty(true);
  return 1;
}

int32_t CPresetBrowser::onMouseMoved(ViewPoint&, MouseButtons&) { return 2; }

// The message is matched by address, not by its characters, so a sender has to pass the
// kNotifyPresetFolderChanged constant itself.
int CPresetBrowser::notify(CView*, const char* message) {
  if (store_ && message == kNotifyPresetFolderChanged) store_->notify(this, message);
  return 0;
}

// Returns list indices in the order the arrows visit them: the first pass collects presets in
// subfolders, the second those without one, each in list order. If only entry 1 of entries 0, 1
// and 2 has a subfolder, the result is 1, 0, 2.
std::vector<int32_t> CPresetBrowser::navigationOrder() const {
  std::vector<int32_t> order;
  if (!store_) return order;
  const int32_t n = store_->getPresetCount();
  order.reserve(size_t(n));
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < n; ++i) {
      const PresetEntry* e = store_->getPresetEntry(i);
      if (e && (pass == 0) == !e->subfolder.empty()) order.push_back(i);
    }
  return order;
}

// Moves one place in navigation order, wrapping at both ends. With the order 1, 0, 2 and preset 2
// current, a step forward goes from position 2 to 3, wraps to 0 and loads preset 1. The folder is
// scanned first, so the current index and the order are both taken from the refreshed list.
void CPresetBrowser::step(int32_t direction) {
  if (!store_) return;
  store_->scanPresetFolder();
  const int32_t current = store_->getCurrentIndex();
  const std::vector<int32_t> order = navigationOrder();
  const int32_t count = int32_t(order.size());
  // Position -1 stands for no current preset in the order. A step forward then gives 0, the first
  // preset; a step back gives -2, which wraps to the last one.
  int32_t pos = -1;
  for (int32_t i = 0; i < count; ++i)
    if (order[size_t(i)] == current) pos = i;
  int32_t next = direction < 0 ? pos - 1 : pos + 1;
  if (next < 0) next = count - 1;
  if (next >= count) next = 0;
  // An empty list leaves nothing to index, so the target becomes -1, for which onPresetSelected
  // finds no entry or leaves the choice to the store.
  const int32_t target = count > 0 ? order[size_t(next)] : -1;
  store_->loadPresetByIndex(target);
  onPresetSelected(target);
  setDirty(true);
}

// Has to give the number of action() calls buildPresetMenu makes for the same options, since
// handleMenuChoice takes it as the position of the first subfolder. Separators are not counted.
// With all four options set it is 2 + 2 + 1 + 1 + 1 = 7. A new action needs a change in both
// places.
int32_t CPresetBrowser::actionCount() const {
  const uint32_t o = store_ ? store_->getMenuOptions() : 0;
  return 2 + ((o & kPresetMenuDeleteRename) ? 2 : 0) + ((o & kPresetMenuOpenFolder) ? 1 : 0) +
         ((o & kPresetMenuFactory) ? 1 : 0) + ((o & kPresetMenuDefaults) ? 1 : 0);
}

// Refills the popup from a fresh scan and records what each position means. With 7 actions and 2
// subfolders, positions 0 to 6 are actions, 7 and 8 open submenus, and top-level presets start at
// 9. Without a store the menu is left empty.
void CPresetBrowser::buildPresetMenu() {
  presetMenu_->removeAllEntry();
  presetMenu_->setFrame(menuContainer_ ? menuContainer_ : getFrame());
  actionTags_.clear();
  if (!store_) return;
  store_->scanPresetFolder();
  // Runs after removeAllEntry, so the old entries are gone from the main menu before their
  // submenus are released.
  clearSubmenus();
  ViewRect anchor = getViewSize();
  if (CFrame* frame = getFrame()) frame->localRectToFrame(this, anchor);
  presetMenu_->setViewSize(anchor, false);
  presetMenu_->setItemsPerColumn(32);
  const uint32_t options = store_->getMenuOptions();
  const int32_t current = store_->getCurrentIndex();
  menuItemCount_ = 0;
  // Adds the entry, its tag and the count together, which keeps actionTags_ indexed by menu
  // position. Separators are added outside this helper and take no position in that numbering.
  auto action = [&](const char* title, int32_t tag, uint32_t flags) {
    presetMenu_->addEntry(title, -1, flags);
    actionTags_.push_back(tag);
    ++menuItemCount_;
  };
  action("Save Preset", kPresetActionSave, 0);
  action("Save Preset as..", kPresetActionSaveAs, 0);
  presetMenu_->addSeparator();
  if (options & kPresetMenuDeleteRename) {
    const uint32_t disabled = current < 0 ? uint32_t(kMenuItemDisabled) : 0u;
    action("Delete Preset", kPresetActionDelete, disabled);
    // Renaming goes through the name field; without one it is not offered.
    action("Rename Preset", kPresetActionRename, (current < 0 || !renameField_) ? uint32_t(kMenuItemDisabled) : 0u);
    presetMenu_->addSeparator();
  }
  if (options & kPresetMenuOpenFolder) action("Go to Preset folder", kPresetActionOpenFolder, 0);
  if (options & kPresetMenuFactory) action("Restore Factory Presets", kPresetActionFactory, 0);
  if (options & (kPresetMenuOpenFolder | kPresetMenuFactory)) presetMenu_->addSeparator();
  int32_t defaultsPosition = -1;
  if (options & kPresetMenuDefaults) {
    defaultsPosition = presetMenu_->getEntryCount();
    action("Default Settings", kPresetActionDefaults, current == -1 ? uint32_t(kMenuItemChecked) : 0u);
    presetMenu_->addSeparator();
  }
  const int32_t n = store_->getPresetCount();
  // Groups presets by subfolder, creating a submenu at the first preset of each folder, so the
  // submenus follow the order in which folders first appear in the list.
  for (int32_t i = 0; i < n; ++i) {
    const PresetEntry* e = store_->getPresetEntry(i);
    if (!e || e->subfolder.empty()) continue;
    PresetSubmenu* record = nullptr;
    for (auto& s : submenus_)
      if (s->name == e->subfolder) record = s.get();
    if (!record) {
      auto fresh = std::make_unique<PresetSubmenu>();
      fresh->name = e->subfolder.substr(0, 511);
      fresh->menu = new COptionMenu(ViewRect(), menuContainer_ ? menuContainer_ : getFrame(), nullptr, 0);
      record = fresh.get();
      submenus_.push_back(std::move(fresh));
    }
    // A submenu that is full takes no more presets, which keeps presetIndex within
    // kPresetMenuMaxItems; the presets left out can still be reached with the arrows.
    if (record->count >= kPresetMenuMaxItems) continue;
    char text[600];
    std::snprintf(text, sizeof(text), "%i - %s", record->count + 1, e->displayName.c_str());
    record->menu->addEntry(text);
    // The submenu position is stored against the list index, as the two differ: if list entries 4
    // and 9 are the first two of a folder, positions 0 and 1 map to 4 and 9. The shown numbers
    // start at 1.
    record->presetIndex[record->count] = i;
    if (i == current) {
      record->menu->setStyle(record->menu->getStyle() | kMultipleCheckStyle);
      record->menu->checkEntryAlone(record->count);
      record->menu->setValue(float(record->count));
      record->holdsCurrent = true;
    }
    ++record->count;
  }
  presetMenu_->setStyle(presetMenu_->getStyle() | kMultipleCheckStyle);
  for (auto& s : submenus_) {
    const int32_t position = presetMenu_->getEntryCount();
    presetMenu_->addSubMenu(s->menu, s->name.c_str());
    // The folder holding the current preset is checked in the main menu too, so the path to it can
    // be seen without opening each submenu.
    if (s->holdsCurrent) {
      presetMenu_->setValue(float(position));
      presetMenu_->checkEntryAlone(position);
    }
  }
  // Subfolders take positions directly after the actions; the count has to include them before the
  // first top-level preset is recorded below.
  menuItemCount_ += int32_t(submenus_.size());
  topLevelPresetCount_ = 0;
  // The limit covers actions, subfolders and presets together, because menuItemPresets_ is indexed
  // by the overall menu position and not by the preset's own number.
  for (int32_t i = 0; i < n && menuItemCount_ < kPresetMenuMaxItems; ++i) {
    const PresetEntry* e = store_->getPresetEntry(i);
    if (!e || !e->subfolder.empty()) continue;
    char text[600];
    std::snprintf(text, sizeof(text), "%i - %s", topLevelPresetCount_ + 1, e->displayName.c_str());
    // This position comes from the menu's own entry count and serves only the check mark and the
    // value. The lookup in menuItemPresets_ uses menuItemCount_, which leaves separators out.
    const int32_t position = presetMenu_->getEntryCount();
    presetMenu_->addEntry(text, -1, i == current ? uint32_t(kMenuItemChecked) : 0u);
    if (i == current) {
      presetMenu_->setValue(float(position));
      presetMenu_->checkEntryAlone(position);
    }
    menuItemPresets_[menuItemCount_] = i;
    ++menuItemCount_;
    ++topLevelPresetCount_;
  }
  if ((options & kPresetMenuDefaults) && current == -1 && defaultsPosition >= 0)
    presetMenu_->setValue(float(defaultsPosition));
}

void CPresetBrowser::showPresetMenu(const ViewPoint&) {
  buildPresetMenu();
  if (!store_) return;
  // The result can be the main menu or one of the submenus, so the menu is passed on with the
  // index; handleMenuChoice needs both to know what was picked.
  if (presetMenu_->popup()) {
    int32_t index = -1;
    COptionMenu* chosen = presetMenu_->getLastResult(index);
    if (chosen) handleMenuChoice(chosen->getCurrentIndex(false), chosen);
  }
}

// Turns a position into a preset load or an action. In a submenu the position indexes that
// folder's presetIndex; in the main menu it is compared with the layout buildPresetMenu recorded,
// so the two must not be separated by a rebuild.
void CPresetBrowser::handleMenuChoice(int32_t index, COptionMenu* menu) {
  if (!menu) return;
  const int32_t actions = actionCount();
  if (menu != presetMenu_) {
    for (size_t k = 0; k < submenus_.size(); ++k) {
      PresetSubmenu& s = *submenus_[k];
      if (s.menu != menu) continue;
      if (index < 0 || index >= s.count || !store_) return;
      const int32_t listIndex = s.presetIndex[index];
      store_->loadPresetByIndex(listIndex);
      onPresetSelected(listIndex);
      setDirty(true);
      if (CFrame* frame = getFrame()) frame->setDirty(true);
      // Moves the main menu's selection to the folder entry: with 7 actions, the second folder (k
      // = 1) is position 8.
      presetMenu_->setCurrent(actions + int32_t(k), false);
      return;
    }
    return;
  }
  if (!store_) return;
  if (index >= actions) {
    // Positions between the actions and the first preset are the folder entries themselves, which
    // load nothing. With 7 actions and 2 folders, 7 and 8 are ignored and 9 is the first preset.
    if (index >= menuItemCount_ || index < actions + int32_t(submenus_.size())) return;
    const int32_t listIndex = menuItemPresets_[index];
    store_->loadPresetByIndex(listIndex);
    onPresetSelected(listIndex);
    setDirty(true);
    if (CFrame* frame = getFrame()) frame->setDirty(true);
    return;
  }
  if (index >= 0 && index < int32_t(actionTags_.size())) runAction(actionTags_[size_t(index)]);
}

// Needs a store; handleMenuChoice returns before this call when there is none.
void CPresetBrowser::runAction(int32_t tag) {
  switch (tag) {
    case kPresetActionSave: savePreset(); break;
    case kPresetActionSaveAs: savePresetAs(); break;
    case kPresetActionDelete: store_->deletePreset(store_->getCurrentIndex(), this); break;
    case kPresetActionRename:
      // Opens the name field by handing it a click just inside its top left corner. The rename
      // itself happens later, in nameFieldCommitted.
      if (renameField_ && store_->getCurrentIndex() >= 0) {
        const ViewRect& r = renameField_->getViewSize();
        ViewPoint p(r.left + 2, r.top + 2);
        MouseButtons click(2 | 0x400);
        renameField_->onMouseDown(p, click);
        // The rename belongs to this one edit of the field: a field that
        // did not open starts none, and a later edit renames nothing.
        auto* field = dynamic_cast<CValueEdit*>(renameField_);
        // A field that is no CValueEdit cannot tell whether it opened or which edit it is on, so
        // the rename is taken as pending and the edit number is not compared later.
        renamePending_ = field == nullptr || field->isEditOpen();
        renameEdit_ = field != nullptr ? field->editCount() : 0;
      }
      break;
    case kPresetActionOpenFolder:
      OpenForUser(this, store_->getPresetFolder(), "Preset Folder", "No program could show the preset folder. It is:");
      break;
    case kPresetActionFactory:
      // The callback uses this browser, which therefore has to exist until the store is done with
      // it. The change is announced through the frame if there is one, otherwise directly to the
      // store.
      store_->restoreFactoryPresets(this, [this] {
        if (CFrame* frame = getFrame())
          frame->notify(this, kNotifyPresetFolderChanged);
        else
          store_->notify(this, kNotifyPresetFolderChanged);
      });
      break;
    case kPresetActionDefaults: store_->loadDefaultSettings(); break;
    default: break;
  }
}

// Completes a rename started from the menu. The pending mark is cleared before any other test, so
// one request covers at most one commit, and text committed by an ordinary edit of the field
// renames nothing.
void CPresetBrowser::nameFieldCommitted(const char* text) {
  if (!renamePending_) return;
  renamePending_ = false;
  auto* field = dynamic_cast<CValueEdit*>(renameField_);
  if (field != nullptr && field->editCount() != renameEdit_) return;  // not the edit "Rename Preset" opened
  if (!store_ || !text) return;
  // text is the name field's own: showing the old name again rewrites it.
  const std::string typed = text;
  const PresetEntry* entry = store_->getPresetEntry(store_->getCurrentIndex());
  // Copied before renamePreset runs, because the entry belongs to the store's list; afterwards the
  // entry pointer is only tested for null.
  const std::string oldName = entry ? entry->displayName : std::string();
  std::string problem;
  if (!store_->renamePreset(typed.c_str(), &problem)) {
    // The preset keeps its name, and the name field shows it again.
    if (entry) store_->setCurrentPresetName(oldName.c_str());
    AskUser(this, Core::kMessageBoxStop, "Error!", nullptr, "Some error occurred while renaming Preset!\n%s\n%s",
            typed.c_str(), problem.c_str());
  }
  setDirty(true);
}

// Checks the path, asks about overwriting, then writes and selects. With addFolder false the
// target is already a full path.
void CPresetBrowser::saveTo(const std::string& target, bool addFolder, const std::string& shownName) {
  // One final path for the question, the write and the selection.
  const std::string path = store_->presetPathFor(target.c_str(), addFolder);
  const std::string problem = store_->presetPathProblem(path.c_str());
  if (!problem.empty()) {
    AskUser(this, Core::kMessageBoxStop, "Error!", nullptr, "Some error occurred while saving Preset!\n%s\n%s",
            path.c_str(), problem.c_str());
    return;
  }
  // The answer may arrive after saveTo has returned, so path and shownName are captured by value.
  store_->confirmOverwrite(path.c_str(), false, this, [this, path, shownName](bool agreed) {
    if (!agreed) return;
    // The file carries the name it is saved under; a write that fails leaves
    // the name and the selection as they were.
    const char* current = store_->getCurrentPresetName();
    // Kept as a copy, since the name is replaced on the next line and has to be put back if the
    // write fails.
    const std::string before = current ? current : "";
    store_->setCurrentPresetName(shownName.c_str());
    if (!store_->writePresetFile(path.c_str(), false)) {
      store_->setCurrentPresetName(before.c_str());
      AskUser(this, Core::kMessageBoxStop, "Error!", nullptr, "Some error occurred while saving Preset!\n%s",
              path.c_str());
    } else {
      store_->selectPresetByName(path.c_str(), false);
    }
    setDirty(true);
  });
}

// Picks the target from the current entry. An unchanged name writes to the entry's own path; a
// changed name makes a new file in the same folder; without an entry the bare name is passed on
// and presetPathFor adds the folder.
void CPresetBrowser::savePreset() {
  // The name the user sees in the preset name field.
  const std::string name = store_->getCurrentPresetName() ? store_->getCurrentPresetName() : "";
  if (!IsValidPresetName(name.c_str())) {
    AskUser(this, Core::kMessageBoxStop, "Error!", nullptr, "Some error occurred while saving Preset!\n%s",
            name.c_str());
    return;
  }
  const PresetEntry* entry = store_->getPresetEntry(store_->getCurrentIndex());
  std::string target = name;
  bool addFolder = true;
  std::string shownName = name;
  if (entry && entry->displayName == name) {
    target = entry->path;
    addFolder = false;
    shownName = entry->displayName;
  } else if (entry) {
    // The parts are joined without a separator, so PresetFolderPart has to supply the trailing
    // one.
    target = PresetFolderPart(entry->path) + name + "." + store_->presetExtension();
    addFolder = false;
  }
  // A name the list would not show there ("Default" in a fresh plug-in's
  // field): the user still wants to save, so ask for a name as "Save Preset
  // as.." does, the field's text proposed; the answer obeys the same rule.
  if (!store_->presetPathProblem(store_->presetPathFor(target.c_str(), addFolder).c_str()).empty()) {
    savePresetAs();
    return;
  }
  saveTo(target, addFolder, shownName);
}

void CPresetBrowser::savePresetAs() {
  if (!store_) return;
  const std::string extension = store_->presetExtension();
  CFileSelector selector(getFrame());
  selector.addFileType(FileType(CSingleFXPresetInterface::kFileTypeDescription, extension.c_str(), extension.c_str()));
  selector.setTitle("Save Preset as...");
  selector.setInitialDirectory(store_->getPresetFolder(), false);
  if (const char* proposed = store_->getCurrentPresetName()) selector.setDefaultFileName(proposed);
  // The extension is captured by value because the selector answers asynchronously. A name without
  // it gets it appended: with extension "abc", "Lead" becomes "Lead.abc", and the shown name is
  // then taken from that final path.
  selector.runAsync(kFileSelectorSave, [this, extension](int32_t result, const std::string& chosen) {
    if (result != 1 || chosen.empty()) return;
    std::string path = chosen;
    const std::string dotted = "." + extension;
    if (!Core::PathHasExtension(path.c_str(), dotted.c_str())) path += dotted;
    saveTo(path, false, PresetFileTitle(path));
  });
}

// Shows the name of a preset after a load. An index without an entry, such as -1 from an empty
// list, leaves the name and the hint as they are.
void CPresetBrowser::onPresetSelected(int32_t listIndex) {
  if (!store_) return;
  const PresetEntry* e = store_->getPresetEntry(listIndex);
  if (!e) return;
  const std::string name = e->displayName;
  store_->setCurrentPresetName(name.c_str());
  if (CFrame* frame = getFrame()) frame->showHint(name.c_str());
}

}  // namespace Gui
