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

DirectoryListing::DirectoryListing(const char* folder, bool create, uint32_t includeFlags)
    : includeFlags_(includeFlags) {
  std::memset(pattern_, 0, sizeof(pattern_));
  if (!folder) {
    std::strcpy(pattern_, "*");
    return;
  }
  std::string f(folder);
  if (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  if (f.empty() || f.size() + 2 >= sizeof(pattern_)) {
    // Nothing to list: an empty text would name the root, a cut one another folder.
    valid_ = false;
    return;
  }
  if (create) mkdir(f.c_str(), 0777);  // one level; an existing folder or a refusal is not reported
  std::snprintf(pattern_, sizeof(pattern_), "%s/*", f.c_str());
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
    const size_t len = std::strlen(pattern_);
    const std::string folder = len <= 1 ? std::string(".") : std::string(pattern_, len - 2);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;  // tried again on the next call
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
      const std::string name = d->d_name;
      struct stat st {};
      const std::string full = folder + "/" + name;
      const bool known = stat(full.c_str(), &st) == 0;
      const bool isFolder = known && S_ISDIR(st.st_mode);
      const bool isFile = known && S_ISREG(st.st_mode);
      const bool dots = name == "." || name == "..";
      const bool hidden = !dots && name[0] == '.' && !(includeFlags_ & kIncludeHidden);
      const bool system = !isFolder && !isFile && !(includeFlags_ & kIncludeSystem);
      Entry e;
      if (!hidden && !system) {
        e.name = (isFolder ? "/" : "") + name.substr(0, kMaxNameBytes - 1);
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
