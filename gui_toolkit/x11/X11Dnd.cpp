/*
 * Runs the target side of an XDND drag: client messages move a small state (source window, chosen
 * type, entered and awaiting flags) forward, and the client hears of it as drag phases. Enter
 * picks a type, positions report movement and are answered with a status, and a drop asks the
 * source for the data. That data arrives later as a selection notification, which is decoded,
 * handed over and acknowledged. Leaving or finishing clears the state for the next drag.
 */
#include "gui_toolkit/x11/X11Dnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace Gui::X11 {
namespace {

// Answers -1 for anything that is not a hex digit, which the URI decoder takes as a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

DropTarget::DropTarget(Connection& connection, WindowId window) : connection_(connection), window_(window) {
  // Held in an Atom because Xlib reads format 32 property data as an array of longs, whatever the
  // size of a long; a 32-bit integer would be too short on 64-bit systems.
  const Atom version = kVersion;
  XChangeProperty(connection.display(), window, connection.atoms().xdndAware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

std::vector<std::string> DropTarget::PathsFromUriList(const std::string& list) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(pos, end - pos);
    // A last line without a newline sets pos past the end, which ends the loop.
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 5, "file:") != 0) continue;
    std::string rest = line.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      // Authority: only the local host.
      const size_t slash = rest.find('/', 2);
      if (slash == std::string::npos) continue;
      const std::string host = rest.substr(2, slash - 2);
      if (!host.empty() && host != "localhost") continue;
      rest = rest.substr(slash);
    }
    // The form without an authority, "file:/tmp/a", arrives here unchanged; relative paths are
    // skipped.
    if (rest.empty() || rest[0] != '/') continue;
    std::string path;
    bool bad = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '%') {
        // Both digits must lie inside the string: in "/a%20b" the digits 2 and 0 give 32, a space,
        // while a path ending in "%4" is dropped whole.
        const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int lo = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          bad = true;
          break;
        }
        const char c = char(hi * 16 + lo);
        if (c == '\0') {
          bad = true;
          break;
        }
        path.push_back(c);
        i += 2;
      } else {
        path.push_back(rest[i]);
      }
    }
    if (!bad) out.push_back(path);
  }
  return out;
}

void DropTarget::reset() {
  source_ = 0;
  type_ = 0;
  entered_ = false;
  awaitingData_ = false;
}

ViewPoint DropTarget::windowPoint(long packedRoot) {
  // Root coordinates come packed, x in the upper 16 bits and y in the lower: 0x012C00C8 is x 300,
  // y 200.
  const int rx = int((packedRoot >> 16) & 0xFFFF);
  const int ry = int(packedRoot & 0xFFFF);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(connection_.display(), connection_.root(), window_, rx, ry, &x, &y, &child);
  return ViewPoint(double(x), double(y));
}

void DropTarget::sendStatus(bool accept) {
  if (source_ == 0) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = connection_.display();
  e.xclient.window = source_;
  e.xclient.message_type = connection_.atoms().xdndStatus;
  e.xclient.format = 32;
  // The rectangle in l[2] and l[3] stays zero, so no area is named in which the source could stop
  // sending positions.
  e.xclient.data.l[0] = long(window_);
  e.xclient.data.l[1] = accept ? 3 : 2;  // bit 0 accept, bit 1 keep sending positions
  e.xclient.data.l[4] = accept ? long(connection_.atoms().xdndActionCopy) : 0;
  XSendEvent(connection_.display(), source_, False, NoEventMask, &e);
  XFlush(connection_.display());
}

void DropTarget::sendFinished(bool accepted) {
  if (source_ == 0) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = connection_.display();
  e.xclient.window = source_;
  e.xclient.message_type = connection_.atoms().xdndFinished;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(window_);
  e.xclient.data.l[1] = accepted ? 1 : 0;
  e.xclient.data.l[2] = accepted ? long(connection_.atoms().xdndActionCopy) : 0;
  XSendEvent(connection_.display(), source_, False, NoEventMask, &e);
  XFlush(connection_.display());
}

