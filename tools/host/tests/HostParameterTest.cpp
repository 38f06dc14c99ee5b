// The analyser in our hosts, moved by a user: zov-host as VST 3 and VST 2,
// zov-aax-host as AAX, each with its editor open and watching what the
// plug-in tells it (--watch-parameters: every message, then every
// parameter's value as the host holds it). xdotool types a value into a
// dial, loads a preset with the browser's arrow, chooses "Default Settings"
// in the browser's menu, turns every dial and clicks every switch of the
// Ruriz and Spectrum strips. Each move of one of the nine parameters the
// host knows reaches it under that parameter's id only and changes that
// value only; a move of any other parameter tells the host nothing; after
// the preset and after the defaults the host holds every value of the
// plug-in. The state the host saves at the end holds the moves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/Dial.h"
#include "analyser_ui/PresetBrowser.h"
#include "analyser_ui/Switch.h"
#include "analysis/processor/AnalyserParameters.h"
#include "testing/ProcessorFixture.h"
#include "testing/TempFolder.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/NativeMenuModel.h"
#include "gui_toolkit/views/ViewContainer.h"
// Last: it brings Xlib, whose macros would clash with the names above.
#include "tools/host/tests/HostScreen.h"

namespace {

using namespace HostScreen;
using ZovHost::WindowImage;

// A control of a strip, where the window shows it.
struct Spot {
  int32_t page = -1;
  int x = 0, y = 0;          // the knob's or switch's centre
  int textX = 0, textY = 0;  // a dial's value text
};

ViewPoint InWindow(Gui::CView* view, ViewPoint p) {
  view->localToFrame(p);
  return p;
}

// What the test knows from the editor itself, opened without a window in
// this process with the host's settings (and so the host's preset folder).
struct Editor {
  int width = 0, height = 0;
  Box pageButton[kEditorPageCount];
  int rightArrowX = 0, rightArrowY = 0, menuArrowX = 0, menuArrowY = 0;
  std::map<std::string, Spot> controls;  // by page name and label: "Ruriz/Input Gain"
  std::vector<std::string> names, keys;  // of the 26 parameters
  std::vector<float> defaults;           // normalised
  std::vector<float> preset;             // normalised, as the preset file holds them
  int downsToDefaults = 0;               // Down presses from the menu's top to "Default Settings"
  double gainAtMinus12 = 0.0;            // the input gain's normalised value for -12 dB
};

const char* const kPageNames[] = {"Ruriz", "Spectrum"};

// Reads the layout, writes the preset "Every Parameter" (every parameter at
// the end of its range farther from its default) into the preset folder,
// and counts the menu's entries before "Default Settings" while that preset
// is the current one.
// At the host's sample rate: the spectrum marker's value follows it.
Editor ReadEditor(double rate) {
  Editor e;
  ZovTest::PluginPtr plugin = ZovTest::MakePlugin(rate, 512);
  auto* editor = dynamic_cast<AnalyserEditor*>(plugin->getEditor());
  if (editor == nullptr) return e;
  editor->open(nullptr);
  e.width = int(editor->getFrame()->getViewSize().getWidth());
  e.height = int(editor->getFrame()->getViewSize().getHeight());
  for (int32_t p = 0; p < kEditorPageCount; ++p) e.pageButton[p] = ToBox(editor->pageButtons()->entry(p).hitRect);
  Gui::CPresetBrowser* browser = editor->presetBrowser();
  e.rightArrowX = int(browser->rightArrowRect().left) + 3;
  e.rightArrowY = int(browser->rightArrowRect().top) + 3;
  e.menuArrowX = int(browser->menuArrowRect().left) + 3;
  e.menuArrowY = int(browser->menuArrowRect().top) + 3;
  for (int32_t page : {kPageRuriz, kPageSpectrum}) {
    auto* strip = dynamic_cast<Gui::CViewContainer*>(editor->pageStrip(page));
    for (int32_t i = 0; strip != nullptr && i < strip->getViewCount(); ++i) {
      Gui::CView* v = strip->getView(i);
      const ViewRect& a = v->getMouseArea();
      const ViewPoint centre = InWindow(v, ViewPoint((a.left + a.right) * 0.5, (a.top + a.bottom) * 0.5));
      Spot spot;
      spot.page = page;
      spot.x = int(centre.x);
      spot.y = int(centre.y);
      std::string label;
      if (auto* dial = dynamic_cast<Gui::CDial*>(v)) {
        label = dial->label();
        const ViewRect& t = dial->textRect();
        const ViewPoint text = InWindow(v, ViewPoint((t.left + t.right) * 0.5, (t.top + t.bottom) * 0.5));
        spot.textX = int(text.x);
        spot.textY = int(text.y);
      } else if (auto* sw = dynamic_cast<Gui::CSwitch*>(v)) {
        label = sw->label();
      }
      if (!label.empty()) e.controls[std::string(kPageNames[page]) + "/" + label] = spot;
    }
  }
  e.gainAtMinus12 = plugin->getParameter(kParamInputGain)->plainToNormalized(std::pow(10.0, -12.0 / 20.0));
  for (int32_t i = 0; i < kParameterCount; ++i) {
    Framework::IPluginParameter* p = plugin->getParameter(i);
    e.names.push_back(p->getName());
    e.keys.push_back(p->getKey());
    e.defaults.push_back(float(p->getDefaultNormalized()));
    const float lo = std::min(p->getMin(), p->getMax()), hi = std::max(p->getMin(), p->getMax());
    p->setPlain(p->getDefault() - lo > hi - p->getDefault() ? lo : hi);
  }
  // Read back: the plug-in's own rules apply (one 'Ess' switch turns the
  // other off).
  for (int32_t i = 0; i < kParameterCount; ++i) e.preset.push_back(float(plugin->getParameter(i)->getNormalized()));
  Gui::CSingleFXPresetInterface& presets = editor->presetInterface();
  if (presets.writePresetFile("Every Parameter", true)) {
    presets.scanPresetFolder();
    presets.loadPresetByIndex(0);
    browser->buildPresetMenu();
    const Gui::NativeMenu menu = Gui::BuildNativeMenu(browser->presetMenu());
    for (const Gui::NativeMenuItem& item : menu.levels[0].items) {
      if (item.flags & (Gui::kNativeMenuSeparator | Gui::kNativeMenuGreyed | Gui::kNativeMenuInactive)) continue;
      ++e.downsToDefaults;
      if (item.text == "Default Settings") break;
    }
  }
  editor->close();
  return e;
}

// What the host printed: the messages and the value lines, in order.
struct HostLine {
  char kind;  // 'b' begin, 'v' value, 'e' end, 'r' read everything again, 'o' other, 'V' the values
  std::string id;
  std::map<std::string, double> values;
  std::string text;
};

std::vector<HostLine> HostLines(const std::string& log) {
  std::vector<HostLine> out;
  std::istringstream in(ReadFile(log));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("host: ", 0) != 0) continue;
    std::istringstream words(line.substr(6));
    HostLine h;
    h.text = line.substr(6);
    std::string verb;
    words >> verb >> h.id;
    if (verb == "values") {
      h.kind = 'V';
      std::istringstream all(line.substr(13));
      for (std::string pair; all >> pair;) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) h.values[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
      }
    } else if (verb == "begin-edit" || verb == "touch") {
      h.kind = 'b';
    } else if (verb == "edit" || verb == "set") {
      h.kind = 'v';
    } else if (verb == "end-edit" || verb == "release") {
      h.kind = 'e';
    } else if (verb == "restart" || verb == "update-display") {
      h.kind = 'r';
    } else {
      h.kind = 'o';
    }
    out.push_back(h);
  }
  return out;
}

