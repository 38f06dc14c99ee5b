/*
 * Decides whether an update check is due, runs it in the background and, if the user agrees,
 * downloads the offered file to the desktop. idle() is a state machine driven by repeated calls:
 * it makes short decisions and polls the message box, while CheckThread and DownloadThread do the
 * network work. A full run goes from waiting through check due, busy, offer and busy again to
 * done; other outcomes go to done early. Session and threads share SessionShared, and results
 * return through its atomic state and its locked strings. A process-wide owner id keeps other
 * sessions from checking as well.
 */
#include "update_check/UpdateSession.h"

#include <strings.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/CriticalSectionLock.h"
#include "core/PathHelpers.h"
#include "core/ProductSettings.h"
#include "platform/Event.h"
#include "platform/net/NetStream.h"
#include "update_check/DownloadFile.h"
#include "update_check/HttpDownloader.h"
#include "update_check/KeyValueReply.h"

namespace Update {

// What the session shares with its threads. A thread left running after a
// stop holds a reference and touches nothing else; after `stopped` it
// writes nothing and calls nobody.
struct SessionShared {
  std::atomic<int> state{kSessionWaiting};
  std::atomic<bool> stopped{false};
  Core::CriticalSectionLock lock;  // guards productPage, downloadUrl and listener
  std::string productPage;
  std::string downloadUrl;
  IUpdateSessionListener* listener = nullptr;
  float lastProgress = 0.0f;  // request thread only

  // Fixed before a thread starts.
  std::string productName;
  std::string webId;
  uint32_t packedVersion = 0;
  std::string interfaceName;
  std::string host;
  unsigned port = kDefaultUpdatePort;
  IUpdateClock* clock = nullptr;
  // idle() copies these into the downloader's options when it starts the check.
  uint32_t stepMs = 15000, requestMs = 30000, stopWaitMs = 3000;

  CSimpleHTTPDownloader downloader;
  Platform::Event checkEnded;
  Platform::Event downloadEnded;

  SessionShared() { lock.init(); }
  ~SessionShared() { lock.destroy(); }
};

namespace {

constexpr const char* kMakerWord = "RIZEVODER";
constexpr size_t kMaxCacheBytes = 64 * 1024;
constexpr size_t kMaxTextField = 128;

class CSystemClock : public IUpdateClock {
 public:
  uint64_t tickMs() override { return uint64_t(Platform::MonotonicMs()); }
  int64_t nowSeconds() override { return int64_t(std::time(nullptr)); }
};

// The sessions of the process: how many exist, the next id, the owner.
std::mutex gSessionsMutex;
int gSessionCount = 0;
int gNextSessionId = 1;
// -1 means that no session has claimed the check yet; ids count up from 1.
int gOwnerId = -1;

std::string Cut(const char* text, size_t n) {
  std::string s = text ? text : "";
  if (s.size() > n) s.resize(n);
  return s;
}

std::string Setting(Core::ProductSettings& settings, const char* name) {
  char value[Core::ProductSettings::kValueBufferSize];
  settings.getString(name, value, nullptr);
  return value;
}

bool CheckSwitchedOff(Core::ProductSettings& settings) {
  const char* env = std::getenv("ZOV_NO_UPDATE_CHECK");
  // Any non-empty value switches the check off, even "0".
  if (env && *env) return true;
  return strcasecmp(Setting(settings, "UpdateCheck").c_str(), "FALSE") == 0;
}

// An empty result means that there is no base folder, and the callers then go without the cache.
std::string CacheFolder(const std::string& productName) {
  const std::string base = Core::SpecialFolderPathForwardSlashes(Core::kSpecialFolderCommonAppData, nullptr);
  if (base.empty()) return std::string();
  return base + "Rizevoder/" + productName + "/";
}

void StoreProductPage(const SessionShared& s, const std::string& page) {
  const std::string folder = CacheFolder(s.productName);
  if (folder.empty()) return;
  Core::CreateDirectoryPath(folder.c_str());
  // The same KEY=value form as the reply, so init() can read it back with CKeyValueReply. A reply
  // without a page stores an empty value over the old one.
  const std::string text = "PRODUCT_PAGE=" + page + "\n";
  Core::WriteWholeFile((folder + "0.cache").c_str(), text.data(), uint32_t(text.size()));  // atomic; failure is silent
}

// Stores decimal seconds, the form ParseStamp reads. It runs after a finished download or a "No";
// a check alone leaves the old stamp in place.
void WriteStamp(SessionShared& s) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(s.clock->nowSeconds()));
  Core::ProductSettings settings(kMakerWord, s.productName.c_str());
  settings.setString(kStampValueName, text);
}

