// What the host sees of the editor, in each format: the VST 3 adapter with a
// component handler that keeps the values it was told (and re-reads them on
// a restart), the VST 2 adapter with a host that keeps what it was
// automated (and re-reads on a display update), the AAX adapter in our AAX
// host, whose parameters the host reads. The editor is the real one,
// headless, opened through the adapter; its controls are moved as the mouse
// moves them (the wheel on a dial, a click on a switch).
//
// Every one of the 26 parameters moved through the editor reaches the host
// under its own host id only, and only when it is one of the nine the host
// knows; the other 17 still change the plug-in and its state. A preset load
// and "Default Settings" bring every parameter back in the plug-in, on the
// controls and as the host reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/PresetBrowser.h"
#include "analysis/processor/AnalyserParameters.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "testing/TempFolder.h"
#include "gui_toolkit/views/ActionButton.h"
#include "gui_toolkit/views/AnimKnob.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/OptionMenu.h"
#include "gui_toolkit/views/TimerService.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "host_adapters/aax/AaxAdapter.h"
#include "testing/InProcessEntries.h"
#include "analyser_ui/tests/AdapterHosts.h"
#include "platform/vst3/Vst3Strings.h"
#include "tools/aax_host/AaxHost.h"

namespace {

using AdapterHosts::kParentWindow;
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;

// What the plug-in told the host about one parameter, in the host's terms:
// 'b' begin of a gesture, 'v' a value, 'e' end; 'r' read every value again
// (a restart, a display update), 'o' anything else.
struct HostMessage {
  char kind;
  std::string id;
  double value;
};

std::string Describe(const std::vector<HostMessage>& messages) {
  std::string s;
  for (const HostMessage& m : messages) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%c %s %.4g", s.empty() ? "" : ", ", m.kind, m.id.c_str(), m.value);
    s += text;
  }
  return s.empty() ? "nothing" : s;
}

// One host of the plug-in. Its values are the ones it holds: the ones it
// read, then every value it was told since.
class Host {
 public:
  virtual ~Host() = default;
  virtual Framework::IPluginBase& plugin() = 0;
  virtual void openEditor() = 0;
  virtual void closeEditor() = 0;
  // The host's id of a plug-in parameter, found by the name the host was
  // given (the AAX identifier is the key); empty when the host was not
  // given the parameter.
  virtual std::string idOf(Framework::IPluginParameter* p) = 0;
  // Takes what the plug-in told the host since the last call and acts on it
  // as a host does (keeps the values, reads again when asked); then one
  // block of audio, which brings the host's changes to the processor.
  std::vector<HostMessage> take() {
    std::vector<HostMessage> messages = drain();
    for (const HostMessage& m : messages) {
      if (m.kind == 'v') values_[m.id] = m.value;
      if (m.kind == 'r') values_ = read();
    }
    block();
    if (readsAtAnyTime()) values_ = read();
    return messages;
  }
  const std::map<std::string, double>& values() const { return values_; }
  virtual std::vector<uint8_t> saveState() = 0;
  virtual void loadState(const std::vector<uint8_t>& state) = 0;

  AnalyserEditor& editor() { return *dynamic_cast<AnalyserEditor*>(plugin().getEditor()); }

 protected:
  // Call at the end of the derived constructor.
  void start() { values_ = read(); }
  virtual std::vector<HostMessage> drain() = 0;
  virtual std::map<std::string, double> read() = 0;
  // A host that reads the plug-in's copies of its parameters whenever it
  // needs them keeps no values of its own.
  virtual bool readsAtAnyTime() const { return false; }
  virtual void block() = 0;

  std::vector<float> in_[2] = {std::vector<float>(kBlock, 0.1f), std::vector<float>(kBlock, -0.1f)};
  std::vector<float> out_[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};

 private:
  std::map<std::string, double> values_;
};

class Vst3Side final : public Host {
 public:
  Vst3Side() {
    vst3_.start(kRate, kBlock);
    start();
  }
  Framework::IPluginBase& plugin() override { return vst3_.plugin(); }
  void openEditor() override { vst3_.openEditor(); }
  void closeEditor() override { vst3_.closeEditor(); }
  std::string idOf(Framework::IPluginParameter* p) override {
    for (const Vst3::ParameterInfo& info : published())
      if (Vst3::utf16ToUtf8(info.title, 128) == p->getName()) return std::to_string(info.id);
    return "";
  }
  std::vector<uint8_t> saveState() override { return vst3_.saveState(); }
  void loadState(const std::vector<uint8_t>& state) override {
    vst3_.loadState(state);
    take();
  }

