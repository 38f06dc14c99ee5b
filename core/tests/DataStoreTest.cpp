/*
 * Checks that a store's entries survive serializing and parsing, and that parse copes with damaged
 * input. Some tests fill a store, serialize it and compare the bytes or read the entries back from
 * a second store. Others assemble blobs by hand with Record and Blob, damage them, scramble them
 * and count the entries that parse keeps. A blob is four plain magic bytes, then three 32-bit
 * words and the records, all scrambled, so the layout check removes the scramble first.
 */
#include "core/DataStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/DataStoreScramble.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Returns a copy, because the serialized bytes live in the store's own pool and would not outlast
// a later parse or the store itself.
Bytes Serialize(Core::CDataStore& store) {
  const unsigned char* blob = nullptr;
  uint32_t length = 0;
  store.serialize(blob, length);
  return Bytes(blob, blob + length);
}

Bytes Unscrambled(Bytes blob) {
  // The scramble starts after the four magic bytes, which stay readable. The size check also keeps
  // the subtraction from wrapping round on blobs shorter than that.
  if (blob.size() > 4) Core::ApplyDataStoreScramble(blob.data() + 4, blob.size() - 4);
  return blob;
}

// Applying the scramble twice gives the original bytes back, so one function serves both
// directions.
Bytes Scrambled(Bytes plain) { return Unscrambled(std::move(plain)); }

std::string Get(const Core::CDataStore& store, const char* name) {
  const void* data = nullptr;
  uint32_t size = 0;
  store.get(name, data, size);
  // A null pointer means the name was not found. The marker text keeps that case apart from an
  // entry that holds no bytes.
  return data ? std::string(static_cast<const char*>(data), size) : std::string("<absent>");
}

// A store holding three entries the way the processor saves its state.
void FillState(Core::CDataStore& store) {
  store.put("PP_DATA", "params", 6);
  const float frequency = 1000.0f;
  const int32_t page = 2;
  // Passing the store's current group makes these entries reachable through plain lookups such as
  // has, which take no group.
  store.putInGroup(store.group(), "PROJECTOR_FREQUENCY", &frequency, 4);
  store.putInGroup(store.group(), "EDITOR_ACTIVE_PAGE", &page, 4);
}

// The format is fixed for the life of saved states: an empty store, and the
// scramble of the header words, must not change.
TEST(DataStoreBlob, EmptyStoreIsSixteenFixedBytes) {
  Core::CDataStore store;
  const Bytes blob = Serialize(store);
  const Bytes golden = {'c', 'o', 'r', 'e', 0x15, 0x00, 0x87, 0x5A, 0x11, 0x89, 0xA0, 0xE7, 0x04, 0x19, 0x87, 0xF7};
  EXPECT_EQ(blob, golden);
}

TEST(DataStoreBlob, LayoutOfRecords) {
  Core::CDataStore store;
  store.put("AB", "xyz", 3);
  // Null data with a size of 2 still makes an entry. Its two bytes come out as zeros at the end of
  // the expected blob.
  store.putInGroup("G", "N", nullptr, 2);
  const Bytes plain = Unscrambled(Serialize(store));
  // The header is the magic, the words 8 and 0, and the payload length. Each record is a tag, a
  // length byte and text for the group, the same for the name, a little-endian data size and the
  // data. The first takes 4+1+1+2+4+3 = 15 bytes and the second 4+1+1+1+1+4+2 = 14, which gives
  // the 29 in the header.
  const Bytes expected = {
      'c', 'o', 'r', 'e', 8, 0,   0,   0,   0,   0,   0,   0,   29, 0,   0, 0,   's', 'u', 'b', 'c', 0, 2, 'A',
      'B', 3,   0,   0,   0, 'x', 'y', 'z', 's', 'u', 'b', 'c', 1,  'G', 1, 'N', 2,   0,   0,   0,   0, 0,
  };
  EXPECT_EQ(plain, expected);
}

