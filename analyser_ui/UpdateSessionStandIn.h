#pragma once
// Stand-in for the update check's session and its listener interface, with
// the calls the editor makes: init and the interface name once, idle on
// every tick, stopThreads before the editor dies. It checks nothing and
// calls no listener. Replaced by update_check/UrlanSession.h.

#include <cstdint>

namespace Urlan {

class IUrlanSessionListener {
 public:
  virtual void* getParentWindow() = 0;
  virtual void onDownloadProgress(float fraction) = 0;
  virtual void onDownloadFinished() = 0;

 protected:
  ~IUrlanSessionListener() = default;
};

class CUrlanSession {
 public:
  void init(const char*, const char*, uint32_t) {}
  void setInterfaceName(const char*) {}
  void idle(IUrlanSessionListener*) {}
  void stopThreads() {}
};

}  // namespace Urlan
