/*
 * Builds the control strip of each display page from a constant table, one row per dial or switch.
 * Small constexpr helpers fill the rows with sizes and stepping, and BuildStrip turns each row
 * into a control bound to its parameter, adds it to the strip and widens the group title above it.
 * Controls that the editor must later rebind or disable are also written to StripControls, which
 * all three strips share. Row order matters, because the titles grow column by column from left to
 * right.
 */
#include "analyser_ui/ControlStrips.h"

#include <vector>

#include "analyser_ui/Dial.h"
#include "analyser_ui/GroupLabel.h"
#include "analyser_ui/Switch.h"
#include "analysis/processor/AnalyserParameters.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Gui {

namespace {

enum Kind { kDialKind, kSmallDialKind, kSwitchKind };

// Where the builder hands a control to the editor.
enum Keep {
  kKeepNone,
  kKeepSyncDuration,
  kKeepVisibleTime,
  kKeepNumBands,
  kKeepProjector,
  kKeepPeakReset,
  kKeepRotate,
  kKeepDrawLine
};

// The helpers below fill this by position, so the order of the fields must match their return
// statements. The rectangle counts from the strip's top left corner.
struct StripEntry {
  Kind kind;
  const char* text;
  int32_t parameter;
  ViewRect rect;
  int32_t group;   // 0 "Global", 1 the page's group
  bool newColumn;  // the first control of a column
  bool detent;
  bool quantized;
  int32_t steps;  // 0: left as the knob has it
  Keep keep;
};

// A large dial fills a whole column, 72 wide and 76 high, and therefore starts a new one each
// time.
constexpr StripEntry Dial(const char* t, int32_t p, double l, int32_t g, bool detent = false, bool q = false,
                          int32_t steps = 0, Keep keep = kKeepNone) {
  return {kDialKind, t, p, ViewRect(l, 0, l + 72, 76), g, true, detent, q, steps, keep};
}
// Small dials are 21 high and stack at tops 13, 34 and 55, so the last ends at 76, level with a
// large dial. Only the first of a stack may pass true for first.
constexpr StripEntry Small(const char* t, int32_t p, double l, double r, double top, bool first, bool q = false,
                           int32_t steps = 0, Keep keep = kKeepNone) {
  return {kSmallDialKind, t, p, ViewRect(l, top, r, top + 21), 1, first, false, q, steps, keep};
}
// A control of an option row steps through its options: quantised, one
// step per option text of the row.
constexpr int32_t OptionSteps(int32_t p) { return kParameterRows[static_cast<size_t>(p)].optionCount; }
// The step count comes from the parameter's own row, so adding an option text there changes the
// dial without an edit here.
constexpr StripEntry OptionDial(const char* t, int32_t p, double l, int32_t g, Keep keep = kKeepNone) {
  return Dial(t, p, l, g, false, true, OptionSteps(p), keep);
}
constexpr StripEntry OptionSmall(const char* t, int32_t p, double l, double r, double top, bool first) {
  return Small(t, p, l, r, top, first, true, OptionSteps(p));
}
// Switches are 29 high but stand 17 apart, so their rectangles overlap; BuildStrip narrows the
// mouse areas to make up for it.
constexpr StripEntry Switch(const char* t, int32_t p, double l, double r, double top, bool first,
                            Keep keep = kKeepNone) {
  return {kSwitchKind, t, p, ViewRect(l, top, r, top + 29), 1, first, false, false, 0, keep};
}

// The same three dials open each strip and take up 0 to 216, which is why each page's own group
// starts at 216.
#define ZOV_GLOBAL_GROUP                                                                                   \
  Dial("Input Gain", kParamInputGain, 0, 0, true), OptionDial("Metering Mode", kParamMeteringMode, 72, 0), \
      Dial("RMS Length", kParamRmsLength, 144, 0)

// Sync Duration and Visible Time are bound here only for the start: AnalyserEditor::setupSyncDials
// gives them other parameters to suit the sync mode. It switches Visible Time's quantising on and
// off but never sets its steps, so the 16 given here stay in force.
const StripEntry kRurizStrip[] = {
    ZOV_GLOBAL_GROUP,
    OptionDial("Channel Mode", kParamChannelMode, 216, 1),
    OptionSmall("Sync Mode", kParamSyncMode, 288, 383, 13, true),
    Small("Sync Duration", kParamSyncBeatTime, 288, 383, 34, false, true, 0, kKeepSyncDuration),
    Small("Visible Time", kParamVisibleTimeMs, 288, 383, 55, false, false, 16, kKeepVisibleTime),
    Switch("Freeze Ruriz", kParamScopeFreeze, 383, 493, 4, true),
    Switch("Transients", kParamShowTransients, 383, 493, 21, false),
    Switch("Male 'Ess'", kParamEssMale, 383, 493, 38, false),
    Switch("Female 'Ess'", kParamEssFemale, 383, 493, 55, false),
};

const StripEntry kSpectrumStrip[] = {
    ZOV_GLOBAL_GROUP,
    OptionDial("Num Bands", kParamNumBands, 216, 1, kKeepNumBands),
    Dial("Peak Reset", kParamPeakReset, 288, 1, false, false, 0, kKeepPeakReset),
    Small("Rotate", kParamRotate, 360, 432, 13, true, false, 0, kKeepRotate),
    Small("Projector", kParamProjectorFrequency, 360, 432, 34, false, false, 0, kKeepProjector),
    Switch("Freeze Spectrum", kParamSpectrumFreeze, 432, 552, 4, true),
    Switch("Linear Scale", kParamLinearFrequencyScale, 432, 552, 21, false),
    Switch("Draw Line", kParamDrawLine, 432, 552, 38, false, kKeepDrawLine),
    Switch("Draw Waterfall", kParamDrawWaterfall, 432, 552, 55, false),
};

// Peak Reset, Rotate and Draw Line also stand on the Spectrum strip with the same parameters, so
// the editor has to keep two controls for each.
const StripEntry kStereofieldStrip[] = {
    ZOV_GLOBAL_GROUP,
    Dial("Peak Reset", kParamPeakReset, 216, 1, false, false, 0, kKeepPeakReset),
    Small("Rotate", kParamRotate, 288, 348, 13, true, false, 0, kKeepRotate),
    Switch("Freeze Spectrum", kParamSpectrumFreeze, 348, 468, 4, true),
    Switch("Linear Scale", kParamLinearFrequencyScale, 348, 468, 21, false),
    Switch("Draw Line", kParamDrawLine, 348, 468, 38, false, kKeepDrawLine),
    Switch("Draw Waterfall", kParamDrawWaterfall, 348, 468, 55, false),
};

#undef ZOV_GLOBAL_GROUP

// One of dial and sw is null, depending on the row's kind, so a row's keep value must fit its
// kind: kKeepDrawLine on a dial would store null. The copy number picks the slot for controls that
// exist on two strips; the others have a single slot, and a second row with the same value would
// overwrite it.
void KeepControl(StripControls* kept, Keep keep, int32_t copy, CDial* dial, CSwitch* sw) {
  if (kept == nullptr) return;
  switch (keep) {
    case kKeepSyncDuration: kept->syncDurationDial = dial; break;
    case kKeepVisibleTime: kept->visibleTimeDial = dial; break;
    case kKeepNumBands: kept->numBandsDial = dial; break;
    case kKeepProjector: kept->projectorDial = dial; break;
    case kKeepPeakReset: kept->peakResetDial[copy] = dial; break;
    case kKeepRotate: kept->rotateDial[copy] = dial; break;
    case kKeepDrawLine: kept->drawLineSwitch[copy] = sw; break;
    case kKeepNone: break;
  }
}

template <size_t N>
CViewContainer* BuildStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                           ColorScheme* const* scheme, const char* groupTitle, const StripEntry (&table)[N],
                           int32_t copy, StripControls* kept) {
  // Without a frame nothing is built and the slots in kept are left untouched.
  if (frame == nullptr) return nullptr;
  auto* strip = new CViewContainer(rect, frame, nullptr);
  strip->setTransparency(true);
  frame->addView(strip);

  // Both titles start with no width and get their extent from the columns below.
  CGroupLabel* groups[2] = {new CGroupLabel(ViewRect(0, 0, 0, 10), "Global", scheme),
                            new CGroupLabel(ViewRect(0, 0, 0, 10), groupTitle, scheme)};
  strip->addView(groups[0]);
  strip->addView(groups[1]);
  bool groupStarted[2] = {false, false};

  for (const StripEntry& e : table) {
    // Without a plug-in the controls are still built, only with no parameter.
    Framework::IPluginParameter* parameter = plugin ? plugin->getParameter(e.parameter) : nullptr;
    CView* control = nullptr;
    CDial* dial = nullptr;
    CSwitch* sw = nullptr;
    if (e.kind == kSwitchKind) {
      sw = new CSwitch(e.rect, frame, parameter, e.text, GetBitmap(SwitchImageFor(e.parameter)), scheme);
      // Taking 8 off each side leaves 13 of the 29 in height: switches at tops 4 and 21 react from
      // 12 to 25 and from 29 to 42, so one click cannot meet both.
      sw->setMouseArea(ViewRect(e.rect.left + 8, e.rect.top + 8, e.rect.right - 8, e.rect.bottom - 8));
      control = sw;
    } else {
      if (e.kind == kDialKind)
        dial = new CDial(e.rect, frame, strip, e.text, parameter, scheme);
      else
        dial = new CSmallDial(e.rect, frame, strip, e.text, parameter, scheme);
      if (e.detent) dial->setDetentEnabled(true);
      if (e.quantized) dial->setQuantized(true);
      // Zero must not reach the dial, since it means that the row asks for no change.
      if (e.steps > 0) dial->setQuantizeSteps(e.steps);
      control = dial;
    }
    strip->addView(control);
    // Only the first control of a column counts, or a stack of three would widen the title three
    // times. On the Ruriz strip the page title starts at 216 to 288, then grows by 95 to 383 and
    // by 110 to 493, the right edge of the switches. This holds only while the columns of a group
    // touch and are listed from left to right.
    if (e.newColumn) {
      CGroupLabel* label = groups[e.group];
      ViewRect r = label->getViewSize();
      if (!groupStarted[e.group]) {
        r.left = e.rect.left;
        r.right = e.rect.right;
        groupStarted[e.group] = true;
      } else {
        r.right += e.rect.right - e.rect.left;
      }
      label->setViewSize(r, true);
    }
    KeepControl(kept, e.keep, copy, dial, sw);
  }
  return strip;
}

}  // namespace

