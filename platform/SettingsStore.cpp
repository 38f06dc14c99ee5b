/*
 * Maps key paths to files and reads or changes single entries in them. Both directions load the
 * whole file with ReadFile and turn it into an ordered list of pairs with Parse; a write changes
 * that list, escapes it into new text and replaces the file. Writers exclude each other with
 * FileLock, while readers take no lock and rely on the rename to show them a complete file. No
 * state is kept between calls except a counter for temporary names, so each read sees the file as
 * it is now.
 */
#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Platform {
namespace {

constexpr off_t kMaxFileSize = 1 << 20;

// Guards paths taken from the environment: a relative one would depend on the host's current
// folder. Null counts as not absolute.
bool IsAbsolute(const char* p) { return p && p[0] == '/'; }

// Gives the path below a configuration folder: "Software\A/B\..\C" becomes "A_B/_/C.conf". Empty
// segments from doubled or trailing backslashes vanish, and a key with nothing left gives
// "settings.conf".
std::string KeyFileSuffix(const char* keyPath) {
  std::vector<std::string> segments;
  std::string current;
  const std::string key(keyPath ? keyPath : "");
  for (size_t i = 0; i <= key.size(); ++i) {
    // Running one step past the end stores the last segment, which has no separator after it.
    if (i == key.size() || key[i] == '\\') {
      if (!current.empty()) segments.push_back(current);
      current.clear();
    } else {
      current.push_back(key[i] == '/' ? '_' : key[i]);  // a segment never leaves its folder
    }
  }
  if (!segments.empty() && strcasecmp(segments.front().c_str(), "Software") == 0) segments.erase(segments.begin());
  // assign, not operator=: g++ 12 with the address sanitizer at -O3 takes
  // that replace for an overlapping copy.
  for (std::string& s : segments)
    if (s == "." || s == "..") s.assign(1, '_');
  if (segments.empty()) return "settings.conf";
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) out += (i ? "/" : "") + segments[i];
  return out + ".conf";
}

// Appends to out without clearing it, so the caller can build the whole file in one string.
// ParseLine is the inverse; a new escape has to be added to both.
void Escape(const std::string& in, std::string& out) {
  for (char c : in) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '=': out += "\\="; break;
      case '#': out += "\\#"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
}

// Parses one line into name and value; false for comments and junk.
bool ParseLine(const std::string& line, std::string& name, std::string& value) {
  name.clear();
  value.clear();
  // Only a bare '#' starts a comment; a name that begins with one is stored as "\#" and gets past
  // this test.
  if (line.empty() || line[0] == '#') return false;
  std::string* target = &name;
  bool split = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A backslash at the very end of a line has nothing to escape and is kept as it stands.
    if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      // Any other escaped character stands for itself, which covers \\, \= and \# without cases of
      // their own.
      c = e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else if (c == '=' && !split) {
      // Only the first unescaped '=' splits: "a=b=c" gives the name "a" and the value "b=c".
      split = true;
      target = &value;
      continue;
    }
    target->push_back(c);
  }
  // An empty value is valid ("a="), an empty name is not ("=b").
  return split && !name.empty();
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Reads the whole file; false when it cannot be read (missing, too large).
bool ReadFile(int fd, std::string& content) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return false;
  content.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n > 0) {
      content.append(buffer, size_t(n));
      // Checked again while reading, as the file can grow after fstat.
      if (content.size() > size_t(kMaxFileSize)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n == 0;
    }
  }
}

// Keeps file order and duplicates. Reading and writing both use the first entry of a name, so they
// agree on which one counts.
Entries Parse(const std::string& content) {
  Entries entries;
  std::string name, value;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    if (ParseLine(content.substr(start, end - start), name, value)) entries.emplace_back(name, value);
    start = end + 1;
  }
  return entries;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      // write may take only part of the data; the loop goes on from there. A result of 0 counts as
      // failure, so it cannot loop forever.
      done += size_t(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// mkdir -p of the file's folder; new folders are private to the user.
bool MakeParentFolders(const std::string& file) {
  // The search starts at 1 to pass over the root's slash: "/a/b/c.conf" creates "/a" and then
  // "/a/b". The part after the last slash is never created.
  for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
    const std::string folder = file.substr(0, at);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
}

// Exclusive lock for the object's lifetime; the constructor blocks until it is free. Check held()
// afterwards. Since flock belongs to the opened file, two threads of one process exclude each
// other too.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  passwd pw{};
  passwd* result = nullptr;
  char buffer[4096];
  // A user without an entry also returns 0, but with a null result. pw_dir points into buffer and
  // is copied into the returned string before that goes.
  if (getpwuid_r(getuid(), &pw, buffer, sizeof(buffer), &result) == 0 && result && IsAbsolute(result->pw_dir))
    return result->pw_dir;
  return std::string();
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (IsAbsolute(config)) return config;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserSettingsFile(const char* keyPath) {
  const std::string base = ConfigHome();
  return base.empty() ? std::string() : base + "/" + KeyFileSuffix(keyPath);
}

std::vector<std::string> MachineSettingsFiles(const char* keyPath) {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  // A variable that is set but empty counts as unset. Order is kept, because earlier folders take
  // precedence, and relative elements are left out: "/a:b:/c" gives two files.
  const std::string list = (dirs && *dirs) ? dirs : "/etc/xdg";
  std::vector<std::string> files;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    if (IsAbsolute(dir.c_str())) files.push_back(dir + "/" + KeyFileSuffix(keyPath));
    start = end + 1;
  }
  return files;
}

// value is written only on success, so a caller can put its default there beforehand.
bool ReadSettingsValue(const std::string& file, const char* name, std::string& value) {
  if (file.empty() || !name || !*name) return false;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string content;
  const bool ok = ReadFile(fd, content);
  close(fd);
  if (!ok) return false;
  for (const auto& [n, v] : Parse(content)) {
    if (n == name) {
      value = v;
      return true;
    }
  }
  return false;
}

bool WriteSettingsValue(const std::string& file, const char* name, const std::string& value) {
  if (file.empty() || !name || !*name) return false;
  if (!MakeParentFolders(file)) return false;
  // A separate file carries the lock because the rename replaces the settings file: a lock on the
  // old one would not stop a writer that opens the new one. The folder must exist by now.
  FileLock lock(file + ".lock");
  if (!lock.held()) return false;

  Entries entries;
  // Read only once the lock is held; otherwise two writers could start from the same content and
  // the later rename would lose the other's entry.
  const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    std::string content;
    const bool ok = ReadFile(in, content);
    close(in);
    if (!ok) return false;  // never replace a file we could not read
    entries = Parse(content);
  } else if (errno != ENOENT) {
    return false;
  }
  bool replaced = false;
  for (auto& [n, v] : entries) {
    if (n == name) {
      v = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) entries.emplace_back(name, value);

  std::string out = "# Settings; one name=value a line.\n";
  for (const auto& [n, v] : entries) {
    Escape(n, out);
    out.push_back('=');
    Escape(v, out);
    out.push_back('\n');
  }

  static std::atomic<unsigned> counter{0};
  // Process id and counter keep the names of concurrent writers apart, across processes and
  // threads.
  const std::string temp = file + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Flushed before the rename, so that a crash cannot leave the final name on a file whose data
  // never reached the disk.
  bool ok = WriteAll(fd, out) && fsync(fd) == 0;
  // close comes first in the expression so that it runs even after a failed write.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Best effort: the new content is already in place, so a failure here does not change the
  // result.
  const int dir = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);  // make the rename itself durable
    close(dir);
  }
  return true;
}

}  // namespace Platform
