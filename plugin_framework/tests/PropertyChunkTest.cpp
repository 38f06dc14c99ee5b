// The property manager and its parameter chunk: the layout byte for byte,
// the round trip, the reader's search for the header, the version window,
// key remapping, excluded ids, notifications around a load, and a table of
// crafted chunks that must be refused without touching any parameter.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/PropertyManager.h"

namespace {

using Framework::CPropertyManager;
using Framework::ParameterDefinition;
using Bytes = std::vector<uint8_t>;

// These tests pin the binary format that the property manager writes and reads, mostly by building
// the expected or damaged bytes by hand and comparing. The helpers below assemble a 48-byte header
// and 64-byte entries without using the manager's own code, so an error in the writer cannot hide
// in the expectation. A typical test fills a writer, takes its chunk through Chunk, perhaps
// patches fields at fixed offsets, feeds it to a separate reader and looks at the values. Readers
// start with values that differ from the chunk wherever a load or a refusal has to show.
ParameterDefinition Definition(const char* key, float min, float max, float value, bool visible = true, int id = 0) {
  ParameterDefinition d;
  d.key = key;
  d.name = key;
  d.min = min;
  d.max = max;
  d.initialValue = value;
  d.defaultValue = value;
  d.hostVisible = visible;
  d.id = id;
  return d;
}

// Three parameters: a gain, a hidden mode and a switch.
void AddSmallSet(CPropertyManager& m) {
  m.createParameter(Definition("Gain", -24, 24, 3.5f, true, 0));
  m.createParameter(Definition("Mode", 0, 3, 2, false, 1));
  m.createParameter(Definition("Freeze", 0, 1, 1, true, 2));
}

// Stores the lowest byte first whatever the machine's own byte order, so 0x1000 becomes 00 10 00
// 00. There is no bounds check: at + 4 must not exceed the size of b.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF32(Bytes& b, size_t at, float v) {
  // Copying the bits keeps the exact pattern, which the NaN and infinity cases further down rely
  // on.
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(b, at, bits);
}

// The key field is bytes 0 to 51 and the three floats follow at 52, 56 and 60. A key may have at
// most 51 characters here, so that a zero byte still ends it before the value.
Bytes Entry(const char* key, float value, float min, float max) {
  Bytes e(64, 0);
  std::memcpy(e.data(), key, std::strlen(key));
  PutF32(e, 52, value);
  PutF32(e, 56, min);
  PutF32(e, 60, max);
  return e;
}

// Bytes 4 to 19 stay zero, and the zero at byte 4 ends the name; the reader refuses a chunk
// without it. The entry size at 40 times the count at 44 has to equal the raw size, as in 64 * 3 =
// 192.
Bytes Header(uint32_t compressed, uint32_t stored, uint32_t raw, uint32_t count) {
  Bytes h(48, 0);
  std::memcpy(h.data(), "ppCh", 4);
  PutU32(h, 20, 48);
  PutU32(h, 24, 0x1000);
  PutU32(h, 28, compressed);
  PutU32(h, 32, stored);
  PutU32(h, 36, raw);
  PutU32(h, 40, 64);
  PutU32(h, 44, count);
  return h;
}

// Must mirror AddSmallSet in order and numbers, so change both together. Note the argument order:
// Entry takes the value before the range, Definition after it.
Bytes SmallSetEntries() {
  Bytes entries;
  for (const Bytes& e : {Entry("Gain", 3.5f, -24, 24), Entry("Mode", 2, 0, 3), Entry("Freeze", 1, 0, 1)})
    entries.insert(entries.end(), e.begin(), e.end());
  return entries;
}

// Returns a copy, so a test can patch the bytes or let the manager go. A length of zero or less
// gives an empty vector.
Bytes Chunk(CPropertyManager& m) {
  void* data = nullptr;
  const int length = m.getChunk(&data);
  if (length <= 0) return {};
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return Bytes(p, p + length);
}