// The special pictures match the default scheme, where transients are green and both "Ess"
// displays orange.
const char* SwitchImageFor(int32_t parameterIndex) {
  switch (parameterIndex) {
    case kParamShowTransients: return "OnOff_ButtonGreen.png";
    case kParamEssMale:
    case kParamEssFemale: return "OnOff_ButtonOrange.png";
    default: return "OnOff_Button.png";
  }
}

// Shares copy 0 with the Spectrum strip without a clash, because this table keeps only Sync
// Duration and Visible Time, which the other one lacks.
CViewContainer* CreateRurizStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                                 ColorScheme* const* scheme, StripControls* kept) {
  return BuildStrip(rect, frame, plugin, scheme, "Ruriz", kRurizStrip, 0, kept);
}

CViewContainer* CreateSpectrumStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                                    ColorScheme* const* scheme, StripControls* kept) {
  return BuildStrip(rect, frame, plugin, scheme, "Spectrum", kSpectrumStrip, 0, kept);
}

// Copy 1 puts this strip's Peak Reset, Rotate and Draw Line beside those of the Spectrum strip;
// with 0 they would replace them, and AnalyserEditor::updateStripStates would no longer reach the
// Spectrum controls.
CViewContainer* CreateStereofieldStrip(const ViewRect& rect, CFrame* frame, Framework::IPluginBase* plugin,
                                       ColorScheme* const* scheme, StripControls* kept) {
  return BuildStrip(rect, frame, plugin, scheme, "Stereofield", kStereofieldStrip, 1, kept);
}

}  // namespace Gui
