/*
 * Shows a message box by handing the request to an installed handler or, without one, to zenity or
 * kdialog run as a child process. The request becomes an argument vector, the program runs until
 * it ends, and its exit status, with its output for three zenity buttons, is turned back into a
 * button index. Each argument builder must agree with MessageBoxAnswerOfProgram on the order of
 * the buttons. The installed handler is the shared state, guarded by a mutex that is released
 * before the handler runs.
 */
#include "platform/MessageBox.h"

#include <cstdlib>
#include <mutex>

#include "platform/ModalWait.h"
#include "platform/Process.h"

namespace Platform {
namespace {

std::mutex gHandlerMutex;
MessageBoxHandler gHandler;

// Text as markup that shows its characters as they are; line ends as
// breaks when asked.
std::string EscapeMarkup(const std::string& text, bool breaks) {
  std::string out;
  // One pass into a separate string, so the ampersand of a replacement is not escaped again. With
  // breaks off, a line end falls through and is copied unchanged.
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\n':
        if (breaks) {
          out += "<br>";
          break;
        }
        [[fallthrough]];
      default: out.push_back(c);
    }
  }
  return out;
}

// kdialog decides by itself whether a text is rich text; hand it rich text
// that we escaped, so that it always shows the characters as they are.
std::string PlainAsRichText(const std::string& text) { return "<qt>" + EscapeMarkup(text, true) + "</qt>"; }

const char* ZenityIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return "dialog-error";
    case MessageIcon::kWarning: return "dialog-warning";
    case MessageIcon::kQuestion: return "dialog-question";
    default: return "dialog-information";
  }
}

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (w && *w);
}

std::string Label(const MessageBoxRequest& r, size_t i, const char* fallback) {
  // A missing or an empty label gets the fallback, so callers may ask for an index beyond the end
  // of the list.
  return i < r.buttons.size() && !r.buttons[i].empty() ? r.buttons[i] : fallback;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> l(gHandlerMutex);
  MessageBoxHandler previous = std::move(gHandler);
  gHandler = std::move(handler);
  return previous;
}

MessageBoxHandler CurrentMessageBoxHandler() {
  std::lock_guard<std::mutex> l(gHandlerMutex);
  return gHandler;
}

int ShowMessageBoxRequest(const MessageBoxRequest& request) {
  MessageBoxHandler handler;
  {
    // Copied under the lock and called after it: a box can stay open for long, and a handler that
    // calls SetMessageBoxHandler would otherwise deadlock on this mutex.
    std::lock_guard<std::mutex> l(gHandlerMutex);
    handler = gHandler;
  }
  return handler ? handler(request) : DefaultMessageBoxHandler(request);
}

std::vector<std::string> ZenityArguments(const MessageBoxRequest& r) {
  std::vector<std::string> a = {"zenity"};
  if (r.buttons.size() <= 1) {
    // These box kinds have one button; kQuestion and kNone both end up as --info here.
    a.push_back(r.icon == MessageIcon::kError ? "--error" : r.icon == MessageIcon::kWarning ? "--warning" : "--info");
    a.push_back("--ok-label=" + Label(r, 0, "OK"));
  } else {
    a.push_back("--question");
    a.push_back("--icon-name=" + std::string(ZenityIcon(r.icon)));
    a.push_back("--ok-label=" + Label(r, 0, "OK"));
    a.push_back("--cancel-label=" + Label(r, 1, "Cancel"));
    // The third button is an extra one, which zenity reports by printing its label;
    // MessageBoxAnswerOfProgram compares that with the same Label call, fallback included.
    if (r.buttons.size() >= 3) a.push_back("--extra-button=" + Label(r, 2, "Cancel"));
  }
  a.push_back("--no-markup");
  if (const uint64_t owner = ResolveDialogOwner(r.ownerWindow)) a.push_back("--attach=" + std::to_string(owner));
  // Joined with an equals sign, a title or text that begins with dashes stays a value and is not
  // read as an option.
  a.push_back("--title=" + r.title);
  a.push_back("--text=" + r.text);
  return a;
}

