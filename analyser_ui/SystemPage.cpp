/*
 * Draws the System page and a small panel of running values, and carries out the page's clicks. On
 * the page a mouse-down arms a button and lights it, draw fades the light, and the mouse-up runs
 * the action, either opening the product page or writing the support report. The panel lives on
 * its timer, which refreshes the memory figures and scrolls the download name; while a download is
 * active, a gauge takes the place of the text. The builders at the end create both views and add
 * them to the frame or the page's container.
 */
#include "analyser_ui/SystemPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "analyser_ui/ContentLocation.h"
#include "analyser_ui/SupportReport.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "core/PathHelpers.h"
#include "core/Shell.h"
#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"

// The array index is the host kind, so the order of the names matters, and the bound 6 has to grow
// with the list. A kind outside the range gives an empty string, never null.
const char* HostInterfaceName(int32_t kind) {
  static const char* const kNames[] = {"-", "VST2", "VST3", "RTAS", "AU", "AAX", "Doruv"};
  return kind >= 0 && kind <= 6 ? kNames[kind] : "";
}

namespace Gui {

const char* const kVersionWordSize = "64bit";
const char* const kProductVersionText = "1.0.4";
const char* const kDefaultProductPage = "https://www.rizevoder.com/zov-azido";

namespace {

constexpr MouseButtons kLeftButtonBit = 0x02;

// All four edges belong to the rectangle.
bool Inside(const ViewRect& r, const ViewPoint& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Puts the edges on pixel centres inside the rectangle, so that a one-pixel outline covers whole
// pixels: 10 to 60 becomes 10.5 to 59.5.
ViewRect Snapped(const ViewRect& r) {
  return ViewRect(std::floor(r.left) + 0.5, std::floor(r.top) + 0.5, std::floor(r.right) - 0.5,
                  std::floor(r.bottom) - 0.5);
}

ViewRect Inset(const ViewRect& r, double d) { return ViewRect(r.left + d, r.top + d, r.right - d, r.bottom - d); }

const char* const kCredits =
    "Concept and design: Mira Dedaz, Rizevoder Audio\n"
    "Code and design: Tomas Urlan, Rizevoder Audio\n"
    "Additional code and GUI design: Ilka Zazod, Doruv Labs\n"
    "Visit www.rizevoder.com for news and updates";

}  // namespace

// ---------------------------------------------------------------- System page

CSystemPage::CSystemPage(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame,
                         CViewContainer* pageContainer, ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  updateLayout();
  const ViewRect& s = size;
  // The panel hangs from the page's bottom edge and keeps 300 free on either side: a page from 0
  // to 800 gives it 300.5 to 499.5.
  infoRect_ = ViewRect(std::floor(s.left + 300) + 0.5, std::floor(s.bottom - 65) + 0.5, std::floor(s.right - 300) - 0.5,
                       std::floor(s.bottom - 3) - 0.5);

  char version[256];
  // interfaceName reads processor_, which the base constructor has set by now.
  std::snprintf(version, sizeof version, "Version: ZOV Azido - %s %s %s", kProductVersionText, kVersionWordSize,
                interfaceName());
  infoText_ = std::string(version) + "\n" + kCredits;

  contentLocation_ = new CContentLocationView(ViewRect(infoRect_.left, s.top + 3, infoRect_.right, s.top + 55), scheme);
  // The view goes into the surrounding container, not into this page. If there is no container, or
  // it refuses the view, the reference from new is given up here and the pointer cleared.
  if (pageContainer == nullptr || !pageContainer->addView(contentLocation_)) {
    contentLocation_->release();
    contentLocation_ = nullptr;
  }
  const double labelTop = s.top + 55 + 25;
  threadingLabelRect_ = ViewRect(infoRect_.left, labelTop, infoRect_.left + 120, labelTop + 13);
  threadingBoxRect_ = ViewRect(threadingLabelRect_.right, threadingLabelRect_.top, threadingLabelRect_.right + 13,
                               threadingLabelRect_.bottom);
  // Both buttons are 50 wide and 18 high and end 5 above the information panel. Support is Update
  // moved right by 55, which leaves a gap of 5 and makes it end flush with the panel.
  updateButtonRect_ =
      ViewRect(infoRect_.right - 55 - 50, infoRect_.top - 5 - 18, infoRect_.right - 55, infoRect_.top - 5);
  supportButtonRect_ = ViewRect(updateButtonRect_.left + 55, updateButtonRect_.top, updateButtonRect_.right + 55,
                                updateButtonRect_.bottom);
}

CSystemPage::~CSystemPage() = default;

// Without a processor or host the kind is 0, which reads "-".
const char* CSystemPage::interfaceName() const {
  Framework::HostServices* host = processor_ ? processor_->hostCallback : nullptr;
  return HostInterfaceName(host ? host->getHostKind() : 0);
}

// h is the caller's highlight, used as the alpha of the inner fill and lowered by 10 with each
// draw. From 255 it takes 26 draws to reach 0, and while any is left the page asks for the next
// draw. The fade therefore runs per draw, not per unit of time.
void CSystemPage::drawButton(CDrawContext* context, const char* text, const ViewRect& rect, float& h) {
  context->setLineWidth(kDisplayLineWidth);
  context->setFrameColor(color(15));
  context->drawRoundRect(Snapped(rect), 2.0f, kShapeStroke);
  if (h > 0.0f) {
    ColorRGBA c = color(15);
    c.alpha = uint8_t(h);
    context->setFillColor(c);
    context->setFrameColor(c);
    context->drawRoundRect(Snapped(Inset(rect, 2)), 2.0f, kShapeFillAndStroke);
    h = std::max(0.0f, h - 10.0f);
  }
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(3));
  context->drawString(text, rect, true, 1);
  if (h > 0.0f) setDirty(true);
}

void CSystemPage::draw(CDrawContext* context) {
  // Cleared at the start, so that the redraw requests made by drawButton further down are not
  // lost.
  setDirty(false);
  context->setLineWidth(kDisplayLineWidth);
  context->setFrameColor(color(15));
  context->setFillColor(color(15));
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(3));
  context->drawString("Threaded processing", threadingLabelRect_, false, 1);
  context->drawRoundRect(Snapped(threadingBoxRect_), 2.0f, kShapeStroke);
  // The state is read from the processor on every draw, as the page keeps no copy; without a
  // processor the box stays empty.
  if (processor_ != nullptr && processor_->isThreadingEnabled())
    context->drawRoundRect(Snapped(Inset(threadingBoxRect_, 2)), 2.0f, kShapeFillAndStroke);

