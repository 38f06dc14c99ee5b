/*
 * Holds a plug-in parameter: a plain value kept within a range, a skewed mapping to and from the
 * host's 0..1, text in both directions, and listeners told of changes. Setters for plain,
 * normalized and text values end in storePlain, which refuses non-finite numbers, clamps, stores
 * and then notifies. The listener list guards its entries with a mutex but releases it around each
 * listener call, so a listener may call back into the parameter. Value, range and skew are
 * separate atomics, so a reader can see a mix while several of them change.
 */
#include "plugin_framework/ParameterProperty.h"

#include <locale.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Framework {

namespace {

// Calls of listeners running on this thread, so that a listener that removes
// itself (or is removed by a nested call) is not waited for by its own
// thread. Deeper nesting than this is not tracked; removal then does not wait.
struct RunningCall {
  const void* list;
  ParameterChangeListener* listener;
};
constexpr int kTrackedCalls = 64;
thread_local RunningCall tRunning[kTrackedCalls];
thread_local int tRunningDepth = 0;

int RunningOnThisThread(const void* list, ParameterChangeListener* listener) {
  // Calls past the tracked depth were not recorded, so a count could come out too low and remove
  // would wait for its own thread. INT_MAX satisfies that wait at once.
  if (tRunningDepth > kTrackedCalls) return INT_MAX;
  int n = 0;
  for (int i = 0; i < tRunningDepth; ++i)
    if (tRunning[i].list == list && tRunning[i].listener == listener) ++n;
  return n;
}

bool Finite(double v) { return std::isfinite(v); }

// A finite double narrowed to f32 saturates instead of becoming infinite;
// NaN and infinities stay as they are (and are refused by the setters).
float Narrow(double v) {
  if (!Finite(v)) return static_cast<float>(v);
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

// Truncation toward zero after moving 0.02 away from zero, kept inside the
// i32 range (NaN gives 0).
int32_t ToIntWithMargin(float v) {
  if (!(v == v)) return 0;
  // The margin absorbs rounding from the trip through normalized values: 2.99 becomes 3.01 and
  // gives 3, -2.99 gives -3, while 2.97 becomes 2.99 and still gives 2.
  const double moved = v >= 0.0f ? static_cast<double>(v + 0.02f) : static_cast<double>(v - 0.02f);
  if (moved >= 2147483647.0) return INT32_MAX;
  if (moved <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(moved);
}

int32_t ToIntTruncated(double v) {
  if (!(v == v)) return 0;
  // Casting a double outside the int32_t range is undefined behaviour, so both limits are caught
  // before the cast.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Cuts what does not fit and keeps one byte for the terminator. length moves on with the text, so
// successive calls join their parts.
void Append(char* text, size_t size, size_t& length, const char* part) {
  if (!part) return;
  while (*part && length + 1 < size) text[length++] = *part++;
  text[length] = 0;
}

void CopyZeroFilled(char* destination, size_t size, const char* source) {
  std::memset(destination, 0, size);
  if (source) std::strncpy(destination, source, size - 1);
}

// Names are padded to two characters so that the octave starts in the same column; the reading
// table has no blanks because setValueFromText strips them.
const char* const kNoteDisplay[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
const char* const kNoteReading[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

bool ReadLeadingNumber(const char* text, double& v) {
  // The C locale keeps the decimal separator a point whatever locale the process has set; under a
  // comma locale strtod would read "1.5" as 1. If newlocale fails, strtod with the current locale
  // is the fallback.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (!text) return false;
  char* end = nullptr;
  const double read = cLocale ? strtod_l(text, &end, cLocale) : std::strtod(text, &end);
  // strtod leaves end at the start when it finds no number, and v then keeps its old value.
  // Trailing text is accepted: "12.5 Hz" reads as 12.5.
  if (end == text) return false;
  v = read;
  return true;
}

// Bends 0..1 while keeping both ends in place, for k above -1. The same curve with -k is the
// inverse, which the two conversions below rely on: k = 1 takes 0.5 to 0.333, and k = -1 takes
// 0.333 back to 0.5. k = 0 is a straight line.
float SkewCurve(float n, float k) {
  if (k >= 0.0f) return 1.0f - (k + 1.0f) * (1.0f - n) / (k * (1.0f - n) + 1.0f);
  return (1.0f - k) * n / (1.0f - k * n);
}

// ------------------------------------------------------- ParameterListenerList

bool ParameterListenerList::add(ParameterChangeListener* listener) {
  if (!listener) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // An entry marked as removed does not count, so a listener can be registered again while its old
  // entry still waits to be compacted.
  for (const Entry& e : entries_)
    if (e.listener == listener && !e.removed) return false;
  entries_.push_back({listener, false, 0});
  return true;
}

// Marks the entry first, so that passes skip it from then on, and then waits for calls still
// running. The caller must not hold a lock that the listener needs in parameterChanged, or that
// wait may never end.
void ParameterListenerList::remove(ParameterChangeListener* listener) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool found = false;
  for (Entry& e : entries_) {
    if (e.listener == listener && !e.removed) {
      e.removed = true;
      found = true;
    }
  }
  if (!found) return;
  // Wait for calls of this listener on other threads; this thread's own
  // running calls (a listener removing itself) are not waited for.
  const int own = RunningOnThisThread(this, listener);
  // A listener that removes itself from within its one running call has busy 1 and own 1, so the
  // condition holds at once.
  idle_.wait(lock, [&] {
    int busy = 0;
    for (const Entry& e : entries_)
      if (e.listener == listener && e.removed) busy += e.busy;
    return busy <= own;
  });
  // Compacting shifts entries and would spoil the indexes of a running pass; in that case the last
  // pass to end does it.
  if (activePasses_ == 0) compactLocked();
}

bool ParameterListenerList::contains(ParameterChangeListener* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : entries_)
    if (e.listener == listener && !e.removed) return true;
  return false;
}

int32_t ParameterListenerList::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t n = 0;
  for (const Entry& e : entries_)
    if (!e.removed) ++n;
  return n;
}

// Needs the mutex held and no pass running. Entries keep their order, and a removed one stays as
// long as a call of it is counted.
void ParameterListenerList::compactLocked() {
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].removed || entries_[i].busy > 0) entries_[kept++] = entries_[i];
  entries_.resize(kept);
}

// Calls the registered listeners from newest to oldest, leaving out sender. Listeners added during
// the pass lie behind the starting index and are not called by it.
void ParameterListenerList::notify(IPluginParameter* parameter, ParameterChangeListener* sender) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Entries are never moved while a pass runs (only appended), so the
  // indexes of the listeners registered at the start stay valid.
  ++activePasses_;
  // Being a destructor, this also runs when a listener throws; otherwise the pass count would stay
  // raised and removed entries would never be compacted.
  struct PassEnd {
    ParameterListenerList& list;
    std::unique_lock<std::mutex>& lock;
    ~PassEnd() {
      if (!lock.owns_lock()) lock.lock();
      if (--list.activePasses_ == 0) list.compactLocked();
    }
  } passEnd{*this, lock};

