// The System page, the preset path view and the information panel: their
// places, the threading switch and its setting, what "Open...", "Select..."
// and "Update" run (through stubs on PATH), the support report's product
// block, the memory line, the download gauge fed by a fake update session on
// its own thread, and a picture of the page (build/demo/system_page.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyser_ui/ContentLocation.h"
#include "analyser_ui/ContentLocationView.h"
#include "analyser_ui/PresetStore.h"
#include "analyser_ui/SystemPage.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "testing/ViewFixtures.h"
#include "update_check/UpdateSession.h"

using namespace Gui;

namespace {

std::string Text(const ViewRect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%g, %g, %g, %g)", r.left, r.top, r.right, r.bottom);
  return b;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for the fixture's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    // Kept apart from the value, so a variable that was set but empty is not mistaken for an unset
    // one.
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Supplies the host kind that the page turns into an interface name: 2 gives VST3, 1 gives VST2,
// and 99 in the tests gives no name.
class FixedHost : public Framework::HostServices {
 public:
  int32_t getHostKind() override { return kind; }
  int32_t kind = 2;
};

// A recording view that counts one notification.
class Listener : public CView {
 public:
  Listener() : CView(ViewRect(0, 0, 1, 1)) {}
  int notify(CView*, const char* message) override {
    if (message == kNotifyPresetFolderChanged) ++folderChanges;
    return 0;
  }
  int folderChanges = 0;
};

// The update session's side of the gauge, as the editor records it: the
// download thread reports, the GUI thread takes it on its tick.
class GaugeFeed : public Update::IUpdateSessionListener {
 public:
  void* getParentWindow() override { return nullptr; }
  // The value is stored before the flag, so a reader that sees the flag set also finds this value
  // or a newer one. Reports that come faster than the ticks overwrite each other.
  void onDownloadProgress(float f) override {
    progress.store(f);
    fresh.store(true);
  }
  void onDownloadFinished() override { finished.store(true); }
  std::atomic<float> progress{0.0f};
  std::atomic<bool> fresh{false};
  std::atomic<bool> finished{false};
};

// A fake session: its "download thread" reports 25 % and then 50 %.
struct FakeSession {
  // The query after the name checks that the panel's file name stops at the question mark.
  std::string downloadUrl() const { return "https://update.rizevoder.com/files/ZOV_Azido_1.0.5.tar.gz?id=7"; }
  // Joins before returning, so both reports are in when the caller goes on, and the listener
  // captured by reference outlives the thread. Only the 50 % is left to read.
  void runDownload(Update::IUpdateSessionListener& listener) {
    std::thread t([&listener] {
      listener.onDownloadProgress(0.25f);
      listener.onDownloadProgress(0.5f);
    });
    t.join();
  }
};

// Replaces the real memory reading: 8 GB less 3 GB free is 5 GB used, shown as 5120 / 8192 MB.
bool Memory8GbWith3GbFree(uint64_t& total, uint64_t& available) {
  total = 8ull << 30;
  available = 3ull << 30;
  return true;
}

// Builds the page inside a private environment: stub programs come first on PATH, and the desktop
// and data folders are temporary. Member order carries this setup, since initialisers run in
// declaration order and destructors in reverse, so the variables are restored after the plugin is
// gone.
class SystemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(desktop_);
    std::filesystem::create_directories(config_ + "/RIZEVODER");
    // Sends the support report to the temporary desktop instead of the user's own.
    ZovTest::TempFolder::Write(config_ + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + desktop_ + "\"\n");
    // Stubs: each writes its arguments, one per line, to <name>.args.
    for (const char* name : {"xdg-open", "zenity"}) {
      const std::string path = bin_ + "/" + name;
      // The stub writes to a temporary name and renames it, so once the .args file exists it is
      // complete; argsOf relies on that. The zenity stub then prints the answer file, like a
      // dialog's chosen folder, and exits with the number in the code file, so a test has to write
      // both before pressing "Select...".
      ZovTest::TempFolder::Write(
          path,
          std::string("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"") + bin_ + "/" + name +
              ".args.tmp\"\nmv \"" + bin_ + "/" + name + ".args.tmp\" \"" + bin_ + "/" + name + ".args\"\n" +
              (std::string(name) == "zenity" ? "cat \"" + bin_ + "/answer\"\n" + "exit $(cat \"" + bin_ + "/code\")\n"
                                             : ""));
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    processor_ = dynamic_cast<AnalyserProcessor*>(plugin_.get());
    ASSERT_NE(processor_, nullptr);
    // Set before the page is built, because the page's text names the host's interface. host_ is
    // declared ahead of plugin_ and so outlives the processor that points at it.
    processor_->hostCallback = &host_;
    frame_ = new CFrame(ViewRect(0, 0, 1100, 730), nullptr, nullptr);
    frame_->setBackgroundColor(ColorRGBA{48, 47, 56, 255});
    // 980 x 375 at (10, 56). Page coordinates plus this offset give frame pixels, as the picture
    // test uses them.
    container_ = new CViewContainer(ViewRect(10, 56, 990, 431), frame_, nullptr);
    container_->setTransparency(true);
    page_ = BuildSystemPage(container_, processor_, frame_, &schemePointer_);
    frame_->addView(container_);
  }
  void TearDown() override {
    frame_->removeAll(true);
    frame_->release();
  }
  // The arguments a stub was started with (waits for a detached start).
  std::vector<std::string> argsOf(const std::string& name) {
    const std::string file = bin_ + "/" + name + ".args";
    // Waits at most 500 x 10 ms, about 5 seconds. A program that never started then gives an empty
    // list and a failed comparison, not a hang.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> out;
    std::istringstream in(Read(file));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    // Removed so that the next call waits for a new start instead of reading this one again.
    std::filesystem::remove(file);
    return out;
  }
  // Calls the view directly, past the frame's own dispatch, so points are in the container's
  // coordinates.
  int32_t press(CView* view, const ViewPoint& at, MouseButtons b = kLButton) {
    ViewPoint p = at;
    return view->onMouseDown(p, b);
  }
  // Lets go at (0, 0), away from the buttons: the action belongs to the button pressed, not to the
  // place of release.
  int32_t release(CView* view) {
    ViewPoint p(0, 0);
    MouseButtons b = kLButton;
    return view->onMouseUp(p, b);
  }
  static ViewPoint Centre(const ViewRect& r) { return ViewPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

  ZovTest::SettingsFolder settings_;
  ZovTest::TempFolder temp_;
  std::string bin_ = temp_ / "bin";
  std::string desktop_ = temp_ / "Desktop";
  // Read after settings_ has been constructed; SetUp puts user-dirs.dirs there.
  std::string config_ = std::getenv("XDG_CONFIG_HOME");
  // bin_ goes first so the stubs win over installed programs; the rest stays because the stubs
  // need cat and mv.
  ScopedEnv path_{"PATH", bin_ + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
  ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
  ScopedEnv display_{"DISPLAY", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":97"};
  FixedHost host_;
  ZovTest::PluginPtr plugin_ = ZovTest::MakePlugin(48000, 512);
  AnalyserProcessor* processor_ = nullptr;
  ColorScheme scheme_ = ColorSchemeAt(0);
  ColorScheme* schemePointer_ = &scheme_;
  CFrame* frame_ = nullptr;
  CViewContainer* container_ = nullptr;
  CSystemPage* page_ = nullptr;
};

}  // namespace

TEST_F(SystemFixture, PlacesOfTheSwitchButtonsTextAndPresetPath) {
  ASSERT_NE(page_, nullptr);
  ASSERT_EQ(container_->getViewCount(), 2);
  EXPECT_EQ(container_->getView(0), page_->contentLocationView());  // under the page view
  EXPECT_EQ(container_->getView(1), page_);
  EXPECT_EQ(Text(page_->getViewSize()), Text(ViewRect(0, 0, 980, 375)));
  EXPECT_EQ(Text(page_->infoRect()), Text(ViewRect(300.5, 310.5, 679.5, 371.5)));
  EXPECT_EQ(Text(page_->threadingLabelRect()), Text(ViewRect(300.5, 80, 420.5, 93)));
  EXPECT_EQ(Text(page_->threadingBoxRect()), Text(ViewRect(420.5, 80, 433.5, 93)));
  EXPECT_EQ(Text(page_->updateButtonRect()), Text(ViewRect(574.5, 287.5, 624.5, 305.5)));
  EXPECT_EQ(Text(page_->supportButtonRect()), Text(ViewRect(629.5, 287.5, 679.5, 305.5)));
  EXPECT_EQ(page_->updateHighlight(), 0.0f);
  EXPECT_EQ(page_->supportHighlight(), 1.0f);
  CContentLocationView* v = page_->contentLocationView();
  EXPECT_EQ(Text(v->getViewSize()), Text(ViewRect(300.5, 3, 679.5, 55)));
  EXPECT_EQ(Text(v->titleRect()), Text(ViewRect(300.5, 3, 679.5, 15)));
  EXPECT_EQ(Text(v->pathRect()), Text(ViewRect(300.5, 17.5, 678.5, 30.5)));
  EXPECT_EQ(Text(v->selectButtonRect()), Text(ViewRect(300.5, 36.5, 400.5, 48.5)));
  EXPECT_EQ(Text(v->openButtonRect()), Text(ViewRect(403.5, 36.5, 503.5, 48.5)));
  EXPECT_EQ(BuildSystemPage(nullptr, processor_, frame_, &schemePointer_), nullptr);
}

TEST_F(SystemFixture, InformationTextHasFiveLinesAndTheHostsInterface) {
  struct Case {
    int32_t kind;
    const char* line;
  } cases[] = {{2, "Version: ZOV Azido - 1.0.4 64bit VST3"},
               {1, "Version: ZOV Azido - 1.0.4 64bit VST2"},
               {99, "Version: ZOV Azido - 1.0.4 64bit "}};
  for (const Case& c : cases) {
    host_.kind = c.kind;
    // A page of its own for each kind, made after the kind is set. It never joins the frame, so
    // the test releases it.
    auto* other = new CSystemPage(ViewRect(0, 0, 980, 375), processor_, frame_, nullptr, &schemePointer_);
    const std::string& t = other->infoText();
    EXPECT_EQ(t.substr(0, t.find('\n')), c.line);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 4);
    EXPECT_NE(t.back(), '\n');
    other->release();
  }
}

// A left click in the box or on its label toggles threading and stores it;
// a right click and the space beside the buttons do nothing.
TEST_F(SystemFixture, ThreadingClickWritesTheSetting) {
  // The start state comes from the processor, so the test holds for either default; two clicks
  // bring it back.
  const bool before = processor_->isThreadingEnabled();
  EXPECT_EQ(press(page_, Centre(page_->threadingBoxRect())), 1);
  EXPECT_EQ(processor_->isThreadingEnabled(), !before);
  EXPECT_NE(settings_.content().find(before ? "THREADING=FALSE" : "THREADING=TRUE"), std::string::npos);
  EXPECT_EQ(press(page_, Centre(page_->threadingLabelRect())), 1);
  EXPECT_EQ(processor_->isThreadingEnabled(), before);
  EXPECT_NE(settings_.content().find(before ? "THREADING=TRUE" : "THREADING=FALSE"), std::string::npos);

  EXPECT_EQ(press(page_, Centre(page_->threadingBoxRect()), kRButton), 0);
  EXPECT_EQ(press(page_, ViewPoint(560, 296)), 0);
  EXPECT_EQ(processor_->isThreadingEnabled(), before);
}

TEST_F(SystemFixture, UpdateOpensTheProductPageAtMouseUpAndFades) {
  EXPECT_EQ(press(page_, Centre(page_->updateButtonRect())), 1);
  EXPECT_EQ(page_->updateHighlight(), 255.0f);
  EXPECT_EQ(release(page_), 0);
  EXPECT_EQ(argsOf("xdg-open"), std::vector<std::string>{kDefaultProductPage});

  // An address given without a scheme gets one put in front before the browser is started.
  page_->setProductPageSource([] { return std::string("www.rizevoder.com/azido"); });
  press(page_, Centre(page_->updateButtonRect()));
  release(page_);
  EXPECT_EQ(argsOf("xdg-open"), std::vector<std::string>{"http://www.rizevoder.com/azido"});

  CDrawContext* c = frame_->makeDrawContext();
  // The press set 255, and each drawing takes off 10 and leaves the page dirty, which keeps the
  // fade going.
  for (float expected : {245.0f, 235.0f}) {
    page_->draw(c);
    EXPECT_EQ(page_->updateHighlight(), expected);
    EXPECT_TRUE(page_->isDirty());
  }
  c->release();
}

TEST_F(SystemFixture, SupportWritesTheReportWithThePresetFolder) {
  press(page_, Centre(page_->supportButtonRect()));
  release(page_);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(desktop_)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].filename().string().find("ZOV Azido_support_"), std::string::npos);
  const std::string report = Read(files[0]);
  const std::string tail = "\n-\n- Product specific\n-\n\nCont.Locat.: " + GetContentLocation() + "\n\n";
  // Guards the subtraction below, which would wrap around for a report shorter than the tail.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // Buffer size and rate are those given to MakePlugin; the interface follows from host kind 2.
  EXPECT_NE(report.find("MaxBufSize : 512\nSamplerate : 48000\nInterface  : VST3\n"), std::string::npos);
}

