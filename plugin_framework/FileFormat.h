// Framework::CFileFormat: a kind of file read and written as a whole. The preset
// file type derives from it. Framework::CFileFormatCppHeader is a second kind
// whose reading and writing do nothing.
//
// Results of load and save:
//   kFileOk            the whole file was read / written and closed
//   kFileCouldNotOpen  the file could not be opened (outputs untouched)
//   kFileIoError       opened, but a read or write came up short, the file
//                      is too large for a 32-bit size, memory ran out, or
//                      closing failed (outputs untouched)
//
// Threads: no lock; each call stands alone.
#pragma once

#include <cstdint>

namespace Framework {

inline constexpr int32_t kFileOk = 1;
inline constexpr int32_t kFileCouldNotOpen = 0;
inline constexpr int32_t kFileIoError = -1;

class CFileFormat {
 public:
  virtual ~CFileFormat() = default;
  // Reads the whole file into a new buffer (free it with freeData); an empty
  // file gives a buffer and size 0.
  virtual int32_t load(const char* path, void** data, int32_t* size);
  // Writes size bytes, replacing an existing file.
  virtual int32_t save(const char* path, const void* data, int32_t size);
  virtual const char* getDefaultExtension();
  virtual void freeData(void* data);

  static CFileFormat instance;
};

class CFileFormatCppHeader : public CFileFormat {
 public:
  int32_t load(const char* path, void** data, int32_t* size) override;
  int32_t save(const char* path, const void* data, int32_t size) override;
  const char* getDefaultExtension() override;

  static CFileFormatCppHeader instance;
};

}  // namespace Framework

// Subtracts one from the counter atomically and returns the value it had
// before (reference counts release their object when that was 1 or less).
int32_t AtomicDecrement(int32_t* counter);
