// The analyser's editor in our hosts' windows, as VST 3 and VST 2
// (zov-host) and as AAX (zov-aax-host), with a tone flowing: xdotool clicks
// each page button where the editor's layout puts it, and the window's
// picture after each click shows that button lit, the others dark, and the
// page's own views. The pictures are kept as
// ZOV_SCREENS_DIR/<format>-<page>.png.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "testing/ProcessorFixture.h"
#include "testing/TempFolder.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "tools/host/HostAudio.h"
// Last: it brings Xlib, whose macros would clash with the names above.
#include "tools/host/tests/HostScreen.h"

namespace {

using namespace HostScreen;
using ZovHost::WindowImage;

constexpr const char* kPageNames[kEditorPageCount] = {"ruriz", "spectrum", "stereofield", "system"};

// Where the editor puts the page buttons and the views that tell its pages
// apart, in window pixels: read from the editor itself, opened without a
// window in this process.
struct Layout {
  Box button[kEditorPageCount];
  Box inputMeter;
  Box spectrum, goniometer;
  int width = 0, height = 0;
};

Layout ReadLayout() {
  ZovTest::SettingsFolder settings;
  ZovTest::PluginPtr plugin = ZovTest::MakePlugin(44100.0, 512);
  auto* editor = dynamic_cast<AnalyserEditor*>(plugin->getEditor());
  Layout l;
  if (editor == nullptr) return l;
  editor->open(nullptr);
  for (int32_t p = 0; p < kEditorPageCount; ++p) l.button[p] = ToBox(editor->pageButtons()->entry(p).hitRect);
  l.inputMeter = ToBox(editor->inputMeter()->getViewSize());
  const ViewRect& page = editor->pageContainer(kPageSpectrum)->getViewSize();
  l.spectrum = ToBox(editor->spectrumView()->getViewSize(), page.left, page.top);
  const ViewRect& field = editor->pageContainer(kPageStereofield)->getViewSize();
  l.goniometer = ToBox(editor->goniometer()->getViewSize(), field.left, field.top);
  l.width = int(editor->getFrame()->getViewSize().getWidth());
  l.height = int(editor->getFrame()->getViewSize().getHeight());
  editor->close();
  return l;
}

// What tells the pages apart, in window pixels.
struct PageLook {
  double button[kEditorPageCount];  // tint of each page button's face
  double inputMeter;                // brightness of the input meter (hidden on System)
  int ruler;                        // the scope's beat ruler labels (Ruriz)
  int scaleLabels;                  // the spectrum's level labels (Spectrum)
  int goniometer;                   // the goniometer's axis labels (Stereofield)
};

PageLook Look(const WindowImage& image, const Layout& l) {
  PageLook look{};
  for (int b = 0; b < kEditorPageCount; ++b) look.button[b] = Count(image, l.button[b]).blue;
  look.inputMeter = Count(image, l.inputMeter).light;
  // The ruler's labels run along the scope's top edge. The part probed
  // lies right of the Stereofield page's Mid/Side meter (whose overs count
  // turns red) and left of the spectrum's peak readout.
  const Box& s = l.spectrum;
  look.ruler = Count(image, Box{s.left + 140, s.top + 2, s.left + 300, s.top + 16}).orange;
  // The spectrum's level scale along its left edge, clear of its top and
  // bottom rows.
  const int h = s.bottom - s.top;
  look.scaleLabels = Count(image, Box{s.left, s.top + h / 5, s.left + 22, s.bottom - h / 5}).orange;
  look.goniometer = Count(image, l.goniometer).green;
  return look;
}

std::string Describe(const PageLook& k) {
  char text[256];
  std::snprintf(text, sizeof text,
                "button tints %.0f %.0f %.0f %.0f, input meter %.0f, ruler %d, level labels %d, goniometer %d",
                k.button[0], k.button[1], k.button[2], k.button[3], k.inputMeter, k.ruler, k.scaleLabels, k.goniometer);
  return text;
}

// The page's button is lit and the others are not (the cross-fade is
// over), and the page's own views show while the other pages' do not.
bool ShowsPage(const PageLook& k, int page) {
  for (int b = 0; b < kEditorPageCount; ++b)
    if (b == page ? k.button[b] < 120 : k.button[b] > 20) return false;
  const bool stereofield = k.goniometer > 50;
  const bool shows[kEditorPageCount] = {k.ruler > 30, k.scaleLabels > 50 && !stereofield, stereofield,
                                        k.inputMeter < 100};
  for (int p = 0; p < kEditorPageCount; ++p)
    if (shows[p] != (p == page)) return false;
  return true;
}

// A plug-in format: the host program that opens it, the module, and what
// the host's report must say after the run.
struct Format {
  const char* name;
  std::string host;
  std::string module;
  std::vector<std::string> report;
};

void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

class PageButtonClicks : public ::testing::TestWithParam<Format> {};

TEST_P(PageButtonClicks, EveryPageIsReachedByClickingItsButton) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const Format& format = GetParam();
  if (!std::filesystem::exists(format.module)) GTEST_SKIP() << "analyser module not built";
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);  // neither the model here nor the host asks the network
  const Layout layout = ReadLayout();
  ASSERT_GT(layout.width, 0);

  XScreen screen;
  ASSERT_TRUE(screen.ok()) << "cannot open the X display";
  const std::string dir = ZOV_SCREENS_DIR;
  std::filesystem::create_directories(dir);
  for (const char* page : kPageNames) std::filesystem::remove(dir + "/" + format.name + "-" + page + ".png");
  std::filesystem::remove(dir + "/" + format.name + "-opened.png");
  const std::string log = dir + "/" + format.name + "-host.log";
  // The host's settings (threading, presets) in a folder of the test's own.
  ZovTest::TempFolder settings;
  Child host;
  std::vector<std::string> args{format.host};
  if (format.host == ZOV_HOST_EXE) args.insert(args.end(), {"--seconds", "0.2"});
  args.insert(args.end(), {"--editor", "600000", format.module});
  ASSERT_TRUE(host.start(args, log, {"XDG_CONFIG_HOME=" + settings.path()}));
  const unsigned long window = screen.findHostWindow(host, layout.width, layout.height);
  ASSERT_NE(window, 0ul) << "no editor window\n" << ReadFile(log);
  screen.moveAside(window);

  WindowImage image;
  ASSERT_TRUE(screen.waitFor(host, window, image,
                             [&](const WindowImage& i) {
                               return i.width == layout.width && i.height == layout.height &&
                                      ShowsPage(Look(i, layout), kPageRuriz);
                             }))
      << "the editor does not open on its first page: " << Describe(Look(image, layout)) << " ("
      << (ZovHost::SavePng(image, dir + "/" + format.name + "-opened.png") ? "picture: " : "no picture: ") << dir << "/"
      << format.name << "-opened.png)";

  // From the first page to every other one, then back.
  for (int page : {kPageSpectrum, kPageStereofield, kPageSystem, kPageRuriz}) {
    const Box& b = layout.button[page];
    const auto clicked = Clock::now();
    ASSERT_TRUE(screen.click(window, b.centreX(), b.centreY())) << "xdotool cannot click";
    const bool shown =
        screen.waitFor(host, window, image, [&](const WindowImage& i) { return ShowsPage(Look(i, layout), page); });
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count());
    const std::string png = dir + "/" + format.name + "-" + kPageNames[page] + ".png";
    EXPECT_TRUE(ZovHost::SavePng(image, png)) << png;
    EXPECT_TRUE(shown) << format.name << ": the " << kPageNames[page]
                       << " button does not bring its page: " << Describe(Look(image, layout)) << " (" << png << ")";
    std::printf("%s %s: shown %ld ms after the click; %s\n", format.name, kPageNames[page], ms,
                Describe(Look(image, layout)).c_str());
    ASSERT_TRUE(host.running()) << ReadFile(log);
  }

  // Closed as a host closes it; the run ends normally.
  const int status = host.stop(SIGTERM, std::chrono::seconds(60));
  const std::string output = ReadFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
  for (const std::string& line : format.report)
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  EXPECT_EQ(output.find(" 0 audio block(s)"), std::string::npos) << "no audio flowed\n" << output;
}

