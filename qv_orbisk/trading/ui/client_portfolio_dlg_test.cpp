// The client portfolio dialog against the trade-hub stand-in, as the trading
// window opens it: the figures as shown, the columns of each grid, the
// replies of a refresh (one or two frames), a logon without client
// selection, and a refresh while logged out.
#include "qv_orbisk/trading/ui/client_portfolio_dlg.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <atomic>
#include <string>
#include <vector>

#include "kit/wx/report_control.h"
#include "qv_orbisk/trading/ui/trade_hub_dialog_fixture.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace trading {
namespace {

namespace gui = qv::testing::gui;

// Counts the trade logins asked for and answers each with Cancel.
class CancelledLoginUi : public TradeUserInterface {
 public:
  // False is the answer for a cancelled login, so no request that needs a session can go on from
  // here.
  bool RunLoginDialog() override {
    ++logins;
    return false;
  }
  void RunNewOrderDialog(const NewOrderDialogValues&) override {}
  bool AskErrorOkCancel(const std::string&) override { return false; }
  void ShowError(const std::string&, const std::string&) override {}
  void PostMainWindowCommand(int) override {}
  // Atomic, so the count stays right whichever thread asks for the login.
  std::atomic<int> logins{0};
};

// Each test logs on, opens the dialog over a frame and then pumps events with RunUntil(), because
// the hub's replies reach the dialog as posted events and cannot be there right after a call
// returns.
class ClientPortfolioTest : public TradeHubDialogTest {
 protected:
  // Keeps a shared reference in ui_ beside the one returned, so that a test can read the login
  // count later.
  std::shared_ptr<TradeUserInterface> MakeUserInterface() override {
    ui_ = std::make_shared<CancelledLoginUi>();
    return ui_;
  }
  // The three figures of A123 serve the formatting test: one has more decimals than are shown, one
  // needs thousands groups and one is no number at all.
  void AddUsers(peers::TradeHub& hub) override {
    hub.add_user("solo", "s3cret", {"S001"});
    // Figures of alice's first account as the hub sends them.
    hub.set_summary("A123", {{"5019", "0.1234567"}, {"5011", "1234567.891"}, {"5016", "margin?"}});
  }
  void SetUp() override {
    TradeHubDialogTest::SetUp();
    top_ = new wxFrame(nullptr, wxID_ANY, "Trading", wxDefaultPosition, wxSize(900, 500));
    top_->Show();
  }
  // Destroy() on a top-level window only schedules its deletion, so the flush carries out the
  // pending deletes before the base fixture takes its part down. The dialog holds a reference to
  // the client and must not outlive it.
  void TearDown() override {
    if (dialog_) dialog_->Destroy();
    top_->Destroy();
    gui::Flush();
    TradeHubDialogTest::TearDown();
  }

  // An empty text from Connect() means no error, not that the accounts are there: they come later
  // and are waited for. A failed ASSERT leaves only this helper, and the test itself goes on.
  void LogOn(const std::string& user = "alice") {
    ASSERT_EQ(client_->Connect(user, "s3cret"), "");
    ASSERT_TRUE(gui::RunUntil([&] { return !client_->GetAccounts().empty(); }));
  }
  // Made with new, because a modeless window is deleted through Destroy() and not by leaving a
  // scope.
  void Open() {
    dialog_ = new CTradeSystemPortfolioDlg(*client_);
    ASSERT_TRUE(dialog_->Create(top_));
    dialog_->Show();
  }
  // Places and fills orders so that the hub holds positions for them.
  void Trade(const std::string& account, const std::string& symbol, const std::string& side,
             long long quantity, const std::string& price) {
    // Side "1" buys and "2" sells, as the refresh test's averages show: FKLI with "1" at 1570
    // becomes the average buy, with "2" at 1580 the average sell.
    TradeOrderRequest order;
    order.account = account;
    order.quantity = std::to_string(quantity);
    order.order_type_code = "2";
    order.price = price;
    order.side_code = side;
    order.symbol = symbol;
    order.security_desc = symbol + " 0327";
    order.time_in_force_text = "Day";
    // A longer order list tells that the placed order has come back. Its id is then read from the
    // last entry, so orders must be placed one at a time.
    const std::size_t before = client_->GetOrders().size();
    ASSERT_EQ(client_->PlaceOrder(order), "");
    ASSERT_TRUE(gui::RunUntil([&] { return client_->GetOrders().size() > before; }));
    const std::string id = client_->GetOrders().back().cl_ord_id;
    ASSERT_TRUE(hub_->fill(id, quantity, price));
  }
  bool Replied() {
    return gui::RunUntil([&] {
      return !dialog_->GetAmountText(4026).empty() && hub_->wait_for_requests("O", 1, {});
    });
  }
  // Cell 1 holds the instrument's text, such as "FKLI 0327". std::get throws if the cell holds
  // another type, which fails the test.
  static std::vector<std::string> Instruments(const widget::ReportDataModel& model) {
    std::vector<std::string> out;
    for (const auto& row : model.rows()) out.push_back(std::get<std::string>(row[1]));
    return out;
  }

