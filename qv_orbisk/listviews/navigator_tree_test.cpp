#include "qv_orbisk/listviews/navigator_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/manual_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2::testing {
namespace {

namespace gui = qv::testing::gui;
using qv::channels::ChannelObject;
using qv::channels::SubscribableChannel;
using qv::channels::WatchlistChannel;
using qv::channels::WatchlistContainerChannel;
using qv::channels::testing::kAlice;
using qv::channels::testing::kMaster;

// The labels of a menu's entries, separators as "-", disabled ones in brackets.
std::vector<std::string> Labels(const wxMenu* menu) {
  std::vector<std::string> labels;
  if (!menu) return labels;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    std::string label = item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string();
    labels.push_back(item->IsEnabled() ? label : "[" + label + "]");
  }
  return labels;
}

// The navigator in a frame over a catalogue of the root, a folder with one
// list, and alice's watchlists from the data-server stand-in.
class NavigatorTreeTest : public qv::channels::testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    qv::channels::CChannelManager::destroy_instance();
    folder(7, kAlice, "Banks", 2, "<D05.SI>");
    folder(12, kAlice, "Tech", 1, "<U11.SI>");
    // The stand-in hides other owners' folders; the master's are shared here.
    server_->set_user_owner_checks(false);
    folder(30, kMaster, "Shared", 3);
    root = std::make_shared<SubscribableChannel>(qv::channels::kRootCode, "Channels");
    markets = std::make_shared<SubscribableChannel>("MARKETS.ALL", "Markets");
    markets->push_back(std::make_shared<qv::channels::ManualContentChannel>(
        "TOP.SGX", "Top Volume", qv::channels::CodeList{"D05.SI"}));
    root->push_back(markets);
    container = std::make_shared<WatchlistContainerChannel>(
        qv::channels::kWatchlistContainerCode, "Portfolio");
    root->push_back(container);
    shared = std::make_shared<qv::channels::MasterWatchlistContainerChannel>(
        qv::channels::kMasterWatchlistContainerCode, "Shared lists");
    root->push_back(shared);
    qv::channels::ChannelRepository::instance().add_root(root);

    top = new wxFrame(nullptr, wxID_ANY, "Navigator", wxPoint(30, 30), wxSize(320, 480));
    host = new kit::MdiTabHost(top);
    RegisterChannelViews(qv::channels::CChannelManager::instance());
    qv::channels::CChannelManager::instance().SetTabHost(host);
    tree = new CNavigatorTreeCtrl;
    ASSERT_TRUE(tree->Create(top, wxID_ANY, wxDefaultPosition, wxSize(300, 460), 0));
    ASSERT_TRUE(gui::ShowAndWait(*top));
    // The tree's listener subscribes the container.
    ASSERT_TRUE(settle([&] { return container->size() == 2 && shared->size() == 1; }));
  }
  void TearDown() override {
    if (top) top->Destroy();
    gui::Flush();
    qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
    root.reset();
    markets.reset();
    container.reset();
    shared.reset();
    kit::ResourceBundle::SetCurrent(nullptr);
    WatchlistLiveTest::TearDown();
  }

  // The captions of the items under the code's item, in order.
  std::vector<std::string> ChildTexts(const std::string& code) {
    std::vector<std::string> texts;
    const wxTreeItemId parent = tree->FindItem(code);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
         child = tree->GetNextChild(parent, cookie))
      texts.push_back(tree->GetItemText(child).utf8_string());
    return texts;
  }
  std::shared_ptr<WatchlistChannel> Watchlist(const std::string& caption) {
    for (const auto& folder : {container, shared})
      for (const auto& child : *folder)
        if (child->caption() == caption) return std::dynamic_pointer_cast<WatchlistChannel>(child);
    return nullptr;
  }
  std::size_t OpenWindows() {
    return qv::channels::CChannelManager::instance().open_windows().size();
  }

  std::shared_ptr<SubscribableChannel> root;
  std::shared_ptr<SubscribableChannel> markets;
  std::shared_ptr<WatchlistContainerChannel> container;
  std::shared_ptr<WatchlistContainerChannel> shared;
  wxFrame* top = nullptr;
  kit::MdiTabHost* host = nullptr;
  CNavigatorTreeCtrl* tree = nullptr;
};

