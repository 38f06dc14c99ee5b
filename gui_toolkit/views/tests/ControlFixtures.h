#pragma once
// Fixtures for the control tests: an editor with a recording host and a
// frame on a platform frame whose native edit field and pop-up menu are
// fakes, a recording listener, a parameter with readable texts, and film
// strips built from solid colours.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/String.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/Control.h"
#include "gui_toolkit/views/NativeControls.h"
#include "gui_toolkit/views/NullPlatformFrame.h"
#include "gui_toolkit/views/OptionMenu.h"
#include "testing/ViewFixtures.h"

namespace ZovTest {

// The native field: holds a text the test types into.
class CFakeTextField : public Gui::IOSTextEdit {
 public:
  CFakeTextField(Gui::ITextEditCallback* callback, int32_t* alive)
      : callback(callback), text(callback->getText()), alive_(alive) {
    ++*alive_;
  }
  ~CFakeTextField() override { --*alive_; }
  const char* getText() override { return text.c_str(); }
  bool setText(const char* t) override {
    text = t ? t : "";
    return true;
  }
  // Like a real field: Tab is not its key (it hands Tab to the frame).
  int32_t onKeyDown(const KeyRecord& key) override {
    keys.push_back(key.virt);
    return key.virt == VKEY_TAB ? -1 : 1;
  }
  Gui::ITextEditCallback* callback;
  std::string text;
  std::vector<int32_t> keys;

 private:
  int32_t* alive_;
};

// The native pop-up: answers through a script, given the menu it was asked
// to show.
class CFakePopup : public Gui::IOSOptionMenu {
 public:
  using Script = std::function<Gui::OptionMenuResult(Gui::COptionMenu*)>;
  explicit CFakePopup(Script s) : script_(std::move(s)) {}
  void popup(Gui::OptionMenuResult& result, Gui::COptionMenu* menu) override {
    result = script_ ? script_(menu) : Gui::OptionMenuResult{};
  }

 private:
  Script script_;
};

class CFakeNativePlatformFrame : public Gui::CNullPlatformFrame {
 public:
  using CNullPlatformFrame::CNullPlatformFrame;
  Gui::IOSTextEdit* createTextEdit(Gui::CFrame*, Gui::ITextEditCallback* callback, Gui::CView*) override;
  Gui::IOSOptionMenu* createOptionMenu(Gui::CFrame*) override;
};

// What the fake platform frames of every test share.
struct NativeFakes {
  static NativeFakes& instance();
  CFakeTextField* field = nullptr;  // the last one opened
  int32_t fieldsAlive = 0;
  int32_t popups = 0;
  CFakePopup::Script popupScript;
};

class CFakeNativeFactory : public Gui::IPlatformFrameFactory {
 public:
  Gui::IFrame* createPlatformFrame(Gui::CFrame* frame, const ViewRect& size, void* systemWindow) override {
    return new CFakeNativePlatformFrame(frame, size, systemWindow);
  }
};

// Logs "begin", "value", "end" (and the control's tag when it is not 0).
class CRecordingListener : public Gui::CControlListener {
 public:
  void valueChanged(Gui::CControl* c) override { add("value", c); }
  void controlBeginEdit(Gui::CControl* c) override { add("begin", c); }
  void controlEndEdit(Gui::CControl* c) override { add("end", c); }
  std::vector<std::string> entries;

 private:
  void add(const char* what, Gui::CControl* c) {
    entries.push_back(c->getTag() ? std::string(what) + " " + std::to_string(c->getTag()) : std::string(what));
  }
};

// Formats plain values as "v=<plain>" and records typed texts.
class CTextParameter : public CFakeParameter {
 public:
  using CFakeParameter::CFakeParameter;
  void valueToString(double plain, Core::IString& text) override;
  void setValueFromString(Core::IString& text) override;
  std::vector<std::string> typed;
};

// An editor that records hints.
class CHintEditor : public Gui::EditorBase {
 public:
  using EditorBase::EditorBase;
  void showHint(const char* text) override { hints.push_back(text ? text : "(null)"); }
  std::vector<std::string> hints;
};

// Editor, host and frame (200 x 200) with the fake native factory installed.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Host log entries ("begin 5", "automate 5 0.25", "end 5").
  std::vector<std::string> host() const { return hostCallback_.entries(); }
  void clearLogs() {
    hostCallback_.log.clear();
    listener_.entries.clear();
  }

  CFakeHostCallback hostCallback_;
  CFakePlugin plugin_{&hostCallback_};
  CHintEditor editor_{&plugin_};
  Gui::CFrame* frame_ = nullptr;
  CRecordingListener listener_;
  CFakeNativeFactory factory_;
};

// A strip of `frames` solid frames of w x h, frame i in colours(i).
Gui::CBitmap* MakeStrip(int32_t w, int32_t h, int32_t frames, const std::function<ColorRGBA(int32_t)>& colours);

}  // namespace ZovTest
