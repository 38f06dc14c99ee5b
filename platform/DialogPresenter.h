#pragma once
// Where a box or dialog the user asked for is shown, and by what.
//
// Dialogs are shown by the desktop's own programs (zenity, else kdialog) or
// by the toolkit's own dialogs drawn inside the editor's window. The
// setting "Dialogs" decides: "desktop" (or empty: the default) takes zenity,
// else kdialog, else ours; "zenity" and "kdialog" take that program when it
// is installed, else ours; "own" always takes ours. ChooseDialogProgram
// makes that choice; the window that shows our dialogs also runs the
// programs, so that neither blocks the host's GUI thread.
//
// A window that can show dialogs (the editor's frame window) registers a
// presenter for its window id. Helpers that are given an owner window (the
// message boxes of core/Shell.h, the update offer) ask the presenter of that
// window and carry on when the user answers, instead of waiting.
//
// Threads: the registry may be read from any thread; a presenter is called
// on its window's thread (the GUI thread) only.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/MessageBox.h"

namespace Platform {

enum class DialogProgram { kZenity, kKdialog, kOwn };

// The name of the setting and its values.
inline constexpr const char* kDialogsSetting = "Dialogs";

// preference: the setting's value (compared ignoring case; anything unknown
// counts as "desktop").
DialogProgram ChooseDialogProgram(const std::string& preference);

// The answer to a box: the index of the chosen button, or -1 when it was
// closed without a choice.
using MessageBoxDone = std::function<void(int)>;

class IDialogPresenter {
 public:
  // Shows the box; done is called once with the answer, on the presenter's
  // thread, from its idle tick or its input (never from inside this call).
  // Returns a ticket (not 0), or 0 when the box cannot be shown (done is
  // then dropped, never called). A box still open when the presenter goes
  // is dropped with its done.
  virtual uint64_t presentMessageBox(const MessageBoxRequest& request, MessageBoxDone done) = 0;
  // Takes an open or waiting box down without an answer; its done is
  // dropped. Unknown tickets are ignored.
  virtual void dismiss(uint64_t ticket) = 0;

 protected:
  ~IDialogPresenter() = default;
};

// Registers presenter for the window (an X11 window id); null removes the
// window's entry. A presenter must remove itself before it goes.
void SetDialogPresenter(uint64_t window, IDialogPresenter* presenter);
// The presenter of the window, or null (also for window 0).
IDialogPresenter* DialogPresenterFor(uint64_t window);

}  // namespace Platform