  std::shared_ptr<CancelledLoginUi> ui_;
  wxFrame* top_ = nullptr;
  // Null until Open(); TearDown() destroys it only if a test opened it.
  CTradeSystemPortfolioDlg* dialog_ = nullptr;
};

TEST_F(ClientPortfolioTest, FiguresShowWithTheirDecimalsAndGroups) {
  LogOn();
  Open();
  dialog_->SetClient("acc");  // no account id begins so: nothing asked
  gui::Flush();
  // The empty duration is zero: this looks at what has arrived so far without waiting for more.
  EXPECT_FALSE(hub_->wait_for_requests("S", 1, {}));
  dialog_->SetClient("A123");
  // The figure's text is empty until a summary is written, so a text here means the reply was
  // shown.
  ASSERT_TRUE(gui::RunUntil([&] { return !dialog_->GetAmountText(4026).empty(); }));
  // Six decimals round 0.1234567 up to 0.123457; two decimals cut 1234567.891 to 1,234,567.89.
  EXPECT_EQ(dialog_->GetAmountText(4034), "0.123457");
  EXPECT_EQ(dialog_->GetAmountText(4026), "1,234,567.89");
  // A figure that is no number shows as zero.
  EXPECT_EQ(dialog_->GetAmountText(4031), "0.00");
  // The computed ones of the stand-in: "5012" 200000, "5018" 800000.
  EXPECT_EQ(dialog_->GetAmountText(4028), "200,000.00");
  EXPECT_EQ(dialog_->GetAmountText(4033), "800,000.00");
  EXPECT_EQ(dialog_->GetAmountText(4037), "0.00");
}

// Both grids hold the same fifteen columns and differ in which of them are visible. A hidden
// column must therefore still be found by its caption before its visibility is checked.
TEST_F(ClientPortfolioTest, EachGridHidesTheOtherKindsColumns) {
  LogOn();
  Open();
  struct Case {
    const char* grid;
    widget::ReportCtrl& control;
    std::vector<std::string> hidden;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"active", dialog_->GetActiveGrid(), {"Avg Buy", "Avg Sell", "Realised P/L"},
       {"Product", "Open Short", "Avg Price", "LDP", "Unrealised P/L"}},
      {"closed", dialog_->GetClosedGrid(), {"Avg Price", "LDP", "Unrealised P/L"},
       {"Product", "Open Short", "Avg Buy", "Avg Sell", "Realised P/L"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    kit::ReportControl& grid = *c.control.GetControl();
    ASSERT_EQ(grid.GetColumnCount(), 15);
    // FindColumn() goes by item number, so the caption is searched over all fifteen; null means
    // that no column has it.
    const auto column = [&](const std::string& caption) -> const kit::ReportColumnInfo* {
      for (int item = 0; item < 15; ++item) {
        const kit::ReportColumnInfo* info = grid.FindColumn(item);
        if (info && info->caption == caption) return info;
      }
      return nullptr;
    };
    for (const std::string& caption : c.hidden) {
      ASSERT_NE(column(caption), nullptr) << caption;
      EXPECT_FALSE(column(caption)->visible) << caption;
    }
    for (const std::string& caption : c.shown) {
      ASSERT_NE(column(caption), nullptr) << caption;
      EXPECT_TRUE(column(caption)->visible) << caption;
    }
  }
  EXPECT_EQ(dialog_->GetTabs()->GetPageCount(), 2u);
  EXPECT_EQ(dialog_->GetTabs()->GetPageText(0), "Active");
  EXPECT_EQ(dialog_->GetTabs()->GetPageText(1), "Close");
}

TEST_F(ClientPortfolioTest, ARefreshShowsEachReplyOnceInOneFrameOrInTwo) {
  LogOn();
  // B456: two closed positions, one open.
  Trade("B456", "FKLI", "1", 2, "1570");
  // Selling the two bought closes the position with (1580 - 1570) x 2 = 20, the realised profit
  // checked below.
  Trade("B456", "FKLI", "2", 2, "1580");
  Trade("B456", "FCPO", "1", 1, "3900");
  Trade("B456", "FCPO", "2", 1, "3905");
  // Bought and never sold, so this one stays open with quantity 3.
  Trade("B456", "FGLD", "1", 3, "310");
  for (std::size_t per_frame : {0u, 1u}) {
    SCOPED_TRACE(per_frame == 0 ? "one frame" : "a frame for each position");
    hub_->set_records_per_frame(per_frame);
    // In the second round the first dialog has to go before Open() overwrites the pointer to it.
    if (dialog_) dialog_->Destroy();
    gui::Flush();
    Open();
    // Lower case on purpose: the choice of a client ignores case.
    dialog_->SetClient("b456");
    ASSERT_TRUE(gui::RunUntil([&] {
      return dialog_->GetClosedModel().row_count() == 2 && dialog_->GetActiveModel().row_count() == 1;
    }));
    // Whatever else comes in, the lists stay as the hub has them.
    gui::RunUntil([] { return false; }, std::chrono::milliseconds(200));
    // FCPO comes first although FKLI was traded first, so the last row used below is FKLI.
    EXPECT_EQ(Instruments(dialog_->GetClosedModel()),
              (std::vector<std::string>{"FCPO 0327", "FKLI 0327"}));
    EXPECT_EQ(Instruments(dialog_->GetActiveModel()), (std::vector<std::string>{"FGLD 0327"}));
    // Cell 2 is the open quantity as text, cell 9 the average price and cell 12 the last done
    // price, here the price of the only fill.
    const auto& open = dialog_->GetActiveModel().rows().front();
    EXPECT_EQ(std::get<std::string>(open[2]), "3");
    EXPECT_DOUBLE_EQ(std::get<double>(open[9]), 310);
    EXPECT_DOUBLE_EQ(std::get<double>(open[12]), 310);
    const auto& closed = dialog_->GetClosedModel().rows().back();
    EXPECT_DOUBLE_EQ(std::get<double>(closed[10]), 1570);
    EXPECT_DOUBLE_EQ(std::get<double>(closed[11]), 1580);
    EXPECT_DOUBLE_EQ(std::get<double>(closed[14]), 20);
    // Another refresh starts from empty grids.
    dialog_->OnRefresh();
    // OnRefresh() empties everything before it asks, and replies are posted, so nothing can fill
    // the grid again until events are pumped.
    EXPECT_EQ(dialog_->GetClosedModel().row_count(), 0u);
    EXPECT_EQ(dialog_->GetAmountText(4026), "");
    ASSERT_TRUE(gui::RunUntil([&] { return dialog_->GetClosedModel().row_count() == 2; }));
  }
}

TEST_F(ClientPortfolioTest, WithoutClientSelectionTheListIsOffYetSetClientChooses) {
  // Has to be set before LogOn(), since it is the answer the logon gets.
  hub_->set_logon_reply("3=1|4=N");
  LogOn();
  Open();
  EXPECT_FALSE(dialog_->GetClientBox()->IsEnabled());
  EXPECT_EQ(dialog_->GetClientBox()->GetValue(), "A123 - Client A123");
  dialog_->SetClient("B456 - client");
  EXPECT_EQ(dialog_->GetClientBox()->GetValue(), "B456 - Client B456");
  ASSERT_TRUE(hub_->wait_for_requests("O", 1, std::chrono::seconds(5)));
  for (const peers::TradeHubRequest& request : hub_->received()) {
    // Each summary request must name B456 and not A123, the client the box showed at first.
    if (request.type == "S") {
      EXPECT_NE(request.body.find("1=B456"), std::string::npos);
    }
  }
}

TEST_F(ClientPortfolioTest, ARefreshWhileLoggedOutAsksThreeTimesAndSendsNothingOnCancel) {
  LogOn();
  Open();
  dialog_->SetClient("A123");
  ASSERT_TRUE(gui::RunUntil([&] { return !dialog_->GetAmountText(4026).empty(); }));
  client_->Logout();
  const std::size_t requests = hub_->received().size();
  dialog_->OnRefresh();
  // Each of the refresh's three requests asks for a login of its own, and each gets Cancel.
  EXPECT_EQ(ui_->logins.load(), 3);
  EXPECT_EQ(dialog_->GetAmountText(4026), "");
  EXPECT_EQ(dialog_->GetActiveModel().row_count(), 0u);
  // A condition that is never true makes this a plain wait of 200 ms with events handled, time for
  // a wrongly sent request to arrive.
  gui::RunUntil([] { return false; }, std::chrono::milliseconds(200));
  std::size_t sent = 0;
  for (const peers::TradeHubRequest& request : hub_->received()) {
    if (request.type == "S" || request.type == "T" || request.type == "O") ++sent;
  }
  EXPECT_EQ(sent, 3u) << "only the refresh before the logout";
  EXPECT_GE(hub_->received().size(), requests);
}

TEST_F(ClientPortfolioTest, ATypedClientIsFoundByItsBeginningAndNoneSendsNothing) {
  LogOn();
  Open();
  struct Case {
    const char* typed;
    const char* chosen;  // empty: nothing sent
  };
  const Case cases[] = {{"b4", "B456 - Client B456"}, {"a123 - CL", "A123 - Client A123"},
                        {"C9", ""}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Requests add up over the cases, so each case waits for one "O" more than it found at its
    // start.
    std::size_t asked = 0;
    for (const peers::TradeHubRequest& request : hub_->received()) asked += request.type == "O";
    dialog_->GetClientBox()->SetValue(wxString::FromUTF8(c.typed));
    ASSERT_EQ(dialog_->GetClientBox()->GetSelection(), wxNOT_FOUND);
    dialog_->OnRefresh();
    if (*c.chosen == 0) {
      // That nothing is sent can only be seen by waiting a while, hence the short limit.
      EXPECT_FALSE(hub_->wait_for_requests("O", asked + 1, std::chrono::milliseconds(300)));
      EXPECT_EQ(dialog_->GetAmountText(4026), "");
      continue;
    }
    EXPECT_EQ(dialog_->GetClientBox()->GetValue(), c.chosen);
    ASSERT_TRUE(hub_->wait_for_requests("O", asked + 1, std::chrono::seconds(5)));
  }
}

TEST_F(ClientPortfolioTest, RefreshesWhileRepliesStreamInEndWithTheHubsLists) {
  LogOn();
  Trade("B456", "FKLI", "1", 2, "1570");
  Trade("B456", "FKLI", "2", 2, "1580");
  Trade("B456", "FGLD", "1", 3, "310");
  // Every position in a frame of its own, written in small pieces.
  hub_->set_records_per_frame(1);
  hub_->set_split(16);
  Open();
  dialog_->SetClient("B456");
  // Each round empties the grids while frames of earlier replies may still be coming in. In the
  // end each position must stand there once, neither doubled nor lost.
  for (int i = 0; i < 20; ++i) {
    dialog_->OnRefresh();
    gui::Flush();
  }
  // One refresh from SetClient() and twenty from the loop make 21.
  ASSERT_TRUE(hub_->wait_for_requests("O", 21, std::chrono::seconds(10)));
  ASSERT_TRUE(gui::RunUntil([&] {
    return dialog_->GetClosedModel().row_count() == 1 &&
           dialog_->GetActiveModel().row_count() == 1 && !dialog_->GetAmountText(4026).empty();
  }));
  EXPECT_EQ(Instruments(dialog_->GetClosedModel()), (std::vector<std::string>{"FKLI 0327"}));
  EXPECT_EQ(Instruments(dialog_->GetActiveModel()), (std::vector<std::string>{"FGLD 0327"}));
}

TEST_F(ClientPortfolioTest, TheDialogOnScreen) {
  hub_->add_demo_orders("alice");
  LogOn();
  Open();
  dialog_->SetClient("A123");
  ASSERT_TRUE(gui::RunUntil([&] {
    return !dialog_->GetAmountText(4026).empty() && dialog_->GetActiveModel().row_count() > 0 &&
           dialog_->GetClosedModel().row_count() > 0;
  }));
  // Lets the rows just written be painted before the picture is taken.
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*dialog_, "client_portfolio").empty());
}

}  // namespace
}  // namespace trading
