/*
 * Drives RoadCommandStep against a live wx frame and checks both what it reports and what it
 * leaves on screen. Most tests follow one path: Send delivers a command and returns an empty
 * string or the reason it could not, then Check is polled under the event loop until it says ready
 * or failed, and only then are the probe, the problem text or the saved picture read. The step
 * finds windows through the road probes that the opened windows register, so the fixture keeps
 * those armed for as long as its frame lives. The last two tests need no window: they set
 * QV_SMOKE_ variables and compare the request, or the complaint, that FromEnvironment gives.
 */
#include "qv_orbisk/road/road_run.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "qv_orbisk/common/ui/road_probe.h"
#include "testing/gui/gui_harness.h"
#include "testing/scoped_environment.h"

namespace {

namespace gui = qv::testing::gui;
using qv::testing::ScopedEnvironment;

// These ids must stay distinct, as all of them are bound on one frame. 24003 must stay unbound: a
// later test sends it and expects that nothing answers.
constexpr int kOpenCommand = 24001;
constexpr int kDisabledCommand = 24002;
constexpr int kToggleCommand = 24004;
constexpr int kTabsCommand = 24005;

// A main frame whose one command opens a window that becomes ready when the
// test says so, and a command its menu shows disabled.
class OpeningFrame : public wxFrame {
 public:
  OpeningFrame() : wxFrame(nullptr, wxID_ANY, "road", wxDefaultPosition, wxSize(300, 200)) {
    // The new Opened is built before the assignment destroys the old one, so a second open command
    // has two such windows for a moment. The probe gets ready_ and taken_ by reference, which lets
    // a test change readiness after the window is up.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
      opened_ = std::make_unique<Opened>(this, ready_, taken_);
    }, kOpenCommand);
    // wx asks this handler whether the command is enabled. The menu handler bound next to the same
    // id would still run if the event were sent regardless, and it records that in sent_disabled_.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, kDisabledCommand);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { sent_disabled_ = true; }, kDisabledCommand);
    // A pane's toggle: checked while its window is open.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Check(opened_ != nullptr); },
         kToggleCommand);
    // Counts each toggle event, whether it opens or closes. Closing and opening again leaves the
    // same state as one opening, so the count is what tells the two apart.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
      ++toggles_;
      if (opened_)
        opened_.reset();
      else
        opened_ = std::make_unique<Opened>(this, ready_, taken_);
    }, kToggleCommand);
  }
  // The opened window is a child of this frame, and the wxFrame base deletes the children it still
  // has. Opened must therefore let go of its raw window pointers before that base destructor runs.
  ~OpeningFrame() override { opened_.reset(); }

  // Read through a reference each time the opened window's probe is asked whether it is ready, so
  // setting it takes effect at the next poll, also for a window already open.
  bool ready_ = false;
  bool sent_disabled_ = false;
  int taken_ = 0;  // the window command the opened window took
  int toggles_ = 0;

 private:
  // One opened window with its probe and, after command 9, its dialog. The wx windows are held by
  // raw pointer and ended with Destroy, while the registrations are held by value. The callbacks
  // capture this, so an Opened must keep its address; the unique_ptr in the frame sees to that.
  struct Opened {
    // Its own commands: 7, and 9 that opens a dialog of its own.
    Opened(wxWindow* owner, bool& ready, int& taken)
        : frame(new wxFrame(owner, wxID_ANY, "opened", wxDefaultPosition, wxSize(200, 120))),
          probe(qv2::AddRoadProbe({"opened-window", [&ready] { return ready; },
                                   [] { return std::string("opened window: 3 rows"); }, frame,
                                   [this, &taken](int id) {
                                     // Returning false tells the step that the window does not
                                     // know the command. Command 8 takes this way and ends as
                                     // "takes no command 8", while 7 and 9 are noted in taken and
                                     // answered with true.
                                     if (id != 7 && id != 9) return false;
                                     taken = id;
                                     // The dialog opens inside the callback, so its probe is
                                     // already registered when the command returns true and the
                                     // step can go on to the dialog.
                                     if (id == 9) OpenDialog();
                                     return true;
                                   }})) {
      frame->Show();
    }
    ~Opened() {
      // The dialog's registration is given up before its window is destroyed, as the probe holds a
      // pointer to that window. The dialog goes before the frame because it is the frame's child.
      dialog_probe = {};
      // Null when no dialog was opened, or when its OK has already destroyed it; the check keeps
      // Destroy from being called twice on one window.
      if (dialog) dialog->Destroy();
      frame->Destroy();
    }
    // A dialog that takes typing and closes with its OK.
    void OpenDialog() {
      // A plain frame rather than a modal wxDialog, so OpenDialog returns at once and the command
      // that called it can finish while the dialog is still showing.
      dialog = new wxFrame(frame, wxID_ANY, "dialog", wxDefaultPosition, wxSize(150, 100));
      auto* ok = new wxButton(dialog, wxID_OK, "OK");
      // Nothing else closes the dialog while its owner stays open, so a dialog that has gone means
      // that OK was pressed. Destroy only queues a top-level window for deletion, so the button
      // whose handler is running still exists until the handler returns. Clearing the pointer
      // keeps the destructor off the dead window.
      ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        dialog_probe = {};
        dialog->Destroy();
        dialog = nullptr;
      });
      dialog->Show();
      qv2::RoadProbe probe{"opened-dialog", [] { return true; },
                           [] { return std::string("dialog: 2 rows"); }, dialog};
      // Stands for a typing target: it stores nothing and reports success for any text but an
      // empty one, so "d05" is accepted.
      probe.type = [](const std::string& text) { return !text.empty(); };
      dialog_probe = qv2::AddRoadProbe(std::move(probe));
    }
    // Members are initialised in the order they are declared, and the probe's initialiser reads
    // frame, so frame has to stay above probe.
    wxFrame* frame;
    wxFrame* dialog = nullptr;
    qv2::RoadProbeRegistration probe;
    qv2::RoadProbeRegistration dialog_probe;
  };
  std::unique_ptr<Opened> opened_;
};

