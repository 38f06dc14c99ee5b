/*
 * Shows message boxes, file choosers and text prompts over a frame one at a time, without blocking
 * the caller. Requests wait in a queue until idle, which has to be called repeatedly, lets
 * showNext start the next one, either as an external dialog program behind a waiting view or as a
 * view drawn in the frame. Later idle calls poll the program or the view and pass the answer to
 * finishCurrent, which takes the dialog down and then runs the callback. The free functions at the
 * end look up the host through a view's frame and take another way when there is none.
 */
#include "gui_toolkit/views/DialogHost.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/PlatformFrame.h"
#include "platform/MessageBox.h"

namespace Gui {
namespace {

// Shared by all hosts, so a ticket is unique across frames. Counting from 1 leaves 0 free to mean
// that nothing was queued, which Ask and AskUserForText test for.
std::atomic<uint64_t> gNextTicket{1};

// The map has no lock, so hosts have to be created, looked up and destroyed on one thread.
std::map<const CFrame*, CDialogHost*>& Hosts() {
  static std::map<const CFrame*, CDialogHost*> hosts;
  return hosts;
}

// Text beyond 4095 characters is cut. The buffer starts zeroed, so a null format gives an empty
// string.
std::string Formatted(const char* format, va_list args) {
  std::vector<char> buffer(4096, 0);
  if (format) std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data());
}

// The window that owns the boxes of a view: its frame's own window.
void* OwnerWindowOf(const CFrame* frame) {
  IFrame* platform = frame ? frame->getPlatformFrame() : nullptr;
  return platform ? platform->getSystemWindow() : nullptr;
}

// Through the view's host when it has one and no scripted handler is
// installed, else through Core's box at once.
void Ask(CView* view, Platform::MessageBoxRequest request, int kind, std::function<void(bool)> then) {
  CFrame* frame = view ? view->getFrame() : nullptr;
  request.ownerWindow = uint64_t(reinterpret_cast<uintptr_t>(OwnerWindowOf(frame)));
  CDialogHost* host = Platform::CurrentMessageBoxHandler() ? nullptr : CDialogHost::of(frame);
  // The lambda takes a copy of then, because the code below still needs it when presentMessageBox
  // returns 0.
  if (host != nullptr && host->presentMessageBox(request, [kind, then](int answer) {
        if (then) then(Core::MessageBoxKindAnswer(kind, answer));
      }) != 0)
    return;
  // Here then runs before Ask returns, while the host runs it later from idle; callers have to
  // cope with both.
  const bool answer = Core::MessageBoxKindAnswer(kind, Platform::ShowMessageBoxRequest(request));
  if (then) then(answer);
}

}  // namespace

// A dialog waiting or on show. kind decides which fields count: message and messageDone; file,
// programs and fileDone; or the three strings and textDone.
struct CDialogHost::Request {
  enum class Kind { kMessage, kFile, kText };
  Kind kind = Kind::kMessage;
  uint64_t ticket = 0;
  Platform::MessageBoxRequest message;
  Platform::MessageBoxDone messageDone;
  FileChooserSetup file;
  FileDialogRequest programs;
  FileDone fileDone;
  std::string title, text, initial;
  TextDone textDone;
};

// A program followed only for its exit code. It is kept apart from program_, so it neither waits
// for the dialog queue nor holds it up.
struct CDialogHost::Watched {
  Platform::PolledChild child;
  ProgramDone done;
};

CDialogHost::CDialogHost(CFrame* frame) : frame_(frame) {
  Hosts()[frame] = this;
  // Remembered so that the destructor withdraws the presenter from this same window, whatever the
  // frame reports by then.
  registeredWindow_ = systemWindow();
  Platform::SetDialogPresenter(registeredWindow_, this);
}

// Unanswered requests and watched programs are dropped without running their callbacks. The host
// is taken out of both registries first, so neither leads to it during the teardown.
CDialogHost::~CDialogHost() {
  Platform::SetDialogPresenter(registeredWindow_, nullptr);
  Hosts().erase(frame_);
  queue_.clear();
  takeDown();
  current_.reset();
  for (auto& w : watched_) w->child.release();
}