bool DropTarget::handleClientMessage(XEvent& event, IFrameWindowClient* client) {
  const Atoms& a = connection_.atoms();
  const XClientMessageEvent& m = event.xclient;
  if (m.format != 32) return false;
  const auto source = WindowId(m.data.l[0]);
  if (m.message_type == a.xdndEnter) {
    // A new enter may come without a leave for the drag before it; the client still gets its
    // closing kLeave.
    if (entered_ && client != nullptr) client->windowDrag(DragPhase::kLeave, nullptr, last_);
    reset();
    source_ = source;
    // Up to three types in the message, more in the source's type list.
    std::vector<unsigned long> types;
    // Bit 0 says that the source offers more than three types; the list is then read from its
    // window, at most 64 atoms.
    if (m.data.l[1] & 1) {
      // The source window may already be gone; the error handler only counts that error, so the
      // count is compared after the call.
      const int before = connection_.errorCount();
      Atom actual = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(connection_.display(), source_, a.xdndTypeList, 0, 64, False, XA_ATOM, &actual, &format,
                             &count, &after, &data) == Success &&
          connection_.errorCount() == before && data != nullptr && format == 32) {
        // Xlib returns format 32 items as longs, hence the unsigned long elements.
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) types.push_back(list[i]);
      }
      if (data != nullptr) XFree(data);
    } else {
      for (int i = 2; i <= 4; ++i)
        if (m.data.l[i] != 0) types.push_back(static_cast<unsigned long>(m.data.l[i]));
    }
    // Our order decides, not the source's: a drag offering both plain text and a URI list is taken
    // as files.
    const unsigned long preferred[] = {a.uriList, a.textPlainUtf8, a.utf8String, a.textPlain, a.string};
    for (unsigned long want : preferred) {
      for (unsigned long t : types)
        if (t == want) {
          type_ = want;
          break;
        }
      if (type_ != 0) break;
    }
    return true;
  }
  if (m.message_type == a.xdndPosition) {
    // Messages from a window other than the current source are consumed without touching the drag
    // in progress.
    if (source != source_ || source_ == 0) return true;
    last_ = windowPoint(m.data.l[2]);
    if (client != nullptr && type_ != 0) {
      DropItems items;
      items.type = type_ == a.uriList ? 0 : 1;
      // The enter message carries no position, so the client's kEnter waits for the first position
      // message.
      client->windowDrag(entered_ ? DragPhase::kMove : DragPhase::kEnter, &items, last_);
      entered_ = true;
    }
    sendStatus(type_ != 0);
    return true;
  }
  if (m.message_type == a.xdndLeave) {
    if (source != source_) return true;
    if (entered_ && client != nullptr) client->windowDrag(DragPhase::kLeave, nullptr, last_);
    reset();
    return true;
  }
  if (m.message_type == a.xdndDrop) {
    if (source != source_ || source_ == 0) return true;
    if (type_ == 0) {
      // Sent before reset(), which clears the source window the message goes to.
      sendFinished(false);
      reset();
      return true;
    }
    // The state is kept past this return: handleSelectionNotify needs the type and the source once
    // the data arrives.
    awaitingData_ = true;
    XConvertSelection(connection_.display(), a.xdndSelection, type_, a.transferProperty, window_, Time(m.data.l[2]));
    XFlush(connection_.display());
    return true;
  }
  return false;
}

bool DropTarget::handleSelectionNotify(XEvent& event, IFrameWindowClient* client) {
  const Atoms& a = connection_.atoms();
  const XSelectionEvent& s = event.xselection;
  if (s.selection != a.xdndSelection || !awaitingData_) return false;
  DropItems items;
  items.type = type_ == a.uriList ? 0 : 1;
  bool got = false;
  // A zero property means that the conversion was refused; got stays false.
  if (s.property != 0) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so kMaxData / 4 is 262144 units, or 1 MiB.
    if (XGetWindowProperty(connection_.display(), window_, a.transferProperty, 0, kMaxData / 4, True, AnyPropertyType,
                           &actual, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
      const std::string bytes(reinterpret_cast<const char*>(data), count);
      if (items.type == 0) {
        items.items = PathsFromUriList(bytes);
      } else {
        // Text up to its first zero byte.
        items.items.push_back(std::string(bytes.c_str()));
      }
      // A URI list without a usable local path counts as no data, whereas text always yields one
      // item, even an empty one.
      got = !items.items.empty();
    }
    if (data != nullptr) XFree(data);
  }
  // A client that saw kEnter gets kLeave when the data failed, so its drag does not stay open.
  if (got && client != nullptr)
    client->windowDrag(DragPhase::kDrop, &items, last_);
  else if (entered_ && client != nullptr)
    client->windowDrag(DragPhase::kLeave, nullptr, last_);
  sendFinished(got);
  reset();
  return true;
}

}  // namespace Gui::X11
