#include "kit/wx/application.h"

#include <glib.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"

namespace kit {

bool Application::LoadResources(const std::filesystem::path& file) {
  try {
    ResourceBundle::SetCurrent(ResourceBundle::Load(file));
    return true;
  } catch (const ResourceBundleError& error) {
    ShowError(std::string(error.what()) + "\nThe program cannot start without it.");
    return false;
  }
}

bool Application::OnInit() {
  // The toolkit makes the display name each window's class (the second half
  // of WM_CLASS, the desktop file's StartupWMClass); the program name, read
  // when each window is made, is the first half and the Wayland
  // application id, the desktop file's own name.
  SetAppDisplayName(kDisplayName);
  g_set_prgname(kDesktopId);
  UiDispatcher::SetMain(std::make_shared<WxUiDispatcher>());
  UpdateFlaggedWindowsOnly();
  if (!LoadResources(ResourceBundle::DefaultPath())) {
    UiDispatcher::SetMain(nullptr);
    return false;
  }
  return OnStart();
}

int Application::OnExit() {
  ResourceBundle::SetCurrent(nullptr);
  UiDispatcher::SetMain(nullptr);
  return wxApp::OnExit();
}

}  // namespace kit
