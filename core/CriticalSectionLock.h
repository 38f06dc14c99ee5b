#pragma once
// The one lock type of the program: re-entrant per thread (each enter needs
// its leave), priority-inheriting, spinning briefly before it sleeps.
//
// A plain record held by value. Its owner calls init, with the lock's rank in
// the program's lock order (core/LockRanks.h), when it is built and destroy
// when it is torn down (after the last use, with no thread holding or
// waiting). tryEnter never blocks: the GUI uses it on locks that the audio or
// analysis thread may hold and skips its work when it fails.
// An uninitialised (or failed) record is inert: enter/leave do nothing and
// tryEnter answers false.

#include "core/LockRanks.h"

namespace Core {

class CriticalSectionLock {
 public:
  CriticalSectionLock() = default;
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  bool init(LockRank rank = LockRank::kUnranked);
  void enter();
  void leave();
  bool tryEnter();
  void destroy();

 private:
  struct Section;
  Section* section_ = nullptr;
};

// Scope guard for enter/leave pairs.
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSectionLock& lock) : lock_(lock) { lock_.enter(); }
  ~ScopedLock() { lock_.leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSectionLock& lock_;
};

}  // namespace Core
