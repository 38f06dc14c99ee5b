#pragma once
// POSIX threads behind a small handle. A handle is joined or detached
// exactly once: ThreadJoin joins (later joins return at once), ThreadRelease
// detaches a thread that was never joined and drops the handle. The record
// is shared by the owner and the thread itself and freed by the last of the
// two, so releasing a handle while the thread still runs is safe.

#include <cstdint>

namespace Platform {

using ThreadRoutine = uint32_t (*)(void* context);
struct ThreadRecord;

// priority: 0 normal, 1 above normal, -1 below normal, -2 lowest. Raising
// the priority needs privileges that a plug-in seldom has; a refusal leaves
// the thread at normal priority. Null when the thread cannot be created.
ThreadRecord* ThreadStart(ThreadRoutine routine, void* context, int priority);
// The same for a thread that may be left to end by itself after its owner
// has gone (and the host has unloaded the plug-in): it keeps the module of
// our code loaded until it has ended (platform/ModuleHold.h).
ThreadRecord* ThreadStartHoldingModule(ThreadRoutine routine, void* context, int priority);
// 0 when the thread has ended (now or before); an error number otherwise
// (for example when a thread would join itself).
int ThreadJoin(ThreadRecord* thread);
void ThreadRelease(ThreadRecord* thread);

void SleepMilliseconds(uint32_t ms);
void YieldThread();

// Test seam: while set, ThreadStart fails as if the system had refused.
void FailThreadStartsForTesting(bool fail);

}  // namespace Platform
