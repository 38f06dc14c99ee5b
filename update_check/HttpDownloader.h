#pragma once
// The update check's small HTTP/1.1 client: one GET per request, the reply
// body kept in memory (get) or streamed into a file (getToFile). No
// redirects, cookies or chunked bodies.
//
// Transport: TLS with the peer's certificate and name checked (the default),
// or plain TCP, which is allowed to loopback peers only
// (platform/net/NetStream.h).
//
// Threads: each request runs on a request thread (follows the transfer,
// calls the progress callback, signals completion) and a transfer thread
// (all socket and file work); the caller of get/getToFile waits for the
// request thread. Every blocking step has a time-out and the whole request
// up to its body a deadline; abort wakes every wait at once, the name
// lookup's included (the lookup itself is left to its own thread,
// platform/net/NetStream.h). A thread that still does not end within the
// abort bound (a stalled disk) is left to end by itself: it holds a
// reference to the shared state it uses, touches nothing else, and keeps the
// module of our code loaded until it has ended.
//
// Reply rules: the first line must be a status line "HTTP/1.x NNN"; status
// 200-299 other than 204 goes on, anything else fails. Header names are
// matched ignoring case; a bare LF ends a line like CR LF, an empty line ends
// the header. A header line is at most 512 bytes with its line end, the
// whole header at most 64 KiB. Content-Length must be plain digits (several
// equal ones are accepted, different ones fail); a body shorter than it
// fails, bytes beyond it are ignored. Without Content-Length the body ends
// when the peer closes, and a body beyond the size cap fails. A
// Transfer-Encoding other than "identity" fails (chunks are not decoded).
//
// Thread contract: one request at a time; get/getToFile are not called
// again before the previous call has returned. abort and the destructor may
// come from another thread while a request runs.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/NetStream.h"

namespace Update {

// The progress callback, called on the request thread: (context, code, 0,
// fraction, 0). Its answer matters only for code 3.
using TransferCallback = int (*)(void* context, int code, int reserved1, float fraction, int reserved2);

enum TransferCode : int {
  kTransferProgress = 1,     // while the body is read; fraction = received / expected, within 0..1
  kTransferComplete = 2,     // the body is complete (for a file: on disk under its final name); 1.0
  kTransferMayReadBody = 3,  // the header is in; answer 1 to let the body be read; 0
};

enum TransferState : int {
  kStateFailed = 0,
  kStateReady = 1,
  kStateStarted = 2,
  kStateConnecting = 3,
  kStateSending = 4,
  kStateHeader = 5,
  kStateNoContent = 6,
  kStateWaiting = 7,
  kStateBody = 8,
  kStateComplete = 9,
};

enum GetResult : int { kGetOk = 0, kGetFailed = 1, kGetFileFailed = 2 };

struct TransferOptions {
  Platform::NetSecurity security;
  uint32_t stepTimeoutMs = 15000;            // each connect, send and receive
  uint32_t requestTimeoutMs = 30000;         // up to the body (get: the whole request), the grant included
  uint32_t abortWaitMs = 3000;               // how long abort waits for each thread
  uint64_t maxMemoryBody = 64 * 1024;        // get
  uint64_t maxFileBody = uint64_t(1) << 30;  // getToFile
};

// The request bytes: "GET /" + path (each space as %20) + " HTTP/1.1\nHost: "
// + host + "\n" [+ "Authorization: Basic " + credential + "\n"] + "\r\n".
// False (out untouched) when host or path is empty or longer than 255
// characters, holds a control byte, or the text would pass 1024 bytes.
bool BuildRequestText(const char* host, const char* path, const char* credential, std::string& out);

struct TransferShared;
struct DownloaderShared;

// The state of the downloader's one transfer; replaced by reset for each
// request, so that a transfer left running keeps its own.
class CHTTPTransfer {
 public:
  CHTTPTransfer();
  ~CHTTPTransfer();

  // Ends a previous transfer (bounded wait) and makes a fresh one, state 1.
  void reset(const TransferOptions& options);
  // State 0, wakes the transfer thread and waits for it (bounded).
  void cancel(uint32_t waitMs);
  std::shared_ptr<TransferShared> current() const;

 private:
  std::shared_ptr<TransferShared> transfer_;
};

class CSimpleHTTPDownloader {
 public:
  CSimpleHTTPDownloader();
  virtual ~CSimpleHTTPDownloader();
  CSimpleHTTPDownloader(const CSimpleHTTPDownloader&) = delete;
  CSimpleHTTPDownloader& operator=(const CSimpleHTTPDownloader&) = delete;

  void setOptions(const TransferOptions& options);
  TransferOptions options() const;
  // The Base64 text of "user:password" for Basic authentication; empty (the
  // default) sends no Authorization line. False for anything but Base64
  // characters or more than 255 of them.
  bool setCredential(const char* base64);

  // One GET of pathFormat filled with the arguments (once; the result is
  // taken literally). 0: success, then body (malloc'd, NUL-terminated, the
  // caller frees it) and length hold the body when it is not empty; 1:
  // failure, both stay 0.
  int get(const char* host, unsigned port, const char* pathFormat, uint8_t** body, int* length,
          TransferCallback callback, void* context, ...) __attribute__((format(printf, 4, 9)));
  // The same with the body streamed into "<filePath>.part", which becomes
  // filePath (or "title (n).ext" when that exists) once every byte is on
  // disk. 0: success (an empty body writes no file); 1: the request failed;
  // 2: the file could not be written. No file or part is left on failure.
  int getToFile(const char* host, unsigned port, const char* pathFormat, const char* filePath,
                TransferCallback callback, void* context, ...) __attribute__((format(printf, 4, 8)));
  // The final path of the last file getToFile wrote.
  std::string lastFilePath() const;

  // From now on no callback is called and every wait ends; a running get
  // returns 1. Lasts for the life of the downloader.
  void abort();
  bool isAborted() const;

 private:
  int run(const char* host, unsigned port, const std::string& path, const char* filePath, uint8_t** body, int* length,
          TransferCallback callback, void* context);

  std::shared_ptr<DownloaderShared> shared_;
  CHTTPTransfer transfer_;
};

}  // namespace Update
