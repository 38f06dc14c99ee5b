/*
 * Performs an HTTP GET on two threads and returns the reply as a malloc'd block or as a finished
 * file. run() builds the request text, publishes fresh shared states, starts both threads and
 * blocks until the request thread signals completion. The transfer thread does the socket and file
 * work and reports through atomics and the changed event. The request thread turns those reports
 * into callbacks and, once the header is in, lets the body be read through proceed and grant. Each
 * thread owns a heap-held shared_ptr to its state, so it can outlast the bounded waits of run()
 * and abort().
 */
#include "update_check/HttpDownloader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/Threads.h"
#include "platform/Event.h"
#include "update_check/DownloadFile.h"

namespace Update {

using Platform::MonotonicMs;
using Platform::NetStatus;

struct RequestShared;

// The plain fields from options to filePath are filled in by run() before a thread starts and only
// read afterwards, so they need no lock.
struct TransferShared {
  std::atomic<int> state{kStateReady};
  std::atomic<bool> proceed{false};
  std::atomic<int64_t> received{0};
  // Holds 1 until the header gives a length, or the size cap takes its place.
  std::atomic<int64_t> expected{1};
  std::atomic<bool> fileFailed{false};
  Platform::WakeSignal wake;  // ends every wait of the transfer thread
  Platform::Event changed;    // wakes the request thread: a new state, more body, once a second in state 7
  Platform::Event grant;      // wakes the transfer thread: proceed is set
  Platform::Event ended;      // the transfer thread is done with its work
  TransferOptions options;
  std::string host;
  uint16_t port = 0;
  std::string requestText;
  bool toFile = false;
  std::string filePath;
  // Read by others only after state 9.
  std::vector<uint8_t> body;
  std::string committedPath;

  // The store comes before the event, so a request thread woken by changed finds the new state.
  // The release order also makes body and committedPath visible to whoever reads state 9.
  void setState(int s) {
    state.store(s, std::memory_order_release);
    changed.set();
  }
};

// callbackMutex is not recursive, so a callback must not call abort() on its own downloader: it
// would lock the same mutex twice.
struct DownloaderShared {
  std::atomic<bool> cancelled{false};
  // Held around every callback; abort takes it once, so that no callback is
  // still running when abort returns.
  std::mutex callbackMutex;
  std::mutex mutex;  // guards what follows
  TransferOptions options;
  std::string credential;
  std::string lastFile;
  std::shared_ptr<TransferShared> transfer;
  std::shared_ptr<RequestShared> request;
};

// Holding this one keeps the other two states alive. run() waits on completion for the result;
// abort() waits on ended.
struct RequestShared {
  std::shared_ptr<DownloaderShared> downloader;
  std::shared_ptr<TransferShared> transfer;
  TransferCallback callback = nullptr;
  void* context = nullptr;
  Platform::Event completion;
  Platform::Event ended;
  std::atomic<int> result{kGetFailed};
};

namespace {

constexpr size_t kMaxHeaderLine = 512;  // with its line end
constexpr size_t kMaxHeader = 64 * 1024;
constexpr size_t kMaxNameOrPath = 255;
constexpr size_t kMaxRequest = 1024;

// The cast matters where char is signed: a byte such as 0xC3 would be negative, compare below 0x20
// and be refused. Refusing CR and LF keeps host and path on their own lines of the request.
bool HasControlByte(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) < 0x20 || *s == 0x7F) return true;
  return false;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Text of blanks only gives an empty string, which ParseLength then refuses.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Plain decimal digits, at most 18 of them (no overflow, no sign).
bool ParseLength(const std::string& text, uint64_t& value) {
  // 18 digits stay below 2^63, so the casts to int64_t in Transfer keep the value too.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return true;
}

// "HTTP/1.x NNN" followed by the end or a space.
bool ParseStatusLine(const std::string& line, int& status) {
  // The size test comes first so that the fixed indexes up to 11 are valid. "HTTP/1.1 200 OK"
  // builds 2, 20, 200 and passes on the space at index 12; "HTTP/1.1 2000" fails there.
  if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[7] < '0' || line[7] > '9' || line[8] != ' ')
    return false;
  status = 0;
  for (int i = 9; i < 12; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    status = status * 10 + (line[i] - '0');
  }
  return line.size() == 12 || line[12] == ' ';
}

