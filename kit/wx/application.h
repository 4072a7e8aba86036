#pragma once

#include <wx/app.h>

#include <filesystem>

namespace kit {

// The program's application object: on start it installs the UI thread's
// dispatcher and loads the resource bundle beside the program; a missing or
// damaged bundle is shown as an "Error" box and the program ends cleanly
// (OnInit answers false). Derived programs build their windows in OnStart.
class Application : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  // Loads the bundle and makes it the current one; on failure shows the error
  // and answers false.
  static bool LoadResources(const std::filesystem::path& file);

 protected:
  virtual bool OnStart() { return true; }
};

}  // namespace kit
