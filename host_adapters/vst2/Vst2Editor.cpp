#include "host_adapters/vst2/Vst2Editor.h"

#include <algorithm>

#include "plugin_framework/WindowEvents.h"

namespace Framework {

namespace {
HostKeyRecord toHostKey(const Vst2::VstKeyCode& key) {
  HostKeyRecord record;
  record.character = key.character;
  record.virtualKey = key.virt;
  record.modifiers = key.modifier;
  return record;
}

int16_t toRectCoordinate(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, 0, INT16_MAX)); }

}  // namespace

Vst2Editor::Vst2Editor(IPluginEditor* editor) : editor_(editor) {}

Vst2Editor::~Vst2Editor() { close(); }

bool Vst2Editor::getRect(Vst2::ERect** rect) {
  if (!rect) return false;
  int32_t width = 0;
  int32_t height = 0;
  if (editor_) editor_->getSize(width, height);
  rectangle_.top = 0;
  rectangle_.left = 0;
  rectangle_.bottom = toRectCoordinate(height);
  rectangle_.right = toRectCoordinate(width);
  *rect = &rectangle_;
  return true;
}

bool Vst2Editor::open(void* parent) {
  if (parent == nullptr) return false;
  if (parentWindow_) close();  // a host that opens twice gets one window
  parentWindow_ = parent;
  IdleList::instance().setTickSource(this);
  if (editor_) editor_->open(parent);
  return true;
}

void Vst2Editor::close() {
  if (!parentWindow_) return;
  if (editor_) editor_->close();
  IdleList::instance().clearTickSource(this);
  parentWindow_ = nullptr;
}

void Vst2Editor::idle() {
  // Linux hosts have no window-less timer to give us; their editor-idle call
  // (Ardour every 40 ms from its editor thread) drives the editor's window
  // events and is the idle list's tick.
  if (!parentWindow_) return;
  DispatchWindowEvents(parentWindow_);
  IdleList::instance().onTimer();
}

bool Vst2Editor::onKeyDown(const Vst2::VstKeyCode& key) { return editor_ && editor_->onKeyDown(toHostKey(key)); }

bool Vst2Editor::onKeyUp(const Vst2::VstKeyCode& key) { return editor_ && editor_->onKeyUp(toHostKey(key)); }

bool Vst2Editor::onWheel(float distance) { return editor_ && editor_->onWheel(distance); }

}  // namespace Framework
