#pragma once
// Read access by name to the items of the program's resource packs.
//
// A pack is a byte array built at build time (tools/pack) and linked into the
// library. Every pack is treated as hostile input: a reader checks every size
// and offset in 64-bit arithmetic against the pack and the inflated directory
// before it trusts it, and a pack that fails any check opens as an empty pack
// (count 0, nothing found).
//
// Threads: no lock. One user at a time: the font initialiser at load, then the
// GUI thread (bitmap cache, bitmap loading, factory-preset restore). One pack is
// open at a time; open, query, release, close within one operation.
#include <cstdint>
#include <vector>

#include "gui_toolkit/graphics/ResourceFormat.h"

// One open "RESOURCE2" pack, read in place (the pack bytes must stay valid
// until the reader is deleted). Owns the records and every item buffer it has
// handed out and not had back.
class Resource2Reader {
 public:
  Resource2Reader(const void* pack, uint32_t length);
  ~Resource2Reader();
  Resource2Reader(const Resource2Reader&) = delete;
  Resource2Reader& operator=(const Resource2Reader&) = delete;

  int32_t count() const { return int32_t(entries_.size()); }
  const Resource2Entry* entryAt(int32_t index) const;
  // The unpacked item in a new buffer (valid until release or deletion);
  // null with length 0 when absent or damaged.
  void* find(const char* name, uint32_t& length);
  // Index of the first record whose name matches, ignoring ASCII case; -1.
  int32_t indexOf(const char* name) const;
  void release(void* item);

 private:
  bool load();

  std::vector<Resource2Entry> entries_;
  const uint8_t* dataStart_ = nullptr;  // null until a directory was read
  const uint8_t* pack_;
  uint32_t length_;
  std::vector<uint8_t*> handedOut_;
};

// The older pack format ("resource" tag). Its chunk walk has no length rule
// that makes it safe, and no pack of this program uses it, so such a pack opens
// as an empty pack: no records, nothing found.
class LegacyResourceReader {
 public:
  LegacyResourceReader() = default;
  void reset() {}
  int32_t count() const { return 0; }
  const void* entryAt(int32_t) const { return nullptr; }
  void* find(const char*, uint32_t& length) {
    length = 0;
    return nullptr;
  }
};

namespace ResourceArchive {

void open(const void* pack, uint32_t length);
// Item bytes, valid until released or the pack is closed. No pack open or null
// name: null, length untouched. Pack open but item absent/damaged: null, 0.
void* find(const char* name, uint32_t& length);
void release(void* item);
void close();
// Number of records; -1 when no pack is open.
int32_t count();
// The record at index (its first 256 bytes are the zero-terminated name).
const void* entryAt(int32_t index);
bool contains(const char* name);

}  // namespace ResourceArchive

// The packs linked into the library (tools/pack writes them at build time).
struct ResourcePackData {
  const uint8_t* data;
  uint32_t length;
};
ResourcePackData ImagePack();
ResourcePackData FontPack();
