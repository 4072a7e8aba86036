#include "kit/wx/application.h"

#include <cxxabi.h>
#include <glib.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <typeinfo>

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

namespace {

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::string Application::CurrentExceptionText() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return "unknown exception";
  try {
    throw;
  } catch (const std::exception& error) {
    return DemangledName(typeid(error)) + ": " + error.what();
  } catch (...) {
    return DemangledName(*type);
  }
}

std::string Application::UnhandledExceptionLine() {
  return "Unhandled exception " + CurrentExceptionText() + "; terminating the application.";
}

void Application::OnUnhandledException() { std::cerr << UnhandledExceptionLine() << std::endl; }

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