  drawButton(context, "Update", updateButtonRect_, updateHighlight_);
  drawButton(context, "Support", supportButtonRect_, supportHighlight_);

  context->setLineWidth(kDisplayLineWidth);
  context->setFrameColor(color(15));
  context->drawLine(infoRect_.left, infoRect_.top, infoRect_.right, infoRect_.top);
  context->setFont(DefaultFont(), 11.0, 1);
  context->setFontColor(color(5));
  context->drawMultiLineString(infoText_.c_str(), infoRect_, true, 1);
  // Taken before the base class draws and asked for again afterwards, so the fade goes on whatever
  // that call does to the dirty flag.
  const bool again = updateHighlight_ > 0.0f || supportHighlight_ > 0.0f;
  IDisplayControl::draw(context);
  if (again) setDirty(true);
}

int32_t CSystemPage::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  // Other buttons are left unhandled: 0 means not taken, 1 means taken.
  if (!(buttons & kLeftButtonBit)) return 0;
  // The switch is its box and its label: a click on "Threaded processing"
  // toggles as a click on the box does.
  if (Inside(threadingBoxRect_, where) || Inside(threadingLabelRect_, where)) {
    if (processor_ != nullptr) processor_->setThreadingEnabled(!processor_->isThreadingEnabled());
    setDirty(true);
    return 1;
  }
  if (Inside(updateButtonRect_, where)) {
    // This only arms the button; the action waits for onMouseUp.
    updatePressed_ = true;
    updateHighlight_ = 255.0f;
    setDirty(true);
    return 1;
  }
  if (Inside(supportButtonRect_, where)) {
    supportPressed_ = true;
    supportHighlight_ = 255.0f;
    setDirty(true);
    return 1;
  }
  return 0;
}

// The page source gives its address without a scheme, which is put in front here. With no source,
// or an empty answer, the built-in address is used, which already has one.
std::string CSystemPage::updateAddress() const {
  const std::string page = productPage_ ? productPage_() : std::string();
  return page.empty() ? std::string(kDefaultProductPage) : "http://" + page;
}