// Gives each test a fresh frame with armed probes. The frame is created with new and ended with
// Destroy, never with delete, since wx deletes top-level windows itself.
class RoadRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Armed before any window exists, so that the probes registered by windows opened later in the
    // test find the registry on.
    qv2::ArmRoadProbes(true);
    frame_ = new OpeningFrame();
    // A failure here skips the test body, but TearDown still runs. frame_ is set before this line,
    // so TearDown has a frame to destroy.
    ASSERT_TRUE(gui::ShowAndWait(*frame_));
  }
  void TearDown() override {
    frame_->Destroy();
    // Destroy leaves the deletion to the event loop, so the loop is run before the probes are
    // disarmed and before the next test builds its frame.
    gui::Flush();
    qv2::ArmRoadProbes(false);
  }
  OpeningFrame* frame_ = nullptr;
};

TEST_F(RoadRunTest, ACommandsWindowIsPicturedOnceItIsReady) {
  // The braces fill the request by position: the main-frame command comes first, the row command
  // second, the time limit fourth and the name of a restored window sixth. Zero or an empty value
  // means that the part is not asked for.
  RoadCommandStep step({kOpenCommand, 0, 1, std::chrono::seconds(30), {}, {}});
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  // Not ready yet: the run waits.
  gui::Flush();
  // The window exists and its probe is registered, but ready_ is still false. Within the 30 s
  // limit that has to count as waiting, not as failure.
  EXPECT_EQ(step.Check(), RoadCommandStep::State::kWaiting);
  frame_->ready_ = true;
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  ASSERT_NE(step.probe(), nullptr);
  EXPECT_EQ(step.probe()->report(), "opened window: 3 rows");
  const std::filesystem::path road = gui::ScreenshotFolder() / "road-run";
  // With no file name given, the picture is named after the probe, here opened-window.png inside
  // the given folder.
  const std::string written = step.SavePicture("", road.string());
  EXPECT_EQ(written, (road / "opened-window.png").string());
  EXPECT_TRUE(std::filesystem::exists(written));
}

