/*
 * Runs a scripted TCP or TLS server on its own thread, makes certificates for it, and counts the
 * process's descriptors. The constructor listens before it starts the thread, so a client may
 * connect as soon as it returns; loop accepts one connection at a time and serve plays a copy of
 * the next script on it. Scripts and recorded requests are shared with the test thread under
 * mutex_. One write to stopFd_ ends both the accept loop and a pause in a script, and the
 * destructor joins the thread before it frees what the thread uses.
 */
#include "update_check/tests/LoopbackServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace UpdateTest {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until the stop descriptor fires, the peer goes, or ms pass. False
// when the connection should end.
bool Pause(int stopFd, int fd, int ms) {
  const int64_t end = NowMs() + ms;
  for (;;) {
    // Worked out again after each wake-up, so a poll cut short by a signal does not lengthen the
    // pause. Ordinary incoming data does not wake it, because only the peer's hang-up is asked for
    // on fd.
    const int64_t left = end - NowMs();
    if (left <= 0) return true;
    pollfd p[2] = {{stopFd, POLLIN, 0}, {fd, POLLRDHUP, 0}};
    if (poll(p, 2, int(left)) > 0) {
      if (p[0].revents) return false;
      if (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
    }
  }
}

}  // namespace

// extraHeaders is pasted in as it is, so each header in it must end with \r\n.
std::string Reply(int status, const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extraHeaders + "\r\n" + body;
}

LoopbackServer::LoopbackServer(const char* address, const std::string& certificateFile, const std::string& keyFile) {
  // The eventfd is written once and never read, so it stays readable and each later poll on it
  // returns at once.
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address, &a.sin_addr);
  const int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  // Port 0 in a lets the system pick a free port, and getsockname then puts the picked one into a.
  // On failure listenFd_ goes back to -1, which makes ok() false, and no thread is started.
  socklen_t size = sizeof(a);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(listenFd_, 8) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
  if (!certificateFile.empty()) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(tls_, certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      close(listenFd_);
      listenFd_ = -1;
      return;
    }
  }
  // Started last: loop and serve read the descriptors and tls_ without the lock, which works
  // because they are set before the thread exists.
  thread_ = std::thread(&LoopbackServer::loop, this);
}

LoopbackServer::~LoopbackServer() {
  const uint64_t one = 1;
  if (stopFd_ >= 0) [[maybe_unused]]
    ssize_t n = write(stopFd_, &one, sizeof(one));
  // A read or write that is blocked in serve does not see the stop signal; its 2 s socket timeout
  // ends it, so the join may take that long.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  if (stopFd_ >= 0) close(stopFd_);
  if (tls_) SSL_CTX_free(tls_);
}

void LoopbackServer::setScripts(std::vector<Script> scripts, bool readRequest) {
  std::lock_guard<std::mutex> l(mutex_);
  scripts_ = std::move(scripts);
  readRequest_ = readRequest;
  next_ = 0;
}

std::vector<std::string> LoopbackServer::requests() {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

void LoopbackServer::loop() {
  // A peer that has gone must not end the test process through SIGPIPE on
  // this thread (TLS writes cannot pass MSG_NOSIGNAL).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (;;) {
    pollfd p[2] = {{stopFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[0].revents) return;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before serve reads anything, so a test can see the connection while its script is
    // still running.
    ++connections_;
    serve(fd);
  }
}

void LoopbackServer::serve(int fd) {
  Script script;
  bool readRequest;
  {
    std::lock_guard<std::mutex> l(mutex_);
    // With two scripts the connections get 0, 1, 1 and so on. With none, the request is read and
    // the connection closed.
    if (!scripts_.empty()) script = scripts_[next_ < scripts_.size() ? next_++ : scripts_.size() - 1];
    readRequest = readRequest_;
  }
  SSL* ssl = nullptr;
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  if (tls_) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      std::lock_guard<std::mutex> l(mutex_);
      // This marker keeps requests_ at one entry per connection; the script taken above is used up
      // all the same.
      requests_.push_back("<no handshake>");
      SSL_free(ssl);
      close(fd);
      return;
    }
  }
  auto sendBytes = [&](const char* data, size_t size) {
    if (ssl) return SSL_write(ssl, data, int(size)) > 0;
    return send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size);
  };
  std::string request;
  if (readRequest) {
    // The request ends with an empty line (our client sends "\n\r\n").
    while (request.size() < 65536 && request.find("\n\r\n") == std::string::npos &&
           request.find("\n\n") == std::string::npos) {
      char c;
      // One byte at a time, so the end is tested after each byte and what follows it is left
      // unread. If the peer closes or the timeout strikes, the part received so far is recorded
      // and the script still runs.
      const int n = ssl ? SSL_read(ssl, &c, 1) : int(recv(fd, &c, 1, 0));
      if (n <= 0) break;
      request.push_back(c);
    }
  }
  {
    std::lock_guard<std::mutex> l(mutex_);
    requests_.push_back(request);
  }
  bool open = true;
  bool clean = true;
  for (const Step& step : script) {
    if (!open) break;
    switch (step.kind) {
      case Step::kSend: open = sendBytes(step.data.data(), step.data.size()); break;
      // piece must not be 0, or i would stand still. Ten bytes in pieces of 4 go out as 4, 4 and
      // 2, with a pause after each.
      case Step::kDrip:
        for (size_t i = 0; open && i < step.data.size(); i += step.piece) {
          open = sendBytes(step.data.data() + i, std::min(step.piece, step.data.size() - i)) &&
                 Pause(stopFd_, fd, step.intervalMs);
        }
        break;
      case Step::kHang: open = Pause(stopFd_, fd, step.intervalMs); break;
      case Step::kClose: open = false; break;
      case Step::kCut:
        clean = false;
        open = false;
        break;
      case Step::kReset: {
        // Linger on with zero seconds makes close drop unsent data and send a reset in place of
        // the normal end.
        const linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
        clean = false;
        open = false;
        break;
      }
    }
  }
  if (ssl) {
    // Sends the close notice without waiting for the peer's. SSL_set_fd does not hand over the
    // descriptor, so it is closed separately below.
    if (clean) SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  close(fd);
}