// Goes by plain index, so hidden parameters are included.
std::vector<float> Values(CPropertyManager& m) {
  std::vector<float> v;
  for (int i = 0; i < m.getParameterCount(); ++i) v.push_back(m.getParameter(i)->getValue());
  return v;
}

TEST(PropertyChunk, UncompressedLayoutByteForByte) {
  CPropertyManager m;
  m.compress = false;
  AddSmallSet(m);
  Bytes expected = Header(0, 192, 192, 3);
  const Bytes entries = SmallSetEntries();
  expected.insert(expected.end(), entries.begin(), entries.end());
  EXPECT_EQ(Chunk(m), expected);
}

TEST(PropertyChunk, CompressedLayoutIsOneLevelNineStream) {
  CPropertyManager m;
  AddSmallSet(m);
  const Bytes entries = SmallSetEntries();
  // compressBound gives the worst-case size. compress2 takes length as the capacity and overwrites
  // it with the bytes really used, hence the resize afterwards.
  Bytes deflated(compressBound(entries.size()));
  uLongf length = deflated.size();
  ASSERT_EQ(compress2(deflated.data(), &length, entries.data(), entries.size(), 9), Z_OK);
  deflated.resize(length);
  // Stored size is now the deflated length, while the raw size stays at 192. The streams match
  // byte for byte only if the manager deflates the same entries in one go at level 9.
  Bytes expected = Header(1, static_cast<uint32_t>(length), 192, 3);
  expected.insert(expected.end(), deflated.begin(), deflated.end());
  EXPECT_EQ(Chunk(m), expected);
}

TEST(PropertyChunk, EntriesThatDoNotShrinkAreStored) {
  // One entry of text that deflate cannot make smaller.
  CPropertyManager m;
  // The key has 50 characters with little repetition, so it fills the entry almost to the end of
  // its field and leaves deflate no long runs of zeros to shorten.
  m.createParameter(Definition("q8Zr1xKv0Lw7Pj2Nb6Hc3Ym9Td4Fs5Ug0Ea1Oi2Qe3Rw4Tz5Yx", -3.1e7f, 9.7e8f, 1.234567e8f));
  const Bytes chunk = Chunk(m);
  ASSERT_EQ(chunk.size(), 48u + 64u);
  EXPECT_EQ(chunk[28], 0);  // compressed: no
  CPropertyManager other;
  other.createParameter(Definition("q8Zr1xKv0Lw7Pj2Nb6Hc3Ym9Td4Fs5Ug0Ea1Oi2Qe3Rw4Tz5Yx", -3.1e7f, 9.7e8f, 0));
  // The last three arguments are the key index, the excluded ids and the remapper; -1, an empty
  // list and null switch them off.
  EXPECT_TRUE(other.readChunk(chunk.data(), static_cast<int>(chunk.size()), -1, {}, nullptr));
  EXPECT_EQ(other.getParameter(0)->getValue(), 1.234567e8f);
}

TEST(PropertyChunk, NothingToWriteGivesZeroAndKeepsTheOutput) {
  CPropertyManager m;
  // Any recognisable non-null address will do: if getChunk wrote even a null pointer, the
  // comparison below would fail.
  void* data = &m;
  EXPECT_EQ(m.getChunk(&data), 0);
  EXPECT_EQ(data, &m);
}

TEST(PropertyChunk, RoundTripClampsToTheReadersRanges) {
  for (bool compress : {true, false}) {
    CPropertyManager writer;
    writer.compress = compress;
    AddSmallSet(writer);
    // -20 is legal for the writer but lies below the reader's minimum of -12, so the load has to
    // clamp it.
    writer.getParameter(0)->setPlain(-20);
    writer.getParameter(2)->setPlain(0);
    const Bytes chunk = Chunk(writer);

    CPropertyManager reader;
    reader.createParameter(Definition("Gain", -12, 12, 0));  // narrower range
    reader.createParameter(Definition("Freeze", 0, 1, 1));
    reader.createParameter(Definition("Other", 0, 1, 0.25f));
    reader.setChunk(chunk.data(), static_cast<int>(chunk.size()), nullptr);
    // Matching goes by key and not by position: Freeze is third in the writer and second here.
    // Mode has no counterpart and is skipped, and Other has no entry and keeps 0.25.
    EXPECT_EQ(Values(reader), (std::vector<float>{-12, 0, 0.25f})) << compress;
  }
}

