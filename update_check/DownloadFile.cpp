#include "update_check/DownloadFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Update {
namespace {

bool SafeNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("._+ ()-", c);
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
  // A part left by an earlier process is not ours to reuse: take the next name.
  for (int n = 0; n < 100 && fd_ < 0; ++n) {
    part_ = n == 0 ? finalPath + ".part" : finalPath + "." + std::to_string(n) + ".part";
    fd_ = open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0 && errno != EEXIST) break;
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
  const bool synced = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    unlink(part_.c_str());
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
      SyncFolderOf(target);
      committed_ = target;
      return true;
    }
    if (!exists) break;
  }
  unlink(part_.c_str());
  return false;
}

void CPartFile::discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(part_.c_str());
}

}  // namespace Update