struct Header {
  int status = 0;
  // Tells "Content-Length: 0", a known empty body, from a header without a length, where the body
  // runs until the peer closes.
  bool haveLength = false;
  uint64_t length = 0;
};

// One header line without its line end. False fails the transfer.
bool TakeHeaderLine(const std::string& line, bool first, Header& h) {
  if (first) return ParseStatusLine(line, h.status);
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return true;  // not a field: ignored
  const std::string name = line.substr(0, colon);
  const std::string value = Trimmed(line.substr(colon + 1));
  if (EqualsIgnoringCase(name, "Content-Length")) {
    uint64_t n = 0;
    if (!ParseLength(value, n)) return false;
    if (h.haveLength && n != h.length) return false;
    h.haveLength = true;
    h.length = n;
  } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
    if (!EqualsIgnoringCase(value, "identity")) return false;
  }
  return true;
}

// The transfer thread's work; the result is the final state.
int Transfer(TransferShared& t) {
  const TransferOptions& o = t.options;
  // Taken once, so connect, send, header and grant share one budget: with the default 30000 ms, a
  // connect that took 12000 leaves 18000 for the rest.
  const int64_t deadline = MonotonicMs() + o.requestTimeoutMs;
  const uint32_t step = o.stepTimeoutMs;
  Platform::NetStream stream(&t.wake);
  CPartFile file;

  t.setState(kStateConnecting);
  if (stream.connect(t.host.c_str(), t.port, o.security, step, deadline) != NetStatus::kOk) return kStateFailed;
  t.setState(kStateSending);
  if (stream.sendAll(t.requestText.data(), t.requestText.size(), step, deadline) != NetStatus::kOk) return kStateFailed;
  t.setState(kStateHeader);

  // The header, one byte per receive, so that nothing of the body is taken.
  Header header;
  std::string line;
  size_t headerBytes = 0;
  bool first = true;
  for (;;) {
    char c = 0;
    size_t got = 0;
    if (stream.receive(&c, 1, got, step, deadline) != NetStatus::kOk) return kStateFailed;
    // Counts line ends too, and so bounds a header made of endless short lines.
    if (++headerBytes > kMaxHeader) return kStateFailed;
    if (c != '\n') {
      // With 510 characters held, one more makes 511 and the LF makes 512, which passes; with 511
      // held, another character fails.
      if (line.size() + 2 > kMaxHeaderLine) return kStateFailed;  // the LF still has to fit
      line.push_back(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty very first line does not end the header; it goes on to ParseStatusLine, which
    // refuses it as too short.
    if (line.empty() && !first) break;
    if (!TakeHeaderLine(line, first, header)) return kStateFailed;
    first = false;
    line.clear();
  }
  // Tested before the range check, because 204 lies within 200 to 299. It gets its own final
  // state, but run() still returns kGetFailed for it.
  if (header.status == 204) return kStateNoContent;
  if (header.status < 200 || header.status > 299) return kStateFailed;

  const uint64_t cap = t.toFile ? o.maxFileBody : o.maxMemoryBody;
  // An oversized body is refused on its declared length, before a file is created or a body byte
  // is read.
  if (header.haveLength && header.length > cap) return kStateFailed;
  // Without a length the cap is the divisor of the progress: 16 KiB received under a 64 KiB cap
  // reports 0.25.
  t.expected.store(int64_t(header.haveLength ? header.length : cap), std::memory_order_release);

  // proceed is already set when the request has no callback, and state 7 is then skipped.
  if (!t.proceed.load(std::memory_order_acquire)) {
    t.setState(kStateWaiting);
    while (!t.proceed.load(std::memory_order_acquire)) {
      if (t.wake.raised()) return kStateFailed;
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) return kStateFailed;  // a grant that never comes ends with the request's deadline
      // Waiting in slices of at most a second brings the loop back to its wake and deadline
      // checks. The changed event after it makes the request thread ask the callback again.
      t.grant.wait(uint32_t(left < 1000 ? left : 1000));
      t.changed.set();
    }
  }
  t.setState(kStateBody);

  // A declared length of 0 creates no file. fileFailed is what lets run() report kGetFileFailed
  // instead of kGetFailed.
  if (t.toFile && !(header.haveLength && header.length == 0) && !file.create(t.filePath)) {
    t.fileFailed.store(true);
    return kStateFailed;
  }
  // The length has passed the cap check above, so the reservation cannot exceed maxMemoryBody.
  if (!t.toFile && header.haveLength) t.body.reserve(size_t(header.length));
  const int64_t bodyDeadline = t.toFile ? 0 : deadline;  // a file may take long on a slow line
  std::vector<char> buffer(16 * 1024);
  uint64_t received = 0;
  // With a known length the loop ends on the last byte, without waiting for the peer to close; a
  // length of 0 never enters it.
  while (!(header.haveLength && received == header.length)) {
    size_t want = buffer.size();
    // For a length of 20000, a full first receive takes 16384 bytes and the next one asks for
    // 3616, so bytes beyond the body are not read.
    if (header.haveLength && header.length - received < want) want = size_t(header.length - received);
    size_t got = 0;
    const NetStatus s = stream.receive(buffer.data(), want, got, step, bodyDeadline);
    // A close ends the body only when no length was given; otherwise it falls through to the next
    // line as a body cut short.
    if (s == NetStatus::kClosed && !header.haveLength) break;
    if (s != NetStatus::kOk) return kStateFailed;  // short, cut, timed out, cancelled
    // Checked before the bytes are stored, so neither memory nor file grows past the cap.
    if (received + got > cap) return kStateFailed;
    if (t.toFile) {
      if (!file.write(buffer.data(), got)) {
        t.fileFailed.store(true);
        return kStateFailed;
      }
    } else {
      t.body.insert(t.body.end(), buffer.data(), buffer.data() + got);
    }
    received += got;
    t.received.store(int64_t(received), std::memory_order_release);
    t.changed.set();
  }
  stream.close();
  if (t.toFile && file.isOpen()) {
    // Happens when no length was given and the peer closed at once. committedPath stays empty,
    // which tells RequestThread to skip the completion callback.
    if (received == 0) {
      file.discard();  // nothing to keep
    } else if (!file.commit()) {
      t.fileFailed.store(true);
      return kStateFailed;
    } else {
      t.committedPath = file.committedPath();
    }
  }
  return kStateComplete;
}

uint32_t TransferThread(void* context) {
  auto* holder = static_cast<std::shared_ptr<TransferShared>*>(context);
  TransferShared& t = **holder;
  // Transfer has returned before its result is published, so its stream and file objects are
  // already destroyed when others see the final state.
  t.setState(Transfer(t));
  t.ended.set();
  // May drop the last reference, so t must not be used after this.
  delete holder;
  return 0;
}

int CallBack(RequestShared& r, int code, float fraction) {
  std::lock_guard<std::mutex> l(r.downloader->callbackMutex);
  // Checked under callbackMutex: abort sets the flag before it takes that mutex, so a callback
  // either ends before abort goes on or is not made. The 0 returned here does not count as consent
  // to read the body.
  if (r.downloader->cancelled.load() || !r.callback) return 0;
  return r.callback(r.context, code, 0, fraction, 0);
}

float Fraction(const TransferShared& t) {
  const double expected = double(t.expected.load(std::memory_order_acquire));
  const double received = double(t.received.load(std::memory_order_acquire));
  if (!(expected > 0)) return 0.0f;
  const double f = received / expected;
  return f > 1.0 ? 1.0f : f > 0.0 ? float(f) : 0.0f;
}

uint32_t RequestThread(void* context) {
  auto* holder = static_cast<std::shared_ptr<RequestShared>*>(context);
  RequestShared& r = **holder;
  TransferShared& t = *r.transfer;
  DownloaderShared& d = *r.downloader;
  // The transfer thread keeps its own deadline; this one is the backstop
  // should it ever miss it.
  const int64_t backstop = MonotonicMs() + t.options.requestTimeoutMs + t.options.stepTimeoutMs;
  int result = kGetFailed;
  for (;;) {
    if (d.cancelled.load()) break;
    // Reset before the state is read: a change that comes after the read leaves the event set and
    // the wait below returns at once. The other way round, that change could be wiped out and
    // noticed up to a second late.
    t.changed.reset();
    const int state = t.state.load(std::memory_order_acquire);
    if (state == kStateFailed || state == kStateNoContent) break;
    if (state == kStateComplete) {
      // A file download that wrote no file (an empty body) has nothing to announce.
      if (!t.toFile || !t.committedPath.empty()) CallBack(r, kTransferComplete, 1.0f);
      result = kGetOk;
      break;
    }
    // Covers the states before the body only, so a long file download never meets it. The defaults
    // make it 30000 + 15000 = 45000 ms.
    if (state < kStateBody && MonotonicMs() > backstop) {
      t.wake.raise();
      break;
    }
    if (state == kStateWaiting && !t.proceed.load()) {
      // Any answer but 1 leaves proceed unset, and the question is put again on a later pass.
      if (!r.callback || CallBack(r, kTransferMayReadBody, 0.0f) == 1) {
        // Set before grant, so that the woken transfer thread finds it true.
        t.proceed.store(true, std::memory_order_release);
        t.grant.set();
      }
    } else if (state == kStateBody && t.expected.load() > 0) {
      // Several receives may fall between two passes; only the latest count is reported.
      CallBack(r, kTransferProgress, Fraction(t));
    }
    t.changed.wait(1000);
  }
  // The result must be stored before completion, because run() reads it as soon as that event is
  // set.
  r.result.store(result);
  r.completion.set();
  r.ended.set();
  delete holder;
  return 0;
}

// Waits for a thread's end event for at most waitMs, then joins it when it
// has ended, or lets it run on.
void FinishThread(Core::ThreadHandle thread, Platform::Event& ended, uint32_t waitMs) {
  if (!thread) return;
  // WaitForThread is given no time limit, so it is called only when ended shows that the thread
  // has just its last lines left.
  if (ended.wait(waitMs) == Platform::Event::kSignalled) Core::WaitForThread(thread);
  Core::CloseThreadHandle(thread);
}

}  // namespace

