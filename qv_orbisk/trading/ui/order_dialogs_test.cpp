// The order dialogs on the display against the trade-hub stand-in: what each
// sends as the hub reads it, the confirmation and its hide check, the entry
// faults that keep the dialog open with nothing sent, a send the client
// refuses, and a refusal of the hub shown once.
#include "qv_orbisk/trading/ui/order_dialogs.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/trade_hub/trade_hub.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/trade_wire.h"
#include "qv_orbisk/trading/ui/trade_user_interface_wx.h"
#include "qv_orbisk/trading/ui/trade_dialog_label.h"
#include "qv_orbisk/trading/ui/trade_hub_dialog_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace trading {
namespace {

namespace gui = qv::testing::gui;
using Dlg = CTradeSystemNewOrderDlg;

// A user interface whose login gives up: a request made while logged out
// fails at once.
class NoLoginUi : public TradeUserInterface {
 public:
  bool RunLoginDialog() override { return false; }
  void RunNewOrderDialog(const NewOrderDialogValues&) override {}
  bool AskErrorOkCancel(const std::string&) override { return false; }
  void ShowError(const std::string&, const std::string&) override {}
  void PostMainWindowCommand(int) override {}
};

// Builds one FKLI future. `expiry` and `settlement` are what tell the test contracts apart,
// besides their names; open interest is the same for all of them.
OrderContract Fkli(std::string code, std::string short_name, std::int64_t expiry, double settlement) {
  OrderContract c;
  // Copies `code` before the move below empties it, so this line must stay ahead of full_name:
  // "FKLIM1" gives the code "FKLIM1.MD" and the full name "FKLIM1".
  c.code = code + ".MD";
  c.short_name = std::move(short_name);
  c.full_name = std::move(code);
  c.family = "FKLI";
  c.board = "FUT";
  c.sector = "FKLI";
  c.expiry_date = expiry;
  c.settlement_price = settlement;
  c.open_interest = 100;
  return c;
}

OrderContracts TestContracts() {
  // Static, so the two lambdas below can use it without a capture and the table still exists once
  // this function has returned. FKLI-CC shares short name and settlement price with FKLIH1, which
  // makes FKLIH1 its twin; FKLIM1 differs in both.
  static const std::vector<OrderContract> kMarket = {
      Fkli("FKLIM1", "FKLI 0621", 200, 1500), Fkli("FKLIH1", "FKLI 0321", 100, 1510),
      Fkli("FKLI-CC", "FKLI 0321", 0, 1510)};
  OrderContracts contracts;
  contracts.market = [] { return kMarket; };
  contracts.find = [](const std::string& code) {
    for (const auto& c : kMarket) {
      if (c.code == code) return c;
    }
    // An unknown code is no error: the caller gets a contract that carries that code and has
    // nothing else filled in.
    OrderContract none;
    none.code = code;
    return none;
  };
  return contracts;
}

// The tags of a body in their order ("11|1|38|...").
std::string TagsOf(const std::string& body) {
  // Each pass takes the text up to the next '=' as a tag, then jumps behind the next '|'. In
  // "38=3|40=2" the first '=' is at 2 and the bar at 4, so the second pass starts at 5 and the
  // result is "38|40". The bar is searched from the '=' on, so a second '=' inside a value starts
  // no tag.
  std::string tags;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t eq = body.find('=', pos);
    // A rest without '=' ends the walk and adds nothing; an empty body gives an empty text.
    if (eq == std::string::npos) break;
    if (!tags.empty()) tags += '|';
    tags += body.substr(pos, eq - pos);
    const std::size_t bar = body.find('|', eq);
    // The last field may come without a closing bar; the position then moves to the end and the
    // loop stops.
    pos = bar == std::string::npos ? body.size() : bar + 1;
  }
  return tags;
}

