/*
 * Picks the program that shows dialogs from a setting's text, and keeps a process-wide map from
 * window id to presenter that is read and written under one mutex. The map holds bare pointers and
 * owns none of its presenters.
 */
#include "platform/DialogPresenter.h"

#include <strings.h>

#include <map>
#include <mutex>

#include "platform/Process.h"

namespace Platform {
namespace {

std::mutex gPresentersMutex;
std::map<uint64_t, IDialogPresenter*>& Presenters() {
  static std::map<uint64_t, IDialogPresenter*> presenters;
  return presenters;
}

}  // namespace

DialogProgram ChooseDialogProgram(const std::string& preference) {
  const char* p = preference.c_str();
  if (strcasecmp(p, "own") == 0) return DialogProgram::kOwn;
  const bool zenity = ProgramInPath("zenity"), kdialog = ProgramInPath("kdialog");
  // A named program that is missing falls back to our own dialogs, not to the other program:
  // zenity asked for with just kdialog installed gives kOwn.
  if (strcasecmp(p, "zenity") == 0) return zenity ? DialogProgram::kZenity : DialogProgram::kOwn;
  if (strcasecmp(p, "kdialog") == 0) return kdialog ? DialogProgram::kKdialog : DialogProgram::kOwn;
  if (zenity) return DialogProgram::kZenity;
  return kdialog ? DialogProgram::kKdialog : DialogProgram::kOwn;
}

void SetDialogPresenter(uint64_t window, IDialogPresenter* presenter) {
  if (window == 0) return;
  std::lock_guard<std::mutex> l(gPresentersMutex);
  if (presenter)
    Presenters()[window] = presenter;
  else
    Presenters().erase(window);
}

IDialogPresenter* DialogPresenterFor(uint64_t window) {
  if (window == 0) return nullptr;
  // The lock covers the lookup; the caller uses the returned pointer after it is released.
  std::lock_guard<std::mutex> l(gPresentersMutex);
  const auto it = Presenters().find(window);
  return it == Presenters().end() ? nullptr : it->second;
}

}  // namespace Platform
