#include "qv_orbisk/desktop/ui/announcement_dlg.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "kit/wx/resource_bundle.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/web_view.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/desktop/ui/html_ctrl.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using namespace std::chrono_literals;

// The dialogs with the program's layouts; the web form's page on the
// web-service stand-in.
class AnnouncementDlgTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    peers::WebService::Options options;
    options.handler = [](const peers::WebService::Request& request,
                         peers::WebService::Reply& reply) {
      if (request.target != "/notice.html") return false;
      reply.contentType = "text/html; charset=utf-8";
      reply.body =
          "<html><head><title>Trading notice</title></head><body style=\"font-family:sans-serif\">"
          "<h2>Trading hours over the holidays</h2><p>The market closes at 12:30 on the eves of "
          "Christmas and New Year. Orders left at the close expire.</p></body></html>";
      return true;
    };
    service_ = std::make_unique<peers::WebService>(options);
  }
  void TearDown() override {
    for (auto& dialog : dialogs_)
      if (dialog) dialog->Destroy();
    gui::Flush();
    service_->Stop();
    kit::ResourceBundle::SetCurrent(nullptr);
    TempHomeTest::TearDown();
  }

  AnnouncementDlg* Open(std::int64_t id, const std::string& headline, const std::string& body) {
    AnnouncementRecord record(id, 11);
    record.headline = headline;
    record.body = body;
    auto* dialog = new AnnouncementDlg(record);
    dialogs_.emplace_back(dialog);
    EXPECT_TRUE(dialog->Create());
    EXPECT_TRUE(gui::ShowAndWait(*dialog));
    return dialog;
  }
  static std::string Label(const AnnouncementDlg& dialog) {
    wxString label = dialog.Text()->GetLabel();
    label.Replace("\n", " ");
    return label.ToStdString(wxConvUTF8);
  }
  std::string Url(const std::string& path) const { return service_->BaseUrl() + path; }
  // The manager with the program's presenter, as the start-up sets it up.
  static std::unique_ptr<CAnnouncementManagerImpl> Manager() {
    auto manager = std::make_unique<CAnnouncementManagerImpl>(false);
    manager->SetPresenter(std::make_unique<AnnouncementDialogPresenter>());
    return manager;
  }
  // The main frame standing, as at the start-up; it goes with the result.
  using Frame = std::unique_ptr<wxFrame, void (*)(wxFrame*)>;
  static Frame MainFrame() {
    Frame frame(new wxFrame(nullptr, wxID_ANY, "Main", wxDefaultPosition, wxSize(900, 600)),
                [](wxFrame* f) { f->Destroy(); });
    EXPECT_TRUE(gui::ShowAndWait(*frame));
    return frame;
  }
  // One announcement as the server pushes it.
  static std::deque<AnnouncementRecord> Push(std::int64_t id, const std::string& headline,
                                             const std::string& body) {
    AnnouncementRecord record(id, 11);
    record.headline = headline;
    record.body = body;
    return {record};
  }
  // The dialog the manager popped up for the push (the newest one).
  static AnnouncementDlg* PoppedUp(CAnnouncementManagerImpl& manager,
                                   std::deque<AnnouncementRecord>& push) {
    manager.on_records(push.begin(), push.end(), 0);
    AnnouncementDlg* shown = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<AnnouncementDlg*>(window)) shown = dialog;
    return shown;
  }

  qv::testing::MemorySettings settings_;
  std::unique_ptr<peers::WebService> service_;
  std::deque<wxWeakRef<AnnouncementDlg>> dialogs_;
};

TEST_F(AnnouncementDlgTest, TheFormFollowsTheBody) {
  struct Case {
    const char* body;
    AnnouncementDlg::Form form;
  };
  const Case cases[] = {
      {"", AnnouncementDlg::Form::kHeadline},
      {"http://a.b/c", AnnouncementDlg::Form::kWeb},
      {"https://a.b/c", AnnouncementDlg::Form::kWeb},
      {"www.example.com", AnnouncementDlg::Form::kWeb},
      {"HTTP://A.B", AnnouncementDlg::Form::kText},
      {"WWW.EXAMPLE.COM", AnnouncementDlg::Form::kText},
      {"ftp://a.b/c", AnnouncementDlg::Form::kText},
      {"The market opens late", AnnouncementDlg::Form::kText},
  };
  for (const Case& c : cases) {
    AnnouncementRecord record(1, 11);
    record.body = c.body;
    EXPECT_EQ(AnnouncementDlg::FormOf(record), c.form) << c.body;
  }
}