std::string ValueIn(const std::string& body, const std::string& tag) {
  // The bar in front keeps tag "1" from matching inside "11=", and the padded body lets the first
  // field match too. In "|11=CL-1|1=B456" the key "|1=" is found at 8 and the value starts at 11.
  const std::string key = "|" + tag + "=";
  const std::string padded = "|" + body;
  const std::size_t at = padded.find(key);
  // A marker instead of an empty text, so that a missing field can be told from a field with an
  // empty value.
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + key.size();
  // For the last field find() returns npos; the length is then huge and substr cuts it at the end
  // of the body.
  return padded.substr(start, padded.find('|', start) - start);
}

void Type(wxWindow& dialog, int id, const std::string& text) {
  // ChangeValue sends no text event, so the dialog sees the entry only when it reads the box, as
  // it does on a press. The id must belong to a text control of the dialog; nothing here checks
  // it.
  static_cast<wxTextCtrl*>(dialog.FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
}

void Press(wxWindow& dialog, int id) {
  wxWindow* button = dialog.FindWindow(id);
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  // The handlers run inside this call. A message box or a modal dialog they raise has to be
  // answered before Press returns, so a capture must be set up beforehand.
  button->GetEventHandler()->ProcessEvent(click);
}

void ChooseOrderType(wxWindow& dialog, int key) {
  // The radio buttons have consecutive ids from kFirstOrderType: key 1 is 4006, key 3 is 4008.
  auto* radio = static_cast<wxRadioButton*>(dialog.FindWindow(Dlg::kFirstOrderType + key));
  radio->SetValue(true);
  // SetValue raises no event, so the event a user's click would cause is sent by hand; the dialog
  // shows and hides its price boxes in answer to it.
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  radio->GetEventHandler()->ProcessEvent(event);
}

bool Shown(wxWindow& dialog, int id) { return dialog.FindWindow(id)->IsShown(); }

// Pixels of a strong red or green on the window as the display shows it.
int ColourCount(wxWindow& window, bool red) {
  // The window is marked for repaint, painted at once and the display given time to follow before
  // the pixels are read; otherwise the picture could hold an older state. The window must be on
  // the screen, since the screen is read and not the control.
  window.Refresh();
  window.Update();
  gui::Flush();
  const wxImage picture = kit::ReadScreenArea(window.GetScreenRect());
  int count = 0;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
      // White, grey and black count for neither colour: white fails the upper limits, black the
      // lower ones. (200, 0, 0) counts as red and (0, 128, 0) as green.
      if (red ? (r > 160 && g < 90 && b < 90) : (g > 90 && r < 60 && b < 60)) ++count;
    }
  }
  return count;
}

// Drives the dialogs through their own controls and then reads what the hub received. The usual
// order is log on, switch confirmations off, open, type, press, wait for the request; a test that
// leaves out a step does so on purpose.
class OrderDialogsTest : public TradeHubDialogTest {
 protected:
  std::shared_ptr<TradeUserInterface> MakeUserInterface() override {
    return std::make_shared<NoLoginUi>();
  }
  // bob has the single account C789, which the test without client selection expects in tag 1.
  void AddUsers(peers::TradeHub& hub) override { hub.add_user("bob", "b0b", {"C789"}); }

  void LogOn(const std::string& user = "alice", const std::string& password = "s3cret") {
    ASSERT_EQ(client_->Connect(user, password), "");
    // Connect returns before the accounts are there. A dialog opened too early would have no
    // client to choose, and its order would stop at the client check.
    ASSERT_TRUE(qv::testing::WaitUntil([&] { return !client_->GetAccounts().empty(); }));
  }

  // A new-order dialog on the display, not modal, so that the test drives it.
  std::unique_ptr<Dlg, void (*)(Dlg*)> OpenNewOrder(NewOrderDialogValues values) {
    // Destroy instead of delete: wxWidgets removes a top-level window later, from its event loop,
    // once events still waiting for it are done.
    std::unique_ptr<Dlg, void (*)(Dlg*)> dialog(new Dlg(*client_, std::move(values), TestContracts()),
                                                [](Dlg* d) { d->Destroy(); });
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(dialog->Create(nullptr));
    EXPECT_TRUE(gui::ShowAndWait(*dialog));
    return dialog;
  }

