#pragma once
// CSwitch: an on/off button bound to one parameter, its label to the right of
// a two-frame picture (off frame on top, on frame 29 pixels below) that
// cross-fades between the frames. The fade needs no timer: each draw moves
// the level by 2 x 255 x the share of 360 ms since the previous draw (or the
// last value change), at least 10 levels, so a full change is over after at
// most 180 ms or 26 draws, and asks for the next redraw while the level lies
// strictly between 0 and 255. Disabled, it shows its off frame at alpha 100.
// Clicks, the mouseable area and on = value > 0.5 are the button's.
//
// Threads: drawing and the mouse on the GUI thread. parameterChanged may come
// on any thread: it records the parameter's value and the time of the change
// in atomics and marks the switch dirty; the next draw (GUI thread) applies
// it, the fade timed from the change.
#include <atomic>
#include <cstdint>

#include "analyser_ui/ColorScheme.h"
#include "core/String.h"
#include "gui_toolkit/views/ActionButton.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Gui {

class CSwitch : public CActionButton, public Framework::ParameterChangeListener {
 public:
  using TickClock = uint32_t (*)();
  static constexpr int32_t kFrameHeight = 29;
  static constexpr double kImageWidth = 32;
  static constexpr double kTextOffset = 29;
  static constexpr uint8_t kDisabledAlpha = 100;

  // scheme: the editor's scheme pointer or null. Listens to the parameter at
  // once. clock: the millisecond tick count (null: the GUI clock).
  CSwitch(const ViewRect& size, CFrame* frame, Framework::IPluginParameter* parameter, const char* label,
          CBitmap* image, ColorScheme* const* scheme, TickClock clock = nullptr);
  ~CSwitch() override;

  void draw(CDrawContext* context) override;
  // Restarts the fade clock, then the button's value.
  void setValue(float value) override;
  const char* getClassName() const override { return "CSwitch"; }

  // Framework::ParameterChangeListener; any thread.
  void parameterChanged(Framework::IPluginParameter* parameter) override;
  // GUI thread: takes a value recorded by parameterChanged.
  void applyPending();

  // The fade step of a draw after `share` of the 360 ms span.
  static int32_t FadeStep(float share);

  const char* label() const { return label_.get(); }
  const ViewRect& textRect() const { return textRect_; }
  const ViewRect& imageRect() const { return imageRect_; }
  CBitmap* image() const { return image_; }
  int32_t fadeLevel() const { return fadeLevel_; }
  // The alphas of the off and on frames in the last draw.
  int32_t lastOffAlpha() const { return lastOffAlpha_; }
  int32_t lastOnAlpha() const { return lastOnAlpha_; }
  Framework::IPluginParameter* boundParameter() const { return parameter_; }

 private:
  const ColorScheme* colourScheme_;
  Core::CStringBuffer<64> label_;
  ViewRect textRect_;
  CBitmap* image_;
  ViewRect imageRect_;
  int32_t fadeLevel_ = 0;
  uint32_t fadeClock_ = 0;
  TickClock clock_;
  Framework::IPluginParameter* parameter_;
  std::atomic<bool> pending_{false};
  std::atomic<float> pendingValue_{0.0f};
  std::atomic<uint32_t> pendingClock_{0};
  int32_t lastOffAlpha_ = 255;
  int32_t lastOnAlpha_ = 0;
};

}  // namespace Gui
