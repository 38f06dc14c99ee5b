#pragma once
// The System page and the system information panel.
//
// CSystemPage fills the System page: the information text (the version line
// and the credits) in its lower middle, the switch "Threaded processing"
// (the analysis worker thread on or off, stored in the setting "THREADING";
// a left click on its box or on its label toggles it),
// and two push buttons acted on at mouse-up: "Update" opens the product's
// web page, "Support" writes the support report with a product block and
// tells where it wrote it; where either cannot be done, a message says so
// (with the page's address, or why the report is missing). Its
// constructor also builds the preset path view (CContentLocationView) into
// the page's container, under the page view.
//
// CSystemInfo, the panel at the bottom right of every page: sample rate,
// block size, host tempo and memory in use, or, while an update download
// runs, a gauge: "Download", the percentage, the file's name (scrolling when
// it is wider than its box) and a pie that fills clockwise from 12 o'clock.
// It redraws from its timer: every 250 ms, every 25 ms while the gauge shows.
//
// Builders for the editor's createViews: BuildSystemInfo (the panel at its
// place in the frame) and BuildSystemPage (the page view in the System
// page's container).
//
// Threads: everything on the GUI thread. The editor takes the download's
// progress and finish from the download thread and hands them over on its
// idle tick (setDownloadFraction, setDownloadActive).
#include <cstdint>
#include <functional>
#include <string>

#include "analyser_ui/ContentLocationView.h"
#include "analyser_ui/DisplayControl.h"
#include "gui_toolkit/views/TimerService.h"

// The interface text of a host kind ("VST2", "VST3", "AAX", ...; "" for an
// unknown kind).
const char* HostInterfaceName(int32_t hostKind);

namespace Gui {
class CViewContainer;

// The version line's word size and the product's version text.
extern const char* const kVersionWordSize;     // "64bit"
extern const char* const kProductVersionText;  // "1.0.4"
// What "Update" opens while the update check knows no product page.
extern const char* const kDefaultProductPage;

class CSystemPage : public IDisplayControl {
 public:
  // The product page the update check knows (without a scheme), "" for none.
  using ProductPageSource = std::function<std::string()>;

  // pageContainer receives the preset path view. scheme: the editor's scheme
  // pointer or null.
  CSystemPage(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, CViewContainer* pageContainer,
              ColorScheme* const* scheme);
  ~CSystemPage() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  const char* getClassName() const override { return "CSystemPage"; }

  void setProductPageSource(ProductPageSource source) { productPage_ = std::move(source); }
  // The address "Update" opens now.
  std::string updateAddress() const;
  // The product block of the support report, and the report written with it
  // (the path, empty when nothing was written).
  static std::string ProductBlock(const std::string& contentLocation);
  std::string writeSupportReport();

  const std::string& infoText() const { return infoText_; }
  const ViewRect& infoRect() const { return infoRect_; }
  const ViewRect& threadingBoxRect() const { return threadingBoxRect_; }
  const ViewRect& threadingLabelRect() const { return threadingLabelRect_; }
  const ViewRect& updateButtonRect() const { return updateButtonRect_; }
  const ViewRect& supportButtonRect() const { return supportButtonRect_; }
  float updateHighlight() const { return updateHighlight_; }
  float supportHighlight() const { return supportHighlight_; }
  CContentLocationView* contentLocationView() const { return contentLocation_; }

 private:
  void drawButton(CDrawContext* context, const char* text, const ViewRect& rect, float& highlight);
  const char* interfaceName() const;

  ViewRect infoRect_;
  std::string infoText_;
  ViewRect threadingBoxRect_;
  ViewRect threadingLabelRect_;
  ViewRect updateButtonRect_;
  ViewRect supportButtonRect_;
  float updateHighlight_ = 0.0f;
  float supportHighlight_ = 1.0f;
  bool updatePressed_ = false;
  bool supportPressed_ = false;
  CContentLocationView* contentLocation_ = nullptr;
  ProductPageSource productPage_;
};

class CSystemInfo : public CView, public CTimerObject {
 public:
  static constexpr uint32_t kIdleIntervalMs = 250;
  static constexpr uint32_t kDownloadIntervalMs = 25;
  // Reads the installed and the available memory in bytes; false when it
  // cannot.
  using MemorySource = bool (*)(uint64_t& total, uint64_t& available);