  std::vector<std::string> Bodies(const std::string& type) const {
    std::vector<std::string> bodies;
    // The bodies keep the order of hub_->received(). Wait for the request before taking front(),
    // which is undefined on an empty list.
    for (const auto& request : hub_->received()) {
      if (request.type == type) bodies.push_back(request.body);
    }
    return bodies;
  }

  bool WaitForRequests(const std::string& type, std::size_t count) {
    // `count` is the total of this type since the hub started, not the number of new ones: a
    // second order of the same test waits for 2.
    return hub_->wait_for_requests(type, count, std::chrono::milliseconds(3000));
  }

  // A resting limit order of alice's, known to the client after the logon.
  TradeOrder RestingOrder(const std::string& type = "2") {
    peers::TradeHubOrder order;
    order.user_id = "alice";
    order.account = "A123";
    order.cl_ord_id = "CL-1";
    order.symbol = "FKLI";
    order.security_id = "FKLIM1.MD";
    order.security_desc = "FKLIM1";
    // Side "2" is a sell, so the replace dialog's title is counted in red and tag 54 of the
    // replacement and the cancel is "2".
    order.side = "2";
    order.type = type;
    order.time_in_force = "0";
    order.price = "1500";
    order.quantity = 3;
    order.status = "0";
    // The hub must hold the order before the logon below, after which the client is expected to
    // list it.
    hub_->add_order(order);
    LogOn();
    EXPECT_TRUE(qv::testing::WaitUntil([&] { return !client_->GetOrders().empty(); }));
    // Looked up by client order id and the bare contract name, the security_desc "FKLIM1", not the
    // "FKLIM1.MD" of security_id.
    return client_->FindOrder("CL-1", "FKLIM1");
  }

};

TEST_F(OrderDialogsTest, ANewOrderArrivesWithItsFieldsInOrder) {
  LogOn();
  // With confirmations on, the press below would open a modal dialog that nobody answers, and the
  // test would hang.
  client_->SetHideOrderConfirmation(true);
  // The empty side leaves both the Buy and the Sell button on the dialog; the last value, 1, is
  // the key of a limit order.
  auto dialog = OpenNewOrder({"B456", "", "", 0, 0, 1});
  // The continuous contract's twin is chosen; the typed client begins an account.
  EXPECT_EQ(dialog->ContractBox().GetText(), "FKLI Mar 21");
  EXPECT_EQ(dialog->ClientBox().GetText(), "B456 - Client B456");
  Type(*dialog, Dlg::kQuantityBox, "3");
  Type(*dialog, Dlg::kLimitPriceBox, "1,505.50");
  Press(*dialog, Dlg::kSellButton);
  ASSERT_TRUE(WaitForRequests("D", 1));
  const std::string body = Bodies("D").front();
  // The whole list is compared, so a field added, dropped or moved fails here. A limit order
  // carries its price in 44 and has neither a stop price (99) nor an expiry date (432).
  EXPECT_EQ(TagsOf(body), "11|1|38|40|54|55|59|60|44|107|167|207|5009|5010");
  EXPECT_EQ(ValueIn(body, "1"), "B456");
  EXPECT_EQ(ValueIn(body, "38"), "3");
  // The dialog's type key 1 goes out as 40=2, the wire's code for a limit order.
  EXPECT_EQ(ValueIn(body, "40"), "2");
  // The typed "1,505.50" loses its grouping comma and its last zero on the way to the wire.
  EXPECT_EQ(ValueIn(body, "44"), "1505.5");
  EXPECT_EQ(ValueIn(body, "54"), "2");
  EXPECT_EQ(ValueIn(body, "107"), "FKLIH1");
  EXPECT_FALSE(dialog->IsShown());
}

