/*
 * Copies audio from input to output and shows an editor with a knob, a value field and a menu on
 * two parameters. The plug-in creates the parameters first and then the editor, whose createViews
 * fetches them by index: 0 for the knob and the value field, 1 for the menu. The plug-in listens
 * to both parameters and passes a change on to the editor while that is open. The two functions at
 * the end describe the plug-in to the host and create it.
 */
#include "gui_toolkit/x11/demo/WindowDemoPlugin.h"

#include <algorithm>
#include <cstring>

#include "gui_toolkit/views/AnimKnob.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/OptionMenu.h"
#include "gui_toolkit/views/ParamDisplay.h"
#include "gui_toolkit/views/TextEdit.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/PluginDescription.h"

namespace WindowDemo {
namespace {

using namespace Gui;

// An odd count gives the strip a middle frame, number 32, whose pointer stands exactly upright.
constexpr int kKnobFrames = 65;
constexpr int kKnobSize = 64;

// The minimum is fixed at 0, the short name repeats the name, and the initial value is also the
// default.
Framework::ParameterDefinition Definition(const char* key, const char* name, float max, float value, int32_t type,
                                          int32_t id) {
  Framework::ParameterDefinition d;
  d.key = key;
  d.name = name;
  d.shortName = name;
  d.min = 0.0f;
  d.max = max;
  d.initialValue = value;
  d.defaultValue = value;
  d.hostVisible = true;
  d.displayType = type;
  d.id = id;
  return d;
}

// The background: a vertical gradient with a title.
class Backdrop final : public CView {
 public:
  using CView::CView;
  void draw(CDrawContext* context) override {
    Graphics2D* g = context->getGraphics();
    const ViewRect& r = getViewSize();
    g->fillLinearGradient(0, r.top, 0, r.bottom, ColorRGBA(44, 52, 64, 255), ColorRGBA(22, 26, 32, 255), 1.0);
    g->noLine();
    g->rectangle(r.left, r.top, r.right, r.bottom);
    context->setFontColor(ColorRGBA(220, 225, 235, 255));
    context->setFont(DefaultFont(), 16.0, 1);
    context->drawString("ZOV Window Demo", ViewRect(16, 8, 300, 34), true, 0);
    context->setFont(DefaultFont(), 11.0, 0);
    context->setFontColor(ColorRGBA(150, 160, 175, 255));
    context->drawString("drag the knob, double-click the value, open the menu", ViewRect(16, 32, 400, 50), true, 0);
    setDirty(false);
  }
};

}  // namespace

DemoEditor::DemoEditor(Framework::IPluginBase* plugin) : EditorBase(plugin) {
  setSize(kWidth, kHeight);
  // A film strip: a dark disc with a bright pointer at each of 65 angles.
  strip_.create(kKnobSize, kKnobSize * kKnobFrames);
  Graphics2D* g = strip_.getGraphics();
  for (int i = 0; i < kKnobFrames; ++i) {
    // Frames lie one below the other: frame i fills the 64 rows from i * 64, so frame 2 has its
    // centre at y = 160.
    const double cx = kKnobSize / 2.0, cy = i * kKnobSize + kKnobSize / 2.0;
    g->noLine();
    g->setFillColor(ColorRGBA(70, 78, 92, 255));
    g->ellipse(cx, cy, 28, 28);
    g->setFillColor(ColorRGBA(30, 34, 40, 255));
    g->ellipse(cx, cy, 22, 22);
    // Zero degrees points up, and y grows downwards, hence the minus before the cosine. Frame 0
    // gives -135 degrees (lower left), frame 32 gives 0 and frame 64 gives +135 (lower right).
    const double a = (-135.0 + 270.0 * i / (kKnobFrames - 1)) * 3.14159265358979 / 180.0;
    g->setLineColor(ColorRGBA(240, 170, 50, 255));
    g->setLineWidth(3.0);
    g->noFill();
    g->line(cx + std::sin(a) * 6, cy - std::cos(a) * 6, cx + std::sin(a) * 21, cy - std::cos(a) * 21);
  }
}

void DemoEditor::createViews(CFrame* frame) {
  Framework::IPluginBase* plugin = getPlugin();
  Framework::IPluginParameter* level = plugin->getParameter(0);
  Framework::IPluginParameter* mode = plugin->getParameter(1);
  frame->addView(new Backdrop(ViewRect(0, 0, kWidth, kHeight)));
  // The knob gets the address of strip_, a member of this editor, so the strip has to outlive the
  // view.
  frame->addView(new CAnimKnob(ViewRect(40, 80, 40 + kKnobSize, 80 + kKnobSize), frame, nullptr, 0, kKnobFrames,
                               kKnobSize, &strip_, ViewPoint(0, 0), level));
  auto* value = new CValueEdit(ViewRect(30, 160, 114, 184), 0, "", nullptr, kDoubleClickStyle, nullptr);
  frame->addView(value);
  // Bound once in the tree: a control bound before it has a frame is not
  // registered with the editor and would not follow the knob.
  value->setParameter(level);
  auto* menu = new COptionMenu(ViewRect(200, 90, 360, 114), frame, nullptr, 1, nullptr, nullptr, kCheckStyle);
  menu->addEntry("Peak");
  menu->addEntry("RMS");
  menu->addSeparator();
  // This menu is not added to the frame; it is reached through its entry in the first menu, so its
  // rectangle is only a placeholder.
  auto* more = new COptionMenu(ViewRect(0, 0, 10, 10), frame, nullptr, 2);
  more->addEntry("K-12");
  more->addEntry("K-14");
  more->addEntry("K-20");
  menu->addSubMenu(more, "K-scale");
  more->release();  // the entry holds its own reference
  menu->setParameter(mode);
  frame->addView(menu);
}

void DemoEditor::parameterChanged(Framework::IPluginParameter* parameter, void* sender) {
  EditorBase::parameterChanged(parameter, sender);
}

DemoPlugin::DemoPlugin(Framework::HostServices* host) {
  hostCallback = host;
  // The order of creation sets the indices that createViews relies on.
  properties_.createParameter(Definition("DemoLevel", "Level", 100.0f, 50.0f, Framework::kDisplayPercent, 0));
  properties_.createParameter(Definition("DemoMode", "Mode", 5.0f, 0.0f, Framework::kDisplayInteger, 1));
  for (int i = 0; i < properties_.getParameterCount(); ++i) properties_.getParameter(i)->addListener(this, false);
  editor_ = new DemoEditor(this);
}

DemoPlugin::~DemoPlugin() {
  // The editor's views use the plug-in's parameters, so it is closed and deleted while properties_
  // still exists.
  if (editor_->isOpen()) editor_->close();
  delete editor_;
  for (int i = 0; i < properties_.getParameterCount(); ++i) properties_.getParameter(i)->removeListener(this);
}

void DemoPlugin::process(Framework::IProcessContext* context) {
  if (!context) return;
  // A negative count would turn into a huge size in the casts below.
  const int32_t frames = std::max(context->getFrameCount(), 0);
  float** in = context->getInputs();
  float** out = context->getOutputs();
  // The context counts stereo pairs, the loop single channels. With one pair in and two out,
  // channels 0 and 1 are copied and 2 and 3 are silenced.
  const int32_t outs = context->getOutputPairCount() * 2, ins = context->getInputPairCount() * 2;
  if (!out) return;
  for (int32_t k = 0; k < outs; ++k) {
    if (!out[k]) continue;
    if (in && k < ins && in[k]) {
      // A host may pass the same buffer for input and output, which then needs no copy; memmove
      // also allows buffers that partly overlap.
      if (in[k] != out[k]) std::memmove(out[k], in[k], sizeof(float) * size_t(frames));
    } else {
      std::memset(out[k], 0, sizeof(float) * size_t(frames));
    }
  }
}

void DemoPlugin::onParameterChanged(Framework::IPluginParameter*, double, uint8_t) {}

void DemoPlugin::parameterChanged(Framework::IPluginParameter* parameter) {
  // The change did not come from a control here, so no sender is named.
  if (editor_ && editor_->isOpen()) editor_->parameterChanged(parameter, nullptr);
}

int32_t DemoPlugin::getParameterCount() { return properties_.getParameterCount(); }

Framework::IPluginParameter* DemoPlugin::getParameter(int32_t index) {
  return index >= 0 && index < properties_.getParameterCount() ? properties_.getParameter(index) : nullptr;
}

// The length is returned even when data is null; with an empty chunk the caller's pointer is set
// to null.
int32_t DemoPlugin::getState(void** data) {
  void* chunk = nullptr;
  const int length = properties_.getChunk(&chunk);
  if (data) *data = length > 0 ? chunk : nullptr;
  return length;
}

void DemoPlugin::setState(const void* data, int32_t size) {
  properties_.suspendNotifications();
  // Defaults go in first, so a parameter the chunk does not set does not keep its earlier value.
  // Notifications are held back around both steps, so listeners are not told of the defaults in
  // between.
  properties_.resetToDefaults();
  properties_.readChunk(data, size, -1, std::vector<int>(), nullptr);
  properties_.resumeNotifications();
}

}  // namespace WindowDemo

PluginDescriptionList GetPluginDescription() {
  PluginDescription d;
  d.code = MakeFourCharCode("ZWdm");
  d.name = "ZOV Window Demo";
  d.suite = "ZOV Test";
  d.vendor = "Rizevoder";
  // Counted in stereo pairs, as in process: one pair is two channels.
  d.inputPairs = 1;
  d.outputPairs = 1;
  d.programCount = 1;
  d.versionText = "0.1.0";
  d.type = kPluginTypeEffect;
  d.sideChain = false;
  d.versionNumber = 0x100;
  d.midiChannels = 1;
  PluginDescriptionList list;
  list.add(d);
  return list;
}

// Each call makes a new plug-in with its own parameters and editor; the second argument is
// ignored.
Framework::IPluginBase* CreatePluginInstance(Framework::HostServices* host, uint32_t) {
  return new WindowDemo::DemoPlugin(host);
}