// After a restart no command is sent: the window the restored layout opened
// (before the run looked) is found by its name among the others.
TEST_F(RoadRunTest, ARestoredWindowIsFoundByNameWithoutACommand) {
  // A second probe that is ready too and registered earlier, so taking simply the first ready
  // window would give "news" and fail the test.
  qv2::RoadProbeRegistration other = qv2::AddRoadProbe({"news", [] { return true; }, {}, frame_});
  // Opens the window without the step's part, as a restored layout would; the step that follows
  // has command 0 and has to find the window by name.
  wxCommandEvent open(wxEVT_MENU, kOpenCommand);
  frame_->GetEventHandler()->ProcessEvent(open);
  frame_->ready_ = true;
  RoadCommandStep step({0, 0, 1, std::chrono::seconds(30), {}, "opened-window"});
  EXPECT_FALSE(step.needs_list());
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  EXPECT_EQ(step.probe()->name, "opened-window");

  // With a limit of 0 s the wait is over at once, so the failure comes without delay. The message
  // quotes the limit and says that no window opened, unlike the one for a window that opened but
  // was not ready.
  RoadCommandStep missing({0, 0, 1, std::chrono::seconds(0), {}, "chart-D05.SI"});
  ASSERT_EQ(missing.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return missing.Check() == RoadCommandStep::State::kFailed; }));
  EXPECT_EQ(missing.problem(), "the restored layout opened no window within 0 s");
}

// Of several restored windows of a name, the one whose report holds the text
// is taken; a window not yet ready is passed over without reading its report,
// which may fail then (a restored list asked for its top row before its rows
// came), and is taken once it is ready.
TEST_F(RoadRunTest, ARestoredWindowIsChosenByItsReportOnceItIsReady) {
  // Both locals are captured by reference in the probe's callbacks, so they are declared before
  // the registrations and outlive them.
  bool late_ready = false;
  int early_reads = 0;
  qv2::RoadProbeRegistration other = qv2::AddRoadProbe(
      {"pane", [] { return true; }, [] { return std::string("pane: columns: A 10"); }, frame_});
  qv2::RoadProbeRegistration late = qv2::AddRoadProbe({"pane", [&late_ready] { return late_ready; },
                                                       [&]() -> std::string {
                                                         if (!late_ready) {
                                                           // Counting the reads shows an early one even if the
                                                           // step were to catch the exception thrown after it.
                                                           ++early_reads;
                                                           throw std::out_of_range("no rows yet");
                                                         }
                                                         return "pane: columns: B 240";
                                                       },
                                                       frame_});
  RoadCommandStep::Request request{0, 0, 1, std::chrono::seconds(30), {}, "pane"};
  // Matched as a part of the report: "pane: columns: B 240" contains it, "pane: columns: A 10"
  // does not. The first pane is ready at once, yet the step keeps waiting for the second.
  request.restored_report = "columns: B 240";
  RoadCommandStep step(request);
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  EXPECT_EQ(step.Check(), RoadCommandStep::State::kWaiting);
  EXPECT_EQ(step.probe(), nullptr);
  EXPECT_EQ(early_reads, 0);
  late_ready = true;
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  EXPECT_EQ(step.probe()->report(), "pane: columns: B 240");
}

