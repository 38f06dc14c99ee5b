/*
 * Holds the state of an editor view between host calls. The rectangle last stored is what getSize
 * hands back, and the parent pointer is kept from attached until removed. Lifetime is by reference
 * count: it starts at one for the creator, and a successful queryInterface adds one that the
 * receiver must release.
 */
#include "platform/vst3/Vst3View.h"

#include "platform/vst3/Vst3Effect.h"

namespace Vst3 {

CPluginView::CPluginView(const ViewRect* rect) {
  if (rect != nullptr) rect_ = *rect;
}

CPluginView::~CPluginView() {
  if (frame_ != nullptr) frame_->release();
}

tresult CPluginView::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IPlugView::iid)) {
    addRef();
    *obj = static_cast<IPlugView*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t CPluginView::addRef() { return ++refCount_; }

uint32_t CPluginView::release() {
  // The count is copied to a local because refCount_ is gone once the object has deleted itself.
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

tresult CPluginView::isPlatformTypeSupported(const char*) { return kResultFalse; }

tresult CPluginView::attached(void* parent, const char*) {
  parent_ = parent;
  return kResultOk;
}

tresult CPluginView::removed() {
  parent_ = nullptr;
  return kResultOk;
}

tresult CPluginView::onWheel(float) { return kResultFalse; }
tresult CPluginView::onKeyDown(char16_t, int16_t, int16_t) { return kResultFalse; }
tresult CPluginView::onKeyUp(char16_t, int16_t, int16_t) { return kResultFalse; }

tresult CPluginView::getSize(ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  *size = rect_;
  return kResultOk;
}

tresult CPluginView::onSize(ViewRect* newSize) {
  if (newSize == nullptr) return kInvalidArgument;
  rect_ = *newSize;
  return kResultOk;
}

tresult CPluginView::onFocus(TBool) { return kResultFalse; }

tresult CPluginView::setFrame(IPlugFrame* frame) {
  if (frame == frame_) return kResultOk;
  // The new frame is referenced before the old one is let go, so it stays alive even if the old
  // frame held the last other reference to it.
  if (frame != nullptr) frame->addRef();
  if (frame_ != nullptr) frame_->release();
  frame_ = frame;
  return kResultOk;
}

tresult CPluginView::canResize() { return kResultFalse; }
tresult CPluginView::checkSizeConstraint(ViewRect*) { return kResultFalse; }

}  // namespace Vst3
