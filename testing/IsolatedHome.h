#pragma once
// A home of its own for a test program: a fresh temporary folder as $HOME,
// and the XDG folders inside it (settings, data, cache, state, and an empty
// machine-wide settings folder). So no test reads or writes the user's
// settings, preset folder or desktop, and the user's settings do not change
// what a test sees; programs the tests start inherit it. A test may still
// point these at folders of its own. The folder is removed with the object.
//
// Threads: construct before any other thread starts (it sets the
// environment).
#include <string>

namespace ZovTest {

class IsolatedHome {
 public:
  IsolatedHome();
  ~IsolatedHome();
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

  // The temporary folder; $HOME is its "home" folder.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace ZovTest