TEST(PropertyChunk, HeaderIsFoundBehindOtherBytes) {
  CPropertyManager writer;
  AddSmallSet(writer);
  writer.getParameter(0)->setPlain(7);
  const Bytes chunk = Chunk(writer);
  // The first four letters match but the fifth byte is x and not zero. The search must move on
  // from there and find the real header at offset 8.
  Bytes framed = {'p', 'p', 'C', 'h', 'x', 0, 0, 'z'};  // a near miss first
  framed.insert(framed.end(), chunk.begin(), chunk.end());
  CPropertyManager reader;
  AddSmallSet(reader);
  EXPECT_TRUE(reader.readChunk(framed.data(), static_cast<int>(framed.size()), -1, {}, nullptr));
  EXPECT_EQ(reader.getParameter(0)->getValue(), 7.0f);
}

TEST(PropertyChunk, VersionWindow) {
  CPropertyManager writer;
  writer.compress = false;
  AddSmallSet(writer);
  writer.getParameter(0)->setPlain(9);
  Bytes chunk = Chunk(writer);
  // Only the version field changes, from the 0x1000 that the writer puts there.
  PutU32(chunk, 24, 0x1000000);
  CPropertyManager reader;
  AddSmallSet(reader);
  EXPECT_FALSE(reader.readChunk(chunk.data(), static_cast<int>(chunk.size()), -1, {}, nullptr));
  EXPECT_EQ(reader.getParameter(0)->getValue(), 3.5f);
  // The same bytes load once the check is off, which proves that the version alone caused the
  // refusal.
  reader.checkVersion = false;
  EXPECT_TRUE(reader.readChunk(chunk.data(), static_cast<int>(chunk.size()), -1, {}, nullptr));
  EXPECT_EQ(reader.getParameter(0)->getValue(), 9.0f);
}

TEST(PropertyChunk, ManagerListsAndNumbersParameters) {
  CPropertyManager m;
  auto* a = m.createParameter(Definition("A", 0, 1, 0, true, 10));
  auto* hidden = m.createParameter(Definition("H", 0, 1, 0, false, 11));
  auto* b = m.createParameter(Definition("B", 0, 1, 0, true, 12));
  auto* c = m.createParameter(Definition("C", 0, 1, 0, true, 13));
  // An existing key wins: the first B comes back, the new range and id 99 are dropped, and the
  // count stays at 4.
  EXPECT_EQ(m.createParameter(Definition("B", 5, 6, 5, true, 99)), b);
  EXPECT_EQ(m.getParameterCount(), 4);
  // visibleIndex counts host-visible parameters only, so A, B and C get 0, 1 and 2 while H gets
  // -1. Host index 1 is therefore B, although plain index 1 is H.
  EXPECT_EQ(static_cast<Framework::ParameterProperty*>(c)->visibleIndex, 2);
  EXPECT_EQ(static_cast<Framework::ParameterProperty*>(hidden)->visibleIndex, -1);
  EXPECT_EQ(static_cast<Framework::ParameterProperty*>(a)->visibleIndex, 0);
  EXPECT_EQ(m.getHostParameterCount(), 3);
  EXPECT_EQ(m.getHostParameter(1), b);
  EXPECT_EQ(m.getParameter(1), hidden);
  EXPECT_EQ(m.getParameter(4), nullptr);
  EXPECT_EQ(m.getParameter(-1), nullptr);
  EXPECT_EQ(m.findParameterById(12), b);
  EXPECT_EQ(m.findParameterById(99), nullptr);

  // A parameter the manager does not own is listed all the same.
  Framework::ParameterProperty own;
  own.setKey("Own");
  m.addParameter(&own);
  EXPECT_EQ(own.visibleIndex, 3);
  EXPECT_EQ(m.getParameterCount(), 5);
}

