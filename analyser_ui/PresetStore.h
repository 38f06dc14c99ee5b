#pragma once
// The preset store: the presets of the preset folder and every operation on
// them (load, save, ask before overwriting, delete, rename, default settings,
// factory presets, following a new preset folder).
//
// CPresetInterface holds the folder, the list of listed files and which one
// is current; Gui::CSingleFXPresetInterface adds the preset file, the file
// type ".fxPreset" and the operations that touch the plug-in. The preset
// browser and its menu drive the store through IPresetBrowserInterface.
//
// The folder is scanned one subfolder level deep. A file is listed when it
// ends in ".fxPreset" (with case) and holds the extension nowhere else; a
// file named "Default" directly in the folder is not listed (it is the
// plug-in's own default, in a subfolder it is an ordinary preset). Saving and
// renaming follow the same rule: a name the list would not show in the
// preset folder or one of its subfolders is refused, with the reason.
//
// The current preset is remembered by its path and found again after every
// scan, so an operation never lands on another file after the folder changed
// on disk. Paths use '/' and reach the system with their slashes unchanged.
//
// Thread contract: GUI thread only (construction and the first folder refresh
// may run on the thread that creates the plug-in); no lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyser_ui/PresetFile.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

namespace Framework {
class IPluginBase;
}

namespace Gui {

class CView;

// One listed preset file.
struct PresetEntry {
  std::string path;         // folder, subfolder and '/', file name
  std::string displayName;  // the file title
  std::string subfolder;    // empty for a file directly in the preset folder
};

// Menu-option bits of IPresetBrowserInterface::getMenuOptions.
enum PresetMenuOption : uint32_t {
  kPresetMenuFactory = 0x02,
  kPresetMenuOpenFolder = 0x04,
  kPresetMenuDeleteRename = 0x08,
  kPresetMenuDefaults = 0x10,
};

// What the store needs of the plug-in it serves.
class IPresetHost {
 public:
  // The plug-in whose state the presets carry.
  virtual Framework::IPluginBase* presetPlugin() = 0;
  // Keeps the current preset's name with the plug-in (survives the editor).
  virtual void storeCurrentPresetName(const char* name) = 0;
  // Every parameter back to its default with notifications held back, then
  // each listener told once per parameter.
  virtual void resetParametersToDefaults() = 0;
  // Every parameter may hold a new value (a preset was loaded, the defaults
  // restored): the plug-in's host is told to read them all again, since it
  // keeps the values it last heard of.
  virtual void parametersReplaced() = 0;

 protected:
  ~IPresetHost() = default;
};

// The editor's preset-name text field, while the editor is open.
class IPresetNameField {
 public:
  virtual const char* presetNameText() = 0;
  virtual void setPresetNameText(const char* text) = 0;

 protected:
  ~IPresetNameField() = default;
};

// The preset list as the browser and its menu see it.
class IPresetBrowserInterface {
 public:
  virtual ~IPresetBrowserInterface() = default;
  virtual int getPresetCount() = 0;
  virtual const PresetEntry* getPresetEntry(int index) = 0;
  virtual void setCurrentPresetName(const char* name) = 0;
  virtual const char* getPresetName(int index) = 0;
  virtual const char* getCurrentPresetName() = 0;
  // Renames the current preset's file; false when refused or failed, with
  // the reason in problem (when given).
  virtual bool renamePreset(const char* newName, std::string* problem = nullptr) = 0;
  virtual int getCurrentIndex() = 0;
  virtual const char* getPresetFolder() = 0;
  virtual bool loadPresetByIndex(int index) = 0;
  virtual void loadDefaultSettings() = 0;
  // view: the control the request came from; its frame shows the question
  // (none without a view or frame: Core's box). Questions do not hold up
  // the caller: what follows the answer is a continuation, which runs when
  // the user answers (at once when no question is needed).
  //
  // then(true) when no file is at the path or the user agrees to replace
  // it.
  virtual void confirmOverwrite(const char* name, bool addFolder, CView* view, std::function<void(bool)> then) = 0;
  virtual bool writePresetFile(const char* name, bool addFolder) = 0;
  // Asks, deletes on Yes (a failure is shown), then rescans and leaves no
  // preset current, whatever the answer.
  virtual void deletePreset(int index, CView* view) = 0;
  virtual void selectPresetByName(const char* name, bool addFolder) = 0;
  virtual void scanPresetFolder() = 0;
  virtual void notify(void* sender, const char* message) = 0;
  virtual uint32_t getMenuOptions() = 0;
  // Asks, writes the factory presets on OK (telling when there are none or
  // a write failed); then runs after the answer either way.
  virtual void restoreFactoryPresets(CView* view, std::function<void()> then) = 0;
  // The one path a save under name uses (question, write and selection):
  // folder + name when addFolder, the extension appended unless the path
  // already ends in it (with case).
  virtual std::string presetPathFor(const char* name, bool addFolder) = 0;
  // The extension of the store's preset files, without the dot.
  virtual const char* presetExtension() = 0;
  // Why a preset may not be written at path (a final path, extension
  // included): a file name no user may give, or one the list would not show
  // in the preset folder or a subfolder of it. Empty when it may.
  virtual std::string presetPathProblem(const char* path) = 0;
};

// The message the preset folder view broadcasts when the folder changed.
extern const char* const kNotifyPresetFolderChanged;

// A name the user may give a preset file: not empty, not "." or "..", not
// starting with '.', no '/', '\' or control characters, and short enough for
// a file name with the extension.
bool IsValidPresetName(const char* name);
// A preset path's file title (its name without folder and last extension)
// and its folder part up to the last '/' (empty without one).
std::string PresetFileTitle(const std::string& path);
std::string PresetFolderPart(const std::string& path);

class CPresetInterface : public IPresetBrowserInterface {
 public:
  CPresetInterface();
  ~CPresetInterface() override;