 private:
  std::vector<HostMessage> drain() override {
    Vst3::ComponentHandler& handler = vst3_.handler();
    std::vector<HostMessage> out;
    for (const auto& e : handler.edits) {
      out.push_back({e.kind == 'p' ? 'v' : e.kind, std::to_string(e.id), e.value});
      // A host passes the controller's edits on to the processor.
      if (e.kind == 'p') pending_.add(e.id, 0, e.value);
    }
    for (int32_t flags : handler.restarts)
      out.push_back({(flags & Vst3::kParamValuesChanged) != 0 ? 'r' : 'o', "", double(flags)});
    handler.edits.clear();
    handler.restarts.clear();
    return out;
  }
  std::map<std::string, double> read() override {
    std::map<std::string, double> values;
    for (const Vst3::ParameterInfo& info : published())
      values[std::to_string(info.id)] = vst3_.adapter().getParamNormalized(info.id);
    return values;
  }
  // Every parameter the controller gives the host.
  std::vector<Vst3::ParameterInfo> published() {
    std::vector<Vst3::ParameterInfo> out;
    for (int32_t i = 0; i < vst3_.adapter().getParameterCount(); ++i) {
      Vst3::ParameterInfo info{};
      if (vst3_.adapter().getParameterInfo(i, &info) == Vst3::kResultOk) out.push_back(info);
    }
    return out;
  }
  void block() override {
    float* inputs[2] = {in_[0].data(), in_[1].data()};
    float* outputs[2] = {out_[0].data(), out_[1].data()};
    vst3_.process(inputs, outputs, kBlock, &pending_);
    pending_.clear();
  }

  AdapterHosts::Vst3Instance vst3_;
  Vst3::ParameterChanges pending_;
};

class Vst2Side final : public Host {
 public:
  Vst2Side() {
    vst2_.start(kRate, kBlock);
    vst2_.host().takeEvents();
    start();
  }
  Framework::IPluginBase& plugin() override { return vst2_.plugin(); }
  void openEditor() override { vst2_.openEditor(); }
  void closeEditor() override { vst2_.closeEditor(); }
  std::string idOf(Framework::IPluginParameter* p) override {
    for (int32_t i = 0; i < vst2_.host().effect()->numParams; ++i)
      if (vst2_.host().paramName(i) == p->getName()) return std::to_string(i);
    return "";
  }
  std::vector<uint8_t> saveState() override { return vst2_.saveState(); }
  void loadState(const std::vector<uint8_t>& state) override {
    vst2_.loadState(state);
    take();
  }

 private:
  std::vector<HostMessage> drain() override {
    std::vector<HostMessage> out;
    for (const Vst2Host::Vst2HostEvent& e : vst2_.host().takeEvents()) {
      const std::string id = std::to_string(e.index);
      switch (e.opcode) {
        case Vst2::audioMasterBeginEdit: out.push_back({'b', id, 0.0}); break;
        case Vst2::audioMasterAutomate: out.push_back({'v', id, double(e.opt)}); break;
        case Vst2::audioMasterEndEdit: out.push_back({'e', id, 0.0}); break;
        case Vst2::audioMasterUpdateDisplay: out.push_back({'r', "", 0.0}); break;
        case Vst2::audioMasterIOChanged: break;  // what parameters changed is told by the display update
        default: out.push_back({'o', id, double(e.opcode)}); break;
      }
    }
    return out;
  }
  std::map<std::string, double> read() override {
    std::map<std::string, double> values;
    Vst2::AEffect* effect = vst2_.host().effect();
    for (int32_t i = 0; i < effect->numParams; ++i) values[std::to_string(i)] = effect->getParameter(effect, i);
    return values;
  }
  void block() override {
    float* inputs[2] = {in_[0].data(), in_[1].data()};
    float* outputs[2] = {out_[0].data(), out_[1].data()};
    vst2_.process(inputs, outputs, kBlock);
  }

  AdapterHosts::Vst2Instance vst2_;
};