TEST(DataStore, RoundTripKeepsEntriesAndFirstOfDuplicates) {
  Core::CDataStore store;
  FillState(store);
  // A second put under the same name adds an entry instead of replacing the first. Lookups return
  // the older one, yet both are serialized, hence the count of 4 below.
  store.put("PP_DATA", "second", 6);
  EXPECT_EQ(Get(store, "PP_DATA"), "params");

  const Bytes blob = Serialize(store);
  Core::CDataStore restored;
  restored.parse(blob.data(), uint32_t(blob.size()));
  EXPECT_EQ(restored.entryCount(), 4u);
  EXPECT_EQ(Get(restored, "PP_DATA"), "params");
  EXPECT_TRUE(restored.has("EDITOR_ACTIVE_PAGE"));
  Core::DataStoreEntry* page = restored.findInGroup(restored.group(), "EDITOR_ACTIVE_PAGE", 4);
  ASSERT_NE(page, nullptr);
  int32_t value = 0;
  std::memcpy(&value, page->data, 4);
  EXPECT_EQ(value, 2);
  // The size is part of the match: the entry holds 4 bytes, so asking for 8 finds nothing.
  EXPECT_EQ(restored.findInGroup(restored.group(), "EDITOR_ACTIVE_PAGE", 8), nullptr);
  EXPECT_EQ(Get(restored, "MISSING"), "<absent>");
  // Serializing the restored store must give identical bytes, which also proves that order and
  // duplicates were kept.
  EXPECT_EQ(Serialize(restored), blob);
}

