#include "platform/AsyncMessageBox.h"

#include <cstdlib>

#include "platform/Process.h"

namespace Platform {
namespace {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

bool PendingMessageBox::start(const MessageBoxRequest& request) {
  cancel();
  answer_ = -1;
  program_ = Program::kNone;
  buttons_ = request.buttons.size() >= 2 ? 2 : 1;
  if (MessageBoxHandler handler = CurrentMessageBoxHandler()) {
    answer_ = handler(request);
    return true;
  }
  if (!HaveDisplay()) return false;
  if (ProgramInPath("zenity")) {
    pid_ = SpawnChild(ZenityArguments(request));
    program_ = Program::kZenity;
  } else if (ProgramInPath("kdialog")) {
    pid_ = SpawnChild(KdialogArguments(request));
    program_ = Program::kKdialog;
  }
  if (pid_ <= 0) {
    pid_ = -1;
    return false;
  }
  return true;
}

int PendingMessageBox::poll() {
  if (pid_ <= 0) return answer_;
  int exitCode = -1;
  if (!PollChild(pid_, exitCode)) return kPending;
  pid_ = -1;
  // Both programs answer 0 for the first button and 1 for the second (zenity
  // also for closing the box, which a two-button box then reads as No).
  answer_ = exitCode == 0 ? 0 : exitCode == 1 && buttons_ == 2 ? 1 : -1;
  return answer_;
}

void PendingMessageBox::cancel() {
  if (pid_ <= 0) return;
  int exitCode = -1;
  if (!PollChild(pid_, exitCode)) EndChild(pid_);
  pid_ = -1;
  answer_ = -1;
}

}  // namespace Platform
