// The trading window as a trader finds it: the four default tabs, the tab
// set back after a restart, the tabs a user adds and deletes, the order
// commands by the focused order's status, the logout question, and order
// lists from the hub's reader thread reaching every tab once per tick.
#include "qv_orbisk/trading/ui/trade_system_frame.h"

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/fault_proxy/fault_proxy.h"
#include "peers/trade_hub/trade_hub.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/trading/trade_order_fixture.h"
#include "qv_orbisk/trading/ui/order_dialogs.h"
#include "qv_orbisk/trading/ui/trade_login_dlg.h"
#include "qv_orbisk/trading/ui/trade_system_combo.h"
#include "qv_orbisk/trading/ui/trade_user_interface_wx.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace trading {
namespace {

namespace gui = qv::testing::gui;
using testing::make_order;

// Each test starts with the window already open in a top-level frame, over a client that has not
// logged in. A test that needs a hub calls Close(), starts the hub, connects client_ and only then
// makes its window. The window refers to client_ and its callbacks refer to the fixture, so the
// window has to go before either of them.
class TradeSystemFrameTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // Set before Open(), because the window builds its toolbar from a resource; TearDown clears it
    // again so the next test loads its own.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    // The id and the name are what "Add" passes on as one text: the status test expects "ACC-1 -
    // Tan Ah Kow" from these two fields.
    accounts_["A1"].account_id = "ACC-1";
    accounts_["A1"].client_name = "Tan Ah Kow";
    client_ = std::make_unique<CTradeSystemManager>(TradeHubTimings{}, Home() / "Log.txt");
    top_ = new wxFrame(nullptr, wxID_ANY, "Trading", wxDefaultPosition, wxSize(1200, 700));
    Open();
    ASSERT_TRUE(gui::ShowAndWait(*top_));
  }
  // A trade-hub stand-in with one user (password "s3cret"), started, and
  // the client pointed at it; `demo_orders`: the hub's book of every status.
  std::unique_ptr<peers::TradeHub> StartHub(const std::string& user,
                                            const std::vector<std::string>& accounts,
                                            bool demo_orders = false) {
    // The hub and the client must hold the same pass phrase, so both take it from these options.
    // The address is read after start(), and the client is left logged out: the test calls
    // Connect() itself. The caller owns the hub and has to keep the pointer for as long as the
    // client talks to it.
    peers::TradeHubOptions options;
    options.pass_phrase = "ABCDEFGHIJ0123456789";
    auto hub = std::make_unique<peers::TradeHub>(options);
    hub->add_user(user, "s3cret", accounts);
    if (demo_orders) hub->add_demo_orders(user);
    hub->start();
    client_->SetPassPhrase(options.pass_phrase);
    client_->SetHubAddress(hub->address());
    return hub;
  }
  // Takes things down in the reverse order of their use: the window, its parent frame, then the
  // client they refer to. Close() does nothing when the test has already closed the window.
  void TearDown() override {
    Close();
    // Null after the test in which the main frame closes itself; destroying it twice would touch a
    // deleted window.
    if (top_) top_->Destroy();
    // Destroy() on a top-level window only queues the deletion. The flush lets it happen while
    // client_ still exists.
    gui::Flush();
    client_.reset();
    kit::ResourceBundle::SetCurrent(nullptr);
    TempHomeTest::TearDown();
  }

  // Makes the window over callbacks that need no hub: accounts come from accounts_, and a new
  // order is written down in new_orders_ instead of opening a dialog. It reads the stored tab set
  // again, so Close() followed by Open() stands for closing and reopening the window.
  void Open() {
    TradeViewClient views;
    views.accounts = [this] { return accounts_; };
    views.find_order = [](const std::string&, const std::string&) { return TradeOrder(); };
    views.short_name = [](const TradeOrder&) { return std::string("FKLI H1"); };
    views.new_order = [this](const std::string& c, const std::string& side) {
      // Recorded as client, slash, side. A plain "Add" has no side, so its entry ends with the
      // slash.
      new_orders_.push_back(c + "/" + side);
    };
    frame_ = new CTradeSystemFrame(*client_, views);
    ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(1200, 700), 0));
    // On a second Open() the top frame is already shown and gets no size event of its own; this
    // one makes it fit the new panel to its client area.
    top_->SendSizeEvent();
  }
  // Destroy() deletes a child window at once, unlike a top-level one, so the tab set is already
  // stored when this returns and a test may read the file straight after. The pointer is cleared
  // so that TearDown does not destroy the window again.
  void Close() {
    if (frame_) frame_->Destroy();
    frame_ = nullptr;
  }
  CTradeSystemFrame::CTradeSystemTab& Tabs() { return frame_->GetTabs(); }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < Tabs().GetTabCount(); ++i) out.push_back(Tabs().GetTabCaption(i));
    return out;
  }
  // Read from the views, while Captions() reads from the notebook. Checking both shows that pages
  // and views are still in step.
  std::vector<int> Ids() {
    std::vector<int> out;
    for (const auto& view : Tabs().GetViews()) out.push_back(view->GetId());
    return out;
  }
  void Select(std::size_t tab) { Tabs().GetNotebook()->SetSelection(tab); }
  // Asks the template store's own helper for the folder, so the test follows the store's layout.
  // The path is worked out whether or not the file exists, which lets a test put a broken file
  // there before the window opens.
  static std::filesystem::path StoredFile() {
    TemplateList list(CTradeSystemFrame::kTemplateGroup);
    CTemplateGroupHelper helper(&list, "", get_template_extension());
    return std::filesystem::path(helper.GetKindFolder()) /
           (std::string(CTradeSystemFrame::kTemplateName) + get_template_extension());
  }
  // A file that is missing or cannot be opened gives an empty string, so callers that need the
  // file check for empty first.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Read by the accounts callback when a view asks, not when the window is made.
  TradeAccountMap accounts_;
  std::vector<std::string> new_orders_;
  std::unique_ptr<CTradeSystemManager> client_;
  // Both windows belong to the toolkit: the top frame deletes itself through Destroy(), and the
  // panel is a child of it. These are plain pointers that must be set to null once the window is
  // gone.
  wxFrame* top_ = nullptr;
  CTradeSystemFrame* frame_ = nullptr;
};

