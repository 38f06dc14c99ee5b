/*
 * Keeps the list of preset files found in a folder and its direct subfolders, and carries out
 * loading, saving, renaming, deleting and factory restore on it. The base class owns the list and
 * the current preset; the derived class connects it to a host, whose plug-in supplies and receives
 * the state. Changes on disk are followed by a scan that rebuilds the list and finds the current
 * preset again by its path, because indices and entry pointers do not survive a scan. Name and
 * place checks run before a preset is written or renamed, so that a file inside the folder also
 * appears in the list. Questions to the user take a callback, and the work after an answer happens
 * there.
 */
#include "analyser_ui/PresetStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <strings.h>

#include "analyser_ui/ContentLocation.h"
#include "core/DirectoryListing.h"
#include "core/PathHelpers.h"
#include "core/Shell.h"
#include "gui_toolkit/views/DialogHost.h"

namespace Gui {

// notify compares this pointer and not the text, so senders must pass this very constant.
const char* const kNotifyPresetFolderChanged = "kNotifyPresetFolderChanged";

namespace {

constexpr size_t kMaxPresetNameSlot = 254;
const char* const kUnusableName =
    "A preset name must not be empty, begin with '.' or hold '/', '\\' or control characters, and must fit a file "
    "name.";

// The part of path after its last '/', the whole text without one.
std::string AfterLastSlash(const std::string& text) {
  const size_t at = text.rfind('/');
  return at == std::string::npos ? text : text.substr(at + 1);
}

// Inode numbers repeat across file systems, so the device has to match as well.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Moves from to to without replacing an existing file.
bool RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  // The kernel checks and renames in one step, so no file can appear under the new name in
  // between.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the flag or the call is not supported, and the link method is
  // tried. Any other error, such as EEXIST, is final and stays in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // File systems without the flag: a hard link fails on an existing name.
  if (link(from, to) != 0) return false;
  // If the old name cannot be removed, the new one is taken back, so the file does not end up
  // under two names.
  if (unlink(from) != 0) {
    unlink(to);
    return false;
  }
  return true;
}

// A factory preset's name below "presets/": relative, no empty, hidden, "."
// or ".." segment, no backslash or control character.
bool IsSafeRelativePath(const char* name) {
  if (!name || !*name) return false;
  std::string segment;
  for (const char* p = name;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/' || c == 0) {
      // Each segment is judged when its '/' or the final zero is reached. "Bank/Lead" passes,
      // while "a//b", "a/", "/a" and "../a" fail on an empty or dotted segment.
      if (segment.empty() || segment[0] == '.') return false;
      segment.clear();
      if (c == 0) return true;
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
    segment += static_cast<char>(c);
  }
}

}  // namespace

std::string PresetFileTitle(const std::string& path) {
  char title[256];
  Core::GetPathFileTitle(path.c_str(), title);
  return title;
}

