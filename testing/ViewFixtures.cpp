/*
 * Turns the calls that views, parameters and timers receive into text entries, counters and
 * last-seen values which a test reads back. The view and container fixtures write to a log they
 * are given and may lack, while the host callback owns its own. Overrides record first and only
 * then answer or pass the call to the base class, so their entry precedes whatever the base call
 * logs. The pixel helpers at the end work directly on a frame's offscreen bitmap.
 */
#include "testing/ViewFixtures.h"

#include <cstdio>
#include <cstring>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/graphics/PngEncoder.h"

namespace ZovTest {

void EventLog::add(const std::string& entry) {
  std::lock_guard<std::mutex> guard(mutex_);
  entries_.push_back(entry);
}

std::vector<std::string> EventLog::entries() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // Returns a copy made under the lock, so the caller can walk it while other threads keep adding.
  return entries_;
}

std::vector<std::string> EventLog::matching(const std::string& prefix) const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::string> out;
  // An empty prefix matches every entry, and "down A" also matches entries of a view named "AB".
  for (const std::string& e : entries_)
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}

// Compares whole entries, so a pointer call is counted only when its position and buttons match
// too.
int32_t EventLog::count(const std::string& entry) const {
  std::lock_guard<std::mutex> guard(mutex_);
  int32_t n = 0;
  for (const std::string& e : entries_) n += e == entry ? 1 : 0;
  return n;
}

void EventLog::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  entries_.clear();
}

namespace {
// %g drops trailing zeros and keeps six significant digits: 5.0 gives "5", 0.5 gives "0.5" and
// 0.1234567 gives "0.123457". Expected strings in tests must be written that way.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}
}  // namespace

CRecordingView::CRecordingView(const ViewRect& size, std::string viewName, EventLog* eventLog)
    : CView(size), name(std::move(viewName)), log(eventLog) {}

void CRecordingView::record(const std::string& what) {
  if (log != nullptr) log->add(what + " " + name);
}

// The last position and buttons are stored even without a log, so a view made with a null log can
// still be checked.
void CRecordingView::recordPoint(const char* what, const ViewPoint& where, MouseButtons buttons) {
  lastWhere = where;
  lastButtons = buttons;
  if (log != nullptr)
    log->add(std::string(what) + " " + name + " " + Number(where.x) + "," + Number(where.y) + " b" +
             std::to_string(buttons));
}

void CRecordingView::draw(Gui::CDrawContext* context) {
  // Counted before onDraw runs, so another thread can see that a draw has begun while onDraw
  // blocks it.
  ++drawCount;
  lastClip = context->getClipRect();
  record("draw");
  if (fill.alpha != 0) {
    context->setFillColor(fill);
    context->drawRect(viewSize_, kShapeFill);
  }
  if (onDraw) onDraw(*this);
  CView::draw(context);
}

int32_t CRecordingView::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  recordPoint("down", where, buttons);
  return mouseDownResult;
}

int32_t CRecordingView::onMouseUp(ViewPoint& where, MouseButtons& buttons) {
  recordPoint("up", where, buttons);
  return 1;
}

int32_t CRecordingView::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  recordPoint("moved", where, buttons);
  return mouseMovedResult;
}

int32_t CRecordingView::onMouseEntered(ViewPoint& where, MouseButtons& buttons) {
  recordPoint("entered", where, buttons);
  return 1;
}

int32_t CRecordingView::onMouseExited(ViewPoint& where, MouseButtons& buttons) {
  recordPoint("exited", where, buttons);
  return 1;
}

bool CRecordingView::onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) {
  // The distance is kept only here; the log entry holds just position and buttons.
  lastWheelDistance = distance;
  recordPoint("wheel", where, buttons);
  return wheelResult;
}

int32_t CRecordingView::onKeyDown(KeyRecord& key) {
  lastKey = key;
  record("keydown");
  return keyDownResult;
}

int32_t CRecordingView::onKeyUp(KeyRecord& key) {
  lastKey = key;
  record("keyup");
  return keyUpResult;
}

// Drag calls carry no buttons, so they log "b0" and also reset lastButtons to 0.
bool CRecordingView::onDrop(Gui::CDragContainer*, const ViewPoint& where) {
  recordPoint("drop", where, 0);
  return dropResult;
}

void CRecordingView::onDragEnter(Gui::CDragContainer*, const ViewPoint& where) { recordPoint("dragenter", where, 0); }
void CRecordingView::onDragLeave(Gui::CDragContainer*, const ViewPoint& where) { recordPoint("dragleave", where, 0); }
void CRecordingView::onDragMove(Gui::CDragContainer*, const ViewPoint& where) { recordPoint("dragmove", where, 0); }

