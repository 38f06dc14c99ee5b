#pragma once
// COptionMenu: a text display showing the title of its current entry that
// opens the platform's pop-up menu of its entries when clicked. Entries are
// CMenuItems; an entry may carry another COptionMenu as its submenu, so one
// control describes a whole menu tree. A choice sets the value of the menu
// (or submenu) that holds the chosen entry, tells that menu's listener, and
// is remembered as the last result; the edit bracket belongs to the menu
// that was clicked.
//
// Two kinds of index:
//   - list index: position in the item list, separators counted. The
//     current index, the pop-up's result, setValue and getEntry use it.
//   - choice index: position among the entries that are not separators. The
//     bound parameter's plain value is a choice index, both ways: a choice
//     writes it (valueChanged), and a parameter change (automation, state
//     restore) lands on the entry of that choice index.
//
// Value rule: setValue(v) selects list index floor(v + 0.02) when that is an
// entry, else changes nothing.
//
// Ownership: the menu holds one reference per entry and one to its pop-up
// bitmap; an entry holds its submenu and its icon.
//
// Threads: GUI thread (popup runs the platform menu's loop, which keeps our
// windows serviced); onParameterChanged as for every control.
#include <cstdint>
#include <string>
#include <vector>

#include "gui_toolkit/views/ControlStyles.h"
#include "gui_toolkit/views/NativeControls.h"
#include "gui_toolkit/views/NativeMenuModel.h"
#include "gui_toolkit/views/ParamDisplay.h"

namespace Gui {

class COptionMenu;

class CMenuItem : public CBaseObject {
 public:
  // title copied (null: no title); flags are kMenuItem* bits.
  CMenuItem(const char* title, uint32_t flags = 0);
  // A submenu entry; the submenu is retained.
  CMenuItem(const char* title, COptionMenu* submenu);
  ~CMenuItem() override;
  CMenuItem(const CMenuItem&) = delete;
  CMenuItem& operator=(const CMenuItem&) = delete;

  virtual void setTitle(const char* title);
  virtual void setSubmenu(COptionMenu* submenu);
  virtual void setKey(const char* key, int32_t modifiers = 0);
  virtual void setEnabled(bool enabled);
  virtual void setChecked(bool checked);
  virtual void setIsTitle(bool title);
  virtual void setIsSeparator(bool separator);
  virtual void setIcon(CBitmap* icon);

  // Null when the entry has no title.
  const char* getTitle() const { return hasTitle_ ? title_.c_str() : nullptr; }
  const char* getKey() const { return hasKey_ ? key_.c_str() : nullptr; }
  int32_t getKeyModifiers() const { return keyModifiers_; }
  COptionMenu* getSubmenu() const { return submenu_; }
  CBitmap* getIcon() const { return icon_; }
  uint32_t getFlags() const { return flags_; }
  bool isEnabled() const { return !(flags_ & kMenuItemDisabled); }
  bool isChecked() const { return (flags_ & kMenuItemChecked) != 0; }
  bool isTitle() const { return (flags_ & kMenuItemTitle) != 0; }
  bool isSeparator() const { return (flags_ & kMenuItemSeparator) != 0; }

 private:
  void setFlag(uint32_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }

  std::string title_;
  bool hasTitle_ = false;
  std::string key_;
  bool hasKey_ = false;
  COptionMenu* submenu_ = nullptr;
  CBitmap* icon_ = nullptr;
  uint32_t flags_ = 0;
  int32_t keyModifiers_ = 0;
};

class COptionMenu : public CParamDisplay {
 public:
  // style: CParamDisplay's bits plus kCheckStyle, kMultipleCheckStyle and
  // kOptionMenuPopupAbove. popupBitmap (retained) is drawn while the menu
  // has the frame's focus.
  COptionMenu(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag,
              CBitmap* background = nullptr, CBitmap* popupBitmap = nullptr, uint32_t style = 0);
  COptionMenu(const COptionMenu& other);
  ~COptionMenu() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new COptionMenu(*this); }
  const char* getClassName() const override { return "COptionMenu"; }
  void onParameterChanged(Framework::IPluginParameter* parameter) override;
  void setValue(float value) override;
  void valueChanged() override;

  // "-" appends a separator whatever the index.
  virtual CMenuItem* addEntry(const char* title, int32_t index = -1, uint32_t flags = 0);
  virtual CMenuItem* addSubMenu(COptionMenu* submenu, const char* title);
  // Takes over the caller's reference. -1, or any index outside 0..count,
  // appends.
  virtual CMenuItem* addEntryItem(CMenuItem* item, int32_t index = -1);
  virtual CMenuItem* addSeparator();
  virtual CMenuItem* getCurrent() const { return getEntry(currentIndex_); }
  virtual int32_t getCurrentIndex(bool countSeparators = false) const;
  // Null for an empty menu or an index at or past the count; below 1 gives
  // the first entry.
  virtual CMenuItem* getEntry(int32_t index) const;
  virtual const std::vector<CMenuItem*>& getItems() const { return items_; }
  virtual int32_t getEntryCount() const { return int32_t(items_.size()); }
  virtual bool setCurrent(int32_t index, bool countSeparators = false);
  virtual bool removeEntry(int32_t index);
  virtual bool removeAllEntry();
  virtual bool checkEntry(int32_t index, bool checked);
  virtual bool checkEntryAlone(int32_t index);
  virtual bool isCheckedEntry(int32_t index) const;
  virtual void setItemsPerColumn(int32_t n) { itemsPerColumn_ = n; }
  virtual int32_t getItemsPerColumn() const { return itemsPerColumn_; }
  // 0..4; other values are ignored.
  virtual void setPrefixNumbers(int32_t style);
  // Opens the platform menu and waits; true when an entry was chosen.
  virtual bool popup();

  int32_t getPrefixNumbers() const { return prefixNumbers_; }
  // The menu chosen in the last pop-up, index = its value; null and -1 when
  // the last pop-up chose nothing.
  COptionMenu* getLastResult(int32_t& index) const;
  // List index of the entry with that choice index, -1 for none.
  int32_t listIndexOfChoice(int32_t choice) const;
  // This menu or one of its submenus, at any depth.
  bool holdsMenu(const COptionMenu* menu) const;
  // Where the pop-up's top-left corner goes on the screen: under the
  // control (over it with kOptionMenuPopupAbove), window pixels. False
  // without a frame.
  bool popupAnchor(ViewPoint& screen) const;

 private:
  std::vector<CMenuItem*> items_;
  int32_t currentIndex_ = -1;
  CBitmap* popupBitmap_ = nullptr;
  int32_t itemsPerColumn_ = -1;
  int32_t prefixNumbers_ = 0;
  COptionMenu* lastResult_ = nullptr;
};

}  // namespace Gui
