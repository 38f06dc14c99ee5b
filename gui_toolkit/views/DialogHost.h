#pragma once
// CDialogHost: the boxes and dialogs of one editor window, shown without
// ever holding up the host's GUI thread.
//
// The editor base makes one host for each open frame (and drops it before
// the frame). Requests wait in a queue and are shown one at a time, each
// by what the "Dialogs" preference chooses (platform/DialogPresenter.h):
//   - ours: the dialog is the frame's modal view (DialogViews.h), drawn in
//     the editor's window; the host's own window is never frozen and no
//     second top-level window is made;
//   - zenity or kdialog: the program runs as a child that the idle tick
//     polls, made transient for the host's window, while a veil with a
//     Cancel button keeps the editor from starting a second action. A
//     program that cannot be started gives way to our dialog.
// The answer reaches the caller's continuation from the editor's idle tick
// (never from inside the call that asked), after the dialog is gone, so a
// continuation may ask the next question at once. A request still waiting
// or open when the host goes is dropped with its continuation.
//
// The host is also the dialog presenter of the frame's window: boxes that
// name that window as their owner (core/Shell.h's asynchronous box, used by
// the update check) are shown here too.
//
// AskUser and TellUser are the message boxes of core/Shell.h for requests
// that come from a view: shown by the host of the view's frame; without
// one (no frame, no editor) or with a scripted box handler installed
// (tests), through Core's box, whose answer comes before they return.
//
// Threads: GUI thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Shell.h"
#include "gui_toolkit/views/DialogViews.h"
#include "gui_toolkit/views/FileSelector.h"
#include "platform/DialogPresenter.h"
#include "platform/Process.h"

namespace Gui {

class CFrame;
class CView;

class CDialogHost final : public Platform::IDialogPresenter {
 public:
  explicit CDialogHost(CFrame* frame);
  ~CDialogHost();
  CDialogHost(const CDialogHost&) = delete;
  CDialogHost& operator=(const CDialogHost&) = delete;

  // The host of a frame, or null.
  static CDialogHost* of(const CFrame* frame);

  // The "Dialogs" setting's value (empty: the desktop's programs when
  // installed, else ours).
  void setPreference(const std::string& preference) { preference_ = preference; }

  // Platform::IDialogPresenter: a message box; done gets the index of the
  // button chosen, -1 when it was closed.
  uint64_t presentMessageBox(const Platform::MessageBoxRequest& request, Platform::MessageBoxDone done) override;
  void dismiss(uint64_t ticket) override;

  // A file or folder chooser: ours from setup, or the programs' argument
  // vectors. done gets the chosen path, empty when nothing was chosen.
  using FileDone = std::function<void(const std::string& path)>;
  uint64_t chooseFile(const FileChooserSetup& setup, const FileDialogRequest& programs, FileDone done);
  // A one-line question; done gets whether OK was chosen and the text.
  using TextDone = std::function<void(bool ok, const std::string& text)>;
  uint64_t askText(const std::string& title, const std::string& text, const std::string& initial, TextDone done);

  // Runs a program the user asked for (the desktop's opener) without
  // waiting for it; done gets whether it started and, once it ended, its
  // exit status (-1 when it did not start or end normally). A program
  // still running when the host goes keeps running; its done is dropped.
  using ProgramDone = std::function<void(bool started, int exitCode)>;
  void watchProgram(const std::vector<std::string>& argv, ProgramDone done);

  // The editor's idle tick: polls a running program, takes an answered
  // dialog down and runs its continuation, shows the next request.
  void idle();
  // A request is open or waiting.
  bool busy() const { return current_ != nullptr || !queue_.empty(); }
  // The dialog shown now (ours, or the veil over a running program), null
  // when none.
  CDialogView* dialog() const { return view_; }
  // The process id of a running dialog program, -1 when none.
  int programProcessId() const { return programRunning_ ? int(program_.processId()) : -1; }

 private:
  struct Request;
  uint64_t enqueue(std::unique_ptr<Request> request);
  void showNext();
  bool startProgram(Request& r, Platform::DialogProgram program);
  CDialogView* makeOwnView(const Request& r);
  void takeDown();
  void finishCurrent(int answer, const std::string& text);
  uint64_t systemWindow() const;

  CFrame* frame_;
  std::string preference_;
  std::deque<std::unique_ptr<Request>> queue_;
  std::unique_ptr<Request> current_;
  CDialogView* view_ = nullptr;  // one reference, ours
  Platform::PolledChild program_;
  bool programRunning_ = false;
  bool programIsZenity_ = false;
  struct Watched;
  std::vector<std::unique_ptr<Watched>> watched_;
  uint64_t registeredWindow_ = 0;
};

// The boxes of core/Shell.h (kinds kMessageBoxStop, kMessageBoxOkCancel,
// kMessageBoxYesNo) asked on behalf of a view; then gets what
// Core::ShowMessageBox would answer. The text may be up to 4095 bytes.
void AskUser(CView* view, int kind, const char* title, std::function<void(bool)> then, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// A message that tells what happened (an OK box without an alarm); then,
// which may be empty, runs once it is closed.
void TellUser(CView* view, const char* title, std::function<void()> then, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Opens a folder or a web address for the user with the desktop's opener
// (Core::ShellOpenCommand). Where that cannot be done (the target is
// refused, no opener is installed, it could not start or it failed) the
// user is told so: failure, a line end and the target, in a box titled
// title.
void OpenForUser(CView* view, const std::string& target, const char* title, const char* failure);
// The same for a command of the caller's (its first word is the program):
// the user is told text when it is empty, its program is missing, or it
// does not start or fails.
void RunForUser(CView* view, const std::vector<std::string>& command, const char* title, const std::string& text);
// A one-line question on behalf of a view. Without a host it cannot be
// asked: done gets false at once.
void AskUserForText(CView* view, const char* title, const std::string& text, const std::string& initial,
                    CDialogHost::TextDone done);

}  // namespace Gui