// The temporary home starts without a stored set, so the first Open() gives the defaults. Closing
// writes them, and the later opens read the file back.
TEST_F(TradeSystemFrameTest, TheFourDefaultTabsFirstThenTheStoredSetAfterARestart) {
  EXPECT_EQ(Captions(),
            (std::vector<std::string>{"All", "Active", "Partial/Filled", "Cancel/Expired"}));
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Tabs().GetNotebook()->GetSelection(), 0);
  for (const auto& view : Tabs().GetViews()) {
    EXPECT_EQ(view->GetFilter(), kFilterNone);
    EXPECT_EQ(view->GetKeyword(), "");
  }
  Close();
  const std::string stored = Read(StoredFile());
  ASSERT_FALSE(stored.empty()) << StoredFile();
  EXPECT_NE(stored.find("TradeSystemTab"), std::string::npos);
  EXPECT_NE(stored.find("Cancel/Expired"), std::string::npos);
  // The file is well-formed XML.
  const std::string check = "xmllint --noout '" + StoredFile().string() + "'";
  // The result is 0 only when xmllint ran and accepted the file, so a machine without xmllint
  // fails here too.
  EXPECT_EQ(std::system(check.c_str()), 0);

  // A user's tab, its name without the blanks around it, comes back too.
  Open();
  EXPECT_EQ(Captions().size(), 4u);
  frame_->AddUserTab("  My FKLI  ");
  Close();
  Open();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"All", "Active", "Partial/Filled",
                                                  "Cancel/Expired", "My FKLI"}));
  // The user's tab got id 4 because four tabs stood before it, and the id comes back from the file
  // along with the name.
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Tabs().GetNotebook()->GetSelection(), 0);
}

TEST_F(TradeSystemFrameTest, AStoredSetThatCannotBeReadGivesTheDefaultTabs) {
  // The window has to be closed before the bad file is written: closing stores the tab set and
  // would overwrite it.
  Close();
  std::filesystem::create_directories(StoredFile().parent_path());
  // The stream is a temporary that ends with this statement, so the text is on disk before Open()
  // reads it.
  std::ofstream(StoredFile()) << "<not xml";
  Open();
  EXPECT_EQ(Captions().size(), 4u);
  // An empty set is a window without tabs, whose commands do nothing.
  kit::MemoryPropExchange empty(std::make_shared<kit::PropNode>(), true);
  // Reading replaces the tabs instead of adding to them, so a source with no entries takes away
  // the four that were there.
  Tabs().DoPropExchange(empty, 0);
  EXPECT_TRUE(Captions().empty());
  EXPECT_TRUE(Tabs().GetViews().empty());
  frame_->OnAddOrder();
  frame_->OnCancelSelected();
  frame_->OnRevise();
  EXPECT_TRUE(new_orders_.empty());
  // Empty is not the same as false here: without a view the window gives no answer at all, while a
  // view without a focused order answers "off".
  EXPECT_FALSE(frame_->OrderCommandsEnabled().has_value());
}

TEST_F(TradeSystemFrameTest, DefaultTabsStayAndAUserTabGoesWithItsView) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // The loop can count on index 3 only because each refused delete leaves all four tabs in place.
  for (std::size_t tab = 0; tab < 4; ++tab) {
    Select(tab);
    Tabs().OnDeleteTab();
  }
  EXPECT_EQ(Captions().size(), 4u);
  ASSERT_EQ(boxes.Shown().size(), 4u);
  EXPECT_EQ(boxes.Shown()[0].text, "Default tabs cannot be deleted.");
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");

  frame_->AddUserTab(" \t ");
  EXPECT_EQ(Captions().size(), 4u);
  frame_->AddUserTab("Fifth");
  frame_->AddUserTab("Sixth");
  // A shared pointer to the view, kept to compare identity later. When "Fifth" at index 4 goes,
  // "Sixth" moves from index 5 to 4 and must still be this same object, not a view made anew.
  const auto sixth = Tabs().GetViews()[5];
  Select(4);
  Tabs().OnDeleteTab();
  EXPECT_EQ(Captions().back(), "Sixth");
  ASSERT_EQ(Tabs().GetViews().size(), 5u);
  EXPECT_EQ(Tabs().GetViews()[4], sixth);
  // The next tab's id is the number of tabs there are now.
  frame_->AddUserTab("Again");
  // After the delete five tabs are left, so the new one gets id 5, the same id "Sixth" got when it
  // was added after five others. An id therefore does not tell two user tabs apart; position does.
  EXPECT_EQ(Tabs().GetViews().back()->GetId(), 5);
  // Still the four warnings from the default tabs: neither the blank name nor the delete of a user
  // tab showed a box.
  EXPECT_EQ(boxes.Shown().size(), 4u);
}

