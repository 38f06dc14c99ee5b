/*
 * Shows the preset folder and handles its two buttons. The constructor derives the rectangles that
 * draw paints and onMouseDown tests. A press sets a highlight to 255, and each draw lowers it and
 * asks for another until it has faded. Choosing a folder runs asynchronously: the callback
 * normalises the path, stores it, reads it back to see whether that worked, and then notifies the
 * frame.
 */
#include "analyser_ui/ContentLocationView.h"

#include <algorithm>
#include <cmath>

#include "analyser_ui/ContentLocation.h"
#include "analyser_ui/DisplayControl.h"
#include "analyser_ui/PresetStore.h"
#include "core/Shell.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/FileSelector.h"
#include "gui_toolkit/views/Frame.h"

namespace Gui {

namespace {

bool Inside(const ViewRect& r, const ViewPoint& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

ColorRGBA Raised(ColorRGBA c, int32_t by) {
  c.alpha = uint8_t(std::min(255, int32_t(c.alpha) + by));
  return c;
}

}  // namespace

// Keeps a pointer to the scheme, not a copy, so later colour changes show at the next draw. From a
// view at left 10, top 20 and right 300, the path box spans 10.5 to 299.5 and 34.5 to 47.5,
// "Select..." 10.5 to 110.5 and "Open..." 113.5 to 213.5, both from 53.5 to 65.5.
CContentLocationView::CContentLocationView(const ViewRect& r, ColorScheme* const* scheme)
    : CView(r, nullptr), colorScheme_(scheme && *scheme ? *scheme : &DefaultColorScheme()) {
  titleRect_ = ViewRect(r.left, r.top, r.right, r.top + 12);
  // The half-pixel offsets put the outline's one edge rule on all four sides, whatever fraction
  // the view's own position has.
  pathRect_ = ViewRect(std::floor(r.left) + 0.5, std::floor(r.top + 14) + 0.5, std::floor(r.right) - 0.5,
                       std::floor(r.top + 28) - 0.5);
  selectButtonRect_ = ViewRect(pathRect_.left, pathRect_.bottom + 6, pathRect_.left + 100, pathRect_.bottom + 18);
  const double w = selectButtonRect_.right - selectButtonRect_.left + 3;
  openButtonRect_ = ViewRect(selectButtonRect_.left + w, selectButtonRect_.top, selectButtonRect_.right + w,
                             selectButtonRect_.bottom);
}

std::vector<std::string> CContentLocationView::OpenCommand(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return {};
  std::string f = folder;
  if (f.back() != '/') f += '/';
  // The folder is one separate argument, so spaces in it need no quoting.
  return {"xdg-open", f};
}

// An empty path stays empty instead of becoming "/", because onMouseDown takes an empty result as
// nothing chosen.
std::string CContentLocationView::ChosenFolder(const std::string& path) {
  std::string f = path;
  std::replace(f.begin(), f.end(), '\\', '/');
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

void CContentLocationView::draw(CDrawContext* context) {
  setDirty(false);
  const ColorRGBA* c = colorScheme_->colors;
  context->setFont(DefaultFont(), 11.0, 1);
  context->setFontColor(c[5]);
  context->drawString("Preset Path", titleRect_, true, 1);

  context->setLineWidth(kDisplayLineWidth);
  context->setFrameColor(c[15]);
  context->drawRoundRect(pathRect_, 2.0f, kShapeStroke);

  const std::string path = GetContentLocation();
  context->setFont(DefaultFont(), 10.0, 0);
  ViewRect box(pathRect_.left + 3, pathRect_.top, pathRect_.right - 3, pathRect_.bottom);
  // A path too wide for the box gets dots at the left and is aligned to the right edge, which
  // keeps its last folders readable.
  if (context->getStringWidth(path.c_str()) > box.right - box.left) {
    context->drawString("...", box, true, 0);
    box.left += 12;
    context->drawString(path.c_str(), box, true, 2);
  } else {
    context->drawString(path.c_str(), box, true, 0);
  }
  // Taken before the highlights are lowered: the draw that shows 5 lowers it to 0 and must still
  // ask for one more, which paints the button at rest.
  const bool redraw = selectHighlight_ > 0 || openHighlight_ > 0;

  const ViewRect& s = viewSize_;
  context->drawLine(s.left + 0.5, s.bottom - 0.5, s.right - 0.5, s.bottom - 0.5);

  context->setFont(DefaultFont(), 12.0, 1);
  // The sum is capped in Raised: alpha 20 plus 255 gives 255, and near the end 20 plus 5 gives 25.
  context->setFillColor(Raised(kColorSlate20, selectHighlight_));
  context->setFrameColor(kColorSlate120);
  context->drawRoundRect(selectButtonRect_, 2.0f, kShapeFillAndStroke);
  context->drawString("Select...", selectButtonRect_, true, 1);
  context->setFillColor(Raised(kColorSlate20, openHighlight_));
  context->drawRoundRect(openButtonRect_, 2.0f, kShapeFillAndStroke);
  context->drawString("Open...", openButtonRect_, true, 1);

  selectHighlight_ = std::max(0, selectHighlight_ - 10);
  openHighlight_ = std::max(0, openHighlight_ - 10);
  if (redraw) setDirty(true);
}

int32_t CContentLocationView::onMouseDown(ViewPoint& where, MouseButtons&) {
  if (Inside(openButtonRect_, where)) {
    openHighlight_ = 255;
    setDirty(true);
    const std::string folder = GetContentLocation();
    RunForUser(this, OpenCommand(folder), "Preset Path", "No program could show the preset folder. It is:\n" + folder);
  } else if (Inside(selectButtonRect_, where)) {
    selectHighlight_ = 255;
    setDirty(true);
    CFileSelector selector(getFrame());
    selector.setInitialDirectory(GetContentLocation().c_str(), false);
    // runAsync takes a callback for the answer, so whatever depends on the choice belongs inside
    // it and not after this call.
    selector.runAsync(kFileSelectorFolder, [this](int32_t result, const std::string& chosen) {
      const std::string folder = result > 0 ? ChosenFolder(chosen) : std::string();
      if (folder.empty()) return;
      SetContentLocation(folder.c_str());
      // SetContentLocation returns nothing, so reading the folder back is how a failed store is
      // noticed.
      if (GetContentLocation() != folder)
        AskUser(this, Core::kMessageBoxStop, "Error!", nullptr,
                "The preset folder could not be stored in the settings; it stays\n%s", GetContentLocation().c_str());
      // Comes after the store, so a view that asks GetContentLocation in response gets the current
      // folder.
      if (CFrame* frame = getFrame()) frame->notify(this, kNotifyPresetFolderChanged);
      setDirty(true);
    });
  }
  return kMouseDownHandled;
}

}  // namespace Gui