  // scheme: the editor's scheme pointer or null. Registers its timer at
  // 250 ms with an immediate call.
  CSystemInfo(const ViewRect& size, CFrame* frame, ColorScheme* const* scheme, MemorySource memory = nullptr);
  ~CSystemInfo() override;

  void draw(CDrawContext* context) override;
  const char* getClassName() const override { return "CSystemInfo"; }
  void onTimer(uint32_t elapsedMs) override;

  void setSampleRate(float hz);
  void setBlockSize(int32_t frames);
  void setTempo(float bpm);
  // The progress to show, clamped to 0..1 (set before setDownloadActive).
  void setDownloadFraction(float fraction);
  // On: the gauge with the file name of downloadUrl (its title and
  // extension), 25 ms timer; off: the four lines, 250 ms timer.
  void setDownloadActive(bool active, const std::string& downloadUrl = std::string());
  void setDownloadName(const char* name);

  // MemTotal and MemAvailable of /proc/meminfo.
  static bool ReadProcMeminfo(uint64_t& total, uint64_t& available);
  // The file name and extension of a URL's path ("" when it has none).
  static std::string DownloadFileName(const std::string& url);
  // The pie's end point and large-arc flag for a fraction over a circle.
  struct Pie {
    double endX, endY;
    bool largeArc;
    bool sweep;
    float angle;
  };
  static Pie PieFor(float fraction, double cx, double cy, double radius);

  float sampleRate() const { return sampleRate_; }
  int32_t blockSize() const { return blockSize_; }
  float tempo() const { return tempo_; }
  float ramUsedMB() const { return ramUsedMB_; }
  float ramTotalMB() const { return ramTotalMB_; }
  bool downloading() const { return downloading_; }
  float downloadFraction() const { return downloadFraction_; }
  const char* downloadName() const { return downloadName_; }
  float scrollOffset() const { return scrollOffset_; }
  const ViewRect& labelRect() const { return labelRect_; }
  const ViewRect& valueRect() const { return valueRect_; }
  const ViewRect& gaugeRect() const { return gaugeRect_; }
  const ViewRect& gaugeTextRect() const { return gaugeTextRect_; }
  // The value column's text as drawn.
  std::string valueText() const;

 private:
  void drawDownloadGauge(CDrawContext* context);

  const ColorScheme* colorScheme_;
  float sampleRate_ = 44100.0f;
  int32_t blockSize_ = 1024;
  float tempo_ = 140.0f;
  float ramUsedMB_ = 0.0f;
  float ramTotalMB_ = 0.0f;
  ViewRect labelRect_;
  ViewRect valueRect_;
  ViewRect gaugeRect_;
  ViewRect gaugeTextRect_;
  char downloadName_[1024] = {};
  bool downloading_ = false;
  float downloadFraction_ = 0.0f;
  float scrollOffset_ = 0.0f;
  float scrollTime_ = 0.0f;
  float nameWidth_ = -1.0f;
  MemorySource memory_;
};

// createViews step 5: the panel at (838, 456, 975, 496), added to the frame.
// Null without a frame.
inline constexpr ViewRect kSystemInfoRect{838, 456, 975, 496};
CSystemInfo* BuildSystemInfo(CFrame* frame, ColorScheme* const* scheme);
// createViews step 8: the System page view at (0, 0, 980, 375) in the System
// page's container (the preset path view goes in first). The caller adds the
// container to the frame. Null without a container or frame.
inline constexpr ViewRect kSystemPageViewRect{0, 0, 980, 375};
CSystemPage* BuildSystemPage(CViewContainer* systemContainer, AnalyserProcessor* processor, CFrame* frame,
                             ColorScheme* const* scheme, CSystemPage::ProductPageSource productPage = nullptr);

}  // namespace Gui
