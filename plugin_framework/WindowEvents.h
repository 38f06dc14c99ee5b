// Framework::WindowEventSources: the editors' window-system connections, as the
// adapters see them.
//
// The toolkit's platform frame owns its window and its display connection;
// the adapters only hand the host's parent window to the editor and then
// drive the connection from the host's loop. When a platform frame opens in
// a parent window it lists itself here under that parent; an adapter that
// opened an editor in that parent finds the source with find() and
//   - VST 3: registers eventDescriptor() with the host's run loop and calls
//     dispatchEvents() when the descriptor is readable (and on its timer);
//   - VST 2 and AAX: calls dispatchEvents() on every editor-idle / timer call,
//     before the idle list's tick.
// dispatchEvents never blocks: it handles what is queued and returns.
//
// Threads: GUI thread only (the host's window thread). The list has a lock
// of its own only so that a test or a host calling from another thread does
// not corrupt it; no source is called with the lock held.
#pragma once

#include <mutex>
#include <vector>

namespace Framework {

class IWindowEventSource {
 public:
  // The connection's file descriptor (readable when events arrive), or -1.
  virtual int eventDescriptor() = 0;
  // Handles every queued event of the connection; never blocks.
  virtual void dispatchEvents() = 0;

 protected:
  ~IWindowEventSource() = default;
};

class WindowEventSources {
 public:
  static WindowEventSources& instance();

  // Lists source under the host parent window it opened in (added twice:
  // listed once).
  void add(void* parentWindow, IWindowEventSource* source);
  void remove(IWindowEventSource* source);
  // The last source listed under parentWindow, or null.
  IWindowEventSource* find(void* parentWindow);
  // Every listed source in listing order (copies: a source may go while the
  // caller walks them only if the caller itself closes it).
  std::vector<IWindowEventSource*> all();

 private:
  struct Entry {
    void* parent;
    IWindowEventSource* source;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Dispatches the events of the source listed under parentWindow, if any.
// The adapters' idle and timer paths call it.
void DispatchWindowEvents(void* parentWindow);

}  // namespace Framework
