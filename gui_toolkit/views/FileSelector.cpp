/*
 * Asks the user for a file or folder through a desktop dialog program or the editor's dialog host.
 * buildRequest turns the selector's settings into argument vectors for both programs; run hands
 * them to the installed runner or to RunFileDialogProgram, and ChosenPathOf decides whether the
 * answer counts. runAsync uses the host when the frame has one and no runner is installed, else it
 * falls back to run. Both share lastDirectory_, which steers where later open and save runs start.
 */
#include "gui_toolkit/views/FileSelector.h"

#include <cstdlib>
#include <mutex>

#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/Frame.h"
#include "platform/ModalWait.h"
#include "platform/Process.h"

namespace Gui {
namespace {

constexpr const char kFolderTitle[] = "Select a folder";

// Guards gRunner, which is swapped, copied or tested under the lock but called outside it.
std::mutex gRunnerMutex;
FileDialogRunner gRunner;

// A variable that is set but empty counts as no display.
bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Null becomes an empty string here, because building a std::string from a null pointer is
// undefined.
std::string Text(const char* t) { return t ? t : ""; }

// An empty folder stays empty: adding the slash would turn "no folder" into the root directory.
std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// A positional argument of kdialog that starts with '-' would be read as an
// option.
std::string Positional(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// The zenity form of a type: "name | *.a *.b".
std::string ZenityFilter(const FileType& t) {
  std::string patterns;
  for (const std::string& e : t.getExtensions()) {
    if (!patterns.empty()) patterns += ' ';
    patterns += "*." + e;
  }
  // A type "Preset" with extension "fxp" gives "--file-filter=Preset (*.fxp) | *.fxp".
  return "--file-filter=" + FilterEntryName(t) + " | " + patterns;
}

// The kdialog form of all types: "*.a *.b|name" lines.
std::string KdialogFilter(const std::vector<FileType>& types) {
  std::string filter;
  for (const FileType& t : types) {
    std::string patterns;
    for (const std::string& e : t.getExtensions()) {
      if (!patterns.empty()) patterns += ' ';
      patterns += "*." + e;
    }
    // The newline goes before each entry but the first, so the filter never ends in an empty line.
    if (!filter.empty()) filter += '\n';
    filter += patterns + "|" + FilterEntryName(t);
  }
  return filter;
}

}  // namespace

// The chosen path out of the program's output: one line, its newline
// dropped; only an absolute path counts.
bool ChosenPathOf(const FileDialogAnswer& a, std::string& path) {
  // On this early return path keeps its old value, but the last check can fail after path was
  // overwritten with the rejected output. Callers go by the result, not by path.
  if (!a.started || a.exitCode != 0) return false;
  path = a.output;
  if (!path.empty() && path.back() == '\n') path.pop_back();
  return !path.empty() && path[0] == '/';
}

FileType::FileType(const char* description, const char* extension, const char* second)
    : description_(Text(description)) {
  extensions_.push_back(Text(extension));
  second_.push_back(Text(second));
}

const char* FileType::getExtension(int32_t index) const {
  if (index < 0 || size_t(index) >= extensions_.size()) return "";
  return extensions_[size_t(index)].c_str();
}

std::string FilterPatternList(const FileType& type) {
  std::string list;
  for (const std::string& e : type.getExtensions()) list += "*." + e + ";";
  // The loop leaves "*.a;*.b;" and the last semicolon is cut. The check matters for a type without
  // extensions, since pop_back on an empty string is undefined.
  if (!list.empty()) list.pop_back();
  return list;
}

std::string FilterEntryName(const FileType& type) {
  return std::string(type.getDescription()) + " (" + FilterPatternList(type) + ")";
}

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner) {
  std::lock_guard<std::mutex> l(gRunnerMutex);
  FileDialogRunner previous = std::move(gRunner);
  gRunner = std::move(runner);
  return previous;
}

FileDialogAnswer RunFileDialogProgram(const FileDialogRequest& request) {
  FileDialogAnswer answer;
  // The untouched answer has started == false, which ChosenPathOf reads as nothing chosen, so a
  // missing display looks like a cancel to run.
  if (!HaveDisplay()) return answer;
  const std::vector<std::string>* argv = nullptr;
  if (Platform::ProgramInPath("zenity"))
    argv = &request.zenity;
  else if (Platform::ProgramInPath("kdialog"))
    argv = &request.kdialog;
  if (!argv) return answer;
  const Platform::ProcessResult p = Platform::RunAndWait(*argv, true);
  answer.started = p.started;
  answer.exitCode = p.exitCode;
  answer.output = p.output;
  return answer;
}

CFileSelector::CFileSelector(CFrame* frame) : frame_(frame) {}

CFileSelector::~CFileSelector() = default;

void CFileSelector::addFileType(FileType type) { types_.push_back(std::move(type)); }

void CFileSelector::setTitle(const char* title) { title_ = Text(title); }

void CFileSelector::setDefaultFileName(const char* name) { defaultFileName_ = Text(name); }

void CFileSelector::setInitialDirectory(const char* path, bool startThere) {
  initialDirectory_ = Text(path);
  startInInitialDirectory_ = startThere;
}

std::vector<std::string>& CFileSelector::getSelectedFiles(std::vector<std::string>& out) const {
  out = selected_;
  return out;
}

std::string CFileSelector::startFolder() const {
  // With the start flag set, or before the first result, a run starts in
  // the initial directory; an empty initial directory lets the dialog choose.
  if (initialDirectory_.empty()) return "";
  return startInInitialDirectory_ || lastDirectory_->empty() ? initialDirectory_ : *lastDirectory_;
}

FileDialogRequest CFileSelector::buildRequest(int32_t mode) const {
  FileDialogRequest r;
  // An unknown mode is turned into open here; callers test request.mode afterwards rather than
  // their own argument.
  r.mode = mode == kFileSelectorSave || mode == kFileSelectorFolder ? mode : kFileSelectorOpen;
  const uint64_t owner = Platform::ResolveDialogOwner(ownerWindow());
  const std::string ownerText = owner ? std::to_string(owner) : "";

  r.zenity = {"zenity", "--file-selection"};
  r.kdialog = {"kdialog"};
  // Folder mode has its own title and starts from initialDirectory_ alone: title_, the types, the
  // default name and the remembered folder play no part.
  if (r.mode == kFileSelectorFolder) {
    r.zenity.push_back("--directory");
    r.zenity.push_back(std::string("--title=") + kFolderTitle);
    if (!initialDirectory_.empty()) r.zenity.push_back("--filename=" + WithSlash(initialDirectory_));
    if (owner) r.zenity.push_back("--attach=" + ownerText);
    r.kdialog.insert(r.kdialog.end(), {"--title", kFolderTitle});
    if (owner) r.kdialog.insert(r.kdialog.end(), {"--attach", ownerText});
    r.kdialog.push_back("--getexistingdirectory");
    if (!initialDirectory_.empty()) r.kdialog.push_back(Positional(initialDirectory_));
    return r;
  }

  const std::string folder = startFolder();
  // Folder "/p" and name "x.fxp" give "/p/x.fxp". Without a name the result is "/p/", and without
  // a folder it is the bare name.
  const std::string start = folder.empty() ? defaultFileName_ : WithSlash(folder) + defaultFileName_;
  if (r.mode == kFileSelectorSave) r.zenity.push_back("--save");
  if (!title_.empty()) r.zenity.push_back("--title=" + title_);
  if (!start.empty()) r.zenity.push_back("--filename=" + start);
  if (owner) r.zenity.push_back("--attach=" + ownerText);
  for (const FileType& t : types_) r.zenity.push_back(ZenityFilter(t));

  if (!title_.empty()) r.kdialog.insert(r.kdialog.end(), {"--title", title_});
  if (owner) r.kdialog.insert(r.kdialog.end(), {"--attach", ownerText});
  r.kdialog.push_back(r.mode == kFileSelectorSave ? "--getsavefilename" : "--getopenfilename");
  // The start comes before the filter, so it is given (empty) when there is
  // a filter to follow.
  if (!start.empty() || !types_.empty()) r.kdialog.push_back(Positional(start));
  if (!types_.empty()) r.kdialog.push_back(KdialogFilter(types_));
  return r;
}

int32_t CFileSelector::run(int32_t mode) {
  selected_.clear();
  const FileDialogRequest request = buildRequest(mode);
  // Stored before the dialog runs, so even a cancelled run leaves a folder behind. After a cancel
  // with "/a", setting "/b" with the start flag off still starts the next run in "/a".
  if (request.mode != kFileSelectorFolder && (startInInitialDirectory_ || lastDirectory_->empty()))
    *lastDirectory_ = initialDirectory_;
  FileDialogRunner runner;
  {
    // The runner is copied so that the lock is free while the dialog blocks; a runner that calls
    // SetFileDialogRunner would otherwise wait on a mutex its own thread holds.
    std::lock_guard<std::mutex> l(gRunnerMutex);
    runner = gRunner;
  }
  const FileDialogAnswer answer = runner ? runner(request) : RunFileDialogProgram(request);
  std::string path;
  if (!ChosenPathOf(answer, path)) return 0;
  selected_.push_back(path);
  // ChosenPathOf guarantees a leading slash, so rfind finds one. "/a/b.fxp" has its last slash at
  // 2 and keeps three characters, "/a/"; "/b.fxp" keeps "/".
  if (request.mode != kFileSelectorFolder) *lastDirectory_ = path.substr(0, path.rfind('/') + 1);
  return 1;
}

void CFileSelector::runAsync(int32_t mode, Done done) {
  bool scripted = false;
  {
    std::lock_guard<std::mutex> l(gRunnerMutex);
    scripted = static_cast<bool>(gRunner);
  }
  // An installed runner forces the blocking branch, so scripted answers also reach callers of
  // runAsync.
  CDialogHost* host = scripted ? nullptr : CDialogHost::of(frame_);
  if (host == nullptr) {
    const int32_t result = run(mode);
    if (done) done(result, result == 1 && !selected_.empty() ? selected_.front() : std::string());
    return;
  }
  // On the host branch the list stays empty even after a choice: the continuation does not touch
  // the selector, and the path arrives through done alone.
  selected_.clear();
  const FileDialogRequest programs = buildRequest(mode);
  FileChooserSetup setup;
  setup.mode = programs.mode == kFileSelectorSave     ? FileChooserSetup::Mode::kSave
               : programs.mode == kFileSelectorFolder ? FileChooserSetup::Mode::kFolder
                                                      : FileChooserSetup::Mode::kOpen;
  setup.title = programs.mode == kFileSelectorFolder ? std::string(kFolderTitle) : title_;
  // The same folder rule as in buildRequest, so the host's own dialog and the programs start in
  // the same place.
  setup.folder = programs.mode == kFileSelectorFolder ? initialDirectory_ : startFolder();
  setup.defaultName = defaultFileName_;
  setup.types = types_;
  if (programs.mode != kFileSelectorFolder && (startInInitialDirectory_ || lastDirectory_->empty()))
    *lastDirectory_ = initialDirectory_;
  const bool folder = programs.mode == kFileSelectorFolder;
  // Captures copies and the shared folder string instead of this, since the selector may be
  // destroyed before the user answers. An empty path means nothing was chosen and leaves the
  // remembered folder as it was. The folder is updated before done runs, so a new run started from
  // done already sees it.
  host->chooseFile(setup, programs, [done, last = lastDirectory_, folder](const std::string& path) {
    if (!path.empty() && !folder) *last = path.substr(0, path.rfind('/') + 1);
    if (done) done(path.empty() ? 0 : 1, path);
  });
}

// The host's window the frame was made in (an X11 window id in the
// pointer); the window layer's resolver maps it to its top-level.
uint64_t CFileSelector::ownerWindow() const {
  return frame_ ? uint64_t(reinterpret_cast<uintptr_t>(frame_->getSystemWindow())) : 0;
}

}  // namespace Gui
