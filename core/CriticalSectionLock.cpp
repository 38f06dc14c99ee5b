#include "core/CriticalSectionLock.h"

#include <new>

#if defined(ZOV_CHECK_LOCK_ORDER)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#endif

#include "platform/Mutex.h"
#include "platform/Thread.h"

namespace Core {

struct CriticalSectionLock::Section {
  Platform::RecursiveMutex mutex;
  LockRank rank = LockRank::kUnranked;
};

namespace {

// Contended enters try this often before sleeping on the mutex.
constexpr unsigned kSpinCount = 1024;

#if defined(ZOV_CHECK_LOCK_ORDER)
// The ranked locks a thread holds, in the order taken (a re-entered lock
// once per entry; past the room only counted), in a slot of a fixed table
// that the thread claims with its first ranked lock and gives back with its
// last: no thread-local storage and no allocation, so that a check on the
// audio thread, in a module a host has loaded, allocates nothing. Past the
// table's room a thread goes unchecked.
constexpr int kHeldRoom = 16;
constexpr int kSlots = 64;
struct HeldLocks {
  std::atomic<uintptr_t> owner;  // the thread's key, 0 for a free slot
  const void* lock[kHeldRoom];
  LockRank rank[kHeldRoom];
  int count;
};
HeldLocks gSlots[kSlots];

// This thread's slot, or null; with claim a free slot is taken for it.
HeldLocks* SlotOfThisThread(bool claim) {
  const uintptr_t self = Platform::CurrentThreadKey();
  for (HeldLocks& slot : gSlots)
    if (slot.owner.load(std::memory_order_acquire) == self) return &slot;
  if (!claim) return nullptr;
  for (HeldLocks& slot : gSlots) {
    uintptr_t none = 0;
    if (slot.owner.load(std::memory_order_relaxed) == 0 &&
        slot.owner.compare_exchange_strong(none, self, std::memory_order_acq_rel)) {
      slot.count = 0;
      return &slot;
    }
  }
  return nullptr;
}

[[noreturn]] void Inverted(LockRank held, LockRank wanted) {
  std::fprintf(stderr, "lock order: waiting for the %s lock while holding the %s lock (core/LockRanks.h)\n",
               LockRankName(wanted), LockRankName(held));
  std::abort();
}

// Before a wait: the thread holds no lock of this rank or a later one (a
// lock it holds already is re-entered without waiting).
void CheckWait(const void* lock, LockRank rank) {
  if (rank == LockRank::kUnranked) return;
  const HeldLocks* h = SlotOfThisThread(false);
  if (!h) return;
  const int n = h->count < kHeldRoom ? h->count : kHeldRoom;
  for (int i = 0; i < n; ++i)
    if (h->lock[i] == lock) return;
  for (int i = 0; i < n; ++i)
    if (h->rank[i] >= rank) Inverted(h->rank[i], rank);
}

void NoteTaken(const void* lock, LockRank rank) {
  if (rank == LockRank::kUnranked) return;
  HeldLocks* h = SlotOfThisThread(true);
  if (!h) return;
  if (h->count < kHeldRoom) {
    h->lock[h->count] = lock;
    h->rank[h->count] = rank;
  }
  ++h->count;
}

void NoteLeft(const void* lock, LockRank rank) {
  if (rank == LockRank::kUnranked) return;
  HeldLocks* h = SlotOfThisThread(false);
  if (!h) return;
  const int n = h->count < kHeldRoom ? h->count : kHeldRoom;
  int i = n - 1;
  while (i >= 0 && h->lock[i] != lock) --i;
  if (i >= 0) {
    for (int j = i + 1; j < n; ++j) {
      h->lock[j - 1] = h->lock[j];
      h->rank[j - 1] = h->rank[j];
    }
    --h->count;
  } else if (h->count > kHeldRoom) {
    --h->count;  // one that found no room
  }
  if (h->count == 0) h->owner.store(0, std::memory_order_release);
}
#else
void CheckWait(const void*, LockRank) {}
void NoteTaken(const void*, LockRank) {}
void NoteLeft(const void*, LockRank) {}
#endif

}  // namespace

const char* LockRankName(LockRank rank) {
  switch (rank) {
    case LockRank::kUnranked: return "unranked";
    case LockRank::kIdleList: return "idle list";
    case LockRank::kDialogs: return "dialogs";
    case LockRank::kStateCalls: return "state calls";
    case LockRank::kEditor: return "editor";
    case LockRank::kWorker: return "worker";
    case LockRank::kAnalysis: return "analysis";
    case LockRank::kEditorViews: return "editor views";
    case LockRank::kTimerService: return "timer service";
    case LockRank::kFrame: return "frame";
    case LockRank::kScopeProvider: return "scope provider";
    case LockRank::kDisplay: return "display";
    case LockRank::kUpdateSession: return "update session";
  }
  return "?";
}

bool CriticalSectionLock::init(LockRank rank) {
  auto* section = new (std::nothrow) Section();
  if (!section) return false;
  if (!section->mutex.init(kSpinCount)) {
    delete section;
    section_ = nullptr;
    return false;
  }
  section->rank = rank;
  section_ = section;
  return true;
}

void CriticalSectionLock::enter() {
  if (!section_) return;
  CheckWait(section_, section_->rank);
  section_->mutex.lock();
  NoteTaken(section_, section_->rank);
}

void CriticalSectionLock::leave() {
  if (!section_) return;
  NoteLeft(section_, section_->rank);
  section_->mutex.unlock();
}

bool CriticalSectionLock::tryEnter() {
  if (!section_ || !section_->mutex.tryLock()) return false;
  NoteTaken(section_, section_->rank);
  return true;
}

void CriticalSectionLock::destroy() {
  if (!section_) return;
  section_->mutex.destroy();
  delete section_;
  section_ = nullptr;
}

}  // namespace Core
