/*
 * Splits, joins and converts path texts, and reads and writes whole files. The splitting calls
 * share one routine that returns views into the caller's path, and the copies into output buffers
 * are bounded there. Results without a caller's buffer go to per-thread buffers, a separate one
 * for each kind, so a folder result survives a following extension call. Writing builds a
 * temporary file beside the target and renames it into place as its last step.
 */
#include "core/PathHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Core {
namespace {

// Room for any path the system accepts (PATH_MAX with its terminator); a
// title is one name, at most NAME_MAX bytes.
thread_local char tFolderResult[PATH_MAX];
thread_local char tTitleResult[NAME_MAX + 1];
thread_local char tExtensionResult[PATH_MAX];
thread_local char tSlashResult[PATH_MAX];

// Only a null buffer is replaced. A caller's buffer with capacity 0 stays chosen, and nothing is
// written to it.
OutText OrStatic(OutText out, char* fallback, size_t size) { return out.data ? out : OutText{fallback, size}; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Views into the path given to Split, valid only while that text lives. Joined in this order they
// give the whole path back, unless the drive was not asked for; then "X:" stays at the front of
// the folder or title.
struct PathParts {
  std::string_view drive, folder, title, extension;
};

// Scans backwards twice: first for the last dot behind the last separator, then for that
// separator. "C:/a.b/Kit.v2.wav" gives "C:", "/a.b/", "Kit.v2" and ".wav". A dot in a folder does
// not count: "a.b/Kit" has no extension. A name such as ".cfg" is all extension with an empty
// title.
PathParts Split(const char* path, bool wantDrive) {
  const std::string_view p(path ? path : "");
  PathParts parts;
  size_t rest = 0;
  if (wantDrive && p.size() >= 2 && p[1] == ':') {
    parts.drive = p.substr(0, 2);
    rest = 2;
  }
  // A colon after the drive is a file-name byte here, not a stream marker.
  const size_t nameEnd = p.size();
  size_t extStart = nameEnd;
  for (size_t i = nameEnd; i > rest; --i) {
    const char c = p[i - 1];
    if (IsSeparator(c)) break;
    if (c == '.') {
      extStart = i - 1;
      break;
    }
  }
  size_t titleStart = rest;
  for (size_t i = extStart; i > rest; --i) {
    if (IsSeparator(p[i - 1])) {
      titleStart = i;
      break;
    }
  }
  parts.extension = p.substr(extStart);
  parts.title = p.substr(titleStart, extStart - titleStart);
  parts.folder = p.substr(rest, titleStart - rest);
  return parts;
}

}  // namespace

int32_t FileSize(const char* path) {
  struct stat st {};
  if (!path || stat(path, &st) != 0) return -1;
  // Tested before the cast, since 2147483648 does not fit the result. A folder is not refused; it
  // gives the size the system reports for it.
  if (st.st_size < 0 || st.st_size > INT32_MAX) return -1;
  return int32_t(st.st_size);
}

bool FileExists(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0;
}

void CreateDirectoryPath(const char* path) {
  if (!path) return;
  const std::string work(path);
  // Parents come first because mkdir makes one level at a time. A file's path can be passed as it
  // is: "/x/y/f.txt" makes "/x/" and "/x/y/" and leaves the file name alone.
  for (size_t slash = work.find('/', 1); slash != std::string::npos; slash = work.find('/', slash + 1)) {
    // Every folder up to and including this '/' (the root is skipped).
    mkdir(work.substr(0, slash + 1).c_str(), 0777);  // an existing folder or a refusal is not looked at
  }
}

char* SplitPath(const char* path, OutText drive, OutText folder, OutText title, OutText extension) {
  const PathParts parts = Split(path, !drive.isNull());
  CopyTextOut(drive, parts.drive);
  CopyTextOut(title, parts.title);
  CopyTextOut(extension, parts.extension);
  return folder.isNull() ? nullptr : CopyTextOut(folder, parts.folder);
}

char* GetPathFolder(const char* path, OutText out) {
  out = OrStatic(out, tFolderResult, sizeof(tFolderResult));
  const PathParts parts = Split(path, true);
  char* end = CopyTextOut(out, parts.drive);
  // Continues on the drive's terminator with the room that is left. With 8 bytes and
  // "C:/Kits/a.wav", the drive takes 2, the folder gets 6 and is cut to "/Kits", giving "C:/Kits".
  // The terminator lies inside the buffer, so the subtraction cannot wrap.
  CopyTextOut(OutText{end, out.capacity - size_t(end - out.data)}, parts.folder);
  return out.data;
}

char* GetPathFileTitle(const char* path, OutText out) {
  out = OrStatic(out, tTitleResult, sizeof(tTitleResult));
  CopyTextOut(out, Split(path, true).title);
  return out.data;
}

char* GetPathExtension(const char* path, OutText out) {
  out = OrStatic(out, tExtensionResult, sizeof(tExtensionResult));
  CopyTextOut(out, Split(path, true).extension);
  return out.data;
}

// The dot belongs to the text: "wav" does not match "a.wav", ".WAV" does. An empty text matches a
// path without an extension.
bool PathHasExtension(const char* path, const char* extension) {
  if (!extension) return false;
  // Compared in place: the extension is never cut to a buffer first.
  const std::string_view own = Split(path, true).extension;
  if (own.size() != std::strlen(extension)) return false;
  for (size_t i = 0; i < own.size(); ++i) {
    char a = own[i], b = extension[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void AppendPathSlash(OutText path) {
  if (!path.data || path.capacity == 0) return;
  const size_t len = strnlen(path.data, path.capacity);
  // Both the slash and a new terminator must fit: capacity 5 takes "abc" to "abc/" but leaves
  // "abcd" as it is. A buffer without a terminator gives len equal to capacity and is left alone
  // too.
  if (len == 0 || len + 1 >= path.capacity || IsSeparator(path.data[len - 1])) return;
  path.data[len] = '/';
  path.data[len + 1] = 0;
}

// Case counts here. "C:\Kits\" in "C:/Kits/Bass/a.wav" matches at 0 and gives "Bass/a.wav". The
// result points into the caller's path, not into the copies; an empty folder gives the path
// itself.
const char* StripFolderPrefix(const char* folder, const char* path) {
  if (!folder || !path) return nullptr;
  std::string f(folder), p(path);
  for (char& c : f)
    if (c == '\\') c = '/';
  for (char& c : p)
    if (c == '\\') c = '/';
  // The folder may stand anywhere in the path; what follows it is the answer
  // (slash conversion keeps every byte where it was, so offsets carry over).
  const size_t match = p.find(f);
  if (match == std::string::npos) return nullptr;
  return path + match + f.size();
}

int WriteWholeFile(const char* path, const void* data, uint32_t size) {
  if (!path || !*path || (!data && size)) return -1;
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // The temporary file shares the target's folder so that the rename stays within one file
    // system. Process id and counter keep processes and threads apart; O_EXCL refuses a name left
    // by an earlier run, and the next number is tried.
    temp = std::string(path) + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0) return -1;

  bool ok = true;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // One write may take only part of the bytes, so the loop goes on from done. Size 0 skips it and
  // yields an empty file.
  for (uint32_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n > 0) {
      done += uint32_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ok = false;
    }
  }
  struct stat old {};
  if (ok && stat(path, &old) == 0) fchmod(fd, old.st_mode & 07777);  // keep the file's permissions
  // The bytes must be flushed before the rename, or a crash could leave the target's name on
  // incomplete data.
  ok = ok && fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even after an earlier
  // failure.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), path) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return -1;
  }
  return 0;
}

// The end of the file and a read error both leave the loop early and give -2; the buffer may then
// be partly filled. A longer file is no failure, its remaining bytes are just not read.
int ReadWholeFile(const char* path, void* buffer, uint32_t size) {
  if (!buffer) return 4;
  if (!path) return -1;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  auto* bytes = static_cast<unsigned char*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n > 0) {
      done += uint32_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fd);
  return done == size ? 0 : -2;
}

