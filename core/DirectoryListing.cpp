#include "core/DirectoryListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace Core {
namespace {

constexpr size_t kMaxNameBytes = 258;  // terminator included, after the optional '/'

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
    const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

namespace {

// The folder to open: the given text without one trailing separator; "."
// for none (the current folder).
std::string FolderToOpen(const char* folder) {
  if (!folder) return std::string(1, '.');
  std::string f(folder);
  if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f;
}

}  // namespace

DirectoryListing::DirectoryListing(const char* folder, bool create, uint32_t includeFlags)
    : folder_(FolderToOpen(folder)), pattern_(folder ? folder_ : std::string()), includeFlags_(includeFlags) {
  pattern_.append(folder ? "/*" : "*");
  if (!folder) return;
  if (folder_.empty()) {
    valid_ = false;  // an empty text would name the root
    return;
  }
  if (create) mkdir(folder_.c_str(), 0777);  // one level; an existing folder or a refusal is not reported
}

DirectoryListing::~DirectoryListing() { close(); }

void DirectoryListing::close() {
  entries_.clear();
  position_ = 0;
  open_ = false;
}

bool DirectoryListing::next(OutText outName) {
  if (!valid_) return false;
  if (!open_) {
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return false;  // tried again on the next call
    // Entries are examined relative to the open folder, so that a long
    // folder path is never joined with a name into one longer still.
    const int folderFd = dirfd(dir);
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
      const std::string name = d->d_name;
      struct stat st {};
      const bool known = fstatat(folderFd, d->d_name, &st, 0) == 0;
      const bool isFolder = known && S_ISDIR(st.st_mode);
      const bool isFile = known && S_ISREG(st.st_mode);
      const bool dots = name == "." || name == "..";
      const bool hidden = !dots && name[0] == '.' && !(includeFlags_ & kIncludeHidden);
      const bool system = !isFolder && !isFile && !(includeFlags_ & kIncludeSystem);
      Entry e;
      if (!hidden && !system) {
        if (isFolder) e.name.push_back('/');
        e.name.append(name, 0, kMaxNameBytes - 1);
      }
      entries_.push_back(e);
      names.push_back(name);
    }
    closedir(dir);
    // Sort by the names themselves, keeping each entry's report with it.
    std::vector<size_t> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return LessNoCase(names[a], names[b]); });
    std::vector<Entry> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(entries_[i]);
    entries_.swap(sorted);
    position_ = 0;
    open_ = true;
  }
  if (position_ >= entries_.size()) return false;
  const Entry& e = entries_[position_++];
  CopyTextOut(outName, e.name);
  return true;
}

}  // namespace Core
