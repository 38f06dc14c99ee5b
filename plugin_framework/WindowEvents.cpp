/*
 * Keeps a mutex-guarded list that pairs event sources with the host windows they opened in, and
 * lets DispatchWindowEvents drive the newest source of one window.
 */
#include "plugin_framework/WindowEvents.h"

#include <algorithm>

namespace Framework {

WindowEventSources& WindowEventSources::instance() {
  static WindowEventSources sources;
  return sources;
}

void WindowEventSources::add(void* parentWindow, IWindowEventSource* source) {
  if (source == nullptr) return;
  std::lock_guard<std::mutex> guard(mutex_);
  // An earlier entry of the same source goes first, so adding it again under another parent moves
  // it and makes it the newest.
  std::erase_if(entries_, [source](const Entry& e) { return e.source == source; });
  entries_.push_back({parentWindow, source});
}

void WindowEventSources::remove(IWindowEventSource* source) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(entries_, [source](const Entry& e) { return e.source == source; });
}

IWindowEventSource* WindowEventSources::find(void* parentWindow) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->parent == parentWindow) return it->source;
  return nullptr;
}

std::vector<IWindowEventSource*> WindowEventSources::all() {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<IWindowEventSource*> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.source);
  return out;
}

void DispatchWindowEvents(void* parentWindow) {
  // find has released the lock by now, so a source may add or remove entries while it handles
  // events.
  if (IWindowEventSource* source = WindowEventSources::instance().find(parentWindow)) source->dispatchEvents();
}

}  // namespace Framework
