#include "kit/wx/mdi_tab_host.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// A child that says when its menu is built and which commands reach it.
class Child : public kit::MdiChildFrame {
 public:
  Child(kit::MdiTabHost& host, const std::string& title, std::vector<std::string>& log,
        const wxBitmap& icon = wxBitmap())
      : kit::MdiChildFrame(host, title, icon), log_(log) {}
  void BuildSystemMenu(wxMenu& menu) override {
    log_.push_back("menu " + GetTitle());
    kit::MdiChildFrame::BuildSystemMenu(menu);
  }
  void OnSystemCommand(int command) override {
    log_.push_back("command " + GetTitle() + " " + std::to_string(command));
    kit::MdiChildFrame::OnSystemCommand(command);
  }

 private:
  std::vector<std::string>& log_;
};

class MdiTabHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Tabs", wxPoint(0, 0), wxSize(700, 400));
    host = new kit::MdiTabHost(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(host, 1, wxEXPAND);
    frame->SetSizer(sizer);
    host->SetActivationHandler([this](kit::MdiChildFrame* child) {
      activated.push_back(child ? child->GetTitle() : "none");
    });
    wxImage dot(16, 16);
    dot.SetRGB(wxRect(2, 2, 12, 12), 40, 150, 80);
    for (const char* title : {"Market Watch", "Top Gainers", "Watchlist"}) {
      auto* child = new Child(*host, title, log, wxBitmap(dot));
      host->AddChild(child);
      children.push_back(child);
    }
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    frame->Layout();
    gui::Flush();
  }
  void TearDown() override {
    host->SetActivationHandler({});
    // The pointer goes out of the way of the windows the next tests open;
    // while a window is still there: the toolkit's pointer mover reads the
    // scale of the program's top window, a critical on none.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    wxUIActionSimulator().MouseMove(screen.GetBottomRight());
    frame->Destroy();
    gui::Flush();
  }
  std::vector<std::string> Titles(const std::vector<kit::MdiChildFrame*>& list) const {
    std::vector<std::string> titles;
    for (auto* child : list) titles.push_back(child->GetTitle());
    return titles;
  }
  // Clicks the tab's middle with the button, through the display.
  void Click(kit::MdiChildFrame* child, int button) {
    // A tab has its place once its strip has been painted.
    ASSERT_TRUE(gui::RunUntil([&] { return !host->GetTabRect(child).IsEmpty(); }))
        << child->GetTitle();
    const wxRect tab = host->GetTabRect(child);
    wxUIActionSimulator mouse;
    const wxPoint centre(tab.x + tab.width / 2, tab.y + tab.height / 2);
    mouse.MouseMove(centre);
    gui::Flush();
    mouse.MouseClick(button);
    gui::Flush();
  }

  wxFrame* frame = nullptr;
  kit::MdiTabHost* host = nullptr;
  std::vector<kit::MdiChildFrame*> children;
  std::vector<std::string> log;
  std::vector<std::string> activated;
};