CDialogHost* CDialogHost::of(const CFrame* frame) {
  if (frame == nullptr) return nullptr;
  const auto it = Hosts().find(frame);
  return it == Hosts().end() ? nullptr : it->second;
}

uint64_t CDialogHost::systemWindow() const { return uint64_t(reinterpret_cast<uintptr_t>(OwnerWindowOf(frame_))); }

uint64_t CDialogHost::enqueue(std::unique_ptr<Request> request) {
  request->ticket = gNextTicket.fetch_add(1);
  // Copied out first, because the move leaves request null.
  const uint64_t ticket = request->ticket;
  queue_.push_back(std::move(request));
  return ticket;
}

uint64_t CDialogHost::presentMessageBox(const Platform::MessageBoxRequest& request, Platform::MessageBoxDone done) {
  auto r = std::make_unique<Request>();
  r->kind = Request::Kind::kMessage;
  r->message = request;
  // Replaces whatever owner the caller filled in with this host's own window.
  r->message.ownerWindow = systemWindow();
  r->messageDone = std::move(done);
  return enqueue(std::move(r));
}

uint64_t CDialogHost::chooseFile(const FileChooserSetup& setup, const FileDialogRequest& programs, FileDone done) {
  auto r = std::make_unique<Request>();
  r->kind = Request::Kind::kFile;
  r->file = setup;
  r->programs = programs;
  r->fileDone = std::move(done);
  return enqueue(std::move(r));
}

uint64_t CDialogHost::askText(const std::string& title, const std::string& text, const std::string& initial,
                              TextDone done) {
  auto r = std::make_unique<Request>();
  r->kind = Request::Kind::kText;
  r->title = title;
  r->text = text;
  r->initial = initial;
  r->textDone = std::move(done);
  return enqueue(std::move(r));
}

// Withdraws a request without calling its callback; an unknown ticket does nothing. If the request
// was on show, the next one follows at the next idle.
void CDialogHost::dismiss(uint64_t ticket) {
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if ((*it)->ticket == ticket) {
      queue_.erase(it);
      return;
    }
  if (current_ && current_->ticket == ticket) {
    takeDown();
    current_.reset();
  }
}

// False means the program could not be used, and showNext then falls back to the host's own view.
bool CDialogHost::startProgram(Request& r, Platform::DialogProgram program) {
  const bool zenity = program == Platform::DialogProgram::kZenity;
  std::vector<std::string> argv;
  bool capture = true;
  switch (r.kind) {
    case Request::Kind::kMessage:
      argv = zenity ? Platform::ZenityArguments(r.message) : Platform::KdialogArguments(r.message);
      // Among message boxes, output is read only from zenity with three or more buttons; the
      // others have to be told apart by exit code. File and text requests keep capture on, since
      // their answer is what the program prints.
      capture = zenity && r.message.buttons.size() >= 3;
      break;
    case Request::Kind::kFile: argv = zenity ? r.programs.zenity : r.programs.kdialog; break;
    case Request::Kind::kText:
      argv = zenity ? Platform::ZenityEntryArguments(r.title, r.text, r.initial, systemWindow())
                    : Platform::KdialogEntryArguments(r.title, r.text, r.initial, systemWindow());
      break;
  }
  if (argv.empty() || !program_.start(argv, capture)) return false;
  programRunning_ = true;
  programIsZenity_ = zenity;
  return true;
}

CDialogView* CDialogHost::makeOwnView(const Request& r) {
  const ViewRect frameRect(0, 0, frame_->getViewSize().getWidth(), frame_->getViewSize().getHeight());
  switch (r.kind) {
    case Request::Kind::kMessage: return new CMessageBoxView(frameRect, r.message);
    case Request::Kind::kFile: return new CFileChooserView(frameRect, r.file);
    case Request::Kind::kText: return new CTextPromptView(frameRect, r.title, r.text, r.initial);
  }
  return nullptr;
}

