/*
 * Gives the rest of the program plain calls for launching programs, showing message boxes, finding
 * per-user folders and opening targets, and leaves the system work to the platform layer. Text for
 * a box is formatted into a bounded buffer, cut at a character boundary and placed in a request.
 * That request goes to a blocking call or, through CAsyncMessageBox, to the owner window's
 * presenter or else to a pending platform box. Both asynchronous routes are read through poll,
 * which reports kNoAnswer until start has been called.
 */
#include "core/Shell.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/PathHelpers.h"
#include "core/TextConversion.h"
#include "platform/AsyncMessageBox.h"
#include "platform/DialogPresenter.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/UserDirs.h"

namespace Core {
namespace {

thread_local char tSpecialFolderResult[PATH_MAX];

// Cuts a UTF-8 text to at most maxBytes bytes and maxUnits UTF-16 units,
// never inside a character.
std::string CutText(const char* text, size_t maxBytes, size_t maxUnits) {
  std::string s(text ? text : "");
  size_t bytes = 0, units = 0;
  while (bytes < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[bytes]);
    // The lead byte alone gives the length of the sequence. A stray continuation byte (0x80 to
    // 0xBF) counts as one byte, so the loop still moves forward on ill-formed text.
    const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A four-byte sequence is a character beyond U+FFFF, which takes a surrogate pair in UTF-16.
    const size_t u = len == 4 ? 2 : 1;
    // A character is taken whole or not at all. With maxBytes 2, "a" followed by a two-byte
    // character stops at one byte, because the second character would end at byte 3. The test
    // against s.size() also drops a sequence that was already cut short at the end of the text.
    if (bytes + len > s.size() || bytes + len > maxBytes || units + u > maxUnits) break;
    bytes += len;
    units += u;
  }
  s.resize(bytes);
  return s;
}

std::string FormatText(size_t bufferSize, const char* format, va_list args) {
  std::vector<char> buffer(bufferSize, 0);
  // vsnprintf stores at most bufferSize - 1 bytes and may stop inside a character; CutText later
  // removes such a broken tail. A null format leaves the zeroed buffer, and so gives an empty
  // text.
  if (format) std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data());
}

std::string SpecialFolder(int kind) {
  switch (kind) {
    case kSpecialFolderDesktop: return Platform::UserDir("DESKTOP");
    case kSpecialFolderCommonProgramFiles: return Platform::DataHome();
    case kSpecialFolderAppDataOrDocuments: {
      const std::string cache = Platform::CacheHome();
      return cache.empty() ? Platform::UserDir("DOCUMENTS") : cache;
    }
    case kSpecialFolderCommonAppData: return Platform::CacheHome();
    default: return std::string();
  }
}

bool IsWebAddress(const char* t) { return strncasecmp(t, "http://", 7) == 0 || strncasecmp(t, "https://", 8) == 0; }

// The presenter that shows boxes for the owner window, when no scripted
// handler takes them first.
Platform::IDialogPresenter* PresenterOf(void* ownerWindow) {
  if (Platform::CurrentMessageBoxHandler()) return nullptr;
  return Platform::DialogPresenterFor(uint64_t(reinterpret_cast<uintptr_t>(ownerWindow)));
}

// The answer of a presented box, shared by the box and the presenter's
// continuation. The continuation holds the guard: when the presenter drops
// it unanswered, the box learns so.
constexpr int kAnswerWaiting = -3;
constexpr int kAnswerDropped = -4;
struct PresentedAnswer {
  int value = kAnswerWaiting;
};
struct DropGuard {
  std::shared_ptr<PresentedAnswer> answer;
  // Copies of the continuation share one guard, so this runs when the last holder lets go. An
  // answer that has already been given is kept.
  ~DropGuard() {
    if (answer && answer->value == kAnswerWaiting) answer->value = kAnswerDropped;
  }
};

}  // namespace

Platform::MessageBoxRequest MessageBoxRequestOf(void* ownerWindow, int kind, const char* title, const std::string& text,
                                                size_t maxTextBytes) {
  Platform::MessageBoxRequest r;
  r.ownerWindow = uint64_t(reinterpret_cast<uintptr_t>(ownerWindow));
  r.title = CutText(title, SIZE_MAX, 255);
  r.text = CutText(text.c_str(), maxTextBytes, SIZE_MAX);
  switch (kind) {
    case kMessageBoxOkCancel:
      r.icon = Platform::MessageIcon::kWarning;
      r.buttons = {"OK", "Cancel"};
      break;
    case kMessageBoxYesNo:
      r.icon = Platform::MessageIcon::kQuestion;
      r.buttons = {"Yes", "No"};
      break;
    default:
      r.icon = Platform::MessageIcon::kError;
      r.buttons = {"OK"};
      break;
  }
  return r;
}

