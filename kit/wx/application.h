#pragma once

#include <wx/app.h>

#include <filesystem>
#include <string>

namespace kit {

// The program's application object: on start it installs the UI thread's
// dispatcher and loads the resource bundle beside the program; a missing or
// damaged bundle is shown as an "Error" box and the program ends cleanly
// (OnInit answers false). Derived programs build their windows in OnStart.
class Application : public wxApp {
 public:
  // The program's name on the desktop: its .desktop file and AppStream
  // component are named so, and OnInit gives its windows this name (the
  // first half of WM_CLASS, the Wayland application id) and the display name
  // as their class (WM_CLASS's second half, the desktop file's
  // StartupWMClass), so that the desktop shows them under the menu entry's
  // name and icon.
  static constexpr const char* kDesktopId = "com.quorvex.Orbisk";
  static constexpr const char* kDisplayName = "Quorvex Orbisk";

  bool OnInit() override;
  int OnExit() override;

  // Loads the bundle and makes it the current one; on failure shows the error
  // and answers false.
  static bool LoadResources(const std::filesystem::path& file);

  // Within a handler: the exception being handled, named by its type, with
  // its message when it is a standard exception ("std::runtime_error: disk
  // full", "int", "kit::Thing"); "unknown exception" outside one.
  static std::string CurrentExceptionText();
  // Within a handler: "Unhandled exception <CurrentExceptionText>;
  // terminating the application."
  static std::string UnhandledExceptionLine();

  // An exception that left the main loop ends the program; this writes
  // UnhandledExceptionLine on standard error (the toolkit's own message says
  // "unknown exception" of anything but a standard exception's type, and of
  // those too in a toolkit built without its standard-library option).
  void OnUnhandledException() override;

 protected:
  virtual bool OnStart() { return true; }
};

}  // namespace kit