// "Open..." starts xdg-open with the folder as its one argument; "Select..."
// runs the folder dialog and stores the chosen folder with a final '/'.
TEST_F(SystemFixture, PresetPathButtonsRunTheirProgramsWithPlainArguments) {
  CContentLocationView* v = page_->contentLocationView();
  const std::string folder = GetContentLocation();
  ASSERT_EQ(folder, temp_ / "data" + "/Rizevoder/ZOV Azido/");
  EXPECT_EQ(press(v, Centre(v->openButtonRect())), 1);
  EXPECT_EQ(v->openHighlight(), 255);
  // The folder name contains a space; one entry in the list shows that it was not split into two
  // arguments.
  EXPECT_EQ(argsOf("xdg-open"), (std::vector<std::string>{folder}));

  auto* listener = new Listener();
  frame_->addView(listener);
  const std::string chosen = temp_ / "My Presets";
  // The answer closes with a line end, as a program prints it; the stored folder has lost that and
  // gained a slash.
  ZovTest::TempFolder::Write(bin_ + "/answer", chosen + "\n");
  ZovTest::TempFolder::Write(bin_ + "/code", "0");
  EXPECT_EQ(press(v, Centre(v->selectButtonRect())), 1);
  EXPECT_EQ(argsOf("zenity"), (std::vector<std::string>{"--file-selection", "--directory", "--title=Select a folder",
                                                        "--filename=" + folder}));
  EXPECT_EQ(GetContentLocation(), chosen + "/");
  EXPECT_EQ(listener->folderChanges, 1);

  ZovTest::TempFolder::Write(bin_ + "/code", "1");  // cancelled
  press(v, Centre(v->selectButtonRect()));
  // Waits for the cancelled run and clears its record. The stub printed the same folder again, so
  // the unchanged notification count is the telling check.
  argsOf("zenity");
  EXPECT_EQ(GetContentLocation(), chosen + "/");
  EXPECT_EQ(listener->folderChanges, 1);

  EXPECT_EQ(press(v, ViewPoint(600, 40)), 1);  // beside the buttons: handled, nothing done
  // A relative path gives no command at all, while an absolute one gets its final slash.
  EXPECT_EQ(CContentLocationView::OpenCommand("relative/path"), std::vector<std::string>{});
  EXPECT_EQ(CContentLocationView::OpenCommand("/a/b"), (std::vector<std::string>{"xdg-open", "/a/b/"}));
  EXPECT_EQ(CContentLocationView::ChosenFolder("C:\\Presets"), "C:/Presets/");
}