// A window the command's window opens from its button, as a user presses it
// (from the event loop: a button may run a modal loop of its own).
TEST_F(RoadRunTest, AButtonOfTheCommandsWindowOpensTheWindowThatIsPictured) {
  constexpr int kButton = 24010;
  frame_->ready_ = true;
  // The deleter calls Destroy because the second window is a top-level wx window. Being declared
  // before second_probe, it is destroyed after it, so the registration ends before its window
  // does.
  std::unique_ptr<wxFrame, void (*)(wxFrame*)> second(nullptr, [](wxFrame* f) { f->Destroy(); });
  qv2::RoadProbeRegistration second_probe;
  wxWindow* button = nullptr;
  // The first pass presses 24010, which exists, and ends ready with the second window. The next
  // presses 24011, which no window has, and must fail with that number in the message.
  for (int press : {kButton, kButton + 1}) {
    SCOPED_TRACE(press);
    RoadCommandStep step({kOpenCommand, 0, 1, std::chrono::seconds(5), {}, {}, false, press});
    ASSERT_EQ(step.Send(*frame_, nullptr), "");
    gui::Flush();
    // The opened window's button opens a second window.
    wxWindow* opened = wxGetTopLevelParent(qv2::FindRoadProbe(0) ? qv2::FindRoadProbe(0)->window
                                                                 : nullptr);
    // The button pointer doubles as a flag: it is set in the first pass and never cleared, so the
    // window opened in the second pass gets no button. With no probe found, opened is null and
    // none is added either.
    if (!button && opened) {
      // Added after Send and before the first Check, so the test also relies on the step not
      // looking for the button until it is polled.
      button = new wxButton(opened, kButton, "More");
      button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        second.reset(new wxFrame(nullptr, wxID_ANY, "second", wxDefaultPosition, wxSize(150, 90)));
        second->Show();
        second_probe = qv2::AddRoadProbe(
            {"second-window", [] { return true; }, [] { return std::string("second"); },
             second.get()});
      });
    }
    // The state is kept from the poll that ended the wait. Stopping at failure as well as at ready
    // lets the second pass end as soon as the missing button is noticed, not at the time limit.
    RoadCommandStep::State state = RoadCommandStep::State::kWaiting;
    ASSERT_TRUE(gui::RunUntil([&] {
      state = step.Check();
      return state != RoadCommandStep::State::kWaiting;
    }));
    if (press == kButton) {
      ASSERT_EQ(state, RoadCommandStep::State::kReady) << step.problem();
      EXPECT_EQ(step.probe()->name, "second-window");
    } else {
      EXPECT_EQ(state, RoadCommandStep::State::kFailed);
      EXPECT_EQ(step.problem(), "no button 24011 in the window");
    }
  }
}

TEST_F(RoadRunTest, AWindowCommandGoesToTheReadyWindowBeforeItsPicture) {
  frame_->ready_ = true;
  // The eighth value is the button to press, 0 for none, and the ninth is the command for the
  // opened window.
  RoadCommandStep step({kOpenCommand, 0, 1, std::chrono::seconds(30), {}, {}, false, 0, 7});
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  // Send only opens the window. Its own command is delivered later, while Check is polled and the
  // window is ready.
  EXPECT_EQ(frame_->taken_, 0);
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  EXPECT_EQ(frame_->taken_, 7);

  // Opens the window afresh and sends it 8, which it refuses, so the step fails although the
  // window itself is ready.
  RoadCommandStep other({kOpenCommand, 0, 1, std::chrono::seconds(30), {}, {}, false, 0, 8});
  ASSERT_EQ(other.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return other.Check() == RoadCommandStep::State::kFailed; }));
  EXPECT_EQ(other.problem(), "the window \"opened-window\" takes no command 8");
}

TEST_F(RoadRunTest, AWindowCommandThatOpensADialogHasTheDialogPictured) {
  frame_->ready_ = true;
  RoadCommandStep step({kOpenCommand, 0, 1, std::chrono::seconds(30), {}, {}, false, 0, 9});
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  EXPECT_EQ(frame_->taken_, 9);
  ASSERT_NE(step.probe(), nullptr);
  // Command 9 went to "opened-window", but the step now holds the probe of the dialog that the
  // command opened, so the dialog is what a picture would show.
  EXPECT_EQ(step.probe()->name, "opened-dialog");
}

