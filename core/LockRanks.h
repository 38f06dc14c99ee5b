#pragma once
// The one order in which the program's locks nest, outer (taken first) to
// inner. A thread that holds a lock waits only for a lock of a later rank;
// a try-lock never waits and may be taken whatever the thread holds (the
// audio and analysis threads only try the GUI's locks). A lock gets its rank
// at init; a lock without one (kUnranked: the tests' own) is not checked.
//
// The builds with ZOV_CHECK_LOCK_ORDER (Debug and the sanitizer builds)
// check every wait against the ranked locks the thread holds and stop the
// program, naming both locks, on a wait against this order
// (CriticalSectionLock.cpp); the normal build checks nothing.
#include <cstdint>

namespace Core {

enum class LockRank : uint8_t {
  kUnranked = 0,
  // The framework's list of idling editors, held through each idle pass.
  kIdleList,
  // An editor's dialogs: held while the idle tick runs an answered dialog's
  // continuation (which may save or load the state) and while close drops
  // the dialogs.
  kDialogs,
  // The processor's state calls (getState, setState, copyState): a restore
  // sets every parameter, and the editor and the analysis hear of each.
  kStateCalls,
  // An editor's own lock (its control map, idle against close): open builds
  // the views under it.
  kEditor,
  // A worker thread's own lock, held while its callback runs.
  kWorker,
  // The processor's analysis lock: the record swap, every analysis run,
  // every parameter's effect; the analysis hands its results over with it.
  kAnalysis,
  // The editor's views lock: held while the views are built or dropped; the
  // hand-overs try it.
  kEditorViews,
  // The toolkit's timer service, held while its timers run.
  kTimerService,
  // A frame's dirty list.
  kFrame,
  // The scope data provider's rings.
  kScopeProvider,
  // A display's own lock: a display model's (level meter, goniometer,
  // correlation meter, spectrum bands) or a view's values.
  kDisplay,
  // The update check's shared strings and listener.
  kUpdateSession,
};

// The rank's name as the lock order's message gives it ("analysis").
const char* LockRankName(LockRank rank);

}  // namespace Core
