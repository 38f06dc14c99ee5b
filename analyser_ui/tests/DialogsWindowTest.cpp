// The analyser's editor in a real X11 window without zenity, kdialog or
// xdg-open (PATH holds none; the setting "Dialogs" = "own" as well): every
// action that asks, chooses or reports opens our dialog inside the editor's
// window, and the test answers each one as a user does, through XTEST: the
// pointer on the buttons, rows and fields, the keyboard for typing names,
// Return, Escape, Tab and the arrows. What lands on disk is checked after
// each answer; a picture of every dialog is kept in ZOV_DIALOG_SHOTS_DIR.
//
// The editor runs on a GUI thread of its own (open, window events, idle
// ticks, close), as in a host; the test thread is the user. The test looks
// at the editor only through jobs the GUI thread runs between its passes,
// so the two never touch it at once; while the preset menu's own loop runs
// (inside the GUI thread's work) the test only clicks the menu's window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyser_ui/ContentLocation.h"
#include "analyser_ui/ContentLocationView.h"
#include "analyser_ui/PresetBrowser.h"
#include "analyser_ui/PresetFile.h"
#include "analyser_ui/SystemPage.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "analysis/processor/ProductSettingsGlobal.h"
#include "testing/TempFolder.h"
#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/NativeMenuModel.h"
#include "gui_toolkit/x11/X11PlatformFrame.h"
#include "gui_toolkit/x11/X11PopupMenu.h"
#include "gui_toolkit/x11/tests/X11TestHost.h"
#include "plugin_framework/WindowEvents.h"
#include "update_check/tests/LoopbackServer.h"

#ifndef ZOV_DIALOG_SHOTS_DIR
#define ZOV_DIALOG_SHOTS_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Gui::X11::Testing::TestHost;

// Deadlines only end a test that failed; every wait ends on its event, and
// after a failure the waits give up at once.
constexpr auto kDeadline = std::chrono::seconds(20);

// The editor's GUI thread: runs posted jobs, the window's events and the
// idle tick, each pass under the gate.
class GuiThread {
 public:
  explicit GuiThread(std::function<void()> pass) : pass_(std::move(pass)) {
    thread_ = std::thread([this] { loop(); });
  }
  ~GuiThread() {
    stop_ = true;
    thread_.join();
  }
  // Runs job on the GUI thread and waits for it.
  template <typename F>
  auto run(F job) -> decltype(job()) {
    using R = decltype(job());
    bool done = false;
    if constexpr (std::is_void_v<R>) {
      post([&] { job(); }, done);
    } else {
      R result{};
      post([&] { result = job(); }, done);
      return result;
    }
  }

