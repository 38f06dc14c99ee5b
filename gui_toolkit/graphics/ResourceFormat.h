#pragma once
// The "RESOURCE2" pack layout, shared by the run-time reader
// (ResourceArchive.cpp) and the build-time writer (ResourcePackWriter.cpp,
// used by tools/pack). All numbers are little-endian.
//
//   offset 0   file header (20 bytes)
//              "RESOURCE2\0\0\0" | u32 D (directory offset) | u32 0x2000
//   offset D   directory header (20 bytes)
//              u32 unused | u32 data-area offset from D | u32 directory length
//              | u32 compressed length | i32 record count
//   D + 20     zlib stream inflating to count x Resource2Entry (268 bytes each)
//   D + data   items back to back: zlib streams, or stored bytes scrambled
//              with ScrambleResourceBytes
#include <cstddef>
#include <cstdint>
#include <cstring>

struct Resource2Entry {
  char name[256];           // zero-terminated, at most 255 characters
  uint32_t unpackedLength;  // item length once unpacked
  int32_t storedLength;     // > 0: zlib stream of that many bytes; <= 0: stored
  uint32_t offset;          // from the start of the data area
};
static_assert(sizeof(Resource2Entry) == 268, "directory record is 268 bytes");

namespace ResourceFormat {

constexpr size_t kFileHeaderSize = 20;
constexpr size_t kDirectoryHeaderSize = 20;
constexpr size_t kEntrySize = 268;
constexpr size_t kMaxNameLength = 255;
constexpr char kMagic[12] = {'R', 'E', 'S', 'O', 'U', 'R', 'C', 'E', '2', 0, 0, 0};
constexpr uint32_t kHeaderWord16 = 0x2000;
// The reader inflates a directory into its length + this many bytes and an
// item into its unpacked length + kItemSlack.
constexpr uint32_t kDirectorySlack = 100;
constexpr uint32_t kItemSlack = 20;

// Limits a hostile pack cannot push the reader past. The program's own packs
// hold 18 items of at most a few hundred kilobytes.
constexpr int32_t kMaxEntries = 4096;
constexpr uint32_t kMaxItemLength = 64u << 20;

// The fixed two-byte pattern of stored items: even positions (counted from the
// item's first byte) are combined with kScramble0, odd ones with kScramble1.
// Applying it twice gives the bytes back, so writer and reader share it.
constexpr uint8_t kScramble0 = 0xA5;
constexpr uint8_t kScramble1 = 0x3C;

inline void ScrambleResourceBytes(uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) data[i] ^= (i & 1) ? kScramble1 : kScramble0;
}

// Item names match ignoring the case of ASCII letters only (other bytes must
// be equal); the writer refuses names the reader could not tell apart.
inline char FoldAsciiCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace ResourceFormat
