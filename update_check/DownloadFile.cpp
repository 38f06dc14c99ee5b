#include "update_check/DownloadFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

namespace Update {
namespace {

constexpr int kMaxPartNumber = 100;  // "name.part", then "name.1.part" ... "name.99.part"
// The mark our parts carry: the name of the download they belong to.
constexpr const char* kPartMarker = "user.rizevoder.download";

// When this run began: a part last written before it cannot belong to a
// download of this run. Read from the clock that file times come from (the
// coarse real-time clock), so that a part written after it never looks older.
const timespec kRunStart = [] {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}();

bool SafeNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("._+ ()-").find(c) != std::string_view::npos;
}

std::string PartName(const std::string& finalPath, int n) {
  return n == 0 ? finalPath + ".part" : finalPath + "." + std::to_string(n) + ".part";
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the part at path when it is a part of ours that no download uses
// any more: a regular file of this user, carrying our mark for this
// download's name, last written before this run began, and not locked (a
// running download holds its part's lock until the part is committed or
// removed). Anything else stays.
void RemoveStalePart(const std::string& path, const std::string& downloadName) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  char mark[256];
  const ssize_t markLength = fgetxattr(fd, kPartMarker, mark, sizeof mark);
  const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                    Before(st.st_mtim, kRunStart) && markLength >= 0 &&
                    std::string_view(mark, size_t(markLength)) == downloadName;
  if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the file that was examined (not replaced meanwhile): remove it
    // while the lock keeps every other remover out.
    struct stat now {};
    if (lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) unlink(path.c_str());
  }
  close(fd);
}

// Renames without replacing an existing entry. renameat2 where the file
// system supports it, else a hard link (which also refuses to replace).
bool RenameNoReplace(const std::string& from, const std::string& to, bool& exists) {
  exists = false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) {
    exists = true;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  exists = errno == EEXIST;
  return false;
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

std::string SafeDownloadName(const std::string& urlPath) {
  std::string s = urlPath.substr(0, urlPath.find_first_of("?#"));
  const size_t slash = s.find_last_of('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  bool ok = !s.empty() && s.size() <= 200 && s != "." && s != ".." && s[0] != '.' && s[0] != '-';
  for (char c : s) ok = ok && SafeNameByte(c);
  return ok ? s : std::string(kFallbackDownloadName);
}

bool CPartFile::create(const std::string& finalPath) {
  discard();
  committed_.clear();
  if (finalPath.empty() || finalPath[0] != '/' || finalPath.back() == '/') return false;
  final_ = finalPath;
  // Parts that earlier runs of ours left behind (a host killed during a
  // download) go first, so that they do not pile up beside the download.
  const std::string name = BaseName(finalPath);
  for (int n = 0; n < kMaxPartNumber; ++n) RemoveStalePart(PartName(finalPath, n), name);
  // Any other part is not ours to reuse: take the next name.
  for (int n = 0; n < kMaxPartNumber && fd_ < 0; ++n) {
    part_ = PartName(finalPath, n);
    fd_ = open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // Held until the part is committed or removed: a locked part is never
    // taken for a stale one. The mark comes after the lock, so that a part
    // with our mark is locked for as long as its download runs.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      close(fd_);
      fd_ = -1;
      unlink(part_.c_str());
      continue;
    }
    fsetxattr(fd_, kPartMarker, name.data(), name.size(), 0);  // unmarked (no support): never removed by us
  }
  return fd_ >= 0;
}

bool CPartFile::write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool CPartFile::commit() {
  if (fd_ < 0) return false;
  // The part stays open, and so locked, until it has its final name.
  fremovexattr(fd_, kPartMarker);
  if (fsync(fd_) != 0) {
    discard();
    return false;
  }
  // "name.ext" -> "name (n).ext"; a name without a dot gets " (n)" at its end.
  const size_t slash = final_.rfind('/');
  size_t dot = final_.rfind('.');
  if (dot == std::string::npos || dot <= slash + 1) dot = final_.size();
  for (int n = 0; n < 1000; ++n) {
    const std::string target =
        n == 0 ? final_ : final_.substr(0, dot) + " (" + std::to_string(n) + ")" + final_.substr(dot);
    bool exists = false;
    if (RenameNoReplace(part_, target, exists)) {
      const bool closed = close(fd_) == 0;
      fd_ = -1;
      if (!closed) {
        unlink(target.c_str());  // a byte may not have reached the disk
        return false;
      }
      SyncFolderOf(target);
      committed_ = target;
      return true;
    }
    if (!exists) break;
  }
  discard();
  return false;
}

void CPartFile::discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(part_.c_str());
}

}  // namespace Update
