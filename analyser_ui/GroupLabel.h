#pragma once
// CGroupLabel: the header over a group of controls in a control strip: a thin
// line with short ticks down at both ends and a bold title in a gap in its
// middle, in the scheme's colour 2 at alpha 85. The title is centred in the
// top 8 pixels of the size.
//
// Threads: GUI thread.
#include "analyser_ui/ColorScheme.h"
#include "core/String.h"
#include "gui_toolkit/views/View.h"

namespace Gui {

class CGroupLabel : public CView {
 public:
  static constexpr uint8_t kAlpha = 85;

  // scheme: the editor's scheme pointer, or null for the default scheme. The
  // label has no frame until a container takes it.
  CGroupLabel(const ViewRect& rect, const char* title, ColorScheme* const* scheme);

  void draw(CDrawContext* context) override;
  // titleRect becomes the top 8 pixels of the new size.
  void setViewSize(const ViewRect& rect, bool invalidate = true) override;
  const char* getClassName() const override { return "CGroupLabel"; }

  const char* title() const { return title_.get(); }
  const ViewRect& titleRect() const { return titleRect_; }

  // The four lines a label of this size draws around a title of titleWidth:
  // the two end ticks, then the header line left and right of the gap.
  struct Lines {
    double x[4][2];
    double y[4][2];
  };
  static Lines HeaderLines(const ViewRect& size, double titleWidth);

 private:
  const ColorScheme* colourScheme_;
  Core::CStringBuffer<32> title_;
  ViewRect titleRect_;
};

}  // namespace Gui