// The pressed flags alone decide what runs; the position of the release is not looked at. Each
// flag is cleared before its action, so a mouse-up that arrives while a message is open does not
// start the action again.
int32_t CSystemPage::onMouseUp(ViewPoint&, MouseButtons&) {
  if (updatePressed_) {
    updatePressed_ = false;
    OpenForUser(this, updateAddress(), "Update", "No web browser could show the product page. It is:");
  }
  if (supportPressed_) {
    supportPressed_ = false;
    const std::string written = writeSupportReport();
    if (!written.empty()) {
      TellUser(this, "Support", nullptr, "The support report was written to:\n%s", written.c_str());
    } else {
      // An empty result does not say which folder failed, so the desktop is looked up again for
      // the message. The buffer starts zeroed and thus reads as empty if nothing is put into it.
      char desktop[2048] = {};
      Core::GetSpecialFolderPathForwardSlashes(desktop, Core::kSpecialFolderDesktop, nullptr);
      AskUser(this, Core::kMessageBoxStop, "Error!", nullptr,
              "The support report could not be written to the desktop folder:\n%s",
              desktop[0] ? desktop : "(no desktop folder is known)");
    }
  }
  return 0;
}

std::string CSystemPage::ProductBlock(const std::string& contentLocation) {
  Core::CStringBuffer<8192> block;
  block.appendFormat("%s", "\n");
  block.appendFormat("%s", "-\n- Product specific\n-\n\n");
  block.appendFormat("Cont.Locat.: %s\n\n", contentLocation.c_str());
  return block.get();
}

std::string CSystemPage::writeSupportReport() {
  // Without a processor the report names 44100 Hz and 1024 frames.
  const float rate = processor_ ? processor_->currentSampleRate() : 44100.0f;
  const int32_t block = processor_ ? processor_->currentHostBlockSize() : 1024;
  // The temporary string behind c_str() lives until the whole call has returned.
  return WriteSupportReport("ZOV Azido", kProductVersionText, block, rate, interfaceName(),
                            ProductBlock(GetContentLocation()).c_str());
}

// ---------------------------------------------------------------- information panel

CSystemInfo::CSystemInfo(const ViewRect& size, CFrame* frame, ColorScheme* const* scheme, MemorySource memory)
    : CView(size, frame),
      colorScheme_(scheme && *scheme ? *scheme : &ColorSchemeAt(0)),
      memory_(memory ? memory : &ReadProcMeminfo) {
  const ViewRect& s = size;
  labelRect_ = ViewRect(std::floor(s.left) + 0.5, std::floor(s.top) + 0.5, std::floor(s.left + 57) - 0.5,
                        std::floor(s.bottom) - 0.5);
  valueRect_ = ViewRect(std::floor(s.left + 60) + 0.5, std::floor(s.top) + 0.5, std::floor(s.right) - 0.5,
                        std::floor(s.bottom) - 0.5);
  // The gauge is a square of side m - 8, where m is the view's shorter side, so its ellipse is a
  // circle: m = 60 gives 52 by 52.
  const float m = float(std::min(s.right - s.left, s.bottom - s.top));
  gaugeRect_ = ViewRect(s.left + 101, s.top + 5, s.left + 93 + m, s.top + m - 3);
  gaugeTextRect_ = ViewRect(s.left, s.top + 5, s.left + 96, s.bottom);
  TimerService::instance().registerTimer(this, kIdleIntervalMs, true);
}

// The timer service must not call a view that no longer exists.
CSystemInfo::~CSystemInfo() { TimerService::instance().unregisterTimer(this); }

// Each line is read as a key, a number and a rest, and the rest may be empty because some lines
// have no unit. The two values wanted are in units of 1024 bytes: 16384 becomes 16777216. It
// returns true only when both were found, so a caller must not use the results otherwise.
bool CSystemInfo::ReadProcMeminfo(uint64_t& total, uint64_t& available) {
  std::ifstream in("/proc/meminfo");
  if (!in) return false;
  std::string key;
  uint64_t value = 0;
  std::string unit;
  bool haveTotal = false, haveAvailable = false;
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == "MemTotal:") {
      total = value * 1024;
      haveTotal = true;
    } else if (key == "MemAvailable:") {
      available = value * 1024;
      haveAvailable = true;
    }
  }
  return haveTotal && haveAvailable;
}