TEST_F(OrderDialogsTest, GoodTillDateCarriesThePickersDate) {
  LogOn();
  client_->SetHideOrderConfirmation(true);
  auto dialog = OpenNewOrder({"", "", "Buy", 0, 0, 2});
  EXPECT_FALSE(Shown(*dialog, Dlg::kExpiryPicker));
  auto* times = static_cast<wxComboBox*>(dialog->FindWindow(Dlg::kTimeInForceBox));
  times->SetSelection(2);
  // SetSelection raises no event, so the change is announced by hand; the picker appears only in
  // answer to it.
  wxCommandEvent changed(wxEVT_COMBOBOX, Dlg::kTimeInForceBox);
  changed.SetEventObject(times);
  times->GetEventHandler()->ProcessEvent(changed);
  EXPECT_TRUE(Shown(*dialog, Dlg::kExpiryPicker));
  dialog->ExpiryField().SetDate({2021, 3, 5});
  EXPECT_EQ(dialog->ExpiryField().ShownText(), "05-03-2021");
  // A stop order: the stop price only.
  EXPECT_FALSE(Shown(*dialog, Dlg::kLimitPriceBox));
  EXPECT_TRUE(Shown(*dialog, Dlg::kStopPriceBox));
  Type(*dialog, Dlg::kStopPriceBox, "1490");
  Press(*dialog, Dlg::kSideButton);
  ASSERT_TRUE(WaitForRequests("D", 1));
  const std::string body = Bodies("D").front();
  // The same day in two forms: the field shows 05-03-2021, day first, while the wire takes the
  // year first.
  EXPECT_EQ(ValueIn(body, "432"), "20210305");
  EXPECT_EQ(ValueIn(body, "99"), "1490");
  EXPECT_EQ(ValueIn(body, "54"), "1");
  EXPECT_EQ(ValueIn(body, "44"), "<none>");
}

TEST_F(OrderDialogsTest, SidesColourTheirButtons) {
  LogOn();
  struct Case {
    const char* side;
    const char* picture;
  };
  for (const Case& c : {Case{"Sell", "order_dialog_new_sell"}, Case{"Buy", "order_dialog_new_buy"},
                        Case{"", "order_dialog_new"}}) {
    SCOPED_TRACE(c.side);
    auto dialog = OpenNewOrder({"", "", c.side, 0, 0, 1});
    // A std::string, so that the comparisons below compare the text and not two pointers.
    const std::string side = c.side;
    EXPECT_EQ(Shown(*dialog, Dlg::kSideButton), !side.empty());
    EXPECT_EQ(Shown(*dialog, Dlg::kBuyButton), side.empty());
    EXPECT_EQ(Shown(*dialog, Dlg::kSellButton), side.empty());
    if (side.empty()) {
      EXPECT_GT(ColourCount(*dialog->FindWindow(Dlg::kBuyButton), false), 5);
      EXPECT_GT(ColourCount(*dialog->FindWindow(Dlg::kSellButton), true), 5);
    } else {
      wxWindow& button = *dialog->FindWindow(Dlg::kSideButton);
      // For "Sell" this counts red and the next line green; for "Buy" it is the other way round,
      // so a button painted in the wrong colour fails both.
      EXPECT_GT(ColourCount(button, side == "Sell"), 5);
      EXPECT_EQ(ColourCount(button, side != "Sell"), 0);
    }
    EXPECT_FALSE(gui::SaveScreenshot(*dialog, c.picture).empty());
  }
}

