/*
 * Keeps a plug-in's parameters in listing order and moves their values through a binary state
 * block. The listing order gives the parameter index, while a second list holds the host-visible
 * ones with an index of its own. getChunk writes one fixed-size record per parameter; readChunk
 * checks the whole block, then matches records to parameters by key, so a saved state survives
 * reordering. A caller that replaces many values brackets the work with suspendNotifications and
 * resumeNotifications, so listeners hear of the result afterwards.
 */
#include "plugin_framework/PropertyManager.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "plugin_framework/ParameterProperty.h"

namespace Framework {

namespace {

constexpr size_t kWorkTextSize = 255;

// Assembles the value byte by byte, so the chunk stays little-endian whatever the machine's byte
// order and p needs no alignment. The bytes 30 00 00 00 (hex) give 48.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void WriteF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  WriteU32(p, bits);
}

float ReadF32(const uint8_t* p) {
  const uint32_t bits = ReadU32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Whether the parameter's key equals text over the key's capacity.
bool KeyEquals(IPluginParameter* parameter, const char* text) {
  if (auto* property = dynamic_cast<ParameterProperty*>(parameter)) return property->key.compare(text) == 0;
  const char* key = parameter->getKey();
  return key && std::strncmp(key, text, 63) == 0;
}

int32_t IdOf(IPluginParameter* parameter) {
  auto* property = dynamic_cast<ParameterProperty*>(parameter);
  return property ? property->id : -1;
}

}  // namespace

// Tries strtol at each position from the left until one yields a non-zero number. For "Band12Q"
// and index 3, positions 0 to 3 convert nothing, position 4 reads 12 and leaves "Q", and the
// result is "Band3Q". A null key gives an empty text.
void ReplaceFirstNumber(const char* key, int keyIndex, char* out) {
  char work[kWorkTextSize] = {};
  if (key) std::strncpy(work, key, kWorkTextSize - 1);
  std::memcpy(out, work, kWorkTextSize);
  const size_t length = std::strlen(work);
  for (size_t position = 0; position < length; ++position) {
    char* end = nullptr;
    const long number = std::strtol(work + position, &end, 10);
    // Both text that is not a number and a real 0 arrive here as 0, so the scan moves on; in
    // "A0B7" it passes the 0 and replaces the 7.
    if (number == 0) continue;
    char rest[kWorkTextSize] = {};
    std::strncpy(rest, end, kWorkTextSize - 1);
    std::memset(out, 0, kWorkTextSize);
    std::memcpy(out, work, position);
    std::snprintf(out + position, kWorkTextSize - position, "%d%s", keyIndex, rest);
    return;
  }
}

CPropertyManager::CPropertyManager() {
  // Zero-filling matters: the writer and the reader take the name's length from the first zero
  // byte, and the chunk search also expects a zero after the name.
  std::memset(name, 0, sizeof name);
  std::memcpy(name, "ppCh", 4);
}

CPropertyManager::~CPropertyManager() {
  for (IPluginParameter* parameter : ownedParameters_) delete parameter;
}

void CPropertyManager::addParameter(IPluginParameter* parameter) {
  if (!parameter) return;
  parameters_.push_back(parameter);
  auto* property = dynamic_cast<ParameterProperty*>(parameter);
  // visibleIndex mirrors the position in hostParameters_, with -1 for a hidden parameter.
  // Visibility is read here once, so changing it later does not move the parameter into or out of
  // the host list.
  if (property) property->visibleIndex = -1;
  if (parameter->isHostVisible()) {
    if (property) property->visibleIndex = static_cast<int32_t>(hostParameters_.size());
    hostParameters_.push_back(parameter);
  }
}

// A repeated key returns the parameter already listed, with its range and value untouched; the
// rest of the definition is then ignored.
IPluginParameter* CPropertyManager::createParameter(const ParameterDefinition& definition) {
  for (IPluginParameter* parameter : parameters_)
    if (KeyEquals(parameter, definition.key.c_str())) return parameter;
  auto* parameter = new ParameterProperty();
  parameter->setup(definition);
  ownedParameters_.push_back(parameter);
  addParameter(parameter);
  return parameter;
}

IPluginParameter* CPropertyManager::getParameter(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= parameters_.size()) return nullptr;
  return parameters_[static_cast<size_t>(index)];
}

IPluginParameter* CPropertyManager::findParameterById(int id) const {
  for (IPluginParameter* parameter : parameters_)
    if (IdOf(parameter) == id) return parameter;
  return nullptr;
}