  for (size_t i = entries_.size(); i-- > 0;) {
    Entry& entry = entries_[i];
    ParameterChangeListener* listener = entry.listener;
    if (entry.removed || !listener || listener == sender) continue;
    // Counted before the mutex is released, so that a remove on another thread sees this call.
    ++entry.busy;
    const int depth = tRunningDepth++;
    if (depth < kTrackedCalls) tRunning[depth] = {this, listener};
    struct CallEnd {
      ParameterListenerList& list;
      std::unique_lock<std::mutex>& lock;
      size_t index;
      ~CallEnd() {
        --tRunningDepth;
        lock.lock();
        // Looked up again by index, because an add during the call may have reallocated entries_
        // and left the earlier reference dangling.
        Entry& e = list.entries_[index];
        if (--e.busy == 0 && e.removed) list.idle_.notify_all();
      }
    };
    lock.unlock();
    {
      CallEnd callEnd{*this, lock, i};
      listener->parameterChanged(parameter);
    }
  }
}

// ----------------------------------------------------------- ParameterProperty

ParameterProperty::ParameterProperty() { setDisplayType(kDisplayPercent); }

ParameterProperty::~ParameterProperty() = default;

Core::IString* ParameterProperty::getKeyString() { return &key; }
Core::IString* ParameterProperty::getNameString() { return &name; }
Core::IString* ParameterProperty::getUnitString() { return &unit; }

double ParameterProperty::getNormalized() { return plainToNormalized(getValue()); }

// The source argument is not used: a change from the host reaches all listeners, with no sender
// left out.
void ParameterProperty::setNormalized(double normalized, int32_t) { setNormalizedValue(Narrow(normalized)); }