void CSystemInfo::onTimer(uint32_t elapsedMs) {
  uint64_t total = 0, available = 0;
  // When the reading fails, the last figures stay on display.
  if (memory_(total, available)) {
    ramTotalMB_ = float(double(total) / 1048576.0);
    ramUsedMB_ = ramTotalMB_ - float(double(available) / 1048576.0);
  }
  const float t = scrollTime_ + float(elapsedMs);
  // The name moves 0.025 per millisecond, which is 25 a second. Once the offset passes the name's
  // width plus the gap of 15, the time restarts at 0: a width of 185 gives a limit of 200, reached
  // after 8000 ms.
  scrollOffset_ = t * 0.025f;
  scrollTime_ = scrollOffset_ <= nameWidth_ + 15.0f ? t : 0.0f;
  setDirty(true);
}

void CSystemInfo::setSampleRate(float hz) {
  sampleRate_ = hz;
  setDirty(true);
}

void CSystemInfo::setBlockSize(int32_t frames) {
  blockSize_ = frames;
  setDirty(true);
}

void CSystemInfo::setTempo(float bpm) {
  tempo_ = bpm;
  setDirty(true);
}

void CSystemInfo::setDownloadFraction(float fraction) {
  // The finite test comes first because clamp would let a NaN through.
  downloadFraction_ = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
  setDirty(true);
}

void CSystemInfo::setDownloadName(const char* name) {
  // The buffer is zeroed and at most its size less one is copied, so the name always ends in a
  // terminator. A null name counts as empty.
  std::memset(downloadName_, 0, sizeof downloadName_);
  if (name) std::strncpy(downloadName_, name, sizeof downloadName_ - 1);
  scrollTime_ = 0.0f;
  // -1 means not yet measured; the width needs a drawing context, so the gauge works it out on its
  // next draw.
  nameWidth_ = -1.0f;
}

std::string CSystemInfo::DownloadFileName(const std::string& url) {
  std::string path = url;
  // Query and fragment go before the path is split, as they may contain dots and slashes
  // themselves: "files/setup.run?id=7#top" is cut to "files/setup.run".
  const size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.resize(cut);
  char title[1024] = {}, extension[1024] = {};
  Core::GetPathFileTitle(path.c_str(), Core::OutText{title, sizeof title});
  Core::GetPathExtension(path.c_str(), Core::OutText{extension, sizeof extension});
  return std::string(title) + extension;
}

void CSystemInfo::setDownloadActive(bool active, const std::string& downloadUrl) {
  if (!active) {
    downloading_ = false;
    setDownloadName("");
    TimerService::instance().registerTimer(this, kIdleIntervalMs, true);
    setDirty(true);
    return;
  }
  // A repeated start changes nothing, so the name does not jump back to the beginning of its
  // scroll. A new name is taken only after the download was set inactive.
  if (downloading_) return;
  setDownloadName(DownloadFileName(downloadUrl).c_str());
  TimerService::instance().registerTimer(this, kDownloadIntervalMs, true);
  downloading_ = true;
  setDirty(true);
}

std::string CSystemInfo::valueText() const {
  char text[256];
  // The four lines must stay in the order of the labels in draw, since the two columns are drawn
  // separately.
  std::snprintf(text, sizeof text, "%.0f Hz\n%i Samples\n%.3f bpm\n%.0f / %.0f MB", double(sampleRate_), blockSize_,
                double(tempo_), double(ramUsedMB_), double(ramTotalMB_));
  return text;
}

void CSystemInfo::draw(CDrawContext* context) {
  setDirty(false);
  if (downloading_) {
    drawDownloadGauge(context);
    return;
  }
  context->setFont(DefaultFont(), 9.0, 0);
  context->setFontColor(colorScheme_->colors[3]);
  context->drawMultiLineString("Sample Rate:\nBlocksize:\nTempo:\nRAM used:", labelRect_, true, 2);
  context->drawMultiLineString(valueText().c_str(), valueRect_, true, 0);
}

CSystemInfo::Pie CSystemInfo::PieFor(float fraction, double cx, double cy, double radius) {
  Pie p;
  // A full circle stops at 359.9 degrees, because at 360 the arc would end where it starts and
  // have no extent. The angle runs clockwise from the top: 0.25 gives 89.975 degrees, an end point
  // almost level with the centre on its right. largeArc turns true just above one half, as 0.5
  // itself gives 179.95.
  p.angle = fraction * 359.9f;
  const double a = double(p.angle) * 0.017453292519943295;
  p.endX = cx + radius * std::sin(a);
  p.endY = cy - radius * std::cos(a);
  p.largeArc = p.angle >= 180.0f;
  p.sweep = p.angle != 0.0f;
  return p;
}

