#pragma once
// Where and how a downloaded file lands on disk.
//
// SafeDownloadName: the last segment of a URL path, cut at '?' or '#', when
// it is made of [A-Za-z0-9._+ ()-] only (a NUL byte is none of them), does
// not start with '.' or '-', is not empty, "." or "..", and has at most 200
// bytes; otherwise the fixed kFallbackDownloadName. No other form of a name
// from outside reaches the file system.
//
// CPartFile: the bytes go to "<final>.part", created new (O_CREAT|O_EXCL|
// O_NOFOLLOW, mode 0644, never executable); when that name is taken, to
// "<final>.1.part", "<final>.2.part" ... up to 99. commit flushes it to disk
// and renames it to the final name without replacing anything: an existing
// "name.ext" makes it "name (1).ext", then "name (2).ext" and so on. Until
// commit nothing carries the final name; a part that is not committed is
// removed.
//
// A part is known to be ours by two things: from its creation until its
// commit or removal the download holds an advisory lock on it (flock), and
// it carries the extended attribute "user.rizevoder.download" with the
// download's file name. A part of the same name that a process left behind
// (a host killed during a download) is removed when the next download of
// that name starts, and only when it is a regular file of this user, marked
// for this name, last written before the current run began, and unlocked.
// Everything else of that name stays, and a file system without extended
// attributes keeps every part.
//
// Thread contract: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Update {

inline constexpr const char* kFallbackDownloadName = "update-download.bin";

std::string SafeDownloadName(const std::string& urlPath);

class CPartFile {
 public:
  CPartFile() = default;
  ~CPartFile() { discard(); }
  CPartFile(const CPartFile&) = delete;
  CPartFile& operator=(const CPartFile&) = delete;

  // finalPath must be absolute. False when the part cannot be created.
  bool create(const std::string& finalPath);
  bool write(const void* data, size_t size);
  // False (and the part removed) when a byte could not be put on disk or no
  // free name was found.
  bool commit();
  void discard();
  bool isOpen() const { return fd_ >= 0; }
  // The name the file got at commit.
  const std::string& committedPath() const { return committed_; }

 private:
  int fd_ = -1;
  std::string final_;
  std::string part_;
  std::string committed_;
};

}  // namespace Update
