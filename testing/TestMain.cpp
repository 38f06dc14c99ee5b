// The main of every test program: the tests run in a home of their own
// (testing/IsolatedHome.h), made before any test and removed after the last.
#include <gtest/gtest.h>

#include "testing/IsolatedHome.h"

int main(int argc, char** argv) {
  const ZovTest::IsolatedHome home;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