std::vector<std::string> KdialogArguments(const MessageBoxRequest& r) {
  std::vector<std::string> a = {"kdialog", "--title", r.title};
  if (const uint64_t owner = ResolveDialogOwner(r.ownerWindow)) {
    a.push_back("--attach");
    a.push_back(std::to_string(owner));
  }
  const std::string text = PlainAsRichText(r.text);
  if (r.buttons.size() <= 1) {
    a.push_back(r.icon == MessageIcon::kError ? "--error" : r.icon == MessageIcon::kWarning ? "--sorry" : "--msgbox");
    a.push_back(text);
    a.push_back("--ok-label");
    a.push_back(Label(r, 0, "OK"));
  } else if (r.buttons.size() == 2) {
    a.push_back(r.icon == MessageIcon::kWarning || r.icon == MessageIcon::kError ? "--warningyesno" : "--yesno");
    a.push_back(text);
    a.insert(a.end(), {"--yes-label", Label(r, 0, "Yes"), "--no-label", Label(r, 1, "No")});
  } else {
    a.push_back(r.icon == MessageIcon::kWarning || r.icon == MessageIcon::kError ? "--warningyesnocancel"
                                                                                 : "--yesnocancel");
    a.push_back(text);
    a.insert(a.end(), {"--yes-label", Label(r, 0, "Yes"), "--no-label", Label(r, 1, "No"), "--cancel-label",
                       Label(r, 2, "Cancel")});
  }
  return a;
}

int MessageBoxAnswerOfProgram(bool zenity, const MessageBoxRequest& r, int exitCode, const std::string& output) {
  const size_t buttons = r.buttons.empty() ? 1 : r.buttons.size();
  if (exitCode == 0) return 0;
  if (zenity) {
    // Example with the buttons Yes, No and Cancel: status 1 and the output Cancel plus a newline
    // gives 2, status 1 with no output gives 1.
    if (buttons >= 3 && exitCode == 1) {
      std::string out = output;
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
      if (out == Label(r, 2, "Cancel")) return 2;
    }
    // zenity answers 1 both for the second button and for closing the box.
    return buttons >= 2 && exitCode == 1 ? 1 : -1;
  }
  // kdialog has a status for each button: 1 for No, 2 for Cancel. Status 2 from a two-button box
  // falls through to -1.
  if (buttons >= 2 && exitCode == 1) return 1;
  if (buttons >= 3 && exitCode == 2) return 2;
  return -1;
}

int DefaultMessageBoxHandler(const MessageBoxRequest& r) {
  if (!HaveDisplay()) return -1;
  const size_t buttons = r.buttons.empty() ? 1 : r.buttons.size();
  if (ProgramInPath("zenity")) {
    // Output is asked for with three buttons, the one case that reads it.
    const ProcessResult p = RunAndWait(ZenityArguments(r), buttons >= 3);
    return p.started ? MessageBoxAnswerOfProgram(true, r, p.exitCode, p.output) : -1;
  }
  if (ProgramInPath("kdialog")) {
    const ProcessResult p = RunAndWait(KdialogArguments(r), false);
    return p.started ? MessageBoxAnswerOfProgram(false, r, p.exitCode, p.output) : -1;
  }
  return -1;
}

std::vector<std::string> ZenityEntryArguments(const std::string& title, const std::string& text,
                                              const std::string& initial, uint64_t ownerWindow) {
  // zenity reads an entry's text as markup: ours is escaped.
  std::vector<std::string> a = {"zenity", "--entry", "--title=" + title, "--text=" + EscapeMarkup(text, false),
                                "--entry-text=" + initial};
  if (const uint64_t owner = ResolveDialogOwner(ownerWindow)) a.push_back("--attach=" + std::to_string(owner));
  return a;
}

std::vector<std::string> KdialogEntryArguments(const std::string& title, const std::string& text,
                                               const std::string& initial, uint64_t ownerWindow) {
  std::vector<std::string> a = {"kdialog", "--title", title};
  if (const uint64_t owner = ResolveDialogOwner(ownerWindow)) {
    a.push_back("--attach");
    a.push_back(std::to_string(owner));
  }
  // The question is escaped as rich text, while initial goes in unescaped since it is the field's
  // content.
  a.insert(a.end(), {"--inputbox", PlainAsRichText(text), initial});
  return a;
}

}  // namespace Platform
