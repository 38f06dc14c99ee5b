/*
 * Turns a table of bar lengths into named note values and converts an entry to milliseconds at a
 * tempo. BuildNoteValueList walks the same table once for each kind the flags ask for, and
 * AppendKind adds the names and the scaled lengths. StandardNoteValueList keeps one plain list
 * that is built on the first call and shared by later callers.
 */
#include "analysis/NoteValues.h"

#include <cmath>
#include <cstdio>

namespace {

// Bounded walk: a table without its end mark stops here.
constexpr int kMaxTableLength = 256;

void AppendKind(CNoteValueList& list, const float* lengths, uint32_t kind) {
  const char* barFormat = kind == kNoteTriplet ? "%iT Bar%s" : kind == kNoteDotted ? "%iD Bar%s" : "%i Bar%s";
  const char* fractionFormat = kind == kNoteTriplet ? "%i/%iT" : kind == kNoteDotted ? "%i/%iD" : "%i/%i";
  const char* suffix = kind == kNoteTriplet ? "T" : kind == kNoteDotted ? "D" : "";
  const double factor = kind == kNoteTriplet ? 0.6666666666666666 : kind == kNoteDotted ? 1.5 : 1.0;
  for (int i = 0; i < kMaxTableLength; ++i) {
    const float v = lengths[i];
    if (!(v > 0.0f)) break;
    const double vd = v;
    // Names come from the unscaled table value as c/d: 0.125 gives d = 8 and "1/8", 2.0 gives c =
    // 2 and "2 Bars". The 0.02 keeps a length just under a whole number from being cut to the one
    // below, and 1e9 keeps the casts within int.
    const int d = v >= 1.0f ? 1 : static_cast<int>(std::fmin(1.0 / vd, 1.0e9));
    const int c = v <= 1.0f ? 1 : static_cast<int>(std::fmin(vd + 0.02, 1.0e9));
    const char* plural = (v > 1.0f && c >= 2) ? "s" : "";
    NoteValueEntry e{};
    if (d < 2) {
      std::snprintf(e.name, sizeof e.name, barFormat, c, plural);
    } else {
      std::snprintf(e.name, sizeof e.name, fractionFormat, c, d);
    }
    std::snprintf(e.shortName, sizeof e.shortName, "%i/%i%s", c, d, suffix);
    e.length = vd * factor;
    e.kind = kind;
    list.append(e);
  }
}

}  // namespace

CNoteValueList* BuildNoteValueList(CNoteValueList* list, const float* lengths, uint32_t flags) {
  if (list == nullptr) return nullptr;
  list->clear();
  if (lengths == nullptr) return list;
  for (uint32_t kind : {kNotePlain, kNoteTriplet, kNoteDotted}) {
    if (flags & kind) AppendKind(*list, lengths, kind);
  }
  return list;
}

double NoteValueToMs(const CNoteValueList& list, int32_t index, double bpm) {
  const NoteValueEntry* e = list.entry(index);
  const double v = e != nullptr ? static_cast<double>(static_cast<float>(e->length)) : 1.0;
  if (!(bpm > 0.0) || !std::isfinite(bpm)) bpm = 120.0;
  // Four beats to the bar: 0.25 at 120 bpm is 0.25 * 0.5 s * 4 * 1000 = 500 ms.
  return v * (60.0 / bpm) * 4.0 * 1000.0;
}

const CNoteValueList& StandardNoteValueList() {
  static const CNoteValueList list = [] {
    CNoteValueList l;
    BuildNoteValueList(&l, kStandardNoteLengths, kNotePlain);
    return l;
  }();
  return list;
}
