// The editor's header (preset name field and browser), the system
// information panel, the System page, the three control strips, and the
// parameter reflection that binds and enables the strips' controls.
#include <cstring>

#include "analyser_ui/ControlStrips.h"
#include "analyser_ui/FeatureRail.h"
#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/Dial.h"
#include "analyser_ui/PresetBrowser.h"
#include "analyser_ui/Switch.h"
#include "analyser_ui/SystemPage.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/TextEdit.h"
#include "gui_toolkit/views/ViewContainer.h"

using namespace Gui;

namespace {

constexpr ViewRect kPresetNameRect{63, 13, 258, 34};
constexpr ViewRect kPresetBrowserRect{63, 13, 298, 34};
// The control strips' plate (its image's size) and the side rail's list.
constexpr ViewRect kStripPlateRect{140, 446, 810, 546};
constexpr ViewRect kFeatureRailRect{999, 52, 1094, 360};

}  // namespace

const char* AnalyserEditor::NameField::presetNameText() { return field_->getTextPointer(); }

void AnalyserEditor::NameField::setPresetNameText(const char* text) {
  field_->setText(text);
  field_->setDirty(true);
}

void AnalyserEditor::buildHeader(CFrame* frame) {
  // 2. Preset name field: bold amber text centred on black.
  CValueEdit::CInfo info;
  info.size = kPresetNameRect;
  info.editable = true;
  info.fontColor = kColorAmber;
  info.backColor = ColorRGBA(0, 0, 0, 255);
  info.horizontalAlignment = 1;
  info.fontSize = 11;
  info.editFontHeight = 11;
  info.maxLength = 200;
  info.dragValue = false;
  presetNameField_ = new CValueEdit(info);
  presetNameField_->setFontFace(1);
  presetNameField_->setText(processor_.presetName());
  presetNameField_->setListener(this);
  frame->addView(presetNameField_);

  // 3. Preset browser; the store gets the name field.
  CPresetBrowser::CInfo browser;
  browser.size = kPresetBrowserRect;
  browser.container = frame;
  browser.presetStore = &presetInterface_;
  browser.leftArrow = GetBitmap("ArrowLeftBig.png");
  browser.rightArrow = GetBitmap("ArrowRightBig.png");
  browser.menuArrow = GetBitmap("ArrowDownBig.png");
  browser.arrowOffset = ViewPoint((kPresetBrowserRect.right - kPresetBrowserRect.left) - 38, 4);
  browser.renameField = presetNameField_;
  presetBrowser_ = new CPresetBrowser(browser);
  frame->addView(presetBrowser_);
  nameField_ = std::make_unique<NameField>(presetNameField_);
  presetInterface_.setNameField(nameField_.get());
  presetInterface_.setDialogView(presetBrowser_);
}

void AnalyserEditor::buildSystemInfo(CFrame* frame) {
  // 5. The information panel (it adds itself to the frame).
  systemInfo_ = BuildSystemInfo(frame, &colorScheme_);
}

void AnalyserEditor::buildSystemPageAndStrips(CFrame* frame) {
  // 8. The System page's views inside its container.
  BuildSystemPage(pageContainers_[kPageSystem], &processor_, frame, &colorScheme_,
                  [this] { return updateSession_.productPage(); });
  // 9. The three strips, one per display page, on their plate (which the
  // System page, without a strip, does not show).
  stripPlate_ = new CView(kStripPlateRect);
  stripPlate_->setBackground(GetBitmap("StripPlate.png"));
  stripPlate_->setTransparency(true);
  stripPlate_->setMouseEnabled(false);
  frame->addView(stripPlate_);
  strips_ = StripControls();
  pageStrips_[kPageRuriz] = CreateRurizStrip(kControlStripRect, frame, &processor_, &colorScheme_, &strips_);
  pageStrips_[kPageSpectrum] = CreateSpectrumStrip(kControlStripRect, frame, &processor_, &colorScheme_, &strips_);
  pageStrips_[kPageStereofield] =
      CreateStereofieldStrip(kControlStripRect, frame, &processor_, &colorScheme_, &strips_);
  // The side rail's list of what the analyser does now.
  featureRail_ = new CFeatureRail(kFeatureRailRect);
  frame->addView(featureRail_);
}

void AnalyserEditor::forgetLayoutViews() {
  featureRail_ = nullptr;
  stripPlate_ = nullptr;
  presetInterface_.setNameField(nullptr);
  presetInterface_.setDialogView(nullptr);
  nameField_.reset();
  presetNameField_ = nullptr;
  presetBrowser_ = nullptr;
  systemInfo_ = nullptr;
  strips_ = StripControls();
}

bool AnalyserEditor::presetFieldChanged(CControl* control) {
  if (control == nullptr || control != presetNameField_) return false;
  presetInterface_.nameFieldEdited();
  if (presetBrowser_ != nullptr) presetBrowser_->nameFieldCommitted(presetNameField_->getTextPointer());
  return true;
}

// Binds the sync dials and the scope's wheel to the parameters that suit the
// sync mode.
void AnalyserEditor::setupSyncDials() {
  const bool free = syncMode_ == 0 || syncMode_ == 1 || syncMode_ == 5;
  if (CDial* d = strips_.syncDurationDial) {
    if (free) {
      d->setQuantized(false);
      d->setQuantizeSteps(1);
      d->setEnabled(false);
    } else {
      const int32_t index = syncMode_ == 2   ? kParamSyncBeatTime
                            : syncMode_ == 3 ? kParamSyncPitch
                                             : kParamSyncFrequency;
      Framework::IPluginParameter* p = parameters_[index];
      d->setParameter(p);
      const bool quantised = syncMode_ != 4;
      d->setQuantized(quantised);
      int32_t steps = 1;
      if (syncMode_ == 2) steps = 9;
      if (syncMode_ == 3 && p) steps = int32_t(p->getMax() - p->getMin());
      d->setQuantizeSteps(steps);
      d->setEnabled(true);
    }
    d->setDirty(true);
  }
  Framework::IPluginParameter* visible = parameters_[free ? kParamVisibleTimeMs : kParamVisibleTimeMultiplier];
  if (CDial* d = strips_.visibleTimeDial) {
    d->setParameter(visible);
    d->setQuantized(!free);
    d->setDirty(true);
  }
  if (scopeView_ != nullptr) {
    scopeView_->setZoomParameter(visible);
    scopeView_->setShowSyncBadge(!(syncMode_ == 0 || syncMode_ == 1));
  }
}

void AnalyserEditor::updateStripStates() {
  auto enable = [](CView* v, bool on) {
    if (v != nullptr) {
      v->setEnabled(on);
      v->setDirty(true);
    }
  };
  enable(strips_.numBandsDial, !drawLineOn_ && !waterfallOn_);
  enable(strips_.peakResetDial[0], !waterfallOn_);
  enable(strips_.drawLineSwitch[0], !waterfallOn_);
  enable(strips_.rotateDial[0], waterfallOn_);
  enable(strips_.projectorDial, waterfallOn_);
  enable(strips_.peakResetDial[1], !waterfallOn_);
  enable(strips_.drawLineSwitch[1], !waterfallOn_);
  enable(strips_.rotateDial[1], waterfallOn_);
}