void CRecordingView::looseFocus() {
  record("loosefocus");
  if (onLooseFocus) onLooseFocus(*this);
}

void CRecordingView::takeFocus() { record("takefocus"); }

int32_t CRecordingView::onModifierClick(MouseButtons& buttons) {
  // This call brings no position, so the entry repeats the one from the last recorded pointer,
  // wheel or drag call.
  recordPoint("modifierclick", lastWhere, buttons);
  return modifierClickResult;
}

bool CRecordingView::isTypeOf(const char* typeName) const {
  // The null test must come before strcmp. Other names, and "CControl" while the flag is off, get
  // the base class's answer.
  if (typeName != nullptr && actsAsControl && std::strcmp(typeName, "CControl") == 0) return true;
  return CView::isTypeOf(typeName);
}

CRecordingContainer::CRecordingContainer(const ViewRect& size, std::string containerName, EventLog* eventLog)
    : CViewContainer(size), name(std::move(containerName)), log(eventLog) {}

void CRecordingContainer::drawRect(Gui::CDrawContext* context, const ViewRect& update) {
  ++drawCount;
  if (log != nullptr) log->add("draw " + name);
  CViewContainer::drawRect(context, update);
}

// Key, name and short name share one text, such as "Fake3" for id 3. Any negative id is kept as
// the id but gives host index -1.
CFakeParameter::CFakeParameter(int32_t parameterId, float minimum, float maximum, float initial) {
  Framework::ParameterDefinition d;
  d.key = "Fake" + std::to_string(parameterId);
  d.name = d.key;
  d.shortName = d.key;
  d.min = minimum;
  d.max = maximum;
  d.initialValue = initial;
  d.defaultValue = initial;
  d.id = parameterId;
  setup(d);
  id = parameterId;
  hostIndex.store(parameterId < 0 ? -1 : parameterId);
}

// Every call counts, even one that repeats the current value. The count and source are updated
// before the base call, so code run from there already sees them.
void CFakeParameter::setNormalized(double v, int32_t source) {
  ++setCount;
  lastSource = source;
  ParameterProperty::setNormalized(v, source);
}

bool CFakeHostCallback::beginEdit(int32_t index) {
  log.add("begin " + std::to_string(index));
  return true;
}

bool CFakeHostCallback::endEdit(int32_t index) {
  log.add("end " + std::to_string(index));
  return true;
}

void CFakeHostCallback::automate(int32_t index, float normalized) {
  log.add("automate " + std::to_string(index) + " " + Number(normalized));
}

bool CManualTimerSource::startTimer(int32_t intervalMs) {
  // A refused start is counted too, but leaves running and interval as they were.
  ++starts;
  if (failStart) return false;
  running = true;
  interval = intervalMs;
  return true;
}

void CManualTimerSource::stopTimer() {
  // Counts each call, including one made while the timer is not running.
  ++stops;
  running = false;
}

uint32_t FramePixel(Gui::CFrame& frame, int32_t x, int32_t y) {
  PixelBuffer b = frame.getOffscreenBitmap()->topDownBuffer();
  // Points outside the bitmap give 0, the same value as a fully transparent black pixel. The
  // negative test comes first because the casts would turn negative coordinates into huge ones.
  if (x < 0 || y < 0 || uint32_t(x) >= b.width || uint32_t(y) >= b.height) return 0;
  // The offset is computed in 64 bits so that row times stride cannot overflow 32 bits.
  const uint8_t* p = b.firstRow + int64_t(y) * b.stride + int64_t(x) * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t OpaqueBgra(uint8_t r, uint8_t g, uint8_t b) {
  // Blue sits in the lowest byte, so red 255, green 128, blue 0 gives 0xFFFF8000.
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | 0xFF000000u;
}

void FillFrame(Gui::CFrame& frame, uint32_t bgra) {
  PixelBuffer b = frame.getOffscreenBitmap()->topDownBuffer();
  for (uint32_t y = 0; y < b.height; ++y) {
    // Each row is located through the stride, since rows may be longer than width * 4 bytes; any
    // such padding stays untouched.
    uint8_t* row = b.firstRow + int64_t(y) * b.stride;
    for (uint32_t x = 0; x < b.width; ++x) std::memcpy(row + x * 4, &bgra, 4);
  }
}

bool SaveFramePng(Gui::CFrame& frame, const std::string& path) {
  const PixelBuffer b = frame.getOffscreenBitmap()->topDownBuffer();
  return Gui::SavePngPremultiplied(path, b.firstRow, b.width, b.height, b.stride);
}

}  // namespace ZovTest
