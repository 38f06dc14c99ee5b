#pragma once
// Keeping the shared object that holds our code loaded while a thread of
// ours still runs in it.
//
// A host unloads the plug-in (dlclose) right after releasing it. A thread
// that may outlive the release (one left to end by itself because what it
// waits for cannot be interrupted, such as a name lookup) must never run
// code of an unloaded module. Such a thread holds the module:
//   - its creator takes a reference on the module (a dlopen of our own
//     file) before the thread exists and hands it to the thread;
//   - the thread, as its first act, registers an exit hold: a thread-local
//     object whose destructor is ours. The C library unloads no module while
//     such a destructor is still to run, and it runs when the thread ends,
//     from the library's own thread-exit code. Then the thread drops the
//     creator's reference (which can no longer unload the module).
// So the module stays mapped until the thread has ended; a module that the
// host closed meanwhile is unloaded at the next dlclose of the process. In a
// program (no shared object of ours) there is nothing to hold and nothing
// is done.
//
// Thread contract: any thread.

namespace Platform {

// A reference on the module that holds this code; null inside a program.
void* TakeModuleReference();
void DropModuleReference(void* reference);

// The calling thread keeps the module loaded until it ends; then the
// reference (which may be null) is dropped. Called first thing by a thread
// that received the reference from its creator.
void HoldModuleUntilThreadEnds(void* reference);

}  // namespace Platform
