/*
 * Converts between a plug-in's state blob and the bytes of a preset file. Saving copies the state,
 * puts header and blob together in one buffer and writes that buffer in one call. Loading checks
 * the header and the announced size against the open file, reads the blob into a buffer and calls
 * setState last, so an earlier failure leaves the plug-in alone. header_ is shared by both
 * directions and is the source of the name that getName returns.
 */
#include "analyser_ui/PresetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "core/PathHelpers.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Gui {
namespace {

// Bytes are stored lowest first by shifting, so the file does not depend on the machine's byte
// order: 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads up to size bytes; the count read, or -1 on an error.
ssize_t ReadFully(int fd, void* buffer, size_t size) {
  // read may deliver less than was asked for, hence the loop. A count below size therefore means
  // that the file ended early.
  size_t done = 0;
  auto* at = static_cast<uint8_t*>(buffer);
  while (done < size) {
    const ssize_t n = read(fd, at + done, size - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Clearing first supplies every terminator: at most 127 title characters go into the 128-byte
// field, and the product name is copied without its own zero.
void FillHeader(PresetFileHeader& header, const char* title, uint32_t size) {
  std::memset(&header, 0, sizeof(header));
  std::memcpy(header.productName, kPresetProductName, sizeof(kPresetProductName) - 1);
  if (title) std::memcpy(header.presetName, title, strnlen(title, sizeof(header.presetName) - 1));
  PutU32(header.stateSize, size);
}

}  // namespace

bool CopyPluginState(Framework::IPluginBase* plugin, std::vector<uint8_t>& out) {
  out.clear();
  if (!plugin) return false;
  // The copy is made while the plug-in holds its state lock, so no other
  // thread's state call can free the blob under us.
  try {
    return plugin->copyState(out) > 0 && !out.empty();
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
}

CSinglePresetFile::CSinglePresetFile() {
  std::memset(&header_, 0, sizeof(header_));
  std::memset(name_, 0, sizeof(name_));
}

void CSinglePresetFile::setPresetName(const char* name) {
  std::memset(header_.presetName, 0, sizeof(header_.presetName));
  if (name) std::memcpy(header_.presetName, name, strnlen(name, sizeof(header_.presetName) - 1));
}

// The pointer leads into name_, so the next call overwrites the text that an earlier caller may
// still hold.
const char* CSinglePresetFile::getName() {
  std::memcpy(name_, header_.presetName, sizeof(name_) - 1);
  name_[sizeof(name_) - 1] = 0;
  return name_;
}

const char* CSinglePresetFile::getPresetName() { return getName(); }

std::vector<uint8_t> CSinglePresetFile::Compose(const char* title, const void* state, uint32_t size) {
  PresetFileHeader header;
  FillHeader(header, title, size);
  std::vector<uint8_t> bytes(kPresetHeaderSize + size_t(size));
  std::memcpy(bytes.data(), &header, kPresetHeaderSize);
  if (size) std::memcpy(bytes.data() + kPresetHeaderSize, state, size);
  return bytes;
}

bool CSinglePresetFile::savePresetFile(Framework::IPluginBase* plugin, const char* path) {
  if (!plugin || !path || !*path) return false;
  std::vector<uint8_t> state;
  if (!CopyPluginState(plugin, state)) return false;
  if (state.size() > kMaxPresetState) return false;  // could not be read back
  char title[256];
  Core::GetPathFileTitle(path, title);
  std::vector<uint8_t> bytes = Compose(title, state.data(), static_cast<uint32_t>(state.size()));
  // Temporary file, every write checked, synced, renamed over the target.
  if (Core::WriteWholeFile(path, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return false;
  // Taken over only after the write succeeded; a failed save keeps the former name.
  std::memcpy(&header_, bytes.data(), kPresetHeaderSize);
  return true;
}

bool CSinglePresetFile::loadPresetFile(Framework::IPluginBase* plugin, const char* path) {
  std::memset(&header_, 0, sizeof(header_));
  lastLoad_ = PresetLoadResult::kNoPlugin;
  if (!plugin) return false;
  lastLoad_ = PresetLoadResult::kCannotOpen;
  if (!path) return false;
  // With O_NONBLOCK, opening a named pipe returns at once instead of waiting for a writer; the
  // fstat check then turns away everything but regular files.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  PresetFileHeader header;
  const ssize_t got = ReadFully(fd, &header, sizeof(header));
  if (got != static_cast<ssize_t>(sizeof(header)) || std::strncmp(header.productName, kPresetProductName, 64) != 0) {
    close(fd);
    lastLoad_ = got < 0 ? PresetLoadResult::kCannotOpen : PresetLoadResult::kNotAPreset;
    return false;
  }
  const uint32_t size = GetU32(header.stateSize);
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  // The sum is formed in 64 bits and cannot wrap. A state of 1000 bytes needs a file of at least
  // 1200; bytes beyond that are ignored.
  if (size > kMaxPresetState || uint64_t(kPresetHeaderSize) + size > fileSize) {
    close(fd);
    lastLoad_ = PresetLoadResult::kBadStateSize;
    return false;
  }
  std::vector<uint8_t> state;
  try {
    state.assign(size, 0);
  } catch (const std::bad_alloc&) {
    close(fd);
    lastLoad_ = PresetLoadResult::kNoMemory;
    return false;
  }
  const ssize_t body = ReadFully(fd, state.data(), size);
  close(fd);
  if (body != static_cast<ssize_t>(size)) {  // the file shrank under us
    lastLoad_ = PresetLoadResult::kBadStateSize;
    return false;
  }
  header_ = header;
  // The field comes from the file and may lack its terminator.
  header_.presetName[sizeof(header_.presetName) - 1] = 0;
  plugin->setState(state.data(), static_cast<int32_t>(size));
  lastLoad_ = PresetLoadResult::kOk;
  return true;
}

}  // namespace Gui
