/*
 * Checks the pack writer and the pack reader, both against each other and against a layout spelled
 * out by hand. Well-formed packs come from the writer through BuildPack; packs with false lengths,
 * offsets or damaged bytes come from RawPack, which fills the header and directory fields itself.
 * The reader is called through static functions, so the open pack and the buffers it hands out are
 * shared state: a test opens a pack, looks items up, and the fixture closes it afterwards. A count
 * of -1 means nothing is open, while a refused pack counts as open with 0 items.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/ResourceArchive.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

using namespace ResourceFormat;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Deflate(const Bytes& in) {
  // n goes in as the buffer's capacity and comes back as the number of bytes written, hence the
  // resize at the end. compressBound gives the worst case, so even data that does not shrink fits.
  uLongf n = compressBound(uLong(in.size()));
  Bytes out(n);
  // Level 9 makes the stream begin with 0x78 0xDA, the two bytes the layout test expects from the
  // writer.
  compress2(out.data(), &n, in.data(), uLong(in.size()), 9);
  out.resize(n);
  return out;
}

// uncompress fails when the output does not fit in capacity, so callers pass more than they expect
// and then compare the size: with 300 expected and 320 allowed, a stream that is slightly too long
// shows up as a wrong size.
Bytes Inflate(const uint8_t* p, size_t n, size_t capacity) {
  Bytes out(capacity);
  uLongf got = capacity;
  EXPECT_EQ(uncompress(out.data(), &got, p, uLong(n)), Z_OK);
  out.resize(got);
  return out;
}

Bytes BuildPack(const std::vector<ResourcePackWriter::Item>& items) {
  Bytes pack;
  std::string error;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns one. After a failure the test goes on with whatever pack holds.
  EXPECT_TRUE(ResourcePackWriter::Build(items, pack, error)) << error;
  return pack;
}

// One raw directory record for hand-made packs.
struct RawRecord {
  std::string name;
  // For an uncompressed item this is also the number of bytes it takes up in the data area.
  uint32_t unpacked;
  // -1 marks an item that is scrambled but not compressed; a positive value is the length of its
  // zlib stream.
  int32_t stored;
  // Counted from the start of the data area, not from the start of the pack.
  uint32_t offset;
  // When false, all 256 name bytes become 'x' with no zero among them, and name is not used.
  bool terminate = true;
};

// A pack laid out by hand, so that single fields can be made hostile.
struct RawPack {
  std::vector<RawRecord> records;
  Bytes data;
  // The position of the directory header, as claimed by the file header. build() puts that header
  // at byte 20 whatever d says, so another value only makes the claim false.
  uint32_t d = 20;
  // The overrides are 64 bits wide so that -1 can mean "not set" while each 32-bit value, up to
  // 0xFFFFFFFF, can still be written.
  int64_t dataOffset = -1;  // -1: right after the directory stream
  int64_t dirLength = -1;   // -1: 268 x records
  int64_t compLength = -1;  // -1: the stream's length
  int64_t count = -1;       // -1: number of records
  bool damageDirectory = false;

  // Lays out a 20-byte file header, a 20-byte directory header, the deflated records and then the
  // data. The real sizes decide where the bytes go; the overrides change only the numbers written
  // in the header, so a pack can lie about itself.
  Bytes build() const {
    // The zero fill also supplies the terminator, since the name is copied without one. A name
    // must therefore stay below 256 bytes, or it would run into the unpacked length.
    Bytes dir(records.size() * kEntrySize, 0);
    for (size_t i = 0; i < records.size(); ++i) {
      uint8_t* r = dir.data() + i * kEntrySize;
      const RawRecord& rec = records[i];
      if (rec.terminate) {
        std::memcpy(r, rec.name.data(), rec.name.size());
      } else {
        std::memset(r, 'x', 256);
      }
      WriteU32(r + 256, rec.unpacked);
      WriteU32(r + 260, uint32_t(rec.stored));
      WriteU32(r + 264, rec.offset);
    }
    Bytes stream = Deflate(dir);
    // Done after deflating, so the recorded compressed length stays right and only the contents
    // are bad. Byte 2 is the first one after the two-byte zlib header.
    if (damageDirectory) stream[stream.size() / 2] ^= 0xFF, stream[2] ^= 0x55;
    Bytes pack(20 + 20, 0);
    std::memcpy(pack.data(), kMagic, 12);
    WriteU32(pack.data() + 12, d);
    WriteU32(pack.data() + 16, kHeaderWord16);
    uint8_t* h = pack.data() + 20;
    // Measured from the directory header at byte 20, not from the start of the pack. With a stream
    // of 50 bytes the field holds 70 and the data begins at byte 90. The word at h + 0 stays zero.
    WriteU32(h + 4, uint32_t(dataOffset >= 0 ? dataOffset : int64_t(20 + stream.size())));
    WriteU32(h + 8, uint32_t(dirLength >= 0 ? dirLength : int64_t(dir.size())));
    WriteU32(h + 12, uint32_t(compLength >= 0 ? compLength : int64_t(stream.size())));
    WriteU32(h + 16, uint32_t(count >= 0 ? count : int64_t(records.size())));
    const size_t head = pack.size();
    pack.resize(head + stream.size() + data.size());
    std::memcpy(pack.data() + head, stream.data(), stream.size());
    // data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
    if (!data.empty()) std::memcpy(pack.data() + head + stream.size(), data.data(), data.size());
    return pack;
  }
};

// Works on a copy, so the caller's plain bytes stay available for comparison. The two keys
// alternate from the first byte, so an item placed behind others is scrambled on its own before it
// is appended.
Bytes Scrambled(Bytes b) {
  ScrambleResourceBytes(b.data(), b.size());
  return b;
}

class ResourceArchiveTest : public ::testing::Test {
 protected:
  // Runs after the test body has returned, when its local pack bytes are already destroyed. It
  // also runs after a failed ASSERT, so no open pack leaks into the next test.
  void TearDown() override { ResourceArchive::close(); }
};

}  // namespace

// The writer's output, checked field by field against the documented layout
// without going through the reader.
TEST(ResourcePackLayout, SmallPackByteForByte) {
  const Bytes hello = Text("hello");  // odd length: ends on an even position
  Bytes big(300, 'z');
  const Bytes pack = BuildPack({{"a/Hello.txt", hello, ResourcePackWriter::Storage::kStored},
                                {"big.bin", big, ResourcePackWriter::Storage::kCompressed}});

  // Fatal, because the header reads below index up to byte 39 without further checks.
  ASSERT_GE(pack.size(), 40u);
  EXPECT_EQ(0, std::memcmp(pack.data(), "RESOURCE2\0\0\0", 12));
  EXPECT_EQ(ReadU32(&pack[12]), 20u);
  EXPECT_EQ(ReadU32(&pack[16]), 0x2000u);
  const uint32_t dataOffset = ReadU32(&pack[24]);
  const uint32_t dirLength = ReadU32(&pack[28]);
  const uint32_t compLength = ReadU32(&pack[32]);
  EXPECT_EQ(ReadU32(&pack[36]), 2u);
  EXPECT_EQ(dirLength, 2 * 268u);
  EXPECT_EQ(dataOffset, 20 + compLength);
  EXPECT_EQ(pack[40], 0x78);
  EXPECT_EQ(pack[41], 0xDA);

  // The 100 spare bytes let a directory longer than its declared 536 bytes inflate and then fail
  // the size check.
  const Bytes records = Inflate(&pack[40], compLength, dirLength + 100);
  ASSERT_EQ(records.size(), dirLength);
  EXPECT_STREQ(reinterpret_cast<const char*>(&records[0]), "a/Hello.txt");
  EXPECT_EQ(ReadU32(&records[256]), 5u);
  EXPECT_EQ(int32_t(ReadU32(&records[260])), -1);
  EXPECT_EQ(ReadU32(&records[264]), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&records[268]), "big.bin");
  EXPECT_EQ(ReadU32(&records[268 + 256]), 300u);
  const uint32_t bigStored = ReadU32(&records[268 + 260]);
  // The sign tells the two storages apart: -1 above for the plain item, a positive stream length
  // here.
  EXPECT_GT(int32_t(bigStored), 0);
  // Items follow each other without padding: "hello" fills bytes 0 to 4, so the next one starts at
  // 5.
  EXPECT_EQ(ReadU32(&records[268 + 264]), 5u);

  const uint8_t* data = &pack[20 + dataOffset];
  const Bytes expectedStored = {uint8_t('h' ^ kScramble0), uint8_t('e' ^ kScramble1), uint8_t('l' ^ kScramble0),
                                uint8_t('l' ^ kScramble1), uint8_t('o' ^ kScramble0)};
  EXPECT_EQ(Bytes(data, data + 5), expectedStored);
  EXPECT_EQ(data[5], 0x78);
  EXPECT_EQ(data[6], 0xDA);
  EXPECT_EQ(Inflate(data + 5, bigStored, 320), big);
  // Nothing may follow the last item; the pack ends exactly where its stream does.
  EXPECT_EQ(pack.size(), 20 + dataOffset + 5 + bigStored);

  // Same items, same bytes.
  EXPECT_EQ(pack, BuildPack({{"a/Hello.txt", hello, ResourcePackWriter::Storage::kStored},
                             {"big.bin", big, ResourcePackWriter::Storage::kCompressed}}));
}

// The reader ignores ASCII case, so names differing only in case would hide one another. The name
// field holds 256 bytes including the terminator, which makes 255 characters the longest name.
TEST(ResourcePackLayout, WriterRefusesNamesTheReaderCouldNotTellApart) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"case-only duplicate", {"Background.png", "background.PNG"}},
      {"empty name", {""}},
      {"name of 256 characters", {std::string(256, 'n')}},
  };
  for (const Case& c : cases) {
    std::vector<ResourcePackWriter::Item> items;
    for (const std::string& n : c.names) items.push_back({n, Text("x")});
    Bytes pack;
    std::string error;
    EXPECT_FALSE(ResourcePackWriter::Build(items, pack, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(ResourceArchiveTest, FindsItemsIgnoringAsciiCaseAndUnpacksBothStorages) {
  Bytes png(1000);
  // 7 and 256 share no factor, so each run of 256 bytes contains every byte value, zero included.
  // A reader that stopped at a zero would be caught.
  for (size_t i = 0; i < png.size(); ++i) png[i] = uint8_t(i * 7);
  const Bytes pack = BuildPack({{"Background.png", png, ResourcePackWriter::Storage::kStored},
                                {"odd", Text("abc"), ResourcePackWriter::Storage::kStored},
                                {"empty", {}, ResourcePackWriter::Storage::kStored},
                                {"font.ttf", Bytes(5000, 9), ResourcePackWriter::Storage::kCompressed}});
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  EXPECT_EQ(ResourceArchive::count(), 4);

  for (const char* name : {"Background.png", "background.png", "BACKGROUND.PNG", "Background.PNG"}) {
    // Starts with a wrong value, so that a find which forgot to set the length could not pass.
    uint32_t length = 77;
    void* item = ResourceArchive::find(name, length);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(item), static_cast<uint8_t*>(item) + length), png) << name;
    EXPECT_TRUE(ResourceArchive::contains(name));
    ResourceArchive::release(item);
  }
  uint32_t length = 0;
  auto* odd = static_cast<uint8_t*>(ResourceArchive::find("ODD", length));
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(Bytes(odd, odd + length), Text("abc"));

  // An empty item still gets a non-null pointer. That alone separates it from a missing one, which
  // also reports length 0.
  length = 5;
  EXPECT_NE(ResourceArchive::find("empty", length), nullptr);
  EXPECT_EQ(length, 0u);

  auto* font = static_cast<uint8_t*>(ResourceArchive::find("font.ttf", length));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Bytes(font, font + length), Bytes(5000, 9));

  length = 5;
  EXPECT_EQ(ResourceArchive::find("Background.pn", length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(ResourceArchive::contains("Background.pn"));
  EXPECT_FALSE(ResourceArchive::contains("Background.png\xC3"));
  // Only ASCII letters fold: a byte that differs by 0x20 elsewhere does not.
  EXPECT_FALSE(ResourceArchive::contains("Background\x0Epng"));
}

TEST_F(ResourceArchiveTest, EveryFindHandsOutItsOwnBufferAndReleaseIsForgiving) {
  const Bytes pack = BuildPack({{"x", Text("payload")}});
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  uint32_t a = 0, b = 0;
  void* first = ResourceArchive::find("x", a);
  void* second = ResourceArchive::find("x", b);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ResourceArchive::release(first);
  // No find runs between the two releases: the allocator could reuse the address, and the second
  // call would then free a live buffer.
  ResourceArchive::release(first);  // twice: ignored
  int local = 0;
  ResourceArchive::release(&local);  // never handed out: ignored
  ResourceArchive::release(nullptr);
  // second is freed by close (the sanitizer build reports a leak otherwise).
}

TEST_F(ResourceArchiveTest, RecordsAndCounts) {
  EXPECT_EQ(ResourceArchive::count(), -1);
  EXPECT_EQ(ResourceArchive::entryAt(0), nullptr);
  uint32_t length = 42;
  EXPECT_EQ(ResourceArchive::find("x", length), nullptr);
  // With no pack open, find leaves the length untouched, whereas a miss in an open pack sets it to
  // 0.
  EXPECT_EQ(length, 42u);
  EXPECT_FALSE(ResourceArchive::contains("x"));

  RawPack raw;
  // Made by hand because the writer refuses two names that differ only in case.
  raw.records = {{"first", 1, -1, 0}, {"FIRST", 1, -1, 1}};
  raw.data = Scrambled({'1', '2'});
  const Bytes pack = raw.build();
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  ASSERT_EQ(ResourceArchive::count(), 2);
  EXPECT_EQ(ResourceArchive::entryAt(-1), nullptr);
  EXPECT_EQ(ResourceArchive::entryAt(2), nullptr);
  EXPECT_STREQ(static_cast<const char*>(ResourceArchive::entryAt(1)), "FIRST");
  // Names equal but for case: the first record always wins.
  auto* item = static_cast<uint8_t*>(ResourceArchive::find("First", length));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item[0], '1');
  EXPECT_EQ(ResourceArchive::find(nullptr, length), nullptr);
}

TEST_F(ResourceArchiveTest, MagicDecidesTheReader) {
  RawPack raw;
  raw.records = {{"a", 1, -1, 0}};
  raw.data = Scrambled({'A'});
  Bytes pack = raw.build();
  // Replaces the '2' of the magic, so only the eight letters before it can select this reader.
  pack[8] = '7';  // any ninth byte: still read as this format
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  EXPECT_EQ(ResourceArchive::count(), 1);
  ResourceArchive::close();

  // The older format opens as an empty pack and leaves the caller's bytes alone.
  Bytes legacy(64, 0);
  std::memcpy(legacy.data(), "resource", 8);
  const Bytes before = legacy;
  ResourceArchive::open(legacy.data(), uint32_t(legacy.size()));
  // 0 and not -1: the pack counts as open, so a later find sets the length to 0.
  EXPECT_EQ(ResourceArchive::count(), 0);
  uint32_t length = 3;
  EXPECT_EQ(ResourceArchive::find("a", length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(legacy, before);
}

// Hostile packs: every one must open as an empty pack without reading outside
// the pack or the inflated directory (the sanitizer build checks the latter).
TEST_F(ResourceArchiveTest, HostilePacksOpenEmpty) {
  // Gives one item whose four data bytes end exactly at the end of the pack. Each case then spoils
  // only the fields it is about, so a refusal can be traced to them.
  auto base = [] {
    RawPack r;
    r.records = {{"item", 4, -1, 0}};
    r.data = Scrambled(Text("data"));
    return r;
  };
  struct Case {
    const char* what;
    RawPack pack;
  };
  std::vector<Case> cases;
  {
    auto r = base();
    // In 32 bits, 0xFFFFFFF0 + 20 is 4, which would look like a position inside the pack.
    r.d = 0xFFFFFFF0u;
    cases.push_back({"directory offset past the end (wraps in 32 bits)", r});
  }
  {
    auto r = base();
    r.compLength = 0xFFFFFFFFu;
    cases.push_back({"compressed length past the end", r});
  }
  {
    auto r = base();
    r.dataOffset = 0xFFFFFFF0u;
    cases.push_back({"data area past the end", r});
  }
  {
    auto r = base();
    // 0xFFFFFFFF + 100 becomes 99 in 32 bits, far too small a buffer for a directory claimed to be
    // that long.
    r.dirLength = 0xFFFFFFFFu;
    cases.push_back({"directory length that wraps the + 100", r});
  }
  {
    auto r = base();
    // Five records need 5 * 268 = 1340 bytes, but the directory declares 268.
    r.count = 5;
    cases.push_back({"count larger than the directory holds", r});
  }
  {
    auto r = base();
    r.count = 0x7FFFFFFF;
    r.dirLength = 0x7FFFFFFF;
    cases.push_back({"huge count", r});
  }
  {
    auto r = base();
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, so a 32-bit end check would accept this item.
    r.records[0].offset = 0xFFFFFFF0u;
    r.records[0].unpacked = 0x20;
    cases.push_back({"item offset + length wraps", r});
  }
  {
    auto r = base();
    r.records[0].unpacked = 5;
    cases.push_back({"stored item one byte past the end", r});
  }
  {
    auto r = base();
    r.records[0].stored = 0x7FFFFFFF;
    cases.push_back({"compressed item longer than the pack", r});
  }
  {
    auto r = base();
    r.records[0].stored = 4;
    // Here 0xFFFFFFFF + 20 would wrap to a 19-byte buffer. The stored length of 4 is within the
    // data, leaving the unpacked length as the false field.
    r.records[0].unpacked = 0xFFFFFFFFu;
    cases.push_back({"unpacked length that wraps the + 20", r});
  }
  {
    auto r = base();
    r.records[0].terminate = false;
    cases.push_back({"name without terminator", r});
  }
  {
    auto r = base();
    r.damageDirectory = true;
    cases.push_back({"damaged directory stream", r});
  }
  {
    auto r = base();
    // The single record inflates to 268 bytes, more than the 100 + 100 = 200 allowed.
    r.dirLength = 100;
    cases.push_back({"directory inflating beyond its length + 100", r});
  }
  for (Case& c : cases) {
    const Bytes pack = c.pack.build();
    ResourceArchive::open(pack.data(), uint32_t(pack.size()));
    EXPECT_EQ(ResourceArchive::count(), 0) << c.what;
    uint32_t length = 9;
    EXPECT_EQ(ResourceArchive::find("item", length), nullptr) << c.what;
    EXPECT_EQ(length, 0u) << c.what;
    EXPECT_FALSE(ResourceArchive::contains("item")) << c.what;
    ResourceArchive::close();
  }
}

TEST_F(ResourceArchiveTest, EveryCutOfAValidPackOpensEmpty) {
  const Bytes pack =
      BuildPack({{"one", Text("first item")}, {"two", Bytes(400, 3), ResourcePackWriter::Storage::kCompressed}});
  for (size_t cut = 0; cut < pack.size(); ++cut) {
    // A copy of exactly `cut` bytes, so that reading past it is caught.
    std::vector<uint8_t> part(pack.begin(), pack.begin() + long(cut));
    ResourceArchive::open(part.data(), uint32_t(part.size()));
    // At most 0 accepts both outcomes, -1 for nothing open and 0 for a refused pack. The full pack
    // is opened after the loop to show that the cuts alone caused the refusals.
    EXPECT_LE(ResourceArchive::count(), 0) << "cut at " << cut;
    ResourceArchive::close();
  }
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  EXPECT_EQ(ResourceArchive::count(), 2);
}

TEST_F(ResourceArchiveTest, DamagedCompressedItemIsAbsentNotTheWholePack) {
  const Bytes good = Deflate(Bytes(50, 1));
  Bytes damaged = good;
  damaged[good.size() / 2] ^= 0xFF;
  // The last byte belongs to the checksum that ends a zlib stream.
  damaged[good.size() - 1] ^= 0xFF;
  const Bytes tooBig = Deflate(Bytes(80, 2));  // claims 50: 80 > 50 + 20
  RawPack r;
  // The offsets add up the sizes of the items before, in the order the data is joined below. The
  // directory is sound, so all three records count, and a bad stream is noticed only when its item
  // is looked up.
  r.records = {{"damaged", 50, int32_t(damaged.size()), 0},
               {"tooBig", 50, int32_t(tooBig.size()), uint32_t(damaged.size())},
               {"fine", 4, -1, uint32_t(damaged.size() + tooBig.size())}};
  r.data = damaged;
  r.data.insert(r.data.end(), tooBig.begin(), tooBig.end());
  const Bytes fine = Scrambled(Text("fine"));
  r.data.insert(r.data.end(), fine.begin(), fine.end());
  const Bytes pack = r.build();
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  EXPECT_EQ(ResourceArchive::count(), 3);
  for (const char* name : {"damaged", "tooBig"}) {
    uint32_t length = 7;
    EXPECT_EQ(ResourceArchive::find(name, length), nullptr) << name;
    EXPECT_EQ(length, 0u) << name;
  }
  uint32_t length = 0;
  auto* item = static_cast<uint8_t*>(ResourceArchive::find("fine", length));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Bytes(item, item + length), Text("fine"));
}

TEST_F(ResourceArchiveTest, ReopeningWithoutCloseKeepsEarlierItemsValid) {
  const Bytes packA = BuildPack({{"a", Text("AAAA")}});
  const Bytes packB = BuildPack({{"b", Text("BBBB")}});
  ResourceArchive::open(packA.data(), uint32_t(packA.size()));
  uint32_t length = 0;
  auto* a = static_cast<uint8_t*>(ResourceArchive::find("a", length));
  ASSERT_NE(a, nullptr);
  // Opening a second pack replaces the directory but must not free buffers already handed out; a
  // stays owned by the archive until release or close.
  ResourceArchive::open(packB.data(), uint32_t(packB.size()));
  EXPECT_TRUE(ResourceArchive::contains("b"));
  EXPECT_FALSE(ResourceArchive::contains("a"));
  EXPECT_EQ(a[0], 'A');  // still readable until close
}
