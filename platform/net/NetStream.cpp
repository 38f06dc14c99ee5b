/*
 * Gives a non-blocking TCP socket, with or without TLS on top, a blocking interface whose waits
 * end early on a wake signal, a step time-out or a deadline. Connecting resolves the host on a
 * helper thread, tries the resulting addresses in order and then, if asked, runs a TLS handshake
 * through a custom BIO on the same descriptor. Sending and receiving try the operation first and
 * sleep in WaitReady only when it would block. The descriptor, TLS context and TLS session form
 * one connection and are dropped together by close(), which connect() calls first. Times are
 * monotonic milliseconds; a deadline of 0 or less means none.
 */
#include "platform/net/NetStream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Thread.h"

namespace Platform {
namespace {

// The socket BIO: plain send/recv on our non-blocking descriptor, with
// MSG_NOSIGNAL so that a peer that has gone away never raises SIGPIPE.
int FdOf(BIO* b) { return int(reinterpret_cast<intptr_t>(BIO_get_data(b))); }

// The retry flag is what makes SSL_get_error report a full socket as WANT_WRITE instead of a fatal
// error. It is cleared first so that a flag from an earlier call cannot colour this result.
int BioWrite(BIO* b, const char* data, int length) {
  BIO_clear_retry_flags(b);
  const ssize_t n = send(FdOf(b), data, size_t(length), MSG_NOSIGNAL);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(b);
  return int(n);
}

// A recv of 0, the peer's end of stream, sets no retry flag, so OpenSSL sees an end and not a
// reason to wait.
int BioRead(BIO* b, char* data, int length) {
  BIO_clear_retry_flags(b);
  const ssize_t n = recv(FdOf(b), data, size_t(length), 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(b);
  return int(n);
}

// OpenSSL flushes its BIO while handshaking and needs a success answer; nothing is buffered here,
// so there is nothing to do.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// OpenSSL refuses to read or write a BIO that is not marked initialised. The descriptor itself is
// attached later, by handshake().
int BioCreate(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

// Leaves the descriptor open: NetStream owns it and closes it after the session is freed.
int BioDestroy(BIO*) { return 1; }

// Built once per process; the static's initialisation is thread-safe. If the allocation fails the
// null result is kept, and handshake() tests for it.
BIO_METHOD* SocketBioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zov socket");
    if (m) {
      BIO_meth_set_write(m, BioWrite);
      BIO_meth_set_read(m, BioRead);
      BIO_meth_set_ctrl(m, BioControl);
      BIO_meth_set_create(m, BioCreate);
      BIO_meth_set_destroy(m, BioDestroy);
    }
    return m;
  }();
  return method;
}

// For IPv4 the top byte in host order decides, so the whole 127 block counts: 0x7F000001 >> 24 is
// 127. For IPv6 only the single loopback address does.
bool IsLoopbackAddress(const sockaddr* a) {
  if (a->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (a->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

// The parsed bytes are discarded; the buffer is sized for the larger of the two families.
bool IsAddressLiteral(const char* host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host, buffer) == 1 || inet_pton(AF_INET6, host, buffer) == 1;
}

// Waits until fd has one of the events (or an error, which the next call on
// it reports), the wake signal is raised, or the step time-out or the
// deadline passes.
NetStatus WaitReady(int fd, short events, const WakeSignal* wake, uint32_t stepMs, int64_t deadlineMs) {
  const int64_t stepEnd = MonotonicMs() + stepMs;
  // The earlier limit wins: at time 1000 with a step of 500, a deadline of 1200 ends the wait at
  // 1200, while a deadline of 0 leaves it at 1500.
  const int64_t end = deadlineMs > 0 && deadlineMs < stepEnd ? deadlineMs : stepEnd;
  for (;;) {
    // Tested before the time left, so a raised signal is reported as a cancellation even when the
    // time is up too.
    if (wake && wake->raised()) return NetStatus::kCancelled;
    const int64_t left = end - MonotonicMs();
    if (left <= 0) return NetStatus::kTimedOut;
    // poll ignores an entry with a negative descriptor, so without a wake signal the second slot
    // is inert.
    pollfd p[2] = {{fd, events, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
    // A wait shortened by the INT_MAX clamp, or ended by EINTR, loops and recomputes the time
    // left, so neither moves the end.
    const int r = poll(p, 2, int(left > INT_MAX ? INT_MAX : left));
    if (r < 0) {
      if (errno == EINTR) continue;
      return NetStatus::kFailed;
    }
    if (p[1].revents & POLLIN) return NetStatus::kCancelled;
    if (p[0].revents) return NetStatus::kOk;
  }
}

// Null selects getaddrinfo. Resolve() reads it once per lookup, so a change does not touch a
// lookup already under way.
std::atomic<NameResolver> gResolver{nullptr};

// One name lookup, shared by the thread that runs it and the stream that
// waits for it. Whoever comes last frees it; an abandoned lookup's result is
// freed by its thread.
struct Lookup {
  // Copies, because the lookup may outlive the call that supplied the strings.
  std::string host, service;
  addrinfo hints{};
  NameResolver resolver = nullptr;
  int done = -1;     // an eventfd the thread raises when the lookup has returned
  std::mutex mutex;  // guards what follows
  bool finished = false;
  bool abandoned = false;
  int status = EAI_FAIL;
  // Owned by the Lookup while non-null; Resolve() clears it on taking the list.
  addrinfo* list = nullptr;

  ~Lookup() {
    if (list) freeaddrinfo(list);
    if (done >= 0) ::close(done);
  }
};

// The context is a heap-allocated shared_ptr that belongs to this thread; it keeps the Lookup and
// its eventfd alive even after Resolve() has given up.
uint32_t LookupThread(void* context) {
  auto* holder = static_cast<std::shared_ptr<Lookup>*>(context);
  Lookup& l = **holder;
  // Held locally so that the resolver, which may block for long, runs without the mutex.
  addrinfo* list = nullptr;
  const int status = l.resolver ? l.resolver(l.host.c_str(), l.service.c_str(), &l.hints, &list)
                                : getaddrinfo(l.host.c_str(), l.service.c_str(), &l.hints, &list);
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    l.finished = true;
    l.status = status;
    if (l.abandoned) {
      if (list) freeaddrinfo(list);
    } else {
      l.list = list;
    }
  }
  // Raised only after the result is stored, so a waiter woken by it finds finished set.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(l.done, &one, sizeof(one));
  // Must come last: this may drop the final reference and destroy the Lookup, closing the eventfd.
  delete holder;
  return 0;
}

// Resolves host and service on a lookup thread and waits for it like for
// any other step. kOk hands the list over (the caller frees it).
NetStatus Resolve(const char* host, const char* service, const addrinfo& hints, const WakeSignal* wake, uint32_t stepMs,
                  int64_t deadlineMs, addrinfo*& list) {
  list = nullptr;
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  lookup->service = service;
  lookup->hints = hints;
  lookup->resolver = gResolver.load();
  lookup->done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (lookup->done < 0) return NetStatus::kFailed;
  // The thread's own reference. LookupThread deletes it, or the branch below does when no thread
  // started.
  auto* holder = new std::shared_ptr<Lookup>(lookup);
  ThreadRecord* thread = ThreadStartHoldingModule(LookupThread, holder, 0);
  if (!thread) {
    delete holder;
    return NetStatus::kFailed;
  }
  ThreadRelease(thread);  // detached: never waited for

  const NetStatus status = WaitReady(lookup->done, POLLIN, wake, stepMs, deadlineMs);
  // The thread may finish between a time-out and this lock. Its list is then already in the
  // Lookup, whose destructor frees it.
  std::lock_guard<std::mutex> lock(lookup->mutex);
  if (status == NetStatus::kOk && lookup->finished) {
    if (lookup->status != 0 || !lookup->list) return NetStatus::kFailed;
    list = lookup->list;
    // Without this the destructor would free the list the caller now holds.
    lookup->list = nullptr;
    return NetStatus::kOk;
  }
  lookup->abandoned = true;  // the thread drops the result when it comes
  return status == NetStatus::kOk ? NetStatus::kFailed : status;
}

}  // namespace

// Lists from the resolver are released with freeaddrinfo, so it must allocate them compatibly.
// Null restores getaddrinfo.
void SetNameResolverForTesting(NameResolver resolver) { gResolver.store(resolver); }

// Deadlines must come from this clock, which wall-clock changes do not move. 12 s and 345678901 ns
// give 12345.
int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// If eventfd fails, fd_ is negative: raise() then does nothing and raised() stays false.
WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeSignal::raise() {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter (never reached) would only mean it is raised already.
  [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof(one));
}

// Polls with no wait and does not read the counter, so looking at the signal does not clear it for
// other waiters.
bool WakeSignal::raised() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

NetStatus NetStream::waitFor(Want want, uint32_t stepMs, int64_t deadlineMs) {
  return WaitReady(fd_, short(want == Want::kRead ? POLLIN : POLLOUT), wake_, stepMs, deadlineMs);
}

// Makes one attempt. Every failure after the socket exists closes it, so the next address starts
// with no descriptor.
NetStatus NetStream::connectAddress(const void* address, unsigned length, int family, uint32_t stepMs,
                                    int64_t deadlineMs) {
  fd_ = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd_ < 0) return NetStatus::kFailed;
  if (::connect(fd_, static_cast<const sockaddr*>(address), socklen_t(length)) == 0) return NetStatus::kOk;
  // An interrupted connect carries on in the background, so EINTR is waited out like EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) {
    close();
    return NetStatus::kFailed;
  }
  const NetStatus s = waitFor(Want::kWrite, stepMs, deadlineMs);
  // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded.
  int error = 0;
  socklen_t size = sizeof(error);
  if (s == NetStatus::kOk && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
    return NetStatus::kOk;
  close();
  return s == NetStatus::kOk ? NetStatus::kFailed : s;
}

// stepMs applies to each wait separately, so lookup, attempts and handshake together can take
// several steps; only the deadline bounds the total.
NetStatus NetStream::connect(const char* host, uint16_t port, const NetSecurity& security, uint32_t stepMs,
                             int64_t deadlineMs) {
  close();
  if (!host || !*host) return NetStatus::kFailed;
  if (wake_ && wake_->raised()) return NetStatus::kCancelled;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  // The largest port, 65535, needs six bytes with its terminator.
  char service[8];
  std::snprintf(service, sizeof(service), "%u", unsigned(port));
  addrinfo* list = nullptr;
  const NetStatus resolved = Resolve(host, service, hints, wake_, stepMs, deadlineMs, list);
  if (resolved != NetStatus::kOk) return resolved;
  NetStatus status = NetStatus::kFailed;
  bool refused = false;
  for (addrinfo* a = list; a; a = a->ai_next) {
    // Judges the resolved address, not the host name, and only for connections without TLS.
    if (!security.tls && security.loopbackOnly && !IsLoopbackAddress(a->ai_addr)) {
      refused = true;
      continue;
    }
    status = connectAddress(a->ai_addr, a->ai_addrlen, a->ai_family, stepMs, deadlineMs);
    // A failed or timed-out attempt moves on to the next address; success and cancellation end the
    // loop.
    if (status == NetStatus::kOk || status == NetStatus::kCancelled) break;
    if (deadlineMs > 0 && MonotonicMs() >= deadlineMs) break;
  }
  freeaddrinfo(list);
  // kRefused means an address was skipped and no later status hides it: if every address was
  // skipped, status is still the initial kFailed and becomes kRefused, while a final time-out is
  // reported as such.
  if (status != NetStatus::kOk) return refused && status == NetStatus::kFailed ? NetStatus::kRefused : status;
  if (!security.tls) return NetStatus::kOk;
  status = handshake(host, security, stepMs, deadlineMs);
  if (status != NetStatus::kOk) close();
  return status;
}

// Early returns leave context_ and ssl_ set; connect() frees them through close() on any status
// but kOk.
NetStatus NetStream::handshake(const char* host, const NetSecurity& security, uint32_t stepMs, int64_t deadlineMs) {
  ERR_clear_error();
  BIO_METHOD* method = SocketBioMethod();
  context_ = SSL_CTX_new(TLS_client_method());
  if (!method || !context_) return NetStatus::kFailed;
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  // A given trust file is used instead of the system's default certificates, not in addition to
  // them.
  const int trusted = security.trustFile.empty()
                          ? SSL_CTX_set_default_verify_paths(context_)
                          : SSL_CTX_load_verify_locations(context_, security.trustFile.c_str(), nullptr);
  if (trusted != 1) return NetStatus::kRefused;  // nothing to check the peer against
  ssl_ = SSL_new(context_);
  if (!ssl_) return NetStatus::kFailed;
  BIO* bio = BIO_new(method);
  if (!bio) return NetStatus::kFailed;
  // The descriptor number itself is stored as the pointer value, which FdOf() converts back.
  BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd_)));
  // Passing the same BIO for both directions hands over its single reference, so the session owns
  // it from here.
  SSL_set_bio(ssl_, bio, bio);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An address is matched against the certificate's IP entries and sends no server name, since
  // that extension carries only host names.
  if (IsAddressLiteral(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host) != 1) return NetStatus::kFailed;
  } else {
    if (SSL_set_tlsext_host_name(ssl_, host) != 1 || SSL_set1_host(ssl_, host) != 1) return NetStatus::kFailed;
  }
  for (;;) {
    // SSL_get_error also looks at the thread's error queue, so a stale entry would be taken for a
    // failure of this call.
    ERR_clear_error();
    const int r = SSL_connect(ssl_);
    if (r == 1) break;
    const int e = SSL_get_error(ssl_, r);
    NetStatus s = NetStatus::kFailed;
    if (e == SSL_ERROR_WANT_READ)
      s = waitFor(Want::kRead, stepMs, deadlineMs);
    else if (e == SSL_ERROR_WANT_WRITE)
      s = waitFor(Want::kWrite, stepMs, deadlineMs);
    else
      return SSL_get_verify_result(ssl_) != X509_V_OK ? NetStatus::kRefused : NetStatus::kFailed;
    if (s != NetStatus::kOk) return s;
  }
  // The verify result is also X509_V_OK when the peer sent no certificate, hence the separate test
  // for one.
  if (SSL_get_verify_result(ssl_) != X509_V_OK || !SSL_get0_peer_certificate(ssl_)) return NetStatus::kRefused;
  return NetStatus::kOk;
}