void ParameterProperty::valueToString(double plain, Core::IString& text) {
  char buffer[kParameterTextSize] = {};
  formatValue(static_cast<float>(plain), buffer, 0);
  text.set(buffer);
}

void ParameterProperty::setValueFromString(Core::IString& text) { setValueFromText(text.get()); }

double ParameterProperty::plainToNormalized(double plain) {
  const float lo = min.load();
  const float range = max.load() - lo;
  // A range of zero width has no position to report, and one whose width overflows float cannot be
  // divided by; both give 0 instead of NaN.
  if (range == 0.0f || !Finite(range)) return 0.0;
  const float x = (static_cast<float>(plain) - lo) / range;
  // The negated skew undoes normalizedToPlain. With range 0 to 100 and skew 1, plain 33.3 gives x
  // = 0.333 and normalized 0.5, and 0.5 leads back to 33.3.
  return SkewCurve(x, -skew.load());
}

double ParameterProperty::normalizedToPlain(double normalized) {
  const float lo = min.load();
  return lo + (max.load() - lo) * SkewCurve(static_cast<float>(normalized), skew.load());
}

int32_t ParameterProperty::getFlags() { return hostVisible.load() ? kParameterFlagHostVisible : 0; }

float ParameterProperty::getDefaultNormalizedFloat() { return static_cast<float>(getDefaultNormalized()); }

void ParameterProperty::valueToDisplayString(double plain, Core::IString& text, int32_t) { valueToString(plain, text); }

void ParameterProperty::setName(const char* text) { name.set(text ? text : ""); }
const char* ParameterProperty::getName() { return name.get(); }
// All 128 bytes are written, so the buffer must be that long; copyShortName and copyUnit write 64.
void ParameterProperty::copyName(char* text) {
  if (text) CopyZeroFilled(text, 128, name.get());
}
void ParameterProperty::setShortName(const char* text) { shortName.set(text ? text : ""); }
const char* ParameterProperty::getShortName() { return shortName.get(); }
void ParameterProperty::copyShortName(char* text) {
  if (text) CopyZeroFilled(text, 64, shortName.get());
}
void ParameterProperty::setKey(const char* text) { key.set(text ? text : ""); }
const char* ParameterProperty::getKey() { return key.get(); }
const char* ParameterProperty::getUnit() { return unit.get(); }
void ParameterProperty::copyUnit(char* text) {
  if (text) CopyZeroFilled(text, 64, unit.get());
}

// Overwrites the unit, so a special unit text has to be set after the display type, and also after
// setup, which comes through here.
void ParameterProperty::setDisplayType(int32_t type) {
  displayType = type;
  switch (type) {
    case kDisplayMilliseconds: unit.set("ms"); break;
    case kDisplayPercent:
    case kDisplayPlainPercent: unit.set("%"); break;
    case kDisplayDecibel:
    case kDisplayPlainDecibel: unit.set("dB"); break;
    case kDisplayHertz: unit.set("Hz"); break;
    default: unit.set(""); break;
  }
}

int32_t ParameterProperty::getDisplayType() { return displayType; }
float ParameterProperty::getMin() { return min.load(); }
float ParameterProperty::getMax() { return max.load(); }

// The range may run backwards. With min 10 and max 0 the second form applies: 12 gives 10, -3
// gives 0 and 5 stays 5.
float ParameterProperty::clampToRange(float v) {
  const float lo = min.load();
  const float hi = max.load();
  if (lo <= hi) return v < lo ? lo : (v < hi ? v : hi);
  return v > lo ? lo : (v > hi ? v : hi);
}

void ParameterProperty::setRangeEnd(std::atomic<float>& end, float newEnd) {
  if (!Finite(newEnd) || newEnd == end.load()) return;
  // Stored before the clamp, which reads the range again: with 0 to 100 and value 80, a new max of
  // 50 moves the value to 50. The default is left alone and is clamped when resetToDefault uses
  // it.
  end.store(newEnd);
  // Only a value that the new range moved is stored again (with a pass).
  const float current = value.load();
  const float clamped = clampToRange(current);
  if (clamped != current) setPlain(clamped);
}

void ParameterProperty::setMin(float newMin) { setRangeEnd(min, newMin); }

void ParameterProperty::setMax(float newMax) { setRangeEnd(max, newMax); }