class AaxSide final : public Host {
 public:
  AaxSide() {
    std::string error;
    module_ = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
    EXPECT_TRUE(module_) << error;
    EXPECT_EQ(module_->describe(catalogue_), AAX_SUCCESS);
    const AaxHost::EffectRecord& effect = catalogue_.effects.at(0);
    const AaxHost::ComponentRecord* component = effect.component(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
    EXPECT_NE(component, nullptr);
    instance_ = std::make_unique<AaxHost::Instance>(effect, *component);
    EXPECT_EQ(instance_->create(), AAX_SUCCESS);
    EXPECT_EQ(instance_->createGui(), AAX_SUCCESS);
    adapter_ = dynamic_cast<AaxAdapter*>(instance_->parameters());
    EXPECT_NE(adapter_, nullptr);
    instance_->clearAutomationLog();
    start();
  }
  ~AaxSide() override {
    instance_->closeView();
    instance_->destroyGui();
  }
  Framework::IPluginBase& plugin() override { return *adapter_->plugin(); }
  void openEditor() override { ASSERT_EQ(instance_->openView(kParentWindow), AAX_SUCCESS); }
  void closeEditor() override { instance_->closeView(); }
  std::string idOf(Framework::IPluginParameter* p) override {
    const std::vector<std::string> ids = instance_->parameterIds();
    return std::find(ids.begin(), ids.end(), p->getKey()) != ids.end() ? p->getKey() : "";
  }
  std::vector<uint8_t> saveState() override {
    AaxHost::Instance::Chunk chunk;
    EXPECT_EQ(instance_->saveChunk(Aax::kStateChunkID, chunk), AAX_SUCCESS);
    return chunk.data;
  }
  void loadState(const std::vector<uint8_t>& state) override {
    EXPECT_EQ(instance_->restoreChunk(Aax::kStateChunkID, state), AAX_SUCCESS);
    take();
  }

 private:
  std::vector<HostMessage> drain() override {
    std::vector<HostMessage> out;
    for (const std::string& line : instance_->automationLog()) {
      const size_t space = line.find(' ');
      const std::string verb = line.substr(0, space);
      std::string id = line.substr(space + 1);
      double value = 0.0;
      if (verb == "set") {
        const size_t last = id.rfind(' ');
        value = std::stod(id.substr(last + 1));
        id.resize(last);
      }
      out.push_back({verb == "touch" ? 'b' : verb == "set" ? 'v' : verb == "release" ? 'e' : 'o', id, value});
    }
    instance_->clearAutomationLog();
    return out;
  }
  // The host reads its parameters' values from the plug-in's parameter
  // manager at any time.
  bool readsAtAnyTime() const override { return true; }
  std::map<std::string, double> read() override {
    std::map<std::string, double> values;
    for (const std::string& id : instance_->parameterIds()) values[id] = instance_->normalizedValue(id);
    return values;
  }
  void block() override {
    const std::vector<std::vector<float>> in{in_[0], in_[1]};
    std::vector<std::vector<float>> out;
    instance_->process(in, out, kBlock);
    instance_->gui()->TimerWakeup();
  }

  std::unique_ptr<AaxHost::Module> module_;
  AaxHost::Catalogue catalogue_;
  std::unique_ptr<AaxHost::Instance> instance_;
  AaxAdapter* adapter_ = nullptr;
};

enum Format { kVst3, kVst2, kAax };
const char* const kFormatNames[] = {"Vst3", "Vst2", "Aax"};

std::unique_ptr<Host> MakeHost(Format format) {
  switch (format) {
    case kVst3: return std::make_unique<Vst3Side>();
    case kVst2: return std::make_unique<Vst2Side>();
    default: return std::make_unique<AaxSide>();
  }
}

// ------------------------------------------------------------- the editor

void Controls(Gui::CView* view, std::vector<Gui::CControl*>& out) {
  if (auto* control = dynamic_cast<Gui::CControl*>(view)) out.push_back(control);
  if (auto* container = dynamic_cast<Gui::CViewContainer*>(view))
    for (int32_t i = 0; i < container->getViewCount(); ++i) Controls(container->getView(i), out);
}

// The control of the page shown that a user moves the parameter with.
Gui::CControl* ControlFor(AnalyserEditor& editor, Framework::IPluginParameter* p) {
  std::vector<Gui::CControl*> all;
  Controls(editor.getFrame(), all);
  for (Gui::CControl* c : all)
    if (c->getParameter() == p && c->isEffectivelyVisible() && c->getEnabled() &&
        (dynamic_cast<Gui::CAnimKnob*>(c) != nullptr || dynamic_cast<Gui::CActionButton*>(c) != nullptr))
      return c;
  return nullptr;
}

ViewPoint CentreInFrame(Gui::CView* view) {
  const ViewRect& a = view->getMouseArea();
  ViewPoint p((a.left + a.right) * 0.5, (a.top + a.bottom) * 0.5);
  view->localToFrame(p);
  return p;
}

void ClickAt(Gui::CFrame* frame, ViewPoint p) {
  MouseButtons buttons = kLButton;
  frame->onMouseDown(p, buttons);
  frame->onMouseUp(p, buttons);
}

void ShowPage(AnalyserEditor& editor, int32_t page) {
  const ViewRect& r = editor.pageButtons()->entry(page).hitRect;
  ClickAt(editor.getFrame(), ViewPoint((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5));
}

void Tick(AnalyserEditor& editor, int times = 3) {
  for (int i = 0; i < times; ++i) {
    if (Gui::CFrame* frame = editor.getFrame()) frame->presentPacer().setInterval(0);
    editor.idle();
    Gui::TimerService::instance().poll();
  }
}

// The parameters with no control of their own (the colour scheme has one
// entry, the FFT size, update speed and analyse mode are set elsewhere):
// moved by the editor's own edit calls, as a control makes them.
void EditorGesture(AnalyserEditor& editor, Framework::IPluginParameter* p) {
  editor.beginEdit(p);
  p->setNormalized(p->getNormalized() < 0.5 ? 1.0 : 0.0, Framework::kSourceControl);
  editor.automate(p);
  editor.endEdit(p);
}

// Moves the parameter once through the editor, as the mouse does: a wheel
// notch on its dial (more while a stepped dial has not reached its next
// step), a click on its switch; false when no control of any page can.
bool MoveThroughTheEditor(AnalyserEditor& editor, Framework::IPluginParameter* p) {
  Gui::CControl* control = nullptr;
  for (int32_t page : {kPageRuriz, kPageSpectrum, kPageStereofield}) {
    ShowPage(editor, page);
    Tick(editor, 1);
    if ((control = ControlFor(editor, p)) != nullptr) break;
  }
  if (control == nullptr) return false;
  const float before = p->getValue();
  const ViewPoint at = CentreInFrame(control);
  if (dynamic_cast<Gui::CActionButton*>(control) != nullptr) {
    ClickAt(editor.getFrame(), at);
  } else {
    const float direction = p->getNormalized() > 0.9 ? -1.0f : 1.0f;
    for (int notch = 0; notch < 40 && p->getValue() == before; ++notch) {
      float distance = direction;
      MouseButtons none = 0;
      editor.getFrame()->onWheel(at, distance, none);
    }
  }
  Tick(editor);
  return true;
}

// A parameter's set-up before it is moved: other parameters (none of them
// known to the host) that bind or enable its control.
struct Precondition {
  int32_t index;
  float plain;
};

struct MoveCase {
  int32_t index;
  std::vector<Precondition> before;
};

const MoveCase kMoves[] = {
    {kParamInputGain, {}},
    {kParamMeteringMode, {}},
    {kParamRmsLength, {}},
    {kParamColorScheme, {}},
    {kParamChannelMode, {}},
    {kParamSyncMode, {}},
    {kParamSyncBeatTime, {{kParamSyncMode, kSyncBeatTime}}},
    {kParamSyncPitch, {{kParamSyncMode, kSyncPitch}}},
    {kParamSyncFrequency, {{kParamSyncMode, kSyncFrequency}}},
    {kParamVisibleTimeMs, {{kParamSyncMode, kSyncFree}}},
    {kParamVisibleTimeMultiplier, {{kParamSyncMode, kSyncBeatTime}}},
    {kParamScopeFreeze, {}},
    {kParamShowTransients, {}},
    {kParamEssMale, {}},
    {kParamEssFemale, {}},
    {kParamFftSize, {}},
    {kParamUpdateSpeed, {}},
    {kParamSpectrumFreeze, {}},
    {kParamLinearFrequencyScale, {}},
    {kParamDrawLine, {{kParamDrawWaterfall, 0}}},
    {kParamDrawWaterfall, {}},
    {kParamRotate, {{kParamDrawWaterfall, 1}}},
    {kParamNumBands, {{kParamDrawLine, 0}, {kParamDrawWaterfall, 0}}},
    {kParamProjectorFrequency, {{kParamDrawWaterfall, 1}}},
    {kParamPeakReset, {{kParamDrawWaterfall, 0}}},
    {kParamAnalyzeMode, {}},
};
static_assert(std::size(kMoves) == kParameterCount, "every parameter is moved");

// Every control bound to a parameter shows the parameter's value.
void ExpectControlsShowTheParameters(AnalyserEditor& editor, const char* when) {
  std::vector<Gui::CControl*> all;
  Controls(editor.getFrame(), all);
  int checked = 0;
  for (Gui::CControl* c : all) {
    Framework::IPluginParameter* p = c->getParameter();
    if (p == nullptr ||
        (dynamic_cast<Gui::CAnimKnob*>(c) == nullptr && dynamic_cast<Gui::CActionButton*>(c) == nullptr))
      continue;
    ++checked;
    EXPECT_NEAR(c->getValue(), p->getNormalized(), 1e-4) << when << ": the control of " << p->getKey();
  }
  EXPECT_GE(checked, 20) << when;
}

class HostEdits : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
    settings_.writeThreading("FALSE");
  }
  ZovTest::SettingsFolder settings_;
};