 private:
  // Queues the job and waits until it ran. The lock guards only the queue
  // and the flags, never the GUI thread's work, so a GUI thread that does
  // not come round for this long (a menu that never got its click) is
  // found stuck and the test cannot go on.
  void post(std::function<void()> job, bool& done) {
    std::unique_lock<std::mutex> l(mutex_);
    jobs_.push_back([this, job = std::move(job), &done] {
      job();
      std::lock_guard<std::mutex> g(mutex_);
      done = true;
    });
    if (changed_.wait_for(l, kDeadline, [&] { return done; })) return;
    std::fprintf(stderr, "the GUI thread has been busy for %d s: stopped\n", int(kDeadline.count()));
    std::abort();
  }
  void loop() {
    while (!stop_) {
      std::vector<std::function<void()>> jobs;
      {
        std::lock_guard<std::mutex> l(mutex_);
        jobs.swap(jobs_);
      }
      for (auto& j : jobs) j();
      if (!jobs.empty()) changed_.notify_all();
      pass_();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::function<void()> pass_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> jobs_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, for "nothing on disk changed".
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    names.push_back(e.path().string() + ":" + (e.is_regular_file() ? Read(e.path().string()) : "/"));
  std::sort(names.begin(), names.end());
  return names;
}

// What the test needs to know of the dialog on the screen.
struct DialogShot {
  bool open = false;
  std::string title;
  ViewRect panel;
  std::vector<std::pair<std::string, ViewRect>> buttons;  // every button part
  std::vector<std::string> lines;                         // a message box's text
  ViewRect list, name;                                    // a chooser's list and name field
  std::string folder, status;
  int32_t selected = -1;
  ViewRect button(const std::string& label) const {
    for (const auto& [l, r] : buttons)
      if (l == label) return r;
    ADD_FAILURE() << "no button " << label << " in " << title;
    return ViewRect();
  }
  std::string text() const {
    std::string t;
    for (const std::string& l : lines) t += (t.empty() ? "" : " ") + l;
    return t;
  }
};

class DialogsWindowTest : public EditorTest::EditorFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"PATH", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? v : "", v != nullptr});
    }
    fs::create_directories(home_ / "home/Desktop");
    fs::create_directories(home_ / "bin");
    fs::create_directories(presets_);
    setenv("HOME", (home_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home_ / "machine").c_str(), 1);
    // No dialog program and no opener can be found.
    setenv("PATH", (home_ / "bin").c_str(), 1);
    EditorFixture::SetUp();
    if (server_) {
      // The update check asks the loopback server (and nothing else).
      unsetenv("ZOV_NO_UPDATE_CHECK");
      gProductSettings.setString("UpdateHost", "127.0.0.1");
      gProductSettings.setString("UpdatePort", std::to_string(server_->port()).c_str());
      gProductSettings.setString("UpdateTransport", "http");
    }
    gProductSettings.setString(Platform::kDialogsSetting, "own");
    SetContentLocation((presets_ + "/").c_str());
    editor_->presetInterface().refreshPresetFolder();
    host_ = std::make_unique<TestHost>(1100, 730);
    if (!host_->ok()) return;
    Gui::InstallX11PlatformFrameFactory();
    gui_ = std::make_unique<GuiThread>([this] {
      if (!editor_->isOpen()) return;
      Framework::DispatchWindowEvents(host_->parent());
      if (Gui::CFrame* frame = editor_->getFrame()) frame->presentPacer().setInterval(0);
      editor_->idle();
    });
    gui_->run([this] { editor_->open(host_->parent()); });
    frameWindow_ = gui_->run([this] {
      return Window(reinterpret_cast<uintptr_t>(editor_->getFrame()->getPlatformFrame()->getSystemWindow()));
    });
    host_->waitMapped(frameWindow_);
    fs::create_directories(ZOV_DIALOG_SHOTS_DIR);
  }
  void TearDown() override {
    if (gui_) gui_->run([this] { editor_->close(); });
    gui_.reset();
    host_.reset();
    EditorFixture::TearDown();
    setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
    for (const auto& s : saved_) {
      if (s.present)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
  }

  bool ready() const { return host_ && host_->ok(); }

  // --- the user
  void clickAt(double x, double y, unsigned button = 1) {
    host_->moveTo(frameWindow_, int(x), int(y));
    host_->click(button);
  }
  void click(const ViewRect& r, unsigned button = 1) {
    clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, button);
  }
  void doubleClick(const ViewRect& r) {
    click(r);
    click(r);
  }
  void tap(KeySym key) { host_->tap(key); }
  void shifted(KeySym key) {
    host_->key(XK_Shift_L, true);
    host_->tap(key);
    host_->key(XK_Shift_L, false);
  }
  void type(const std::string& text) {
    for (char c : text) {
      if (c == '/')
        host_->tap(XK_slash);
      else if (c == '.')
        host_->tap(XK_period);
      else if (c == ' ')
        host_->tap(XK_space);
      else if (c >= 'A' && c <= 'Z')
        shifted(KeySym(c - 'A' + 'a'));
      else
        host_->tap(KeySym(static_cast<unsigned char>(c)));
    }
  }

  // --- what the screen shows
  DialogShot dialog() {
    return gui_->run([this] {
      DialogShot s;
      Gui::CDialogHost* host = editor_->getDialogHost();
      Gui::CDialogView* d = host ? host->dialog() : nullptr;
      if (d == nullptr) return s;
      s.open = true;
      s.title = d->title();
      s.panel = d->panel();
      for (Gui::CDialogPart* p : d->parts())
        if (auto* b = dynamic_cast<Gui::CDialogButton*>(p)) s.buttons.push_back({b->label(), b->getViewSize()});
      if (auto* m = dynamic_cast<Gui::CMessageBoxView*>(d)) s.lines = m->lines();
      if (auto* f = dynamic_cast<Gui::CFileChooserView*>(d)) {
        s.list = f->list()->getViewSize();
        s.name = f->nameField()->getViewSize();
        s.folder = f->folder();
        s.status = f->status();
        s.selected = f->list()->selected();
      }
      return s;
    });
  }
  // Waits until a dialog with that title is up and on the screen (its
  // title bar drawn in the window), then keeps its picture.
  DialogShot waitForDialog(const std::string& title, const std::string& picture) {
    const auto end = HasFailure() ? Clock::now() : Clock::now() + kDeadline;
    DialogShot s;
    while (Clock::now() < end) {
      s = dialog();
      if (s.open && s.title == title &&
          host_->pixel(frameWindow_, int(s.panel.left) + 6, int(s.panel.top) + 4) == 0x343541u) {
        host_->savePng(frameWindow_, std::string(ZOV_DIALOG_SHOTS_DIR) + "/" + picture + ".png");
        return s;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no dialog \"" << title << "\" (" << (s.open ? "\"" + s.title + "\" is open" : "none open") << ")";
    return s;
  }
  // Waits until no dialog is open or waiting.
  void waitForNoDialog() {
    const auto end = HasFailure() ? Clock::now() : Clock::now() + kDeadline;
    while (Clock::now() < end) {
      if (gui_->run([this] { return !editor_->getDialogHost()->busy(); })) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "a dialog is still open: " << dialog().title;
  }
  // done runs on the test's thread.
  void waitUntil(const std::function<bool()>& done, const char* what) {
    const auto end = HasFailure() ? Clock::now() : Clock::now() + kDeadline;
    while (Clock::now() < end) {
      if (done()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "never: " << what;
  }

  // --- the editor's own controls
  // Opens the preset menu with a right click and clicks the entry: where it
  // is follows from the menu the browser builds, laid out as the window
  // layer lays it out (the menu runs its own loop meanwhile).
  void presetMenu(const std::string& entry) {
    const Gui::X11::PopupMenu::ItemBox box = gui_->run([&] {
      Gui::CPresetBrowser* browser = editor_->presetBrowser();
      browser->buildPresetMenu();
      const Gui::NativeMenu menu = Gui::BuildNativeMenu(browser->presetMenu());
      int w = 0, h = 0;
      const auto boxes = Gui::X11::PopupMenu::layout(menu.levels[0], w, h);
      for (size_t i = 0; i < boxes.size() && i < menu.levels[0].items.size(); ++i)
        if (menu.levels[0].items[i].text == entry && !(menu.levels[0].items[i].flags & Gui::kNativeMenuGreyed))
          return boxes[i];
      ADD_FAILURE() << "no enabled entry " << entry << " in the preset menu";
      return Gui::X11::PopupMenu::ItemBox{0, 0, 0, 0};
    });
    const ViewRect browser = gui_->run([this] { return editor_->presetBrowser()->getViewSize(); });
    host_->moveTo(frameWindow_, int(browser.left + 20), int(browser.top + 10));
    host_->click(3);
    const Window menu = waitForMenu();
    if (menu == 0) return;
    host_->moveTo(menu, box.x + box.w / 2, box.y + box.h / 2);
    host_->click(1);
  }
  Window waitForMenu() {
    const auto end = HasFailure() ? Clock::now() : Clock::now() + kDeadline;
    while (Clock::now() < end) {
      Window root = 0, parent = 0, *children = nullptr, found = 0;
      unsigned n = 0;
      XQueryTree(host_->display, DefaultRootWindow(host_->display), &root, &parent, &children, &n);
      for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(host_->display, children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
            a.x >= 400 && a.x < 1500 && a.y >= 300 && a.y < 1030)
          found = children[i];
      }
      if (children) XFree(children);
      if (found) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the preset menu did not open";
    return 0;
  }
  // Waits until the preset name field is open for editing (its window
  // inside ours), then keeps a picture.
  void waitForNameField(const std::string& picture) {
    waitUntil(
        [this] {
          // Its window inside ours, with the keyboard focus.
          Window focus = 0, root = 0, parent = 0, *children = nullptr;
          int revert = 0;
          XGetInputFocus(host_->display, &focus, &revert);
          unsigned n = 0;
          XQueryTree(host_->display, frameWindow_, &root, &parent, &children, &n);
          bool found = false;
          for (unsigned i = 0; i < n; ++i) found = found || children[i] == focus;
          if (children) XFree(children);
          return found;
        },
        "the name field open");
    host_->savePng(frameWindow_, std::string(ZOV_DIALOG_SHOTS_DIR) + "/" + picture + ".png");
  }
  void showPage(int32_t page) {
    click(gui_->run([this, page] { return editor_->pageButtons()->entry(page).hitRect; }));
    waitUntil([this, page] { return gui_->run([this, page] { return editor_->currentPage() == page; }); },
              "the page shows");
  }
  // A view of the System page's container and a rectangle of it, in frame
  // coordinates.
  template <typename View>
  ViewRect systemRect(const std::function<ViewRect(View*)>& part) {
    return gui_->run([this, &part] {
      Gui::CViewContainer* page = editor_->pageContainer(kPageSystem);
      for (int32_t i = 0; i < page->getViewCount(); ++i)
        if (auto* v = dynamic_cast<View*>(page->getView(i))) {
          ViewRect r = part(v);
          const ViewRect& p = page->getViewSize();
          r.offset(ViewPoint(p.left, p.top));
          return r;
        }
      ADD_FAILURE() << "no such view on the System page";
      return ViewRect();
    });
  }
  // A preset file of the plug-in's state in the preset folder.
  void writePreset(const std::string& name) {
    gui_->run([&] { ASSERT_TRUE(editor_->presetInterface().writePresetFile(name.c_str(), true)); });
  }
  // Makes the preset of that name (in the preset folder) the current one.
  void makeCurrent(const std::string& name) {
    gui_->run([&] {
      Gui::CSingleFXPresetInterface& store = editor_->presetInterface();
      store.selectPresetByName(store.presetPathFor(name.c_str(), true).c_str(), false);
    });
  }

  struct Saved {
    std::string name, value;
    bool present;
  };
  std::vector<Saved> saved_;
  ZovTest::TempFolder home_;
  const std::string presets_ = home_ / "presets";
  std::unique_ptr<TestHost> host_;
  std::unique_ptr<GuiThread> gui_;
  Window frameWindow_ = 0;
  // Set before SetUp: the update check runs against it.
  std::unique_ptr<UpdateTest::LoopbackServer> server_;
};

// The preset menu's entries.
constexpr const char* kSaveAs = "Save Preset as..";
constexpr const char* kDelete = "Delete Preset";
constexpr const char* kRename = "Rename Preset";
constexpr const char* kRestore = "Restore Factory Presets";

TEST_F(DialogsWindowTest, SavePresetAsChoosesAFileAndNeverReplacesOneUnasked) {
  if (!ready()) GTEST_SKIP() << host_->whyNot();
  const std::string bass = presets_ + "/Bass.fxPreset";

  // A typed name, Return: the file is written.
  presetMenu(kSaveAs);
  DialogShot d = waitForDialog("Save Preset as...", "save-as");
  EXPECT_EQ(d.folder, presets_);
  type("Bass");
  tap(XK_Return);
  waitForNoDialog();
  ASSERT_TRUE(fs::exists(bass));
  const std::string first = Read(bass);

  // The same name again: the question comes; No (a click) changes nothing.
  gui_->run([this] { set(0, 3.0f); });  // another state, so a rewrite would show
  const std::vector<std::string> before = Listing(presets_);
  presetMenu(kSaveAs);
  d = waitForDialog("Save Preset as...", "save-as-existing");
  // A click on the file's row takes its name; a click on Save asks.
  click(ViewRect(d.list.left + 40, d.list.top + 2, d.list.left + 200, d.list.top + 2 + Gui::CDialogList::kRowHeight));
  click(d.button("Save"));
  d = waitForDialog("Preset Exists", "overwrite-question");
  EXPECT_NE(d.text().find("Bass"), std::string::npos) << d.text();
  click(d.button("No"));
  waitForNoDialog();
  EXPECT_EQ(Listing(presets_), before);

  // Cancel anywhere changes nothing: Escape, the Cancel button.
  presetMenu(kSaveAs);
  waitForDialog("Save Preset as...", "save-as-escape");
  tap(XK_Escape);
  waitForNoDialog();
  presetMenu(kSaveAs);
  d = waitForDialog("Save Preset as...", "save-as-cancel");
  click(d.button("Cancel"));
  waitForNoDialog();
  EXPECT_EQ(Listing(presets_), before);

  // A double click on the file, then Yes by its letter: replaced.
  presetMenu(kSaveAs);
  d = waitForDialog("Save Preset as...", "save-as-double-click");
  doubleClick(ViewRect(d.list.left + 40, d.list.top + 2, d.list.left + 200, d.list.top + 20));
  waitForDialog("Preset Exists", "overwrite-question-yes");
  type("y");
  waitForNoDialog();
  EXPECT_NE(Read(bass), first);
  EXPECT_EQ(gui_->run([this] { return std::string(editor_->presetInterface().getCurrentPresetName()); }), "Bass");
}

TEST_F(DialogsWindowTest, DeleteRenameAndFactoryPresetsAskAndTell) {
  if (!ready()) GTEST_SKIP() << host_->whyNot();
  writePreset("Lead");
  writePreset("Pad");
  makeCurrent("Lead");

  // Delete: No by its letter keeps the file, Yes by a click removes it.
  presetMenu(kDelete);
  DialogShot d = waitForDialog("Warning!", "delete-question");
  EXPECT_NE(d.text().find("Lead"), std::string::npos);
  type("n");
  waitForNoDialog();
  EXPECT_TRUE(fs::exists(presets_ + "/Lead.fxPreset"));
  makeCurrent("Lead");
  presetMenu(kDelete);
  d = waitForDialog("Warning!", "delete-question-yes");
  click(d.button("Yes"));
  waitForNoDialog();
  EXPECT_FALSE(fs::exists(presets_ + "/Lead.fxPreset"));

  // Rename: the name field opens for the new name, typed over the old one.
  makeCurrent("Pad");
  presetMenu(kRename);
  waitForNameField("rename-field");
  type("Warm Pad");
  tap(XK_Return);
  waitUntil([this] { return fs::exists(presets_ + "/Warm Pad.fxPreset"); }, "the preset renamed");
  EXPECT_FALSE(fs::exists(presets_ + "/Pad.fxPreset"));
  // A name the list would hide: refused, the box says so, nothing moves.
  const std::vector<std::string> before = Listing(presets_);
  presetMenu(kRename);
  waitForNameField("rename-field-refused");
  type("Default");
  tap(XK_Return);
  d = waitForDialog("Error!", "rename-refused");
  // The name refused, as typed, under the first line.
  ASSERT_GE(d.lines.size(), 2u) << d.text();
  EXPECT_EQ(d.lines[0], "Some error occurred while renaming Preset!");
  EXPECT_EQ(d.lines[1], "Default");
  click(d.button("OK"));
  waitForNoDialog();
  EXPECT_EQ(Listing(presets_), before);

  // Restore Factory Presets: Escape cancels; OK tells that there are none.
  presetMenu(kRestore);
  waitForDialog("Warning", "factory-question");
  tap(XK_Escape);
  waitForNoDialog();
  presetMenu(kRestore);
  d = waitForDialog("Warning", "factory-question-ok");
  click(d.button("OK"));
  d = waitForDialog("Restore Factory Presets", "factory-none");
  EXPECT_NE(d.text().find("no preset file was changed"), std::string::npos) << d.text();
  click(d.button("OK"));
  waitForNoDialog();
  EXPECT_EQ(Listing(presets_), before);

  // A preset that cannot be loaded: the arrow steps onto it and the error
  // box names it.
  std::ofstream(presets_ + "/Broken.fxPreset") << "not a preset";
  gui_->run([this] { editor_->presetInterface().loadDefaultSettings(); });
  const ViewRect right = gui_->run([this] {
    ViewRect r = editor_->presetBrowser()->rightArrowRect();
    return r;
  });
  click(right);
  d = waitForDialog("Error!", "load-error");
  EXPECT_NE(d.text().find("Broken.fxPreset"), std::string::npos) << d.text();
  tap(XK_Escape);
  waitForNoDialog();
}

TEST_F(DialogsWindowTest, SystemPageActionsChooseOrTellWhatHappened) {
  if (!ready()) GTEST_SKIP() << host_->whyNot();
  fs::create_directories(home_ / "home/Elsewhere/Drums");
  showPage(kPageSystem);
  const ViewRect select = systemRect<Gui::CContentLocationView>([](auto* v) { return v->selectButtonRect(); });
  const ViewRect open = systemRect<Gui::CContentLocationView>([](auto* v) { return v->openButtonRect(); });
  const ViewRect update = systemRect<Gui::CSystemPage>([](auto* v) { return v->updateButtonRect(); });
  const ViewRect support = systemRect<Gui::CSystemPage>([](auto* v) { return v->supportButtonRect(); });

  // Select...: cancelled, nothing changes; then a folder two levels away,
  // reached by Home, the keys and a double click, is chosen with a click.
  click(select);
  waitForDialog("Select a folder", "select-folder");
  tap(XK_Escape);
  waitForNoDialog();
  EXPECT_EQ(GetContentLocation(), presets_ + "/");
  click(select);
  DialogShot d = waitForDialog("Select a folder", "select-folder-walk");
  click(d.button("Home"));
  waitUntil([this] { return dialog().folder == home_ / "home"; }, "the chooser shows home");
  shifted(XK_Tab);  // from Home back over Up to the list
  shifted(XK_Tab);
  type("e");  // the first folder starting with "e": Elsewhere
  tap(XK_Return);
  waitUntil([this] { return dialog().folder == home_ / "home/Elsewhere"; }, "into Elsewhere by the keys");
  d = dialog();
  doubleClick(ViewRect(d.list.left + 40, d.list.top + 2, d.list.left + 200, d.list.top + 20));  // Drums
  waitUntil([this] { return dialog().folder == home_ / "home/Elsewhere/Drums"; }, "into Drums");
  d = waitForDialog("Select a folder", "select-folder-chosen");
  click(d.button("Choose"));
  waitForNoDialog();
  EXPECT_EQ(GetContentLocation(), home_ / "home/Elsewhere/Drums/");
  EXPECT_EQ(gui_->run([this] { return std::string(editor_->presetInterface().getPresetFolder()); }),
            home_ / "home/Elsewhere/Drums/");

  // Open... without a program to open folders: the folder's path is shown.
  click(open);
  d = waitForDialog("Preset Path", "open-folder-message");
  EXPECT_NE(d.text().find("Drums"), std::string::npos) << d.text();
  click(d.button("OK"));
  waitForNoDialog();

  // Update without a browser: the page's address is shown.
  click(update);
  d = waitForDialog("Update", "update-message");
  EXPECT_NE(d.text().find("http"), std::string::npos) << d.text();
  tap(XK_Return);
  waitForNoDialog();

  // Support: the report is written and the message says where.
  click(support);
  d = waitForDialog("Support", "support-message");
  std::vector<std::string> reports;
  for (const auto& e : fs::directory_iterator(home_ / "home/Desktop")) reports.push_back(e.path().string());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(d.text().find("_support_"), std::string::npos) << d.text();
  tap(XK_space);
  waitForNoDialog();
  // Without a desktop folder to write to, the user is told so.
  gui_->run([this] { setenv("HOME", (home_ / "gone").c_str(), 1); });
  click(support);
  d = waitForDialog("Error!", "support-failed");
  EXPECT_NE(d.text().find("could not be written"), std::string::npos) << d.text();
  click(d.button("OK"));
  waitForNoDialog();
}

// The update offer and the end of its download, in our boxes.
class UpdateOfferTest : public DialogsWindowTest {
 protected:
  void SetUp() override {
    server_ = std::make_unique<UpdateTest::LoopbackServer>();
    file_ = std::string(20000, 'z');
    server_->setScripts({{UpdateTest::Send(UpdateTest::Reply(
                             200, "PRODUCT_PAGE=www.example.test/zov\nUPDATE=1\nURL=127.0.0.1/files/Setup.bin\n"))},
                         {UpdateTest::Send(UpdateTest::Reply(200, file_))}});
    DialogsWindowTest::SetUp();
  }
  std::string stamp() {
    char out[Core::ProductSettings::kValueBufferSize] = {};
    return gProductSettings.getString("LastUpdateCheck", out, nullptr) ? std::string(out) : std::string("<none>");
  }
  std::string file_;
};

TEST_F(UpdateOfferTest, NoByItsLetterDeclinesAndStoresTheStamp) {
  if (!ready()) GTEST_SKIP() << host_->whyNot();
  DialogShot d = waitForDialog("Update Available", "update-offer");
  EXPECT_NE(d.text().find("ZOV Azido"), std::string::npos) << d.text();
  const std::string before = stamp();  // the check reads it with "0" for none
  EXPECT_TRUE(before == "<none>" || before == "0") << before;
  type("n");
  waitForNoDialog();
  waitUntil([&] { return stamp() != before; }, "the stamp of the declined offer");
  EXPECT_GT(std::stoll(stamp()), 1700000000LL);
  EXPECT_FALSE(fs::exists(home_ / "home/Desktop/Setup.bin"));
}

TEST_F(UpdateOfferTest, YesDownloadsToTheDesktopAndTellsWhenItIsDone) {
  if (!ready()) GTEST_SKIP() << host_->whyNot();
  DialogShot d = waitForDialog("Update Available", "update-offer-yes");
  click(d.button("Yes"));
  d = waitForDialog("Download Done", "update-done");
  EXPECT_EQ(Read(home_ / "home/Desktop/Setup.bin"), file_);
  tap(XK_Return);
  waitForNoDialog();
}

}  // namespace
