#pragma once
// Folders whose paths are long: nested names of at most 200 bytes, so that
// every single name stays within NAME_MAX while the whole path reaches any
// length up to PATH_MAX.
#include <filesystem>
#include <string>

namespace ZovTest {

// Makes (with every folder on the way) and returns a folder below base whose
// path, without a trailing '/', is exactly length bytes long. length must be
// at least base.size() + 2.
inline std::string MakeLongFolder(const std::string& base, size_t length) {
  std::string path = base;
  size_t remaining = length > base.size() ? length - base.size() : 0;
  char letter = 'a';
  while (remaining > 256) {
    path.append(1, '/').append(200, letter);
    letter = letter == 'z' ? 'a' : char(letter + 1);
    remaining -= 201;
  }
  if (remaining >= 2) path.append(1, '/').append(remaining - 1, letter);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace ZovTest
