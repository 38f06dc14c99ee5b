/*
 * Opens resource packs and hands out their items as unpacked heap buffers. The ResourceArchive
 * functions keep the process-wide state and pass calls to the current Resource2Reader, or to the
 * legacy reader when there is none. A reader inflates and checks the whole directory once, in
 * load(); find() relies on those checks when it later inflates or unscrambles an item. Buffers
 * stay on the reader's handedOut_ list until they are released or the reader is deleted.
 */
#include "gui_toolkit/graphics/ResourceArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace ResourceFormat;

namespace {

// Record names are compared within their 256 bytes; the sought name is a
// caller's zero-terminated text.
bool NameEqualsIgnoringAsciiCase(const char (&recordName)[256], const char* name) {
  // The sought name is read no further than its terminator: there the record's byte either differs
  // or is zero too, and both end the loop.
  for (size_t i = 0; i < sizeof(recordName); ++i) {
    const char a = recordName[i];
    const char b = name[i];
    if (FoldAsciiCase(a) != FoldAsciiCase(b)) return false;
    if (a == 0) return true;
  }
  return false;  // no terminator within the record: never equal
}

// One-shot inflate of `in` into `out` (capacity `capacity`); the number of
// bytes produced, or -1 when the stream is damaged or does not fit.
int64_t Inflate(const uint8_t* in, uint64_t inLength, uint8_t* out, uint64_t capacity) {
  // uncompress takes the capacity in outLength and replaces it with the number of bytes written.
  uLongf outLength = uLongf(capacity);
  if (uncompress(out, &outLength, in, uLong(inLength)) != Z_OK) return -1;
  return int64_t(outLength);
}

}  // namespace

// A null pack counts as length 0, so load() refuses it by size before reading a byte. A load that
// fails midway can leave records behind; clearing them makes the pack look empty.
Resource2Reader::Resource2Reader(const void* pack, uint32_t length)
    : pack_(static_cast<const uint8_t*>(pack)), length_(pack ? length : 0) {
  if (!load()) {
    entries_.clear();
    dataStart_ = nullptr;
  }
}

Resource2Reader::~Resource2Reader() {
  for (uint8_t* item : handedOut_) std::free(item);
}

bool Resource2Reader::load() {
  const uint64_t packLength = length_;
  if (packLength < kFileHeaderSize || std::memcmp(pack_, "RESOURCE", 8) != 0) return false;
  // Held in 64 bits, like the sizes below, so that sums of 32-bit values from the pack cannot wrap
  // and slip past a check.
  const uint64_t d = ReadU32(pack_ + 12);
  if (d + kDirectoryHeaderSize > packLength) return false;
  const uint8_t* dir = pack_ + d;
  const uint64_t dataOffset = ReadU32(dir + 4);
  const uint64_t dirLength = ReadU32(dir + 8);
  const uint64_t compressedLength = ReadU32(dir + 12);
  const int32_t count = int32_t(ReadU32(dir + 16));
  if (count > kMaxEntries) return false;
  // Bounds the allocation below before any memory is requested on the pack's word.
  if (dirLength > uint64_t(kMaxEntries) * kEntrySize) return false;
  if (d + kDirectoryHeaderSize + compressedLength > packLength) return false;
  if (d + dataOffset > packLength) return false;

  const uint64_t capacity = dirLength + kDirectorySlack;
  std::unique_ptr<uint8_t[]> inflated(new uint8_t[capacity]);
  const int64_t produced = Inflate(dir + kDirectoryHeaderSize, compressedLength, inflated.get(), capacity);
  if (produced < 0) return false;

  // A negative count passes the upper limit above and is treated as no records. The bytes actually
  // inflated, not the stated directory length, decide whether the records fit.
  const uint64_t records = count > 0 ? uint64_t(count) : 0;
  if (records * kEntrySize > uint64_t(produced)) return false;
  const uint8_t* dataStart = pack_ + d + dataOffset;
  const uint64_t dataAvailable = packLength - (d + dataOffset);

  entries_.resize(records);
  for (uint64_t i = 0; i < records; ++i) {
    const uint8_t* raw = inflated.get() + i * kEntrySize;
    Resource2Entry& e = entries_[i];
    std::memcpy(e.name, raw, sizeof(e.name));
    e.unpackedLength = ReadU32(raw + 256);
    e.storedLength = int32_t(ReadU32(raw + 260));
    e.offset = ReadU32(raw + 264);
    // Names are used as zero-terminated text, so one record without a terminator makes the whole
    // pack fail.
    if (std::memchr(e.name, 0, sizeof(e.name)) == nullptr) return false;
    if (e.unpackedLength > kMaxItemLength) return false;
    // A positive storedLength means a compressed item of that many bytes; otherwise the item lies
    // there uncompressed. Stored 300 and unpacked 1000 need 300 bytes in the pack, stored 0 and
    // unpacked 1000 need 1000.
    const uint64_t extent = e.storedLength > 0 ? uint64_t(e.storedLength) : uint64_t(e.unpackedLength);
    if (uint64_t(e.offset) + extent > dataAvailable) return false;
  }
  // Set last, so a non-null dataStart_ tells find() that every record passed.
  dataStart_ = dataStart;
  return true;
}

