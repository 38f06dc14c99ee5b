#pragma once
// A name resolver for the tests, installed in place of getaddrinfo: names
// ending in ".hang.test" hang as a lookup whose name server never answers,
// until release(); then they resolve as 127.0.0.1 (a result the abandoned
// lookup has to drop). Other names resolve as usual. One at a time.
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/net/NetStream.h"

namespace UpdateTest {

class HangingResolver {
 public:
  HangingResolver() {
    std::lock_guard<std::mutex> l(State().mutex);
    State().hungInAll = 0;
    State().released = false;
    Platform::SetNameResolverForTesting(&Resolve);
  }
  // Releases what still hangs and waits until every lookup has returned.
  ~HangingResolver() {
    release();
    std::unique_lock<std::mutex> l(State().mutex);
    State().changed.wait(l, [] { return State().hanging == 0; });
    Platform::SetNameResolverForTesting(nullptr);
  }
  HangingResolver(const HangingResolver&) = delete;
  HangingResolver& operator=(const HangingResolver&) = delete;

  // True once that many lookups hang (at most timeoutMs).
  bool waitUntilHanging(int count, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> l(State().mutex);
    return State().changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return State().hanging >= count; });
  }
  void release() {
    std::lock_guard<std::mutex> l(State().mutex);
    State().released = true;
    State().changed.notify_all();
  }
  // True once every released lookup has returned its result.
  bool waitUntilReturned(int timeoutMs = 5000) {
    std::unique_lock<std::mutex> l(State().mutex);
    return State().changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [] { return State().hanging == 0; });
  }
  // Lookups that hang now, and that hung since the resolver was installed.
  int hanging() {
    std::lock_guard<std::mutex> l(State().mutex);
    return State().hanging;
  }
  int hung() {
    std::lock_guard<std::mutex> l(State().mutex);
    return State().hungInAll;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int hanging = 0;
    int hungInAll = 0;
    bool released = false;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }
  static int Resolve(const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
    const size_t n = std::strlen(host), suffix = std::strlen(".hang.test");
    if (n < suffix || std::strcmp(host + n - suffix, ".hang.test") != 0)
      return getaddrinfo(host, service, hints, result);
    {
      std::unique_lock<std::mutex> l(State().mutex);
      ++State().hanging;
      ++State().hungInAll;
      State().changed.notify_all();
      State().changed.wait(l, [] { return State().released; });
    }
    const int status = getaddrinfo("127.0.0.1", service, hints, result);
    std::lock_guard<std::mutex> l(State().mutex);
    --State().hanging;
    State().changed.notify_all();
    return status;
  }
};

}  // namespace UpdateTest
