#pragma once
// Musical note values (1/32 of a bar up to 8 bars) for tempo-synchronised
// scope periods and their parameter texts. Lists are built once at load and
// only read afterwards, from any thread.

#include <cstdint>
#include <cstddef>
#include <vector>

struct NoteValueEntry {
  char name[20];       // "1/4", "2 Bars", "1/8T", ...
  char shortName[20];  // "1/4", "2/1", "1/8T", ...
  double length;       // bars of four beats
  uint32_t kind;       // 2 plain, 4 triplet, 8 dotted
};

class CNoteValueList {
 public:
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  const NoteValueEntry& operator[](int32_t index) const { return entries_[static_cast<size_t>(index)]; }
  const NoteValueEntry* entry(int32_t index) const {
    return index >= 0 && index < count() ? &entries_[static_cast<size_t>(index)] : nullptr;
  }
  void clear() { entries_.clear(); }
  void append(const NoteValueEntry& e) { entries_.push_back(e); }

 private:
  std::vector<NoteValueEntry> entries_;
};

enum NoteValueKind : uint32_t { kNotePlain = 2, kNoteTriplet = 4, kNoteDotted = 8 };

// 0.03125, 0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8, then the 0 end mark.
inline constexpr float kStandardNoteLengths[10] = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f,
                                                   1.0f,     2.0f,    4.0f,   8.0f,  0.0f};

// (Re)builds the list from a table ended by a value of 0 or below: the plain,
// then triplet, then dotted entries, as the flags ask. A null table gives an
// empty list.
CNoteValueList* BuildNoteValueList(CNoteValueList* list, const float* lengths, uint32_t flags);

// Milliseconds of an entry at a tempo; an index outside the list counts as
// one bar. A tempo that is not finite or not above 0 counts as 120 bpm.
double NoteValueToMs(const CNoteValueList& list, int32_t index, double bpm);

// The plain list from the standard table, built on first use.
const CNoteValueList& StandardNoteValueList();