TEST_F(OrderDialogsTest, EntryFaultsKeepTheDialogAndSendNothing) {
  LogOn();
  client_->SetHideOrderConfirmation(true);
  struct Case {
    const char* name;
    int order_type;
    std::string quantity, price, stop;
    std::string shown;  // the first box's text
  };
  const Case cases[] = {
      {"half a contract", 1, "2.5", "10", "0", "Invalid quantity!"},
      {"no number", 1, "ten", "10", "0", "Invalid quantity!"},
      {"minus one", 1, "-1", "10", "0", "Invalid quantity!"},
      {"stop limit 10 and 0", 3, "1", "10", "0", "Invalid stop price!"},
      {"stop limit 0 first says the price", 3, "1", "0", "0", "Invalid price!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each row, since the one before stays open with its faulty entries.
    auto dialog = OpenNewOrder({"", "", "Buy", 0, 0, 1});
    ChooseOrderType(*dialog, c.order_type);
    EXPECT_EQ(Shown(*dialog, Dlg::kStopPriceBox), c.order_type == 3);
    Type(*dialog, Dlg::kQuantityBox, c.quantity);
    Type(*dialog, Dlg::kLimitPriceBox, c.price);
    Type(*dialog, Dlg::kStopPriceBox, c.stop);
    // Stands in for the user and answers OK. It must exist before the press, and its scope is one
    // row, so the count starts again at zero.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Press(*dialog, Dlg::kSideButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.shown);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_TRUE(dialog->IsShown());
    // The entry stays as typed, even "ten", so that the user can correct it.
    EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->FindWindow(Dlg::kQuantityBox))->GetValue(),
              c.quantity);
  }
  // A price box that holds no number: its own box, and nothing after it.
  auto dialog = OpenNewOrder({"", "", "Buy", 0, 0, 1});
  Type(*dialog, Dlg::kLimitPriceBox, "abc");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Press(*dialog, Dlg::kSideButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text, kInvalidPrice);
  }
  // A typed client that begins no account.
  dialog->ClientBox().Box()->SetValue("Z9");
  Type(*dialog, Dlg::kLimitPriceBox, "1500");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Press(*dialog, Dlg::kSideButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kInvalidClient);
  }
  EXPECT_TRUE(dialog->IsShown());
  gui::Flush();
  EXPECT_TRUE(Bodies("D").empty());
}

// A fat finger: the price off FKLI's tick of 0.5 and the quantity past the
// trading options' limit are refused at their field (the note under the
// entries and the box name what would do, the field takes the focus), and an
// order worth more than the second limit goes only when asked again.
TEST_F(OrderDialogsTest, AFatFingerIsRefusedAtItsFieldAndABigOrderAskedAgain) {
  LogOn();
  client_->SetHideOrderConfirmation(true);
  auto dialog = OpenNewOrder({"", "", "Buy", 0, 0, 1});
  // The note for entry faults has the id 4046 and is not kPriceNote, which is 4041.
  auto* note = static_cast<wxStaticText*>(dialog->FindWindow(4046));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->IsShown());
  // 1,580.37 divided by 0.5 is 3,160.74, so the neighbours are 3,160 and 3,161 ticks: 1,580.00 and
  // 1,580.50.
  const std::string off_tick =
      "Invalid price! 1,580.37 is off the tick of 0.5; the nearest valid prices are 1,580.00 and "
      "1,580.50.";
  Type(*dialog, Dlg::kLimitPriceBox, "1580.37");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Press(*dialog, Dlg::kSideButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, off_tick);
  }
  EXPECT_TRUE(note->IsShown());
  EXPECT_EQ(shown_text(*note), off_tick);
  EXPECT_EQ(wxWindow::FindFocus(), dialog->FindWindow(Dlg::kLimitPriceBox));

  // The price is put right first, which leaves the quantity as the only fault.
  Type(*dialog, Dlg::kLimitPriceBox, "1580.50");
  Type(*dialog, Dlg::kQuantityBox, "99999999");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Press(*dialog, Dlg::kSideButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Invalid quantity! An order holds at most 10,000 lots (the trading options' limit).");
  }
  EXPECT_EQ(wxWindow::FindFocus(), dialog->FindWindow(Dlg::kQuantityBox));
  // The spin counts no further than the limit either.
  auto* spin = static_cast<wxSpinButton*>(dialog->FindWindow(Dlg::kQuantitySpin));
  EXPECT_EQ(spin->GetMax(), 10000);

  // 700 lots at 1,580.50: 1,106,350.00, above the 1,000,000.00 the options ask again for.
  Type(*dialog, Dlg::kQuantityBox, "700");
  {
    // The answer No must leave the dialog open with nothing sent; the same press is then repeated
    // below with Yes.
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    Press(*dialog, Dlg::kSideButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "The order's value is 1,106,350.00, above the 1,000,000.00 set in the trading "
              "options. Send it all the same?");
    EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  }
  // The value question belongs to no field, so the note of the earlier fault is gone.
  EXPECT_FALSE(note->IsShown());
  EXPECT_TRUE(dialog->IsShown());
  gui::Flush();
  EXPECT_TRUE(Bodies("D").empty());
  {
    kit::ScopedMessageBoxCapture boxes(wxID_YES);
    Press(*dialog, Dlg::kSideButton);
  }
  ASSERT_TRUE(WaitForRequests("D", 1));
  EXPECT_EQ(ValueIn(Bodies("D").at(0), "38"), "700");
  EXPECT_EQ(ValueIn(Bodies("D").at(0), "44"), "1580.5");
}