// zov-host --input FILE with the editor open plays FILE, looped: a file with
// a tone in its left channel only lights the left input meter and leaves
// the right one dark (a tone of the host's own would light both).
TEST(OurHostsEditor, PlaysTheInputFile) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const std::string module = std::string(ZOV_PLUGIN_DIR) + "/vst3/ZOV Azido.vst3";
  if (!std::filesystem::exists(module)) GTEST_SKIP() << "analyser module not built";
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  const Layout layout = ReadLayout();
  ASSERT_GT(layout.width, 0);
  // The meters' columns, lit at -24 dB (y 257): left at x 37, right at 110.
  const Box& meter = layout.inputMeter;
  ASSERT_TRUE(meter.left < 37 && 110 < meter.right && meter.top < 257 && 257 < meter.bottom);
  auto lit = [](const WindowImage& i, int x) { return Count(i, Box{x - 1, 255, x + 2, 260}).light > 300; };

  ZovTest::TempFolder folder;
  const double rate = 48000.0;
  ZovHost::Channels left(2, std::vector<float>(size_t(rate)));
  for (size_t i = 0; i < left[0].size(); ++i)
    left[0][i] = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / rate));
  const std::string file = folder.path() + "/left-only.wav";
  std::string error;
  ASSERT_TRUE(ZovHost::writeAudioFile(file, left, rate, error)) << error;

  XScreen screen;
  ASSERT_TRUE(screen.ok()) << "cannot open the X display";
  const std::string dir = ZOV_SCREENS_DIR;
  std::filesystem::create_directories(dir);
  const std::string log = dir + "/input-file-host.log";
  Child host;
  ASSERT_TRUE(host.start({ZOV_HOST_EXE, "--input", file, "--editor", "600000", module}, log,
                         {"XDG_CONFIG_HOME=" + folder.path()}));
  const unsigned long window = screen.findHostWindow(host, layout.width, layout.height);
  ASSERT_NE(window, 0ul) << "no editor window\n" << ReadFile(log);
  screen.moveAside(window);
  WindowImage image;
  const bool shown = screen.waitFor(host, window, image, [&](const WindowImage& i) { return lit(i, 37); });
  const std::string png = dir + "/vst3-input-file.png";
  EXPECT_TRUE(ZovHost::SavePng(image, png)) << png;
  ASSERT_TRUE(shown) << "the left meter never rose (" << png << ")\n" << ReadFile(log);
  EXPECT_FALSE(lit(image, 110)) << "the right meter shows a signal the file does not hold (" << png << ")";
  EXPECT_TRUE(WIFEXITED(host.stop(SIGTERM, std::chrono::seconds(60))));
}

const std::vector<std::string> kVstReport{"1 opening(s), 0 refused", "closed early", "result: ok"};

INSTANTIATE_TEST_SUITE_P(
    AllFormats, PageButtonClicks,
    ::testing::Values(Format{"vst3", ZOV_HOST_EXE, std::string(ZOV_PLUGIN_DIR) + "/vst3/ZOV Azido.vst3", kVstReport},
                      Format{"vst2", ZOV_HOST_EXE, std::string(ZOV_PLUGIN_DIR) + "/vst/ZOV Azido.so", kVstReport},
                      Format{"aax",
                             ZOV_AAX_HOST_EXE,
                             ZOV_AZIDO_MODULE,
                             {"editor: opened, 1 child window(s)", "0 window(s) left after close, closed early",
                              "result: ok"}}),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
