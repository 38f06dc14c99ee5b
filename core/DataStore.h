#pragma once
// Named chunks of bytes and their serialised form, the state blob.
//
// Blob layout (integers little-endian):
//
//   offset  size  content
//   0       4     "core"                       (never scrambled)
//   4       4     u32 8
//   8       4     u32 0
//   12      4     u32 payload length (blob length - 16)
//   16      ...   records, back to back:
//                   "subc", u8 group length g (<= 64), g bytes group,
//                   u8 name length n (<= 64), n bytes name,
//                   u32 data size s, s bytes data
//
// Every byte from offset 4 on is XORed with the fixed scramble table
// (core/DataStoreScramble.h), repeated from its start at offset 4.
//
// Entries live in large pool blocks; a pointer into the store (entry data,
// the blob) stays valid until the next clear, parse or destruction. Putting a
// name twice keeps both entries; every lookup finds the first. Entries are
// told apart by a 64-bit key of group + name alone.
//
// A blob handed to parse is outside input: every size is checked against
// what remains, a blob that fails the header checks leaves the store empty,
// and a cut or damaged blob yields the entries before the damage.
//
// Thread contract: no lock; the owner calls it from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

constexpr uint32_t kDataStoreTextMax = 64;

struct DataStoreEntry {
  uint64_t key;
  char group[kDataStoreTextMax + 1];
  char name[kDataStoreTextMax + 1];
  uint32_t size;
  unsigned char* data;  // size bytes, right behind the entry in its pool block
};

struct DataStorePoolBlock {
  uint32_t used;
  uint32_t free;
  uint32_t capacity;
  unsigned char* bytes;
};

class CDataStore {
 public:
  static constexpr uint32_t kPoolBlockSize = 1024000;

  CDataStore();
  virtual ~CDataStore();
  CDataStore(const CDataStore&) = delete;
  CDataStore& operator=(const CDataStore&) = delete;

  void clear();
  void setGroup(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* group() const { return group_; }

  DataStoreEntry* putInGroup(const char* group, const char* name, const void* data, uint32_t size);
  void put(const char* name, const void* data, uint32_t size);
  void* reserve(const char* name, uint32_t size);

  bool has(const char* name) const;
  void get(const char* name, const void*& data, uint32_t& size) const;
  void get(const char* name, void** data, uint32_t* size) const;
  void get(const char* name, const void** data, uint32_t* size) const;
  DataStoreEntry* findInGroup(const char* group, const char* name, uint32_t size) const;

  // The blob belongs to the store; null and 0 when memory cannot be had.
  void serialize(const unsigned char*& blob, uint32_t& length);
  void serialize(void** blob, uint32_t* length);
  void serialize(const void** blob, uint32_t* length);
  void parse(const void* blob, uint32_t length);

  size_t entryCount() const { return all_.size(); }
  const std::vector<DataStoreEntry*>& entries() const { return all_; }
  size_t poolBlockCount() const { return pool_.size(); }

  static uint64_t makeKey(const char* group, const char* name);

 private:
  DataStoreEntry* findByKey(uint64_t key) const;
  void* allocate(size_t bytes);
  DataStorePoolBlock* findPoolBlock(size_t request);
  void freePool();

  std::vector<DataStoreEntry*> all_;
  std::vector<DataStoreEntry*> current_;
  char group_[kDataStoreTextMax + 1];
  std::vector<DataStorePoolBlock*> pool_;
};

}  // namespace Core
