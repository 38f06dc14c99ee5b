#pragma once
// Starting programs, message boxes, special folders, opening addresses and
// folders, and the administrator test.
//
// Programs start through posix_spawn with an argument vector (never a
// shell); the child inherits no descriptor beyond 0, 1 and 2 and is reaped.
// Message boxes go through the one replaceable handler of
// platform/MessageBox.h (zenity, kdialog, a scripted handler in tests, or
// the cancel answer). Texts given to them are never used as a format: only
// the format argument is, and callers pass texts from outside as "%s"
// arguments.
//
// Thread contract: any thread; a message box blocks its caller until it is
// answered.

#include <cstdint>
#include <string>
#include <vector>

#include "core/OutBuffer.h"
#include "platform/MessageBox.h"

namespace Core {

// Kinds of GetSpecialFolderPath. Each is the per-user XDG folder that serves
// the same purpose as its Windows counterpart.
enum SpecialFolderKind : int {
  kSpecialFolderDesktop = 0,             // XDG desktop folder
  kSpecialFolderCommonProgramFiles = 1,  // $XDG_DATA_HOME (~/.local/share)
  kSpecialFolderAppDataOrDocuments = 2,  // $XDG_CACHE_HOME, else the documents folder
  kSpecialFolderCommonAppData = 3,       // $XDG_CACHE_HOME (~/.cache)
};

// Message-box kinds of ShowMessageBox.
enum MessageBoxKind : int {
  kMessageBoxStop = 0,      // OK with the stop icon; always true
  kMessageBoxOkCancel = 1,  // true for OK
  kMessageBoxYesNo = 2,     // true for Yes
};

// The command line is split into words as a Windows command line is (blanks
// separate, double quotes group); the first word is the program, searched in
// PATH. The program is not waited for. There is no "explorer" here: to show
// a folder, use ShellOpen.
bool RunProcess(const char* commandLine);
bool RunProcess(const std::vector<std::string>& argv);

// ownerWindow: the window the box belongs to (the editor's host window, an
// X11 window id carried in the pointer), or null; the box is transient for
// it.
bool ShowMessageBox(void* ownerWindow, int kind, const char* title, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The request ShowMessageBox hands the box handler for a box of that kind
// (buttons, icon, the title cut to 255 UTF-16 units, the text to
// maxTextBytes bytes), and what it answers for the index of the chosen
// button (-1: closed). For callers that show the same boxes elsewhere (the
// editor's own dialogs).
Platform::MessageBoxRequest MessageBoxRequestOf(void* ownerWindow, int kind, const char* title, const std::string& text,
                                                size_t maxTextBytes = 255);
bool MessageBoxKindAnswer(int kind, int answer);

// A box of the same kinds and texts that does not hold up its caller: start
// it, then poll it (on the GUI thread's idle tick) until it is answered.
// With a presenter for the owner window the box is shown there; a box the
// presenter drops (its window closed) answers kNoAnswer.
// Thread contract: one owner thread; the destructor ends an open box.
class CAsyncMessageBox {
 public:
  enum Answer : int {
    kPending = -2,
    kNoAnswer = -1,  // ended by cancel (or its owner), or never started
    kNo = 0,         // No, Cancel, or closed without a choice (as ShowMessageBox answers false)
    kYes = 1,        // Yes or OK
  };
  CAsyncMessageBox();
  ~CAsyncMessageBox();
  CAsyncMessageBox(const CAsyncMessageBox&) = delete;
  CAsyncMessageBox& operator=(const CAsyncMessageBox&) = delete;

  // False when no box could be shown; it is then answered kNo at once, as
  // a blocking box would have been.
  bool start(void* ownerWindow, int kind, const char* title, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  int poll();
  // Ends an open box (by its process id, or through its presenter): it then
  // answers kNoAnswer.
  void cancel();
  bool isPending();
  // The process id of an open box shown by a program; -1 otherwise.
  int processId() const;

 private:
  struct Impl;
  Impl* impl_;
};

// captions: button texts separated by '|' (empty pieces skipped, at most
// three). Returns 1 for the first button, 0 for the second, 2 for the third.
// flags 0x10000 adds the stop icon, 0x20000 or 0x40000 the exclamation icon.
int MessageBoxWithButtons(uint32_t flags, const char* captions, const char* title, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The folder's UTF-8 path ending with '/', followed by the suffix; the
// suffix alone when the folder is unknown. A null out uses a per-thread
// result buffer of PATH_MAX bytes. A path longer than out is cut: the
// system's own path code uses the string forms below, which never cut.
char* GetSpecialFolderPath(OutText out, int kind, const char* suffix);
// The same, except: an unknown folder gives the empty text, and a path that
// already ends with '/' gets nothing appended.
void GetSpecialFolderPathForwardSlashes(OutText out, int kind, const char* suffix);
std::string SpecialFolderPath(int kind, const char* suffix);
std::string SpecialFolderPathForwardSlashes(int kind, const char* suffix);

// Opens an http:// or https:// address, or an existing folder, with
// xdg-open. Anything else (files, other schemes, texts with control
// characters) is refused. True when xdg-open was started.
bool ShellOpen(const char* target);
// The argument vector ShellOpen starts for the target; empty when the target
// is refused.
std::vector<std::string> ShellOpenCommand(const char* target);

// True when the effective user is root; the user's name goes into
// outUserName when given.
bool IsUserAdmin(OutText outUserName);

}  // namespace Core
