/*
 * Reads and writes files in one piece through C stdio and reports the outcome as a result code. A
 * successful load hands the caller a heap buffer that goes back through freeData. The header kind
 * refuses both directions. The counter helper at the end is independent of the file code.
 */
#include "plugin_framework/FileFormat.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <new>

namespace Framework {

CFileFormat CFileFormat::instance;
CFileFormatCppHeader CFileFormatCppHeader::instance;

int32_t CFileFormat::load(const char* path, void** data, int32_t* size) {
  if (!path || !data || !size) return kFileCouldNotOpen;
  FILE* file = std::fopen(path, "rb");
  if (!file) return kFileCouldNotOpen;
  struct stat info;
  // Directories and pipes are turned away because their size says nothing about what a read
  // returns, and a size above INT32_MAX would not fit the int32_t output.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > INT32_MAX) {
    std::fclose(file);
    return kFileIoError;
  }
  const size_t length = static_cast<size_t>(info.st_size);
  // One byte more so that an empty file still hands out a buffer.
  char* buffer = new (std::nothrow) char[length + 1];
  if (!buffer) {
    std::fclose(file);
    return kFileIoError;
  }
  const size_t got = length ? std::fread(buffer, 1, length, file) : 0;
  // A file that grew after the size was taken is read only up to that size.
  const bool closed = std::fclose(file) == 0;
  if (got != length || !closed) {
    delete[] buffer;
    return kFileIoError;
  }
  // The terminator is not counted: a 5-byte file gives a 6-byte buffer and size 5.
  buffer[length] = 0;
  *data = buffer;
  *size = static_cast<int32_t>(length);
  return kFileOk;
}

int32_t CFileFormat::save(const char* path, const void* data, int32_t size) {
  if (!path || size < 0 || (size > 0 && !data)) return kFileCouldNotOpen;
  FILE* file = std::fopen(path, "wb");
  if (!file) return kFileCouldNotOpen;
  const size_t length = static_cast<size_t>(size);
  const size_t written = length ? std::fwrite(data, 1, length, file) : 0;
  // fwrite may leave bytes in the stdio buffer, so a full disk can show up as late as fclose; both
  // results have to be good.
  const bool closed = std::fclose(file) == 0;
  return written == length && closed ? kFileOk : kFileIoError;
}

const char* CFileFormat::getDefaultExtension() { return ".none"; }

void CFileFormat::freeData(void* data) { delete[] static_cast<char*>(data); }

int32_t CFileFormatCppHeader::load(const char*, void**, int32_t*) { return kFileCouldNotOpen; }

int32_t CFileFormatCppHeader::save(const char*, const void*, int32_t) { return kFileCouldNotOpen; }

const char* CFileFormatCppHeader::getDefaultExtension() { return ".h"; }

}  // namespace Framework

int32_t AtomicDecrement(int32_t* counter) { return std::atomic_ref<int32_t>(*counter).fetch_sub(1); }
