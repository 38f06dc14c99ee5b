#pragma once
// File dialogs for the editor: save a file, open a file, choose a folder.
//
// The dialog is the desktop's own, run as a program: zenity when it is
// installed, else kdialog, started with an argument vector (never a shell)
// through Platform::RunAndWait. run() blocks its caller until the dialog
// closes; on the GUI thread the window layer's modal wait service keeps our
// windows repainting and ticking meanwhile (platform/ModalWait.h), and the
// dialog is transient for the frame's host window. Without either program,
// without a display, on cancel and on any failure the answer is "nothing
// chosen" (0). Every text is UTF-8; paths keep their slashes.
//
// Tests replace the program run with a runner (SetFileDialogRunner) that
// sees both argument vectors and scripts the answer.
//
// Use: construct (on the stack), add the file types, set title, initial
// directory and default file name, run, read the selected paths. One
// selector may run several times: with the start flag off it reopens in the
// folder of its previous result.
//
// Threads: the GUI thread (any thread works; only the GUI thread is
// serviced while it waits).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gui {

class CFrame;

enum : int32_t { kFileSelectorSave = 0, kFileSelectorOpen = 1, kFileSelectorFolder = 2 };

// One entry of a dialog's type filter: a description and extensions
// without the dot ("Insert FX Preset", "fxPreset").
class FileType {
 public:
  // `second` is kept with the type and read by nobody (callers pass the
  // extension again). The texts are copied.
  FileType(const char* description, const char* extension, const char* second = nullptr);

  const char* getDescription() const { return description_.c_str(); }
  const std::vector<std::string>& getExtensions() const { return extensions_; }
  // "" for an index outside the list.
  const char* getExtension(int32_t index) const;

 private:
  std::string description_;
  std::vector<std::string> extensions_;
  std::vector<std::string> second_;
};

// "*.a;*.b" for the extensions a and b: the pattern list a filter entry
// shows after its description, "Insert FX Preset (*.fxPreset)".
std::string FilterPatternList(const FileType& type);
std::string FilterEntryName(const FileType& type);

// One run of a dialog program: the argument vectors for zenity and for
// kdialog, and the mode they were built for.
struct FileDialogRequest {
  int32_t mode = kFileSelectorOpen;
  std::vector<std::string> zenity;
  std::vector<std::string> kdialog;
};

// What the program answered: started, its exit code and its output (the
// chosen path and a newline).
struct FileDialogAnswer {
  bool started = false;
  int exitCode = -1;
  std::string output;
};

using FileDialogRunner = std::function<FileDialogAnswer(const FileDialogRequest&)>;
// Process-wide; an empty runner restores the default. Returns the previous
// one.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);
// The default: zenity, else kdialog, else not started; nothing without a
// display.
FileDialogAnswer RunFileDialogProgram(const FileDialogRequest& request);
// The path a program answered: its one line of output when it ended with
// status 0 and the line is an absolute path.
bool ChosenPathOf(const FileDialogAnswer& answer, std::string& path);

class CFileSelector {
 public:
  // The dialog belongs to the frame's host window; null for none.
  explicit CFileSelector(CFrame* frame);
  virtual ~CFileSelector();
  CFileSelector(const CFileSelector&) = delete;
  CFileSelector& operator=(const CFileSelector&) = delete;

  void addFileType(FileType type);
  void setTitle(const char* title);
  void setDefaultFileName(const char* name);
  // Stored as given; startThere decides whether every run starts there
  // (true) or in the folder of the previous result.
  void setInitialDirectory(const char* path, bool startThere);
  const char* getInitialDirectory() const { return initialDirectory_.c_str(); }

  // kFileSelectorSave, kFileSelectorFolder, anything else opens. 1 when a
  // path was chosen (the selected list holds it), 0 otherwise. Blocks until
  // the desktop's dialog program answers (there is none: 0).
  int32_t run(int32_t mode);
  // The same dialog without holding up the caller: in the editor's window
  // (the dialog host of the selector's frame) it is ours or the desktop's
  // program, as the host's preference chooses, and done runs from the
  // editor's idle tick once the user answered, with 1 and the chosen path or
  // 0 and an empty path; the selector itself may be gone by then (a later
  // run still starts in the folder of this result). A dialog dropped with
  // its window never calls done. Without a host, or with a test runner
  // installed, it runs as run() does and done runs before runAsync returns.
  using Done = std::function<void(int32_t result, const std::string& path)>;
  void runAsync(int32_t mode, Done done);
  std::vector<std::string>& getSelectedFiles(std::vector<std::string>& out) const;

  // What a run in that mode would hand the programs now (the folder it
  // would start in included), without running anything.
  FileDialogRequest buildRequest(int32_t mode) const;

 private:
  std::string startFolder() const;
  uint64_t ownerWindow() const;

  CFrame* frame_;
  std::vector<FileType> types_;
  std::vector<std::string> selected_;
  // Shared with the continuation of an asynchronous run.
  std::shared_ptr<std::string> lastDirectory_ = std::make_shared<std::string>();
  std::string defaultFileName_;
  std::string initialDirectory_;
  std::string title_;
  bool startInInitialDirectory_ = true;
};

}  // namespace Gui