int CPropertyManager::getParameterCount() const { return static_cast<int>(parameters_.size()); }

int CPropertyManager::getHostParameterCount() const { return static_cast<int>(hostParameters_.size()); }

IPluginParameter* CPropertyManager::getHostParameter(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= hostParameters_.size()) return nullptr;
  return hostParameters_[static_cast<size_t>(index)];
}

int CPropertyManager::getChunk(void** data) {
  const size_t count = parameters_.size();
  // Nothing to write: the reader refuses a chunk without entries anyway.
  if (count == 0 || count * kPropertyChunkEntrySize > kPropertyChunkMaxRawSize) return 0;
  const uint32_t rawSize = static_cast<uint32_t>(count * kPropertyChunkEntrySize);

  // The buffer of the previous call is given up first, so a pointer obtained earlier is dead even
  // if an allocation below fails.
  chunkBuffer_.reset();
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[rawSize + 60]());
  std::unique_ptr<uint8_t[]> entries(new (std::nothrow) uint8_t[rawSize]());
  if (!buffer || !entries) return 0;

  for (size_t i = 0; i < count; ++i) {
    IPluginParameter* parameter = parameters_[i];
    uint8_t* entry = entries.get() + i * kPropertyChunkEntrySize;
    const char* key = parameter->getKey();
    if (key) std::memcpy(entry, key, strnlen(key, kPropertyChunkKeySize - 1));
    WriteF32(entry + 52, parameter->getValue());
    WriteF32(entry + 56, parameter->getMin());
    WriteF32(entry + 60, parameter->getMax());
  }

  uint8_t* header = buffer.get();
  std::memcpy(header, name, strnlen(name, sizeof name));
  uint8_t* stored = header + kPropertyChunkHeaderSize;
  uint32_t storedSize = rawSize;
  uint32_t compressed = 0;
  if (compress) {
    // The deflater may use no more than rawSize bytes, so a result that would grow past the
    // entries ends in an error and not in an overrun.
    uLongf length = rawSize;
    // Deflated data that would not be smaller than the entries (or any other
    // failure of the deflater) are not used: the entries are stored as they
    // are, which every reader accepts.
    if (compress2(stored, &length, entries.get(), rawSize, 9) == Z_OK && length < rawSize) {
      storedSize = static_cast<uint32_t>(length);
      compressed = 1;
    }
  }
  if (!compressed) std::memcpy(stored, entries.get(), rawSize);

  WriteU32(header + 20, kPropertyChunkHeaderSize);
  WriteU32(header + 24, kPropertyChunkVersion);
  WriteU32(header + 28, compressed);
  WriteU32(header + 32, storedSize);
  WriteU32(header + 36, rawSize);
  WriteU32(header + 40, kPropertyChunkEntrySize);
  WriteU32(header + 44, static_cast<uint32_t>(count));

  chunkBuffer_ = std::move(buffer);
  if (data) *data = chunkBuffer_.get();
  // Three parameters stored without deflating give 48 + 3 * 64 = 240 bytes.
  return static_cast<int>(kPropertyChunkHeaderSize + storedSize);
}

void CPropertyManager::setChunk(const void* data, int size, ParameterKeyRemapper* remapper) {
  readChunk(data, size, -1, std::vector<int>(), remapper);
}

