/*
 * Drives CSimpleHTTPDownloader against scripted servers on the loopback interface and checks what
 * it sends, returns, reports and leaves behind. The fixtures build on each other: Loopback pairs
 * one server with one downloader, Files adds a temporary folder for getToFile, and Tls builds a
 * server and a downloader for each fetch. A test first sets the script the server will play, then
 * runs a request, mostly through Fetch, and last compares the result with what the server
 * recorded. Results are 0 for success, 1 for a failed request and 2 for a file that could not be
 * made. Time limits are kept short, or made very long where a test must prove that something other
 * than a time-out ended the request.
 */
#include "update_check/HttpDownloader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/TempFolder.h"
#include "update_check/tests/HangingResolver.h"
#include "update_check/tests/LoopbackServer.h"

namespace {

using namespace UpdateTest;
using Update::CSimpleHTTPDownloader;

// Scripts pick their pauses around these limits: a 600 ms gap breaks the 400 ms step, while 100 ms
// gaps pass each step but still run into the 1500 ms request limit. Changing a number here can
// turn such a case into one that tests something else.
Update::TransferOptions FastOptions(bool tls = false) {
  Update::TransferOptions o;
  o.security.tls = tls;
  o.stepTimeoutMs = 400;
  o.requestTimeoutMs = 1500;
  o.abortWaitMs = 1000;
  return o;
}

// The result starts at -1, which no test expects, so a request that never ran cannot pass for a
// success or a failure. bodyNull is kept apart from body because a null pointer and an empty
// buffer would both give an empty string.
struct Fetched {
  int result = -1;
  std::string body;
  bool bodyNull = true;
};

// Runs one get without a callback. The path goes through "%s" rather than being the format itself,
// so a percent sign in it is sent as it stands.
Fetched Fetch(CSimpleHTTPDownloader& d, uint16_t port, const char* host = "127.0.0.1", const char* path = "q") {
  uint8_t* body = nullptr;
  int length = 0;
  Fetched f;
  f.result = d.get(host, port, "%s", &body, &length, nullptr, nullptr, path);
  f.bodyNull = body == nullptr;
  if (body) f.body.assign(reinterpret_cast<char*>(body), size_t(length));
  // The buffer belongs to the caller after get and comes from malloc's family, so it is freed here
  // once copied; free accepts the null of a failed or empty reply.
  std::free(body);
  return f;
}

long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// The request line and the headers end in a bare LF and just the closing empty line is CR LF. A
// space becomes %20, but "%41" stays because the path may already be encoded. An empty path gives
// "/", and a null third argument leaves out the Authorization line.
TEST(RequestText, ExactBytesWithSpacesEncodedAndPercentKept) {
  std::string text;
  ASSERT_TRUE(Update::BuildRequestText("up.example", "a b/%41.txt", nullptr, text));
  EXPECT_EQ(text, "GET /a%20b/%41.txt HTTP/1.1\nHost: up.example\n\r\n");
  ASSERT_TRUE(Update::BuildRequestText("up.example", "", "dTpw", text));
  EXPECT_EQ(text, "GET / HTTP/1.1\nHost: up.example\nAuthorization: Basic dTpw\n\r\n");
}

// Host and path are refused at 256 bytes, and so are control characters and a space in the host,
// since a line break there would add header lines. The last case keeps both at 255 bytes but fails
// on the sum: 255 spaces grow to 765 bytes, and with the host and 24 bytes of fixed text the
// request would take 1044.
TEST(RequestText, RefusesWhatCouldBreakTheRequest) {
  const std::string h255(255, 'h'), p256(256, 'p'), spaces(255, ' ');
  struct Case {
    std::string host, path;
  } cases[] = {
      {"", "x"},          {h255 + "h", "x"}, {"h", p256},  {"h", "a\r\nX-Evil: 1"}, {"h\nx", "p"},
      {"h", "tab\there"}, {"h", "del\x7f"},  {"h x", "p"}, {h255, spaces},  // 765 bytes of %20 and a long host pass
                                                                            // 1024
  };
  for (const Case& c : cases) {
    // The preset text shows that a refusal leaves the output string as it was, rather than half
    // built.
    std::string text = "untouched";
    EXPECT_FALSE(Update::BuildRequestText(c.host.c_str(), c.path.c_str(), nullptr, text)) << c.host << " " << c.path;
    EXPECT_EQ(text, "untouched");
  }
}

// Each test gets a fresh server and downloader, which matters because an abort is permanent. The
// downloader is declared last and so is destroyed before the server it may be talking to.
struct Loopback : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    d.setOptions(FastOptions());
  }
  LoopbackServer server;
  CSimpleHTTPDownloader d;
};