TEST_F(AnnouncementDlgTest, HeadlineAloneInFifteenPointArialUnderTheLayoutsCaption) {
  AnnouncementDlg* dialog = Open(1, "System maintenance on Sunday from 02:00", "");
  ASSERT_NE(dialog->Text(), nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Announcement");
  EXPECT_EQ(Label(*dialog), "System maintenance on Sunday from 02:00");
  const wxFont font = dialog->Text()->GetFont();
  EXPECT_EQ(font.GetPointSize(), 15);
  EXPECT_EQ(font.GetFaceName(), "Arial");
  EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
  // OK stays at the bottom centre as the dialog grows.
  dialog->SetSize(wxSize(600, 400));
  dialog->Layout();
  gui::Flush();
  auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
  ASSERT_NE(ok, nullptr);
  const wxRect client(wxPoint(), dialog->GetClientSize());
  EXPECT_NEAR(ok->GetRect().GetLeft() + ok->GetRect().GetWidth() / 2, client.width / 2, 2);
  EXPECT_NEAR(ok->GetRect().GetBottom(), client.GetBottom() - 10, 2);
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "announcement_dialog_headline").empty());
}

TEST_F(AnnouncementDlgTest, TextUnderTheHeadlineAsCaptionWrappedToTheDialog) {
  const std::string body =
      "From Monday the market opens at 08:30. Orders entered before the open queue for the "
      "opening auction; Zoë's desk answers questions on 6221 0000.";
  AnnouncementDlg* dialog = Open(2, "New opening hours", body);
  ASSERT_NE(dialog->Text(), nullptr);
  EXPECT_EQ(dialog->GetTitle(), "New opening hours");
  EXPECT_EQ(Label(*dialog), body);
  EXPECT_NE(dialog->Text()->GetFont().GetPointSize(), 15);  // the dialog's own font
  EXPECT_EQ(dialog->View(), nullptr);
  // The whole text is inside the dialog, wrapped, also after a resize.
  for (const int width : {0, 300}) {
    if (width) dialog->SetSize(wxSize(width, 300));
    gui::Flush();
    const wxRect text = dialog->Text()->GetRect();
    EXPECT_LE(text.GetRight(), dialog->GetClientSize().x) << width;
    EXPECT_GT(dialog->Text()->GetLabel().Freq('\n'), 0) << width;
    EXPECT_GE(text.height, dialog->Text()->GetBestSize().y) << width;
  }
  dialog->SetSize(wxSize(440, 200));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "announcement_dialog_text").empty());
}

TEST_F(AnnouncementDlgTest, AWebAddressShowsItsPageInAPageViewOfSevenFiftyByFiveHundred) {
  AnnouncementDlg* dialog = Open(3, "Holiday trading hours", Url("/notice.html"));
  ASSERT_NE(dialog->View(), nullptr);
  EXPECT_EQ(dialog->Text(), nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Holiday trading hours");
  EXPECT_EQ(dialog->GetSize(), wxSize(AnnouncementDlg::kWebWidth, AnnouncementDlg::kWebHeight));
  wxWindow* page = dialog->View()->Window();
  EXPECT_EQ(page->GetId(), wxID_STATIC);
  EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog->FindWindow(wxID_STATIC)), nullptr);
  ASSERT_TRUE(
      gui::RunUntil([&] { return dialog->View()->View().PageTitle() == "Trading notice"; }, 20s));
  // The page fills the dialog above OK, also after a resize; no login went to the service.
  for (const wxSize size : {wxSize(), wxSize(900, 600)}) {
    if (size != wxSize()) dialog->SetSize(size);
    gui::Flush();
    auto* ok = dialog->FindWindow(wxID_OK);
    EXPECT_GT(page->GetSize().x, dialog->GetClientSize().x - 30);
    EXPECT_LT(page->GetRect().GetBottom(), ok->GetRect().GetTop());
    EXPECT_GT(page->GetSize().y, dialog->GetClientSize().y - ok->GetSize().y - 40);
  }
  for (const auto& request : service_->Requests()) EXPECT_EQ(request.target, "/notice.html");
  dialog->SetSize(wxSize(AnnouncementDlg::kWebWidth, AnnouncementDlg::kWebHeight));
  dialog->Centre();
  gui::Flush();
  ASSERT_TRUE(
      gui::RunUntil([&] { return dialog->View()->View().PageTitle() == "Trading notice"; }));
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "announcement_dialog").empty());
}

TEST_F(AnnouncementDlgTest, TheManagerPopsTheDialogUpAndDropsItOnRemoval) {
  const auto manager = Manager();
  auto batch = Push(7, "Index rebalancing", "The index is rebalanced after Friday's close.");
  AnnouncementDlg* shown = PoppedUp(*manager, batch);
  ASSERT_TRUE(manager->HasDialog(7));
  ASSERT_NE(shown, nullptr);
  wxWeakRef<AnnouncementDlg> watch(shown);
  EXPECT_TRUE(gui::RunUntil([&] { return watch && watch->IsShownOnScreen(); }));
  EXPECT_EQ(watch->GetTitle(), "Index rebalancing");
  // OK hides the modeless dialog; the manager keeps it until it is removed.
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  watch->GetEventHandler()->ProcessEvent(ok);
  gui::Flush();
  ASSERT_TRUE(watch);
  EXPECT_FALSE(watch->IsShown());
  manager->on_records(batch.begin(), batch.end(), 2);
  EXPECT_FALSE(manager->HasDialog(7));
  EXPECT_TRUE(gui::RunUntil([&] { return !watch; }));
}