TEST_P(HostEdits, EveryParameterMovedInTheEditorReachesTheHostAsItselfOnly) {
  std::unique_ptr<Host> host = MakeHost(GetParam());
  host->openEditor();
  AnalyserEditor& editor = host->editor();
  ASSERT_TRUE(editor.isOpen());
  Framework::IPluginBase& plugin = host->plugin();
  int known = 0;
  for (const MoveCase& move : kMoves) {
    Framework::IPluginParameter* p = plugin.getParameter(move.index);
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(p->getKey());
    for (const Precondition& c : move.before) plugin.getParameter(c.index)->setPlain(c.plain);
    Tick(editor);
    host->take();
    const std::string id = host->idOf(p);
    known += !id.empty();
    // There and back: two moves, each checked on its own.
    for (int twice = 0; twice < 2; ++twice) {
      const std::map<std::string, double> before = host->values();
      const float plainBefore = p->getValue();
      if (!MoveThroughTheEditor(editor, p)) EditorGesture(editor, p);
      if (p->getMin() != p->getMax()) {
        EXPECT_NE(p->getValue(), plainBefore) << "the plug-in took the move";
      }
      const std::vector<HostMessage> told = host->take();
      const std::map<std::string, double>& after = host->values();
      if (id.empty()) {
        EXPECT_TRUE(told.empty()) << "a parameter the host does not know was reported: " << Describe(told);
      } else {
        ASSERT_GE(told.size(), 3u) << Describe(told);
        EXPECT_EQ(told.front().kind, 'b') << Describe(told);
        EXPECT_EQ(told.back().kind, 'e') << Describe(told);
        for (const HostMessage& m : told)
          EXPECT_TRUE(m.id == id && (m.kind == 'b' || m.kind == 'v' || m.kind == 'e'))
              << "under " << id << " only: " << Describe(told);
        EXPECT_NEAR(after.at(id), p->getNormalized(), 1e-6) << "as the host reads it";
      }
      for (const auto& [other, value] : before)
        if (other != id) {
          EXPECT_EQ(after.at(other), value) << "host parameter " << other << " moved too";
        }
    }
  }
  EXPECT_EQ(known, 9) << "the nine host-visible parameters";

  // The moves are in the plug-in's state: a second instance restores them.
  std::vector<float> moved;
  for (int32_t i = 0; i < kParameterCount; ++i) moved.push_back(plugin.getParameter(i)->getValue());
  const std::vector<uint8_t> state = host->saveState();
  host->closeEditor();
  std::unique_ptr<Host> again = MakeHost(GetParam());
  again->loadState(state);
  for (int32_t i = 0; i < kParameterCount; ++i)
    EXPECT_EQ(again->plugin().getParameter(i)->getValue(), moved[size_t(i)]) << plugin.getParameter(i)->getKey();
}