void CDialogHost::showNext() {
  if (current_ || queue_.empty() || frame_ == nullptr) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  const Platform::DialogProgram program = Platform::ChooseDialogProgram(preference_);
  CDialogView* view = nullptr;
  if (program != Platform::DialogProgram::kOwn && startProgram(*current_, program)) {
    const std::string& title = current_->kind == Request::Kind::kMessage ? current_->message.title
                               : current_->kind == Request::Kind::kFile  ? current_->file.title
                                                                         : current_->title;
    view = new CWaitingView(ViewRect(0, 0, frame_->getViewSize().getWidth(), frame_->getViewSize().getHeight()), title);
  } else {
    view = makeOwnView(*current_);
  }
  frame_->setFocusView(nullptr);
  if (view == nullptr || !frame_->setModalView(view)) {
    // Another modal view holds the frame: the request cannot be shown.
    if (view) view->release();
    // The program may already be running although its waiting view was refused, so it is ended
    // here. The request is answered with -1, not queued again.
    program_.end();
    programRunning_ = false;
    // view_ is still null at this point, so takeDown does not release the view a second time.
    finishCurrent(-1, std::string());
    return;
  }
  view_ = view;
  if (IFrame* platform = frame_->getPlatformFrame()) platform->takeKeyboardFocus();
}

void CDialogHost::takeDown() {
  if (programRunning_) {
    program_.end();
    programRunning_ = false;
  }
  if (view_ == nullptr) return;
  CDialogView* view = view_;
  // Cleared before the frame is called, so a nested takeDown finds no view left to release.
  view_ = nullptr;
  if (frame_ != nullptr) {
    // The frame may hold a different modal view by now, and that one must stay.
    if (frame_->getModalView() == view) frame_->setModalView(nullptr);
    frame_->setDirty(true);
  }
  view->release();
}

void CDialogHost::finishCurrent(int answer, const std::string& text) {
  // Moved out first, so the callback meets a host with no current request and may queue another
  // dialog. The local also keeps the callback alive while it runs.
  std::unique_ptr<Request> done = std::move(current_);
  takeDown();
  if (!done) return;
  switch (done->kind) {
    case Request::Kind::kMessage:
      if (done->messageDone) done->messageDone(answer);
      break;
    case Request::Kind::kFile:
      // A cancelled chooser reports an empty path.
      if (done->fileDone) done->fileDone(answer == 0 ? text : std::string());
      break;
    case Request::Kind::kText:
      // The flag is needed because an empty text can also be an accepted answer.
      if (done->textDone) done->textDone(answer == 0, answer == 0 ? text : std::string());
      break;
  }
}

// A failed start calls done before this function returns; otherwise done is called from idle once
// the program has ended.
void CDialogHost::watchProgram(const std::vector<std::string>& argv, ProgramDone done) {
  auto w = std::make_unique<Watched>();
  if (!w->child.start(argv, false)) {
    if (done) done(false, -1);
    return;
  }
  w->done = std::move(done);
  watched_.push_back(std::move(w));
}

