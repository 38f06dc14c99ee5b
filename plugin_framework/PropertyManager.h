// Framework::CPropertyManager: the plug-in's ordered list of parameters (the
// order is the plug-in's parameter index), their owner, and writer and
// reader of the parameter state chunk.
//
// Chunk layout (all integers little-endian):
//
//   offset  size  PropertyChunkHeader
//        0    20  chunk name, zero-filled ("ppCh")
//       20     4  header size (48)
//       24     4  version (0x1000)
//       28     4  compressed: 1 = entries deflated (zlib, level 9), 0 = stored
//       32     4  stored size: bytes after the header
//       36     4  raw size: N * 64
//       40     4  entry size (64)
//       44     4  entry count N
//       48     -  stored data: N PropertyChunkEntry records, deflated or not
//
//   PropertyChunkEntry (64 bytes): key text zero-filled (52 bytes, at most 51
//   characters), f32 plain value, f32 minimum, f32 maximum.
//
// The writer stores the entries uncompressed when deflating cannot make them
// smaller. The reader treats every chunk as hostile (host projects, shared
// presets): sizes are checked in 64-bit arithmetic, the raw size is capped,
// memory is allocated only after every check passed, and a rejected chunk
// changes no parameter.
//
// Threads: no lock; the owner calls it from one thread at a time. Value
// setters call listeners synchronously on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugin_framework/PluginParameter.h"

namespace Framework {

inline constexpr uint32_t kPropertyChunkHeaderSize = 48;
inline constexpr uint32_t kPropertyChunkEntrySize = 64;
inline constexpr uint32_t kPropertyChunkKeySize = 52;
inline constexpr uint32_t kPropertyChunkVersion = 0x1000;
// Largest raw entry size a chunk may announce (16384 parameters).
inline constexpr uint32_t kPropertyChunkMaxRawSize = 1u << 20;

struct PropertyChunkEntry {
  char key[kPropertyChunkKeySize];
  float value;
  float min;
  float max;
};
static_assert(sizeof(PropertyChunkEntry) == kPropertyChunkEntrySize, "entry layout");

struct PropertyChunkHeader {
  char name[20];
  uint32_t headerSize;
  uint32_t version;
  uint32_t compressed;
  uint32_t storedSize;
  uint32_t rawSize;
  uint32_t entrySize;
  uint32_t entryCount;
};
static_assert(sizeof(PropertyChunkHeader) == kPropertyChunkHeaderSize, "header layout");

// Gives, for a stored entry, the key under which to look it up.
class ParameterKeyRemapper {
 public:
  virtual const char* remapKey(const PropertyChunkEntry& entry) = 0;  // slot 0

 protected:
  ~ParameterKeyRemapper() = default;
};

class CPropertyManager {
 public:
  CPropertyManager();
  virtual ~CPropertyManager();
  CPropertyManager(const CPropertyManager&) = delete;
  CPropertyManager& operator=(const CPropertyManager&) = delete;

  // Lists a parameter the manager does not own.
  void addParameter(IPluginParameter* parameter);
  // Returns the listed parameter with the definition's key, or a new owned
  // ParameterProperty set up from the definition.
  IPluginParameter* createParameter(const ParameterDefinition& definition);
  IPluginParameter* getParameter(int index) const;
  IPluginParameter* findParameterById(int id) const;
  int getParameterCount() const;
  int getHostParameterCount() const;
  IPluginParameter* getHostParameter(int index) const;

  // Builds the chunk in the manager's own buffer (valid until the next call
  // or the manager's end) and points data at it; returns its length, or 0
  // with data untouched when there is nothing to write or no memory.
  int getChunk(void** data);
  void setChunk(const void* data, int size, ParameterKeyRemapper* remapper);
  // Sets the plain value of every listed parameter that an entry names.
  // keyIndex >= 0 replaces the first non-zero number of each stored key by
  // it; parameters whose id is excluded keep their values. Returns whether
  // the chunk was accepted (callers of the Part's form ignore it).
  bool readChunk(const void* data, int size, int keyIndex, const std::vector<int>& excludedIds,
                 ParameterKeyRemapper* remapper);

  void suspendNotifications();
  void resumeNotifications();
  void resetToDefaults();

  char name[20];
  bool compress = true;
  bool checkVersion = true;
  int32_t minVersion = 0;
  int32_t maxVersion = 0xFFFFFF;

 private:
  std::vector<IPluginParameter*> parameters_;
  std::vector<IPluginParameter*> hostParameters_;
  std::vector<IPluginParameter*> ownedParameters_;
  std::unique_ptr<uint8_t[]> chunkBuffer_;
};

// The key with its first non-zero number replaced by keyIndex ("Band2Gain"
// with 5 gives "Band5Gain"; "Band0Gain" and "Gain" stay). out holds 255 bytes.
void ReplaceFirstNumber(const char* key, int keyIndex, char* out);

}  // namespace Framework
