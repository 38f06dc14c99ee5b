// What a toolkit editor's frame lists when it opens its window in a host's
// parent window: a window event source. This one is a pipe the test makes
// readable (signal), so adapter tests check that the host's loop reaches the
// editor's events without any window system.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "plugin_framework/WindowEvents.h"

namespace Testing {

class FakeWindowEvents final : public Framework::IWindowEventSource {
 public:
  explicit FakeWindowEvents(void* parent) {
    if (pipe(fds_) == 0) {
      fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
      Framework::WindowEventSources::instance().add(parent, this);
    }
  }
  ~FakeWindowEvents() {
    Framework::WindowEventSources::instance().remove(this);
    close(fds_[0]);
    close(fds_[1]);
  }
  FakeWindowEvents(const FakeWindowEvents&) = delete;
  FakeWindowEvents& operator=(const FakeWindowEvents&) = delete;

  int eventDescriptor() override { return fds_[0]; }
  void dispatchEvents() override {
    char buffer[64];
    while (read(fds_[0], buffer, sizeof buffer) > 0) ++events;
    ++dispatches;
  }
  // One "event" arrives.
  void signal() { (void)!write(fds_[1], "e", 1); }

  std::atomic<int> dispatches{0};
  std::atomic<int> events{0};

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace Testing
