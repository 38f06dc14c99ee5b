#pragma once
// A scripted HTTP server on a loopback address for the update check's
// tests: binds <address>:0, serves one connection at a time, and plays the
// next script for each connection (the last one again when they run out).
// It keeps the request bytes of every connection. With a certificate and
// key it speaks TLS. Nothing here reaches beyond loopback.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace UpdateTest {

struct Step {
  enum Kind {
    kSend,   // send data
    kDrip,   // send data in pieces of `piece` bytes, one every `intervalMs`
    kHang,   // say nothing for intervalMs (or until the peer goes)
    kClose,  // close cleanly (TLS: with the close notice); also the end of every script
    kCut,    // close without a TLS close notice
    kReset,  // close with a TCP reset
  };
  Kind kind = kSend;
  std::string data;
  size_t piece = 1;
  int intervalMs = 0;
};
using Script = std::vector<Step>;

inline Step Send(std::string data) { return {Step::kSend, std::move(data), 1, 0}; }
inline Step Drip(std::string data, size_t piece, int intervalMs) {
  return {Step::kDrip, std::move(data), piece, intervalMs};
}
inline Step Hang(int ms = 20000) { return {Step::kHang, {}, 1, ms}; }
inline Step Close() { return {Step::kClose, {}, 1, 0}; }
inline Step Cut() { return {Step::kCut, {}, 1, 0}; }
inline Step Reset() { return {Step::kReset, {}, 1, 0}; }

// An ordinary reply with Content-Length.
std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "");

class LoopbackServer {
 public:
  // certificateFile/keyFile: PEM files; empty for plain TCP.
  explicit LoopbackServer(const char* address = "127.0.0.1", const std::string& certificateFile = "",
                          const std::string& keyFile = "");
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  uint16_t port() const { return port_; }
  // readRequest false: the script starts at once, before the request has arrived.
  void setScripts(std::vector<Script> scripts, bool readRequest = true);
  std::vector<std::string> requests();
  int connections() const { return connections_.load(); }

 private:
  void loop();
  void serve(int fd);

  int listenFd_ = -1;
  int stopFd_ = -1;
  uint16_t port_ = 0;
  ssl_ctx_st* tls_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Script> scripts_;
  bool readRequest_ = true;
  size_t next_ = 0;
  std::vector<std::string> requests_;
  std::atomic<int> connections_{0};
};

// Certificates made for a test: a CA (the trust file) and server
// certificates signed by it. Files live in `folder`.
struct TestCertificates {
  std::string caFile;
  std::string serverCertificate;  // subjectAltName IP:127.0.0.1 and DNS:localhost
  std::string serverKey;
  std::string otherCertificate;  // subjectAltName DNS:other.example only
  std::string otherKey;
  std::string strangerCaFile;  // a CA that signed none of them
};
bool MakeTestCertificates(const std::string& folder, TestCertificates& out);

// Open descriptors of the process.
int OpenDescriptorCount();
// Waits (up to 2 s) until the count is back to `count`: threads that end let
// go of their descriptors a moment after the call that started them.
bool DescriptorsBackTo(int count);

}  // namespace UpdateTest
