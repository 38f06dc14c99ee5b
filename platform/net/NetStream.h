#pragma once
// One outgoing TCP stream, plain or TLS, whose every blocking step is
// bounded and can be cut short from another thread.
//
// Blocking: the socket is non-blocking; each step (connect, TLS handshake,
// send, receive) polls the socket together with a WakeSignal and gives up
// after its step time-out or at the overall deadline, whichever comes
// first. Raising the signal ends a wait at once with kCancelled (closing a
// socket from another thread would not wake a poll on Linux).
//
// Names are resolved with getaddrinfo on a thread of its own, bounded and
// cancellable like every other step: a lookup that does not return in time
// (or whose stream is cancelled) is abandoned, its thread ends by itself
// whenever the lookup returns, drops the result and keeps the module of our
// code loaded until then (platform/ModuleHold.h). Nothing waits for it.
//
// Safety: every address a name resolves to is tried in turn; descriptors
// are close-on-exec; nothing raises SIGPIPE (sends use
// MSG_NOSIGNAL, TLS included, through a socket BIO of our own). TLS checks
// the peer's certificate chain against the system trust store or a trust
// file, and the certificate's name (or IP address) against the host name;
// a connection whose peer does not pass is refused. Plain streams may be
// restricted to loopback peers (127.0.0.0/8, ::1).
//
// Thread contract: a stream is used by one thread; only its WakeSignal is
// touched by others (raise).

#include <cstddef>
#include <cstdint>
#include <string>

struct addrinfo;
struct ssl_st;
struct ssl_ctx_st;

namespace Platform {

// Milliseconds of a monotonic clock.
int64_t MonotonicMs();

// Tests: the function that resolves names in place of getaddrinfo (null:
// getaddrinfo again). Its results are released with freeaddrinfo.
using NameResolver = int (*)(const char* host, const char* service, const ::addrinfo* hints, ::addrinfo** result);
void SetNameResolverForTesting(NameResolver resolver);

// An eventfd that stays readable once raised.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  bool valid() const { return fd_ >= 0; }
  void raise();
  bool raised() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class NetStatus {
  kOk,
  kClosed,     // the peer ended the stream (in TLS: with its close notice)
  kTimedOut,   // the step time-out or the deadline passed
  kCancelled,  // the wake signal was raised
  kRefused,    // no peer that passes: not loopback, certificate or name refused
  kFailed,     // resolution, connection or protocol failure
};

struct NetSecurity {
  bool tls = true;
  // PEM file of the certificates to trust; empty: the system trust store.
  std::string trustFile;
  // Plain streams only: refuse every peer that is not a loopback address.
  bool loopbackOnly = true;
};

class NetStream {
 public:
  explicit NetStream(const WakeSignal* wake) : wake_(wake) {}
  ~NetStream() { close(); }
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;

  // deadlineMs: an absolute MonotonicMs() value, 0 for none.
  NetStatus connect(const char* host, uint16_t port, const NetSecurity& security, uint32_t stepMs, int64_t deadlineMs);
  NetStatus sendAll(const void* data, size_t size, uint32_t stepMs, int64_t deadlineMs);
  // Waits for at least one byte; got receives the count (0 unless kOk).
  NetStatus receive(void* data, size_t capacity, size_t& got, uint32_t stepMs, int64_t deadlineMs);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  enum class Want { kRead, kWrite };
  NetStatus waitFor(Want want, uint32_t stepMs, int64_t deadlineMs);
  NetStatus connectAddress(const void* address, unsigned length, int family, uint32_t stepMs, int64_t deadlineMs);
  NetStatus handshake(const char* host, const NetSecurity& security, uint32_t stepMs, int64_t deadlineMs);

  const WakeSignal* wake_;
  int fd_ = -1;
  ssl_ctx_st* context_ = nullptr;
  ssl_st* ssl_ = nullptr;
};

}  // namespace Platform