namespace {

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

// The context lets "hash" use the subject's public key and "keyid" use the issuer's key
// identifier. X509_add_ext stores a copy, so e is freed either way.
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!e) return false;
  const bool ok = X509_add_ext(certificate, e, -1) == 1;
  X509_EXTENSION_free(e);
  return ok;
}

X509* NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                     const char* altNames, long serial) {
  X509* c = X509_new();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 3600 * 24);
  X509_set_pubkey(c, key);
  // name points into the certificate, so adding the entry changes c itself. For a root the issuer
  // name is copied from it and has to be set afterwards.
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
  X509* self = issuer ? issuer : c;
  bool ok = AddExtension(c, self, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
            AddExtension(c, self, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature") &&
            AddExtension(c, self, NID_subject_key_identifier, "hash");
  if (ok && issuer) ok = AddExtension(c, self, NID_authority_key_identifier, "keyid:always");
  if (ok && !ca) ok = AddExtension(c, self, NID_ext_key_usage, "serverAuth");
  if (ok && altNames) ok = AddExtension(c, self, NID_subject_alt_name, altNames);
  // Signed last, since the signature covers the fields set above. A root has no issuer and signs
  // with its own key.
  if (!ok || X509_sign(c, issuer ? issuerKey : key, EVP_sha256()) == 0) {
    X509_free(c);
    return nullptr;
  }
  return c;
}

bool WritePem(const std::string& file, X509* certificate, EVP_PKEY* key) {
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  const bool ok = certificate ? PEM_write_X509(f, certificate) == 1
                              : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(f);
  return ok;
}

}  // namespace

bool MakeTestCertificates(const std::string& folder, TestCertificates& out) {
  EVP_PKEY* caKey = NewKey();
  EVP_PKEY* strangerKey = NewKey();
  EVP_PKEY* serverKey = NewKey();
  EVP_PKEY* otherKey = NewKey();
  // A null from a failed step is carried along: certificates that depend on it are skipped, and
  // the free functions below accept null, so one clean-up serves success and failure.
  X509* ca = caKey ? NewCertificate(caKey, "Test CA", nullptr, nullptr, true, nullptr, 1) : nullptr;
  X509* stranger =
      strangerKey ? NewCertificate(strangerKey, "Stranger CA", nullptr, nullptr, true, nullptr, 2) : nullptr;
  X509* server = ca && serverKey
                     ? NewCertificate(serverKey, "server", ca, caKey, false, "IP:127.0.0.1,DNS:localhost", 3)
                     : nullptr;
  X509* other = ca && otherKey ? NewCertificate(otherKey, "other", ca, caKey, false, "DNS:other.example", 4) : nullptr;
  out.caFile = folder + "/ca.pem";
  out.strangerCaFile = folder + "/stranger.pem";
  out.serverCertificate = folder + "/server.pem";
  out.serverKey = folder + "/server.key";
  out.otherCertificate = folder + "/other.pem";
  out.otherKey = folder + "/other.key";
  const bool ok = ca && stranger && server && other && WritePem(out.caFile, ca, nullptr) &&
                  WritePem(out.strangerCaFile, stranger, nullptr) && WritePem(out.serverCertificate, server, nullptr) &&
                  WritePem(out.serverKey, nullptr, serverKey) && WritePem(out.otherCertificate, other, nullptr) &&
                  WritePem(out.otherKey, nullptr, otherKey);
  X509_free(ca);
  X509_free(stranger);
  X509_free(server);
  X509_free(other);
  EVP_PKEY_free(caKey);
  EVP_PKEY_free(strangerKey);
  EVP_PKEY_free(serverKey);
  EVP_PKEY_free(otherKey);
  return ok;
}

int OpenDescriptorCount() {
  int count = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++count;
  closedir(d);
  return count - 1;  // the listing's own descriptor
}

bool DescriptorsBackTo(int count) {
  for (int i = 0; i < 200; ++i) {
    if (OpenDescriptorCount() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace UpdateTest