  int getPresetCount() override;
  const PresetEntry* getPresetEntry(int index) override;
  void setCurrentPresetName(const char* name) override;
  const char* getPresetName(int index) override;
  const char* getCurrentPresetName() override;
  bool renamePreset(const char* newName, std::string* problem = nullptr) override;
  int getCurrentIndex() override;
  const char* getPresetFolder() override;
  bool loadPresetByIndex(int index) override;
  void loadDefaultSettings() override;
  void confirmOverwrite(const char* name, bool addFolder, CView* view, std::function<void(bool)> then) override;
  bool writePresetFile(const char* name, bool addFolder) override;
  void deletePreset(int index, CView* view) override;
  void selectPresetByName(const char* name, bool addFolder) override;
  void scanPresetFolder() override;
  void notify(void* sender, const char* message) override;
  uint32_t getMenuOptions() override;
  void restoreFactoryPresets(CView* view, std::function<void()> then) override;

  virtual void setPresetFolder(const char* folder);
  virtual void clearPresetList();
  // Appends the file when it qualifies (listsFileName); false when refused.
  virtual bool addPresetEntry(const char* folder, const char* fileName, bool inSubfolder);
  // Whether the list shows a file of that name directly in the preset
  // folder (inSubfolder false) or in one of its subfolders.
  virtual bool listsFileName(const char* fileName, bool inSubfolder);
  const char* presetExtension() override;
  std::string presetPathFor(const char* name, bool addFolder) override;
  std::string presetPathProblem(const char* path) override;
  // Where a folder (a path ending in '/', empty for the working folder)
  // lies for the list: the preset folder itself, one of its subfolders the
  // scan reads, or elsewhere.
  enum class ListPlace { kOutside, kTop, kSubfolder };
  ListPlace listPlaceOf(const std::string& folder);
  // The current preset's path, empty when none is current.
  const std::string& currentPath() const { return currentPath_; }

  void setNameField(IPresetNameField* field) { nameField_ = field; }
  IPresetNameField* nameField() const { return nameField_; }
  // The view whose frame shows the boxes of calls that name none (a load
  // error of loadPresetByIndex): the editor's preset browser while the
  // editor is open.
  void setDialogView(CView* view) { dialogView_ = view; }
  // The name field reports an edit: its text becomes the current name.
  void nameFieldEdited();

 protected:
  void makeCurrent(int index);
  std::string folder_;
  std::vector<std::unique_ptr<PresetEntry>> entries_;
  int currentIndex_ = -1;
  std::string currentPath_;
  IPresetNameField* nameField_ = nullptr;
  CView* dialogView_ = nullptr;
};

class CSingleFXPresetInterface : public CPresetInterface {
 public:
  // The pack the factory presets come from ("presets/" items); null data
  // means the program's image pack.
  CSingleFXPresetInterface(IPresetHost& host, const char* defaultPresetName,
                           ResourcePackData factoryPack = {nullptr, 0});

  void setCurrentPresetName(const char* name) override;
  const char* getCurrentPresetName() override;
  bool loadPresetByIndex(int index) override;
  void loadDefaultSettings() override;
  bool writePresetFile(const char* name, bool addFolder) override;
  void notify(void* sender, const char* message) override;
  uint32_t getMenuOptions() override;
  void restoreFactoryPresets(CView* view, std::function<void()> then) override;
  bool listsFileName(const char* fileName, bool inSubfolder) override;
  const char* presetExtension() override { return kFileTypeExtension; }

  // Resolves the preset folder from the content location and rescans.
  void refreshPresetFolder();
  const char* getLoadedPresetName() { return presetFile_.getPresetName(); }
  // Loads the file at path; on failure shows the load error box (through
  // view, else the dialog view) and leaves the plug-in as it was.
  bool loadPresetFile(const char* path, CView* view = nullptr);
  CSinglePresetFile& presetFile() { return presetFile_; }
  // Writes the factory presets of the pack into the preset folder (what
  // restoreFactoryPresets does on OK); the number of "presets/" items and
  // of those that could not be written, the first failed target in
  // firstFailure.
  void writeFactoryPresets(int32_t& items, int32_t& failed, std::string& firstFailure);

  static constexpr const char* kFileTypeDescription = "Insert FX Preset";
  static constexpr const char* kFileTypeExtension = "fxPreset";

 private:
  IPresetHost& host_;
  CSinglePresetFile presetFile_;
  ResourcePackData factoryPack_;
};

}  // namespace Gui