TEST_F(TradeSystemFrameTest, CancelAndReviseFollowTheFocusedOrdersStatus) {
  frame_->OnOrderList({make_order("T1", "FKLIH1", "Partially Filled"),
                       make_order("T2", "FKLIM1", "Filled"),
                       make_order("T3", "FKLIU1", "Cancelled")});
  // Even from the main thread a list is not shown at once: OnOrderList only hands it over, and the
  // paint tick applies it. Without running the event loop the grid would still be empty.
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->GetOrders().size() == 3; }));
  kit::ReportControl& grid = *Tabs().GetViews()[0]->GetGrid().GetControl();
  ASSERT_EQ(grid.GetRecordCount(), 3);
  // No focus: off.
  EXPECT_EQ(frame_->OrderCommandsEnabled(), std::optional<bool>(false));
  struct Case {
    const char* status;
    bool enabled;
  };
  // Rows top down: T3, T2, T1.
  const std::vector<std::pair<int, Case>> rows = {
      {2, {"Partially Filled", true}}, {1, {"Filled", false}}, {0, {"Cancelled", false}}};
  for (const auto& [row, c] : rows) {
    SCOPED_TRACE(c.status);
    grid.SetFocusedRow(row);
    EXPECT_EQ(frame_->OrderCommandsEnabled(), std::optional<bool>(c.enabled));
    // The toolbar follows at the next update.
    wxAuiToolBar* bar = frame_->GetCommandBars()->GetToolBar(CTradeSystemFrame::kToolBar);
    ASSERT_NE(bar, nullptr);
    // Asks for the update that an idle moment would bring, so the check need not wait for one.
    bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_EQ(bar->GetToolEnabled(CTradeSystemFrame::kRevise), c.enabled);
    // "Cancel" shares its tool with the arrow of "Cancel all unmatched",
    // which stays usable; a click cancels only an order that can be.
    EXPECT_TRUE(bar->GetToolEnabled(CTradeSystemFrame::kCancelSelected));
    // This event does not name the toolbar as its source, so it gets the plain answer for the
    // focused order. The tool itself stays enabled for the sake of its arrow.
    wxUpdateUIEvent item(CTradeSystemFrame::kCancelSelected);
    frame_->ProcessWindowEvent(item);
    EXPECT_EQ(item.GetEnabled(), c.enabled);
    // Made anew on each pass, so the count of one below covers this row's click alone.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    frame_->OnCancelSelected();
    // The fixture's client holds no order: a cancel that went ahead warns;
    // one that cannot go ahead says why instead of doing nothing.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // Compares two truths: the hint must show exactly when the order cannot be cancelled. For
    // "Filled" enabled is false, so the text has to be the hint; for "Partially Filled" it has to
    // be some other text.
    EXPECT_EQ(boxes.Shown()[0].text == CTradeSystemFrame::kNothingToCancelText, !c.enabled);
  }
  // "Add" names the focused order's client.
  frame_->OnAddOrder();
  frame_->OnSell();
  // The loop ended with the focus on row 0, T3, so both entries name that order's client.
  EXPECT_EQ(new_orders_, (std::vector<std::string>{"ACC-1 - Tan Ah Kow/", "ACC-1 - Tan Ah Kow/Sell"}));
}

TEST_F(TradeSystemFrameTest, TheToolbarHasItsCommandsWithACancelThatSplits) {
  kit::CommandBars& bars = *frame_->GetCommandBars();
  for (int command : {CTradeSystemFrame::kNewTab, CTradeSystemFrame::kAddOrder,
                      CTradeSystemFrame::kCancelSelected, CTradeSystemFrame::kRevise,
                      CTradeSystemFrame::kChangePassword, CTradeSystemFrame::kLogout})
    EXPECT_NE(bars.FindButton(command), nullptr) << command;
  EXPECT_EQ(bars.GetButtonText(CTradeSystemFrame::kCancelSelected), "Cancel");
  kit::PopupButton* cancel = bars.GetPopup(CTradeSystemFrame::kCancelSelected);
  ASSERT_NE(cancel, nullptr);
  // A split button runs its own command when clicked and opens the menu only from the arrow. The
  // menu repeats "Cancel" beside "Cancel all unmatched".
  EXPECT_TRUE(cancel->split());
  EXPECT_NE(cancel->menu().FindItem(CTradeSystemFrame::kCancelAllUnmatched), nullptr);
  EXPECT_NE(cancel->menu().FindItem(CTradeSystemFrame::kCancelSelected), nullptr);
  EXPECT_TRUE(bars.Icons().Get(CTradeSystemFrame::kCancelSelected).IsOk());
  EXPECT_TRUE(bars.Icons().Get(CTradeSystemFrame::kLogout).IsOk());
}

TEST_F(TradeSystemFrameTest, LogoutAnsweredNoLeavesTheWindow) {
  kit::ScopedMessageBoxCapture boxes(wxID_NO);
  frame_->OnLogout();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to logout?");
  // wxYES_NO is two bits and the style may hold others, such as an icon, so the mask is compared
  // with the whole constant.
  EXPECT_EQ(boxes.Shown()[0].style & wxYES_NO, wxYES_NO);
  // Gives a removal that was put off to the event loop the chance to happen; without it the tabs
  // would still be there even if "No" had been taken as "Yes".
  gui::Flush();
  EXPECT_EQ(Captions().size(), 4u);
}