TEST_F(NavigatorTreeTest, ShowsTheTreeAndOpensChannelsButNotFolders) {
  EXPECT_EQ(tree->GetLabel(), "Channel Navigator");
  EXPECT_EQ(ChildTexts(qv::channels::kRootCode), (std::vector<std::string>{"Markets", "Portfolio", "Shared lists"}));
  EXPECT_EQ(ChildTexts("MARKETS.ALL"), (std::vector<std::string>{"Top Volume"}));
  EXPECT_EQ(ChildTexts(qv::channels::kWatchlistContainerCode),
            (std::vector<std::string>{"Tech", "Banks"}));
  EXPECT_EQ(ChildTexts(qv::channels::kMasterWatchlistContainerCode), (std::vector<std::string>{"Shared"}));
  EXPECT_EQ(tree->GetItemImage(tree->FindItem(qv::channels::kRootCode)), 0);
  EXPECT_EQ(tree->GetItemImage(tree->FindItem("MARKETS.ALL")), 1);
  EXPECT_EQ(tree->GetItemImage(tree->FindItem("TOP.SGX")), 2);
  EXPECT_EQ(tree->GetItemImage(tree->FindItem(Watchlist("Tech")->code())), 7);
  EXPECT_EQ(tree->GetItemImage(tree->FindItem(Watchlist("Banks")->code())), 8);

  EXPECT_FALSE(tree->OpenItem(tree->FindItem("MARKETS.ALL")));
  EXPECT_FALSE(tree->OpenItem(tree->FindItem(qv::channels::kWatchlistContainerCode)));
  EXPECT_EQ(OpenWindows(), 0u);
  // Enter on the selected list opens it, and goes no further.
  tree->SelectItem(tree->FindItem("TOP.SGX"));
  tree->SetFocusedItem(tree->FindItem("TOP.SGX"));
  wxKeyEvent enter(wxEVT_KEY_DOWN);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(tree);
  tree->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(OpenWindows(), 1u);
  EXPECT_TRUE(tree->OpenItem(tree->FindItem(Watchlist("Tech")->code())));
  EXPECT_EQ(OpenWindows(), 2u);
  gui::SaveScreenshot(*top, "navigator_tree");
}

// A navigator pane squeezed to a sliver (a layout saved with its dock a few
// pixels wide, a pane dragged narrow) shows no bars shorter than their
// sliders, which the toolkit logs as criticals; what is below stays in reach.
TEST_F(NavigatorTreeTest, ASliverOfANavigatorLogsNoToolkitCritical) {
  tree->ExpandAll();
  // A drag from a sliver to a narrow pane, through heights from a strip to
  // a whole column: which sizes the toolkit minds follows what the bars
  // showed before.
  const int before = gui::ToolkitCriticals();
  std::string first_logged;
  for (int width = 2; width < 80; width += 4) {
    for (const int height : {2, 10, 30, 60, 100, 460}) {
      tree->SetSize(width, height);
      gui::Flush();
      top->Update();
      gui::Flush();
      if (first_logged.empty() && gui::ToolkitCriticals() != before)
        first_logged = std::to_string(width) + " x " + std::to_string(height);
    }
  }
  EXPECT_EQ(gui::ToolkitCriticals(), before) << "first at " << first_logged;
  tree->SetSize(120, 60);
  gui::Flush();
  tree->Scroll(0, 3);
  EXPECT_GT(tree->GetViewStart().y, 0) << "the items below the sliver";
}

TEST_F(NavigatorTreeTest, WatchlistImagesFollowTheirPositionUpToTheLastImage) {
  const struct {
    int position;
    int image;
  } cases[] = {{0, 7}, {1, 8}, {48, 55}, {49, 56}, {50, 56}, {80, 56}};
  WatchlistChannel watchlist(0, "SGD", "*9WL01", "One", 1, kAlice);
  for (const auto& c : cases)
    EXPECT_EQ(CNavigatorTreeCtrl::ImageOf(watchlist, c.position), c.image) << c.position;
  // A folder with children shows the folder, a flagged or empty one the page.
  ChannelObject folder("F.ALL", "Folder");
  EXPECT_EQ(CNavigatorTreeCtrl::ImageOf(folder, 3), 2);
  folder.push_back(std::make_shared<ChannelObject>("G.ALL", "Inner"));
  EXPECT_EQ(CNavigatorTreeCtrl::ImageOf(folder, 3), 1);
  folder.set_flags(2);
  EXPECT_EQ(CNavigatorTreeCtrl::ImageOf(folder, 3), 2);
}

TEST_F(NavigatorTreeTest, MenusOnlyOnTheWatchlistFolderAndTheUsersOwnWatchlists) {
  const std::vector<std::string> folder_menu = {"New Watchlist...", "Organize Watchlists..."};
  EXPECT_EQ(Labels(tree->MenuFor(tree->FindItem(qv::channels::kWatchlistContainerCode)).get()),
            folder_menu);
  const std::vector<std::string> own_menu = {"Rename", "Clear", "Delete", "-",
                                             "New Watchlist...", "Organize Watchlists..."};
  EXPECT_EQ(Labels(tree->MenuFor(tree->FindItem(Watchlist("Tech")->code())).get()), own_menu);
  // Their dialogs are the main frame's: the commands go on up to it.
  std::vector<int> reached;
  top->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { reached.push_back(event.GetId()); });
  for (int id : {CNavigatorTreeCtrl::kNewWatchlist, CNavigatorTreeCtrl::kOrganizeWatchlists}) {
    wxCommandEvent pick(wxEVT_MENU, id);
    pick.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(pick);
  }
  EXPECT_EQ(reached, (std::vector<int>{CNavigatorTreeCtrl::kNewWatchlist,
                                       CNavigatorTreeCtrl::kOrganizeWatchlists}));
  EXPECT_EQ(tree->MenuFor(tree->FindItem(Watchlist("Shared")->code())), nullptr);
  EXPECT_EQ(tree->MenuFor(tree->FindItem("MARKETS.ALL")), nullptr);
  EXPECT_EQ(tree->MenuFor(tree->FindItem(qv::channels::kMasterWatchlistContainerCode)), nullptr);
  EXPECT_EQ(tree->MenuFor(tree->FindItem("TOP.SGX")), nullptr);
}