// The slash stays on the result so that a file name can be appended directly: "a/b/c" gives
// "a/b/", and a bare "c" gives an empty text.
std::string PresetFolderPart(const std::string& path) {
  const size_t at = path.rfind('/');
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

bool IsValidPresetName(const char* name) {
  if (!name || !*name || name[0] == '.') return false;
  // Counting stops just past NAME_MAX, which is enough to refuse an overlong name. With the Linux
  // limit of 255 bytes, 230 is the longest name accepted.
  const size_t n = strnlen(name, NAME_MAX + 1);
  // Room for ".fxPreset" and for the temporary name a save writes first.
  if (n + 9 + 16 > NAME_MAX) return false;
  for (const char* p = name; *p; ++p) {
    // As unsigned values, the bytes of UTF-8 letters lie above 0x7F and pass; as signed chars they
    // could be negative and fail the control character test.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

// ------------------------------------------------------------ CPresetInterface

CPresetInterface::CPresetInterface() = default;
CPresetInterface::~CPresetInterface() = default;

int CPresetInterface::getPresetCount() { return static_cast<int>(entries_.size()); }

// An index outside the list, including the -1 that stands for no current preset, gives null. The
// entry belongs to the list and is gone after the next scan, so callers copy what they need beyond
// it.
const PresetEntry* CPresetInterface::getPresetEntry(int index) {
  if (index < 0 || index >= getPresetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].get();
}

void CPresetInterface::setCurrentPresetName(const char*) {}

const char* CPresetInterface::getPresetName(int index) {
  const PresetEntry* entry = getPresetEntry(index);
  return entry ? entry->displayName.c_str() : nullptr;
}

const char* CPresetInterface::getCurrentPresetName() { return nameField_ ? nameField_->presetNameText() : "NoName"; }

int CPresetInterface::getCurrentIndex() { return currentIndex_; }
const char* CPresetInterface::getPresetFolder() { return folder_.c_str(); }
bool CPresetInterface::loadPresetByIndex(int) { return false; }
void CPresetInterface::loadDefaultSettings() {}
bool CPresetInterface::writePresetFile(const char*, bool) { return false; }
void CPresetInterface::notify(void*, const char*) {}
uint32_t CPresetInterface::getMenuOptions() { return 0; }
void CPresetInterface::restoreFactoryPresets(CView*, std::function<void()> then) {
  // The continuation still runs although there is nothing to restore, so a caller can rely on it.
  if (then) then();
}
const char* CPresetInterface::presetExtension() { return "gorvaneFX"; }

// Index and path change together: the index serves lookups, the path lets a scan find the preset
// again. An index outside the list clears both.
void CPresetInterface::makeCurrent(int index) {
  const PresetEntry* entry = getPresetEntry(index);
  currentIndex_ = entry ? index : -1;
  currentPath_ = entry ? entry->path : std::string();
}

// Appends the extension unless the last part of the path already ends in it. With "gorvaneFX",
// "Lead" and "Lead.v2" become "Lead.gorvaneFX" and "Lead.v2.gorvaneFX", while "Lead.gorvaneFX"
// stays as it is. Only the last part is examined, so a dot in a folder name does not count.
std::string CPresetInterface::presetPathFor(const char* name, bool addFolder) {
  std::string path = addFolder ? folder_ + (name ? name : "") : std::string(name ? name : "");
  const std::string extension = std::string(".") + presetExtension();
  const std::string last = AfterLastSlash(path);
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos || last.compare(dot, std::string::npos, extension) != 0) path += extension;
  return path;
}

// Without an existing file the callback gets true before this method returns; otherwise it gets
// the user's answer, possibly much later. Callers must cope with both timings.
void CPresetInterface::confirmOverwrite(const char* name, bool addFolder, CView* view, std::function<void(bool)> then) {
  const std::string path = presetPathFor(name, addFolder);
  if (!Core::FileExists(path.c_str())) {
    if (then) then(true);
    return;
  }
  AskUser(view, Core::kMessageBoxYesNo, "Preset Exists", std::move(then),
          "File \"%s\" alread Exists, overwrite ?\n(%s)", PresetFileTitle(path).c_str(), path.c_str());
}

void CPresetInterface::deletePreset(int index, CView* view) {
  const PresetEntry* entry = getPresetEntry(index);
  if (!entry) return;
  // Copied because the answer may come after a rescan has freed the entry.
  const std::string path = entry->path;
  AskUser(
      view, Core::kMessageBoxYesNo, "Warning!",
      [this, view, path](bool yes) {
        if (yes && unlink(path.c_str()) != 0) {
          // Saved first, since the calls made for the dialog may change errno.
          const int error = errno;
          AskUser(view, Core::kMessageBoxStop, "Error!", nullptr, "The preset could not be deleted:\n%s\n(%s)",
                  path.c_str(), std::strerror(error));
        }
        // Runs for either answer and after a failed delete too, so the list matches the disk and
        // no preset is current afterwards.
        scanPresetFolder();
        makeCurrent(-1);
      },
      "Do you really want to delete \"%s\" ?\n(%s)", PresetFileTitle(path).c_str(), path.c_str());
}

// Renames the current preset within its own folder and keeps its extension. The checks come first,
// then the move, then a scan in either case, and on success the new path is selected. The problem
// text is set only on refusal.
bool CPresetInterface::renamePreset(const char* newName, std::string* problem) {
  auto refuse = [&](const std::string& why) {
    if (problem) *problem = why;
    return false;
  };
  const PresetEntry* entry = getPresetEntry(currentIndex_);
  if (!entry) return refuse("No preset is selected.");
  if (!IsValidPresetName(newName)) return refuse(kUnusableName);
  const std::string oldPath = entry->path;
  const std::string extension = Core::GetPathExtension(oldPath.c_str(), nullptr);
  const std::string newPath = PresetFolderPart(oldPath) + newName + extension;
  // An unchanged name counts as success. It has to be caught here, because the move below refuses
  // a name that exists, even the file's own.
  if (newPath == oldPath) return true;
  const std::string why = presetPathProblem(newPath.c_str());
  if (!why.empty()) return refuse(why);
  const bool moved = RenameNoReplace(oldPath.c_str(), newPath.c_str());
  // Read before the scan, whose directory calls may overwrite errno.
  const int error = errno;
  scanPresetFolder();
  if (!moved)
    return refuse(error == EEXIST ? std::string("A preset of that name exists.") : std::string(std::strerror(error)));
  selectPresetByName(newPath.c_str(), false);
  return true;
}

// Rescans, then looks for the path as text and after that as the same file. Without a match, the
// current preset stays as the scan left it; a null name clears it.
void CPresetInterface::selectPresetByName(const char* name, bool addFolder) {
  if (!name) {
    makeCurrent(-1);
    return;
  }
  const std::string search = addFolder ? folder_ + name : std::string(name);
  scanPresetFolder();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i]->path == search) {
      makeCurrent(static_cast<int>(i));
      return;
    }
  // The same file reached by another path (a link to the folder, "..").
  struct stat wanted {};
  if (stat(search.c_str(), &wanted) != 0) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    struct stat listed {};
    if (stat(entries_[i]->path.c_str(), &listed) == 0 && SameFile(listed, wanted)) {
      makeCurrent(static_cast<int>(i));
      return;
    }
  }
}