// On any status but kOk part of the data may already have gone out, and the amount is not
// reported. Each wait gets a fresh stepMs, so a slow peer that keeps accepting data is limited
// only by the deadline.
NetStatus NetStream::sendAll(const void* data, size_t size, uint32_t stepMs, int64_t deadlineMs) {
  if (fd_ < 0) return NetStatus::kFailed;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (wake_ && wake_->raised()) return NetStatus::kCancelled;
    // SSL_write takes an int length; 1 << 30 fits one.
    const int chunk = size > (1u << 30) ? (1 << 30) : int(size);
    if (ssl_) {
      ERR_clear_error();
      // OpenSSL expects a retried write to repeat its arguments; p and size change only on
      // success, so it does.
      const int r = SSL_write(ssl_, p, chunk);
      if (r > 0) {
        p += r;
        size -= size_t(r);
        continue;
      }
      const int e = SSL_get_error(ssl_, r);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return NetStatus::kFailed;
      const NetStatus s = waitFor(e == SSL_ERROR_WANT_READ ? Want::kRead : Want::kWrite, stepMs, deadlineMs);
      if (s != NetStatus::kOk) return s;
    } else {
      const ssize_t n = send(fd_, p, size_t(chunk), MSG_NOSIGNAL);
      if (n > 0) {
        p += n;
        size -= size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return NetStatus::kFailed;
      const NetStatus s = waitFor(Want::kWrite, stepMs, deadlineMs);
      if (s != NetStatus::kOk) return s;
    }
  }
  return NetStatus::kOk;
}