TEST_F(TradeSystemFrameTest, ListsFromTheReaderThreadReachEveryTabTheLatestOnly) {
  // A burst of reports from the reader: each list one order longer.
  std::thread reader([this] {
    TradeOrderList orders;
    for (int i = 0; i < 200; ++i) {
      orders.push_back(make_order("T" + std::to_string(i), "FKLIH1", i % 2 ? "New" : "Filled"));
      // The same vector is passed each time and then grown by the reader, so the window must keep
      // its own copy and not a reference to this one.
      frame_->OnOrderList(orders);
    }
  });
  // The main thread waits here without running its event loop, so no paint tick can fire during
  // the burst. All 200 lists arrive before the first one is applied.
  reader.join();
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->GetOrders().size() == 200; }));
  EXPECT_FALSE(frame_->IsOrderListPending());
  const auto& views = Tabs().GetViews();
  EXPECT_EQ(views[0]->GetGrid().GetControl()->GetRecordCount(), 200);  // "All"
  // Of the orders 0 to 199, the 100 odd ones are "New" and the 100 even ones "Filled", which
  // splits them evenly between this tab and the next.
  EXPECT_EQ(views[1]->GetGrid().GetControl()->GetRecordCount(), 100);  // "Active"
  EXPECT_EQ(views[2]->GetGrid().GetControl()->GetRecordCount(), 100);  // "Partial/Filled"
  EXPECT_EQ(views[3]->GetGrid().GetControl()->GetRecordCount(), 0);
  // A tab added now starts from the orders so far.
  frame_->AddUserTab("Mine");
  EXPECT_EQ(Tabs().GetViews().back()->GetGrid().GetControl()->GetRecordCount(), 200);
  // The tabs share the window's one list rather than each holding a copy
  // (thousands of orders a tab), and still do after the next list.
  const auto share_the_list = [&] {
    for (const auto& view : Tabs().GetViews()) {
      // Compares addresses, not contents: two equal copies would fail.
      if (&view->GetOrders() != &frame_->GetOrders()) return false;
    }
    return true;
  };
  EXPECT_TRUE(share_the_list());
  TradeOrderList next = frame_->GetOrders();
  next.push_back(make_order("T200", "FKLIH1", "New"));
  frame_->OnOrderList(next);
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->GetOrders().size() == 201; }));
  EXPECT_TRUE(share_the_list());
  // The 100 "New" orders from before and T200.
  EXPECT_EQ(views[1]->GetGrid().GetControl()->GetRecordCount(), 101);
}

// A trading window made again after a logout shows no order list of the
// session before: nothing until the next login's first list.
TEST_F(TradeSystemFrameTest, AWindowMadeAgainShowsNoOrdersBeforeItsLogin) {
  Close();
  const auto hub = StartHub("alice", {"A123"});
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  TradeOrderRequest order;
  order.account = "A123";
  order.quantity = "3";
  order.order_type_code = "2";
  order.price = "1580";
  order.side_code = "1";
  order.symbol = "FKLI";
  order.security_desc = "FKLI 0327";
  order.time_in_force_text = "Day";
  ASSERT_EQ(client_->PlaceOrder(order), "");
  // The client must really hold an order before the logout, or an empty window afterwards would
  // prove nothing.
  ASSERT_TRUE(gui::RunUntil([&] { return !client_->GetOrders().empty(); }));
  ASSERT_TRUE(client_->Logout());
  ASSERT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
  Open();
  // Lets a list that might still be waiting from the old session reach the window before the
  // checks.
  gui::Flush();
  EXPECT_TRUE(frame_->GetOrders().empty());
  EXPECT_EQ(Tabs().GetViews()[0]->GetGrid().GetControl()->GetRecordCount(), 0);
}

// The main frame closed while the trading window's login waits over it:
// the login ends as Cancel, the window goes with the frame, and nothing of
// either is touched after.
TEST_F(TradeSystemFrameTest, TheMainFrameClosingDuringTheTradeLoginTakesTheWindowWithIt) {
  gui::Flush();
  // Weak references turn null when their window is deleted. The plain pointers of the fixture
  // would dangle and could not tell.
  wxWeakRef<wxFrame> top(top_);
  wxWeakRef<CTradeSystemFrame> frame(frame_);
  // The login needs a real dialog here. Its parent is looked up through the weak reference when
  // asked for, so the callback gives null once the frame is gone.
  client_->SetUserInterface(
      std::make_shared<WxTradeUserInterface>(*client_, [top] { return top.get(); }),
      std::make_shared<kit::WxUiDispatcher>());
  // The first function blocks in the login's modal loop; the second runs while that loop is up,
  // finds the dialog and closes the frame underneath it.
  gui::RunModal(
      [&] {
        frame_->OnLoginAgain();
        return 0;
      },
      [&] {
        ASSERT_NE(gui::WaitForModal<CTradeSystemLoginDlg>(), nullptr);
        // The argument forces the close, so a handler cannot veto it.
        top->Close(true);
      });
  EXPECT_TRUE(gui::RunUntil([&] { return !top && !frame; }));
  // Both windows are gone already. With the pointers null, TearDown leaves them alone.
  top_ = nullptr;
  frame_ = nullptr;
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
}