void CPresetInterface::setPresetFolder(const char* folder) { folder_ = folder ? folder : ""; }

void CPresetInterface::clearPresetList() { entries_.clear(); }

// The first occurrence of the extension must also be the end of the name. With ".gorvaneFX",
// "Lead.gorvaneFX" is listed, but "Lead.gorvaneFX.bak" and "Lead.gorvaneFX.gorvaneFX" are not.
bool CPresetInterface::listsFileName(const char* fileName, bool) {
  if (!fileName || std::strchr(fileName, '/')) return false;
  const std::string extension = std::string(".") + presetExtension();
  const std::string name = fileName;
  const size_t first = name.find(extension);
  return first != std::string::npos && first + extension.size() == name.size();
}

// Returns an empty text when the path is usable, otherwise the reason to show the user. Outside
// the preset folder only the name itself is checked, since the list does not reach there.
std::string CPresetInterface::presetPathProblem(const char* path) {
  const std::string p = path ? path : "";
  const std::string file = AfterLastSlash(p);
  const std::string extension = std::string(".") + presetExtension();
  // A file name that is nothing but the extension is left uncut. Its title then begins with '.'
  // and the name check refuses it.
  const std::string title =
      file.size() > extension.size() && file.compare(file.size() - extension.size(), std::string::npos, extension) == 0
          ? file.substr(0, file.size() - extension.size())
          : file;
  if (!IsValidPresetName(title.c_str())) return kUnusableName;
  // Inside the preset folder the name must be one the list shows: directly
  // in it or in one of its subfolders (deeper is no place of the list).
  const ListPlace place = listPlaceOf(PresetFolderPart(p));
  if (place == ListPlace::kOutside) return std::string();
  if (listsFileName(file.c_str(), place == ListPlace::kSubfolder)) return std::string();
  return "The preset list would not show a preset named \"" + title + "\" there" +
         (strcasecmp(title.c_str(), "Default") == 0 ? std::string(": \"Default\" stands for the default settings.")
                                                    : std::string(": its name must not hold \"" + extension + "\"."));
}