const Resource2Entry* Resource2Reader::entryAt(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &entries_[size_t(index)];
}

int32_t Resource2Reader::indexOf(const char* name) const {
  if (name == nullptr) return -1;
  // A linear search in directory order: of two records with the same name, the later one is never
  // found.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (NameEqualsIgnoringAsciiCase(entries_[i].name, name)) return int32_t(i);
  return -1;
}

void* Resource2Reader::find(const char* name, uint32_t& length) {
  if (dataStart_ == nullptr) {
    length = 0;
    return nullptr;
  }
  const int32_t index = indexOf(name);
  length = 0;
  if (index < 0) return nullptr;
  const Resource2Entry& e = entries_[size_t(index)];
  const uint64_t capacity = uint64_t(e.unpackedLength) + kItemSlack;
  auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
  if (buffer == nullptr) return nullptr;
  const uint8_t* src = dataStart_ + e.offset;
  if (e.storedLength > 0) {
    const int64_t produced = Inflate(src, uint64_t(e.storedLength), buffer, capacity);
    if (produced < 0) {
      std::free(buffer);
      return nullptr;
    }
    // The length reported is what the stream produced, which may differ from the record's
    // unpackedLength but cannot exceed the capacity.
    length = uint32_t(produced);
  } else {
    std::memcpy(buffer, src, e.unpackedLength);
    // Works on the copy, since the pack itself is read in place and must stay as it is for the
    // next find().
    ScrambleResourceBytes(buffer, e.unpackedLength);
    length = e.unpackedLength;
  }
  handedOut_.push_back(buffer);
  return buffer;
}

void Resource2Reader::release(void* item) {
  // The pointer is looked up before it is freed, so null, a buffer already handed back or one from
  // another reader is ignored.
  auto it = std::find(handedOut_.begin(), handedOut_.end(), static_cast<uint8_t*>(item));
  if (it == handedOut_.end()) return;
  std::free(*it);
  handedOut_.erase(it);
}

namespace {

// The front end's process-wide state. A RESOURCE2 pack opened while another is
// still open becomes the current one; the earlier reader is kept (its items
// stay valid) and deleted with the others at close.
struct ArchiveState {
  Resource2Reader* current = nullptr;
  std::vector<Resource2Reader*> superseded;
  LegacyResourceReader* legacy = nullptr;
};

// Built at first use, so a call made while other static objects are being initialised finds it
// ready.
ArchiveState& State() {
  static ArchiveState state;
  return state;
}

}  // namespace

namespace ResourceArchive {

void open(const void* pack, uint32_t length) {
  ArchiveState& s = State();
  if (pack != nullptr && length >= 8 && std::memcmp(pack, "RESOURCE", 8) == 0) {
    // The old reader is not deleted here, because callers may still hold its items.
    if (s.current != nullptr) s.superseded.push_back(s.current);
    s.current = new Resource2Reader(pack, length);
    return;
  }
  if (s.legacy == nullptr) s.legacy = new LegacyResourceReader();
  s.legacy->reset();
}

void* find(const char* name, uint32_t& length) {
  ArchiveState& s = State();
  if (name == nullptr) return nullptr;
  if (s.current != nullptr) return s.current->find(name, length);
  if (s.legacy != nullptr) return s.legacy->find(name, length);
  return nullptr;
}

void release(void* item) {
  ArchiveState& s = State();
  // Asks the current reader only. An item of a superseded reader is not on its list, so that
  // buffer stays allocated until close().
  if (s.current != nullptr && item != nullptr) s.current->release(item);
}

void close() {
  ArchiveState& s = State();
  delete s.current;
  for (Resource2Reader* r : s.superseded) delete r;
  s.superseded.clear();
  delete s.legacy;
  // Clearing the pointers makes a second close() harmless and lets count() report that no pack is
  // open.
  s.current = nullptr;
  s.legacy = nullptr;
}

int32_t count() {
  ArchiveState& s = State();
  if (s.current != nullptr) return s.current->count();
  if (s.legacy != nullptr) return s.legacy->count();
  return -1;
}

const void* entryAt(int32_t index) {
  ArchiveState& s = State();
  if (s.current != nullptr) return s.current->entryAt(index);
  if (s.legacy != nullptr) return s.legacy->entryAt(index);
  return nullptr;
}

bool contains(const char* name) {
  ArchiveState& s = State();
  // A null name gives index -1 and so false. The legacy reader needs no question, as it holds no
  // records.
  if (s.current != nullptr) return s.current->indexOf(name) >= 0;
  return false;
}

}  // namespace ResourceArchive
