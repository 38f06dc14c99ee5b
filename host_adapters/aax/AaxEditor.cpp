// AaxEditor: opens the plug-in's editor inside the host's
// view container and hands its size to the host. GUI thread only.
#include "host_adapters/aax/AaxAdapter.h"
#include "plugin_framework/WindowEvents.h"

AaxEditor::~AaxEditor() {
  closeEditor();
  if (owner_) owner_->detachEditorWrapper(this);
}

AAX_Result AaxEditor::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) {
  try {
    const AAX_Result result = AAX_CEffectGUI::Initialize(controller, parameters);
    // Only an effect object of this module carries a plug-in.
    if (auto* wrapper = dynamic_cast<AaxAdapter*>(GetEffectParameters())) {
      if (owner_ && owner_ != wrapper) owner_->detachEditorWrapper(this);
      owner_ = wrapper;
      owner_->attachEditorWrapper(this);
      plugin_ = wrapper->plugin();
    }
    return result;
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

void AaxEditor::CreateViewContainer() {
  sizePending_ = true;
  AAX_IViewContainer* container = GetViewContainer();
  if (container && container->GetType() == AAX_eViewContainer_Type_NativeWindow) openEditor(container->GetPtr());
}

void AaxEditor::DeleteViewContainer() {
  closeEditor();
  sizePending_ = true;
}

void AaxEditor::openEditor(void* nativeWindow) {
  if (!plugin_ || editor_) return;
  editor_ = plugin_->getEditor();
  if (editor_) {
    Framework::IdleList::instance().setTickSource(this);
    editor_->setParentWindowType(0);
    editor_->open(nativeWindow);
    parentWindow_ = nativeWindow;
  }
}

void AaxEditor::closeEditor() {
  if (!editor_) return;
  editor_->close();
  editor_ = nullptr;
  parentWindow_ = nullptr;
  Framework::IdleList::instance().clearTickSource(this);
}

void AaxEditor::pluginGone() {
  closeEditor();
  plugin_ = nullptr;
  owner_ = nullptr;
}

AAX_Result AaxEditor::GetViewSize(AAX_Point* size) const {
  if (!size) return AAX_ERROR_NULL_OBJECT;
  try {
    int32_t width = 0, height = 0;
    if (editor_ && editor_->getSize(width, height)) {
      size->horz = float(width);
      size->vert = float(height);
    }
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

AAX_Result AaxEditor::Draw(AAX_Rect*) const { return AAX_SUCCESS; }

AAX_Result AaxEditor::TimerWakeup() {
  try {
    // Linux AAX hosts (ours) have no window-less timer to give the editors;
    // this periodic call drives the editor window's events and is the idle
    // list's tick.
    if (editor_) {
      Framework::DispatchWindowEvents(parentWindow_);
      Framework::IdleList::instance().onTimer();
    }
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  if (!sizePending_) return AAX_SUCCESS;
  sizePending_ = false;
  try {
    AAX_Point size;
    GetViewSize(&size);
    if (AAX_IViewContainer* container = GetViewContainer()) container->SetViewSize(size);
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

namespace Aax {

void* CreateEditorWrapper() {
  try {
    return static_cast<AAX_IEffectGUI*>(new AaxEditor());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace Aax