// With notifyNow the listener is called directly on this thread, even if it was already registered
// or notifications are switched off.
void ParameterProperty::addListener(ParameterChangeListener* listener, bool notifyNow) {
  if (!listener) return;
  listeners.add(listener);
  if (notifyNow) listener->parameterChanged(this);
}

void ParameterProperty::removeListener(ParameterChangeListener* listener) { listeners.remove(listener); }

void ParameterProperty::notifyListeners(ParameterChangeListener* sender) {
  // While this is off, values still change but nothing is queued for later.
  if (!notifyEnabled.load()) return;
  listeners.notify(this, sender);
}

// The value is stored before the pass, so listeners read the new one. The pass runs even if the
// value did not change; a listener that sets the parameter from its callback should pass itself as
// sender, or it will be called again without end.
void ParameterProperty::storePlain(float plain, ParameterChangeListener* sender) {
  if (!Finite(plain)) return;
  value.store(clampToRange(plain));
  notifyListeners(sender);
}

void ParameterProperty::setNormalizedFrom(ParameterChangeListener* sender, float normalized) {
  if (!Finite(normalized)) return;
  // Limited before the curve is applied, because outside 0..1 its divisor can reach zero: with
  // skew 1 it is 2 - n, which is 0 at n = 2.
  const float n = normalized < 0.0f ? 0.0f : (normalized > 1.0f ? 1.0f : normalized);
  storePlain(static_cast<float>(normalizedToPlain(n)), sender);
}

void ParameterProperty::setNormalizedValue(float normalized) { setNormalizedFrom(nullptr, normalized); }

void ParameterProperty::setPlainFrom(ParameterChangeListener* sender, float plain) { storePlain(plain, sender); }

void ParameterProperty::setPlain(float plain) { storePlain(plain, nullptr); }

void ParameterProperty::resetToDefault() { setPlain(defaultValue.load()); }

void ParameterProperty::setDefault(float plain) {
  if (Finite(plain)) defaultValue.store(clampToRange(plain));
}

double ParameterProperty::getDefaultNormalized() { return plainToNormalized(defaultValue.load()); }
double ParameterProperty::getDefaultNormalizedAlias() { return getDefaultNormalized(); }
float ParameterProperty::getDefault() { return defaultValue.load(); }

// The plain value stays but its normalized position moves, hence the pass: in a range of 0 to 1,
// plain 0.333 goes from 0.333 at skew 0 to 0.5 at skew 1.
void ParameterProperty::setSkew(float newSkew) {
  if (!Finite(newSkew)) return;
  skew.store(newSkew);
  notifyListeners(nullptr);
}

float ParameterProperty::getSkew() { return skew.load(); }
int32_t ParameterProperty::getValueInt() { return ToIntWithMargin(getValue()); }
bool ParameterProperty::getValueBool() { return getValue() >= 0.5f; }
float ParameterProperty::getValueNormalized() { return static_cast<float>(plainToNormalized(getValue())); }
float ParameterProperty::getValue() { return value.load(); }
void ParameterProperty::setHostVisible(bool visible) { hostVisible.store(visible); }
bool ParameterProperty::isHostVisible() { return hostVisible.load(); }
uintptr_t ParameterProperty::getUserData() { return userData; }

// Range ends and skew are stored directly, so listeners hear nothing about a half-filled
// parameter. setPlain comes last because it clamps to the new range and runs the one pass. A
// non-finite field leaves the earlier number in place, and a non-finite initial value also means
// no pass.
void ParameterProperty::setup(const ParameterDefinition& d) {
  id = d.id;
  key.set(d.key.c_str());
  name.set(d.name.c_str());
  shortName.set(d.shortName.c_str());
  if (Finite(d.max)) max.store(d.max);
  if (Finite(d.min)) min.store(d.min);
  setDisplayType(d.displayType);
  if (Finite(d.skew)) skew.store(d.skew);
  hostVisible.store(d.hostVisible);
  if (Finite(d.defaultValue)) defaultValue.store(d.defaultValue);  // as given, not clamped
  setPlain(d.initialValue);
}

// ------------------------------------------------------------ display formats