// Decides whether a folder is the preset folder, a direct subfolder or neither. When both folders
// exist, their file identity decides; otherwise the path text does.
CPresetInterface::ListPlace CPresetInterface::listPlaceOf(const std::string& folder) {
  if (folder_.empty()) return ListPlace::kOutside;
  // The folders as the file system sees them, so that any path to them (a
  // symbolic link, "." or "..", a relative path) is the same folder.
  struct stat top {
  }, target{};
  // A path without a folder part refers to the working directory.
  const std::string at = folder.empty() ? std::string(".") : folder;
  if (stat(folder_.c_str(), &top) == 0 && stat(at.c_str(), &target) == 0) {
    if (SameFile(top, target)) return ListPlace::kTop;
    // One of the subfolders the scan reads (links to folders included).
    Core::DirectoryListing listing(folder_.c_str(), false, 0);
    char name[1024];
    while (listing.next(name)) {
      // The listing marks folders with a leading '/', which name + 1 drops below. "/." and "/.."
      // must be skipped, or the parent folder would pass as a subfolder.
      if (name[0] != '/' || std::strcmp(name, "/.") == 0 || std::strcmp(name, "/..") == 0) continue;
      struct stat sub {};
      if (stat((folder_ + (name + 1)).c_str(), &sub) == 0 && SameFile(sub, target)) return ListPlace::kSubfolder;
    }
    return ListPlace::kOutside;
  }
  // A folder that is not there (yet): by the text of its path.
  if (folder.compare(0, folder_.size(), folder_) != 0) return ListPlace::kOutside;
  const std::string inside = folder.substr(folder_.size());
  if (inside.empty()) return ListPlace::kTop;
  // The rest ends in '/', so a single level has its first slash at the very end: "Bank/" is a
  // subfolder, "Bank/Old/" lies too deep.
  return inside.find('/') == inside.size() - 1 ? ListPlace::kSubfolder : ListPlace::kOutside;
}

bool CPresetInterface::addPresetEntry(const char* folder, const char* fileName, bool inSubfolder) {
  if (!folder || !listsFileName(fileName, inSubfolder)) return false;
  const std::string name = fileName;
  auto entry = std::make_unique<PresetEntry>();
  // The top folder's path already ends in '/', a subfolder's path does not. The subfolder name
  // stays empty for presets of the top folder.
  entry->path = std::string(folder) + (inSubfolder ? "/" : "") + name;
  entry->displayName = PresetFileTitle(entry->path);
  if (inSubfolder) entry->subfolder = AfterLastSlash(folder);
  entries_.push_back(std::move(entry));
  return true;
}