bool MessageBoxKindAnswer(int kind, int answer) {
  // The first button is the agreeing one, so index 1 and a closed box (-1) both give false. Any
  // other kind has a single OK button and gives true however it ends.
  if (kind == kMessageBoxOkCancel || kind == kMessageBoxYesNo) return answer == 0;
  return true;
}

bool RunProcess(const char* commandLine) { return RunProcess(Platform::SplitCommandLine(commandLine)); }

bool RunProcess(const std::vector<std::string>& argv) { return Platform::SpawnDetached(argv) > 0; }

struct CAsyncMessageBox::Impl {
  Platform::PendingMessageBox box;
  int kind = kMessageBoxStop;
  bool started = false;
  bool shown = false;
  // Shown by the owner window's presenter.
  std::shared_ptr<PresentedAnswer> presented;
  uint64_t owner = 0;
  uint64_t ticket = 0;
  // Takes a presented box down unanswered.
  void dismiss() {
    if (!presented || presented->value != kAnswerWaiting) return;
    // The presenter is looked up again by window instead of being kept as a pointer, so when none
    // is found for the window the call is just skipped.
    if (Platform::IDialogPresenter* p = Platform::DialogPresenterFor(owner)) p->dismiss(ticket);
    presented->value = kAnswerDropped;
  }
};

CAsyncMessageBox::CAsyncMessageBox() : impl_(new Impl) {}

CAsyncMessageBox::~CAsyncMessageBox() {
  impl_->dismiss();
  delete impl_;
}

bool CAsyncMessageBox::start(void* ownerWindow, int kind, const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatText(256, format, args);
  va_end(args);
  // This must come before owner and ticket are replaced below, since dismiss needs the old pair to
  // take down the earlier box.
  impl_->dismiss();
  impl_->presented.reset();
  impl_->kind = kind;
  impl_->started = true;
  const Platform::MessageBoxRequest request = MessageBoxRequestOf(ownerWindow, kind, title, text);
  if (Platform::IDialogPresenter* presenter = PresenterOf(ownerWindow)) {
    // Ends a platform box left from an earlier start; poll looks at a presented answer first and
    // would no longer reach that box.
    impl_->box.cancel();
    auto answer = std::make_shared<PresentedAnswer>();
    auto guard = std::make_shared<DropGuard>();
    guard->answer = answer;
    // The continuation writes to shared state and not to impl_, so it may still run after this
    // object is destroyed or started again.
    const uint64_t ticket = presenter->presentMessageBox(request, [guard](int a) { guard->answer->value = a; });
    // A ticket of 0 means the presenter did not take the box. presented then stays null, and the
    // request falls through to the platform box below.
    if (ticket != 0) {
      impl_->presented = answer;
      impl_->owner = request.ownerWindow;
      impl_->ticket = ticket;
      impl_->shown = true;
      return true;
    }
  }
  impl_->shown = impl_->box.start(request);
  return impl_->shown;
}

int CAsyncMessageBox::poll() {
  if (!impl_->started) return kNoAnswer;
  // A start that could show nothing counts as a refusal, unlike a box that was never started or
  // was cancelled.
  if (!impl_->shown) return kNo;
  if (impl_->presented) {
    const int value = impl_->presented->value;
    if (value == kAnswerWaiting) return kPending;
    if (value == kAnswerDropped) return kNoAnswer;
    return MessageBoxKindAnswer(impl_->kind, value) ? kYes : kNo;
  }
  const int answer = impl_->box.poll();
  if (answer == Platform::PendingMessageBox::kPending) return kPending;
  if (impl_->kind == kMessageBoxStop) return kYes;
  return answer == 0 ? kYes : kNo;
}

void CAsyncMessageBox::cancel() {
  // Only a box still waiting is taken down; one already answered keeps its answer for the next
  // poll. Clearing started is what makes poll return kNoAnswer afterwards.
  if (impl_->presented && impl_->presented->value == kAnswerWaiting) {
    impl_->dismiss();
    impl_->started = false;
  }
  if (impl_->box.isOpen()) {
    impl_->box.cancel();
    impl_->started = false;
  }
}

