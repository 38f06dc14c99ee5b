#include "host_adapters/vst3/Vst3EditorView.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "platform/vst3/Vst3Effect.h"
#include "platform/vst3/Vst3Strings.h"
#include "plugin_framework/WindowEvents.h"

using namespace Vst3;

namespace {

// Attached views in order of attachment; the first is the idle list's tick
// source. GUI thread only.
std::vector<Vst3EditorView*>& attachedViews() {
  static std::vector<Vst3EditorView*> views;
  return views;
}

}  // namespace

Vst3::tresult Vst3EditorView::Timer::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, ITimerHandler::iid)) {
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

Vst3::tresult Vst3EditorView::Events::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IEventHandler::iid)) {
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

Vst3EditorView::Vst3EditorView(Vst3Adapter* owner, const ViewRect& rect) : CPluginView(&rect), owner_(owner) {
  owner_->addRef();
  owner_->addView(this);
}

Vst3EditorView::~Vst3EditorView() {
  // A host that releases the view without removed() still gets its window
  // and run-loop registrations back.
  if (parent_ != nullptr) removed();
  leaveTickers();
  unregisterFromRunLoop();
  if (runLoop_ != nullptr) runLoop_->release();
  owner_->removeView(this);
  owner_->release();
}

tresult Vst3EditorView::isPlatformTypeSupported(const char* type) {
  return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::attached(void* parent, const char*) {
  Framework::IPluginBase* plugin = owner_->plugin();
  Framework::IPluginEditor* editor = plugin != nullptr ? plugin->getEditor() : nullptr;
  if (editor == nullptr) return kResultFalse;
  if (parent_ != nullptr) removed();
  parent_ = parent;
  // The tick source must be in place when the editor joins the idle list.
  joinTickers();
  try {
    editor->setParentWindowType(0);
    editor->open(parent);
  } catch (...) {
    // An editor that could not open leaves nothing with the host.
    leaveTickers();
    unregisterFromRunLoop();
    parent_ = nullptr;
    return kResultFalse;
  }
  // The editor's window connection, when its frame made one in our parent.
  Framework::IWindowEventSource* source = Framework::WindowEventSources::instance().find(parent);
  eventDescriptor_ = source != nullptr ? source->eventDescriptor() : -1;
  registerWithRunLoop();
  return kResultOk;
}

tresult Vst3EditorView::removed() {
  Framework::IPluginBase* plugin = owner_->plugin();
  Framework::IPluginEditor* editor = plugin != nullptr ? plugin->getEditor() : nullptr;
  // The host must not call into a connection that is about to close.
  unregisterFromRunLoop();
  if (editor != nullptr && parent_ != nullptr) {
    try {
      editor->close();
    } catch (...) {}
  }
  leaveTickers();
  unregisterFromRunLoop();
  eventDescriptor_ = -1;
  parent_ = nullptr;
  return editor != nullptr ? kResultOk : kResultFalse;
}

tresult Vst3EditorView::setFrame(IPlugFrame* frame) {
  // The run loop comes with the frame; a new frame means a new run loop.
  unregisterFromRunLoop();
  if (runLoop_ != nullptr) {
    runLoop_->release();
    runLoop_ = nullptr;
  }
  CPluginView::setFrame(frame);
  if (frame != nullptr) {
    void* p = nullptr;
    if (frame->queryInterface(IRunLoop::iid.bytes, &p) == kResultOk && p != nullptr) {
      runLoop_ = static_cast<IRunLoop*>(p);
    } else if (FUnknown* context = owner_->hostContext()) {
      // Some hosts (the SDK's validator) serve the run loop on their
      // application object only.
      p = nullptr;
      if (context->queryInterface(IRunLoop::iid.bytes, &p) == kResultOk && p != nullptr) {
        runLoop_ = static_cast<IRunLoop*>(p);
      }
    }
  }
  registerWithRunLoop();
  return kResultOk;
}

void Vst3EditorView::registerWithRunLoop() {
  if (runLoop_ == nullptr) return;
  if (ticking_ && !timerRegistered_) {
    timerRegistered_ = runLoop_->registerTimer(&timer_, tickIntervalMs_) == kResultOk;
  }
  if (parent_ == nullptr) return;
  if (!eventsRegistered_ && eventDescriptor_ >= 0) {
    eventsRegistered_ = runLoop_->registerEventHandler(&events_, eventDescriptor_) == kResultOk;
  }
}

// Drops our registrations with the host (ticking_ stays: a new run loop
// picks the timer up again).
void Vst3EditorView::unregisterFromRunLoop() {
  if (runLoop_ == nullptr) return;
  if (timerRegistered_) runLoop_->unregisterTimer(&timer_);
  if (eventsRegistered_) runLoop_->unregisterEventHandler(&events_);
  timerRegistered_ = eventsRegistered_ = false;
}

bool Vst3EditorView::startTicks(int32_t intervalMs) {
  // Some hosts refuse 0 ms timers.
  tickIntervalMs_ = static_cast<uint64_t>(std::max<int32_t>(intervalMs, 1));
  ticking_ = true;
  registerWithRunLoop();
  // Without a run loop yet (a host that sets the frame after attached) the
  // timer starts with the frame.
  return timerRegistered_ || runLoop_ == nullptr;
}

void Vst3EditorView::stopTicks() {
  ticking_ = false;
  if (timerRegistered_ && runLoop_ != nullptr) runLoop_->unregisterTimer(&timer_);
  timerRegistered_ = false;
}

void Vst3EditorView::joinTickers() {
  auto& views = attachedViews();
  if (std::find(views.begin(), views.end(), this) != views.end()) return;
  views.push_back(this);
  if (views.size() == 1) Framework::IdleList::instance().setTickSource(this);
}

void Vst3EditorView::leaveTickers() {
  auto& views = attachedViews();
  const auto it = std::find(views.begin(), views.end(), this);
  if (it == views.end()) return;
  const bool wasSource = it == views.begin();
  views.erase(it);
  if (!wasSource) return;
  Framework::IdleList::instance().clearTickSource(this);
  if (!views.empty()) Framework::IdleList::instance().setTickSource(views.front());
}

void Vst3EditorView::onTimer() {
  // Hosts that poll descriptors poorly still get every editor's events in
  // time: the ticking view dispatches them all before the idle tick.
  for (Framework::IWindowEventSource* source : Framework::WindowEventSources::instance().all())
    source->dispatchEvents();
  Framework::IdleList::instance().onTimer();
}

void Vst3EditorView::onDisplayReady() {
  if (parent_ == nullptr || eventDescriptor_ < 0) return;
  // The source of our descriptor (looked up, never kept: it belongs to the
  // editor's frame). Never blocks: it handles what is queued.
  for (Framework::IWindowEventSource* source : Framework::WindowEventSources::instance().all())
    if (source->eventDescriptor() == eventDescriptor_) source->dispatchEvents();
}

HostKeyRecord Vst3EditorView::makeKeyRecord(char16_t key, int16_t keyCode, int16_t modifiers) {
  HostKeyRecord r;
  r.virtualKey = static_cast<uint8_t>(keyCode & 0xFF);
  char16_t c = key;
  if (c == 0 && keyCode >= 128) c = static_cast<char16_t>(keyCode - 128 + 0x30);
  if (c != 0) {
    const char16_t one[2] = {c, 0};
    const std::string utf8 = utf16ToUtf8(one, 1);
    if (utf8.size() == 1) r.character = static_cast<unsigned char>(utf8[0]);
  }
  uint8_t m = 0;
  if (modifiers & 1) m |= 1;  // shift
  if (modifiers & 2) m |= 2;  // alternate
  if (modifiers & 4) m |= 8;  // command
  if (modifiers & 8) m |= 4;  // control
  r.modifiers = m;
  return r;
}

tresult Vst3EditorView::onWheel(float distance) {
  Framework::IPluginBase* plugin = owner_->plugin();
  Framework::IPluginEditor* editor = plugin != nullptr ? plugin->getEditor() : nullptr;
  return editor != nullptr && editor->onWheel(distance) ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) {
  Framework::IPluginBase* plugin = owner_->plugin();
  Framework::IPluginEditor* editor = plugin != nullptr ? plugin->getEditor() : nullptr;
  return editor != nullptr && editor->onKeyDown(makeKeyRecord(key, keyCode, modifiers)) ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) {
  Framework::IPluginBase* plugin = owner_->plugin();
  Framework::IPluginEditor* editor = plugin != nullptr ? plugin->getEditor() : nullptr;
  return editor != nullptr && editor->onKeyUp(makeKeyRecord(key, keyCode, modifiers)) ? kResultTrue : kResultFalse;
}

tresult Vst3EditorView::onFocus(TBool) { return kResultFalse; }