// Typed into the dialog a window's own command opened, then OK: once the
// dialog has gone, the window the command went to is pictured again.
TEST_F(RoadRunTest, TheWindowWhoseCommandOpenedTheConfirmedDialogIsPicturedAgain) {
  frame_->ready_ = true;
  RoadCommandStep::Request request{kOpenCommand, 0, 1, std::chrono::seconds(30), {}, {}, false, 0, 9};
  request.accept = true;
  request.type_text = "d05";
  RoadCommandStep step(request);
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  EXPECT_EQ(step.probe()->name, "opened-dialog");
  EXPECT_EQ(step.origin(), nullptr);  // not while the dialog is open
  // Confirming is a separate call so that the dialog can be pictured first. Confirmed is then
  // polled, because the press and the closing of the dialog need the event loop; only afterwards
  // does origin give the window again.
  ASSERT_TRUE(step.ConfirmAfterPicture());
  ASSERT_TRUE(gui::RunUntil([&] { return step.Confirmed(); }));
  ASSERT_NE(step.origin(), nullptr);
  EXPECT_EQ(step.origin()->name, "opened-window");
  const std::filesystem::path road = gui::ScreenshotFolder() / "road-run";
  std::filesystem::create_directories(road);
  // The second picture's name comes from the first: typed.png leads to typed-after.png. With no
  // file given, the origin's probe name is used, which gives opened-window-after.png.
  for (const auto& [file, written] :
       {std::pair{(road / "typed.png").string(), road / "typed-after.png"},
        std::pair{std::string(), road / "opened-window-after.png"}}) {
    // A picture left by an earlier run would satisfy the exists check, so it is removed first.
    // Removing a file that is not there is no error.
    std::filesystem::remove(written);
    EXPECT_EQ(step.SaveOriginPicture(file, road.string()), written.string());
    EXPECT_TRUE(std::filesystem::exists(written)) << written;
  }
}

// A command that opens a list with a chart tabbed beside it, the list in
// front: the run asked for the chart finds it by name and clicks its tab.
TEST_F(RoadRunTest, ANamedWindowOfTheCommandIsFoundAndItsTabBroughtForward) {
  wxFrame* tabs = nullptr;
  wxWindow* chart = nullptr;
  std::vector<qv2::RoadProbeRegistration> probes;
  // The handler fills the test's locals by reference while Send runs, so they may be used once
  // Send has returned an empty string. It stays bound until the frame goes, so the command must
  // not be sent after this test body ends.
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent&) {
    tabs = new wxFrame(frame_, wxID_ANY, "tabs", wxDefaultPosition, wxSize(300, 200));
    auto* book = new wxNotebook(tabs, wxID_ANY);
    auto* list = new wxWindow(book, wxID_ANY);
    chart = new wxWindow(book, wxID_ANY);
    // The list is page 0 and starts selected, so a selection of 1 at the end can only come from
    // the step bringing the chart forward.
    book->AddPage(list, "List", true);
    book->AddPage(chart, "Chart", false);
    probes.push_back(qv2::AddRoadProbe({"list", [] { return true; }, {}, list}));
    probes.push_back(qv2::AddRoadProbe({"chart", [] { return true; }, {}, chart}));
    tabs->Show();
  }, kTabsCommand);
  RoadCommandStep::Request request{kTabsCommand, 0, 1, std::chrono::seconds(30), {}, {}};
  // Names the probe to wait for. The list's probe is registered first and is ready as well, so
  // without the name it could be taken instead.
  request.window = "chart";
  RoadCommandStep step(request);
  ASSERT_EQ(step.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
  EXPECT_EQ(step.probe()->name, "chart");
  auto* book = dynamic_cast<wxNotebook*>(chart->GetParent());
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->GetSelection(), 1) << "the chart's tab clicked";
  // The registrations point at the list and the chart, which are destroyed along with the tabs
  // frame, so they are dropped first.
  probes.clear();
  tabs->Destroy();
}