// Only one kind of slash changes; mode 2 turns "a\b/c" into "a/b/c". The loop keeps one element
// for the terminator, so capacity 1 gives an empty text.
char* ConvertPathSlashes(int mode, const char* source, OutText destination) {
  if (!source) return nullptr;
  destination = OrStatic(destination, tSlashResult, sizeof(tSlashResult));
  if (destination.capacity == 0) return destination.data;
  const char from = mode == 2 ? '\\' : '/';
  const char to = mode == 2 ? '/' : '\\';
  size_t i = 0;
  for (; i + 1 < destination.capacity && source[i]; ++i) {
    const char c = source[i];  // read before the write: source may be the destination
    destination.data[i] = c == from ? to : c;
  }
  destination.data[i] = 0;
  return destination.data;
}

// The pointer returned is the string's own text and is good only until the string changes.
const char* ConvertPathSlashesInString(int mode, std::string* text) {
  if (!text) return nullptr;
  // Converted in place, up to the first NUL and at most 2047 characters.
  text->resize(std::min(strnlen(text->c_str(), text->size()), size_t(2047)));
  const char from = mode == 2 ? '\\' : '/';
  const char to = mode == 2 ? '/' : '\\';
  for (char& c : *text)
    if (c == from) c = to;
  return text->c_str();
}

}  // namespace Core