TEST(PropertyChunk, KeysLongerThanAnEntryDoNotComeBack) {
  const std::string longKey(60, 'K');
  CPropertyManager writer;
  writer.compress = false;
  writer.createParameter(Definition(longKey.c_str(), 0, 10, 8));
  const Bytes chunk = Chunk(writer);
  // The entries start at offset 48. Building the string stops at the first zero byte, so this also
  // proves that the writer cuts the key to 51 characters and terminates it before the value.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()) + 48), longKey.substr(0, 51));
  CPropertyManager reader;
  reader.createParameter(Definition(longKey.c_str(), 0, 10, 1));
  reader.setChunk(chunk.data(), static_cast<int>(chunk.size()), nullptr);
  // The stored 51 characters do not equal the reader's 60, so nothing matches and the initial 1
  // remains.
  EXPECT_EQ(reader.getParameter(0)->getValue(), 1.0f);
}

TEST(PropertyChunk, KeyIndexExcludedIdsAndRemapper) {
  CPropertyManager writer;
  writer.compress = false;
  writer.createParameter(Definition("Band2Gain", 0, 10, 4));
  writer.createParameter(Definition("Band0Gain", 0, 10, 6));
  writer.createParameter(Definition("Level", 0, 10, 7));
  const Bytes chunk = Chunk(writer);

  CPropertyManager reader;
  reader.createParameter(Definition("Band2Gain", 0, 10, 0, true, 1));
  reader.createParameter(Definition("Band5Gain", 0, 10, 0, true, 2));
  reader.createParameter(Definition("Band0Gain", 0, 10, 0, true, 3));
  reader.createParameter(Definition("Level", 0, 10, 0, true, 4));
  // Key index 5 turns the entry Band2Gain into Band5Gain, which receives 4. Band0Gain keeps its
  // name, because a zero is not replaced, and receives 6. Level has the excluded id 4 and stays at
  // 0.
  EXPECT_TRUE(reader.readChunk(chunk.data(), static_cast<int>(chunk.size()), 5, {4}, nullptr));
  EXPECT_EQ(Values(reader), (std::vector<float>{0, 4, 6, 0}));

  struct Upper : Framework::ParameterKeyRemapper {
    const char* remapKey(const Framework::PropertyChunkEntry& entry) override {
      return std::strcmp(entry.key, "Level") == 0 ? "Band2Gain" : nullptr;
    }
  } remapper;
  CPropertyManager remapped;
  remapped.createParameter(Definition("Band2Gain", 0, 10, 0));
  remapped.createParameter(Definition("Level", 0, 10, 0));
  remapped.setChunk(chunk.data(), static_cast<int>(chunk.size()), &remapper);
  // Level comes last in the chunk and is redirected, so its 7 ends up in Band2Gain; the parameter
  // Level gets no entry and stays at 0.
  EXPECT_EQ(Values(remapped), (std::vector<float>{7, 0}));

  char out[255];
  const std::pair<const char*, const char*> keys[] = {
      {"Band2Gain", "Band5Gain"}, {"Band0Gain", "Band0Gain"}, {"Gain", "Gain"}, {"B12x", "B5x"}, {"7", "5"}};
  // A whole run of digits is replaced, so B12x becomes B5x. A zero stays, and a key without digits
  // is copied unchanged.
  for (const auto& [key, replaced] : keys) {
    Framework::ReplaceFirstNumber(key, 5, out);
    EXPECT_STREQ(out, replaced) << key;
  }
  // These 301 characters exceed the 255-byte output, so the result must still be terminated inside
  // the buffer.
  const std::string huge = "K" + std::string(300, '9');
  Framework::ReplaceFirstNumber(huge.c_str(), 123456, out);
  EXPECT_LT(std::strlen(out), 255u);
}