TEST_F(RoadRunTest, AToggleWhoseWindowIsOpenClosesItAndOpensItAgain) {
  frame_->ready_ = true;
  // In the first pass nothing is open and one toggle opens the window. In the second it is already
  // open and the menu item is checked, so one toggle would only close it; the step sends two, and
  // a window opens anew.
  for (int open : {0, 1}) {
    SCOPED_TRACE(open);
    if (open) {
      wxCommandEvent first(wxEVT_MENU, kToggleCommand);
      frame_->GetEventHandler()->ProcessEvent(first);
    }
    // Leaves out the toggle that prepared the pass and the one that closed the window of the pass
    // before, so that only the step's own toggles are counted.
    frame_->toggles_ = 0;
    RoadCommandStep step({kToggleCommand, 0, 1, std::chrono::seconds(30), {}, {}});
    ASSERT_EQ(step.Send(*frame_, nullptr), "");
    EXPECT_EQ(frame_->toggles_, open ? 2 : 1);
    ASSERT_TRUE(gui::RunUntil([&] { return step.Check() == RoadCommandStep::State::kReady; }));
    // Closes the window the step left open, so that the next pass starts with the item unchecked.
    wxCommandEvent close(wxEVT_MENU, kToggleCommand);
    frame_->GetEventHandler()->ProcessEvent(close);
  }
}

TEST_F(RoadRunTest, WhatAUserCouldNotDoOrThatOpensNothingFailsWithTheReason) {
  RoadCommandStep disabled({kDisabledCommand, 0, 1, std::chrono::seconds(1), {}, {}});
  // Refused by Send itself, before any event goes out: the handler bound to this id would have set
  // sent_disabled_.
  EXPECT_EQ(disabled.Send(*frame_, nullptr), "the command 24002 is disabled");
  EXPECT_FALSE(frame_->sent_disabled_);

  RoadCommandStep unknown({24003, 0, 1, std::chrono::seconds(1), {}, {}});
  EXPECT_EQ(unknown.Send(*frame_, nullptr), "nothing answers the command 24003");

  // A row command acts on a row of a list, and the null second argument gives the step no list, so
  // it is refused before any waiting.
  RoadCommandStep rows({0, 3056, 1, std::chrono::seconds(1), {}, {}});
  EXPECT_EQ(rows.Send(*frame_, nullptr), "the row command 3056 needs an open list");

  // A window that never becomes ready, within a limit of 0 s.
  RoadCommandStep late({kOpenCommand, 0, 1, std::chrono::seconds(0), {}, {}});
  // ready_ stays false throughout this test. The window is found, so the message can name it
  // together with the command that opened it.
  ASSERT_EQ(late.Send(*frame_, nullptr), "");
  ASSERT_TRUE(gui::RunUntil([&] { return late.Check() == RoadCommandStep::State::kFailed; }));
  EXPECT_EQ(late.problem(),
            "the window \"opened-window\" that the command 24001 opened was not ready within 0 s");
}

