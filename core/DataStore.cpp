/*
 * Keeps grouped, named byte chunks in pool memory and turns the whole set into one scrambled blob
 * and back. Every put takes an entry and its bytes from the pool and appends the entry to the full
 * list and to the list of the selected group. Lookups search only the selected list, by key, so
 * setGroup decides what they can find. Serialising walks the full list and places the blob in the
 * same pool. Parsing empties the store and refills it through the normal put path.
 */
#include "core/DataStore.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/DataStoreScramble.h"

namespace Core {
namespace {

constexpr unsigned char kHeaderTag[4] = {'c', 'o', 'r', 'e'};
constexpr unsigned char kRecordTag[4] = {'s', 'u', 'b', 'c'};
constexpr size_t kHeaderSize = 16;
constexpr size_t kRecordFixed = 10;  // tag, two length bytes, size word

// makeKey cuts with this same limit, so a 70-byte name is stored as its first 64 bytes and is
// still found by the full text. Null counts as empty.
size_t CutLength(const char* text) { return text ? strnlen(text, kDataStoreTextMax) : 0; }

void CopyCut(char (&out)[kDataStoreTextMax + 1], const char* text) {
  std::memset(out, 0, sizeof(out));
  if (text) std::memcpy(out, text, CutLength(text));
}

void PutU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would not fit.
uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Must match byte for byte what serialize writes, since the blob is allocated from this sum. Group
// "a", name "b" and 3 data bytes give 10 + 1 + 1 + 3 = 15.
size_t RecordSize(const DataStoreEntry* e) {
  return kRecordFixed + std::strlen(e->group) + std::strlen(e->name) + e->size;
}

}  // namespace

CDataStore::CDataStore() { setGroup(nullptr); }

CDataStore::~CDataStore() { freePool(); }

void CDataStore::freePool() {
  for (DataStorePoolBlock* block : pool_) {
    std::free(block->bytes);
    delete block;
  }
  pool_.clear();
}

// The lists go first because their pointers lead into the pool. The selected group's text is kept,
// so later puts still use it.
void CDataStore::clear() {
  all_.clear();
  current_.clear();
  freePool();
}

// Null selects all entries and leaves the group text empty, so a following put stores under the
// empty group. Otherwise the formatted text is cut to 64 bytes and the selected list is rebuilt in
// insertion order, which keeps the first of two duplicates first.
void CDataStore::setGroup(const char* format, ...) {
  std::memset(group_, 0, sizeof(group_));
  if (!format) {
    current_ = all_;
    return;
  }
  va_list args;
  va_start(args, format);
  std::vsnprintf(group_, sizeof(group_), format, args);
  va_end(args);
  current_.clear();
  for (DataStoreEntry* e : all_)
    if (std::strcmp(e->group, group_) == 0) current_.push_back(e);
}

// Nothing is mixed in between the two texts: group "a" with name "b" gives 5381 * 33 + 97 =
// 177670, then 177670 * 33 + 98 = 5863208, the same as an empty group with name "ab". Bytes from
// 0x80 up count as negative, whatever the platform's char is. The key is not part of the blob;
// parse computes it anew.
uint64_t CDataStore::makeKey(const char* group, const char* name) {
  uint64_t h = 5381;
  auto mix = [&h](const char* text) {
    const size_t n = CutLength(text);
    for (size_t i = 0; i < n; ++i) h = h * 33 + uint64_t(int64_t(static_cast<signed char>(text[i])));
  };
  mix(group);
  mix(name);
  return h;
}

// First fit over all blocks, so room left in an older block is still used. A request above the
// usual block size gets a block of exactly its own size.
DataStorePoolBlock* CDataStore::findPoolBlock(size_t request) {
  for (DataStorePoolBlock* block : pool_)
    if (block->free >= request) return block;
  const size_t capacity = request > kPoolBlockSize ? request : kPoolBlockSize;
  if (capacity > UINT32_MAX) return nullptr;
  // Zeroed memory matters to reserve: no stretch of a block is handed out twice, so reserved bytes
  // read as zero until the caller fills them.
  auto* bytes = static_cast<unsigned char*>(std::calloc(capacity, 1));
  if (!bytes) return nullptr;
  auto* block = new DataStorePoolBlock{0, uint32_t(capacity), uint32_t(capacity), bytes};
  pool_.push_back(block);
  return block;
}

void* CDataStore::allocate(size_t bytes) {
  // Requests are rounded to the next multiple of 16 above them (a multiple
  // of 16 gets 16 more), which keeps every allocation 16-byte aligned.
  if (bytes > SIZE_MAX - 16) return nullptr;
  const size_t request = (bytes / 16 + 1) * 16;
  DataStorePoolBlock* block = findPoolBlock(request);
  if (!block) return nullptr;
  unsigned char* at = block->bytes + block->used;
  // used + free stays equal to capacity; findPoolBlock has already made sure that free covers the
  // request.
  block->used += uint32_t(request);
  block->free -= uint32_t(request);
  return at;
}

// Header and data share one allocation, so an entry is released only with its whole pool. No
// destructor runs, so DataStoreEntry must stay a plain record. Null data leaves the bytes zero.
DataStoreEntry* CDataStore::putInGroup(const char* group, const char* name, const void* data, uint32_t size) {
  void* memory = allocate(sizeof(DataStoreEntry) + size_t(size));
  if (!memory) return nullptr;
  auto* entry = static_cast<DataStoreEntry*>(memory);
  std::memset(entry, 0, sizeof(DataStoreEntry));
  CopyCut(entry->group, group);
  CopyCut(entry->name, name);
  entry->key = makeKey(entry->group, entry->name);
  entry->size = size;
  entry->data = reinterpret_cast<unsigned char*>(entry + 1);
  if (data && size) std::memcpy(entry->data, data, size);
  all_.push_back(entry);
  // Done whatever group was passed, so after parse the selected list holds every entry read.
  current_.push_back(entry);
  return entry;
}

void CDataStore::put(const char* name, const void* data, uint32_t size) { putInGroup(group_, name, data, size); }

void* CDataStore::reserve(const char* name, uint32_t size) {
  DataStoreEntry* e = putInGroup(group_, name, nullptr, size);
  return e ? e->data : nullptr;
}

DataStoreEntry* CDataStore::findByKey(uint64_t key) const {
  for (DataStoreEntry* e : current_)
    if (e->key == key) return e;
  return nullptr;
}

bool CDataStore::has(const char* name) const { return findByKey(makeKey(group_, name)) != nullptr; }

// A stored entry of size 0 gives a non-null pointer with size 0; a missing one gives null and 0.
void CDataStore::get(const char* name, const void*& data, uint32_t& size) const {
  data = nullptr;
  size = 0;
  if (const DataStoreEntry* e = findByKey(makeKey(group_, name))) {
    data = e->data;
    size = e->size;
  }
}

void CDataStore::get(const char* name, void** data, uint32_t* size) const {
  const void* d = nullptr;
  uint32_t s = 0;
  get(name, d, s);
  if (data) *data = const_cast<void*>(d);
  if (size) *size = s;
}

void CDataStore::get(const char* name, const void** data, uint32_t* size) const {
  get(name, const_cast<void**>(data), size);
}

// Only the first entry with the key is compared; a later duplicate of the right size is not tried.
DataStoreEntry* CDataStore::findInGroup(const char* group, const char* name, uint32_t size) const {
  DataStoreEntry* e = findByKey(makeKey(group, name));
  return (e && e->size == size) ? e : nullptr;
}

// The blob is not an entry, so it never becomes part of a later blob. Each call takes fresh pool
// space, which leaves earlier blobs intact.
void CDataStore::serialize(const unsigned char*& blob, uint32_t& length) {
  blob = nullptr;
  length = 0;
  uint64_t payload = 0;
  for (const DataStoreEntry* e : all_) payload += RecordSize(e);
  // The total must fit the 32-bit length fields. The sum is kept in 64 bits so that this test sees
  // the true value.
  if (payload > UINT32_MAX - kHeaderSize) return;
  const size_t total = size_t(payload) + kHeaderSize;
  auto* out = static_cast<unsigned char*>(allocate(total));
  if (!out) return;

  std::memcpy(out, kHeaderTag, 4);
  PutU32(out + 4, 8);
  PutU32(out + 8, 0);
  PutU32(out + 12, uint32_t(payload));
  unsigned char* p = out + kHeaderSize;
  for (const DataStoreEntry* e : all_) {
    const size_t g = std::strlen(e->group), n = std::strlen(e->name);
    std::memcpy(p, kRecordTag, 4);
    p[4] = static_cast<unsigned char>(g);
    std::memcpy(p + 5, e->group, g);
    p[5 + g] = static_cast<unsigned char>(n);
    std::memcpy(p + 6 + g, e->name, n);
    PutU32(p + 6 + g + n, e->size);
    if (e->size) std::memcpy(p + 10 + g + n, e->data, e->size);
    p += kRecordFixed + g + n + e->size;
  }
  // Comes last because it also covers the header words written above. The 15-byte record of the
  // example makes a blob of 31 bytes, of which 27 are scrambled.
  ApplyDataStoreScramble(out + 4, total - 4);
  blob = out;
  length = uint32_t(total);
}

void CDataStore::serialize(void** blob, uint32_t* length) {
  const unsigned char* b = nullptr;
  uint32_t l = 0;
  serialize(b, l);
  if (blob) *blob = const_cast<unsigned char*>(b);
  if (length) *length = l;
}

void CDataStore::serialize(const void** blob, uint32_t* length) { serialize(const_cast<void**>(blob), length); }

void CDataStore::parse(const void* blob, uint32_t length) {
  // Our own copy first: the blob may be one that this store returned.
  std::vector<unsigned char> copy;
  if (blob && length) {
    const auto* bytes = static_cast<const unsigned char*>(blob);
    copy.assign(bytes, bytes + length);
  }
  // From here on the store is empty, even when the blob is then refused. It must follow the copy,
  // because it frees the memory a blob of this store lives in.
  clear();
  if (copy.size() < kHeaderSize || std::memcmp(copy.data(), kHeaderTag, 4) != 0) return;
  ApplyDataStoreScramble(copy.data() + 4, copy.size() - 4);
  if (GetU32(&copy[4]) != 8 || GetU32(&copy[8]) != 0) return;

  const size_t payload = GetU32(&copy[12]);
  const size_t available = copy.size() - kHeaderSize;
  // A payload length larger than the blob is cut to what is there; bytes behind a smaller one are
  // ignored.
  const size_t end = kHeaderSize + (payload < available ? payload : available);
  size_t pos = kHeaderSize;
  while (pos < end) {
    const unsigned char* r = copy.data() + pos;
    const size_t remain = end - pos;
    if (remain < kRecordFixed || std::memcmp(r, kRecordTag, 4) != 0) break;
    const size_t g = r[4];
    // The name's length byte sits at 5 + g, so it must lie inside the record before it is read.
    // The next check does the same for the size word.
    if (g > kDataStoreTextMax || 5 + g + 1 > remain) break;
    const size_t n = r[5 + g];
    if (n > kDataStoreTextMax || kRecordFixed + g + n > remain) break;
    const size_t s = GetU32(r + 6 + g + n);
    // Compared by subtraction, which cannot wrap since the previous check proved that remain is
    // large enough.
    if (s > remain - (kRecordFixed + g + n)) break;

    char group[kDataStoreTextMax + 1] = {};
    char name[kDataStoreTextMax + 1] = {};
    std::memcpy(group, r + 5, g);  // a zero byte inside ends the text early
    std::memcpy(name, r + 6 + g, n);
    if (!putInGroup(group, name, r + kRecordFixed + g + n, uint32_t(s))) break;
    // Advances by the stored lengths, not by the text lengths, so a zero byte inside a name does
    // not shift the next record.
    pos += kRecordFixed + g + n + s;
  }
}

}  // namespace Core