bool BuildRequestText(const char* host, const char* path, const char* credential, std::string& out) {
  if (!host || !path || !*host || std::strlen(host) > kMaxNameOrPath || std::strlen(path) > kMaxNameOrPath)
    return false;
  // A space is refused in the host but encoded in the path. An empty path passes and requests "/".
  if (HasControlByte(host) || HasControlByte(path) || std::strchr(host, ' ')) return false;
  std::string text = "GET /";
  for (const char* p = path; *p; ++p) {
    // Only spaces are encoded: "a b" becomes "a%20b", while a '%' already in the path goes out
    // unchanged.
    if (*p == ' ')
      text += "%20";
    else
      text.push_back(*p);
  }
  text += " HTTP/1.1\nHost: ";
  text += host;
  text += "\n";
  if (credential && *credential) {
    text += "Authorization: Basic ";
    text += credential;
    text += "\n";
  }
  text += "\r\n";
  // The limits on the parts do not ensure this: 255 spaces grow to 765 bytes, and with a 255-byte
  // host the text passes 1024.
  if (text.size() > kMaxRequest) return false;
  out = text;
  return true;
}

CHTTPTransfer::CHTTPTransfer() = default;
CHTTPTransfer::~CHTTPTransfer() = default;

void CHTTPTransfer::reset(const TransferOptions& options) {
  if (transfer_) cancel(options.abortWaitMs);
  transfer_ = std::make_shared<TransferShared>();
  transfer_->options = options;
}