TEST(PropertyChunk, LoadIsSilentUntilResumeThenEveryListenerHearsOnce) {
  struct Counting : Framework::ParameterChangeListener {
    void parameterChanged(Framework::IPluginParameter* p) override { seen.push_back(p->getKey()); }
    std::vector<std::string> seen;
  } listener;
  CPropertyManager writer;
  AddSmallSet(writer);
  const Bytes chunk = Chunk(writer);
  CPropertyManager m;
  AddSmallSet(m);
  for (int i = 0; i < m.getParameterCount(); ++i) m.getParameter(i)->addListener(&listener, false);
  m.suspendNotifications();
  m.resetToDefaults();
  // Reset and load both write each parameter, and the loaded values equal the ones already there.
  // One call per parameter is still expected, in list order, so notification does not depend on a
  // changed value.
  m.setChunk(chunk.data(), static_cast<int>(chunk.size()), nullptr);
  EXPECT_TRUE(listener.seen.empty());
  m.resumeNotifications();
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"Gain", "Mode", "Freeze"}));
}

// Crafted chunks: each mutation of a valid chunk must be refused whole.
TEST(PropertyChunk, CraftedChunksAreRefusedAndChangeNothing) {
  CPropertyManager writer;
  AddSmallSet(writer);
  // All three values differ from those in AddSmallSet, so a parameter written before a refusal
  // would show.
  writer.getParameter(0)->setPlain(-1);
  writer.getParameter(1)->setPlain(0);
  writer.getParameter(2)->setPlain(0);
  writer.compress = false;
  const Bytes stored = Chunk(writer);
  writer.compress = true;
  const Bytes deflated = Chunk(writer);
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Case {
    const char* what;
    const Bytes* base;
    std::function<void(Bytes&)> mutate;
  };
  // Each mutation aims at one check and keeps other fields plausible. Stored size 193 is one byte
  // more than the 192 present. The NaN sits at 48 + 64 + 52 = 164, the value of the second entry,
  // so the valid first entry must not have been applied by the time it is found.
  const Case cases[] = {
      {"no name", &stored, [](Bytes& b) { b[0] = 'q'; }},
      {"name not terminated", &stored, [](Bytes& b) { b[4] = 'X'; }},
      {"stored size past the end", &stored, [](Bytes& b) { PutU32(b, 32, 193); }},
      {"stored size wraps", &stored, [](Bytes& b) { PutU32(b, 32, 0xFFFFFFFF); }},
      {"header size wraps", &deflated, [](Bytes& b) { PutU32(b, 20, 0xFFFFFFF0); }},
      {"stored shorter than raw", &stored, [](Bytes& b) { PutU32(b, 32, 128); }},
      {"raw size disagrees", &stored, [](Bytes& b) { PutU32(b, 36, 128); }},
      {"entry size times count wraps to raw size", &stored,
       [](Bytes& b) {
         // 64 * 0x04000000 is 2^32, which is 0 in 32 bits and would agree with the raw size of 0.
         PutU32(b, 36, 0);
         PutU32(b, 44, 0x04000000);
       }},
      {"huge count", &stored, [](Bytes& b) { PutU32(b, 44, 0xFFFFFFFF); }},
      {"huge raw size that agrees", &deflated,
       [](Bytes& b) {
         // Count times entry size gives exactly this raw size, so comparing the two is not enough
         // to refuse a claim of almost 2 GiB.
         PutU32(b, 36, 0x7FFFFFC0);
         PutU32(b, 44, 0x7FFFFFC0 / 64);
       }},
      {"count zero", &stored, [](Bytes& b) { PutU32(b, 44, 0); }},
      {"entry size below 56", &stored,
       [](Bytes& b) {
         // 48 * 4 is still 192, so the sizes agree; but the value at 52 to 55 would lie outside a
         // 48-byte entry.
         PutU32(b, 40, 48);
         PutU32(b, 44, 4);
       }},
      {"version above window", &stored, [](Bytes& b) { PutU32(b, 24, 0x1000000); }},
      {"negative version", &stored, [](Bytes& b) { PutU32(b, 24, 0x80000000); }},
      {"not a zlib stream", &deflated, [](Bytes& b) { b[48] ^= 0xFF; }},
      {"zlib stream cut", &deflated,
       [](Bytes& b) { b.resize(b.size() - 4), PutU32(b, 32, static_cast<uint32_t>(b.size() - 48)); }},
      {"inflates to less than raw", &deflated,
       [](Bytes& b) {
         // 4 * 64 = 256 is consistent in itself, but the stream yields only 192 bytes.
         PutU32(b, 36, 256);
         PutU32(b, 44, 4);
       }},
      {"NaN value", &stored, [nan](Bytes& b) { PutF32(b, 48 + 64 + 52, nan); }},
      {"infinite value", &stored, [](Bytes& b) { PutF32(b, 48 + 52, -INFINITY); }},
  };
  for (const Case& c : cases) {
    // Works on a copy, so mutations do not add up from case to case.
    Bytes chunk = *c.base;
    c.mutate(chunk);
    CPropertyManager reader;
    AddSmallSet(reader);
    const std::vector<float> before = Values(reader);
    EXPECT_FALSE(reader.readChunk(chunk.data(), static_cast<int>(chunk.size()), -1, {}, nullptr)) << c.what;
    EXPECT_EQ(Values(reader), before) << c.what;
  }
}

