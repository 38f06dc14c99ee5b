#pragma once
// Blocking boxes and dialogs that keep our windows alive.
//
// A box or dialog the user asked for (a file dialog, a preset question)
// blocks its caller until it is answered. While it waits, the thread's own
// windows must still repaint and tick, so the window layer installs a
// service function for its thread, and every wait for a box or dialog on
// that thread (RunAndWait, and so the message boxes and file dialogs) calls
// it about every kModalServiceIntervalMs. The service repaints and ticks
// only; it must not hand input to views, since the caller is in the middle
// of an action. A wait started from inside the service does not call it
// again (no nesting).
//
// The host's own windows cannot repaint during such a wait: their event
// loop is the one that is blocked.
//
// Dialogs are made transient for the host's window. The window layer can
// install a resolver that maps the window a caller names (the host's parent
// window of the editor) to the top-level window to use; without one the
// window is used as it is.
//
// Threads: the service is per thread; the resolver is process-wide and must
// be callable from any thread.
#include <cstdint>
#include <functional>

namespace Platform {

inline constexpr int kModalServiceIntervalMs = 15;

using ModalWaitService = std::function<void()>;

// Installs the calling thread's service (an empty one removes it) and
// returns the previous one.
ModalWaitService SetModalWaitService(ModalWaitService service);
bool HasModalWaitService();
// Calls the calling thread's service once; nothing when there is none or
// when a call of it is already running on this thread.
void ServiceModalWait();

using DialogOwnerResolver = uint64_t (*)(uint64_t window);
// Null restores the identity. Returns the previous resolver.
DialogOwnerResolver SetDialogOwnerResolver(DialogOwnerResolver resolver);
// 0 stays 0 (no owner).
uint64_t ResolveDialogOwner(uint64_t window);

}  // namespace Platform
