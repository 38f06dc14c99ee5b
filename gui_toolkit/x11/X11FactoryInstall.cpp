// Linked whole into the plug-in modules: every editor frame of the module
// gets its X11 window from the moment the module is loaded.
#include "gui_toolkit/x11/X11PlatformFrame.h"

namespace {

const bool gInstalled = [] {
  Gui::InstallX11PlatformFrameFactory();
  return true;
}();

}  // namespace