TEST_F(OrderDialogsTest, ASendTheClientRefusesKeepsTheDialogWithItsText) {
  // Logged out, and the login gives up: the client says why.
  client_->SetHideOrderConfirmation(true);
  auto dialog = OpenNewOrder({"", "", "Buy", 1500, 0, 1});
  // This capture covers both dialogs of the test, so the second box is at index 1 and the count
  // reaches 2.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  Press(*dialog, Dlg::kSideButton);
  // No account without a logon: the client check comes first.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kInvalidClient);

  LogOn();
  // Opened while logged on, so it has its accounts. The logout comes after, which lets the press
  // pass the client check and fail at the send.
  auto logged = OpenNewOrder({"", "", "Buy", 1500, 0, 1});
  client_->Logout();
  Press(*logged, Dlg::kSideButton);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].caption, "Error");
  EXPECT_FALSE(boxes.Shown()[1].text.empty());
  EXPECT_TRUE(logged->IsShown());
}

TEST_F(OrderDialogsTest, TheHideCheckSkipsTheNextConfirmationCancelKeepsIt) {
  LogOn();
  auto dialog = OpenNewOrder({"", "", "Buy", 1500, 0, 1});
  // Cancel: nothing sent, confirmations stay on.
  gui::RunModal([&] { dialog->SubmitOrder("Buy"); return 0; },
                [&] {
                  // Runs while SubmitOrder waits in the confirmation's modal loop; without a press
                  // on one of its buttons that loop would not end.
                  auto* confirm = gui::WaitForModal<TradeSystemOrderConfirmDlg>();
                  ASSERT_NE(confirm, nullptr);
                  // Ticked although Cancel follows: only OK may store the check.
                  static_cast<wxCheckBox*>(confirm->FindWindow(TradeSystemOrderConfirmDlg::kHideCheck))
                      ->SetValue(true);
                  Press(*confirm, wxID_CANCEL);
                });
  EXPECT_FALSE(client_->IsOrderConfirmationHidden());
  EXPECT_TRUE(dialog->IsShown());
  gui::Flush();
  EXPECT_TRUE(Bodies("D").empty());

  // Ticked and OK: sent, and the next order needs no confirmation.
  gui::RunModal([&] { dialog->SubmitOrder("Buy"); return 0; },
                [&] {
                  auto* confirm = gui::WaitForModal<TradeSystemOrderConfirmDlg>();
                  ASSERT_NE(confirm, nullptr);
                  EXPECT_FALSE(gui::SaveScreenshot(*confirm, "order_dialog_confirm").empty());
                  static_cast<wxCheckBox*>(confirm->FindWindow(TradeSystemOrderConfirmDlg::kHideCheck))
                      ->SetValue(true);
                  Press(*confirm, wxID_OK);
                });
  EXPECT_TRUE(client_->IsOrderConfirmationHidden());
  ASSERT_TRUE(WaitForRequests("D", 1));
  // The first dialog closed when its order went out, so the next order needs a new one. A
  // confirmation would block the press here.
  auto next = OpenNewOrder({"", "", "Sell", 1500, 0, 1});
  Press(*next, Dlg::kSideButton);
  EXPECT_TRUE(WaitForRequests("D", 2));
  EXPECT_FALSE(next->IsShown());
}