// Returns as soon as some bytes arrive, so got may be below capacity; callers needing an exact
// amount must loop. A capacity of 0 is a failure, which keeps it distinct from a closed stream.
NetStatus NetStream::receive(void* data, size_t capacity, size_t& got, uint32_t stepMs, int64_t deadlineMs) {
  got = 0;
  if (fd_ < 0 || capacity == 0) return NetStatus::kFailed;
  const int chunk = capacity > (1u << 30) ? (1 << 30) : int(capacity);
  for (;;) {
    if (wake_ && wake_->raised()) return NetStatus::kCancelled;
    if (ssl_) {
      ERR_clear_error();
      // Read before waiting: the session may hold decrypted bytes that poll on the socket cannot
      // see.
      const int r = SSL_read(ssl_, data, chunk);
      if (r > 0) {
        got = size_t(r);
        return NetStatus::kOk;
      }
      const int e = SSL_get_error(ssl_, r);
      if (e == SSL_ERROR_ZERO_RETURN) return NetStatus::kClosed;
      // An end without the peer's close notice may be a cut stream: a failure.
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return NetStatus::kFailed;
      const NetStatus s = waitFor(e == SSL_ERROR_WANT_READ ? Want::kRead : Want::kWrite, stepMs, deadlineMs);
      if (s != NetStatus::kOk) return s;
    } else {
      const ssize_t n = recv(fd_, data, size_t(chunk), 0);
      if (n > 0) {
        got = size_t(n);
        return NetStatus::kOk;
      }
      // Without TLS, the peer's orderly shutdown is the only end marker and counts as kClosed.
      if (n == 0) return NetStatus::kClosed;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return NetStatus::kFailed;
      const NetStatus s = waitFor(Want::kRead, stepMs, deadlineMs);
      if (s != NetStatus::kOk) return s;
    }
  }
}

// Resetting each member makes a repeated call do nothing. The session goes before the descriptor
// its BIO refers to.
void NetStream::close() {
  if (ssl_) SSL_free(ssl_);  // frees the BIO too; no close notice is sent
  ssl_ = nullptr;
  if (context_) SSL_CTX_free(context_);
  context_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace Platform