void CSystemInfo::drawDownloadGauge(CDrawContext* context) {
  const ColorRGBA* c = colorScheme_->colors;
  const ViewRect& g = gaugeTextRect_;
  context->setFrameColor(c[4]);
  context->setFillColor(c[4]);
  context->setLineWidth(kDisplayLineWidth);
  context->setFontColor(c[3]);
  ViewRect row(g.left, g.top, g.right, g.top + 12);
  context->setFont(DefaultFont(), 10.0, 1);
  context->drawString("Download", row, true, 1);
  row.top += 10;
  row.bottom += 10;
  context->setFont(DefaultFont(), 8.0, 0);
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f%%", double(downloadFraction_ * 100.0f));
  context->drawString(percent, row, true, 1);
  row.top += 11;
  row.bottom += 11;
  context->setFontColor(c[6]);
  // Measured once per name, and only after the font it is drawn with has been set.
  if (nameWidth_ < 0.0f) nameWidth_ = context->getStringWidth(downloadName_);
  if (nameWidth_ > row.right - row.left) {
    const ViewRect oldClip = context->getClipRect();
    context->setClipRect(row);
    const float total = nameWidth_ + 15.0f;
    // Two copies are drawn one period, the name's width plus 15, apart. With a row of 96 and a
    // name of 120 the period is 135: at offset 135 the second copy lies exactly where the first
    // lay at offset 0, so the restart of the scroll does not show.
    ViewRect box = Snapped(ViewRect(row.right - total - scrollOffset_, row.top, row.right - scrollOffset_, row.bottom));
    context->drawString(downloadName_, box, true, 2);
    box.left += total;
    box.right += total;
    context->drawString(downloadName_, box, true, 2);
    // The clip was narrowed to the row to hide the parts of both copies that stick out, and is put
    // back for the gauge.
    context->setClipRect(oldClip);
  } else {
    context->drawString(downloadName_, Snapped(row), true, 0);
  }
  context->drawEllipse(gaugeRect_, kShapeStroke);

  if (Graphics2D* g2 = context->getGraphics()) {
    const ViewRect q = Inset(gaugeRect_, 2);
    const double radius = (q.right - q.left) * 0.5;
    // The path is given to Graphics2D directly, so the context's offset is added by hand, unlike
    // in the context's own calls above.
    const double ox = context->offset.x, oy = context->offset.y;
    const double cx = (q.left + q.right) * 0.5 + ox, cy = (q.top + q.bottom) * 0.5 + oy;
    const Pie p = PieFor(downloadFraction_, cx, cy, radius);
    g2->resetPath();
    g2->moveTo(cx, cy);
    // The slice runs from the centre straight up, along the arc to PieFor's end point and back;
    // the line's end must be the point at angle 0.
    g2->lineTo(cx, q.top + oy);
    g2->arcTo(radius, radius, 0, p.largeArc, p.sweep, p.endX, p.endY);
    g2->closePolygon();
    g2->setFillColorRGBA(c[4].red, c[4].green, c[4].blue, c[4].alpha);
    g2->drawPath(kPathFill);
  }
  downloadFraction_ = std::max(0.0f, std::min(1.0f, downloadFraction_ + 0.01f));
}

// ---------------------------------------------------------------- builders

CSystemInfo* BuildSystemInfo(CFrame* frame, ColorScheme* const* scheme) {
  if (frame == nullptr) return nullptr;
  auto* info = new CSystemInfo(kSystemInfoRect, frame, scheme);
  frame->addView(info);
  return info;
}

CSystemPage* BuildSystemPage(CViewContainer* systemContainer, AnalyserProcessor* processor, CFrame* frame,
                             ColorScheme* const* scheme, CSystemPage::ProductPageSource productPage) {
  if (systemContainer == nullptr || frame == nullptr) return nullptr;
  // The constructor adds the content location view to systemContainer, so that view enters the
  // container before the page does.
  auto* page = new CSystemPage(kSystemPageViewRect, processor, frame, systemContainer, scheme);
  page->setProductPageSource(std::move(productPage));
  systemContainer->addView(page);
  return page;
}

}  // namespace Gui
