// The main of GUI test executables. It sets up logging as every main does,
// starts wxWidgets on the display (a virtual one under scripts/test) and runs
// the tests on the main thread, which is the user-interface thread.
#include <gmock/gmock.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "kit/wx/screen_picture.h"
#include "testing/gui/gui_harness.h"
#include "lib_qv_protocol/base/protocol_logging.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// A virtual X server started without -noreset (xvfb-run's) resets itself
// whenever its last client leaves and refuses connections meanwhile; a few
// tries a moment apart tell that from a display that is not there at all.
bool DisplayAnswers() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) {
      XCloseDisplay(display);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  testing::InitGoogleMock(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  qv::testing::gui::CountToolkitCriticals();
  wxApp::SetInstance(new GuiTestApp);
  if (!DisplayAnswers() || !wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "GUI tests: wxWidgets could not start (is DISPLAY set?)\n");
    return 1;
  }
  // wxWidgets' own complaints go to stderr rather than into modal log windows
  // that nobody would close.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // The theme's fades (a control switched off greys out over a while) would
  // leave a screenshot with the look of a moment before.
  kit::StillPictures();
  // A failed wxWidgets assertion fails the running test instead of opening a
  // dialog that would stop the run.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "wxWidgets assertion " << cond.utf8_string() << " in "
                                          << func.utf8_string() << ": " << msg.utf8_string();
  });
  wxTheApp->CallOnInit();
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
