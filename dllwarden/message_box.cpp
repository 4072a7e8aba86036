#include "dllwarden/message_box.h"

#include <cstdlib>

#ifdef DLLWARDEN_HAVE_WX
#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#endif

namespace dllwarden {
namespace {

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

#ifdef DLLWARDEN_HAVE_WX
// Starts the toolkit only for the box, so that loading the listed libraries
// happens in a process the toolkit has not touched.
bool show_wx_box(const std::string& caption, const std::string& text, const char* program) {
  int argc = 1;
  char* argv[] = {const_cast<char*>(program), nullptr};
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    wxEntryCleanup();
    return false;
  }
  wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_ERROR);
  wxEntryCleanup();
  return true;
}
#endif

}  // namespace

void show_error_box(const std::string& caption, const std::string& text, const char* program,
                    std::ostream& err) {
#ifdef DLLWARDEN_HAVE_WX
  if (has_display() && show_wx_box(caption, text, program)) return;
#else
  (void)program;
  (void)has_display;
#endif
  err << caption << "\n" << text;
  err.flush();
}

}  // namespace dllwarden