TEST_F(MdiTabHostTest, ActivationOrderFollowsTheClicks) {
  EXPECT_EQ(Titles(host->GetActivationOrder()),
            (std::vector<std::string>{"Watchlist", "Top Gainers", "Market Watch"}));
  activated.clear();
  Click(children[0], wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(gui::RunUntil([&] { return host->GetActiveChild() == children[0]; }));
  Click(children[1], wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(gui::RunUntil([&] { return host->GetActiveChild() == children[1]; }));
  Click(children[1], wxMOUSE_BTN_LEFT);  // already active: no news
  gui::Flush();
  EXPECT_EQ(Titles(host->GetActivationOrder()),
            (std::vector<std::string>{"Top Gainers", "Market Watch", "Watchlist"}));
  EXPECT_EQ(activated, (std::vector<std::string>{"Market Watch", "Top Gainers"}));
  // Each tab shows its child's icon and title; tab order is not activation order.
  for (size_t i = 0; i < host->GetPageCount(); ++i) {
    EXPECT_TRUE(host->GetPageBitmap(i).IsOk()) << i;
    EXPECT_EQ(host->GetPageToolTip(i), host->GetPageText(i));
  }
  EXPECT_EQ(Titles(host->GetChildFrames()),
            (std::vector<std::string>{"Market Watch", "Top Gainers", "Watchlist"}));

  // Only the active child's new title is told.
  std::vector<std::string> retitled;
  host->SetTitleHandler([&](kit::MdiChildFrame* child) { retitled.push_back(child->GetTitle()); });
  children[0]->SetTitle(std::string("Market Watch 2"));
  children[1]->SetTitle(std::string("Top Gainers 2"));
  host->SetTitleHandler({});
  EXPECT_EQ(retitled, std::vector<std::string>{"Top Gainers 2"});
  EXPECT_EQ(host->GetPageText(0), "Market Watch 2");

  // Closing the active child hands activation on; the last one leaves none.
  host->CloseChild(children[1]);
  ASSERT_NE(host->GetActiveChild(), nullptr);
  EXPECT_EQ(host->GetActivationOrder().size(), 2u);
  EXPECT_EQ(host->GetActivationOrder().front(), host->GetActiveChild());
  host->CloseChild(children[0]);
  host->CloseChild(children[2]);
  EXPECT_TRUE(host->GetActivationOrder().empty());
  EXPECT_EQ(activated.back(), "none");
}

TEST_F(MdiTabHostTest, RightClickOnATabShowsThatChildsMenuOnly) {
  std::vector<std::vector<int>> menus;
  host->SetMenuTracker([&](wxMenu& menu, const wxPoint&) {
    std::vector<int> ids;
    for (auto* item : menu.GetMenuItems())
      if (!item->IsSeparator()) ids.push_back(item->GetId());
    menus.push_back(ids);
    return static_cast<int>(kit::MdiChildFrame::kNextWindow);
  });
  Click(children[1], wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(gui::RunUntil([&] { return !menus.empty(); }));
  gui::Flush();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], (std::vector<int>{kit::MdiChildFrame::kNextWindow,
                                        kit::MdiChildFrame::kPrevWindow,
                                        kit::MdiChildFrame::kClose}));
  // The hit child was activated, built its menu and got the command, which
  // moved on to the next tab.
  EXPECT_EQ(log, (std::vector<std::string>{"menu Top Gainers", "command Top Gainers " + std::to_string(kit::MdiChildFrame::kNextWindow)}));
  EXPECT_EQ(host->GetActiveChild(), children[2]);
  EXPECT_EQ(Titles(host->GetActivationOrder()),
            (std::vector<std::string>{"Watchlist", "Top Gainers", "Market Watch"}));

  // Outside every tab nothing is shown and the click is left alone.
  const wxPoint page = host->ClientToScreen(wxPoint(host->GetClientSize().x / 2,
                                                    host->GetClientSize().y / 2));
  EXPECT_EQ(host->HitTestTab(page), nullptr);
  EXPECT_FALSE(host->OnTabRightClick(page));
  EXPECT_EQ(menus.size(), 1u);

  // Close from the menu of a tab found by its point.
  host->SetMenuTracker([](wxMenu&, const wxPoint&) { return static_cast<int>(kit::MdiChildFrame::kClose); });
  ASSERT_TRUE(gui::RunUntil([&] { return !host->GetTabRect(children[0]).IsEmpty(); }));
  const wxRect first = host->GetTabRect(children[0]);
  EXPECT_TRUE(host->OnTabRightClick(first.GetPosition() + wxPoint(3, 3)));
  EXPECT_EQ(host->GetChildFrames().size(), 2u);
  EXPECT_EQ(host->GetActivationOrder().size(), 2u);
  gui::SaveScreenshot(*frame, "mdi_tab_host");
}

}  // namespace