std::string Describe(const std::vector<HostLine>& lines, size_t from) {
  std::string s;
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].kind != 'V') s += (s.empty() ? "" : ", ") + lines[i].text;
  return s.empty() ? "nothing" : s;
}

struct Format {
  const char* name;
  std::string host;
  std::string module;
  bool aax;
  double rate;  // the sample rate the host runs the plug-in at
};

void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

class ParametersInOurHosts : public ::testing::TestWithParam<Format> {
 protected:
  // The host's lines once a values line has come after the line count
  // `from` and `done` holds for the lines.
  bool waitFor(size_t from, const std::function<bool(const std::vector<HostLine>&)>& done) {
    for (const auto end = Clock::now() + kRepaintDeadline; Clock::now() < end;) {
      lines_ = HostLines(log_);
      if (lines_.size() > from && lines_.back().kind == 'V' && done(lines_)) return true;
      if (!host_.running()) return false;
      std::this_thread::sleep_for(kPoll);
    }
    return false;
  }
  // The values the host holds now (the last values line).
  const std::map<std::string, double>& held() const {
    static const std::map<std::string, double> none;
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
      if (it->kind == 'V') return it->values;
    return none;
  }
  // Waits for the end of a gesture on id: its end message and the values
  // line after it.
  bool waitForEnd(size_t from, const std::string& id) {
    return waitFor(from, [&](const std::vector<HostLine>& l) {
      for (size_t i = from; i < l.size(); ++i)
        if (l[i].kind == 'e' && l[i].id == id) return true;
      return false;
    });
  }

