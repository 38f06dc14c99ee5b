#include "gui_toolkit/views/EditorBase.h"

#include <algorithm>

#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/TimerService.h"
#include "plugin_framework/IdleList.h"
#include "plugin_framework/ParameterProperty.h"

namespace Gui {

EditorBase::EditorBase(Framework::IPluginBase* plugin) : plugin_(plugin) { lock_.init(); }

EditorBase::~EditorBase() {
  // Off the idle list before the editor lock (idle list, then editor); an
  // idle pass running now is waited for, a later tick finds the entry removed.
  Framework::IdleList::instance().remove(this);
  lock_.enter();
  lock_.leave();
  lock_.destroy();
}

void EditorBase::open(void* parentWindow) {
  // Left open by the adapters' contract; a second open would leak the frame.
  if (isOpen()) return;
  CFrame* frame = createFrame(frameRect_, parentWindow, this);
  if (frame == nullptr) return;  // an override that could not make one: stays closed
  {
    Core::ScopedLock guard(lock_);
    frame_ = frame;
  }
  dialogHost_ = std::make_unique<CDialogHost>(frame);
  createViews(frame);
  parentWindow_ = parentWindow;
  open_.store(true, std::memory_order_release);
  idle();
  Framework::IdleList::instance().add(this);
}

void EditorBase::close() {
  // Idle list first, then the editor lock: the order every idle pass takes.
  Framework::IdleList::instance().remove(this);
  {
    Core::ScopedLock guard(lock_);
    // What the host still shows or has waiting goes first, unanswered.
    dialogHost_.reset();
    CFrame* frame = frame_;
    open_.store(false, std::memory_order_release);
    parentWindow_ = nullptr;
    frame_ = nullptr;
    if (frame != nullptr) {
      frame->removeAll(true);
      frame->release();
    }
    controls_.clear();
  }
  // A control held while the window closes never sends its end: the host
  // gets the end of every gesture still open (outside the editor lock, as
  // every gesture call), or its automation stays touched and the brackets
  // never match again.
  std::map<int32_t, int32_t> open;
  open.swap(openEdits_);
  Framework::HostServices* host = hostCallback();
  for (const auto& [id, count] : open)
    for (int32_t i = 0; host != nullptr && i < count; ++i) host->endEdit(id);
}

bool EditorBase::getSize(int32_t& width, int32_t& height) {
  windowRect_ = ViewRect(frameRect_.left * guiScale_, frameRect_.top * guiScale_, frameRect_.right * guiScale_,
                         frameRect_.bottom * guiScale_);
  width = int32_t(windowRect_.right - windowRect_.left);
  height = int32_t(windowRect_.bottom - windowRect_.top);
  return true;
}

void EditorBase::setHostSize(int32_t width, int32_t height) {
  if (frame_ != nullptr) frame_->setSize(width / guiScale_, height / guiScale_);
}

bool EditorBase::isOpen() { return open_.load(std::memory_order_acquire); }

bool EditorBase::notifyViews(const char* message) {
  if (isOpen() && frame_ != nullptr) frame_->notify(nullptr, message);
  return false;
}

void EditorBase::parameterChanged(Framework::IPluginParameter* parameter, void* sender) {
  Core::ScopedLock guard(lock_);
  auto it = controls_.find(parameter);
  if (it == controls_.end()) return;
  // By index: a control may register or unregister while it is told.
  for (size_t i = 0; i < it->second.size(); ++i) {
    CView* control = it->second[i];
    if (static_cast<void*>(control) == sender) continue;
    control->onParameterChanged(parameter);
  }
}

bool EditorBase::onWheel(float distance) {
  if (frame_ == nullptr) return false;
  ViewPoint where;
  frame_->getCurrentMouseLocation(where);
  MouseButtons buttons = frame_->getCurrentMouseButtons();
  return frame_->onWheel(where, distance, buttons);
}

bool EditorBase::onKeyDown(const HostKeyRecord& key) {
  if (frame_ == nullptr) return false;
  KeyRecord k;
  k.character = key.character;
  k.virt = key.virtualKey;
  k.modifier = key.modifiers;
  return frame_->onKeyDown(k) > 0;
}

bool EditorBase::onKeyUp(const HostKeyRecord& key) {
  if (frame_ == nullptr) return false;
  KeyRecord k;
  k.character = key.character;
  k.virt = key.virtualKey;
  k.modifier = key.modifiers;
  return frame_->onKeyUp(k) > 0;
}

void EditorBase::idle() {
  if (!lock_.tryEnter()) return;
  // The frame presents what is dirty at most at its pacer's rate; a tick
  // with nothing to present costs two atomic reads here.
  if (frame_ != nullptr) frame_->presentIfDue();
  onIdle();
  if (dialogHost_) dialogHost_->idle();
  lock_.leave();
  TimerService::instance().poll();
}

int EditorBase::notify(CView*, const char*) { return 0; }

int32_t EditorBase::HostIndexOf(Framework::IPluginParameter* parameter) {
  auto* property = dynamic_cast<Framework::ParameterProperty*>(parameter);
  return property != nullptr ? property->hostIndex.load() : -1;
}

Framework::HostServices* EditorBase::hostCallback() const {
  return plugin_ != nullptr ? plugin_->hostCallback : nullptr;
}

void EditorBase::beginEdit(Framework::IPluginParameter* parameter) {
  const int32_t id = HostIndexOf(parameter);
  Framework::HostServices* host = hostCallback();
  if (id < 0 || host == nullptr) return;
  ++openEdits_[id];
  host->beginEdit(id);
}

void EditorBase::endEdit(Framework::IPluginParameter* parameter) {
  const int32_t id = HostIndexOf(parameter);
  Framework::HostServices* host = hostCallback();
  if (id < 0 || host == nullptr) return;
  auto open = openEdits_.find(id);
  if (open == openEdits_.end() || open->second <= 0) return;
  if (--open->second == 0) openEdits_.erase(open);
  host->endEdit(id);
}

void EditorBase::automate(Framework::IPluginParameter* parameter) {
  const int32_t id = HostIndexOf(parameter);
  Framework::HostServices* host = hostCallback();
  if (id >= 0 && host != nullptr) host->automate(id, float(parameter->getNormalized()));
}

void EditorBase::setSize(int32_t width, int32_t height) {
  frameRect_ = ViewRect(0, 0, width, height);
  if (frame_ != nullptr) frame_->setSize(width, height);
}

void EditorBase::createViews(CFrame*) {}

void EditorBase::setBackground(CBitmap* bitmap) {
  if (frame_ != nullptr) frame_->setBackground(bitmap);
}

CFrame* EditorBase::createFrame(const ViewRect& rect, void* parentWindow, EditorBase* editor) {
  return new CFrame(rect, parentWindow, editor);
}

void EditorBase::registerControl(CView* control, Framework::IPluginParameter* parameter) {
  Core::ScopedLock guard(lock_);
  controls_[parameter].push_back(control);
}

void EditorBase::unregisterControl(CView* control, Framework::IPluginParameter* parameter) {
  Core::ScopedLock guard(lock_);
  auto it = controls_.find(parameter);
  if (it == controls_.end()) return;
  auto& list = it->second;
  auto found = std::find(list.begin(), list.end(), control);
  if (found != list.end()) list.erase(found);
}

int32_t EditorBase::registeredControlCount(Framework::IPluginParameter* parameter) {
  Core::ScopedLock guard(lock_);
  auto it = controls_.find(parameter);
  return it == controls_.end() ? 0 : int32_t(it->second.size());
}

ViewPoint& EditorBase::toFramePoint(ViewPoint& out, ViewPoint& in) const {
  in.x /= guiScale_;
  in.y /= guiScale_;
  out = in;
  return out;
}

ViewPoint& EditorBase::toWindowPoint(ViewPoint& out, ViewPoint& in) const {
  in.x *= guiScale_;
  in.y *= guiScale_;
  out = in;
  return out;
}

ViewRect& EditorBase::toWindowRect(ViewRect& out, ViewRect& in) const {
  in.left *= guiScale_;
  in.top *= guiScale_;
  in.right *= guiScale_;
  in.bottom *= guiScale_;
  out = in;
  return out;
}

}  // namespace Gui