TEST_F(OrderDialogsTest, WithoutClientSelectionTheFirstAccountTrades) {
  LogOn("bob", "b0b");
  ASSERT_FALSE(client_->CanSelectClient());
  client_->SetHideOrderConfirmation(true);
  auto dialog = OpenNewOrder({"", "", "Buy", 1500, 0, 1});
  EXPECT_FALSE(dialog->ClientBox().Box()->IsEnabled());
  EXPECT_EQ(dialog->ClientBox().GetSelection(), 0);
  EXPECT_FALSE(Shown(*dialog, Dlg::kForceSellCheck));
  Press(*dialog, Dlg::kSideButton);
  ASSERT_TRUE(WaitForRequests("D", 1));
  EXPECT_EQ(ValueIn(Bodies("D").front(), "1"), "C789");
}

TEST_F(OrderDialogsTest, ReplaceAndCancelSendTheirOrder) {
  const TradeOrder order = RestingOrder();
  ASSERT_EQ(order.cl_ord_id, "CL-1");
  client_->SetHideOrderConfirmation(true);
  {
    CTradeSystemReplaceOrderDlg replace(*client_, order, "CL-1");
    ASSERT_TRUE(replace.Create(nullptr));
    ASSERT_TRUE(gui::ShowAndWait(replace));
    // 4011, 4002 and 4010 are the same control ids as the new-order dialog's stop price, quantity
    // and limit price.
    EXPECT_FALSE(Shown(replace, 4011));  // a limit order has no stop price
    EXPECT_GT(ColourCount(*replace.FindWindow(CTradeSystemReplaceOrderDlg::kTitle), true), 5);
    EXPECT_FALSE(gui::SaveScreenshot(replace, "order_dialog_replace").empty());
    Type(replace, 4002, "5");
    Type(replace, 4010, "1495");
    Press(replace, wxID_OK);
    ASSERT_TRUE(WaitForRequests("G", 1));
    const std::string body = Bodies("G").front();
    // The fields of a new order with tag 37 added after the account.
    EXPECT_EQ(TagsOf(body), "11|1|37|38|40|54|55|59|60|44|107|167|207|5009|5010");
    EXPECT_EQ(ValueIn(body, "38"), "5");
    EXPECT_EQ(ValueIn(body, "44"), "1495");
    EXPECT_EQ(ValueIn(body, "54"), "2");
    EXPECT_FALSE(replace.IsShown());
  }
  {
    CTradeSystemCancelOrderDlg cancel(*client_, order, "CL-1");
    ASSERT_TRUE(cancel.Create(nullptr));
    ASSERT_TRUE(gui::ShowAndWait(cancel));
    EXPECT_FALSE(gui::SaveScreenshot(cancel, "order_dialog_cancel").empty());
    Press(cancel, wxID_OK);
    ASSERT_TRUE(WaitForRequests("F", 1));
    const std::string body = Bodies("F").front();
    // A cancel puts 37 directly after 11 and carries no quantity, order type or price.
    EXPECT_EQ(TagsOf(body), "11|37|1|54|55|60|107|167");
    EXPECT_EQ(ValueIn(body, "11"), "CL-1");
    EXPECT_EQ(ValueIn(body, "54"), "2");
  }
}