// Against the trade-hub stand-in: one order as the hub reports it, through
// the client's reader thread to the tabs.
TEST_F(TradeSystemFrameTest, AnOrderMovesThroughTheTabsAsTheHubReportsIt) {
  // The fixture's window uses made-up callbacks; this test needs one whose accounts and orders
  // come from the connected client.
  Close();
  const auto hub = StartHub("alice", {"A123"});
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  // Connect() returning an empty text means the logon went through, but the accounts come in
  // afterwards on the reader thread, so they are waited for.
  ASSERT_TRUE(gui::RunUntil([&] { return !client_->GetAccounts().empty(); }));
  TradeViewClient views = TradeViewClient::Default();
  views.accounts = [this] { return client_->GetAccounts(); };
  views.find_order = [this](const std::string& id, const std::string& desc) {
    return client_->FindOrder(id, desc);
  };
  frame_ = new CTradeSystemFrame(*client_, views);
  ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(1200, 700), 0));
  const auto rows = [&](std::size_t tab) {
    return Tabs().GetViews()[tab]->GetGrid().GetControl()->GetRecordCount();
  };
  const auto status_in = [&](std::size_t tab) {
    std::string status;
    Tabs().GetViews()[tab]->TopRowCaption(0, kColStatus, status);
    return status;
  };

  TradeOrderRequest order;
  order.account = "A123";
  order.quantity = "3";
  order.order_type_code = "2";
  order.price = "1580";
  order.side_code = "1";
  order.symbol = "FKLI";
  order.security_desc = "FKLI 0327";
  order.time_in_force_text = "Day";
  ASSERT_EQ(client_->PlaceOrder(order), "");
  // A new order is on "All" and "Active" at once. Waiting for both row counts together avoids
  // looking between two refreshes.
  ASSERT_TRUE(gui::RunUntil([&] { return rows(0) == 1 && rows(1) == 1; }));
  EXPECT_EQ(status_in(0), "New");
  EXPECT_EQ(rows(2), 0);
  const std::string id = frame_->GetOrders().at(0).cl_ord_id;

  // One of three is filled, so two are still open: the order joins "Partial/Filled" without
  // leaving "Active".
  ASSERT_TRUE(hub->fill(id, 1, "1580"));
  ASSERT_TRUE(gui::RunUntil([&] { return status_in(0) == "Partially Filled" && rows(2) == 1; }));
  EXPECT_EQ(rows(1), 1);  // still open
  EXPECT_EQ(status_in(2), "Partially Filled");

  const TradeOrder held = client_->FindOrder(id, "FKLI 0327");
  // The members are filled by position, so this list depends on the order of the fields in
  // TradeCancelRequest. The values come from the order as the client holds it, with the hub's
  // order id in it.
  TradeCancelRequest cancel{held.cl_ord_id, held.account,  held.order_id, "1",
                            held.symbol,    held.security_desc, held.security_type};
  ASSERT_EQ(client_->CancelOrder(cancel), "");
  ASSERT_TRUE(gui::RunUntil([&] { return status_in(0) == "Cancelled" && rows(3) == 1; }));
  EXPECT_EQ(rows(1), 0);
  // The order had a fill of one, yet its latest status alone places it: once cancelled it leaves
  // "Partial/Filled" as well as "Active".
  EXPECT_EQ(rows(2), 0);
  EXPECT_EQ(rows(0), 1);
  // The window for people to look at: the cancelled order on "All".
  top_->SendSizeEvent();
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->IsOrderListPending(); }));
  gui::Flush();
  EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*top_)), "");
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "trading_window").empty());
  // The window goes before the logout and the hub last, so neither the window nor the client is
  // left using something that has stopped.
  Close();
  client_->Logout();
  hub->stop();
}

// The user picks an entry of a "Search" bar box's list, as the toolkit
// reports it.
void Choose(CTradeSystemComboBox& box, const std::string& text) {
  const int item = box.Box()->FindString(wxString::FromUTF8(text), true);
  ASSERT_NE(item, wxNOT_FOUND) << text;
  box.Box()->SetSelection(item);
  wxCommandEvent event(wxEVT_COMBOBOX, box.Box()->GetId());
  event.SetInt(item);
  event.SetEventObject(box.Box());
  box.Box()->GetEventHandler()->ProcessEvent(event);
  gui::Flush();
}

TEST_F(TradeSystemFrameTest, AFilterFromTheSearchBarComesBackWithTheWindowAndAfterARestart) {
  // "Active" filtered by status, a user's tab by a client's name.
  frame_->AddUserTab("Mine");
  gui::Flush();
  // Looks the view up anew at each call, because closing and opening the window replaces all the
  // views. It may be used only while a window is open.
  const auto view = [&](std::size_t tab) { return Tabs().GetViews().at(tab); };
  Choose(*view(1)->GetFieldBox(), "Status");
  Choose(*view(1)->GetKeywordBox(), "Partially Filled");
  Choose(*view(4)->GetFieldBox(), "Client Name");
  view(4)->GetKeywordBox()->SetText("tan");
  // Typed text does not filter by itself until the search is applied; a pick from a list, as on
  // the tab above, does.
  view(4)->ApplySearch();
  // The first round keeps the client, the second replaces it. The second round also closes a
  // window whose filters were themselves read from the file, so a value lost between reading and
  // writing would show there.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "window closed and opened" : "program restarted");
    Close();
    const std::string check = "xmllint --noout '" + StoredFile().string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
    const std::string stored = Read(StoredFile());
    EXPECT_NE(stored.find("Partially Filled"), std::string::npos);
    if (round == 1) {
      // A new client as at the start of the program; the tabs come from the file.
      client_ = std::make_unique<CTradeSystemManager>(TradeHubTimings{}, Home() / "Log.txt");
    }
    Open();
    gui::Flush();
    ASSERT_EQ(Tabs().GetViews().size(), 5u);
    EXPECT_EQ(view(1)->GetFilter(), kFilterStatus);
    EXPECT_EQ(view(1)->GetKeyword(), "Partially Filled");
    EXPECT_EQ(view(1)->GetFieldBox()->GetText(), "Status");
    EXPECT_EQ(view(1)->GetKeywordBox()->GetText(), "Partially Filled");
    EXPECT_FALSE(view(1)->GetKeywordBox()->IsEditable());
    EXPECT_EQ(view(4)->GetFilter(), kFilterClientName);
    EXPECT_EQ(view(4)->GetKeyword(), "tan");
    EXPECT_EQ(view(4)->GetFieldBox()->GetText(), "Client Name");
    EXPECT_EQ(view(4)->GetKeywordBox()->GetText(), "tan");
    EXPECT_EQ(view(0)->GetFilter(), kFilterNone);
    // A tab without a filter shows "Client Name" with no keyword, so the text of the field box
    // alone does not tell that a filter is on.
    EXPECT_EQ(view(0)->GetFieldBox()->GetText(), "Client Name");
  }
}