TEST_F(NavigatorTreeTest, OnlyWatchlistsAreRenamedAndOnlyToNamesTheListCanStore) {
  for (const char* code : {"TOP.SGX", "MARKETS.ALL"}) {
    wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, tree->FindItem(code));
    tree->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed()) << code;
  }
  const wxTreeItemId tech = tree->FindItem(Watchlist("Tech")->code());
  wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, tech);
  tree->GetEventHandler()->ProcessEvent(begin);
  EXPECT_TRUE(begin.IsAllowed());

  for (const char* bad : {"", "   ", "A<B", "x>"}) {
    kit::ScopedMessageBoxCapture box(wxID_OK);
    EXPECT_FALSE(tree->RenameItem(tech, bad)) << bad;
    ASSERT_EQ(box.Shown().size(), 1u) << bad;
    EXPECT_EQ(box.Shown()[0].caption, kit::kWarningCaption);
  }
  EXPECT_EQ(folder_text(12, 104), "Tech");
  EXPECT_FALSE(tree->RenameItem(tree->FindItem("TOP.SGX"), "Lists"));
  EXPECT_TRUE(tree->RenameItem(tech, "Chips"));
  EXPECT_EQ(folder_text(12, 104), "Chips");
  ASSERT_TRUE(settle([&] { return ChildTexts(qv::channels::kWatchlistContainerCode).front() == "Chips"; }));
}

TEST_F(NavigatorTreeTest, ClearAndDeleteAskFirstAndCancelChangesNothing) {
  tree->SetRightClickedItem(tree->FindItem(Watchlist("Banks")->code()));
  {
    kit::ScopedMessageBoxCapture box(wxID_CANCEL);
    tree->RunCommand(CNavigatorTreeCtrl::kClearWatchlist);
    tree->RunCommand(CNavigatorTreeCtrl::kDeleteWatchlist);
    ASSERT_EQ(box.Shown().size(), 2u);
    for (const auto& shown : box.Shown()) {
      EXPECT_EQ(shown.caption, kit::kWarningCaption);
      EXPECT_EQ(shown.style & (wxOK | wxCANCEL), wxOK | wxCANCEL);
    }
  }
  EXPECT_EQ(folder_text(7, 105), "<D05.SI>");
  EXPECT_EQ(folder_names().size(), 2u);

  kit::ScopedMessageBoxCapture box(wxID_OK);
  tree->RunCommand(CNavigatorTreeCtrl::kClearWatchlist);
  EXPECT_EQ(folder_text(7, 105), "");
  tree->RunCommand(CNavigatorTreeCtrl::kDeleteWatchlist);
  ASSERT_TRUE(settle([&] { return container->size() == 1; }));
  EXPECT_EQ(ChildTexts(qv::channels::kWatchlistContainerCode), (std::vector<std::string>{"Tech"}));
}

TEST_F(NavigatorTreeTest, RebuildsKeepOneListenerPerChannelAndFollowTheFolderOrder) {
  const std::size_t listeners = tree->ListenerCount();
  // The root's three folders and the three watchlists.
  EXPECT_EQ(listeners, 6u);
  const std::size_t before = container->listener_count();
  for (int i = 0; i < 10; ++i) tree->BuildTree();
  EXPECT_EQ(tree->ListenerCount(), listeners);
  EXPECT_EQ(container->listener_count(), before);
  EXPECT_EQ(Watchlist("Tech")->listener_count(), 1u);

  container->create_watchlist("Alpha", "SGD", "no", 0);
  ASSERT_TRUE(settle([&] { return container->size() == 3; }));
  std::vector<std::string> order;
  for (const auto& child : *container) order.push_back(child->caption());
  EXPECT_EQ(ChildTexts(qv::channels::kWatchlistContainerCode), order);
  EXPECT_EQ(tree->ListenerCount(), listeners + 1);
  // A caption that changes on the server renews its item.
  folder(12, kAlice, "Semis", 1, "<U11.SI>");
  ASSERT_TRUE(settle([&] {
    const auto texts = ChildTexts(qv::channels::kWatchlistContainerCode);
    return std::find(texts.begin(), texts.end(), "Semis") != texts.end();
  }));
}

}  // namespace
}  // namespace qv2::testing
