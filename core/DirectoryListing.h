#pragma once
// Lists one folder, one entry per call to next().
//
// Names come back sorted without regard to ASCII case (ties in byte order),
// folders marked by a leading '/' ("/Bass"), "." and ".." included as "/."
// and "/..". Hidden entries (names starting with '.') and system entries
// (anything that is neither a file nor a folder: sockets, pipes, devices)
// are reported as an empty name unless their include bit is set (bit 0
// hidden, bit 1 system); callers skip empty names and call again.
//
// A null folder lists the current folder; an empty folder text lists
// nothing. A folder of any length the system accepts is listed. The record
// is built on its caller's stack and used by one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "core/OutBuffer.h"

namespace Core {

class DirectoryListing {
 public:
  static constexpr uint32_t kIncludeHidden = 1;
  static constexpr uint32_t kIncludeSystem = 2;

  DirectoryListing(const char* folder, bool create, uint32_t includeFlags);
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // False when no further entry exists or the folder cannot be read.
  bool next(OutText outName);
  void close();

  const char* pattern() const { return pattern_.c_str(); }

 private:
  struct Entry {
    std::string name;  // as reported: '/' prefix for folders, empty when hidden
  };

  std::string folder_;   // what is opened: the folder without a trailing separator
  std::string pattern_;  // folder + "/*", or "*" for the current folder
  uint32_t includeFlags_;
  bool valid_ = true;
  bool open_ = false;
  std::vector<Entry> entries_;
  size_t position_ = 0;
};

}  // namespace Core
