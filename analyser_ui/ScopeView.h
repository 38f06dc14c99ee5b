#pragma once
// CScopeDisplay: the oscilloscope display of the Ruriz page. Around the picture of
// its stereo renderer it draws a grid of note values at the host tempo above
// ("%i" beats, "%i/%i" fractions) and a millisecond grid below, both fading
// their in-between lines as the visible time changes. In the synchronised
// modes a "Sync" badge lets the user place a vertical line that snaps to the
// grid lines; the next click moves the scope's sync position by the time at
// that line. The wheel changes the visible time (or the duration
// multiplier) in one edit gesture; the readout shows the pointer height's
// level in dB.
//
// Threads: GUI thread, except setVisibleTime (any thread, under valueLock).

#include <cstdint>

#include "analyser_ui/ScopeRenderer.h"
#include "analyser_ui/DisplayControl.h"

namespace Framework {
class IPluginParameter;
}

namespace Analysis {
class CMultiLayerScopeDataProvider;
class IScopeDataProvider;
}  // namespace Analysis

namespace Gui {

// What the scope's sync commit changes in the processor: the sync offset and
// the provider's display phase, both under the provider's lock.
class IScopeSyncTarget {
 public:
  // Moves the sync position to the line at dMs from the left edge of a
  // picture showing visibleMs.
  virtual void commitSyncLine(float dMs, float visibleMs) = 0;

 protected:
  ~IScopeSyncTarget() = default;
};

// The commit's arithmetic: the new offset (offset - d, raised by ms while
// below -ms) and the new phase in points, modulo the point count with the
// dividend's sign.
void ScopeSyncCommit(float dMs, float visibleMs, float& offsetMs, float& phasePoints, float sampleRate,
                     double samplesPerPoint, int32_t pointCount);

class CScopeDisplay : public IDisplayControl {
 public:
  static constexpr int kMaxMarkers = 60;

  CScopeDisplay(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme,
                Analysis::IScopeDataProvider* provider = nullptr, IScopeSyncTarget* sync = nullptr);
  ~CScopeDisplay() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) override;
  void drawMouseReadout(CDrawContext* context, const ViewPoint& where) override;
  const char* getClassName() const override { return "CDedaz"; }

  void applyColorScheme(const ColorScheme* scheme);
  // Any thread: the time the picture shows (at least 1 ms).
  void setVisibleTime(float ms);
  // GUI thread: the host tempo (at least 1 bpm).
  void setTempo(float bpm);
  void setShowSyncBadge(bool show) {
    showSyncBadge_ = show;
    setDirty(true);
  }
  void setZoomParameter(Framework::IPluginParameter* p) { zoomParameter_ = p; }
  void setLastChannelMode(int32_t mode) { lastChannelMode_ = mode; }
  int32_t lastChannelMode() const { return lastChannelMode_; }

  CStereoScopeRenderer& renderer() { return renderer_; }
  const ViewRect& plotRect() const { return plotRect_; }
  const ViewRect& upperMarkerBand() const { return upperMarkerBand_; }
  const ViewRect& lowerMarkerBand() const { return lowerMarkerBand_; }
  const ViewRect& syncBadgeRect() const { return syncBadgeRect_; }
  bool syncDragActive() const { return syncDragActive_; }
  float syncDragX() const { return syncDragX_; }
  int32_t upperMarkerCount() const { return upperCount_; }
  int32_t lowerMarkerCount() const { return lowerCount_; }
  float upperMarker(int i) const { return upper_[i]; }
  float lowerMarker(int i) const { return lower_[i]; }

  // The note-value grid's step (in 1/32 notes) and fade for a tempo, a
  // visible time and a plot width; the label of a tick (room for "%i/%i"
  // of any two 32-bit values, so no label is ever cut).
  static constexpr int kBeatLabelSize = 24;
  static void BeatGridStep(float tempo, float visibleMs, float width, int32_t& m, float& fade);
  static void BeatLabel(int32_t tick, int32_t m, char (&out)[kBeatLabelSize]);
  // The millisecond grid's step and fade.
  static void TimeGridStep(float visibleMs, float width, int32_t& step, float& fade);
  // The readout's level for a pointer y (meters' floor at the centre).
  float readoutLevel(float y) const;

 private:
  void drawBeatGrid(CDrawContext* context, float visibleMs, float tempo);
  void drawTimeGrid(CDrawContext* context, float visibleMs);

  CStereoScopeRenderer renderer_;
  IScopeSyncTarget* sync_;
  ViewRect plotRect_, upperMarkerBand_, lowerMarkerBand_, upperLabelRow_, lowerLabelRow_, syncBadgeRect_;
  float visibleTimeMs_ = 5000.0f;
  float tempo_ = 120.0f;
  bool syncDragActive_ = false;
  float syncDragX_ = 0.0f;
  bool showSyncBadge_ = false;
  int32_t upperCount_ = 0, lowerCount_ = 0;
  float upper_[kMaxMarkers] = {}, lower_[kMaxMarkers] = {};
  int32_t lastChannelMode_ = -1;
  Framework::IPluginParameter* zoomParameter_ = nullptr;
};

}  // namespace Gui
