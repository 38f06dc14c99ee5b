// The frame window's XDND (version 5) drop target, minimal: files as a
// "text/uri-list" (file: URIs become UTF-8 paths) and text as UTF-8 or
// Latin-1 plain text.
//
// Enter and position messages turn into the client's kEnter / kMove (the
// items then carry only their type), leave into kLeave; a drop fetches the
// data from the source through the XdndSelection and hands the items to the
// client's kDrop once they arrived, then tells the source that it finished.
// The status answer offers a copy whenever the drag carries a type we read,
// whatever the views do with it.
//
// Everything in these messages comes from another client and is hostile:
// window ids are only used through the connection's error handler, the
// data is read with a size cap (kMaxData), URIs are decoded with bounds
// checks and anything that is not a local file is skipped.
//
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui_toolkit/x11/X11Connection.h"
#include "gui_toolkit/x11/X11FrameWindow.h"

namespace Gui::X11 {

class DropTarget {
 public:
  static constexpr long kVersion = 5;
  static constexpr long kMaxData = 1 << 20;  // bytes of a drop's data we read

  DropTarget(Connection& connection, WindowId window);

  // The frame window's client messages and selection notifications; true
  // when the event was part of the protocol.
  bool handleClientMessage(XEvent& event, IFrameWindowClient* client);
  bool handleSelectionNotify(XEvent& event, IFrameWindowClient* client);

  bool dragging() const { return source_ != 0; }

  // Turns the bytes of a "text/uri-list" into local paths (file: URIs with
  // an empty host or "localhost"; %XX escapes decoded; a path holding a
  // zero byte is dropped). Exposed for tests.
  static std::vector<std::string> PathsFromUriList(const std::string& list);

 private:
  void sendStatus(bool accept);
  void sendFinished(bool accepted);
  void reset();
  ViewPoint windowPoint(long packedRoot);

  Connection& connection_;
  WindowId window_;
  WindowId source_ = 0;
  unsigned long type_ = 0;  // the type we ask for; 0: none we read
  bool entered_ = false;
  bool awaitingData_ = false;
  ViewPoint last_;
};

}  // namespace Gui::X11