bool CAsyncMessageBox::isPending() { return poll() == kPending; }

int CAsyncMessageBox::processId() const { return impl_->box.isOpen() ? int(impl_->box.processId()) : -1; }

bool ShowMessageBox(void* ownerWindow, int kind, const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatText(256, format, args);
  va_end(args);

  return MessageBoxKindAnswer(kind,
                              Platform::ShowMessageBoxRequest(MessageBoxRequestOf(ownerWindow, kind, title, text)));
}

int MessageBoxWithButtons(uint32_t flags, const char* captions, const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatText(16384, format, args);
  va_end(args);

  Platform::MessageBoxRequest r;
  r.title = CutText(title, SIZE_MAX, 255);
  r.text = CutText(text.c_str(), SIZE_MAX, 4095);
  // The stop flag wins when it is combined with an exclamation flag.
  if (flags & 0x10000)
    r.icon = Platform::MessageIcon::kError;
  else if (flags & 0x60000)
    r.icon = Platform::MessageIcon::kWarning;

  // The cut is made on the whole list before it is split, so captions near the end of a long list
  // may be shortened or lost.
  const std::string list = CutText(captions, 255, SIZE_MAX);
  size_t start = 0;
  // For "Yes||No" the pieces start at 0, 4 and 5; the one at 4 is empty and is skipped, leaving
  // two buttons. The last piece sets start to size + 1, which ends the loop.
  while (start <= list.size() && r.buttons.size() < 3) {
    size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) r.buttons.push_back(CutText(list.substr(start, end - start).c_str(), SIZE_MAX, 63));
    start = end + 1;
  }
  if (r.buttons.empty()) r.buttons.push_back("OK");
  if (r.icon == Platform::MessageIcon::kNone && r.buttons.size() > 1) r.icon = Platform::MessageIcon::kQuestion;

  const int answer = Platform::ShowMessageBoxRequest(r);
  // Button indexes 0, 1 and 2 become the results 1, 0 and 2, so that the first button reads as yes
  // and the second as no.
  if (answer == 0) return 1;
  if (answer == 1) return 0;
  if (answer == 2) return 2;
  // Closed without a choice: what the box's close button means on each layout.
  return r.buttons.size() >= 3 ? 2 : r.buttons.size() == 2 ? 0 : 1;
}

std::string SpecialFolderPath(int kind, const char* suffix) {
  std::string path = SpecialFolder(kind);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  if (suffix) path += suffix;
  return path;
}

std::string SpecialFolderPathForwardSlashes(int kind, const char* suffix) {
  std::string path = SpecialFolder(kind);
  if (!path.empty() && path.back() != '/') {
    path.push_back('/');
    if (suffix) path += suffix;
  }
  return path;
}

char* GetSpecialFolderPath(OutText out, int kind, const char* suffix) {
  // The returned pointer then refers to this thread's buffer, and the thread's next call with a
  // null out overwrites the text.
  if (!out.data) out = OutText{tSpecialFolderResult, sizeof(tSpecialFolderResult)};
  CopyTextOut(out, SpecialFolderPath(kind, suffix));
  return out.data;
}

void GetSpecialFolderPathForwardSlashes(OutText out, int kind, const char* suffix) {
  if (!out.data) return;
  CopyTextOut(out, SpecialFolderPathForwardSlashes(kind, suffix));
}

std::vector<std::string> ShellOpenCommand(const char* target) {
  if (!target || !*target) return {};
  // The cast to unsigned matters: UTF-8 bytes from 0x80 up would be negative as signed char and be
  // refused as control characters.
  for (const char* p = target; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return {};
  std::string argument;
  if (IsWebAddress(target)) {
    argument = target;
  } else {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is accepted as a folder.
    if (stat(target, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    char* absolute = realpath(target, nullptr);  // never starts with '-': not taken for an option
    if (!absolute) return {};
    argument = absolute;
    std::free(absolute);
  }
  return {"xdg-open", argument};
}

bool ShellOpen(const char* target) {
  const std::vector<std::string> command = ShellOpenCommand(target);
  return !command.empty() && Platform::SpawnDetached(command) > 0;
}

bool IsUserAdmin(OutText outUserName) {
  // The name is copied out whether or not the user is root.
  if (outUserName.data) CopyTextOut(outUserName, Platform::EffectiveUserName());
  return Platform::EffectiveUserIsRoot();
}

}  // namespace Core
