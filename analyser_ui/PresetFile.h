#pragma once
// Gui::CSinglePresetFile: reads and writes one ".fxPreset" file.
//
// A preset file is a 200-byte header followed by the plug-in's state blob
// exactly as the plug-in hands it out:
//
//   offset  size  field
//        0    65  product name "ZOV Azido", zero-padded (byte 64 always 0)
//       65   128  preset name: the file title the file was written under,
//                 at most 127 characters, zero-padded (byte 192 always 0)
//      193     3  reserved, zero
//      196     4  state size n, u32 little-endian
//      200     n  the state blob
//
// Saving writes a temporary file beside the target and renames it over the
// target only when every byte is on disk, so a failed save leaves the old
// preset as it was. Loading refuses a file that names another product, is
// shorter than its header and announced state, or announces more state than
// kMaxPresetState; the plug-in is then not touched.
//
// Thread contract: GUI thread; the plug-in's state calls serialise against
// the audio and host threads themselves.

#include <cstdint>
#include <vector>

#include "plugin_framework/FileFormat.h"

namespace Framework {
class IPluginBase;
}

namespace Gui {

constexpr uint32_t kPresetHeaderSize = 200;
constexpr uint32_t kMaxPresetState = 1u << 20;  // the parameter chunk's own cap
constexpr char kPresetProductName[] = "ZOV Azido";

struct PresetFileHeader {
  char productName[65];
  char presetName[128];
  uint8_t reserved[3];
  uint8_t stateSize[4];
};
static_assert(sizeof(PresetFileHeader) == kPresetHeaderSize, "preset header layout");

// Why the last load failed.
enum class PresetLoadResult {
  kOk,
  kNoPlugin,
  kCannotOpen,
  kNotAPreset,    // shorter than the header, or another product
  kBadStateSize,  // announced state beyond the cap or beyond the file
  kNoMemory,
};

class CSinglePresetFile : public Framework::CFileFormat {
 public:
  CSinglePresetFile();
  ~CSinglePresetFile() override = default;

  // Writes the plug-in's current state to path. False without a plug-in, when
  // it has no state, or when any step of writing fails (old file untouched).
  virtual bool savePresetFile(Framework::IPluginBase* plugin, const char* path);
  // Reads path and hands its state to the plug-in; true exactly when the
  // state was handed on.
  virtual bool loadPresetFile(Framework::IPluginBase* plugin, const char* path);
  // The preset name of the last header read or written (owned here).
  virtual const char* getName();
  virtual const char* getPresetName();

  // Puts a name into the header's preset-name field (cut to 127 characters).
  void setPresetName(const char* name);
  PresetLoadResult lastLoadResult() const { return lastLoad_; }

  // The bytes of a preset file holding state under the title; exposed for
  // tests and the factory presets.
  static std::vector<uint8_t> Compose(const char* title, const void* state, uint32_t size);

 private:
  PresetFileHeader header_;
  char name_[128];
  PresetLoadResult lastLoad_ = PresetLoadResult::kOk;
};

// Copies the plug-in's current state into out (through its copy-out call,
// under its state lock); false when it has none.
bool CopyPluginState(Framework::IPluginBase* plugin, std::vector<uint8_t>& out);

}  // namespace Gui