TEST(RoadRunRequest, TheEnvironmentGivesOneCommandOrSaysWhatIsWrong) {
  // Each field but requested and problem holds the value of one environment variable, with nullopt
  // for a variable that is not set. Rows are filled by position, so a new field belongs at the end
  // with a default; put elsewhere, it would shift the values of the rows below.
  struct Case {
    std::optional<std::string> command, row_command, rows, wait;
    // False with an empty problem means that no road run was asked for, as in the first row or
    // with a trade request of "0". False with a problem means that one was asked for wrongly.
    bool requested;
    std::string problem;
    std::optional<std::string> row_code = std::nullopt;
    std::optional<std::string> trade_request = std::nullopt;
    std::optional<std::string> button = std::nullopt;
    std::optional<std::string> window_command = std::nullopt;
    std::optional<std::string> window = std::nullopt;
    std::optional<std::string> tab_command = std::nullopt;
    std::optional<std::string> header_command = std::nullopt;
    std::optional<std::string> restored = std::nullopt;
    std::optional<std::string> restored_report = std::nullopt;
    std::optional<std::string> repeat = std::nullopt;
  };
  // An empty string counts as not given, so "" beside row command 3056 is no conflict. Numbers
  // have to be above zero and fit the type: "0", "-1" and 9999999999, which is beyond a 32-bit
  // int, all get the same message.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, ""},
      {"304", std::nullopt, std::nullopt, std::nullopt, true, ""},
      {"", "3056", "5", "90", true, ""},
      {"304", "3056", std::nullopt, std::nullopt, false,
       "a road run sends a main-frame command or a row command, not both"},
      {"-1", std::nullopt, std::nullopt, std::nullopt, false,
       "QV_SMOKE_COMMAND: not a positive whole number: -1"},
      {std::nullopt, "3056", "0", std::nullopt, false,
       "QV_SMOKE_ROWS: not a positive whole number: 0"},
      {"304", std::nullopt, std::nullopt, "9999999999", false,
       "QV_SMOKE_WINDOW_WAIT: not a positive whole number: 9999999999"},
      // The chart road's row of one code.
      {std::nullopt, "3062", std::nullopt, std::nullopt, true, "", "SI0010.SI"},
      {"304", std::nullopt, std::nullopt, std::nullopt, false,
       "QV_SMOKE_ROW_CODE: a row is chosen for a row command only", "SI0010.SI"},
      // The trade login's road: a trade-hub request in place of a command.
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "", std::nullopt, "1"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, "", std::nullopt, "0"},
      {"304", std::nullopt, std::nullopt, std::nullopt, false,
       "a road run sends a command or makes the trade-hub request, not both", std::nullopt, "1"},
      // A button pressed in the window of a main-frame command.
      {"310", std::nullopt, std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       "2233"},
      {std::nullopt, "3062", std::nullopt, std::nullopt, false,
       "QV_SMOKE_BUTTON: a button is pressed in the window of a main-frame command only",
       std::nullopt, std::nullopt, "2233"},
      // A command of the window the row command opened (the depth list's compact mode).
      {std::nullopt, "3061", std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, "19337"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
       "QV_SMOKE_WINDOW_COMMAND: a window command goes to a window a command opened", std::nullopt,
       std::nullopt, std::nullopt, "19337"},
      // One of the windows a command opens, by its probe's name.
      {std::nullopt, "3057", std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, "trade-summary-chart"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
       "QV_SMOKE_WINDOW: a window is chosen among those a command opens", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, "trade-summary-chart"},
      // The tab menu's command, and a tab command with another.
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, "3112"},
      {std::nullopt, "3056", std::nullopt, std::nullopt, false,
       "a road run sends one command: a main-frame, a row, a tab or a header command", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, "3112"},
      // The header menu's command ("Save as..."), alone and with another.
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, "1001"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
       "a road run sends one command: a main-frame, a row, a tab or a header command", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, "3112", "1001"},
      {"316", std::nullopt, std::nullopt, std::nullopt, false,
       "a road run sends one command: a main-frame, a row, a tab or a header command", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "1001"},
      // A restored window, and of those of its name the one whose report says
      // its code; a report alone chooses nothing.
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "stock-frame"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "stock-frame",
       ", code SI0010.SI,"},
      {"320", std::nullopt, std::nullopt, std::nullopt, false,
       "QV_SMOKE_RESTORED_REPORT: a report chooses among the restored windows of a name",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, ", code SI0010.SI,"},
      // The window command sent again ("Open Linked Charts" twice); a repeat
      // without one, or of no count.
      {std::nullopt, "3062", std::nullopt, std::nullopt, true, "", std::nullopt, std::nullopt,
       std::nullopt, "12167", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "2"},
      {std::nullopt, "3062", std::nullopt, std::nullopt, false,
       "QV_SMOKE_REPEAT: a window command is what is sent again", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, "2"},
      {std::nullopt, "3062", std::nullopt, std::nullopt, false,
       "QV_SMOKE_REPEAT: not a positive whole number: 0", std::nullopt, std::nullopt, std::nullopt,
       "12167", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0"},
  };
  for (const Case& c : cases) {
    // Every variable of the table is listed in each pass, the unset ones too, so that a case
    // states its whole environment and not only the values it gives.
    ScopedEnvironment env({{"QV_SMOKE_COMMAND", c.command},
                           {"QV_SMOKE_ROW_COMMAND", c.row_command},
                           {"QV_SMOKE_ROWS", c.rows},
                           {"QV_SMOKE_WINDOW_WAIT", c.wait},
                           {"QV_SMOKE_ROW_CODE", c.row_code},
                           {"QV_SMOKE_TRADE_REQUEST", c.trade_request},
                           {"QV_SMOKE_BUTTON", c.button},
                           {"QV_SMOKE_WINDOW_COMMAND", c.window_command},
                           {"QV_SMOKE_WINDOW", c.window},
                           {"QV_SMOKE_TAB_COMMAND", c.tab_command},
                           {"QV_SMOKE_HEADER_COMMAND", c.header_command},
                           {"QV_SMOKE_RESTORED_PROBE", c.restored},
                           {"QV_SMOKE_RESTORED_REPORT", c.restored_report},
                           {"QV_SMOKE_REPEAT", c.repeat}});
    std::string problem;
    const auto request = RoadCommandStep::FromEnvironment(problem);
    EXPECT_EQ(request.has_value(), c.requested) << c.command.value_or("-");
    // Compared for accepted cases too, where the problem has to stay empty.
    EXPECT_EQ(problem, c.problem);
    if (request) {
      EXPECT_EQ(request->row_code, c.row_code.value_or(""));
      // An unset optional is not equal to "1", so a missing variable and "0" both expect false
      // here.
      EXPECT_EQ(request->trade_request, c.trade_request == "1");
      EXPECT_EQ(request->button, c.button ? std::stoi(*c.button) : 0);
      EXPECT_EQ(request->window_command, std::stoi(c.window_command.value_or("0")));
      EXPECT_EQ(request->window, c.window.value_or(""));
      EXPECT_EQ(request->tab_command, c.tab_command ? std::stoi(*c.tab_command) : 0);
      EXPECT_EQ(request->header_command, c.header_command ? std::stoi(*c.header_command) : 0);
      // A list is needed by a tab, header or row command. The row command is compared with the
      // empty string because an empty one counts as not given.
      EXPECT_EQ(RoadCommandStep(*request).needs_list(),
                c.tab_command || c.header_command || c.row_command.value_or("") != "");
      EXPECT_FALSE(request->accept);
      EXPECT_EQ(request->restored, c.restored.value_or(""));
      EXPECT_EQ(request->restored_report, c.restored_report.value_or(""));
      // The repeat count defaults to 1, a single sending, whereas the other numbers compared here
      // default to 0, which means not asked for.
      EXPECT_EQ(request->repeat, std::stoi(c.repeat.value_or("1")));
    }
  }
  // The dialog the tab command opens, answered with OK.
  ScopedEnvironment env({{"QV_SMOKE_TAB_COMMAND", "3112"}, {"QV_SMOKE_ACCEPT", "1"}});
  std::string problem;
  const auto request = RoadCommandStep::FromEnvironment(problem);
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->accept);
}