bool EqualHost(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// host + "/" + path, split at the first '/'.
void SplitUrl(const std::string& url, std::string& host, std::string& path) {
  const size_t slash = url.find('/');
  host = url.substr(0, slash);
  path = slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

// An offered file may come only from the update host, over a path that the
// request can carry.
bool AcceptableDownloadUrl(const SessionShared& s, const std::string& url) {
  std::string host, path;
  SplitUrl(url, host, path);
  if (!EqualHost(host, s.host)) return false;
  // BuildRequestText serves only as a test here; the text it builds is dropped.
  std::string request;
  return BuildRequestText(s.host.c_str(), path.c_str(), nullptr, request);
}

bool CheckForUpdate(SessionShared& s) {
  char version[32];
  FormatPackedVersion(version, s.packedVersion);
  uint8_t* body = nullptr;
  int length = 0;
  // No callback is passed, so the body is read without asking.
  const int r = s.downloader.get(s.host.c_str(), s.port, kRequestPathFormat, &body, &length, nullptr, nullptr,
                                 s.webId.c_str(), version, s.interfaceName.c_str(), kPlatformText);
  if (r != kGetOk || s.stopped.load()) {
    std::free(body);
    return false;
  }
  // An empty reply succeeds with a null body; the reader then has length 0 and every key comes
  // back empty.
  CKeyValueReply reply(reinterpret_cast<const char*>(body), body ? size_t(length) : 0);
  const std::string page = reply.getValue("PRODUCT_PAGE");
  {
    Core::ScopedLock l(s.lock);
    // Kept whether or not the reply offers an update.
    s.productPage = page;
  }
  StoreProductPage(s, page);
  bool offer = false;
  if (reply.getFlag("UPDATE")) {
    const std::string url = reply.getValue("URL");
    if (AcceptableDownloadUrl(s, url)) {
      Core::ScopedLock l(s.lock);
      s.downloadUrl = url;
      offer = true;
    }
  }
  // The reader points into body, so it is freed only after the last getValue; page and url are
  // copies.
  std::free(body);
  return offer;
}

uint32_t CheckThread(void* context) {
  auto* holder = static_cast<std::shared_ptr<SessionShared>*>(context);
  SessionShared& s = **holder;
  const bool offer = CheckForUpdate(s);
  // Set after downloadUrl is stored, so whoever sees the offer finds its URL. After a stop the
  // state is left alone.
  if (!s.stopped.load()) s.state.store(offer ? kSessionOffer : kSessionDone);
  s.checkEnded.set();
  delete holder;
  return 0;
}

int OnTransferProgress(void* context, int code, int, float fraction, int) {
  SessionShared& s = *static_cast<SessionShared*>(context);
  IUpdateSessionListener* listener;
  {
    // The pointer is copied under the lock and called outside it, so the listener may call
    // productPage() or downloadUrl() without meeting a held lock.
    Core::ScopedLock l(s.lock);
    listener = s.listener;
  }
  if (code == kTransferProgress) {
    float f = std::isfinite(fraction) ? fraction : 0.0f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    // Keeps the reported progress from going back: 0.3 after 0.4 is reported as 0.4 again.
    if (f < s.lastProgress) f = s.lastProgress;
    s.lastProgress = f;
    if (listener) listener->onDownloadProgress(f);
  } else if (code == kTransferComplete) {
    // Written only now, when the file has its final name, so a failed download does not count as
    // done.
    WriteStamp(s);
    if (listener) listener->onDownloadFinished();
  }
  // Consent for kTransferMayReadBody; for the other codes the answer is not used.
  return 1;
}

void DownloadFile(SessionShared& s) {
  std::string url;
  {
    Core::ScopedLock l(s.lock);
    url = s.downloadUrl;
  }
  std::string host, path;
  SplitUrl(url, host, path);
  if (!EqualHost(host, s.host)) return;
  const std::string desktop = Core::SpecialFolderPathForwardSlashes(Core::kSpecialFolderDesktop, nullptr);
  if (desktop.empty() || desktop[0] != '/') return;  // no desktop folder: nowhere to put it
  // A URL that is all host is saved under the host's text, as its last segment.
  const std::string name = SafeDownloadName(path.empty() ? url : path);
  const std::string destination = desktop + name;
  // The path goes in as an argument of "%s", so a '%' in it is not taken for a format. The result
  // is not used; the listener learns of success through onDownloadFinished.
  s.downloader.getToFile(s.host.c_str(), s.port, "%s", destination.c_str(), OnTransferProgress, &s, path.c_str());
}

uint32_t DownloadThread(void* context) {
  auto* holder = static_cast<std::shared_ptr<SessionShared>*>(context);
  SessionShared& s = **holder;
  DownloadFile(s);
  s.downloadEnded.set();
  delete holder;
  return 0;
}

void FinishThread(Core::ThreadHandle& thread, Platform::Event& ended, uint32_t waitMs) {
  if (!thread) return;
  if (ended.wait(waitMs) == Platform::Event::kSignalled) Core::WaitForThread(thread);
  Core::CloseThreadHandle(thread);  // one still running ends by itself
  // Makes a second call for the same thread return at once, as when stopThreads() runs again from
  // the destructor.
  thread = nullptr;
}

}  // namespace

IUpdateClock& SystemClock() {
  static CSystemClock clock;
  return clock;
}

void FormatPackedVersion(char (&out)[32], uint32_t v) {
  // Each part is two decimal digits in four bits each: 0x00123456 gives 12.34.56 and 0x00010203
  // gives 1.2.3. The top eight bits are ignored.
  const int major = int((v >> 20) & 15) * 10 + int((v >> 16) & 15);
  const int minor = int((v >> 12) & 15) * 10 + int((v >> 8) & 15);
  const int patch = int((v >> 4) & 15) * 10 + int(v & 15);
  std::snprintf(out, sizeof(out), "%i.%i.%i", major, minor, patch);
}

uint64_t ParseStamp(const char* text) {
  uint64_t value = 0;
  // Stops at the first character that is not a digit, so null, empty or other text gives 0, which
  // CheckDue treats as a very old stamp.
  for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) value = value * 10 + uint64_t(*p - '0');
  return value;
}

