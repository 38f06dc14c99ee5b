#pragma once
// Message boxes through one replaceable handler.
//
// The default handler shows the box with zenity, or else kdialog (argument
// vectors, texts shown as plain text, never as markup), and gives the cancel
// answer when neither is installed or there is no display. Tests install a
// scripted handler. The handler receives finished texts; nothing here
// formats them. A box blocks its caller until it is answered; on a thread
// with a modal wait service its windows are serviced meanwhile.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

enum class MessageIcon { kNone, kError, kWarning, kQuestion };

struct MessageBoxRequest {
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::kNone;
  std::vector<std::string> buttons;  // one to three labels, the first is the default
  // The window the box belongs to (an X11 window id, 0 for none); the box is
  // made transient for it through ResolveDialogOwner (ModalWait.h).
  uint64_t ownerWindow = 0;
};

// The answer: the index of the chosen button, or -1 when the box was closed,
// cancelled or could not be shown.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs a handler (an empty one restores the default) and returns the
// previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
int ShowMessageBoxRequest(const MessageBoxRequest& request);
// The handler installed now (empty when the default one is in force).
MessageBoxHandler CurrentMessageBoxHandler();

// The default handler's argument vectors, exposed for tests.
std::vector<std::string> ZenityArguments(const MessageBoxRequest& request);
std::vector<std::string> KdialogArguments(const MessageBoxRequest& request);
int DefaultMessageBoxHandler(const MessageBoxRequest& request);
// The answer (as a handler gives it) of a box that zenity (or kdialog)
// showed and ended with exitCode, having written output.
int MessageBoxAnswerOfProgram(bool zenity, const MessageBoxRequest& request, int exitCode, const std::string& output);

// A one-line question (title, text above the field, the field's first
// text) as zenity and kdialog ask it; owner as for a box. The typed text is
// the program's output (one line), exit status 0 for OK.
std::vector<std::string> ZenityEntryArguments(const std::string& title, const std::string& text,
                                              const std::string& initial, uint64_t ownerWindow);
std::vector<std::string> KdialogEntryArguments(const std::string& title, const std::string& text,
                                               const std::string& initial, uint64_t ownerWindow);

}  // namespace Platform