// Against the trade-hub stand-in's day's book: the "Search" bar of "All"
// keeps the orders of one status.
TEST_F(TradeSystemFrameTest, TheSearchBarOverTheHubsOrders) {
  Close();
  const auto hub = StartHub("demo", {"D1001", "D1002"}, true);
  ASSERT_EQ(client_->Connect("demo", "s3cret"), "");
  ASSERT_TRUE(gui::RunUntil([&] { return !client_->GetAccounts().empty(); }));
  TradeViewClient views = TradeViewClient::Default();
  views.accounts = [this] { return client_->GetAccounts(); };
  frame_ = new CTradeSystemFrame(*client_, views);
  ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(1200, 700), 0));
  top_->SendSizeEvent();
  const auto all = Tabs().GetViews().at(0);
  const auto rows = [&] { return all->GetGrid().GetControl()->GetRecordCount(); };
  ASSERT_TRUE(gui::RunUntil([&] { return rows() == 10; })) << rows();
  Choose(*all->GetFieldBox(), "Status");
  Choose(*all->GetKeywordBox(), "Partially Filled");
  ASSERT_EQ(rows(), 1);
  std::string status;
  ASSERT_TRUE(all->TopRowCaption(0, kColStatus, status));
  EXPECT_EQ(status, "Partially Filled");
  // Back to every order: "Client Name" with no keyword.
  Choose(*all->GetFieldBox(), "Client Name");
  // Changing the field also dropped the status keyword; had "Partially Filled" stayed as a
  // client's name, the list would not be back to ten rows.
  EXPECT_EQ(rows(), 10);
  // Then the orders of the second account's client, typed and applied with Enter.
  all->GetKeywordBox()->Box()->SetValue("D1002");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, all->GetKeywordBox()->Box()->GetId());
  enter.SetEventObject(all->GetKeywordBox()->Box());
  all->GetKeywordBox()->Box()->GetEventHandler()->ProcessEvent(enter);
  gui::Flush();
  EXPECT_EQ(all->GetKeyword(), "D1002");
  // The bounds only say that the name matched some orders and not all, without tying the test to
  // how the demo book is split between the two accounts.
  EXPECT_GT(rows(), 0);
  EXPECT_LT(rows(), 10);
  top_->SendSizeEvent();
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->IsOrderListPending(); }));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "order_search_bar").empty());
  Close();
  client_->Logout();
  hub->stop();
}

// "Client Portfolio" on the toolbar, against the stand-in's demo accounts:
// one dialog, on the client of the focused order, made again by nothing.
TEST_F(TradeSystemFrameTest, ClientPortfolioOpensOneDialogOnTheFocusedOrdersClient) {
  Close();
  const auto hub = StartHub("demo", {"D1001", "D1002"}, true);
  ASSERT_EQ(client_->Connect("demo", "s3cret"), "");
  // Waits for both accounts, not just the first, so that the dialog's client list is complete when
  // it opens.
  ASSERT_TRUE(gui::RunUntil([&] { return client_->GetAccounts().size() == 2; }));
  TradeViewClient views = TradeViewClient::Default();
  views.accounts = [this] { return client_->GetAccounts(); };
  frame_ = new CTradeSystemFrame(*client_, views);
  ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(1200, 700), 0));
  kit::CommandBars& bars = *frame_->GetCommandBars();
  ASSERT_NE(bars.FindButton(CTradeSystemFrame::kClientPortfolio), nullptr);
  EXPECT_EQ(bars.GetButtonText(CTradeSystemFrame::kClientPortfolio), "Client Portfolio");
  const auto all = Tabs().GetViews().at(0);
  kit::ReportControl& grid = *all->GetGrid().GetControl();
  ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRecordCount() == 10; }));
  // The focused order is one of the first account's.
  int row = 0;
  std::string account;
  // A row number and a record's index can differ, so the caption is asked for by the record's
  // index while the focus is set by row. If no row matches, row ends equal to the row count and
  // the check below fails.
  for (; row < grid.GetRowCount(); ++row) {
    if (all->TopRowCaption(grid.GetRowRecord(row)->GetIndex(), kColAccountId, account) &&
        account == "D1001")
      break;
  }
  ASSERT_LT(row, grid.GetRowCount());
  grid.SetFocusedRow(row);
  // Sends the command as a menu event to the window. It returns at once, since the dialog is not
  // modal, and the test can go on working with it.
  const auto press = [&] {
    wxCommandEvent click(wxEVT_MENU, CTradeSystemFrame::kClientPortfolio);
    click.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(click);
  };
  press();
  CTradeSystemPortfolioDlg* dialog = frame_->GetPortfolioDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->GetClientBox()->GetValue(), "D1001 - Client D1001");
  // The dialog shows at once, but its amount and positions come from the hub later: the amount,
  // one closed and two active positions are waited for together.
  ASSERT_TRUE(gui::RunUntil([&] {
    return dialog->GetAmountText(4026) == "250,000.00" && dialog->GetClosedModel().row_count() == 1 &&
           dialog->GetActiveModel().row_count() == 2;
  }));
  // Closed and asked for again: the same dialog comes back.
  dialog->Close();
  gui::Flush();
  EXPECT_FALSE(dialog->IsShown());
  press();
  EXPECT_EQ(frame_->GetPortfolioDialog(), dialog);
  EXPECT_TRUE(dialog->IsShown());
  Close();
  client_->Logout();
  hub->stop();
}

