#pragma once
// A fresh folder under the system's temporary folder ($TMPDIR when it is an
// absolute path, else /tmp), removed with everything in it when it goes; an
// empty path when none could be made.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ZovTest {

class TempFolder {
 public:
  // prefix: the start of the folder's name.
  explicit TempFolder(const char* prefix = "zov-test") {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  static void Write(const std::string& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace ZovTest
