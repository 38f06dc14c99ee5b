// Parameters shared between threads: host, GUI and audio threads set and
// read values while listeners come and go; a removed listener is never
// called after removeListener returned, and values stay inside the range.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugin_framework/ParameterProperty.h"

namespace {

struct Watcher : Framework::ParameterChangeListener {
  void parameterChanged(Framework::IPluginParameter* p) override {
    if (!alive.load()) dead.fetch_add(1);
    const float v = p->getValue();
    if (v < 0.0f || v > 1.0f) outside.fetch_add(1);
    calls.fetch_add(1);
  }
  std::atomic<bool> alive{true};
  std::atomic<int> dead{0};
  std::atomic<int> outside{0};
  std::atomic<int> calls{0};
};

TEST(ParameterThreads, ListenersComeAndGoWhileValuesChange) {
  Framework::ParameterProperty p;
  std::atomic<bool> stop{false};
  std::vector<std::thread> setters;
  for (int t = 0; t < 3; ++t) {
    setters.emplace_back([&, t] {
      float x = 0.1f * static_cast<float>(t);
      while (!stop.load()) {
        x = x > 1.0f ? 0.0f : x + 0.013f;
        if (t == 0)
          p.setNormalizedValue(x);
        else if (t == 1)
          p.setPlain(x * 3.0f - 1.0f);
        else
          (void)p.getNormalized();
      }
    });
  }
  int deadCalls = 0;
  int outside = 0;
  for (int round = 0; round < 300; ++round) {
    Watcher watcher;
    p.addListener(&watcher, false);
    while (watcher.calls.load() < 3) std::this_thread::yield();
    p.removeListener(&watcher);
    watcher.alive.store(false);  // from here on a call would be a fault
    std::this_thread::yield();
    deadCalls += watcher.dead.load();
    outside += watcher.outside.load();
  }
  stop.store(true);
  for (std::thread& t : setters) t.join();
  EXPECT_EQ(deadCalls, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(p.listeners.size(), 0);
}

}  // namespace