TEST(DataStore, GetOfAbsentNameClearsOutputs) {
  Core::CDataStore store;
  // Both outputs start with values other than null and zero, so the test fails if get leaves them
  // untouched.
  const void* data = &store;
  uint32_t size = 99;
  store.get("nothing", data, size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

// Calls serialize directly, since the copy made by the Serialize helper would hide the overlap
// between parse's input and the store's own memory.
TEST(DataStore, OwnBlobCanBeParsedBack) {
  Core::CDataStore store;
  FillState(store);
  const unsigned char* blob = nullptr;
  uint32_t length = 0;
  store.serialize(blob, length);
  store.parse(blob, length);  // the blob lives in the pool that parse frees
  EXPECT_EQ(store.entryCount(), 3u);
  EXPECT_EQ(Get(store, "PP_DATA"), "params");
}

TEST(DataStore, NamesAreCutToSixtyFourBytes) {
  const std::string exact(64, 'n');
  // 64 bytes plus a 6-byte tail makes 70. Only the first 64 are stored, and lookups cut the name
  // they are given in the same way, so both the long and the cut form find the entry.
  const std::string longName = std::string(64, 'm') + "TAIL70";
  Core::CDataStore store;
  store.put(exact.c_str(), "a", 1);
  store.put(longName.c_str(), "b", 1);
  Core::CDataStore restored;
  const Bytes blob = Serialize(store);
  restored.parse(blob.data(), uint32_t(blob.size()));
  ASSERT_EQ(restored.entryCount(), 2u);
  EXPECT_EQ(std::string(restored.entries()[0]->name), exact);
  EXPECT_EQ(std::string(restored.entries()[1]->name), std::string(64, 'm'));
  EXPECT_EQ(Get(restored, longName.c_str()), "b");
  EXPECT_EQ(Get(restored, std::string(64, 'm').c_str()), "b");
}

TEST(DataStore, LargeEntriesGetPoolBlocksOfTheirOwn) {
  Core::CDataStore store;
  std::vector<unsigned char> big(600000, 7);
  store.put("a", big.data(), uint32_t(big.size()));
  EXPECT_EQ(store.poolBlockCount(), 1u);
  // The first block cannot hold 1,200,000 bytes, so the second entry opens another one.
  store.put("b", big.data(), uint32_t(big.size()));
  EXPECT_EQ(store.poolBlockCount(), 2u);
  // Ten bytes more than a standard block, so this request can only be met by a block made larger
  // for it.
  std::vector<unsigned char> huge(Core::CDataStore::kPoolBlockSize + 10, 9);
  void* reserved = store.reserve("c", uint32_t(huge.size()));
  ASSERT_NE(reserved, nullptr);
  // Reserved memory is handed out zeroed; the last byte is the one a short clear would miss.
  EXPECT_EQ(static_cast<unsigned char*>(reserved)[huge.size() - 1], 0);
  EXPECT_EQ(store.poolBlockCount(), 3u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(reserved) % 8, 0u);
}

TEST(DataStore, GroupSelectionFiltersLookups) {
  Core::CDataStore store;
  store.putInGroup("A", "x", "1", 1);
  store.putInGroup("B", "x", "2", 1);
  // The group is given as a printf-style format with arguments.
  store.setGroup("%s", "B");
  EXPECT_EQ(Get(store, "x"), "2");
  store.setGroup(nullptr);
  EXPECT_EQ(Get(store, "x"), "<absent>");  // key of ("", "x") is neither entry's
  // A lookup that names its group ignores the selected one.
  EXPECT_NE(store.findInGroup("A", "x", 1), nullptr);
}

struct HostileCase {
  const char* name;
  Bytes blob;  // unscrambled; the test scrambles it
  size_t entries;
};

// Builds one record with an empty group. It takes 10 bytes plus name and data, so Record("A", "1")
// is 12 bytes long. The name length has to fit in one byte.
Bytes Record(const std::string& name, const std::string& data) {
  Bytes r = {'s', 'u', 'b', 'c', 0, static_cast<unsigned char>(name.size())};
  r.reserve(r.size() + name.size() + 4 + data.size());
  r.insert(r.end(), name.begin(), name.end());
  const uint32_t s = uint32_t(data.size());
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<unsigned char>(s >> (8 * i)));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// Puts a header in front of the records. A negative payloadOverride writes the true payload
// length; the defaults 8 and 0 are the words that parse accepts.
Bytes Blob(const std::vector<Bytes>& records, int64_t payloadOverride = -1, uint32_t word4 = 8, uint32_t word8 = 0) {
  Bytes payload;
  for (const Bytes& r : records) payload.insert(payload.end(), r.begin(), r.end());
  const uint32_t p = payloadOverride >= 0 ? uint32_t(payloadOverride) : uint32_t(payload.size());
  Bytes b = {'c', 'o', 'r', 'e'};
  for (uint32_t w : {word4, word8, p})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(w >> (8 * i)));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// Outside input: damaged blobs yield the entries before the damage and never
// read past the end (run under ASan).
TEST(DataStoreParse, HostileBlobs) {
  const Bytes one = Record("A", "1"), two = Record("B", "22"), three = Record("C", "333");
  Bytes badTag = two;
  badTag[0] = 'x';
  Bytes longName = Record(std::string(65, 'n'), "x");
  Bytes sizePastEnd = Record("D", "4444");
  // The record is 15 bytes long with its size word at offsets 7 to 10, so this turns the size from
  // 4 into 255, far more than what is left.
  sizePastEnd[sizePastEnd.size() - 8] = 0xFF;  // low byte of the size word
  Bytes hugeSize = Record("E", "");
  // Sets the size to 0xFFFFFFFF. A bounds check that added it to an offset in 32 bits would wrap
  // round and let it pass.
  for (int i = 0; i < 4; ++i) hugeSize[hugeSize.size() - 1 - i] = 0xFF;
  Bytes zeroInName = Record("ab", "z");
  // Offsets 0 to 5 hold the tag and the two length bytes, so the name's second letter sits at
  // offset 7.
  zeroInName[7] = 0;  // name "a\0" -> "a"

  Bytes cutThird = Blob({one, two, three});
  // Removes two of the third record's three data bytes while the header still gives the full
  // payload length.
  cutThird.resize(cutThird.size() - 2);
  const std::vector<HostileCase> cases = {
      {"wrong magic",
       [] {
         Bytes b = Blob({Record("A", "1")});
         b[0] = 'C';
         return b;
       }(),
       0},
      {"word 4 not 8", Blob({one}, -1, 9, 0), 0},
      {"word 8 not 0", Blob({one}, -1, 8, 1), 0},
      {"shorter than a header", Bytes{'c', 'o', 'r', 'e', 8}, 0},
      {"cut inside the third record", cutThird, 2},
      {"bad tag ends the walk", Blob({one, badTag, three}), 1},
      {"name length above 64", Blob({one, longName, three}), 1},
      {"data size past the payload", Blob({one, two, sizePastEnd}), 2},
      {"data size near 4 GiB", Blob({one, hugeSize}), 1},
      {"payload word larger than the blob", Blob({one, two}, 100000), 2},
      {"payload word shorter than the records", Blob({one, two}, int64_t(one.size())), 1},
      {"zero byte ends the name", Blob({zeroInName}), 1},
  };
  for (const auto& c : cases) {
    const Bytes blob = Scrambled(c.blob);
    Core::CDataStore store;
    // An entry put in beforehand shows that parse empties the store even when it rejects the blob
    // at the header.
    store.put("stale", "x", 1);
    store.parse(blob.data(), uint32_t(blob.size()));
    EXPECT_EQ(store.entryCount(), c.entries) << c.name;
    EXPECT_FALSE(store.has("stale")) << c.name;
  }
  Core::CDataStore store;
  const Bytes blob = Scrambled(Blob({zeroInName}));
  store.parse(blob.data(), uint32_t(blob.size()));
  EXPECT_EQ(Get(store, "a"), "z");
}

// Every prefix of a valid blob parses to the records wholly inside it, and
// random damage never crashes.
TEST(DataStoreParse, EveryCutAndRandomDamage) {
  Core::CDataStore source;
  FillState(source);
  const Bytes blob = Serialize(source);
  // Offsets where each record ends: 39, 72 and 104. Each is the previous end plus 10 fixed bytes,
  // the name length and the data size. A cut at 38 keeps no entry, a cut at 39 keeps one.
  const size_t ends[3] = {16 + 10 + 7 + 6, 16 + 10 + 7 + 6 + 10 + 19 + 4, blob.size()};
  for (size_t cut = 0; cut <= blob.size(); ++cut) {
    Core::CDataStore store;
    store.parse(blob.data(), uint32_t(cut));
    size_t expected = 0;
    if (cut >= 16)
      for (size_t e : ends) expected += cut >= e ? 1 : 0;
    EXPECT_EQ(store.entryCount(), expected) << "cut at " << cut;
  }
  // The fixed seed repeats the same damage in each run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  for (int round = 0; round < 2000; ++round) {
    Bytes damaged = blob;
    const int flips = 1 + int(rng() % 4);
    // The damage starts at offset 4, so the magic stays valid and parse gets past its first check.
    // XOR with a value from 1 to 255 always changes the byte it hits.
    for (int f = 0; f < flips; ++f)
      damaged[4 + rng() % (damaged.size() - 4)] ^= static_cast<unsigned char>(1 + rng() % 255);
    Core::CDataStore store;
    store.parse(damaged.data(), uint32_t(damaged.size()));
    EXPECT_LE(store.entryCount(), 3u);
    for (const Core::DataStoreEntry* e : store.entries()) {
      EXPECT_LE(std::strlen(e->name), 64u);
      EXPECT_LE(e->size, damaged.size());
    }
  }
}

TEST(DataStoreParse, NullOrEmptyInputLeavesStoreEmpty) {
  Core::CDataStore store;
  store.put("x", "1", 1);
  store.parse(nullptr, 100);
  EXPECT_EQ(store.entryCount(), 0u);
  store.put("x", "1", 1);
  // The bytes begin with the right magic, but a length of 0 means none of them may be used.
  store.parse("core", 0);
  EXPECT_EQ(store.entryCount(), 0u);
}

}  // namespace
