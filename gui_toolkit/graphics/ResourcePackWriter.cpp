/*
 * Packs named items into one in-memory image. A single pass over the items checks each one, fills
 * its fixed-size record and appends its bytes to a growing data area. The record table can be
 * compressed only after that pass, since it holds every item's offset. The headers come last
 * because they need the compressed table's size. The caller's pack is untouched until every check
 * has passed.
 */
#include "gui_toolkit/graphics/ResourcePackWriter.h"

#include <zlib.h>

#include <cstring>

#include "gui_toolkit/graphics/ResourceFormat.h"

using namespace ResourceFormat;

namespace ResourcePackWriter {

namespace {

bool Compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  // compressBound gives the worst-case size, so one call is enough; compress2 then sets length to
  // the real size and the buffer shrinks to it.
  uLongf length = compressBound(uLong(in.size()));
  out.resize(length);
  if (compress2(out.data(), &length, in.data(), uLong(in.size()), Z_BEST_COMPRESSION) != Z_OK) return false;
  out.resize(length);
  return true;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  return true;
}

}  // namespace

bool Build(const std::vector<Item>& items, std::vector<uint8_t>& pack, std::string& error) {
  if (items.size() > size_t(kMaxEntries)) {
    error = "too many items";
    return false;
  }
  // Zero filling ends each name: at most 255 bytes are copied into its 256-byte field.
  std::vector<uint8_t> records(items.size() * kEntrySize, 0);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.name.empty() || item.name.size() > kMaxNameLength || item.name.find('\0') != std::string::npos) {
      error = "bad item name '" + item.name + "'";
      return false;
    }
    for (size_t j = 0; j < i; ++j)
      if (SameIgnoringAsciiCase(items[j].name, item.name)) {
        error = "duplicate item name '" + item.name + "'";
        return false;
      }
    if (item.bytes.size() > kMaxItemLength) {
      error = "item '" + item.name + "' too large";
      return false;
    }
    std::vector<uint8_t> stream;
    bool compressed = false;
    if (item.storage != Storage::kStored) {
      if (!Compress(item.bytes, stream)) {
        error = "cannot compress '" + item.name + "'";
        return false;
      }
      // Under kAuto a tie stays stored, and so does an empty item, whose zlib stream is longer
      // than 0 bytes.
      compressed = item.storage == Storage::kCompressed || stream.size() < item.bytes.size();
    }
    uint8_t* rec = records.data() + i * kEntrySize;
    std::memcpy(rec, item.name.data(), item.name.size());
    WriteU32(rec + 256, uint32_t(item.bytes.size()));
    WriteU32(rec + 264, uint32_t(data.size()));
    if (compressed) {
      WriteU32(rec + 260, uint32_t(stream.size()));
      data.insert(data.end(), stream.begin(), stream.end());
    } else {
      // Any value <= 0 marks a stored item; its length is then unpackedLength.
      WriteU32(rec + 260, uint32_t(-1));
      const size_t at = data.size();
      data.insert(data.end(), item.bytes.begin(), item.bytes.end());
      // Scrambling starts at the item's own first byte, so the pattern doesn't depend on whether
      // its offset is odd or even.
      ScrambleResourceBytes(data.data() + at, item.bytes.size());
    }
    // Checked after each append, so the next record's offset fits in 32 bits.
    if (data.size() > 0xFFFFFFFFull - 4096) {
      error = "pack too large";
      return false;
    }
  }
  std::vector<uint8_t> directory;
  if (!Compress(records, directory)) {
    error = "cannot compress the directory";
    return false;
  }
  pack.assign(kFileHeaderSize + kDirectoryHeaderSize, 0);
  std::memcpy(pack.data(), kMagic, sizeof(kMagic));
  WriteU32(pack.data() + 12, uint32_t(kFileHeaderSize));
  WriteU32(pack.data() + 16, kHeaderWord16);
  uint8_t* dir = pack.data() + kFileHeaderSize;
  // Counted from the directory header, not the file start: a 100-byte stream gives 120, which is
  // pack byte 140.
  WriteU32(dir + 4, uint32_t(kDirectoryHeaderSize + directory.size()));
  WriteU32(dir + 8, uint32_t(records.size()));
  WriteU32(dir + 12, uint32_t(directory.size()));
  WriteU32(dir + 16, uint32_t(items.size()));
  pack.insert(pack.end(), directory.begin(), directory.end());
  pack.insert(pack.end(), data.begin(), data.end());
  return true;
}

}  // namespace ResourcePackWriter
