// An editor for idle-list tests that answers every call and does nothing;
// a test overrides what it watches (idle, open state).
#pragma once

#include "plugin_framework/IdleList.h"

namespace ZovTest {

struct QuietIdleEditor : Framework::IIdleEditor {
  void open(void*) override {}
  void close() override {}
  bool setParentWindowType(int32_t) override { return true; }
  bool getSize(int32_t&, int32_t&) override { return true; }
  void setHostSize(int32_t, int32_t) override {}
  bool isOpen() override { return true; }
  bool notifyViews(const char*) override { return false; }
  void parameterChanged(Framework::IPluginParameter*, void*) override {}
  bool onWheel(float) override { return false; }
  bool onKeyDown(const HostKeyRecord&) override { return false; }
  bool onKeyUp(const HostKeyRecord&) override { return false; }
  void idle() override {}
};

}  // namespace ZovTest