// The pop-up as the start-up shows it (through the manager, without taking
// the keyboard), under a window manager as a user's desktop has one: its
// client area is painted on the screen without anything raising, refreshing
// or resizing it.
TEST_F(AnnouncementDlgTest, ThePopUpShownByTheManagerPaintsUnderAWindowManager) {
  if (!gui::UnderAWindowManager()) GTEST_SKIP() << "no window manager on this display";
  // The main frame stands, as at the start-up.
  const auto frame = MainFrame();
  const auto manager = Manager();
  auto push = Push(8, "Demo market: trading hours over the holidays",
                   "The market closes at 12:30 on the eves of Christmas and New Year.");
  AnnouncementDlg* shown = PoppedUp(*manager, push);
  ASSERT_NE(shown, nullptr);
  wxWeakRef<AnnouncementDlg> watch(shown);
  // Once the window manager has mapped it: the dialog's face, its text and
  // its button, as the screen shows them.
  EXPECT_TRUE(gui::RunUntil(
      [&] { return watch && !kit::ShowsOnlyBlack(kit::ReadClientArea(*watch)); }, 5s));
  gui::SaveImage(kit::ReadScreenArea(watch->GetScreenRect()), "announcement_dialog_popped_up");
  manager->on_records(push.begin(), push.end(), 2);
  EXPECT_TRUE(gui::RunUntil([&] { return !watch; }));
}

// A text that wraps in three lines, popped up by the push and shown again
// from the strip after each close: every time, the first one and the ones
// after (a close makes the window manager report no borders for the closed
// box, which the toolkit takes for the next one), the dialog's inside is as
// big as its layout and the lines stand whole above OK.
TEST_F(AnnouncementDlgTest, EveryShowOfThePopUpHasItsTextWholeAboveOKUnderAWindowManager) {
  if (!gui::UnderAWindowManager()) GTEST_SKIP() << "no window manager on this display";
  const auto frame = MainFrame();
  const auto manager = Manager();
  auto push = Push(21, "Demo market: trading hours over the holidays",
                   "On the eves of Christmas and New Year the demo market closes at 12:30. "
                   "Orders left in the market at the close expire; good-till-date orders carry "
                   "over.");
  for (int round = 0; round < 4; ++round) {
    AnnouncementDlg* shown = nullptr;
    if (round == 0) {
      shown = PoppedUp(*manager, push);
    } else {
      manager->ShowAnnouncement(21);
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<AnnouncementDlg*>(window); dialog && dialog->IsShown())
          shown = dialog;
    }
    ASSERT_NE(shown, nullptr) << round;
    wxWeakRef<AnnouncementDlg> watch(shown);
    ASSERT_TRUE(gui::RunUntil(
        [&] { return watch && !kit::ShowsOnlyBlack(kit::ReadClientArea(*watch)); }, 5s));
    gui::Flush();
    const wxRect text = watch->Text()->GetRect();
    const wxRect ok = watch->FindWindow(wxID_OK)->GetRect();
    EXPECT_LT(text.GetBottom(), ok.GetTop()) << round;
    // The inside holds what the layout needs at its width.
    EXPECT_GE(watch->GetClientSize().y, watch->GetSizer()->CalcMin().y) << round;
    watch->Text()->InvalidateBestSize();
    EXPECT_GE(text.height, watch->Text()->GetBestSize().y) << round;
    EXPECT_LT(ok.GetBottom(), watch->GetClientSize().y) << round;
    gui::SaveImage(kit::ReadScreenArea(watch->GetScreenRect()),
                   "announcement_dialog_shown_again_" + std::to_string(round));
    if (round == 0) {
      // A size given after the show, narrower and lower than the one it
      // opened at, is the one it gets (the opening inside is no least size),
      // and the text wraps to it whole above OK.
      auto* widget = static_cast<GtkWidget*>(watch->GetHandle());
      watch->SetSize(wxSize(360, 240));
      EXPECT_TRUE(gui::RunUntil(
          [&] { return gtk_widget_get_allocated_width(widget) == watch->GetClientSize().x; }, 5s))
          << gtk_widget_get_allocated_width(widget);
      gui::Flush();
      EXPECT_LT(watch->GetClientSize().x, 400);
      watch->Text()->InvalidateBestSize();
      EXPECT_GE(watch->Text()->GetSize().y, watch->Text()->GetBestSize().y);
      EXPECT_LT(watch->Text()->GetRect().GetBottom(),
                watch->FindWindow(wxID_OK)->GetRect().GetTop());
    }
    // Closed as its close box closes it.
    watch->Close();
    gui::Flush();
  }
  manager->on_records(push.begin(), push.end(), 2);
}

}  // namespace
}  // namespace qv2