// Against the trade-hub stand-in: "Revise" and "Cancel" of the toolbar and
// of the order list's row menu open their dialog on the focused order, and
// what the dialog sends reaches the hub and comes back as the order's status.
TEST_F(TradeSystemFrameTest, ReviseAndCancelFromTheWindowReachTheHub) {
  Close();
  const auto hub = StartHub("alice", {"A123"});
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  ASSERT_TRUE(gui::RunUntil([&] { return !client_->GetAccounts().empty(); }));
  // Nothing below answers a confirmation box; one coming up after OK would leave the test stuck in
  // it.
  client_->SetHideOrderConfirmation(true);
  frame_ = new CTradeSystemFrame(*client_, TradeViewClient::For(*client_));
  ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(1200, 700), 0));
  top_->SendSizeEvent();

  enum class From { kToolBar, kRowMenu };
  struct Case {
    const char* name;
    From from;
    bool revise;
    const char* picture;  // empty: none
  };
  const Case cases[] = {
      {"toolbar Revise", From::kToolBar, true, "order_dialog_replace_from_window"},
      {"toolbar Cancel", From::kToolBar, false, "order_dialog_cancel_from_window"},
      {"row menu Revise Order", From::kRowMenu, true, ""},
      {"row menu Cancel Order", From::kRowMenu, false, ""},
  };
  // One resting order per case, each at its own price; the orders between
  // them stay as they were.
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TradeOrderRequest order;
    order.account = "A123";
    order.quantity = "3";
    order.order_type_code = "2";
    // The prices run 1580, 1581, 1582 and 1583.
    order.price = std::to_string(1580 + i);
    order.side_code = "1";
    order.symbol = "FKLI";
    order.security_desc = "FKLI 0327";
    order.time_in_force_text = "Day";
    ASSERT_EQ(client_->PlaceOrder(order), "");
    // Each order must have reached the window before the next is placed, so that back() is the one
    // just sent and ids[i] belongs to cases[i].
    ASSERT_TRUE(gui::RunUntil([&] { return frame_->GetOrders().size() == i + 1; }));
    ids.push_back(frame_->GetOrders().back().cl_ord_id);
  }
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->IsOrderListPending(); }));
  CTradeSystemView& view = *Tabs().GetViews()[0];
  kit::ReportControl& grid = *view.GetGrid().GetControl();
  ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRecordCount() == 4; }));
  // Finds the row by transaction id, because newer orders stand above older ones and the case's
  // index is not its row. Gives -1 when the id is not shown.
  const auto row_of = [&](const std::string& id) {
    std::string shown;
    for (int row = 0; row < grid.GetRecordCount(); ++row) {
      if (view.TopRowCaption(row, kColTransactionId, shown) && shown == id) return row;
    }
    return -1;
  };
  const auto status_of = [&](const std::string& id) {
    std::string status;
    view.TopRowCaption(row_of(id), kColStatus, status);
    return status;
  };
  wxAuiToolBar* bar = frame_->GetCommandBars()->GetToolBar(CTradeSystemFrame::kToolBar);
  ASSERT_NE(bar, nullptr);

  // Each pass uses up its own order: afterwards it is "Replaced" or "Cancelled" and would fail the
  // check for "New" that opens a pass.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string& id = ids[i];
    const int row = row_of(id);
    ASSERT_GE(row, 0);
    ASSERT_EQ(status_of(id), "New");
    grid.SetFocusedRow(row);
    grid.SelectRows({row});
    // A focused "New" order: both tools on.
    bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_TRUE(bar->GetToolEnabled(CTradeSystemFrame::kRevise));
    EXPECT_TRUE(bar->GetToolEnabled(CTradeSystemFrame::kCancelSelected));
    // The message type the hub records: G for a replace, F for a cancel, as in FIX.
    const char* type = c.revise ? "G" : "F";
    const auto bodies = [&] {
      std::vector<std::string> out;
      for (const auto& request : hub->received()) {
        if (request.type == type) out.push_back(request.body);
      }
      return out;
    };
    // The hub keeps the requests of earlier cases too. The row menu's revise starts with one G
    // from the toolbar's revise, so it waits for two.
    const std::size_t before = bodies().size();
    // A failed ASSERT inside the function that handles the dialog leaves only that function. This
    // flag lets the test itself stop when the dialog never came.
    bool opened = false;
    gui::RunModal(
        [&] {
          if (c.from == From::kToolBar) {
            // As the toolbar sends its command.
            wxCommandEvent command(wxEVT_MENU, c.revise ? CTradeSystemFrame::kRevise
                                                        : CTradeSystemFrame::kCancelSelected);
            command.SetEventObject(bar);
            frame_->GetEventHandler()->ProcessEvent(command);
          } else {
            const int wanted = c.revise ? CTradeSystemView::kReviseOrder
                                        : CTradeSystemView::kCancelOrder;
            bool offered = false;
            // The command is sent straight to the view below, so the menu is checked first: a user
            // could only choose an entry that is there and enabled.
            for (const widget::MenuEntry& entry : view.MakeRowMenu(row))
              offered = offered || (entry.id == wanted && entry.enabled);
            EXPECT_TRUE(offered);
            view.OnRowMenuCommand(wanted);
          }
          return 0;
        },
        [&] {
          wxDialog* dialog = nullptr;
          if (c.revise) {
            dialog = gui::WaitForModal<CTradeSystemReplaceOrderDlg>();
          } else {
            dialog = gui::WaitForModal<CTradeSystemCancelOrderDlg>();
          }
          ASSERT_NE(dialog, nullptr);
          opened = true;
          if (c.revise) {
            // The focused order's quantity, ready to change.
            auto* quantity = static_cast<wxTextCtrl*>(dialog->FindWindow(4002));
            ASSERT_NE(quantity, nullptr);
            EXPECT_EQ(quantity->GetValue(), "3");
            // ChangeValue() sends no text event, unlike SetValue(); the dialog has to read the box
            // when OK is pressed.
            quantity->ChangeValue("5");
          } else {
            auto* shown = dialog->FindWindow(CTradeSystemCancelOrderDlg::kTransactionId);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->GetLabel().utf8_string(), id);
            // The whole id shows, within the dialog.
            gui::Flush();
            EXPECT_GE(shown->GetSize().GetWidth(), shown->GetTextExtent(shown->GetLabel()).GetWidth());
            EXPECT_TRUE(dialog->GetClientRect().Contains(shown->GetRect()));
          }
          if (*c.picture != '\0') {
            gui::Flush();
            EXPECT_FALSE(gui::SaveScreenshot(*dialog, c.picture).empty());
          }
          wxWindow* ok = dialog->FindWindow(wxID_OK);
          ASSERT_NE(ok, nullptr);
          wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
          click.SetEventObject(ok);
          ok->GetEventHandler()->ProcessEvent(click);
        });
    ASSERT_TRUE(opened);
    ASSERT_TRUE(hub->wait_for_requests(type, before + 1, std::chrono::milliseconds(3000)));
    // One request, naming the focused order.
    const std::vector<std::string> sent = bodies();
    ASSERT_EQ(sent.size(), before + 1);
    // rfind with position 0 tests for a beginning. The separator after the id keeps it from
    // matching a longer id that starts the same way.
    EXPECT_EQ(sent.back().rfind("11=" + id + "|", 0), 0u) << sent.back();
    if (c.revise) {
      // The separators on both sides matter: without the last one, a quantity of 50 would pass as
      // 5.
      EXPECT_NE(sent.back().find("|38=5|"), std::string::npos) << sent.back();
    }
    const char* status = c.revise ? "Replaced" : "Cancelled";
    // The row is still found under the id the order had before the request, for a replace as well
    // as for a cancel.
    EXPECT_TRUE(gui::RunUntil([&] { return status_of(id) == status; })) << status_of(id);
  }
  Close();
  client_->Logout();
  hub->stop();
}

