// Module start-up: the static initialiser finds the module that holds the
// framework (here the test program) and hands it to the toolkit.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>

#include "plugin_framework/ModuleEntry.h"

namespace {

TEST(ModuleEntry, HandleIsTheModuleHoldingTheFramework) {
  Dl_info info = {};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&Framework::ModuleInitDll), &info), 0);
  EXPECT_EQ(gModuleHandle, info.dli_fbase);
  EXPECT_STREQ(Framework::ModulePath(), info.dli_fname);
  gGuiModuleHandle = nullptr;
  EXPECT_TRUE(Framework::ModuleInitDll());
  EXPECT_EQ(gGuiModuleHandle, gModuleHandle);
  EXPECT_TRUE(Framework::ModuleExitDll());
}

TEST(ModuleEntry, OnlyProcessAttachStoresAHandle) {
  void* const original = gModuleHandle;
  int other = 0;
  for (int32_t reason : {kDllProcessDetach, kDllThreadAttach, kDllThreadDetach}) {
    EXPECT_TRUE(DllEntryHook(&other, reason, nullptr));
    EXPECT_EQ(gModuleHandle, original);
  }
  EXPECT_TRUE(DllEntryHook(&other, kDllProcessAttach, nullptr));
  EXPECT_EQ(gModuleHandle, &other);
  DllEntryHook(original, kDllProcessAttach, nullptr);
}

TEST(ModuleEntry, EntryAndExitNest) {
  gGuiModuleHandle = nullptr;
  EXPECT_TRUE(Framework::ModuleEntryHook(nullptr));
  EXPECT_EQ(gGuiModuleHandle, gModuleHandle);
  EXPECT_TRUE(Framework::ModuleEntryHook(nullptr));
  EXPECT_TRUE(Framework::ModuleExitHook());
  EXPECT_TRUE(Framework::ModuleExitHook());
  EXPECT_TRUE(Framework::ModuleExitHook());  // one too many: harmless
}

}  // namespace