void CDialogHost::idle() {
  for (size_t i = 0; i < watched_.size();) {
    if (!watched_[i]->child.poll()) {
      ++i;
      continue;
    }
    // Taken out of the list before its callback runs, since the callback may call watchProgram and
    // make the vector reallocate. i is not advanced, because the erase moves the next entry into
    // its place.
    std::unique_ptr<Watched> ended = std::move(watched_[i]);
    watched_.erase(watched_.begin() + std::ptrdiff_t(i));
    if (ended->done) ended->done(true, ended->child.exitCode());
  }
  if (current_ && programRunning_) {
    if (program_.poll()) {
      // Cleared first, so that takeDown does not try to end a program that has already finished.
      programRunning_ = false;
      const int code = program_.exitCode();
      // Strips the line end that follows the typed text: "abc\r\n" becomes "abc". Message and file
      // requests pass on the output unstripped.
      std::string out = program_.output();
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
      switch (current_->kind) {
        case Request::Kind::kMessage:
          finishCurrent(
              Platform::MessageBoxAnswerOfProgram(programIsZenity_, current_->message, code, program_.output()),
              std::string());
          break;
        case Request::Kind::kFile: {
          FileDialogAnswer a;
          a.started = true;
          a.exitCode = code;
          a.output = program_.output();
          std::string path;
          const bool chosen = ChosenPathOf(a, path);
          finishCurrent(chosen ? 0 : -1, path);
          break;
        }
        case Request::Kind::kText: finishCurrent(code == 0 ? 0 : -1, out); break;
      }
    } else if (view_ != nullptr && view_->finished()) {
      finishCurrent(-1, std::string());  // the veil's Cancel ends the program
    }
  } else if (current_ && view_ != nullptr && view_->finished()) {
    // The casts below rely on makeOwnView having chosen the view's class by the same kind. A
    // waiting view does not get here, because programRunning_ stays true as long as it is the
    // current view.
    switch (current_->kind) {
      case Request::Kind::kMessage: finishCurrent(static_cast<CMessageBoxView*>(view_)->answer(), std::string()); break;
      case Request::Kind::kFile: {
        // Copied before finishCurrent, which releases the view.
        const std::string path = static_cast<CFileChooserView*>(view_)->chosenPath();
        finishCurrent(path.empty() ? -1 : 0, path);
        break;
      }
      case Request::Kind::kText: {
        auto* prompt = static_cast<CTextPromptView*>(view_);
        finishCurrent(prompt->accepted() ? 0 : -1, prompt->value());
        break;
      }
    }
  }
  // Comes last, so a request that was answered above makes room for the next one in the same call.
  showNext();
}

// ---------------------------------------------------------------- on behalf of a view

void AskUser(CView* view, int kind, const char* title, std::function<void(bool)> then, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted at once, because the arguments end with this call while the box may be shown later.
  const std::string text = Formatted(format, args);
  va_end(args);
  Ask(view, Core::MessageBoxRequestOf(nullptr, kind, title, text, 4095), kind, std::move(then));
}

void TellUser(CView* view, const char* title, std::function<void()> then, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Formatted(format, args);
  va_end(args);
  Platform::MessageBoxRequest request = Core::MessageBoxRequestOf(nullptr, Core::kMessageBoxStop, title, text, 4095);
  request.icon = Platform::MessageIcon::kNone;
  // The answer is ignored: then runs however the box was closed.
  Ask(view, request, Core::kMessageBoxStop, [then](bool) {
    if (then) then();
  });
}

void RunForUser(CView* view, const std::vector<std::string>& command, const char* title, const std::string& text) {
  const std::string heading = title ? title : "";
  // Heading and text are copied, as the caller's strings may be gone when the program ends. view
  // is kept as a plain pointer and has to exist until then. The "%s" keeps percent signs in the
  // text from being read as a format.
  auto tell = [view, heading, text] { TellUser(view, heading.c_str(), nullptr, "%s", text.c_str()); };
  if (command.empty() || !Platform::ProgramInPath(command[0].c_str())) return tell();
  CDialogHost* host = CDialogHost::of(view ? view->getFrame() : nullptr);
  if (host == nullptr) {
    // Without a host nothing polls the program, so only a failed start can be reported, not a bad
    // exit code.
    if (Platform::SpawnDetached(command) <= 0) tell();
    return;
  }
  host->watchProgram(command, [tell](bool started, int exitCode) {
    if (!started || exitCode != 0) tell();
  });
}

void OpenForUser(CView* view, const std::string& target, const char* title, const char* failure) {
  // The message shows the failure text on the first line and the target below it.
  RunForUser(view, Core::ShellOpenCommand(target.c_str()), title, std::string(failure ? failure : "") + "\n" + target);
}

void AskUserForText(CView* view, const char* title, const std::string& text, const std::string& initial,
                    CDialogHost::TextDone done) {
  CDialogHost* host = CDialogHost::of(view ? view->getFrame() : nullptr);
  // There is no blocking substitute for a text prompt: without a host, done is told at once that
  // nothing was entered.
  if (host == nullptr || host->askText(title ? title : "", text, initial, done) == 0) {
    if (done) done(false, std::string());
  }
}

}  // namespace Gui