void CHTTPTransfer::cancel(uint32_t waitMs) {
  if (!transfer_) return;
  // The three signals cover the different waits: wake for the stream calls, grant for state 7,
  // changed for the request thread.
  transfer_->wake.raise();
  transfer_->grant.set();
  transfer_->changed.set();
  const int s = transfer_->state.load();
  // In state 1 no thread has been started, so ended would not be set; the other three are final
  // states.
  if (s != kStateReady && s != kStateFailed && s != kStateNoContent && s != kStateComplete)
    transfer_->ended.wait(waitMs);
}

std::shared_ptr<TransferShared> CHTTPTransfer::current() const { return transfer_; }

CSimpleHTTPDownloader::CSimpleHTTPDownloader() : shared_(std::make_shared<DownloaderShared>()) {}

CSimpleHTTPDownloader::~CSimpleHTTPDownloader() { abort(); }

void CSimpleHTTPDownloader::setOptions(const TransferOptions& options) {
  std::lock_guard<std::mutex> l(shared_->mutex);
  // run() copies the options when it starts, so a change here applies to the next request, not to
  // a running one.
  shared_->options = options;
}

TransferOptions CSimpleHTTPDownloader::options() const {
  std::lock_guard<std::mutex> l(shared_->mutex);
  return shared_->options;
}