bool CPropertyManager::readChunk(const void* data, int size, int keyIndex, const std::vector<int>& excludedIds,
                                 ParameterKeyRemapper* remapper) {
  if (!data || size < static_cast<int>(kPropertyChunkHeaderSize)) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint64_t total = static_cast<uint64_t>(size);

  // 1. The header: the first place that holds the name, its terminator and a
  // whole header.
  const size_t nameLength = strnlen(name, sizeof name);
  // The search steps byte by byte, so data placed in front of the chunk are skipped. The loop
  // bound keeps a full 48-byte header readable at every tried offset.
  uint64_t at = 0;
  bool found = false;
  for (; at + kPropertyChunkHeaderSize <= total; ++at) {
    if (std::memcmp(bytes + at, name, nameLength) == 0 && bytes[at + nameLength] == 0) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  const uint8_t* header = bytes + at;
  const uint32_t headerSize = ReadU32(header + 20);
  const int32_t version = static_cast<int32_t>(ReadU32(header + 24));
  const uint32_t compressed = ReadU32(header + 28);
  const uint32_t storedSize = ReadU32(header + 32);
  const uint32_t rawSize = ReadU32(header + 36);
  const uint32_t entrySize = ReadU32(header + 40);
  const uint32_t entryCount = ReadU32(header + 44);

  // 2. The stored data lie within the given bytes (64-bit sums cannot wrap).
  const uint64_t storedStart = at + (compressed != 0 ? headerSize : kPropertyChunkHeaderSize);
  // Deflated data begin where the header says; plain entries begin right after the fixed 48 bytes,
  // whatever headerSize holds.
  if (storedStart + storedSize > total) return false;

  // 3./4. Every check that does not need the entries comes before any
  // allocation.
  if (checkVersion && (version < minVersion || version > maxVersion)) return false;
  // An entry must at least hold the key and the value: 52 + 4 = 56 bytes. Minimum and maximum are
  // optional, so shorter records are still read.
  if (entryCount == 0 || entrySize < 56) return false;
  if (static_cast<uint64_t>(entrySize) * entryCount != rawSize) return false;
  if (rawSize > kPropertyChunkMaxRawSize) return false;
  if (compressed == 0 && storedSize != rawSize) return false;

  std::unique_ptr<uint8_t[]> entries(new (std::nothrow) uint8_t[static_cast<size_t>(rawSize) + 12]());
  if (!entries) return false;
  if (compressed != 0) {
    uLongf length = rawSize;
    // Data that inflate to fewer bytes than announced are refused too; the remainder would
    // otherwise be applied as zeroed entries.
    if (uncompress(entries.get(), &length, bytes + storedStart, storedSize) != Z_OK || length != rawSize) return false;
  } else {
    std::memcpy(entries.get(), bytes + storedStart, rawSize);
  }

  // A stored value that is not a number (or infinite) marks the chunk as
  // corrupt; it is refused whole rather than half applied.
  for (uint32_t i = 0; i < entryCount; ++i) {
    const float stored = ReadF32(entries.get() + static_cast<size_t>(i) * entrySize + 52);
    if (!std::isfinite(stored)) return false;
  }

  // 5. Apply the entries in order.
  for (uint32_t i = 0; i < entryCount; ++i) {
    const uint8_t* entry = entries.get() + static_cast<size_t>(i) * entrySize;
    // One byte longer than the stored key, so a key that fills all 52 bytes still ends in a zero.
    char keyText[kPropertyChunkKeySize + 1] = {};
    std::memcpy(keyText, entry, kPropertyChunkKeySize);
    char replaced[kWorkTextSize];
    const char* lookup = keyText;
    // A remapper takes precedence over keyIndex and may drop an entry by returning null. It gets 0
    // for limits that the entry is too short to hold.
    if (remapper) {
      PropertyChunkEntry record;
      std::memcpy(record.key, entry, kPropertyChunkKeySize);
      record.value = ReadF32(entry + 52);
      record.min = entrySize >= 60 ? ReadF32(entry + 56) : 0.0f;
      record.max = entrySize >= 64 ? ReadF32(entry + 60) : 0.0f;
      lookup = remapper->remapKey(record);
      if (!lookup) continue;
    } else if (keyIndex >= 0) {
      ReplaceFirstNumber(keyText, keyIndex, replaced);
      lookup = replaced;
    }
    IPluginParameter* target = nullptr;
    for (IPluginParameter* parameter : parameters_) {
      if (KeyEquals(parameter, lookup)) {
        target = parameter;
        break;
      }
    }
    if (!target) continue;
    if (std::find(excludedIds.begin(), excludedIds.end(), IdOf(target)) != excludedIds.end()) continue;
    // A non-finite stored value is refused by the parameter itself.
    target->setPlain(ReadF32(entry + 52));
  }
  return true;
}

void CPropertyManager::suspendNotifications() {
  // The flag is no counter: one resume ends any number of suspends.
  for (IPluginParameter* parameter : parameters_)
    if (auto* property = dynamic_cast<ParameterProperty*>(parameter)) property->notifyEnabled.store(false);
}

void CPropertyManager::resumeNotifications() {
  for (IPluginParameter* parameter : parameters_) {
    if (auto* property = dynamic_cast<ParameterProperty*>(parameter)) {
      // Each parameter is notified whether or not its value changed. Listeners of an earlier
      // parameter run while later ones are still suspended.
      property->notifyEnabled.store(true);
      property->notifyListeners(nullptr);
    }
  }
}

void CPropertyManager::resetToDefaults() {
  for (IPluginParameter* parameter : parameters_) parameter->resetToDefault();
}

}  // namespace Framework
