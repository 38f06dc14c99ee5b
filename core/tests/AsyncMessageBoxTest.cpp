/*
 * Runs CAsyncMessageBox against a small shell script named zenity, so that no real dialog opens
 * and the test picks the exit code and the delay through environment variables. The fixture puts
 * the script's folder first on PATH and removes any message box handler; the tests then start a
 * box, poll it for its answer and compare. Other cases cover cancelling, a missing display and a
 * handler that answers in place of the process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Shell.h"
#include "testing/TempFolder.h"
#include "platform/MessageBox.h"

namespace {

using Core::CAsyncMessageBox;
using ZovTest::TempFolder;

// A zenity stand-in on PATH that exits with $ZOV_FAKE_EXIT after
// $ZOV_FAKE_SLEEP seconds, and a display for it.
struct FakeZenity : ::testing::Test {
  void SetUp() override {
    for (const char* name : {"PATH", "DISPLAY", "ZOV_FAKE_EXIT", "ZOV_FAKE_SLEEP"}) {
      // The value is copied because later setenv calls may invalidate the pointer. The flag tells
      // an unset variable from an empty one, so that TearDown can unset it again.
      const char* v = std::getenv(name);
      saved.push_back({name, v ? std::make_pair(std::string(v), true) : std::make_pair(std::string(), false)});
    }
    // Both variables have defaults: a test that sets neither gets an immediate exit with code 0.
    TempFolder::Write(t / "zenity", "#!/bin/sh\n/bin/sleep ${ZOV_FAKE_SLEEP:-0}\nexit ${ZOV_FAKE_EXIT:-0}\n");
    chmod((t / "zenity").c_str(), 0755);
    const char* path = std::getenv("PATH");
    setenv("PATH", (t.path() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("DISPLAY", ":zov-test", 1);
    previous = Platform::SetMessageBoxHandler(nullptr);
  }
  void TearDown() override {
    Platform::SetMessageBoxHandler(previous);
    for (const auto& [name, v] : saved) {
      if (v.second)
        setenv(name.c_str(), v.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Polls up to 500 times, 10 ms apart, so a box that never answers gives kPending after about
  // five seconds and fails the comparison instead of hanging the run.
  int answerOf(CAsyncMessageBox& box) {
    for (int i = 0; i < 500; ++i) {
      const int a = box.poll();
      if (a != CAsyncMessageBox::kPending) return a;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return CAsyncMessageBox::kPending;
  }
  TempFolder t;
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
  Platform::MessageBoxHandler previous;
};

TEST_F(FakeZenity, AnswersAsTheBlockingBoxWould) {
  struct Case {
    int kind;
    const char* exitCode;
    int answer;
  } cases[] = {
      {Core::kMessageBoxYesNo, "0", CAsyncMessageBox::kYes},   {Core::kMessageBoxYesNo, "1", CAsyncMessageBox::kNo},
      {Core::kMessageBoxYesNo, "5", CAsyncMessageBox::kNo},    {Core::kMessageBoxOkCancel, "0", CAsyncMessageBox::kYes},
      {Core::kMessageBoxOkCancel, "1", CAsyncMessageBox::kNo}, {Core::kMessageBoxStop, "0", CAsyncMessageBox::kYes},
      {Core::kMessageBoxStop, "1", CAsyncMessageBox::kYes},
  };
  for (const Case& c : cases) {
    setenv("ZOV_FAKE_EXIT", c.exitCode, 1);
    CAsyncMessageBox box;
    ASSERT_TRUE(box.start(nullptr, c.kind, "Title", "%s", "text"));
    EXPECT_EQ(answerOf(box), c.answer) << c.kind << " " << c.exitCode;
    EXPECT_EQ(box.poll(), c.answer);  // the answer stays
  }
}

TEST_F(FakeZenity, PollNeverWaitsAndCancelEndsTheProcess) {
  // The script far outlasts the test, so kPending is the expected answer until cancel.
  setenv("ZOV_FAKE_SLEEP", "30", 1);
  CAsyncMessageBox box;
  ASSERT_TRUE(box.start(nullptr, Core::kMessageBoxYesNo, "Title", "text"));
  // Read before cancel, after which processId gives -1.
  const int pid = box.processId();
  ASSERT_GT(pid, 0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(box.poll(), CAsyncMessageBox::kPending);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  box.cancel();
  EXPECT_EQ(box.poll(), CAsyncMessageBox::kNoAnswer);
  EXPECT_EQ(box.processId(), -1);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    // Signal 0 only asks whether the process exists. An ended child that nobody has waited for
    // still exists, so this also needs the child to be reaped.
    gone = kill(pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST_F(FakeZenity, NoDisplayOrAScriptedHandlerAnswersAtOnce) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  CAsyncMessageBox unseen;
  EXPECT_FALSE(unseen.start(nullptr, Core::kMessageBoxYesNo, "Title", "text"));
  EXPECT_EQ(unseen.poll(), CAsyncMessageBox::kNo);

  std::vector<Platform::MessageBoxRequest> asked;
  Platform::SetMessageBoxHandler([&](const Platform::MessageBoxRequest& r) {
    asked.push_back(r);
    return 0;
  });
  CAsyncMessageBox scripted;
  // The argument holds a %s of its own, which must come through as plain text: "A %s" with "%s
  // stays" gives "A %s stays".
  EXPECT_TRUE(scripted.start(nullptr, Core::kMessageBoxYesNo, "Update", "A %s", "%s stays"));
  EXPECT_EQ(scripted.poll(), CAsyncMessageBox::kYes);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "A %s stays");
  EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Yes", "No"}));
  CAsyncMessageBox never;
  EXPECT_EQ(never.poll(), CAsyncMessageBox::kNoAnswer);
}

}  // namespace