// Rebuilds the whole list from disk, creating the folder if needed, and frees all former entries.
// With no folder set, the list ends up empty and no preset is current.
void CPresetInterface::scanPresetFolder() {
  if (!folder_.empty()) Core::CreateDirectoryPath(folder_.c_str());
  clearPresetList();
  if (!folder_.empty()) {
    Core::DirectoryListing top(folder_.c_str(), false, 0);
    char name[1024];
    while (top.next(name)) {
      if (!name[0] || std::strcmp(name, "/.") == 0 || std::strcmp(name, "/..") == 0) continue;
      if (name[0] != '/') {
        addPresetEntry(folder_.c_str(), name, false);
        continue;
      }
      // Subfolders are read one level deep; folders inside them are passed over by the '/' test in
      // the inner loop.
      const std::string sub = folder_ + (name + 1);
      Core::DirectoryListing inner(sub.c_str(), false, 0);
      char file[1024];
      while (inner.next(file))
        if (file[0] && file[0] != '/') addPresetEntry(sub.c_str(), file, true);
    }
  }
  // Find the current preset again by its path.
  int found = -1;
  if (!currentPath_.empty())
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]->path == currentPath_) found = static_cast<int>(i);
  // The position may have moved even when the file is unchanged. If the file is gone, the path is
  // cleared too, so that index and path agree.
  currentIndex_ = found;
  if (found < 0) currentPath_.clear();
}

void CPresetInterface::nameFieldEdited() {
  if (nameField_) setCurrentPresetName(nameField_->presetNameText());
}

// -------------------------------------------------- CSingleFXPresetInterface

CSingleFXPresetInterface::CSingleFXPresetInterface(IPresetHost& host, const char* defaultPresetName,
                                                   ResourcePackData factoryPack)
    : host_(host), factoryPack_(factoryPack) {
  // Puts the default into the header, where getName finds it until a load or save replaces the
  // header.
  presetFile_.setPresetName(defaultPresetName);
}

// The host and the name field receive the same shortened text, at most 254 bytes, so what is
// stored and what is shown agree.
void CSingleFXPresetInterface::setCurrentPresetName(const char* name) {
  char cut[kMaxPresetNameSlot + 1] = {};
  Core::CopyTextOut(cut, name ? name : "");
  host_.storeCurrentPresetName(cut);
  if (nameField_) nameField_->setPresetNameText(cut);
}

const char* CSingleFXPresetInterface::getCurrentPresetName() {
  return nameField_ ? nameField_->presetNameText() : "NewPreset";
}

bool CSingleFXPresetInterface::loadPresetByIndex(int index) {
  const PresetEntry* entry = getPresetEntry(index);
  if (!entry) {
    makeCurrent(-1);
    return false;
  }
  // Set before loading, so the chosen preset is current even when its file cannot be loaded.
  makeCurrent(index);
  const std::string path = entry->path;
  return loadPresetFile(path.c_str());
}

bool CSingleFXPresetInterface::loadPresetFile(const char* path, CView* view) {
  if (!presetFile_.loadPresetFile(host_.presetPlugin(), path)) {
    AskUser(view ? view : dialogView_, Core::kMessageBoxStop, "Error!", nullptr,
            "Some error occurred while loading Preset!\n%s", path ? path : "");
    return false;
  }
  // Comes after the plug-in has taken the state, so the host reacts to the new values. The name
  // shown next is the one in the file's header and not the file name.
  host_.parametersReplaced();
  setCurrentPresetName(presetFile_.getName());
  return true;
}

void CSingleFXPresetInterface::loadDefaultSettings() {
  host_.resetParametersToDefaults();
  host_.parametersReplaced();
  setCurrentPresetName("Default");
  // The defaults belong to no file, so no list entry stays selected.
  makeCurrent(-1);
}

bool CSingleFXPresetInterface::writePresetFile(const char* name, bool addFolder) {
  // With addFolder the name is a plain file name, and a '/' would lead to another folder. Without
  // it, the name is a full path and slashes are expected.
  if (!name || (addFolder && std::strchr(name, '/'))) return false;
  const std::string path = presetPathFor(name, addFolder);
  // A name no user may give, or one the list would hide, is not written.
  if (!presetPathProblem(path.c_str()).empty()) return false;
  return presetFile_.savePresetFile(host_.presetPlugin(), path.c_str());
}

void CSingleFXPresetInterface::notify(void*, const char* message) {
  if (message == kNotifyPresetFolderChanged) refreshPresetFolder();
}