TEST_F(SystemFixture, PresetPathButtonHighlightFadesOver26Drawings) {
  CContentLocationView* v = page_->contentLocationView();
  ZovTest::TempFolder::Write(bin_ + "/answer", "");
  ZovTest::TempFolder::Write(bin_ + "/code", "1");
  press(v, Centre(v->selectButtonRect()));
  argsOf("zenity");
  CDrawContext* c = frame_->makeDrawContext();
  for (int i = 0; i < 26; ++i) {
    // 255, 245 and so on down to 5 before the 26th drawing, which stops at 0 instead of going
    // below.
    EXPECT_EQ(v->selectHighlight(), 255 - 10 * i);
    v->draw(c);
  }
  EXPECT_EQ(v->selectHighlight(), 0);
  EXPECT_TRUE(v->isDirty());
  // Cleared by hand to show that a drawing without a highlight asks for no further one, so the
  // repainting ends.
  v->setDirty(false);
  v->draw(c);
  EXPECT_FALSE(v->isDirty());
  c->release();
}

TEST(SystemInfo, PlacesMemoryLineAndPie) {
  auto* info = new CSystemInfo(kSystemInfoRect, nullptr, nullptr, &Memory8GbWith3GbFree);
  EXPECT_EQ(Text(info->labelRect()), Text(ViewRect(838.5, 456.5, 894.5, 495.5)));
  EXPECT_EQ(Text(info->valueRect()), Text(ViewRect(898.5, 456.5, 974.5, 495.5)));
  EXPECT_EQ(Text(info->gaugeRect()), Text(ViewRect(939, 461, 971, 493)));
  EXPECT_EQ(Text(info->gaugeTextRect()), Text(ViewRect(838, 461, 934, 496)));
  // The immediate first timer call read the memory.
  EXPECT_EQ(info->valueText(), "44100 Hz\n1024 Samples\n140.000 bpm\n5120 / 8192 MB");
  // The setters renew the text with no timer call in between; the memory line keeps its last
  // reading.
  info->setSampleRate(48000);
  info->setBlockSize(512);
  info->setTempo(120.5f);
  EXPECT_EQ(info->valueText(), "48000 Hz\n512 Samples\n120.500 bpm\n5120 / 8192 MB");

  // A pie covers 359.9 degrees times the fraction; an arc of a full 360 would end where it starts.
  // Half gives 179.95, just under the 180 above which the large arc is needed. It starts at 12
  // o'clock and y grows downwards, so the end lies at the bottom, near (0.0087, 10).
  const CSystemInfo::Pie half = CSystemInfo::PieFor(0.5f, 0, 0, 10);
  EXPECT_FLOAT_EQ(half.angle, 179.95f);
  EXPECT_FALSE(half.largeArc);
  EXPECT_NEAR(half.endX, 0.0087, 1e-3);
  EXPECT_NEAR(half.endY, 10.0, 1e-3);
  const CSystemInfo::Pie full = CSystemInfo::PieFor(1.0f, 0, 0, 10);
  EXPECT_FLOAT_EQ(full.angle, 359.9f);
  EXPECT_TRUE(full.largeArc);
  EXPECT_FALSE(CSystemInfo::PieFor(0.0f, 0, 0, 10).sweep);

  EXPECT_EQ(CSystemInfo::DownloadFileName("https://h/files/ZOV_Azido_1.0.5.zip?x=1"), "ZOV_Azido_1.0.5.zip");
  // Longer names are cut to 1023 characters.
  info->setDownloadName(std::string(2000, 'x').c_str());
  EXPECT_EQ(std::string(info->downloadName()).size(), 1023u);
  info->release();

  uint64_t total = 0, available = 0;
  ASSERT_TRUE(CSystemInfo::ReadProcMeminfo(total, available));
  EXPECT_GT(total, available);
  EXPECT_GT(available, 0u);
}