bool CheckDue(uint64_t stamp, int64_t now) {
  double difference = 0.0;
  // A negative clock or a stamp too large for int64_t leaves the difference at 0, and a stamp in
  // the future makes it negative; neither exceeds a positive interval.
  if (int64_t(stamp) >= 0 && now >= 0) difference = double(now) - double(int64_t(stamp));
  return difference > kCheckIntervalSeconds;
}

UpdateSession::UpdateSession() : shared_(std::make_shared<SessionShared>()) {
  shared_->clock = &SystemClock();
  std::lock_guard<std::mutex> l(gSessionsMutex);
  id_ = gNextSessionId++;
  ++gSessionCount;
}

UpdateSession::~UpdateSession() {
  // Comes before the count is lowered, so the owner is not released while this session's threads
  // are still being stopped.
  stopThreads();
  std::lock_guard<std::mutex> l(gSessionsMutex);
  // Ownership is freed only with the last session: if the owner goes while others live, none of
  // them takes over.
  if (--gSessionCount == 0) gOwnerId = -1;
}

void UpdateSession::init(const char* productName, const char* webId, uint32_t packedVersion) {
  SessionShared& s = *shared_;
  s.productName = Cut(productName, kMaxTextField);
  s.webId = Cut(webId, kMaxTextField);
  s.packedVersion = packedVersion;
  const std::string folder = CacheFolder(s.productName);
  if (folder.empty()) return;
  const std::string path = folder + "0.cache";
  const int32_t size = Core::FileSize(path.c_str());
  // Covers a missing, empty or oversized cache; the page then stays empty until a check delivers
  // one.
  if (size <= 0 || size_t(size) > kMaxCacheBytes) return;
  std::vector<char> buffer(size_t(size) + 1, 0);
  if (Core::ReadWholeFile(path.c_str(), buffer.data(), uint32_t(size)) != 0) return;
  CKeyValueReply reply(buffer.data(), size_t(size));
  const std::string page = reply.getValue("PRODUCT_PAGE");
  Core::ScopedLock l(s.lock);
  s.productPage = page;
}

