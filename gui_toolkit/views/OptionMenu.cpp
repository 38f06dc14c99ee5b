/*
 * Holds a list of reference-counted entries, shows it as a native pop-up and carries the choice to
 * the parameter. popup gets a menu and list index back, then calls setValue, which takes a list
 * index with separators counted, and valueChanged, which converts it to a choice index without
 * them. onParameterChanged runs the other way, from parameter to list index. currentIndex_ is the
 * state they share, so setValue must come before valueChanged. The end of the code adapts the tree
 * to MenuSource for the native menu builder.
 */
#include "gui_toolkit/views/OptionMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/ControlMath.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {

// ---------------------------------------------------------------- CMenuItem

CMenuItem::CMenuItem(const char* title, uint32_t flags) : flags_(flags) { setTitle(title); }

CMenuItem::CMenuItem(const char* title, COptionMenu* submenu) {
  setTitle(title);
  setSubmenu(submenu);
}

CMenuItem::~CMenuItem() {
  if (icon_) icon_->release();
  if (submenu_) submenu_->release();
}

void CMenuItem::setTitle(const char* title) {
  hasTitle_ = title != nullptr;
  title_ = title ? title : "";
}

void CMenuItem::setSubmenu(COptionMenu* submenu) {
  // Retained before the old one is released, so setting the submenu already held cannot drop its
  // last reference.
  if (submenu) submenu->retain();
  if (submenu_) submenu_->release();
  submenu_ = submenu;
}

void CMenuItem::setKey(const char* key, int32_t modifiers) {
  hasKey_ = key != nullptr;
  key_ = key ? key : "";
  keyModifiers_ = modifiers;
}

void CMenuItem::setEnabled(bool enabled) { setFlag(kMenuItemDisabled, !enabled); }
void CMenuItem::setChecked(bool checked) { setFlag(kMenuItemChecked, checked); }
void CMenuItem::setIsTitle(bool title) { setFlag(kMenuItemTitle, title); }
void CMenuItem::setIsSeparator(bool separator) { setFlag(kMenuItemSeparator, separator); }

void CMenuItem::setIcon(CBitmap* icon) {
  if (icon) icon->retain();
  if (icon_) icon_->release();
  icon_ = icon;
}

// -------------------------------------------------------------- COptionMenu

COptionMenu::COptionMenu(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag,
                         CBitmap* background, CBitmap* popupBitmap, uint32_t style)
    : CParamDisplay(size, frame, background, style), popupBitmap_(popupBitmap) {
  setListener(listener);
  setTag(tag);
  if (popupBitmap_) popupBitmap_->retain();
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other),
      items_(other.items_),
      popupBitmap_(other.popupBitmap_),
      itemsPerColumn_(other.itemsPerColumn_) {
  // The copy shares the item objects instead of cloning them, so a check mark set through one menu
  // shows in the other; each list holds its own references.
  for (CMenuItem* item : items_) item->retain();
  if (popupBitmap_) popupBitmap_->retain();
}

COptionMenu::~COptionMenu() {
  for (CMenuItem* item : items_) item->release();
  items_.clear();
  if (popupBitmap_) popupBitmap_->release();
}

CMenuItem* COptionMenu::addEntry(const char* title, int32_t index, uint32_t flags) {
  if (title && std::strcmp(title, "-") == 0) return addSeparator();
  return addEntryItem(new CMenuItem(title, flags), index);
}

CMenuItem* COptionMenu::addSubMenu(COptionMenu* submenu, const char* title) {
  return addEntryItem(new CMenuItem(title, submenu), -1);
}

// Takes over the caller's reference without retaining: each list slot owns one, given back by
// removal or the destructor. An index outside the list appends.
CMenuItem* COptionMenu::addEntryItem(CMenuItem* item, int32_t index) {
  if (!item) return nullptr;
  if (index < 0 || index >= getEntryCount())
    items_.push_back(item);
  else
    items_.insert(items_.begin() + index, item);
  return item;
}

CMenuItem* COptionMenu::addSeparator() { return addEntryItem(new CMenuItem("", kMenuItemSeparator), -1); }

int32_t COptionMenu::getCurrentIndex(bool countSeparators) const {
  if (countSeparators) return currentIndex_;
  int32_t separators = 0;
  // Counts separators up to the current position: in A, -, B with B current, 2 - 1 gives 1.
  for (int32_t p = 0; p <= currentIndex_ && p < getEntryCount(); ++p)
    if (items_[size_t(p)]->isSeparator()) ++separators;
  return currentIndex_ - separators;
}