// A value of a parameter other than its default: the end of its range
// farther from the default (the colour scheme has only one value).
float AwayFromDefault(Framework::IPluginParameter* p) {
  const float lo = std::min(p->getMin(), p->getMax()), hi = std::max(p->getMin(), p->getMax());
  const float d = p->getDefault();
  return d - lo > hi - d ? lo : hi;
}

TEST_P(HostEdits, PresetLoadAndDefaultSettingsBringEveryParameterBackAsTheHostReadsIt) {
  ZovTest::TempFolder presets;
  ZovTest::TempFolder::Write(settings_.file(), "THREADING=FALSE\nContentLocation=" + presets.path() + "/\n");
  std::unique_ptr<Host> host = MakeHost(GetParam());
  host->openEditor();
  AnalyserEditor& editor = host->editor();
  Framework::IPluginBase& plugin = host->plugin();
  Gui::CPresetBrowser* browser = editor.presetBrowser();
  ASSERT_NE(browser, nullptr);

  // A preset of its own value for every parameter, saved from the editor.
  // (Read back: the plug-in's own rules apply, one 'Ess' switch turns the
  // other off.)
  for (int32_t i = 0; i < kParameterCount; ++i)
    plugin.getParameter(i)->setPlain(AwayFromDefault(plugin.getParameter(i)));
  std::vector<float> preset;
  for (int32_t i = 0; i < kParameterCount; ++i) preset.push_back(plugin.getParameter(i)->getValue());
  ASSERT_TRUE(editor.presetInterface().writePresetFile("Every Parameter", true));
  for (int32_t i = 0; i < kParameterCount; ++i) plugin.getParameter(i)->resetToDefault();
  Tick(editor);
  host->take();

  // Checks every parameter in the plug-in, on the controls and as the host
  // reads it.
  auto expectEverywhere = [&](const std::vector<float>& want, const char* when) {
    Tick(editor);
    const std::vector<HostMessage> told = host->take();
    for (const HostMessage& m : told) EXPECT_NE(m.kind, 'b') << when << ": no gesture: " << Describe(told);
    for (int32_t i = 0; i < kParameterCount; ++i) {
      Framework::IPluginParameter* p = plugin.getParameter(i);
      EXPECT_FLOAT_EQ(p->getValue(), want[size_t(i)]) << when << ": " << p->getKey();
      const std::string id = host->idOf(p);
      if (!id.empty()) {
        EXPECT_NEAR(host->values().at(id), p->getNormalized(), 1e-6) << when << ", host: " << id;
      }
    }
    ExpectControlsShowTheParameters(editor, when);
  };

  // Every parameter moved through the editor (the host hears of the nine it
  // knows), then the preset loaded with the browser's arrow.
  auto moveEverything = [&] {
    for (const MoveCase& move : kMoves) {
      Framework::IPluginParameter* p = plugin.getParameter(move.index);
      for (const Precondition& c : move.before) plugin.getParameter(c.index)->setPlain(c.plain);
      Tick(editor);
      if (!MoveThroughTheEditor(editor, p)) EditorGesture(editor, p);
      host->take();
    }
  };
  moveEverything();
  ClickAt(editor.getFrame(), ViewPoint(browser->rightArrowRect().left + 2, browser->rightArrowRect().top + 2));
  ASSERT_GE(editor.presetInterface().getCurrentIndex(), 0) << "the arrow loaded the preset";
  expectEverywhere(preset, "after the preset load");

  // "Default Settings" from the browser's menu.
  moveEverything();
  browser->buildPresetMenu();
  Gui::COptionMenu* menu = browser->presetMenu();
  int32_t choice = -1, entries = 0;
  for (Gui::CMenuItem* item : menu->getItems()) {
    if (item->isSeparator()) continue;
    if (item->getTitle() != nullptr && std::string(item->getTitle()) == "Default Settings") choice = entries;
    ++entries;
  }
  ASSERT_GE(choice, 0);
  browser->handleMenuChoice(choice, menu);
  std::vector<float> defaults;
  for (int32_t i = 0; i < kParameterCount; ++i) defaults.push_back(plugin.getParameter(i)->getDefault());
  expectEverywhere(defaults, "after Default Settings");
}

INSTANTIATE_TEST_SUITE_P(AllFormats, HostEdits, ::testing::Values(kVst3, kVst2, kAax),
                         [](const ::testing::TestParamInfo<Format>& info) { return kFormatNames[info.param]; });

}  // namespace
