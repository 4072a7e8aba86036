#include "kit/wx/application.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "kit/kit_error.h"
#include "testing/gui/gui_harness.h"

namespace {

struct NotStandard {};

std::string TextOf(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return kit::Application::CurrentExceptionText();
  }
  return "nothing thrown";
}

// What escapes the main loop is named by its type, the kit's errors and
// values that are no standard exception too (the toolkit's own handler calls
// every one of those an "unknown exception").
TEST(ApplicationTest, TheExceptionBeingHandledIsNamedByItsType) {
  struct Case {
    std::function<void()> thrower;
    std::string text;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("disk full"); }, "std::runtime_error: disk full"},
      {[] { throw kit::OutOfRange("invalid vector subscript"); },
       "kit::KindError<std::out_of_range>: invalid vector subscript"},
      {[] { throw 7; }, "int"},
      {[] { throw NotStandard{}; }, "(anonymous namespace)::NotStandard"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.thrower), c.text);
  try {
    throw kit::OutOfRange("invalid vector subscript");
  } catch (...) {
    EXPECT_EQ(kit::Application::UnhandledExceptionLine(),
              "Unhandled exception kit::KindError<std::out_of_range>: invalid vector subscript; "
              "terminating the application.");
  }
  EXPECT_EQ(kit::Application::CurrentExceptionText(), "unknown exception");
}

// An idle round sends idle events only to the windows that handle them: the
// toolkit's windows whose own idle handlers keep them working, flagged as
// they are made, and a window that flags itself; a plain window, made
// before or after the mode is set, gets none.
TEST(ApplicationTest, AnIdleRoundReachesOnlyTheWindowsThatHandleIdleEvents) {
  struct RestoreMode {
    ~RestoreMode() { wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL); }
  } restore;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "idle", wxDefaultPosition, wxSize(400, 300));
  auto* before = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(20, 20));
  kit::IdleEventsForFlaggedWindowsOnly();
  struct Case {
    const char* what;
    wxWindow* window;
    bool reached;
  } cases[] = {
      {"a plain window made before", before, false},
      {"a plain window", new wxWindow(frame, wxID_ANY, wxPoint(20, 0), wxSize(20, 20)), false},
      {"a tool bar", new wxAuiToolBar(frame, wxID_ANY, wxPoint(0, 30), wxSize(200, 24)), true},
      {"a text editor", new wxStyledTextCtrl(frame, wxID_ANY, wxPoint(0, 60), wxSize(200, 80)),
       true},
      {"a window that flags itself", new wxWindow(frame, wxID_ANY, wxPoint(40, 0), wxSize(20, 20)),
       true},
  };
  cases[4].window->SetExtraStyle(cases[4].window->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
  int idles[std::size(cases)] = {};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    cases[i].window->Bind(wxEVT_IDLE, [&idles, i](wxIdleEvent& event) {
      ++idles[i];
      event.Skip();
    });
  }
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame));
  for (int& count : idles) count = 0;
  wxTheApp->ProcessIdle();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(idles[i] > 0, cases[i].reached) << cases[i].what;
  }
  frame->Destroy();
  qv::testing::gui::Flush();
}

}  // namespace
