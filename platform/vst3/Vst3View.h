#pragma once
// CPluginView: the base of an editor view. It keeps the view rectangle, the
// host's parent window (on Linux an X11 window id carried in the pointer
// value) and the host's frame, and answers every IPlugView call with the
// protocol's "not handled" default. Derived views add the platform type and
// the editor.
//
// The frame is addRef'ed while held (hosts that do not count ignore it).
// Threads: every call arrives on the host's GUI thread.

#include <atomic>

#include "platform/vst3/Vst3Interfaces.h"

namespace Vst3 {

class CPluginView : public IPlugView {
 public:
  explicit CPluginView(const ViewRect* rect = nullptr);
  virtual ~CPluginView();
  CPluginView(const CPluginView&) = delete;
  CPluginView& operator=(const CPluginView&) = delete;

  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override;
  uint32_t release() override;

  tresult isPlatformTypeSupported(const char* type) override;
  tresult attached(void* parent, const char* type) override;
  tresult removed() override;
  tresult onWheel(float distance) override;
  tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
  tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
  tresult getSize(ViewRect* size) override;
  tresult onSize(ViewRect* newSize) override;
  tresult onFocus(TBool state) override;
  tresult setFrame(IPlugFrame* frame) override;
  tresult canResize() override;
  tresult checkSizeConstraint(ViewRect* rect) override;

  const ViewRect& getRect() const { return rect_; }
  void setRect(const ViewRect& r) { rect_ = r; }
  void* getParent() const { return parent_; }
  IPlugFrame* getFrame() const { return frame_; }
  bool isAttached() const { return parent_ != nullptr; }

 protected:
  ViewRect rect_{0, 0, 0, 0};
  void* parent_ = nullptr;
  IPlugFrame* frame_ = nullptr;

 private:
  std::atomic<uint32_t> refCount_{1};
};

}  // namespace Vst3
