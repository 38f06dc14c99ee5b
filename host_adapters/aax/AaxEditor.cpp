// AaxEditor: opens the plug-in's editor inside the host's
// view container and hands its size to the host. GUI thread only.
#include "host_adapters/aax/AaxAdapter.h"
#include "plugin_framework/WindowEvents.h"

AaxEditor::~AaxEditor() {
  closeEditor();
  if (owner) owner->detachEditorWrapper(this);
}

AAX_Result AaxEditor::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) {
  try {
    const AAX_Result result = AAX_CEffectGUI::Initialize(controller, parameters);
    // Only an effect object of this module carries a plug-in.
    if (auto* wrapper = dynamic_cast<AaxAdapter*>(GetEffectParameters())) {
      if (owner && owner != wrapper) owner->detachEditorWrapper(this);
      owner = wrapper;
      owner->attachEditorWrapper(this);
      plugin = wrapper->plugin();
    }
    return result;
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

void AaxEditor::CreateViewContainer() {
  sizePending = true;
  AAX_IViewContainer* container = GetViewContainer();
  if (container && container->GetType() == AAX_eViewContainer_Type_NativeWindow) openEditor(container->GetPtr());
}

void AaxEditor::DeleteViewContainer() {
  closeEditor();
  sizePending = true;
}

void AaxEditor::openEditor(void* nativeWindow) {
  if (!plugin || editor) return;
  editor = plugin->getEditor();
  if (editor) {
    Framework::IdleList::instance().setTickSource(this);
    editor->setParentWindowType(0);
    editor->open(nativeWindow);
    parentWindow = nativeWindow;
  }
}

void AaxEditor::closeEditor() {
  if (!editor) return;
  editor->close();
  editor = nullptr;
  parentWindow = nullptr;
  Framework::IdleList::instance().clearTickSource(this);
}

void AaxEditor::pluginGone() {
  closeEditor();
  plugin = nullptr;
  owner = nullptr;
}

AAX_Result AaxEditor::GetViewSize(AAX_Point* size) const {
  if (!size) return AAX_ERROR_NULL_OBJECT;
  try {
    int32_t width = 0, height = 0;
    if (editor && editor->getSize(width, height)) {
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
    if (editor) {
      Framework::DispatchWindowEvents(parentWindow);
      Framework::IdleList::instance().onTimer();
    }
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  if (!sizePending) return AAX_SUCCESS;
  sizePending = false;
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
