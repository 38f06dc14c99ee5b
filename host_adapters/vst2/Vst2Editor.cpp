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

Vst2Editor::Vst2Editor(IPluginEditor* editor) : editor(editor) {}

Vst2Editor::~Vst2Editor() { close(); }

bool Vst2Editor::getRect(Vst2::ERect** rect) {
  if (!rect) return false;
  int32_t width = 0;
  int32_t height = 0;
  if (editor) editor->getSize(width, height);
  rectangle.top = 0;
  rectangle.left = 0;
  rectangle.bottom = toRectCoordinate(height);
  rectangle.right = toRectCoordinate(width);
  *rect = &rectangle;
  return true;
}

bool Vst2Editor::open(void* parent) {
  if (parent == nullptr) return false;
  if (parentWindow) close();  // a host that opens twice gets one window
  parentWindow = parent;
  IdleList::instance().setTickSource(this);
  if (editor) editor->open(parent);
  return true;
}

void Vst2Editor::close() {
  if (!parentWindow) return;
  if (editor) editor->close();
  IdleList::instance().clearTickSource(this);
  parentWindow = nullptr;
}

void Vst2Editor::idle() {
  // Linux hosts have no window-less timer to give us; their editor-idle call
  // (Ardour every 40 ms from its editor thread) drives the editor's window
  // events and is the idle list's tick.
  if (!parentWindow) return;
  DispatchWindowEvents(parentWindow);
  IdleList::instance().onTimer();
}

bool Vst2Editor::onKeyDown(const Vst2::VstKeyCode& key) { return editor && editor->onKeyDown(toHostKey(key)); }

bool Vst2Editor::onKeyUp(const Vst2::VstKeyCode& key) { return editor && editor->onKeyUp(toHostKey(key)); }

bool Vst2Editor::onWheel(float distance) { return editor && editor->onWheel(distance); }

}  // namespace Framework
