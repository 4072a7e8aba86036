#include "qv_orbisk/listviews/channel_frame.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"

namespace qv2::testing {
namespace {

// The labels of a menu's entries, separators as "-".
std::vector<std::string> MenuLabels(const wxMenu& menu) {
  std::vector<std::string> labels;
  for (const wxMenuItem* item : menu.GetMenuItems())
    labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  return labels;
}

// The tab menu as the user sees it on a right click of the frame's tab; the
// tracker answers `choose` (0: none).
std::vector<std::string> RightClickTab(kit::MdiTabHost& host, CChannelFrame& frame,
                                       int choose = 0, bool* checked = nullptr) {
  std::vector<std::string> labels;
  host.SetMenuTracker([&](wxMenu& menu, const wxPoint&) {
    labels = MenuLabels(menu);
    if (checked) *checked = menu.IsChecked(CChannelFrame::kKeepActiveCommand);
    return choose;
  });
  // A new tab icon lays the tab bar out again on its next paint.
  EXPECT_TRUE(gui::RunUntil([&] { return !host.GetTabRect(&frame).IsEmpty(); }));
  const wxRect tab = host.GetTabRect(&frame);
  EXPECT_TRUE(host.OnTabRightClick(tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2)));
  host.SetMenuTracker({});
  return labels;
}

using ChannelFrameTest = ChannelWindowTest;

TEST_F(ChannelFrameTest, TabMenuStartsWithKeepActiveAndClosesWithCtrlF4) {
  AddChannel("TEST.A", "Alpha", {"A.SI"});
  auto* frame = OpenView<CChannelFrame>("TEST.A");
  const std::vector<std::string> expected = {"&Keep Active", "-", "Nex&t", "&Previous", "-",
                                             "&Close\tCtrl+F4"};
  EXPECT_EQ(RightClickTab(*host, *frame), expected);
  // The list view puts its entries above the frame's: export and print,
  // then the two spreadsheet exports.
  AddChannel("TEST.B", "Beta");
  auto* view = OpenView("TEST.B");
  const std::vector<std::string> with_view = {
      "&Export...", "&Print...", "-", "Export Active &Channel", "Export &Whole Market...", "-",
      "&Keep Active", "-", "Nex&t", "&Previous", "-", "&Close\tCtrl+F4"};
  EXPECT_EQ(RightClickTab(*host, *view), with_view);
  EXPECT_EQ(manager().open_windows(),
            (std::vector<qv::channels::ChannelFrame*>{frame, view}));
}

TEST_F(ChannelFrameTest, KeepActiveTwiceReturnsTheIconAndTheCheckMark) {
  AddChannel("TEST.A", "Alpha", {"A.SI"});
  auto* frame = OpenView<CChannelFrame>("TEST.A");
  const wxBitmap normal = frame->GetIcon();
  bool checked = true;
  RightClickTab(*host, *frame, 0, &checked);
  EXPECT_FALSE(checked);

  RightClickTab(*host, *frame, CChannelFrame::kKeepActiveCommand);
  EXPECT_TRUE(frame->IsKeepActive());
  ASSERT_TRUE(frame->GetIcon().IsOk());
  EXPECT_EQ(frame->GetIcon().GetSize(), wxSize(16, 16));
  EXPECT_FALSE(frame->GetIcon().IsSameAs(normal));
  EXPECT_TRUE(host->GetPageBitmap(host->GetPageIndex(frame)).IsOk());
  RightClickTab(*host, *frame, 0, &checked);
  EXPECT_TRUE(checked);
  gui::SaveScreenshot(*top, "channel_frame_kept_active");

  // Asking for what already holds changes nothing.
  const wxBitmap kept = frame->GetIcon();
  frame->SetKeepActive(true);
  EXPECT_TRUE(frame->IsKeepActive());
  EXPECT_TRUE(frame->GetIcon().IsSameAs(kept));

  RightClickTab(*host, *frame, CChannelFrame::kKeepActiveCommand);
  EXPECT_FALSE(frame->IsKeepActive());
  EXPECT_TRUE(frame->GetIcon().IsSameAs(normal));
  RightClickTab(*host, *frame, 0, &checked);
  EXPECT_FALSE(checked);
}

TEST_F(ChannelFrameTest, TitleFollowsTheChannelsCaption) {
  auto channel = AddChannel("TEST.A", "Alpha");
  auto* frame = OpenView<CChannelFrame>("TEST.A");
  EXPECT_EQ(frame->GetTitle(), "Alpha");
  channel->rename("Alpha & Omega");
  EXPECT_EQ(frame->GetTitle(), "Alpha & Omega");
  EXPECT_EQ(host->GetPageText(host->GetPageIndex(frame)).utf8_string(), "Alpha & Omega");
  EXPECT_EQ(frame->GetChannel(), channel);
}

TEST_F(ChannelFrameTest, RemovalAndTheCloseCommandCloseTheWindowAfterItsRowsGo) {
  // Each way of closing: the channel leaving the tree, and command 3143.
  for (const bool by_command : {false, true}) {
    SCOPED_TRACE(by_command ? "command 3143" : "removal");
    auto channel = AddChannel("TEST.R", "Removed", {"A.SI", "B.SI", "C.SI"});
    auto* view = OpenView("TEST.R");
    ASSERT_EQ(view->GetModel().row_count(), 3u);
    wxWeakRef<TestListView> alive(view);
    if (by_command) {
      wxCommandEvent command(wxEVT_MENU, CChannelFrame::kCloseChannelCommand);
      view->GetEventHandler()->ProcessEvent(command);
    } else {
      channel->notify_channel_removed();
    }
    // The rows and the observers' codes are gone before the window is.
    ASSERT_TRUE(alive);
    EXPECT_EQ(view->GetModel().row_count(), 0u);
    EXPECT_EQ(view->removed_codes, (std::vector<std::string>{"A.SI", "B.SI", "C.SI"}));
    for (const auto& [code, observer] : view->GetObservers()) EXPECT_TRUE(observer->is_detached());
    EXPECT_EQ(channel->listener_count(), 0u);
    EXPECT_TRUE(gui::RunUntil([&] { return !alive; }));
    EXPECT_EQ(host->GetPageCount(), 0u);
    EXPECT_TRUE(manager().open_windows().empty());
    EXPECT_EQ(manager().recent_codes().front(), "TEST.R");
    root->clear();
  }
}

TEST_F(ChannelFrameTest, UnknownCodeLeavesAnUntitledEmptyWindow) {
  AddChannel("TEST.A", "Alpha", {"A.SI"});
  // A code of no channel, and a code of a channel that has no listeners.
  root->push_back(std::make_shared<qv::channels::ChannelObject>("TEST.FOLDER", "Folder"));
  for (const std::string code : {"TEST.NONE", "TEST.FOLDER"}) {
    SCOPED_TRACE(code);
    auto* view = OpenView(code);
    EXPECT_EQ(view->GetTitle(), "");
    EXPECT_FALSE(view->GetChannel());
    EXPECT_EQ(view->GetModel().row_count(), 0u);
    EXPECT_EQ(view->builds, 0);
    EXPECT_FALSE(view->IsChannelExportable());
    gui::SaveScreenshot(*top, "channel_frame_unknown");
  }
}

TEST_F(ChannelFrameTest, TheManagerOpensReusesAndClosesInstrumentListViews) {
  AddChannel("TEST.A", "Alpha", {"A.SI", "B.SI"});
  AddChannel("TEST.B", "Beta", {"C.SI"});
  RegisterChannelViews(manager());
  manager().SetTabHost(host);
  auto* alpha = dynamic_cast<CInstrumentListView*>(manager().OpenChannel("TEST.A"));
  ASSERT_NE(alpha, nullptr);
  auto* beta = dynamic_cast<CInstrumentListView*>(manager().OpenChannel("TEST.B"));
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(host->GetPageCount(), 2u);
  EXPECT_EQ(host->GetActiveChild(), beta);
  EXPECT_EQ(alpha->GetTitle(), "Alpha");
  EXPECT_EQ(alpha->GetModel().row_count(), 2u);

  // Opening it again activates the window that shows it.
  EXPECT_EQ(manager().OpenChannel("TEST.A"), alpha);
  EXPECT_EQ(host->GetPageCount(), 2u);
  EXPECT_EQ(host->GetActiveChild(), alpha);
  EXPECT_EQ(manager().active_window(), alpha);
  // Choosing a tab makes its window the manager's active one.
  host->SetSelection(host->GetPageIndex(beta));
  EXPECT_EQ(manager().active_window(), beta);

  // The manager's keep-active flag is the tab menu's.
  manager().open_windows().front()->set_keep_active(true);
  EXPECT_TRUE(alpha->IsKeepActive());
  gui::Flush();
  gui::SaveScreenshot(*top, "channel_manager_tabs");

  manager().CloseAllChannelWindows();
  EXPECT_EQ(host->GetPageCount(), 0u);
  EXPECT_TRUE(manager().open_windows().empty());
  EXPECT_EQ(manager().recent_codes(), (std::deque<std::string>{"TEST.B", "TEST.A"}));
}

}  // namespace
}  // namespace qv2::testing