// A cell click is a kind of request of its own: it excludes main-frame and row commands, and needs
// a list although no row command is given.
TEST(RoadRunRequest, ACellClickGoesToTheListInPlaceOfACommand) {
  const struct {
    std::optional<std::string> click, command, row_command;
    std::string problem;
  } cases[] = {
      {"47", std::nullopt, std::nullopt, ""},
      {"47", "310", std::nullopt, "QV_SMOKE_CELL_CLICK: a cell is clicked in place of a command"},
      {"47", std::nullopt, "3056", "QV_SMOKE_CELL_CLICK: a cell is clicked in place of a command"},
      {"x", std::nullopt, std::nullopt, "QV_SMOKE_CELL_CLICK: not a positive whole number: x"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment env({{"QV_SMOKE_CELL_CLICK", c.click},
                           {"QV_SMOKE_COMMAND", c.command},
                           {"QV_SMOKE_ROW_COMMAND", c.row_command}});
    std::string problem;
    const auto request = RoadCommandStep::FromEnvironment(problem);
    EXPECT_EQ(problem, c.problem) << *c.click;
    // Each row sets the click variable, so "nothing asked for" cannot occur here: there is either
    // a request or a problem, never neither.
    EXPECT_EQ(request.has_value(), c.problem.empty());
    if (!request) continue;
    // Only the first row reaches this point, so the expected cell can be written out as 47.
    EXPECT_EQ(request->cell_click, 47);
    EXPECT_TRUE(RoadCommandStep(*request).needs_list());
  }
}

}  // namespace
