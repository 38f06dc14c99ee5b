#pragma once
// A message box that does not hold up its caller: started once, then polled
// (the GUI thread polls it on its idle tick, so the host never freezes).
//
// With a handler installed through SetMessageBoxHandler (tests), start asks
// that handler at once and the box is answered from then on. Otherwise the
// box is a zenity or kdialog process (the same argument vectors as the
// blocking box), whose exit status is the answer; without a display or
// either program it is answered -1 at once. One or two buttons.
//
// Thread contract: one owner thread; the destructor cancels an open box.

#include <sys/types.h>

#include "platform/MessageBox.h"

namespace Platform {

class PendingMessageBox {
 public:
  static constexpr int kPending = -2;

  PendingMessageBox() = default;
  ~PendingMessageBox() { cancel(); }
  PendingMessageBox(const PendingMessageBox&) = delete;
  PendingMessageBox& operator=(const PendingMessageBox&) = delete;

  // Starts the box (ending an open one first). False when it could not be
  // shown; it is then answered -1.
  bool start(const MessageBoxRequest& request);
  // kPending while the box is open; then the index of the chosen button, or
  // -1 when it was closed without a choice, could not be shown or was
  // cancelled. Once answered, the answer stays.
  int poll();
  // Ends an open box by its process id; it counts as closed without a
  // choice (-1).
  void cancel();
  bool isOpen() const { return pid_ > 0; }
  pid_t processId() const { return pid_; }

 private:
  enum class Program { kNone, kZenity, kKdialog };
  pid_t pid_ = -1;
  Program program_ = Program::kNone;
  int answer_ = -1;
  int buttons_ = 1;
};

}  // namespace Platform