void ParameterProperty::formatByDisplayType(float v, char* text, size_t size, bool shortForm) {
  const float lo = min.load();
  const float hi = max.load();
  // Percent of a range end; 0 when that end is 0 (no 0/0).
  auto ratio = [](float a, float b) -> float { return b == 0.0f ? 0.0f : a / b; };
  switch (displayType) {
    // Each side is measured against its own range end: from -50 to 100, 25 shows "+25.00" and -25
    // shows "-50.00". The minus is part of the format, since the ratio of two negative numbers is
    // positive.
    case kDisplayPercent: {
      if (v >= 0.0f) {
        const float p = ratio(v, hi) * 100.0f;
        if (lo < 0.0f)
          std::snprintf(text, size, shortForm ? "+%.0f" : "+%.2f", p);
        else
          std::snprintf(text, size, shortForm ? "%.0f" : "%.2f", p);
      } else {
        std::snprintf(text, size, shortForm ? "-%.0f" : "-%.2f", ratio(v, lo) * 100.0f);
      }
      break;
    }
    // The plain value is a linear gain: 2 shows "+6.02" and 0.5 shows "-6.02". Levels under -99 dB
    // read "-oo", such as a gain of 0.00001 at -100 dB.
    case kDisplayDecibel: {
      // A gain of 0 or below has no level: shown as silence.
      float d = v > 0.0f ? 20.0f * std::log10(v) : -1000.0f;
      // A level that rounds to 0 at the shown precision is +0, not -0 (a
      // gain of 1 that went through the normalised value reads 0.99999994).
      if (d < 0.0f && d > (shortForm ? -0.5f : -0.005f)) d = 0.0f;
      if (d >= 0.0f)
        std::snprintf(text, size, shortForm ? "+%2.0f" : "+%2.2f", d);
      else if (d < -99.0f)
        std::snprintf(text, size, "-oo");
      else
        std::snprintf(text, size, shortForm ? "%2.0f" : "%2.2f", d);
      break;
    }
    // The percent sign is part of the text here, as setDisplayType leaves the unit empty for this
    // type.
    case kDisplayBipolar:
      if (v > 0.0f)
        std::snprintf(text, size, shortForm ? "+%2.0f%%" : "+%2.2f%%", ratio(v, hi) * 100.0f);
      else
        std::snprintf(text, size, shortForm ? "%.0f%%" : "%2.2f%%", lo == 0.0f ? 0.0f : v / lo * -100.0f);
      break;
    // Both sides are measured against max: with max 1, -0.3 shows "Left 30".
    case kDisplayPan:
      if (v > 0.0f)
        std::snprintf(text, size, "Right %2.0f", ratio(v, hi) * 100.0f);
      else if (v == 0.0f)
        std::snprintf(text, size, "Center");
      else
        std::snprintf(text, size, "Left %2.0f", ratio(v, hi) * -100.0f);
      break;
    case kDisplaySwitch: std::snprintf(text, size, v >= 0.5f ? "On" : "Off"); break;
    // Rounding toward zero gives both parts the same sign: 2.5 shows "+2 +50 cent" and -1.25 shows
    // "-1 -25 cent".
    case kDisplaySemitones: {
      const double whole = v > 0.0f ? std::floor(v) : std::ceil(v);
      const int32_t s = ToIntTruncated(whole);
      const int32_t c = ToIntTruncated((static_cast<double>(v) - whole) * 100.0);
      std::snprintf(text, size, v > 0.0f ? "+%i +%i cent" : "%i %i cent", s, c);
      break;
    }
    case kDisplayFixedText:
      // userData holds the address of a text buffer and the value plays no part. strnlen stops at
      // userTextSize, so a text without terminator is not overrun.
      if (userData != 0 && userTextSize > 0) {
        const char* held = reinterpret_cast<const char*>(userData);
        const size_t n = std::min(strnlen(held, userTextSize), size - 1);
        std::memcpy(text, held, n);
        text[n] = 0;
      }
      break;
    case kDisplayNote: {
      const int64_t n = ToIntWithMargin(v);
      // The remainder of a negative number is negative in C++, so it is shifted into 0..11. 61
      // gives index 1 and octave 3, "C#3"; -1 gives index 11 and octave -3, "B -3".
      const int64_t index = ((n % 12) + 12) % 12;
      const int64_t octave = (n - index) / 12 - 2;
      std::snprintf(text, size, "%s%lld", kNoteDisplay[index], static_cast<long long>(octave));
      break;
    }
    case kDisplayInteger: std::snprintf(text, size, "%i", ToIntWithMargin(v)); break;
    case kDisplayRatio:
      if (v < 10.0f)
        std::snprintf(text, size, " 1 : %.2f", v);
      else
        std::snprintf(text, size, " 1 : inf");
      break;
    default: std::snprintf(text, size, shortForm ? "%.0f" : "%.1f", v); break;
  }
}