bool CSimpleHTTPDownloader::setCredential(const char* base64) {
  // Null counts as empty and so clears the credential. The character check keeps line ends out of
  // the Authorization line.
  const std::string c = base64 ? base64 : "";
  if (c.size() > 255) return false;
  for (char ch : c)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/' ||
          ch == '='))
      return false;
  std::lock_guard<std::mutex> l(shared_->mutex);
  shared_->credential = c;
  return true;
}

std::string CSimpleHTTPDownloader::lastFilePath() const {
  std::lock_guard<std::mutex> l(shared_->mutex);
  return shared_->lastFile;
}

bool CSimpleHTTPDownloader::isAborted() const { return shared_->cancelled.load(); }

int CSimpleHTTPDownloader::get(const char* host, unsigned port, const char* pathFormat, uint8_t** body, int* length,
                               TransferCallback callback, void* context, ...) {
  // Cleared before the first check, so that every failure leaves null and 0.
  if (body) *body = nullptr;
  if (length) *length = 0;
  if (!pathFormat) return kGetFailed;
  char path[2048];
  va_list args;
  va_start(args, context);
  const int n = std::vsnprintf(path, sizeof(path), pathFormat, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, so 2048 or more means it was cut; a cut
  // path is refused, not requested.
  if (n < 0 || size_t(n) >= sizeof(path)) return kGetFailed;
  return run(host, port, path, nullptr, body, length, callback, context);
}

int CSimpleHTTPDownloader::getToFile(const char* host, unsigned port, const char* pathFormat, const char* filePath,
                                     TransferCallback callback, void* context, ...) {
  if (!pathFormat || !filePath) return kGetFailed;
  char path[2048];
  va_list args;
  va_start(args, context);
  const int n = std::vsnprintf(path, sizeof(path), pathFormat, args);
  va_end(args);
  if (n < 0 || size_t(n) >= sizeof(path)) return kGetFailed;
  return run(host, port, path, filePath, nullptr, nullptr, callback, context);
}

int CSimpleHTTPDownloader::run(const char* host, unsigned port, const std::string& path, const char* filePath,
                               uint8_t** body, int* length, TransferCallback callback, void* context) {
  // From here on only the shared state is used: a caller left waiting after
  // abort may outlive this object's owner by a moment.
  const std::shared_ptr<DownloaderShared> d = shared_;
  if (d->cancelled.load() || !host || port == 0 || port > 65535) return kGetFailed;
  TransferOptions options;
  std::string request;
  {
    std::lock_guard<std::mutex> l(d->mutex);
    options = d->options;
    if (!BuildRequestText(host, path.c_str(), d->credential.c_str(), request)) return kGetFailed;
  }

  CHTTPTransfer transfer;
  transfer.reset(options);
  const std::shared_ptr<TransferShared> t = transfer.current();
  t->host = host;
  t->port = uint16_t(port);
  t->requestText = request;
  t->toFile = filePath != nullptr;
  if (filePath) t->filePath = filePath;
  // Without a callback there is nobody to ask in state 7, so the body is allowed in advance.
  t->proceed.store(callback == nullptr);

  auto r = std::make_shared<RequestShared>();
  r->downloader = d;
  r->transfer = t;
  r->callback = callback;
  r->context = context;
  {
    // Published as a pair under the mutex. abort sets cancelled before it reads the pair, so it
    // either finds this transfer or the check below sees the flag.
    std::lock_guard<std::mutex> l(d->mutex);
    d->transfer = t;
    d->request = r;
  }
  if (d->cancelled.load()) return kGetFailed;  // an abort that came before the transfer was published

  auto* transferHolder = new std::shared_ptr<TransferShared>(t);
  // Set before the thread starts, or it could overwrite a later state set by the thread. If the
  // start succeeds, the thread deletes the holder; if it fails, run() does.
  t->setState(kStateStarted);
  Core::ThreadHandle transferThread = Core::StartThreadHoldingModule(TransferThread, transferHolder, -2);
  if (!transferThread) {
    delete transferHolder;
    t->setState(kStateFailed);
    return kGetFailed;
  }
  auto* requestHolder = new std::shared_ptr<RequestShared>(r);
  Core::ThreadHandle requestThread = Core::StartThreadHoldingModule(RequestThread, requestHolder, -1);
  if (!requestThread) {
    delete requestHolder;
    // The transfer thread is already running with nobody to follow it, so it is woken and given a
    // bounded time to end.
    transfer.cancel(options.abortWaitMs);
    FinishThread(transferThread, t->ended, options.abortWaitMs);
    return kGetFailed;
  }

  // Has no limit of its own; it relies on RequestThread setting completion on every way out of its
  // loop.
  while (r->completion.wait(1000) != Platform::Event::kSignalled) {}
  int result = r->result.load();
  // An abort may arrive after the request thread has stored success; the caller still gets a
  // failure.
  if (result == kGetOk && d->cancelled.load()) result = kGetFailed;
  // Only wakes the transfer thread; the bounded wait for it is in FinishThread below.
  if (result != kGetOk) transfer.cancel(0);
  FinishThread(requestThread, r->ended, options.abortWaitMs);
  FinishThread(transferThread, t->ended, options.abortWaitMs);

  if (result == kGetOk) {
    if (t->toFile) {
      std::lock_guard<std::mutex> l(d->mutex);
      d->lastFile = t->committedPath;
    } else if (body && length && !t->body.empty()) {
      // The extra byte holds the closing NUL and is not counted in length.
      auto* copy = static_cast<uint8_t*>(std::malloc(t->body.size() + 1));
      if (!copy) return kGetFailed;
      std::memcpy(copy, t->body.data(), t->body.size());
      copy[t->body.size()] = 0;
      *body = copy;
      *length = int(t->body.size());
    }
  } else if (t->toFile && t->fileFailed.load()) {
    result = kGetFileFailed;
  }
  std::lock_guard<std::mutex> l(d->mutex);
  // Clears the slot only while it still holds this request.
  if (d->request == r) {
    d->request.reset();
    d->transfer.reset();
  }
  return result;
}

void CSimpleHTTPDownloader::abort() {
  DownloaderShared& d = *shared_;
  // The flag goes first so that no new callback starts. The mutex is held just to copy the
  // pointers, not during the waits, since run() needs it to finish.
  d.cancelled.store(true);
  { std::lock_guard<std::mutex> l(d.callbackMutex); }  // a callback still running has ended
  std::shared_ptr<TransferShared> t;
  std::shared_ptr<RequestShared> r;
  {
    std::lock_guard<std::mutex> l(d.mutex);
    t = d.transfer;
    r = d.request;
  }
  if (!t) return;
  const uint32_t waitMs = t->options.abortWaitMs;
  t->wake.raise();
  t->grant.set();
  t->changed.set();
  // The two waits follow each other, so with the default of 3000 ms abort can take about 6000 ms
  // in them.
  if (r) r->ended.wait(waitMs);
  const int s = t->state.load();
  if (s != kStateFailed && s != kStateNoContent && s != kStateComplete) t->ended.wait(waitMs);
}

}  // namespace Update