TEST_F(OrderDialogsTest, AnUnknownOrderTypeIsShownButNotReplacedAndStillCancels) {
  TradeOrder order = RestingOrder();
  // Changes the test's own copy only; the hub still holds a limit order.
  order.ord_type_text = "Iceberg";
  client_->SetHideOrderConfirmation(true);
  CTradeSystemReplaceOrderDlg replace(*client_, order, "CL-1");
  ASSERT_TRUE(replace.Create(nullptr));
  ASSERT_TRUE(gui::ShowAndWait(replace));
  // With a type the dialog doesn't know, both price boxes are shown.
  EXPECT_TRUE(Shown(replace, 4010));
  EXPECT_TRUE(Shown(replace, 4011));
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    Press(replace, wxID_OK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kUnknownOrderType);
  }
  EXPECT_TRUE(replace.IsShown());
  CTradeSystemCancelOrderDlg cancel(*client_, order, "CL-1");
  ASSERT_TRUE(cancel.Create(nullptr));
  Press(cancel, wxID_OK);
  EXPECT_TRUE(WaitForRequests("F", 1));
  EXPECT_TRUE(Bodies("G").empty());
}

TEST_F(OrderDialogsTest, AListsOrderEntryOpensTheDialogOnItsInstrument) {
  // As a list's price cell calls it: the instrument and the side preset.
  client_->SetUserInterface(std::make_shared<WxTradeUserInterface>(*client_, [] { return nullptr; }),
                            dispatcher_);
  LogOn();
  // Shows that the second function got as far as the dialog; a failed ASSERT in there leaves just
  // that function.
  bool opened = false;
  gui::RunModal(
      [&] {
        client_->ShowNewOrderDialog("FKLIM1.MD", "Sell", 1500, 1, 1);
        return 0;
      },
      [&] {
        auto* dialog = gui::WaitForModal<Dlg>();
        ASSERT_NE(dialog, nullptr);
        opened = true;
        EXPECT_EQ(dialog->ContractBox().GetCount(), 1);
        EXPECT_EQ(dialog->ContractBox().GetSelection(), 0);
        // The item's data is the full code with ".MD", the same text the caller passed in.
        EXPECT_EQ(dialog->ContractBox().GetItemData(0), "FKLIM1.MD");
        EXPECT_FALSE(dialog->ContractBox().Box()->IsEnabled());
        EXPECT_FALSE(dialog->FindWindow(Dlg::kProductBox)->IsEnabled());
        EXPECT_TRUE(Shown(*dialog, Dlg::kSideButton));
        EXPECT_FALSE(Shown(*dialog, Dlg::kBuyButton));
        EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->FindWindow(Dlg::kLimitPriceBox))->GetValue(),
                  "1,500.00");
        // Ends the modal run; ShowNewOrderDialog would not return otherwise.
        Press(*dialog, wxID_CANCEL);
      });
  EXPECT_TRUE(opened);
  gui::Flush();
  EXPECT_TRUE(Bodies("D").empty());
}

TEST_F(OrderDialogsTest, ARefusalOfTheHubIsShownOnce) {
  LogOn();
  OrderRefusalNotice notice(*client_, dispatcher_);
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // The hub sends the refusals unasked: the frame's type names the kind of request refused, and no
  // order has to go out first.
  hub_->send_raw(build_trade_frame("D", "3=999"));
  hub_->send_raw(build_trade_frame("G", "3=999"));
  // Each refusal once, in its order: the second box follows the first.
  ASSERT_TRUE(gui::RunUntil([&] { return boxes.Shown().size() >= 2; }));
  // Gives a repeated box the chance to appear, so that the exact count of 2 below would catch it.
  gui::Flush();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_NE(boxes.Shown()[0].text.find("new order"), std::string::npos);
  EXPECT_NE(boxes.Shown()[1].text.find("replace"), std::string::npos);
}

}  // namespace
}  // namespace trading