// The caller's buffer must hold kParameterTextSize bytes, as its size is not passed in; longer
// texts are cut to that.
void ParameterProperty::formatValue(float plain, char* text, int32_t flags) {
  if (!text) return;
  char out[kParameterTextSize] = {};
  size_t length = 0;
  if (flags & kFormatWithName) {
    Append(out, sizeof out, length, name.get());
    Append(out, sizeof out, length, ": ");
  }
  char part[kParameterTextSize] = {};
  // A custom formatter replaces the display type and receives the unit flag itself, so no unit is
  // appended in this branch. valueFormatter wins when both are set.
  if (valueFormatter || parameterFormatter) {
    // The text makers write into a buffer of their own of known size.
    if (valueFormatter)
      valueFormatter(plain, part, flags & kFormatWithUnit);
    else
      parameterFormatter(this, plain, part, flags & kFormatWithUnit, userData);
    part[sizeof part - 1] = 0;
    Append(out, sizeof out, length, part);
  } else {
    formatByDisplayType(plain, part, sizeof part, (flags & kFormatShort) != 0);
    Append(out, sizeof out, length, part);
    if (flags & kFormatWithUnit) Append(out, sizeof out, length, unit.get());
  }
  std::memcpy(text, out, length + 1);
}

void ParameterProperty::setValueFromText(const char* text) {
  if (!text) return;
  // A text that holds no value this display type can read changes nothing:
  // a typing slip must not throw the parameter to 0.
  double v = 0.0;
  bool read = ReadLeadingNumber(text, v);
  switch (displayType) {
    // A typed 50 becomes plain 0.5, whatever the range is.
    case kDisplayPercent:
    case kDisplaySemitones: v /= 100.0; break;
    // Inverse of the 20 * log10 used for display: -6.02 gives about 0.5. A level so high that pow
    // overflows to infinity is refused by storePlain.
    case kDisplayDecibel: v = std::pow(10.0, v * 0.05); break;
    case kDisplayFixedText:
      if (userData != 0 && userTextSize > 0) {
        char* held = reinterpret_cast<char*>(userData);
        const size_t n = strnlen(text, userTextSize - 1);
        std::memcpy(held, text, n);
        held[n] = 0;
      }
      // The text is the real content; storing 0 serves to run a listener pass after the buffer has
      // been written.
      v = 0.0;
      read = true;
      break;
    case kDisplayNote: {
      // A single character keeps the result of the number reading above: "5" is taken as note
      // number 5, and "C" changes nothing.
      if (std::strlen(text) < 2) break;
      std::string s;
      for (const char* p = text; *p; ++p)
        if (*p != ' ') s.push_back(*p);
      if (s.empty()) break;
      std::string note(1, s[0]);
      if (s.size() > 1 && s[1] == '#') note.push_back('#');
      const long octave = std::strtol(s.c_str() + note.size(), nullptr, 10);
      // A name not in the list reads as C.
      int index = 0;
      for (int i = 0; i < 12; ++i)
        if (note == kNoteReading[i]) index = i;
      // Undoes the display's octave offset: "C#3" gives (3 + 2) * 12 + 1 = 61. The added 0.02
      // keeps float rounding from dropping it to the note below.
      v = (static_cast<double>(octave) + 2.0) * 12.0 + index + 0.02;
      read = true;
      break;
    }
    case kDisplayRatio: {
      // The display form " 1 : 4.00" starts with a 1 that is not the value, so reading begins
      // behind the colon. Without a colon the leading number stands.
      if (const char* after = std::strstr(text, ": ")) {
        after += 2;
        read = ReadLeadingNumber(after, v);
        // Tested before "inf", which "-inf" contains. Both replace the infinity strtod may have
        // read, which storePlain would refuse.
        if (std::strstr(after, "-inf")) {
          v = min.load();
          read = true;
        } else if (std::strstr(after, "inf")) {
          v = max.load();
          read = true;
        }
      } else if (const char* colon = std::strchr(text, ':')) {
        read = ReadLeadingNumber(colon + 1, v);
      }
      break;
    }
    default: break;
  }
  if (read) setPlain(Narrow(v));
}

}  // namespace Framework