CMenuItem* COptionMenu::getEntry(int32_t index) const {
  if (items_.empty() || index >= getEntryCount()) return nullptr;
  // Any index below 1 means the first entry, so callers such as removeEntry and checkEntry act on
  // it for negative numbers too.
  return items_[size_t(index < 1 ? 0 : index)];
}

int32_t COptionMenu::listIndexOfChoice(int32_t choice) const {
  if (choice < 0) return -1;
  for (int32_t p = 0; p < getEntryCount(); ++p) {
    if (items_[size_t(p)]->isSeparator()) continue;
    // choice counts down over the entries that are not separators: in A, -, B choice 1 drops to 0
    // at A, skips the separator and returns 2.
    if (choice-- == 0) return p;
  }
  return -1;
}

bool COptionMenu::setCurrent(int32_t index, bool countSeparators) {
  CMenuItem* e = nullptr;
  if (countSeparators) {
    e = getEntry(index);
    if (!e || e->isSeparator()) return false;
    currentIndex_ = index;
  } else {
    int32_t i = index;
    // Each separator passed pushes the target one further: in A, -, B, C index 1 becomes 2, which
    // is B.
    for (int32_t p = 0; p <= i && p < getEntryCount(); ++p)
      if (items_[size_t(p)]->isSeparator()) ++i;
    // Out of range lands on the last entry, or on -1 with a null entry when the list is empty.
    if (i < 0 || i >= getEntryCount()) i = getEntryCount() - 1;
    currentIndex_ = i;
    e = getEntry(i);
  }
  // Toggles rather than sets, so choosing a checked entry again clears it.
  if (e && (getStyle() & kCheckStyle)) e->setChecked(!e->isChecked());
  setDirty(true);
  return true;
}

bool COptionMenu::removeEntry(int32_t index) {
  CMenuItem* e = getEntry(index);
  if (!e) return false;
  // The same item can sit in several slots, each with a reference, so the slots are counted,
  // removed, then released as often. Releasing last keeps e from dangling in the list.
  const auto n = std::count(items_.begin(), items_.end(), e);
  items_.erase(std::remove(items_.begin(), items_.end(), e), items_.end());
  for (auto i = 0; i < n; ++i) e->release();
  return true;
}

bool COptionMenu::removeAllEntry() {
  std::vector<CMenuItem*> items;
  // Emptied before the releases, so code run by an item's destruction sees no half-released list.
  items.swap(items_);
  for (CMenuItem* item : items) item->release();
  return true;
}

bool COptionMenu::checkEntry(int32_t index, bool checked) {
  CMenuItem* e = getEntry(index);
  if (!e) return false;
  e->setChecked(checked);
  return true;
}

bool COptionMenu::checkEntryAlone(int32_t index) {
  for (int32_t p = 0; p < getEntryCount(); ++p) items_[size_t(p)]->setChecked(p == index);
  return true;
}

bool COptionMenu::isCheckedEntry(int32_t index) const {
  CMenuItem* e = getEntry(index);
  return e && e->isChecked();
}

void COptionMenu::setPrefixNumbers(int32_t style) {
  // Other numbers leave the current style; 2 to 4 add a prefix, 0 and 1 show the bare title.
  if (style >= 0 && style <= 4) prefixNumbers_ = style;
}

void COptionMenu::setValue(float v) {
  // v is a list index with separators counted, not a normalized value; outside the list nothing
  // changes.
  const int32_t n = OptionMenuIndexFromValue(v);
  if (n < 0 || n >= getEntryCount()) return;
  currentIndex_ = n;
  if (getStyle() & kMultipleCheckStyle) checkEntryAlone(n);
  CControl::setValue(v);
  setDirty(true);
}

void COptionMenu::valueChanged() {
  const int32_t choice = getCurrentIndex(false);
  Framework::IPluginParameter* p = getParameter();
  if (!p) return;
  const double n = p->plainToNormalized(double(choice));
  // The base version is called by name because the override would read the normalized number as a
  // list index.
  CControl::setValue(float(n));
  p->setNormalized(n, Framework::kSourceControl);
}

// The parameter's plain value is a choice index; separators are skipped
// when it is turned into the entry to show.
void COptionMenu::onParameterChanged(Framework::IPluginParameter* parameter) {
  if (!parameter || parameter != getParameter()) return;
  float x = float(parameter->getNormalized());
  if (getSquareMapping()) x = std::sqrt(x);
  const int32_t choice = OptionMenuIndexFromValue(float(parameter->normalizedToPlain(double(x))));
  const int32_t list = listIndexOfChoice(choice);
  if (list >= 0) setValue(float(list));
  setDirty(true);
}

bool COptionMenu::holdsMenu(const COptionMenu* menu) const {
  if (!menu) return false;
  if (menu == this) return true;
  for (CMenuItem* item : items_)
    if (item->getSubmenu() && item->getSubmenu()->holdsMenu(menu)) return true;
  return false;
}

