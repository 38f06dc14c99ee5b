#pragma once
// The control strips under the Ruriz, Spectrum and Stereofield pages: each a
// transparent container of its own with a "Global" group (input gain,
// metering mode, RMS length) and a group of the page's parameters, built
// from one table per page. The editor's createViews calls the three builders
// with the same rectangle and shows the strip of the visible page.
//
// Controls are placed in strip coordinates: dials at y 0..76, small dials in
// one column at y 13, 34 and 55, switches in one column at y 4, 21, 38 and 55
// (their 29-pixel sizes overlap, their mouseable areas, inset by 8, do not).
// A group label spans the columns of its group.
//
// Threads: GUI thread.
#include <cstdint>

#include "analyser_ui/ColorScheme.h"
#include "gui_toolkit/graphics/Geometry.h"

namespace Framework {
class IPluginBase;
}

namespace Gui {
class CDial;
class CFrame;
class CSwitch;
class CViewContainer;

inline constexpr ViewRect kControlStripRect{150, 455, 800, 535};

// The controls the editor keeps to re-bind, enable or disable them. Each
// builder fills the entries of its own strip and leaves the others alone.
struct StripControls {
  // Ruriz strip.
  CDial* syncDurationDial = nullptr;
  CDial* visibleTimeDial = nullptr;
  // Spectrum strip.
  CDial* numBandsDial = nullptr;
  CDial* projectorDial = nullptr;
  // Index 0: the Spectrum strip, 1: the Stereofield strip.
  CDial* peakResetDial[2] = {};
  CDial* rotateDial[2] = {};
  CSwitch* drawLineSwitch[2] = {};
};

// Each builder: the strip container over rect, already added to the frame,
// its controls bound to plugin's parameters (a parameter the plug-in lacks
// leaves its control unbound; plugin may be null). Null without a frame.
// scheme: the editor's scheme pointer (every control keeps it).
CViewContainer* CreateRurizStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                                 ColorScheme* const* scheme, StripControls* kept = nullptr);
CViewContainer* CreateSpectrumStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                                    ColorScheme* const* scheme, StripControls* kept = nullptr);
CViewContainer* CreateStereofieldStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                                       ColorScheme* const* scheme, StripControls* kept = nullptr);

// The switch picture of a Ruriz parameter index: 12 green, 13 and 14
// orange, any other the plain one.
const char* SwitchImageFor(int32_t parameterIndex);

}  // namespace Gui