uint32_t CSingleFXPresetInterface::getMenuOptions() {
  return kPresetMenuFactory | kPresetMenuDeleteRename | kPresetMenuDefaults;
}

bool CSingleFXPresetInterface::listsFileName(const char* fileName, bool inSubfolder) {
  // "Default" in any letter case is hidden in the top folder only; a preset of that name in a
  // subfolder is listed.
  if (!inSubfolder && fileName && strcasecmp(PresetFileTitle(fileName).c_str(), "Default") == 0) return false;
  return CPresetInterface::listsFileName(fileName, inSubfolder);
}

void CSingleFXPresetInterface::refreshPresetFolder() {
  std::string folder = GetContentLocation();
  for (char& c : folder)
    if (c == '\\') c = '/';
  // Other methods append file names straight to the folder, so it must end in '/': "/x/Presets"
  // plus "Lead" would otherwise become "/x/PresetsLead".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!folder.empty()) Core::CreateDirectoryPath(folder.c_str());
  setPresetFolder(folder.c_str());
  scanPresetFolder();
}

// The callback captures this object and the view, so both must outlive the question. The
// continuation runs after either answer, and after the files have been written when the answer is
// OK.
void CSingleFXPresetInterface::restoreFactoryPresets(CView* view, std::function<void()> then) {
  AskUser(
      view, Core::kMessageBoxOkCancel, "Warning",
      [this, view, then](bool ok) {
        if (ok) {
          int32_t items = 0, failed = 0;
          std::string firstFailure;
          writeFactoryPresets(items, failed, firstFailure);
          if (items == 0)
            TellUser(view, "Restore Factory Presets", nullptr, "%s",
                     "This version comes without factory presets, so no preset file was changed.");
          else if (failed > 0)
            AskUser(view, Core::kMessageBoxStop, "Error!", nullptr,
                    "%d of %d factory presets could not be written, among them:\n%s", int(failed), int(items),
                    firstFailure.c_str());
        }
        if (then) then();
      },
      "%s", "This will overwrite all presets with the same name! Are you sure?");
}

// Writes each pack entry below "presets/" into the preset folder and replaces files of the same
// name. It goes on after a failure: items counts the entries tried, failed those not written, and
// firstFailure names the first of these.
void CSingleFXPresetInterface::writeFactoryPresets(int32_t& items, int32_t& failed, std::string& firstFailure) {
  items = failed = 0;
  firstFailure.clear();
  // A pack given to the constructor takes precedence; without one, the image pack is searched.
  const ResourcePackData pack = factoryPack_.data ? factoryPack_ : ImagePack();
  Resource2Reader reader(pack.data, pack.length);
  std::string folder = folder_;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (int32_t i = 0; i < reader.count(); ++i) {
    const Resource2Entry* record = reader.entryAt(i);
    if (!record) continue;
    // One byte longer than the record's field, so a name that fills the field completely is still
    // terminated.
    char name[sizeof(record->name) + 1] = {};
    std::memcpy(name, record->name, sizeof(record->name));
    if (strncasecmp(name, "presets/", 8) != 0 || !IsSafeRelativePath(name + 8)) continue;  // never outside the folder
    ++items;
    const std::string target = folder + (name + 8);
    bool written = false;
    uint32_t length = 0;
    // Without a preset folder nothing is looked up, and the entry counts as failed instead of
    // being written to a relative path. Bytes that were found go back to the reader after the
    // write, whatever its result.
    if (void* bytes = folder.empty() ? nullptr : reader.find(name, length)) {
      Core::CreateDirectoryPath(target.c_str());
      written = Core::WriteWholeFile(target.c_str(), bytes, length) == 0;
      reader.release(bytes);
    }
    // failed goes up only for an unwritten entry, and its value before the increment is zero just
    // once: with failures at entries 2 and 5, entry 2 is the one reported.
    if (!written && failed++ == 0) firstFailure = target;
  }
}

}  // namespace Gui