  Child host_;
  std::string log_;
  std::vector<HostLine> lines_;
};

TEST_P(ParametersInOurHosts, EveryMoveReachesTheHostAsItselfAndPresetsAndDefaultsAsTheHostReadsThem) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const Format& format = GetParam();
  if (!std::filesystem::exists(format.module)) GTEST_SKIP() << "analyser module not built";
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  // The host's settings and preset folder, which the editor read here shares.
  ZovTest::TempFolder folder;
  std::filesystem::create_directories(folder.path() + "/RIZEVODER");
  ZovTest::TempFolder::Write(folder.path() + "/RIZEVODER/ZOV Azido.conf",
                             "THREADING=FALSE\nContentLocation=" + folder.path() + "/presets/\n");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string restoreConfig = oldConfig != nullptr ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  const Editor editor = ReadEditor(format.rate);
  if (oldConfig != nullptr)
    setenv("XDG_CONFIG_HOME", restoreConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  ASSERT_GT(editor.width, 0);
  ASSERT_GT(editor.downsToDefaults, 0) << "no preset written or no \"Default Settings\" entry";

  XScreen screen;
  ASSERT_TRUE(screen.ok()) << "cannot open the X display";
  const std::string dir = ZOV_SCREENS_DIR;
  std::filesystem::create_directories(dir);
  log_ = dir + "/" + format.name + "-parameters-host.log";
  const std::string state = folder.path() + "/state.bin";
  std::vector<std::string> args{format.host};
  if (!format.aax) args.insert(args.end(), {"--seconds", "0.2"});
  args.insert(args.end(), {"--editor", "600000", "--watch-parameters", "--save-state", state, format.module});
  ASSERT_TRUE(host_.start(args, log_, {"XDG_CONFIG_HOME=" + folder.path()}));
  const unsigned long window = screen.findHostWindow(host_, editor.width, editor.height);
  ASSERT_NE(window, 0ul) << "no editor window\n" << ReadFile(log_);
  screen.moveAside(window);
  // Input only once the editor shows itself: its first page's button lit.
  WindowImage image;
  const Box& ruriz = editor.pageButton[kPageRuriz];
  ASSERT_TRUE(screen.waitFor(host_, window, image, [&](const WindowImage& i) { return Count(i, ruriz).blue > 120; }))
      << "the editor does not show\n"
      << ReadFile(log_);
  ASSERT_TRUE(waitFor(0, [](const std::vector<HostLine>&) { return true; })) << "no values\n" << ReadFile(log_);

  // The host's id of each of the 26 parameters ("" for those it does not
  // know): the AAX identifier is the key, our VST host lists its
  // parameters with their ids and names.
  std::vector<std::string> ids(kParameterCount);
  {
    std::istringstream listing(ReadFile(log_));
    for (std::string line; std::getline(listing, line);) {
      unsigned id = 0;
      char title[200] = {};
      if (!format.aax && std::sscanf(line.c_str(), " %u \"%199[^\"]\"", &id, title) == 2)
        for (int32_t i = 0; i < kParameterCount; ++i)
          if (editor.names[size_t(i)] == title) ids[size_t(i)] = std::to_string(id);
    }
    if (format.aax)
      for (int32_t i = 0; i < kParameterCount; ++i)
        if (held().count(editor.keys[size_t(i)])) ids[size_t(i)] = editor.keys[size_t(i)];
  }
  int known = 0;
  for (const std::string& id : ids) known += !id.empty();
  ASSERT_EQ(known, 9) << "the nine host-visible parameters";
  const std::string gain = ids[kParamInputGain];

  auto at = [&](const std::string& control) {
    const auto it = editor.controls.find(control);
    EXPECT_NE(it, editor.controls.end()) << control;
    return it != editor.controls.end() ? it->second : Spot{};
  };
  // The host holds every value of the plug-in as want has them.
  auto holdsEverything = [&](const std::vector<float>& want) {
    for (int32_t i = 0; i < kParameterCount; ++i) {
      const std::string& id = ids[size_t(i)];
      if (!id.empty() && (held().count(id) == 0 || std::fabs(held().at(id) - want[size_t(i)]) > 1e-4)) return false;
    }
    return true;
  };
  auto describeHeld = [&](const std::vector<float>& want) {
    std::string s;
    for (int32_t i = 0; i < kParameterCount; ++i) {
      const std::string& id = ids[size_t(i)];
      if (id.empty()) continue;
      char text[160];
      std::snprintf(text, sizeof text, "%s %s: holds %.5g, wants %.5g; ", editor.keys[size_t(i)].c_str(), id.c_str(),
                    held().count(id) ? held().at(id) : -1.0, double(want[size_t(i)]));
      s += text;
    }
    return s;
  };
  // Types text into a dial's value field and commits it with Return.
  auto typeInto = [&](const Spot& dial, const std::string& text) {
    std::vector<unsigned long> inside;
    for (unsigned long w : screen.shownChildren(window))
      for (unsigned long c : screen.shownChildren(w)) inside.push_back(c);
    ASSERT_TRUE(screen.doubleClick(window, dial.textX, dial.textY));
    unsigned long field = 0;
    for (unsigned long w : screen.shownChildren(window))
      if (field == 0) field = screen.waitForNewWindow(host_, w, inside);
    ASSERT_NE(field, 0ul) << "no value field opened";
    ASSERT_TRUE(screen.waitForFocus(host_, field)) << "the value field has no keyboard focus";
    ASSERT_TRUE(screen.type(text));
    ASSERT_TRUE(screen.keys("Return"));
  };
  // The host's messages since line `from` are the brackets of id only, and
  // of the values it holds only id's changed from `before`.
  auto onlyItself = [&](size_t from, const std::string& id, const std::map<std::string, double>& before) {
    int ends = 0;
    for (size_t i = from; i < lines_.size(); ++i) {
      if (lines_[i].kind == 'V') continue;
      EXPECT_TRUE(lines_[i].id == id && (lines_[i].kind == 'b' || lines_[i].kind == 'v' || lines_[i].kind == 'e'))
          << "under " << id << " only: " << Describe(lines_, from);
      ends += lines_[i].kind == 'e';
    }
    EXPECT_GE(ends, 1) << Describe(lines_, from);
    for (const auto& [other, value] : before)
      if (other != id) {
        EXPECT_EQ(held().at(other), value) << "the host's " << other << " moved too: " << Describe(lines_, from);
      }
  };

  // 1. The gain typed as -12 dB: the host hears of the gain only.
  size_t from = lines_.size();
  std::map<std::string, double> before = held();
  typeInto(at("Ruriz/Input Gain"), "-12");
  // The commit: a value, then its end (the double click's first click
  // brackets nothing before it).
  size_t value = from;
  ASSERT_TRUE(waitFor(from, [&](const std::vector<HostLine>& l) {
    for (value = from; value < l.size(); ++value)
      if (l[value].kind == 'v' && l[value].id == gain) return true;
    return false;
  })) << Describe(lines_, from);
  ASSERT_TRUE(waitForEnd(value, gain)) << Describe(lines_, from);
  onlyItself(from, gain, before);
  EXPECT_NEAR(held().at(gain), editor.gainAtMinus12, 1e-4) << "-12 dB";

  // 2. The preset loaded with the browser's arrow: the host holds its values.
  from = lines_.size();
  ASSERT_TRUE(screen.click(window, editor.rightArrowX, editor.rightArrowY));
  EXPECT_TRUE(waitFor(from, [&](const std::vector<HostLine>&) { return holdsEverything(editor.preset); }))
      << "after the preset load: " << describeHeld(editor.preset) << "\n"
      << Describe(lines_, from);
  for (size_t i = from; i < lines_.size(); ++i)
    EXPECT_TRUE(lines_[i].kind != 'b' && lines_[i].kind != 'e') << "a preset load is no gesture: " << lines_[i].text;

  // 3. The gain typed again, then "Default Settings" from the menu: the host
  // holds every default.
  from = lines_.size();
  typeInto(at("Ruriz/Input Gain"), "-12");
  ASSERT_TRUE(waitForEnd(from, gain)) << Describe(lines_, from);
  from = lines_.size();
  const std::vector<unsigned long> topLevels = screen.shownChildren(screen.root());
  ASSERT_TRUE(screen.click(window, editor.menuArrowX, editor.menuArrowY));
  ASSERT_NE(screen.waitForNewWindow(host_, screen.root(), topLevels), 0ul) << "no preset menu";
  std::string downs;
  for (int i = 0; i < editor.downsToDefaults; ++i) downs += "Down ";
  ASSERT_TRUE(screen.keys(downs + "Return"));
  EXPECT_TRUE(waitFor(from, [&](const std::vector<HostLine>&) { return holdsEverything(editor.defaults); }))
      << "after Default Settings: " << describeHeld(editor.defaults) << "\n"
      << Describe(lines_, from);

  // 4. Every dial turned and every switch clicked on the two strips; the
  // sync mode typed, so that the sync dials take each of their parameters.
  // A move of a parameter the host does not know is followed by a notch of
  // the gain dial: when the host has heard of that, it would have heard of
  // the move before it.
  struct Move {
    const char* control;
    int32_t parameter;  // what it moves, as the sync mode binds the dial then
    int notches;        // wheel notches; 0: a click; -1: the text typed
    const char* text;
  };
  const Move moves[] = {
      {"Ruriz/Metering Mode", kParamMeteringMode, 3, nullptr},
      {"Ruriz/RMS Length", kParamRmsLength, 1, nullptr},
      {"Ruriz/Channel Mode", kParamChannelMode, 3, nullptr},
      {"Ruriz/Sync Mode", kParamSyncMode, -1, "Beat Time"},
      {"Ruriz/Sync Duration", kParamSyncBeatTime, 3, nullptr},
      {"Ruriz/Visible Time", kParamVisibleTimeMultiplier, 3, nullptr},
      {"Ruriz/Sync Mode", kParamSyncMode, -1, "Pitch"},
      {"Ruriz/Sync Duration", kParamSyncPitch, 3, nullptr},
      {"Ruriz/Sync Mode", kParamSyncMode, -1, "Frequency"},
      {"Ruriz/Sync Duration", kParamSyncFrequency, 1, nullptr},
      {"Ruriz/Sync Mode", kParamSyncMode, -1, "Free"},
      {"Ruriz/Visible Time", kParamVisibleTimeMs, 1, nullptr},
      {"Ruriz/Input Gain", kParamInputGain, 1, nullptr},
      {"Ruriz/Freeze Ruriz", kParamScopeFreeze, 0, nullptr},
      {"Ruriz/Freeze Ruriz", kParamScopeFreeze, 0, nullptr},
      {"Ruriz/Transients", kParamShowTransients, 0, nullptr},
      {"Ruriz/Male 'Ess'", kParamEssMale, 0, nullptr},
      {"Ruriz/Male 'Ess'", kParamEssMale, 0, nullptr},
      {"Ruriz/Female 'Ess'", kParamEssFemale, 0, nullptr},
      {"Spectrum/Draw Line", kParamDrawLine, 0, nullptr},
      {"Spectrum/Num Bands", kParamNumBands, 3, nullptr},
      {"Spectrum/Peak Reset", kParamPeakReset, 1, nullptr},
      {"Spectrum/Linear Scale", kParamLinearFrequencyScale, 0, nullptr},
      {"Spectrum/Freeze Spectrum", kParamSpectrumFreeze, 0, nullptr},
      {"Spectrum/Draw Waterfall", kParamDrawWaterfall, 0, nullptr},
      {"Spectrum/Rotate", kParamRotate, 1, nullptr},
      {"Spectrum/Projector", kParamProjectorFrequency, 1, nullptr},
  };
  int32_t page = -1;
  bool gainUp = false;
  for (const Move& move : moves) {
    SCOPED_TRACE(std::string(move.control) + (move.text ? std::string(" = ") + move.text : std::string()));
    const Spot spot = at(move.control);
    if (spot.page != page) {
      page = spot.page;
      ASSERT_TRUE(screen.click(window, editor.pageButton[page].centreX(), editor.pageButton[page].centreY()));
    }
    const std::string& id = ids[size_t(move.parameter)];
    lines_ = HostLines(log_);
    from = lines_.size();
    before = held();
    if (move.notches > 0) {
      for (int n = 0; n < move.notches; ++n) ASSERT_TRUE(screen.wheel(window, spot.x, spot.y, true));
    } else if (move.notches == 0) {
      ASSERT_TRUE(screen.click(window, spot.x, spot.y));
    } else {
      typeInto(spot, move.text);
    }
    if (!id.empty()) {
      ASSERT_TRUE(waitForEnd(from, id)) << Describe(lines_, from);
      onlyItself(from, id, before);
      continue;
    }
    // The gain's notch after it.
    const Spot g = at(std::string(kPageNames[page]) + "/Input Gain");
    gainUp = !gainUp;
    ASSERT_TRUE(screen.wheel(window, g.x, g.y, gainUp));
    ASSERT_TRUE(waitForEnd(from, gain)) << Describe(lines_, from);
    size_t gainBegins = from;
    while (gainBegins < lines_.size() && !(lines_[gainBegins].kind == 'b' && lines_[gainBegins].id == gain))
      ++gainBegins;
    for (size_t i = from; i < gainBegins; ++i)
      EXPECT_EQ(lines_[i].kind, 'V') << "the host heard of a parameter it does not know: " << lines_[i].text;
    onlyItself(gainBegins, gain, before);
  }
  const std::map<std::string, double> last = held();

  // 5. The host closes the editor and saves the state: it holds the moves.
  const int status = host_.stop(SIGTERM, std::chrono::seconds(60));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << ReadFile(log_);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(state, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 8u) << ReadFile(log_);
  // VST 3 frames the plug-in's bytes with their size and a zero word.
  if (format.name == std::string("vst3")) {
    const uint32_t size =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    ASSERT_LE(size_t(size) + 8, bytes.size());
    bytes = std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 8 + size);
  }
  ZovTest::SettingsFolder settings;
  ZovTest::PluginPtr restored = ZovTest::MakePlugin(format.rate, 512);
  restored->setState(bytes.data(), int32_t(bytes.size()));
  for (int32_t i :
       {kParamMeteringMode, kParamRmsLength, kParamChannelMode, kParamSyncBeatTime, kParamSyncPitch,
        kParamSyncFrequency, kParamVisibleTimeMs, kParamVisibleTimeMultiplier, kParamDrawLine, kParamNumBands,
        kParamLinearFrequencyScale, kParamDrawWaterfall, kParamEssFemale, kParamShowTransients})
    EXPECT_NE(float(restored->getParameter(i)->getNormalized()), editor.defaults[size_t(i)])
        << "the move of " << editor.keys[size_t(i)] << " is in the state";
  for (int32_t i = 0; i < kParameterCount; ++i) {
    const std::string& id = ids[size_t(i)];
    if (!id.empty()) {
      EXPECT_NEAR(last.at(id), restored->getParameter(i)->getNormalized(), 1e-4) << "the host holds " << id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ParametersInOurHosts,
                         ::testing::Values(Format{"vst3", ZOV_HOST_EXE,
                                                  std::string(ZOV_PLUGIN_DIR) + "/vst3/ZOV Azido.vst3", false, 44100.0},
                                           Format{"vst2", ZOV_HOST_EXE,
                                                  std::string(ZOV_PLUGIN_DIR) + "/vst/ZOV Azido.so", false, 44100.0},
                                           Format{"aax", ZOV_AAX_HOST_EXE, ZOV_AZIDO_MODULE, true, 48000.0}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

}  // namespace
