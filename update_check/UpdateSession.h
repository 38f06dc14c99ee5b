#pragma once
// Update::UpdateSession: the update check, run from the editor's idle tick.
//
// What the editor calls (it embeds one session):
//   init(product, webId, packedVersion)  once, in its constructor ("ZOV Azido", "DEDAZ", 0x10004);
//   setInterfaceName(text)               the host interface text ("VST2", "VST3", "AAX", ...);
//   idle(listener)                       on every idle tick, on the GUI thread, with itself as listener;
//                                        it never blocks (the offer box is polled, not waited for);
//   productPage(), downloadUrl()         for the System page (any thread);
//   stopThreads()                        in its destructor, before the session dies.
// What the editor receives, through IUpdateSessionListener:
//   getParentWindow()       on the GUI thread: the owner of the offer box, or null.
//   onDownloadProgress(f)   on the downloader's request thread: f is finite, within 0..1 and never
//                           smaller than the one before; record it for the next idle tick.
//   onDownloadFinished()    on the request thread, once, after the whole file is on disk under
//                           its final name; record it and announce it on the next idle tick with a
//                           box that does not block (Core::CAsyncMessageBox).
//   No listener call comes after stopThreads has returned. The two calls on
//   the request thread must not call back into the session (stopThreads
//   waits for them).
//
// Only one session of the process does the work: the first whose idle runs
// claims it, and no other session works while any session lives. More than
// 1000 ms after its first tick it reads the stamp "LastUpdateCheck"; when
// more than 79200 s have passed since (or the stamp is missing or not a
// number) it asks the update service on a check thread. An offered update is
// put to the user in a Yes/No box; No writes the stamp; Yes downloads the
// file on a download thread to the desktop, and the stamp is written when
// the file is complete on disk. Nothing downloaded is ever run or opened.
//
// Settings (Core::ProductSettings for "RIZEVODER" and the product):
//   "UpdateCheck"       "FALSE" switches the check off (so does a non-empty
//                       environment variable ZOV_NO_UPDATE_CHECK, which the
//                       test and demo scripts set)
//   "UpdateHost"        default kDefaultUpdateHost
//   "UpdatePort"        default 443
//   "UpdateTransport"   "https" (default) or "http", which only loopback peers get
//   "UpdateTrustFile"   a PEM file of certificates to trust; default: the system's
//   "UpdateMaxDownload" the largest file accepted, in bytes; default 1 GiB
// The offered file must come from the update host: a URL naming another
// host offers nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Shell.h"
#include "core/Threads.h"

namespace Update {

inline constexpr const char* kDefaultUpdateHost = "update.rizevoder.com";
inline constexpr unsigned kDefaultUpdatePort = 443;
inline constexpr const char* kRequestPathFormat = "update_available.php?WEB_ID=%s&VERSION=%s&INTERFACE=%s&PLATFORM=%s";
inline constexpr const char* kPlatformText = "LINUX_64";
inline constexpr const char* kStampValueName = "LastUpdateCheck";
inline constexpr uint64_t kStartDelayMs = 1000;
inline constexpr double kCheckIntervalSeconds = 79200.0;

// The editor's side of the update check; see the top of this file.
class IUpdateSessionListener {
 public:
  virtual void* getParentWindow() = 0;
  virtual void onDownloadProgress(float fraction) = 0;
  virtual void onDownloadFinished() = 0;

 protected:
  ~IUpdateSessionListener() = default;
};

// The session's clocks; tests give a fake one. Called on the GUI thread and
// (nowSeconds) on the request thread.
class IUpdateClock {
 public:
  virtual ~IUpdateClock() = default;
  virtual uint64_t tickMs() = 0;     // a monotonic millisecond counter
  virtual int64_t nowSeconds() = 0;  // seconds since 1970-01-01 UTC
};
IUpdateClock& SystemClock();

// "%i.%i.%i" of two decimal digits per byte: 0x10004 is 1.0.4, 0x101203 is 10.12.3.
void FormatPackedVersion(char (&out)[32], uint32_t packedVersion);
// The stamp's number: digits from the start (none: 0), wrapping modulo 2^64.
uint64_t ParseStamp(const char* text);
// Whether a check is due at `now` for the stored stamp.
bool CheckDue(uint64_t stamp, int64_t now);

enum SessionState : int {
  kSessionDone = -1,
  kSessionWaiting = 0,
  kSessionCheckDue = 1,
  kSessionOffer = 2,
  kSessionBusy = 3
};

struct SessionShared;

class UpdateSession {
 public:
  UpdateSession();
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  void init(const char* productName, const char* webId, uint32_t packedVersion);
  void setInterfaceName(const char* name);
  void idle(IUpdateSessionListener* listener);
  void stopThreads();

  std::string productPage() const;
  std::string downloadUrl() const;
  int state() const;
  int id() const { return id_; }

  // Tests: the clock (not owned; outlives the session) and the network
  // time-outs (each step, the request up to its body, each wait of a stop).
  void setClock(IUpdateClock* clock);
  void setNetworkTimeouts(uint32_t stepMs, uint32_t requestMs, uint32_t stopWaitMs);
  // The process id of the open offer box, -1 when none is open.
  int offerBoxProcessId() const { return offerBox_.processId(); }

 private:
  void storeStamp();

  std::shared_ptr<SessionShared> shared_;
  int id_;
  bool haveFirstTick_ = false;
  uint64_t firstTick_ = 0;
  Core::ThreadHandle checkThread_ = nullptr;
  Core::ThreadHandle downloadThread_ = nullptr;
  Core::CAsyncMessageBox offerBox_;
  bool offerOpen_ = false;
  bool stopped_ = false;
};

}  // namespace Update
