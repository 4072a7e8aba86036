#include "kit/wx/application.h"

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
  SetAppDisplayName("Quorvex Orbisk");
  UiDispatcher::SetMain(std::make_shared<WxUiDispatcher>());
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