TEST_F(Loopback, SendsTheQueryBytesAndReturnsTheBody) {
  // The outer braces hold the scripts, the inner ones the steps of a single script.
  server.setScripts({{Send(Reply(200, "UPDATE=1\nURL=h/x\n"))}});
  uint8_t* body = nullptr;
  int length = 0;
  ASSERT_EQ(d.get("127.0.0.1", server.port(), "update_available.php?WEB_ID=%s&VERSION=%s&INTERFACE=%s&PLATFORM=%s",
                  &body, &length, nullptr, nullptr, "DEDAZ", "1.0.4", "VST2", "LINUX_64"),
            0);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(body), size_t(length)), "UPDATE=1\nURL=h/x\n");
  // The buffer has a zero byte just past the counted length, so a text reply can be parsed as a C
  // string; length does not include it.
  EXPECT_EQ(body[length], 0);
  std::free(body);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "GET /update_available.php?WEB_ID=DEDAZ&VERSION=1.0.4&INTERFACE=VST2&PLATFORM=LINUX_64 HTTP/1.1\n"
            "Host: 127.0.0.1\n\r\n");
}

// Replies that must succeed, with the body they give.
TEST_F(Loopback, WellFormedReplies) {
  // Without a Content-Length the body runs until the peer closes; with one, later bytes are
  // dropped, so "abcdXYZ" with length 4 gives "abcd". A repeated length is accepted as long as the
  // values agree. The slow reply passes because its 50 ms pauses each stay below the 400 ms step.
  struct Case {
    const char* name;
    Script script;
    std::string body;
  } cases[] = {
      {"length", {Send(Reply(200, "hello"))}, "hello"},
      {"no length, closed", {Send("HTTP/1.1 200 OK\r\n\r\n" + std::string(300, 'x'))}, std::string(300, 'x')},
      {"bare LF", {Send("HTTP/1.0 200 OK\nContent-Length: 3\n\nabc")}, "abc"},
      {"names ignore case", {Send("HTTP/1.1 200 OK\r\ncOnTeNt-LeNgTh:   4  \r\n\r\nabcdXYZ")}, "abcd"},
      {"equal lengths twice", {Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nok")}, "ok"},
      {"identity encoding", {Send(Reply(200, "id", "Transfer-Encoding: identity\r\n"))}, "id"},
      {"status 299", {Send(Reply(299, "z"))}, "z"},
      {"slow but steady", {Drip(Reply(200, "0123456789"), 4, 50)}, "0123456789"},
  };
  for (const Case& c : cases) {
    server.setScripts({c.script});
    const Fetched f = Fetch(d, server.port());
    EXPECT_EQ(f.result, 0) << c.name;
    EXPECT_EQ(f.body, c.body) << c.name;
  }
}

// A result of 0 does not promise a buffer: callers have to test the pointer before they read the
// body.
TEST_F(Loopback, EmptyBodySucceedsWithoutBody) {
  server.setScripts({{Send(Reply(200, ""))}});
  const Fetched f = Fetch(d, server.port());
  EXPECT_EQ(f.result, 0);
  EXPECT_TRUE(f.bodyNull);
}

// Hostile and broken replies: each fails cleanly, hands out nothing and
// leaves no descriptor behind.
TEST_F(Loopback, HostileRepliesFailCleanly) {
  // Sent without a Content-Length, so the header gives no warning of the size. The same form with
  // 300 bytes succeeds in WellFormedReplies.
  const std::string tenMegabytes(10 * 1024 * 1024, 'g');
  std::string manyHeaders;
  // Each line is only 40 to 45 bytes, well under the 513 of the long-line case, so this reply has
  // to fail on the total and not on a single line.
  for (int i = 0; i < 200000; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": abcdefghijklmnopqrstuvwxyz\r\n";
  // The name with its colon and space takes 8 bytes and the line end 2, which leaves 503 filler
  // bytes.
  const std::string line513 = "X-Long: " + std::string(513 - 8 - 2, 'l') + "\r\n";  // 513 with its CR LF
  struct Case {
    const char* name;
    Script script;
  } cases[] = {
      {"404", {Send(Reply(404, "not here"))}},
      {"204", {Send("HTTP/1.1 204 No Content\r\n\r\n")}},
      {"301", {Send("HTTP/1.1 301 Moved\r\nLocation: http://elsewhere/\r\n\r\n")}},
      {"100", {Send("HTTP/1.1 100 Continue\r\n\r\n")}},
      {"no status line", {Send("Content-Length: 2\r\n\r\nhi")}},
      {"status line of HTTP/2", {Send("HTTP/2 200 OK\r\nContent-Length: 2\r\n\r\nhi")}},
      {"status not a number", {Send("HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nhi")}},
      {"garbage", {Send("\x16\x03\x01\x02\x00\x01\x00\xff\xfe garbage\r\n\r\n")}},
      {"empty reply", {Close()}},
      {"513-byte header line", {Send("HTTP/1.1 200 OK\r\n" + line513 + "Content-Length: 1\r\n\r\nx")}},
      {"10 MB of headers", {Send("HTTP/1.1 200 OK\r\n" + manyHeaders + "\r\nx")}},
      {"length 2^31", {Send("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nx")}},
      {"length 1e12", {Send("HTTP/1.1 200 OK\r\nContent-Length: 1e12\r\n\r\nx")}},
      {"length 10^12 as digits", {Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nx")}},
      {"length -1", {Send("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nx")}},
      {"length 12abc", {Send("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n123456789012")}},
      {"length empty", {Send("HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\nx")}},
      {"two lengths", {Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde")}},
      {"huge digit run", {Send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nx")}},
      {"chunked", {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n")}},
      {"10 MB without length", {Send("HTTP/1.1 200 OK\r\n\r\n" + tenMegabytes)}},
      {"short body", {Send("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + std::string(300, 's'))}},
      {"cut in the header", {Send("HTTP/1.1 200 OK\r\nContent-Le")}},
      {"reset in the header", {Send("HTTP/1.1 200 OK\r\n"), Reset()}},
      {"reset in the body", {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), Reset()}},
      {"reset at once", {Reset()}},
      {"hang after the header", {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), Hang(3000)}},
      {"drip slower than a step", {Drip(Reply(200, "abcdef"), 1, 600)}},
      {"drip faster than a step, past the deadline", {Drip(Reply(200, std::string(100, 'd')), 1, 100)}},
      {"silent", {Hang(3000)}},
  };
  for (const Case& c : cases) {
    server.setScripts({c.script});
    // Counted before the request, so a socket that a failure path forgets to close shows up as a
    // higher count afterwards.
    const int before = OpenDescriptorCount();
    const auto start = std::chrono::steady_clock::now();
    const Fetched f = Fetch(d, server.port());
    EXPECT_EQ(f.result, 1) << c.name;
    EXPECT_TRUE(f.bodyNull) << c.name;
    EXPECT_LT(ElapsedMs(start), 4000) << c.name;
    EXPECT_TRUE(DescriptorsBackTo(before)) << c.name;
  }
}

// A well-formed header of exactly `total` bytes, its empty line included,
// announcing a one-byte body.
std::string HeaderOfSize(size_t total) {
  std::string h = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n";
  const size_t end = 2;  // the empty line
  while (h.size() + end < total) {
    // Lines of at most 100 bytes; the last one takes what is left (at
    // least the 4 bytes of "X:" and CR LF).
    size_t line = std::min<size_t>(100, total - end - h.size());
    // Shortens a line when the rest would be too small for another. With 101 bytes left, a line of
    // 100 would strand 1 byte, so it becomes 96 and the last line takes 5.
    if (total - end - h.size() - line != 0 && total - end - h.size() - line < 4) line -= 4;
    h += "X:" + std::string(line - 4, 'f') + "\r\n";
  }
  return h + "\r\n";
}

// The whole header is capped at 64 KiB: one byte more fails by the cap
// itself, at once, though the header is well formed and the request's time
// is far from over; a header of exactly the cap is read.
TEST_F(Loopback, TotalHeaderCap) {
  // With the usual 1500 ms limit, a reader that ignored the cap would also fail fairly soon, and
  // the two causes could not be told apart.
  Update::TransferOptions o = FastOptions();
  o.stepTimeoutMs = 30000;
  o.requestTimeoutMs = 30000;
  d.setOptions(o);
  struct Case {
    size_t headerBytes;
    int result;
  } cases[] = {{64 * 1024, 0}, {64 * 1024 + 1, 1}, {64 * 1024 - 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.headerBytes << " bytes of header");
    const std::string header = HeaderOfSize(c.headerBytes);
    ASSERT_EQ(header.size(), c.headerBytes);
    // The connection stays open after the "x", so the failing case cannot be explained by a closed
    // peer, and the passing ones show that the body ends at its announced length without waiting
    // for a close.
    server.setScripts({{Send(header + "x"), Hang(30000)}});
    const auto start = std::chrono::steady_clock::now();
    const Fetched f = Fetch(d, server.port());
    EXPECT_EQ(f.result, c.result);
    EXPECT_EQ(f.body, c.result == 0 ? "x" : "");
    EXPECT_LT(ElapsedMs(start), 10000) << "ended by a time-out, not by the cap";
  }
}

TEST_F(Loopback, SendingToAPeerThatHasGoneRaisesNoSigpipe) {
  // Once the peer's reset has been seen, a send fails with EPIPE, which
  // without MSG_NOSIGNAL would end this process.
  server.setScripts({{Hang(100), Reset()}}, false);
  // Uses the stream directly, because the test needs two sends after the connection is dead, which
  // a single downloader request does not offer.
  Platform::WakeSignal wake;
  Platform::NetStream stream(&wake);
  Platform::NetSecurity plain;
  plain.tls = false;
  ASSERT_EQ(stream.connect("127.0.0.1", server.port(), plain, 1000, 0), Platform::NetStatus::kOk);
  char c;
  size_t got = 0;
  // Has to come before the sends: it waits up to 3000 ms for the reset that follows after 100 ms.
  // A send made earlier could still succeed into the socket buffer.
  EXPECT_EQ(stream.receive(&c, 1, got, 3000, 0), Platform::NetStatus::kFailed);
  const std::string data(1000, 'x');
  EXPECT_NE(stream.sendAll(data.data(), data.size(), 1000, 0), Platform::NetStatus::kOk);
  EXPECT_NE(stream.sendAll(data.data(), data.size(), 1000, 0), Platform::NetStatus::kOk);
}

TEST_F(Loopback, PlainHttpGoesToLoopbackOnly) {
  // Refused before any packet leaves: the address is no loopback peer.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(d, 80, "192.0.2.1").result, 1);
  EXPECT_LT(ElapsedMs(start), 500);
  // Shows that the refusal above depends on the address and not on plain HTTP as such: this
  // request does reach the server, as the connection count of 1 confirms, and fails only for want
  // of a reply.
  EXPECT_EQ(Fetch(d, server.port(), "127.0.0.1").result, 1);  // nothing scripted: closes
  EXPECT_EQ(server.connections(), 1);
}

// Records the callback's codes and fractions in order. The mutex is needed because the abort test
// reads the list from a different thread than the one running the request.
struct Progress {
  std::mutex mutex;
  std::vector<std::pair<int, float>> calls;
  // The reply to kTransferMayReadBody: 1 lets the body be read, 0 withholds it. Other codes are
  // answered with 1.
  int grantAnswer = 1;
  static int Callback(void* context, int code, int a, float fraction, int b) {
    auto* p = static_cast<Progress*>(context);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    std::lock_guard<std::mutex> l(p->mutex);
    p->calls.push_back({code, fraction});
    return code == Update::kTransferMayReadBody ? p->grantAnswer : 1;
  }
};

TEST_F(Loopback, CallbackGrantsTheBodyAndSeesFiniteRisingProgress) {
  const std::string body(40000, 'p');
  // About ten pieces with 20 ms between them, so that progress is reported along the way and not
  // just at the end.
  server.setScripts({{Drip(Reply(200, body), 4000, 20)}});
  Progress p;
  uint8_t* out = nullptr;
  int length = 0;
  ASSERT_EQ(d.get("127.0.0.1", server.port(), "f", &out, &length, Progress::Callback, &p), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(length)), body);
  std::free(out);
  // Three is the least a granted transfer with a body can show: the grant, one progress call and
  // the completion.
  ASSERT_GE(p.calls.size(), 3u);
  EXPECT_EQ(p.calls.front().first, Update::kTransferMayReadBody);
  EXPECT_EQ(p.calls.back(), std::make_pair(int(Update::kTransferComplete), 1.0f));
  float last = 0;
  int completes = 0;
  for (const auto& [code, f] : p.calls) {
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
    // Only progress calls are compared with each other; a repeated fraction is allowed, a smaller
    // one is not.
    if (code == Update::kTransferProgress) {
      EXPECT_GE(f, last);
      last = f;
    }
    completes += code == Update::kTransferComplete;
  }
  EXPECT_EQ(completes, 1);
}

// A fraction of a zero-length body would divide by zero, so no progress call may be made. Grant
// and completion calls are left open here.
TEST_F(Loopback, NoProgressForAnEmptyBody) {
  server.setScripts({{Send(Reply(200, ""))}});
  Progress p;
  uint8_t* out = nullptr;
  int length = 0;
  EXPECT_EQ(d.get("127.0.0.1", server.port(), "f", &out, &length, Progress::Callback, &p), 0);
  EXPECT_EQ(out, nullptr);
  for (const auto& call : p.calls) EXPECT_NE(call.first, Update::kTransferProgress);
}

TEST_F(Loopback, GrantThatNeverComesEndsWithTheRequestDeadline) {
  server.setScripts({{Send(Reply(200, "body")), Hang(5000)}});
  Progress p;
  p.grantAnswer = 0;
  uint8_t* out = nullptr;
  int length = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(d.get("127.0.0.1", server.port(), "f", &out, &length, Progress::Callback, &p), 1);
  // The bound lies below the 5000 ms for which the server keeps the connection open, so it is the
  // 1500 ms request limit that ends the wait and not the peer.
  EXPECT_LT(ElapsedMs(start), 3500);
  EXPECT_EQ(out, nullptr);
  for (const auto& call : p.calls) EXPECT_EQ(call.first, Update::kTransferMayReadBody);
}

// abort from another thread ends a request that waits on a silent server or
// a slow body at once, and no callback comes after it.
TEST_F(Loopback, AbortEndsAHangingOrSlowRequestAtOnce) {
  struct Case {
    const char* name;
    Script script;
  } cases[] = {
      {"hang", {Hang(20000)}},
      {"slow body",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"), Drip(std::string(100000, 'x'), 10, 200)}},
  };
  // Server and downloader are made anew for each case, since an aborted downloader cannot be used
  // for the next one.
  for (const Case& c : cases) {
    LoopbackServer s;
    s.setScripts({c.script});
    CSimpleHTTPDownloader downloader;
    Update::TransferOptions o = FastOptions();
    // Limits of 20 s leave the abort as the only thing that can end the request within the 1500 ms
    // checked below.
    o.stepTimeoutMs = 20000;
    o.requestTimeoutMs = 20000;
    downloader.setOptions(o);
    Progress p;
    int result = -1;
    std::thread caller([&] {
      uint8_t* out = nullptr;
      int length = 0;
      result = downloader.get("127.0.0.1", s.port(), "f", &out, &length, Progress::Callback, &p);
      std::free(out);
    });
    // Gives the request time to connect and settle into its wait; in the slow case some body
    // pieces have arrived by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const auto start = std::chrono::steady_clock::now();
    downloader.abort();
    // Taken after abort has returned. The slow server sends a piece every 200 ms, so the 300 ms
    // pause further down is long enough for a request that was still alive to add a call.
    size_t callsAtAbort;
    {
      std::lock_guard<std::mutex> l(p.mutex);
      callsAtAbort = p.calls.size();
    }
    // The join comes before result is read, because result is a plain int written by the other
    // thread.
    caller.join();
    EXPECT_LT(ElapsedMs(start), 1500) << c.name;
    EXPECT_EQ(result, 1) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard<std::mutex> l(p.mutex);
    EXPECT_EQ(p.calls.size(), callsAtAbort) << c.name;
  }
  // An aborted downloader stays aborted.
  server.setScripts({{Send(Reply(200, "x"))}});
  // This abort comes before the fixture's downloader has made any request, and the later get still
  // fails without opening a connection.
  d.abort();
  EXPECT_EQ(Fetch(d, server.port()).result, 1);
  EXPECT_EQ(server.connections(), 0);
}

// A name lookup that never returns holds up nobody: abort ends the request
// at once, and without an abort the step's time-out does. The lookup's
// result, when it comes at last, is dropped: nothing connects.
TEST_F(Loopback, AHangingNameLookupIsAbandonedOnAbortOrTimeOut) {
  struct Case {
    const char* name;
    bool abort;
  } cases[] = {{"abort", true}, {"step time-out", false}};
  for (const Case& c : cases) {
    HangingResolver resolver;
    CSimpleHTTPDownloader downloader;
    Update::TransferOptions o = FastOptions();
    // In the abort case all limits are 60 s, so only the abort can explain an end within 100 ms.
    // In the other case no abort is made and the 300 ms step has to end the lookup.
    o.stepTimeoutMs = c.abort ? 60000 : 300;
    o.requestTimeoutMs = 60000;
    o.abortWaitMs = 60000;
    downloader.setOptions(o);
    int result = -1;
    std::thread caller([&] { result = Fetch(downloader, server.port(), "update.hang.test").result; });
    ASSERT_TRUE(resolver.waitUntilHanging(1)) << c.name;
    // The clock starts once the lookup is known to hang, so the time to start the thread does not
    // count.
    const auto start = std::chrono::steady_clock::now();
    if (c.abort) downloader.abort();
    caller.join();
    EXPECT_LT(ElapsedMs(start), c.abort ? 100 : 2000) << c.name;
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_EQ(resolver.hanging(), 1) << c.name;  // the request ended while the lookup hangs on
    resolver.release();
    EXPECT_TRUE(resolver.waitUntilReturned()) << c.name;
  }
  // The released lookup yields the loopback address and the request carried this server's real
  // port, so a late result that was still used would show up as a connection.
  EXPECT_EQ(server.connections(), 0);
}

struct Files : Loopback {
  ZovTest::TempFolder t;
  // Lists whatever is in the folder, a leftover ".part" included. The names are sorted because
  // directory iteration has no fixed order.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Files, StreamsTheBodyIntoTheFileAndKeepsWhatExists) {
  std::string body(300 * 1024, 0);
  // The multiples of 7 alone would repeat after 256 bytes; the i / 251 term shifts them, so byte 0
  // is 0 but byte 256 is 1. A block lost or written in the wrong place therefore changes the
  // content.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 + i / 251);
  server.setScripts({{Send(Reply(200, body))}});
  ZovTest::TempFolder::Write(t / "Setup.exe", "mine");
  const std::string target = t / "Setup.exe";
  ASSERT_EQ(d.getToFile("127.0.0.1", server.port(), "%s", target.c_str(), nullptr, nullptr, "files/Setup.exe"), 0);
  // The name asked for was taken, so the file went to the next free one. A caller has to use
  // lastFilePath rather than the target it passed.
  EXPECT_EQ(d.lastFilePath(), t / "Setup (1).exe");
  EXPECT_EQ(ZovTest::TempFolder::Read(t / "Setup (1).exe"), body);
  EXPECT_EQ(ZovTest::TempFolder::Read(t / "Setup.exe"), "mine");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Setup (1).exe", "Setup.exe"}));
  struct stat st {};
  ASSERT_EQ(stat((t / "Setup (1).exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(Files, FailuresLeaveNothing) {
  const std::string target = t / "Setup.exe";
  Update::TransferOptions o = FastOptions();
  // With a cap of 1000, the 1001-byte reply is too large by its announced length, while the
  // 5000-byte one has no length and can be judged only as bytes arrive. The short reply stays
  // below the cap and fails for the missing 600 bytes.
  o.maxFileBody = 1000;
  d.setOptions(o);
  struct Case {
    const char* name;
    Script script;
    int result;
  } cases[] = {
      {"404", {Send(Reply(404, "gone"))}, 1},
      {"short", {Send("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n" + std::string(300, 's'))}, 1},
      {"announced beyond the cap", {Send(Reply(200, std::string(1001, 'c')))}, 1},
      {"streamed beyond the cap", {Send("HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'c'))}, 1},
      {"empty body", {Send(Reply(200, ""))}, 0},
  };
  for (const Case& c : cases) {
    server.setScripts({c.script});
    // The empty body returns 0 and still leaves no file, so success alone does not prove that
    // there is a file to announce.
    EXPECT_EQ(d.getToFile("127.0.0.1", server.port(), "f", target.c_str(), nullptr, nullptr), c.result) << c.name;
    EXPECT_TRUE(Entries().empty()) << c.name;
  }
}

TEST_F(Files, AFolderThatCannotTakeTheFileGivesTwo) {
  server.setScripts({{Send(Reply(200, "data"))}});
  // The server's reply is good here, so 2 tells a caller that the disk side failed and not the
  // network. /proc takes no new files even from root, which keeps the test independent of the user
  // running it.
  EXPECT_EQ(d.getToFile("127.0.0.1", server.port(), "f", "/proc/zov-update-test.bin", nullptr, nullptr), 2);
  EXPECT_FALSE(std::filesystem::exists("/proc/zov-update-test.bin"));
}

struct Tls : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(MakeTestCertificates(t.path(), certificates)); }
  // The server lives only for this call, so its recorded requests are copied into the fixture
  // before it goes.
  Fetched FetchFrom(const std::string& certificate, const std::string& key, const std::string& trust,
                    const char* host = "127.0.0.1", int* connections = nullptr) {
    LoopbackServer s("127.0.0.1", certificate, key);
    EXPECT_TRUE(s.ok());
    s.setScripts({{Send(Reply(200, "UPDATE=0\n")), Close()}});
    CSimpleHTTPDownloader d;
    Update::TransferOptions o = FastOptions(true);
    // Trust comes from this file alone, which lets a test pair one server certificate with a
    // matching, a foreign or a missing CA.
    o.security.trustFile = trust;
    d.setOptions(o);
    const Fetched f = Fetch(d, s.port(), host);
    if (connections) *connections = int(s.requests().size());
    requests = s.requests();
    return f;
  }
  ZovTest::TempFolder t;
  TestCertificates certificates;
  std::vector<std::string> requests;
};

TEST_F(Tls, TrustedCertificateForTheHostCarriesTheRequest) {
  // The host is given as a numeric address, so the certificate has to be valid for that address
  // and not just for a name.
  const Fetched byAddress = FetchFrom(certificates.serverCertificate, certificates.serverKey, certificates.caFile);
  EXPECT_EQ(byAddress.result, 0);
  EXPECT_EQ(byAddress.body, "UPDATE=0\n");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "GET /q HTTP/1.1\nHost: 127.0.0.1\n\r\n");
}

// The three cases break one condition each: the name, the signer and the trust file. A missing
// trust file fails the request instead of falling back to the system's certificates.
TEST_F(Tls, RefusesAnotherNameAStrangerAndNoTrust) {
  struct Case {
    const char* name;
    std::string certificate, key, trust;
  } cases[] = {
      {"certificate for another name", certificates.otherCertificate, certificates.otherKey, certificates.caFile},
      {"signed by a CA we do not trust", certificates.serverCertificate, certificates.serverKey,
       certificates.strangerCaFile},
      {"trust file missing", certificates.serverCertificate, certificates.serverKey, t / "missing.pem"},
  };
  for (const Case& c : cases) {
    const Fetched f = FetchFrom(c.certificate, c.key, c.trust);
    EXPECT_EQ(f.result, 1) << c.name;
    EXPECT_TRUE(f.bodyNull) << c.name;
    // The request must not go out before the certificate is accepted, as it would tell the wrong
    // peer what is being asked. An empty list passes too, since a failed handshake need not leave
    // a record.
    for (const std::string& r : requests) EXPECT_EQ(r.find("GET"), std::string::npos) << c.name;
  }
}

}  // namespace