bool COptionMenu::popup() {
  if (!frame_) return false;
  // Cleared first, so a dismissed pop-up leaves no earlier choice for getLastResult to report.
  lastResult_ = nullptr;
  IOSOptionMenu* m = frame_->createOptionMenu();
  if (!m) return false;
  OptionMenuResult r;
  m->popup(r, this);
  bool chosen = false;
  // Only a menu of this tree can be the answer.
  if (r.menu && holdsMenu(r.menu)) {
    // The edit bracket opens on this menu even when the choice came from a submenu, whose own
    // value, parameter and listener are used.
    beginEdit();
    lastResult_ = r.menu;
    r.menu->setValue(float(r.index));
    r.menu->valueChanged();
    // The host is told the new value inside the bracket, as for every other
    // control's gesture.
    if (r.menu->getParameter()) automateParameter(r.menu->getParameter());
    setDirty(true);
    if (CControlListener* l = r.menu->getListener()) l->valueChanged(r.menu);
    endEdit();
    chosen = true;
  }
  m->release();
  return chosen;
}

COptionMenu* COptionMenu::getLastResult(int32_t& index) const {
  index = lastResult_ ? int32_t(lastResult_->getValue()) : -1;
  return lastResult_;
}

int32_t COptionMenu::onMouseDown(ViewPoint&, MouseButtons& buttons) {
  if (!(buttons & (kLButton | kRButton | 0x80))) return kMouseDownNotHandled;
  if (popupBitmap_) setDirty(true);
  popup();
  return kMouseDownHandledNoTracking;
}

void COptionMenu::draw(CDrawContext* context) {
  CMenuItem* e = getEntry(currentIndex_);
  const char* text = e ? e->getTitle() : nullptr;
  CBitmap* bitmap = frame_ && frame_->getFocusView() == this ? popupBitmap_ : nullptr;
  drawText(context, text, bitmap);
}

bool COptionMenu::popupAnchor(ViewPoint& screen) const {
  if (!frame_) return false;
  ViewPoint origin(0, 0);
  localToFrame(origin);
  ViewRect r = viewSize_;
  r.offset(origin);
  if (EditorBase* editor = frame_->getEditor()) {
    ViewRect in = r;
    editor->toWindowRect(r, in);
  }
  // Distance from the top edge to the anchor: 0 for a menu above, else the height cut to whole
  // pixels, so 20.7 gives 20.
  const double v = (getStyle() & kOptionMenuPopupAbove) ? 0.0 : double(int32_t(viewSize_.getHeight()));
  double fx = 0, fy = 0;
  frame_->getPosition(fx, fy);
  screen = ViewPoint(fx + r.left, v + r.top + fy);
  return true;
}

bool COptionMenu::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "COptionMenu") == 0) || CParamDisplay::isTypeOf(name);
}

// ------------------------------------------------------- native menu model

namespace {

class OptionMenuSource : public MenuSource {
 public:
  int32_t entryCount(const void* m) const override { return menu(m)->getEntryCount(); }
  MenuEntryInfo entry(const void* m, int32_t i) const override {
    const CMenuItem* e = menu(m)->getItems()[size_t(i)];
    return {e->getTitle(), e->getFlags(), e->getSubmenu(), e->getIcon() != nullptr};
  }
  uint32_t style(const void* m) const override { return menu(m)->getStyle(); }
  int32_t prefixNumbers(const void* m) const override { return menu(m)->getPrefixNumbers(); }
  int32_t itemsPerColumn(const void* m) const override { return menu(m)->getItemsPerColumn(); }

 private:
  // Valid only for pointers that were COptionMenu* when turned into void*, as BuildNativeMenu and
  // getSubmenu supply.
  static const COptionMenu* menu(const void* m) { return static_cast<const COptionMenu*>(m); }
};

}  // namespace

// The two-argument call picks the MenuSource overload; the temporary source lives until that call
// returns, and the result keeps no pointer to it.
NativeMenu BuildNativeMenu(COptionMenu* menu) { return BuildNativeMenu(OptionMenuSource(), menu); }

OptionMenuResult ResolveNativeCommand(const NativeMenu& menu, int32_t command) {
  OptionMenuResult r;
  int32_t level = -1, index = -1;
  if (!FindNativeCommand(menu, command, level, index)) return r;
  // The cast only restores what was lost: the pointers went in as non-const COptionMenu*. The
  // model holds no reference, so the menus must outlive it.
  r.menu = const_cast<COptionMenu*>(static_cast<const COptionMenu*>(menu.levels[size_t(level)].source));
  r.index = index;
  return r;
}

}  // namespace Gui