TEST(PropertyChunk, EveryCutOfAChunkIsRefused) {
  CPropertyManager writer;
  AddSmallSet(writer);
  writer.getParameter(0)->setPlain(-1);
  for (bool compress : {true, false}) {
    writer.compress = compress;
    const Bytes chunk = Chunk(writer);
    for (size_t length = 0; length < chunk.size(); ++length) {
      CPropertyManager reader;
      AddSmallSet(reader);
      // A buffer of exactly this length, so that a read past the cut leaves the allocation and
      // does not find the rest of the chunk.
      Bytes cut(chunk.begin(), chunk.begin() + static_cast<long>(length));
      EXPECT_FALSE(reader.readChunk(cut.empty() ? nullptr : cut.data(), static_cast<int>(length), -1, {}, nullptr))
          << length;
      EXPECT_EQ(reader.getParameter(0)->getValue(), 3.5f) << length;
    }
  }
  CPropertyManager reader;
  EXPECT_FALSE(reader.readChunk(nullptr, 100, -1, {}, nullptr));
  // The name only serves as a valid pointer; the negative length must be enough for a refusal.
  EXPECT_FALSE(reader.readChunk(writer.name, -5, -1, {}, nullptr));
}

TEST(PropertyChunk, RandomAndMutatedBytesNeverCrash) {
  CPropertyManager writer;
  AddSmallSet(writer);
  const Bytes chunk = Chunk(writer);
  // A fixed seed gives the same byte sequences on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    Bytes data = chunk;
    if (round % 3 == 0) {
      data.resize(random() % 400);
      for (uint8_t& b : data) b = static_cast<uint8_t>(random());
      // Five bytes include the terminating zero, so the search accepts the name and the random
      // fields behind it get read.
      if (data.size() >= 5) std::memcpy(data.data(), "ppCh", 5);
    } else {
      for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
        data[random() % data.size()] = static_cast<uint8_t>(random());
    }
    CPropertyManager reader;
    AddSmallSet(reader);
    // The result is ignored, since a changed byte can leave a chunk that is still valid. What
    // counts is that no NaN or infinity gets into a parameter.
    reader.readChunk(data.empty() ? nullptr : data.data(), static_cast<int>(data.size()), -1, {}, nullptr);
    for (float v : Values(reader)) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace
