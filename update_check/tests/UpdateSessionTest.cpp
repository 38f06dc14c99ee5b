/*
 * Drives UpdateSession through whole update checks against scripted loopback servers and looks at
 * what it leaves behind: the stamp, the cached product page, the desktop, the boxes shown and the
 * calls to the editor. SessionTest points the environment at a temporary folder and the settings
 * at a server; makeSession then builds a session on the fake clock, and repeated idle calls move
 * it along. That clock runs only when a test advances it, while network waits pass in real time.
 * Tests that start network work call stopThreads before they read the final results, so that
 * nothing is still changing them.
 */
#include "update_check/UpdateSession.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ProductSettings.h"
#include "testing/LongPath.h"
#include "testing/TempFolder.h"
#include "platform/MessageBox.h"
#include "update_check/DownloadFile.h"
#include "update_check/tests/HangingResolver.h"
#include "update_check/tests/LoopbackServer.h"

namespace {

using namespace UpdateTest;
using Update::UpdateSession;
using ZovTest::TempFolder;

constexpr int64_t kNow = 1800000000;  // the fake clock's "now"

// Both values are atomic, so they may be read on a different thread than the one that advances
// them. The seconds stay at kNow, which makes the written stamp predictable.
class FakeClock : public Update::IUpdateClock {
 public:
  uint64_t tickMs() override { return tick.load(); }
  int64_t nowSeconds() override { return now.load(); }
  std::atomic<uint64_t> tick{5000};
  std::atomic<int64_t> now{kNow};
};

// The editor's side, as the editor will record it.
class FakeEditor : public Update::IUpdateSessionListener {
 public:
  void* getParentWindow() override { return this; }
  void onDownloadProgress(float fraction) override {
    std::lock_guard<std::mutex> l(mutex);
    progress.push_back(fraction);
  }
  void onDownloadFinished() override {
    // The size is taken before finished goes up, so a test that sees finished above 0 can rely on
    // it. -2 means it was never looked at, -1 that the file could not be measured.
    if (!watchedFile.empty()) {
      std::error_code e;
      sizeAtFinish = int64_t(std::filesystem::file_size(watchedFile, e));
      if (e) sizeAtFinish = -1;
    }
    ++finished;
  }
  std::vector<float> progressSeen() {
    std::lock_guard<std::mutex> l(mutex);
    return progress;
  }
  std::mutex mutex;
  std::vector<float> progress;
  std::atomic<int> finished{0};
  std::string watchedFile;  // its size when the finish is announced
  std::atomic<int64_t> sizeAtFinish{-2};
};

long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

std::string Offer(const std::string& url, const std::string& page = "www.example.test/zov") {
  return Reply(200, "PRODUCT_PAGE=" + page + "\nUPDATE=1\nURL=" + url + "\n");
}

struct SessionTest : ::testing::Test {
  void SetUp() override {
    // PATH is saved although SetUp leaves it alone, because a test changes it later. The presence
    // flag tells an unset variable from an empty one, so that TearDown can unset it again.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_CACHE_HOME", "HOME", "ZOV_NO_UPDATE_CHECK",
                             "DISPLAY", "WAYLAND_DISPLAY", "PATH"}) {
      const char* v = std::getenv(name);
      saved.push_back({name, v ? v : "", v != nullptr});
    }
    std::filesystem::create_directories(t / "home/Desktop");
    std::filesystem::create_directories(t / "config");
    setenv("XDG_CONFIG_HOME", (t / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (t / "machine").c_str(), 1);
    setenv("XDG_CACHE_HOME", (t / "cache").c_str(), 1);
    setenv("HOME", (t / "home").c_str(), 1);
    unsetenv("ZOV_NO_UPDATE_CHECK");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(server.ok());
    pointAt(server);
    // Boxes are answered here without a window: the request is kept for inspection and boxAnswer
    // is returned, 0 for the first button and 1 for the second.
    previousHandler = Platform::SetMessageBoxHandler([this](const Platform::MessageBoxRequest& r) {
      boxes.push_back(r);
      return boxAnswer;
    });
  }
  void TearDown() override {
    Platform::SetMessageBoxHandler(previousHandler);
    for (const Saved& s : saved) {
      if (s.present)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
  }

  // Server ports are picked by the system, so a test with its own server has to call this before
  // it makes the session.
  void pointAt(const LoopbackServer& s) {
    set("UpdateHost", "127.0.0.1");
    set("UpdatePort", std::to_string(s.port()));
    set("UpdateTransport", "http");
  }
  void set(const char* name, const std::string& value) { settings.setString(name, value.c_str()); }
  std::string get(const char* name) {
    char out[Core::ProductSettings::kValueBufferSize];
    return settings.getString(name, out, nullptr) ? std::string(out) : std::string("<none>");
  }

  std::unique_ptr<UpdateSession> makeSession() {
    auto s = std::make_unique<UpdateSession>();
    // The session works with this pointer from here on. Sessions are locals of the test bodies, so
    // they are gone before the fixture's clock is.
    s->setClock(&clock);
    // Short enough that a silent server ends a check well inside the 5000 ms that idleUntil waits.
    s->setNetworkTimeouts(400, 1500, 500);
    s->init("ZOV Azido", "DEDAZ", 0x10004);
    s->setInterfaceName("VST3");
    return s;
  }

  // Idle ticks 10 ms apart (on the fake clock; 1 ms real) until done says so.
  bool idleUntil(UpdateSession& s, const std::function<bool()>& done, int realMs = 5000) {
    // A new session needs more than 1000 ms of fake time after its first tick, so it starts
    // working on the 102nd pass, at 1010 ms: a little over 100 ms of real sleeping.
    const auto start = std::chrono::steady_clock::now();
    while (ElapsedMs(start) < realMs) {
      clock.tick += 10;
      s.idle(&editor);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::vector<std::string> desktop() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t / "home/Desktop")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string cacheFile() { return t / "cache/Rizevoder/ZOV Azido/0.cache"; }

  struct Saved {
    std::string name, value;
    bool present;
  };
  std::vector<Saved> saved;
  TempFolder t;
  LoopbackServer server;
  Core::ProductSettings settings{"RIZEVODER", "ZOV Azido"};
  FakeClock clock;
  FakeEditor editor;
  std::vector<Platform::MessageBoxRequest> boxes;
  int boxAnswer = 0;  // Yes
  Platform::MessageBoxHandler previousHandler;
};

// Each of the lower three bytes is read as two digits, high half times ten plus low half: 0x12
// gives 12, and 0xFF gives 15 * 10 + 15 = 165. The top byte is ignored, so 0xFF010203 is 1.2.3.
TEST(PackedVersion, TwoDecimalDigitsPerByte) {
  struct Case {
    uint32_t packed;
    const char* text;
  } cases[] = {
      {0x10004, "1.0.4"}, {0x101203, "10.12.3"}, {0xFF010203, "1.2.3"}, {0, "0.0.0"}, {0xFFFFFF, "165.165.165"}};
  for (const Case& c : cases) {
    char out[32];
    Update::FormatPackedVersion(out, c.packed);
    EXPECT_STREQ(out, c.text);
  }
}

// The stamp decides on the first tick past the start delay: 1 (check due)
// or -1 (nothing in this process).
TEST_F(SessionTest, StampRulesOnTheFakeClock) {
  struct Case {
    const char* stamp;  // null: no value stored
    int state;
  } cases[] = {
      {nullptr, Update::kSessionCheckDue},
      {"abc", Update::kSessionCheckDue},
      {"123abc", Update::kSessionCheckDue},
      {"1799920800", Update::kSessionDone},                // 79200 s old
      {"1799920799", Update::kSessionCheckDue},            // 79201 s old
      {"1800000100", Update::kSessionDone},                // in the future
      {"18446744073709551615", Update::kSessionDone},      // negative as a signed number
      {"36893488147419103233", Update::kSessionCheckDue},  // wraps to 1
  };
  // With now at 1800000000, an age of 79200 s still counts as recent and 79201 s does not. A stamp
  // 100 s ahead has an age of -100, which is below the limit, so no check is due.
  for (const Case& c : cases) {
    // A null stamp removes the whole settings file, server address included. The test can do
    // without it, as it stops at the decision and no connection is made.
    if (c.stamp)
      set("LastUpdateCheck", c.stamp);
    else
      std::filesystem::remove(t / "config/RIZEVODER/ZOV Azido.conf");
    auto s = makeSession();
    // The first tick starts the delay, and the second, 1001 ms later, decides. The session is
    // destroyed at the end of each round, since a living one would keep the next from working.
    s->idle(&editor);
    clock.tick += 1001;
    s->idle(&editor);
    EXPECT_EQ(s->state(), c.state) << (c.stamp ? c.stamp : "none");
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(SessionTest, NothingHappensUntilMoreThanASecondAfterTheFirstTick) {
  auto s = makeSession();
  s->idle(&editor);
  clock.tick += 1000;
  s->idle(&editor);
  EXPECT_EQ(s->state(), Update::kSessionWaiting);
  // The delay has to be exceeded, so exactly 1000 ms is still too early.
  clock.tick += 1;
  s->idle(&editor);
  EXPECT_EQ(s->state(), Update::kSessionCheckDue);
}

TEST_F(SessionTest, OnlyTheFirstIdlingSessionWorksWhileAnyLives) {
  auto a = makeSession();
  auto b = makeSession();
  // a ticks first and so becomes the owner. b then gets 5000 ms of ticks, well past the start
  // delay, and stays waiting.
  a->idle(&editor);
  for (int i = 0; i < 5; ++i) {
    clock.tick += 1000;
    b->idle(&editor);
  }
  EXPECT_EQ(b->state(), Update::kSessionWaiting);
  a.reset();  // the owner goes; b still may not take over
  for (int i = 0; i < 5; ++i) {
    clock.tick += 1000;
    b->idle(&editor);
  }
  EXPECT_EQ(b->state(), Update::kSessionWaiting);
  b.reset();
  auto c = makeSession();  // all gone: a new one may check
  EXPECT_GT(c->id(), 2);
  c->idle(&editor);
  clock.tick += 1001;
  c->idle(&editor);
  EXPECT_EQ(c->state(), Update::kSessionCheckDue);
}

TEST_F(SessionTest, SwitchedOffByTheSettingOrTheEnvironment) {
  for (int way = 0; way < 2; ++way) {
    if (way == 0) set("UpdateCheck", "FALSE");
    // The setting is put back to TRUE, so in this round only the environment variable can switch
    // the check off.
    if (way == 1) {
      set("UpdateCheck", "TRUE");
      setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
    }
    auto s = makeSession();
    EXPECT_TRUE(idleUntil(*s, [&] { return s->state() == Update::kSessionDone; }));
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(SessionTest, YesDownloadsTheFileToTheDesktop) {
  // The i / 509 term shifts the pattern as it goes on, so it does not simply repeat every 256
  // bytes and a piece written at the wrong place shows up in the comparison.
  std::string file(300 * 1000, 0);
  for (size_t i = 0; i < file.size(); ++i) file[i] = char(i * 13 + i / 509);
  // The offer names no port, yet the download arrives at this same server, so UpdatePort applies
  // to it too. With its 42 header bytes the reply goes out in 11 pieces of up to 30000 bytes,
  // which leaves time for progress calls in between.
  server.setScripts(
      {{Send(Offer("127.0.0.1/files/Setup.exe", "www.example.test/zov"))}, {Drip(Reply(200, file), 30000, 5)}});
  editor.watchedFile = t / "home/Desktop/Setup.exe";
  auto s = makeSession();
  ASSERT_TRUE(idleUntil(*s, [&] { return editor.finished.load() > 0; }));
  s->stopThreads();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0],
            "GET /update_available.php?WEB_ID=DEDAZ&VERSION=1.0.4&INTERFACE=VST3&PLATFORM=LINUX_64 HTTP/1.1\n"
            "Host: 127.0.0.1\n\r\n");
  EXPECT_EQ(requests[1], "GET /files/Setup.exe HTTP/1.1\nHost: 127.0.0.1\n\r\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Update Available");
  EXPECT_EQ(boxes[0].text, "A update for ZOV Azido is available, should it be downloaded to your desktop?");
  EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Yes", "No"}));

  EXPECT_EQ(desktop(), std::vector<std::string>{"Setup.exe"});
  EXPECT_EQ(TempFolder::Read(t / "home/Desktop/Setup.exe"), file);
  EXPECT_EQ(editor.finished.load(), 1);
  EXPECT_EQ(editor.sizeAtFinish.load(), int64_t(file.size()));  // announced only once the file is whole
  const std::vector<float> progress = editor.progressSeen();
  ASSERT_FALSE(progress.empty());
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_TRUE(std::isfinite(progress[i]));
    EXPECT_GE(progress[i], i ? progress[i - 1] : 0.0f);
    EXPECT_LE(progress[i], 1.0f);
  }
  EXPECT_EQ(get("LastUpdateCheck"), std::to_string(kNow));
  // Only the product page line of the reply is cached; UPDATE and URL are not.
  EXPECT_EQ(TempFolder::Read(cacheFile()), "PRODUCT_PAGE=www.example.test/zov\n");
  EXPECT_EQ(s->productPage(), "www.example.test/zov");
  EXPECT_EQ(s->downloadUrl(), "127.0.0.1/files/Setup.exe");
}

// Desktop and cache folders of any length the system accepts take the
// download and the cached product page.
TEST_F(SessionTest, LongDesktopAndCacheFoldersTakeTheFiles) {
  const std::string desktop = ZovTest::MakeLongFolder(t / "desk", 2100);
  const std::string cache = ZovTest::MakeLongFolder(t / "cachehome", 2100);
  // The desktop folder named in user-dirs.dirs takes precedence over home/Desktop. This file and
  // the cache folder are both set before makeSession, because init already reads the cached page.
  TempFolder::Write(t / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + desktop + "\"\n");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  server.setScripts({{Send(Offer("127.0.0.1/files/Setup.exe", "long/page"))}, {Send(Reply(200, "file bytes"))}});
  auto s = makeSession();
  ASSERT_TRUE(idleUntil(*s, [&] { return editor.finished.load() > 0; }));
  s->stopThreads();
  EXPECT_EQ(TempFolder::Read(desktop + "/Setup.exe"), "file bytes");
  EXPECT_EQ(TempFolder::Read(cache + "/Rizevoder/ZOV Azido/0.cache"), "PRODUCT_PAGE=long/page\n");
}

// A refusal counts as an answer, so the stamp is written and no new check is due until it ages.
// The single connection is the check itself.
TEST_F(SessionTest, NoWritesTheStampAndDownloadsNothing) {
  boxAnswer = 1;
  server.setScripts({{Send(Offer("127.0.0.1/files/Setup.exe"))}});
  auto s = makeSession();
  ASSERT_TRUE(idleUntil(*s, [&] { return s->state() == Update::kSessionDone; }));
  s->stopThreads();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(get("LastUpdateCheck"), std::to_string(kNow));
  EXPECT_EQ(server.connections(), 1);
  EXPECT_TRUE(desktop().empty());
}

// Checks that end without an offer store nothing but the product page of a
// successful reply.
TEST_F(SessionTest, ChecksWithoutAnOfferStoreNoStamp) {
  struct Case {
    const char* name;
    Script script;
    const char* cache;  // expected cache content afterwards
  } cases[] = {
      {"no update", {Send(Reply(200, "PRODUCT_PAGE=new/page\nUPDATE=0\n"))}, "PRODUCT_PAGE=new/page\n"},
      {"no product page", {Send(Reply(200, "UPDATE=10\n"))}, "PRODUCT_PAGE=\n"},
      {"404", {Send(Reply(404, "PRODUCT_PAGE=not/this\nUPDATE=1\nURL=127.0.0.1/x\n"))}, "PRODUCT_PAGE=old/page\n"},
      {"short reply",
       {Send("HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\nPRODUCT_PAGE=cut/page\nUPDATE=1")},
       "PRODUCT_PAGE=old/page\n"},
      {"silent server", {Hang(5000)}, "PRODUCT_PAGE=old/page\n"},
  };
  // A stamp of 1000 is long out of date, so the check runs, and finding it unchanged afterwards
  // shows that none was stored. The short reply delivers 30 of its announced 90 bytes: it counts
  // as failed, and even the page it names is not cached.
  for (const Case& c : cases) {
    set("LastUpdateCheck", "1000");
    std::filesystem::create_directories(t / "cache/Rizevoder/ZOV Azido");
    TempFolder::Write(cacheFile(), "PRODUCT_PAGE=old/page\n");
    server.setScripts({c.script});
    auto s = makeSession();
    EXPECT_EQ(s->productPage(), "old/page") << c.name;
    ASSERT_TRUE(idleUntil(*s, [&] { return s->state() == Update::kSessionDone; })) << c.name;
    s->stopThreads();
    EXPECT_EQ(get("LastUpdateCheck"), "1000") << c.name;
    EXPECT_EQ(TempFolder::Read(cacheFile()), c.cache) << c.name;
    EXPECT_TRUE(boxes.empty()) << c.name;
  }
}

TEST_F(SessionTest, FailedDownloadsSayNothingAndStoreNothing) {
  struct Case {
    const char* name;
    Script file;
    bool readOnlyDesktop;
  } cases[] = {
      {"404", {Send(Reply(404, "gone"))}, false},
      {"short body", {Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(3000, 'x'))}, false},
      {"reset in the body", {Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc"), Reset()}, false},
      {"read-only desktop", {Send(Reply(200, "file bytes"))}, true},
  };
  for (const Case& c : cases) {
    const int descriptors = OpenDescriptorCount();
    {
      // The block makes the session, the editor and the server go, in that order, before the
      // descriptors are counted. The session is declared after the other two because it uses both.
      LoopbackServer local;
      pointAt(local);
      set("LastUpdateCheck", "1000");
      // /proc serves as the desktop because files cannot be created there, not even by root, who
      // would get past ordinary permission bits.
      if (c.readOnlyDesktop) TempFolder::Write(t / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/proc\"\n");
      local.setScripts({{Send(Offer("127.0.0.1/files/Setup.exe"))}, c.file});
      FakeEditor quiet;
      auto s = makeSession();
      const auto start = std::chrono::steady_clock::now();
      while (ElapsedMs(start) < 3000 && local.connections() < 2) {
        clock.tick += 10;
        s->idle(&quiet);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The second connection is the download. Its failure is not announced, so the test waits 200
      // ms more for a wrong onDownloadFinished to turn up.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      s->stopThreads();
      EXPECT_EQ(local.connections(), 2) << c.name;
      EXPECT_EQ(quiet.finished.load(), 0) << c.name;
      EXPECT_EQ(get("LastUpdateCheck"), "1000") << c.name;
      EXPECT_TRUE(desktop().empty()) << c.name;
      std::filesystem::remove(t / "config/user-dirs.dirs");
    }
    EXPECT_TRUE(DescriptorsBackTo(descriptors)) << c.name;
  }
}

// The offered file comes only from the update host, under a safe name, and
// lands on the desktop and nowhere else.
TEST_F(SessionTest, OffersOnlyFilesFromTheUpdateHostUnderSafeNames) {
  LoopbackServer otherHost("127.0.0.2");
  ASSERT_TRUE(otherHost.ok());
  otherHost.setScripts({{Send(Reply(200, "evil"))}});
  const std::string otherUrl = "127.0.0.2/evil.exe";
  struct Case {
    std::string url;
    const char* savedAs;  // null: no offer
  } cases[] = {
      {otherUrl, nullptr},
      {"127.0.0.2:" + std::to_string(otherHost.port()) + "/evil.exe", nullptr},
      {"http://127.0.0.1/files/Setup.exe", nullptr},
      {"127.0.0.1/" + std::string(60 * 1024, 'u'), nullptr},
      {"127.0.0.1/files/bell\x07.exe", nullptr},
      {"127.0.0.1/files/.bashrc", Update::kFallbackDownloadName},
      {"127.0.0.1/files/..", Update::kFallbackDownloadName},
      {"127.0.0.1/files/%2e%2e", Update::kFallbackDownloadName},
      {"127.0.0.1/a:/../../evil", "evil"},
      {"127.0.0.1/files/Setup.exe?x=/../../y", "Setup.exe"},
      {"127.0.0.1", "127.0.0.1"},
  };
  // The name is what follows the last slash of the path, with the query cut first: otherwise
  // "Setup.exe?x=/../../y" would be saved as "y". Names that begin with a dot, also a
  // percent-encoded one, give kFallbackDownloadName, and a URL without a path gives the host
  // itself.
  for (const Case& c : cases) {
    const int descriptors = OpenDescriptorCount();
    {
      LoopbackServer local;
      pointAt(local);
      set("LastUpdateCheck", "1000");
      local.setScripts({{Send(Offer(c.url))}, {Send(Reply(200, "payload"))}});
      boxes.clear();
      FakeEditor quiet;
      auto s = makeSession();
      const auto start = std::chrono::steady_clock::now();
      while (ElapsedMs(start) < 3000 && s->state() != Update::kSessionDone) {
        clock.tick += 10;
        s->idle(&quiet);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // kSessionDone does not tell that the file has been written, so the finish is awaited
      // separately, for up to 300 * 10 ms = 3 s.
      if (c.savedAs) {
        for (int i = 0; i < 300 && quiet.finished.load() == 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      s->stopThreads();
      EXPECT_EQ(boxes.size(), c.savedAs ? 1u : 0u) << c.url.substr(0, 80);
      if (c.savedAs) {
        EXPECT_EQ(desktop(), std::vector<std::string>{c.savedAs}) << c.url;
        EXPECT_EQ(TempFolder::Read(t / ("home/Desktop/" + std::string(c.savedAs))), "payload") << c.url;
      } else {
        EXPECT_TRUE(desktop().empty()) << c.url.substr(0, 80);
        // One connection is the check alone: a refused URL is neither offered nor fetched.
        EXPECT_EQ(local.connections(), 1) << c.url.substr(0, 80);
      }
      for (const auto& e : std::filesystem::directory_iterator(t / "home"))
        EXPECT_EQ(e.path().filename(), "Desktop") << c.url.substr(0, 80);
      for (const auto& e : std::filesystem::directory_iterator(t / "home/Desktop")) std::filesystem::remove(e.path());
    }
    EXPECT_TRUE(DescriptorsBackTo(descriptors)) << c.url.substr(0, 80);
  }
  EXPECT_EQ(otherHost.connections(), 0);
}

// stopThreads ends a check that hangs and a download that crawls within its
// bound; nothing reaches the editor afterwards and nothing is left behind.
TEST_F(SessionTest, StopThreadsEndsAHangingCheckOrACrawlingDownload) {
  struct Case {
    const char* name;
    std::vector<Script> scripts;
    bool downloading;
  } cases[] = {
      {"check hangs", {{Hang(20000)}}, false},
      {"slow body",
       {{Send(Offer("127.0.0.1/files/Setup.exe"))},
        {Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"), Drip(std::string(100000, 'x'), 100, 100)}},
       true},
  };
  for (const Case& c : cases) {
    LoopbackServer local;
    pointAt(local);
    set("LastUpdateCheck", "1000");
    local.setScripts(c.scripts);
    FakeEditor quiet;
    auto s = makeSession();
    // Raised so that the network timeouts do not end the work first: the slow body would take 1000
    // pieces * 100 ms = 100 s. The third value stays at 500, below the 1000 ms allowed to
    // stopThreads.
    s->setNetworkTimeouts(20000, 20000, 500);
    const auto begin = std::chrono::steady_clock::now();
    while (ElapsedMs(begin) < 3000 &&
           !(c.downloading ? !quiet.progressSeen().empty() : local.connections() == 1 && s->state() == 3)) {
      clock.tick += 10;
      s->idle(&quiet);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    s->stopThreads();
    EXPECT_LT(ElapsedMs(start), 1000) << c.name;
    const size_t progressAtStop = quiet.progressSeen().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s->idle(&quiet);
    EXPECT_EQ(quiet.progressSeen().size(), progressAtStop) << c.name;
    EXPECT_EQ(quiet.finished.load(), 0) << c.name;
    EXPECT_EQ(get("LastUpdateCheck"), "1000") << c.name;
    EXPECT_TRUE(desktop().empty()) << c.name;
    s.reset();
  }
}

// A check whose host name never resolves (its name server does not answer)
// holds up no release of the editor: stopThreads returns at once, and
// nothing comes of the lookup when it returns at last.
TEST_F(SessionTest, StopThreadsReturnsAtOnceWhileANameLookupHangs) {
  HangingResolver resolver;
  set("UpdateHost", "update.hang.test");
  set("LastUpdateCheck", "1000");
  auto s = makeSession();
  s->setNetworkTimeouts(60000, 60000, 3000);
  // hanging() turning 1 shows that the lookup has begun; before that, a fast stopThreads would
  // prove nothing.
  ASSERT_TRUE(idleUntil(*s, [&] { return resolver.hanging() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  s->stopThreads();
  EXPECT_LT(ElapsedMs(start), 100);
  s.reset();
  // The lookup outlives the session, so the destructor does not wait for it either. It is released
  // only now, and the checks below run after it has returned, when a late result could still show
  // up.
  EXPECT_EQ(resolver.hanging(), 1);
  resolver.release();
  ASSERT_TRUE(resolver.waitUntilReturned());
  EXPECT_EQ(server.connections(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(editor.progressSeen().size(), 0u);
  EXPECT_EQ(get("LastUpdateCheck"), "1000");
}

TEST_F(SessionTest, ReadsTheCachedProductPageAtInit) {
  std::filesystem::create_directories(t / "cache/Rizevoder/ZOV Azido");
  struct Case {
    std::string content, page;
  } cases[] = {
      {"PRODUCT_PAGE=cached/page\r\n", "cached/page"},
      {"OTHER=1\nPRODUCT_PAGE = spaced\n", "spaced"},
      {"PRODUCT_PAGE=" + std::string(70 * 1024, 'p') + "\n", ""},  // beyond the cap: not read
      {"", ""},
  };
  // makeSession calls init and no tick follows, so the page can only come from the file. The line
  // of 70 KiB gives an empty page, not a shortened one.
  for (const Case& c : cases) {
    TempFolder::Write(cacheFile(), c.content);
    EXPECT_EQ(makeSession()->productPage(), c.page);
  }
}

// The offer box through the real program path: a stand-in for zenity. It
// does not block the idle tick; stopThreads ends it by its process id,
// which is no answer.
TEST_F(SessionTest, OfferBoxIsPolledAndEndedByStopThreads) {
  // Without a handler the box goes through the real platform code; TearDown puts the previous
  // handler back.
  Platform::SetMessageBoxHandler(nullptr);
  std::filesystem::create_directories(t / "bin");
  setenv("DISPLAY", ":zov-test", 1);
  setenv("PATH", (t.path() + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
  struct Case {
    const char* name;
    const char* script;
    bool stamp;
  } cases[] = {
      {"never answers", "#!/bin/sh\nexec sleep 30\n", false},
      {"No", "#!/bin/sh\nexit 1\n", true},
  };
  for (const Case& c : cases) {
    // exec replaces the shell with sleep, so the process id seen by the session is the sleeper's
    // own and no child is left when it is ended. Exit status 1 is taken as No and writes the
    // stamp.
    TempFolder::Write(t / "bin/zenity", c.script);
    chmod((t / "bin/zenity").c_str(), 0755);
    LoopbackServer local;
    pointAt(local);
    set("LastUpdateCheck", "1000");
    local.setScripts({{Send(Offer("127.0.0.1/files/Setup.exe"))}});
    auto s = makeSession();
    int pid = -1;
    // A script that exits at once may be gone before its process id is seen, so kSessionDone ends
    // the wait too.
    const bool opened = idleUntil(*s, [&] {
      pid = s->offerBoxProcessId();
      return pid > 0 || s->state() == Update::kSessionDone;
    });
    ASSERT_TRUE(opened) << c.name;
    if (!c.stamp) {
      ASSERT_GT(pid, 0) << c.name;
      long slowest = 0;
      for (int i = 0; i < 50; ++i) {
        const auto start = std::chrono::steady_clock::now();
        clock.tick += 10;
        s->idle(&editor);
        slowest = std::max(slowest, ElapsedMs(start));
      }
      EXPECT_LT(slowest, 200) << c.name;  // the box stays open for 30 s
      EXPECT_EQ(s->state(), Update::kSessionBusy) << c.name;
      EXPECT_EQ(s->offerBoxProcessId(), pid) << c.name;
      s->stopThreads();
      bool gone = false;
      for (int i = 0; i < 300 && !gone; ++i) {
        // Signal 0 sends nothing and only asks whether the process exists. A child that has ended
        // but was not waited for still exists in this sense, so it has to be reaped as well.
        gone = kill(pid, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(gone) << c.name;
    } else {
      ASSERT_TRUE(idleUntil(*s, [&] { return s->state() == Update::kSessionDone; })) << c.name;
      s->stopThreads();
    }
    EXPECT_EQ(get("LastUpdateCheck"), c.stamp ? std::to_string(kNow) : "1000") << c.name;
    EXPECT_TRUE(desktop().empty()) << c.name;
  }
}

// Over TLS: a certificate the test made and trusts through the trust-file
// setting carries the check; one for another name offers nothing.
TEST_F(SessionTest, ChecksOverVerifiedTls) {
  TestCertificates certificates;
  ASSERT_TRUE(MakeTestCertificates(t.path(), certificates));
  struct Case {
    const char* name;
    std::string certificate, key;
    bool offered;
  } cases[] = {
      {"trusted", certificates.serverCertificate, certificates.serverKey, true},
      {"another name", certificates.otherCertificate, certificates.otherKey, false},
  };
  // Both certificates come from the same trusted CA, so the second round fails on the name alone.
  for (const Case& c : cases) {
    LoopbackServer tls("127.0.0.1", c.certificate, c.key);
    ASSERT_TRUE(tls.ok());
    tls.setScripts({{Send(Offer("127.0.0.1/files/Setup.exe", "tls/page")), Close()}});
    // pointAt also sets the transport to http, so it has to come before the https setting. The
    // stamp is set back to 1000 each round, as the No answer in the first writes the current time.
    pointAt(tls);
    set("UpdateTransport", "https");
    set("UpdateTrustFile", certificates.caFile);
    set("LastUpdateCheck", "1000");
    boxAnswer = 1;  // No: the check is what is tested here
    boxes.clear();
    // Without this the second round would read "tls/page" from the cache at init and could not
    // show that the failed check brought no page.
    std::filesystem::remove(cacheFile());
    auto s = makeSession();
    ASSERT_TRUE(idleUntil(*s, [&] { return s->state() == Update::kSessionDone; })) << c.name;
    s->stopThreads();
    EXPECT_EQ(boxes.size(), c.offered ? 1u : 0u) << c.name;
    EXPECT_EQ(s->productPage(), c.offered ? "tls/page" : "") << c.name;
    EXPECT_EQ(tls.connections(), 1) << c.name;
  }
}

}  // namespace