// The hub behind the fault proxy after the logon: cut, or silent past the
// heartbeat's answer limit. The window says so in its status line and greys
// the order commands; once the proxy passes again, a logon brings the orders
// back and clears it.
TEST_F(TradeSystemFrameTest, ALostHubConnectionIsShownAndALogonClearsIt) {
  Close();
  peers::TradeHubOptions options;
  options.pass_phrase = "ABCDEFGHIJ0123456789";
  options.heartbeat_interval = std::chrono::milliseconds(50);
  peers::TradeHub hub(options);
  hub.add_user("alice", "s3cret", {"A123"});
  hub.start();
  // Port 0 lets the system choose a free port to listen on, so the proxy's port is read only after
  // start().
  peers::FaultProxy proxy({0, hub.port()});
  proxy.start();
  TradeHubTimings timings;
  // Much longer than the heartbeat's limit, so that in the silent case it is the unanswered
  // heartbeat that ends the connection. The client beats every 100 ms and gives up after 500 ms
  // without an answer.
  timings.io_timeout = std::chrono::seconds(60);
  timings.heartbeat_interval = std::chrono::milliseconds(100);
  timings.heartbeat_answer_limit = std::chrono::milliseconds(500);
  client_ = std::make_unique<CTradeSystemManager>(timings, Home() / "Log.txt");
  client_->SetPassPhrase(options.pass_phrase);
  // The client is given the proxy's port instead of the hub's, so the connection can be broken
  // while the hub itself keeps running.
  client_->SetHubAddress("127.0.0.1:" + std::to_string(proxy.port()));
  frame_ = new CTradeSystemFrame(*client_, TradeViewClient::For(*client_));
  ASSERT_TRUE(frame_->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(1200, 700), 0));
  top_->SendSizeEvent();
  wxAuiToolBar* bar = frame_->GetCommandBars()->GetToolBar(CTradeSystemFrame::kToolBar);
  ASSERT_NE(bar, nullptr);

  // Both passes use one window: the second logon must clear what the cut left behind before the
  // silent case starts.
  for (const peers::FaultMode mode : {peers::FaultMode::Cut, peers::FaultMode::Silent}) {
    SCOPED_TRACE(mode == peers::FaultMode::Cut ? "cut" : "silent");
    ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
    // The logon is reported on the reader thread and reaches the window later, so the lost state
    // may outlast Connect() by a moment.
    ASSERT_TRUE(gui::RunUntil([&] { return !frame_->IsHubLost(); }));
    bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_TRUE(bar->GetToolEnabled(CTradeSystemFrame::kAddOrder));
    EXPECT_EQ(frame_->HubLostStatus(), "");

    proxy.set_mode(mode);
    ASSERT_TRUE(gui::RunUntil([&] { return frame_->IsHubLost(); }));
    EXPECT_TRUE(frame_->HubLostStatus().starts_with(CTradeSystemFrame::kHubLostText))
        << frame_->HubLostStatus();
    // Only silence is found out through the heartbeat, so only then must the reason in the status
    // line name it.
    if (mode == peers::FaultMode::Silent) {
      EXPECT_NE(frame_->HubLostStatus().find("heartbeat"), std::string::npos);
    }
    auto* status = dynamic_cast<wxPanel*>(wxWindow::FindWindowByName("trade hub status", frame_));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsShown());
    bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    for (int command : {CTradeSystemFrame::kAddOrder, CTradeSystemFrame::kRevise,
                        CTradeSystemFrame::kChangePassword}) {
      EXPECT_FALSE(bar->GetToolEnabled(command)) << command;
    }
    // Asked by an event and not through the tool, which stays enabled for its arrow and would not
    // show the difference.
    wxUpdateUIEvent cancel(CTradeSystemFrame::kCancelSelected);
    frame_->ProcessWindowEvent(cancel);
    EXPECT_FALSE(cancel.GetEnabled());
    // The proxy has to pass traffic again before the next Connect(), at the top of the loop or
    // after it.
    proxy.set_mode(peers::FaultMode::Pass);
  }
  ASSERT_EQ(client_->Connect("alice", "s3cret"), "");
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->IsHubLost(); }));
  // The status line is hidden, not deleted, so it is still found by its name.
  EXPECT_FALSE(wxWindow::FindWindowByName("trade hub status", frame_)->IsShown());
  Close();
  // The hub and the proxy are locals that end before TearDown runs, so the client, which talks to
  // them, is dropped here. The reset in TearDown then has nothing left to do.
  client_.reset();
  hub.stop();
}

}  // namespace
}  // namespace trading