void UpdateSession::setInterfaceName(const char* name) { shared_->interfaceName = Cut(name, kMaxTextField); }

void UpdateSession::setClock(IUpdateClock* clock) { shared_->clock = clock ? clock : &SystemClock(); }

void UpdateSession::setNetworkTimeouts(uint32_t stepMs, uint32_t requestMs, uint32_t stopWaitMs) {
  shared_->stepMs = stepMs;
  shared_->requestMs = requestMs;
  shared_->stopWaitMs = stopWaitMs;
}

std::string UpdateSession::productPage() const {
  Core::ScopedLock l(shared_->lock);
  return shared_->productPage;
}

std::string UpdateSession::downloadUrl() const {
  Core::ScopedLock l(shared_->lock);
  return shared_->downloadUrl;
}

int UpdateSession::state() const { return shared_->state.load(); }

void UpdateSession::storeStamp() { WriteStamp(*shared_); }

void UpdateSession::idle(IUpdateSessionListener* listener) {
  SessionShared& s = *shared_;
  if (stopped_ || s.state.load() == kSessionDone) return;
  {
    std::lock_guard<std::mutex> l(gSessionsMutex);
    // The first session to get here claims the check for the process; the others return at this
    // point on every call.
    if (gOwnerId >= 0 && gOwnerId != id_) return;
    gOwnerId = id_;
  }
  const uint64_t tick = s.clock->tickMs();
  if (!haveFirstTick_) {
    haveFirstTick_ = true;
    // The start delay counts from the first idle() call that gets this far, not from construction.
    firstTick_ = tick;
  }
  if (tick - firstTick_ <= kStartDelayMs) return;  // unsigned: a counter that started again counts as late

  switch (s.state.load()) {
    case kSessionWaiting: {
      Core::ProductSettings settings(kMakerWord, s.productName.c_str());
      if (CheckSwitchedOff(settings)) {
        s.state.store(kSessionDone);
        return;
      }
      char stamp[256];
      settings.getString(kStampValueName, stamp, "0");
      // Only decides; the check itself starts on a later call. A missing stamp reads as "0" and so
      // counts as long past.
      s.state.store(CheckDue(ParseStamp(stamp), s.clock->nowSeconds()) ? kSessionCheckDue : kSessionDone);
      return;
    }
    case kSessionCheckDue: {
      // Set before the thread starts; set afterwards, it could overwrite the offer or done state
      // of a quick check.
      s.state.store(kSessionBusy);
      Core::ProductSettings settings(kMakerWord, s.productName.c_str());
      const std::string host = Setting(settings, "UpdateHost");
      s.host = host.empty() ? kDefaultUpdateHost : host;
      const unsigned long port = std::strtoul(Setting(settings, "UpdatePort").c_str(), nullptr, 10);
      // strtoul gives 0 for empty or non-numeric text, so that falls back to the default port, as
      // does 70000.
      s.port = port >= 1 && port <= 65535 ? unsigned(port) : kDefaultUpdatePort;
      TransferOptions o;
      o.security.tls = strcasecmp(Setting(settings, "UpdateTransport").c_str(), "http") != 0;
      o.security.loopbackOnly = true;
      o.security.trustFile = Setting(settings, "UpdateTrustFile");
      const std::string cap = Setting(settings, "UpdateMaxDownload");
      const unsigned long long maxFile = std::strtoull(cap.c_str(), nullptr, 10);
      // The test for a leading digit matters: strtoull accepts "-5" and turns it into a huge
      // number.
      if (!cap.empty() && cap[0] >= '0' && cap[0] <= '9' && maxFile > 0) o.maxFileBody = maxFile;
      o.stepTimeoutMs = s.stepMs;
      o.requestTimeoutMs = s.requestMs;
      o.abortWaitMs = s.stopWaitMs;
      s.downloader.setOptions(o);
      auto* holder = new std::shared_ptr<SessionShared>(shared_);
      checkThread_ = Core::StartThreadHoldingModule(CheckThread, holder, -1);
      if (!checkThread_) delete holder;  // the state stays busy: nothing more in this process
      return;
    }
    case kSessionOffer:
      // Busy again while the question is open; the fall-through polls the box in the same call.
      s.state.store(kSessionBusy);
      offerBox_.start(listener ? listener->getParentWindow() : nullptr, Core::kMessageBoxYesNo, "Update Available",
                      "A update for %s is available, should it be downloaded to your desktop?", s.productName.c_str());
      offerOpen_ = true;
      [[fallthrough]];
    case kSessionBusy: {
      // Busy without an open box means that the check thread is still at work, or could not be
      // started.
      if (!offerOpen_) return;
      const int answer = offerBox_.poll();
      if (answer == Core::CAsyncMessageBox::kPending) return;
      offerOpen_ = false;
      if (answer == Core::CAsyncMessageBox::kYes) {
        {
          Core::ScopedLock l(s.lock);
          // Set before the download thread exists, so its first callback already finds the
          // listener.
          s.listener = listener;
        }
        // The check's request has ended (it set the offer), so the downloader is free.
        auto* holder = new std::shared_ptr<SessionShared>(shared_);
        downloadThread_ = Core::StartThreadHoldingModule(DownloadThread, holder, -1);
        if (!downloadThread_) delete holder;
      } else if (answer == Core::CAsyncMessageBox::kNo) {
        // "No" counts as handled until the interval has passed. For "Yes" the stamp waits for the
        // finished file, and any other answer stores nothing.
        storeStamp();
      }
      // The download may still be running in this state; it reports through the listener, and
      // stopThreads() is what waits for it.
      s.state.store(kSessionDone);
      return;
    }
    default: return;
  }
}

void UpdateSession::stopThreads() {
  SessionShared& s = *shared_;
  stopped_ = true;
  // Set before the abort, so that a check ended by it does not publish a state.
  s.stopped.store(true);
  s.downloader.abort();  // from here on no callback reaches the session or the listener
  if (offerOpen_) {
    offerBox_.cancel();  // no answer: nothing is stored
    offerOpen_ = false;
    s.state.store(kSessionDone);
  }
  // Each thread ends once its request has: the request's own waits come first.
  const uint32_t waitMs = 2 * s.stopWaitMs + 500;
  // With the default of 3000 ms this allows 6500 ms for each thread: room for the two waits of
  // 3000 at the end of run(), plus 500 to spare.
  FinishThread(checkThread_, s.checkEnded, waitMs);
  FinishThread(downloadThread_, s.downloadEnded, waitMs);
}

}  // namespace Update