// The fake session reports from its own thread; the GUI thread's tick hands
// the last report to the panel, which shows 50.0 % and a half pie; a picture
// of the whole System page with the panel is saved.
TEST_F(SystemFixture, DemoPictureWithTheGaugeAtHalf) {
  CSystemInfo* info = BuildSystemInfo(frame_, &schemePointer_);
  ASSERT_NE(info, nullptr);
  GaugeFeed feed;
  FakeSession session;
  session.runDownload(feed);
  // The GUI tick.
  ASSERT_TRUE(feed.fresh.exchange(false));
  info->setDownloadFraction(feed.progress.load());
  // Turning the gauge on leaves the fraction set above as it is and takes the file name from the
  // address.
  info->setDownloadActive(true, session.downloadUrl());
  EXPECT_TRUE(info->downloading());
  EXPECT_STREQ(info->downloadName(), "ZOV_Azido_1.0.5.tar.gz");
  EXPECT_FLOAT_EQ(info->downloadFraction(), 0.5f);

  frame_->setDirty(true);
  frame_->idle();
  std::filesystem::create_directories(ZOV_DEMO_DIR);
  ASSERT_TRUE(ZovTest::SaveFramePng(*frame_, std::string(ZOV_DEMO_DIR) + "/system_page.png"));
  EXPECT_NEAR(info->downloadFraction(), 0.51f, 1e-6);  // creeps on by 1 % per drawing

  // The pie: filled right of its centre (the first half, clockwise from 12
  // o'clock), empty left of it.
  const ViewRect& g = info->gaugeRect();
  // The gauge spans 939 to 971 and 461 to 493, so the centre is (955, 477) and the probes sit 6 to
  // either side, at x 961 and 949.
  const int32_t cx = int32_t((g.left + g.right) / 2), cy = int32_t((g.top + g.bottom) / 2);
  const uint32_t ground = ZovTest::OpaqueBgra(48, 47, 56);
  EXPECT_NE(ZovTest::FramePixel(*frame_, cx + 6, cy), ground);
  EXPECT_EQ(ZovTest::FramePixel(*frame_, cx - 6, cy), ground);
  // The threading box and the info text's rule line are drawn.
  EXPECT_NE(ZovTest::FramePixel(*frame_, 10 + 420, 56 + 80), ground);
  // The container's offset is added to page coordinates: the rule line at y 310.5 falls in pixel
  // row 310 + 56 = 366.
  EXPECT_NE(ZovTest::FramePixel(*frame_, 10 + 400, 56 + 310), ground);

  info->setDownloadActive(false);
  EXPECT_FALSE(info->downloading());
  EXPECT_STREQ(info->downloadName(), "");
}
