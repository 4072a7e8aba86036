#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "peers/data_server/account_domains.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/portfolio/transaction_entry.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/portfolio/ui/cash_acct_edit_dlg.h"
#include "qv_orbisk/portfolio/ui/portfolio_panels.h"
#include "qv_orbisk/portfolio/ui/transaction_edit_dlg.h"
#include "qv_orbisk/portfolio/ui/transaction_entry_dlgs.h"
#include "qv_orbisk/widgets/property_values.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2::testing {
namespace {

namespace gui = qv::testing::gui;
namespace te = transaction_entry;
using qv::channels::testing::kAlice;

// Quotes are written to this domain, which SetUp has to define first, keyed by the instrument
// code.
constexpr int kInstruments = 0;
constexpr const char* kCode = "D05.SI";

// Keeps the counter's record in the data cache, as the market's list does
// in the program.
struct Watched : CodeObserverAdapter<InstrumentMonitor> {
  // Being attached is the whole point; the tests poll the cache with find_instrument instead of
  // reacting here.
  void on_records(const_iterator, const_iterator, int) override {}
};

// Alice's portfolio "Banks" (folder 7) on the data-server stand-in: one
// counter, DBS, bought 1,000 at 10; its trading line and groups as the
// portfolio view hands them to the dialogs.
class TransactionDialogsTest : public qv::channels::testing::WatchlistLiveTest {
 protected:
  // The order counts: the domain exists before Quote writes to it, and the folder and its trade
  // are on the server before the mediator is told of a connection. The wait for the short name
  // comes before any dialog, because the titles the tests expect, such as "DBS - Buy", begin with
  // it.
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    server_->define_domain(kInstruments, data_module::wire::InstCode);
    Quote(11.0);
    folder(7, kAlice, "Banks", 1, "<D05.SI>");
    Trade(1, TransactionKind::kBuy, 1000, 10.0);
    CDataMediator::instance().on_connection_status(7);
    watched.attach_code(kCode);
    CDataMediator::instance().instrument_engine().load_market_names(qv::SI);
    ASSERT_TRUE(Until([] {
      return CDataMediator::instance().instrument_engine().find_instrument(kCode).short_name ==
             "DBS";
    }));
    top = new wxFrame(nullptr, wxID_ANY, "Portfolio", wxPoint(20, 20), wxSize(900, 500));
    ASSERT_TRUE(gui::ShowAndWait(*top));
    StartLine();
  }
  // Undoes SetUp before the base fixture goes down. The mediator and the resource bundle are
  // process-wide, so both are put back for the next test. The frame may be null if SetUp stopped
  // early, and wxWidgets only queues a frame's deletion on Destroy, hence the flush after it.
  void TearDown() override {
    line.reset();
    groups.reset();
    watched.detach_code();
    if (top) top->Destroy();
    gui::Flush();
    CDataMediator::instance().on_connection_status(0);
    kit::ResourceBundle::SetCurrent(nullptr);
    WatchlistLiveTest::TearDown();
  }

  // The line and the groups made anew, reading the stand-in: as after a
  // restart of the program.
  void StartLine() {
    // Assigns the fixture's members, so a dialog opened earlier was handed the previous line and
    // groups. A failed ASSERT in here leaves only this helper, not the test that called it.
    line = std::make_shared<TradingLine>(portfolio_testing::make_folder(7), kCode);
    groups = std::make_shared<TransactionGrps>(7);
    line->Start();
    ASSERT_TRUE(Until([&] { return line->state() == AsyncTransactions::kReady; }));
  }
  // Written under the same code each time, so a later call changes the price of the one record.
  // The currency agrees with the pair Editor passes, which is why the buy form shows no exchange
  // rate.
  void Quote(double price) {
    server_->upsert_record(kInstruments, {{data_module::wire::InstCode, std::string(kCode)},
                                          {32, std::string("DBS")},
                                          {34, std::string("SGD")},
                                          {36, std::string("S")},
                                          {data_module::wire::TradePrice, price}});
  }
  void Trade(long long id, long long kind, long long shares, double price) {
    portfolio_testing::put_trade(*server_, id, 7, kCode, kind, shares, price);
  }
  // Each round ticks the fixture's mediator and the process-wide one and then flushes the window
  // events, so one wait can cover the way from the server through the line to a control. The
  // result has to be checked, as a condition that is not met comes back as false.
  bool Until(const std::function<bool()>& done) {
    return run_until(done, [this] {
      mediator_.on_timer();
      CDataMediator::instance().on_timer();
      gui::Flush();
    });
  }
  // Opens the editor modeless, so the test keeps control. A null set stands for the fixture's
  // line; with_set false gives the dialog no counter at all. The counter is set before Create, and
  // a failed Create yields null, which callers check first.
  std::unique_ptr<TransactionEditDlg> Editor(int kind, int mode,
                                             std::shared_ptr<Transactions> set = nullptr,
                                             bool with_set = true) {
    auto dialog =
        std::make_unique<TransactionEditDlg>(groups, CurrencyPair{"S", "SGD"}, kind, mode);
    if (with_set) dialog->SetCounter(kCode, set ? set : line);
    if (!dialog->Create(top)) return nullptr;
    dialog->Show();
    gui::Flush();
    return dialog;
  }
  // FindWindow searches nested children too, so a field of the inner entry form is found from the
  // dialog. SetValue sends the text event that ChangeValue would hold back.
  static void Type(wxWindow& window, int id, const std::string& text) {
    auto* edit = dynamic_cast<wxTextCtrl*>(window.FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->SetValue(wxString::FromUTF8(text));  // as typed: the change is told
  }
  static std::string Text(wxWindow& window, int id) {
    wxWindow* w = window.FindWindow(id);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) return edit->GetValue().utf8_string();
    if (auto* control = dynamic_cast<wxControl*>(w)) return control->GetLabelText().utf8_string();
    if (w) return w->GetLabel().utf8_string();
    return "<none>";
  }
  // The first row that is a transaction (the groups' rows come first).
  static void FocusFirstRecord(CQvTransactionListCtrl& list) {
    const kit::ReportControl* grid = list.GetControl();
    // A negative record number marks a row that holds no transaction. Without any transaction row
    // the focus stays where it was.
    for (int row = 0; grid && row < grid->GetRowCount(); ++row) {
      if (list.GetWindowBackend().RecordOfRow(row) < 0) continue;
      list.GetWindowBackend().SetFocusedRowPosition(row);
      break;
    }
    gui::Flush();
  }
  // The position in EditKinds is taken as the position in the choice control. SetSelection sends
  // no event in wxWidgets, so the handler is called by hand; a kind that is not in the list leaves
  // the selection alone and only reruns the handler.
  static void ChooseKind(TransactionEditDlg& dialog, int kind) {
    auto* kinds = dynamic_cast<wxChoice*>(dialog.FindWindow(TransactionEditDlg::kKind));
    const std::vector<te::KindEntry> entries = te::EditKinds();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].kind == kind) kinds->SetSelection(static_cast<int>(i));
    dialog.OnKindChange();
  }
  // The round trip comes first, so that a store just submitted has reached the server before the
  // new line reads it. Afterwards the member line is the fresh one, and the result is a copy
  // independent of it.
  std::vector<Transaction> OnServer() {
    round_trip();
    std::vector<Transaction> seen;
    StartLine();
    for (const Transaction& t : line->items()) seen.push_back(t);
    return seen;
  }

  Watched watched;
  wxFrame* top = nullptr;
  // Swapped by StartLine and OnServer; lambdas that capture by reference see the new line from
  // then on.
  std::shared_ptr<TradingLine> line;
  std::shared_ptr<TransactionGrps> groups;
};

// Follows one transaction through its life: inserted, read back, loaded into the editor, changed
// and removed, with the server's content checked after the insert and after the removal.
TEST_F(TransactionDialogsTest, InsertsUpdatesAndRemovalsComeBackThroughTheSetAndStay) {
  auto dialog = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->GetTitle().utf8_string(), "DBS - Buy");
  ASSERT_NE(dialog->GetEntryDialog(), nullptr);
  EXPECT_EQ(Text(*dialog, TransactionEditDlg::kSubmit), "Insert");
  Type(*dialog, CBuySellDlg::kShares, "500");
  Type(*dialog, CBuySellDlg::kPrice, "2.5");
  Type(*dialog, TransactionEditDlg::kNotes, "top up");
  {
    // While in scope the capture answers message boxes with the given button and records them, so
    // a box cannot block the test and its text can be checked.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    ASSERT_TRUE(dialog->OnSubmit());
    EXPECT_TRUE(boxes.Shown().empty());
  }
  // The set changes when the server's rows come back; the editor is new.
  EXPECT_TRUE(dialog->GetEditor().is_new());
  // After a store the editor starts over but keeps the kind, ready for another buy.
  EXPECT_EQ(dialog->GetEditor().activity_type, TransactionKind::kBuy);
  ASSERT_TRUE(Until([&] { return line->size() == 2; }));
  // The list follows the line through a queue of changes, so its row count gets a wait of its own.
  EXPECT_TRUE(Until([&] { return dialog->GetList().GetModel().row_count() == 2; }));
  dialog.reset();

  // After a restart: the buy is there; history mode loads it, "Update".
  std::vector<Transaction> stored = OnServer();
  ASSERT_EQ(stored.size(), 2u);
  // Looked up by its note, so the test does not depend on the order in which the server returns
  // rows.
  const auto added = std::find_if(stored.begin(), stored.end(),
                                  [](const Transaction& t) { return t.note == "top up"; });
  ASSERT_NE(added, stored.end());
  EXPECT_EQ(added->shares, 500);
  EXPECT_DOUBLE_EQ(added->price, 2.5);

  dialog = Editor(TransactionKind::kNone, TransactionEditDlg::kHistoryMode);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->GetTitle().utf8_string(), "DBS - Editing History");
  // Waits for an empty change queue as well as for the rows, since a change still queued could
  // move rows after the focus is set.
  ASSERT_TRUE(Until([&] {
    const kit::ReportControl* grid = dialog->GetList().GetControl();
    return grid && grid->GetRowCount() >= 2 && dialog->GetList().GetQueuedChangeCount() == 0;
  }));
  FocusFirstRecord(dialog->GetList());
  // The row the user clicked: the grid's focused record.
  const int focused = dialog->GetList().GetFocusedRowIndex();
  ASSERT_GE(focused, 0);
  dialog->on_cell_click(0, 0);
  // The focused row index counts transactions, not grid positions, so it can index the line's
  // items directly although group rows sit between them in the grid.
  const Transaction loaded = line->GetAt(static_cast<std::size_t>(focused));
  EXPECT_EQ(dialog->GetEditor().id, loaded.id);
  EXPECT_EQ(Text(*dialog, TransactionEditDlg::kSubmit), "Update");
  EXPECT_TRUE(dialog->FindWindow(TransactionEditDlg::kRemove)->IsShown());
  EXPECT_EQ(dialog->GetTitle().utf8_string(), "DBS - Editing History");

  // Remove answered No keeps it in the editor.
  {
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    dialog->OnRemove();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Are you sure?");
  }
  EXPECT_EQ(dialog->GetEditor().id, loaded.id);

  // Its notes changed and stored: the server holds the change.
  Type(*dialog, TransactionEditDlg::kNotes, "edited");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_YES);
    ASSERT_TRUE(dialog->OnSubmit());
  }
  // The same id with the new note shows that an update alters the stored transaction instead of
  // adding another.
  EXPECT_TRUE(Until([&] {
    for (const Transaction& t : line->items())
      if (t.id == loaded.id && t.note == "edited") return true;
    return false;
  }));

  // Removed with Yes.
  ASSERT_TRUE(Until([&] { return dialog->GetList().GetQueuedChangeCount() == 0; }));
  // The list may have been rebuilt by the update, so the focus is set again. The last check of the
  // test expects this to be the transaction loaded before.
  FocusFirstRecord(dialog->GetList());
  dialog->on_cell_click(0, 0);
  {
    kit::ScopedMessageBoxCapture boxes(wxID_YES);
    dialog->OnRemove();
  }
  EXPECT_TRUE(Until([&] { return line->size() == 1; }));
  dialog.reset();
  stored = OnServer();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].id, loaded.id);
}

// The date is one text field in the form "5-Mar-2021 [02:30 PM]", the market's
// time whatever the desktop's zone (CTest runs the test under several); a
// text of another form stops the store at the field.
TEST_F(TransactionDialogsTest, TheDateIsTypedAsItShowsAndAnUnreadableOneStopsTheStore) {
  auto dialog = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  // A new transaction opens at now in the home market's time.
  const std::string shown = Text(*dialog, TransactionEditDlg::kDate);
  const std::optional<double> opened = widget::ParseItemDateTime(shown);
  ASSERT_TRUE(opened) << shown;
  // Item dates count days from 30 December 1899, which lies 25569 days before the Unix epoch. For
  // 2 April 2023 14:30 the value is 45018.604..., less 25569 is 19449.604..., times 86400 is
  // 1680445800 seconds. The field shows whole minutes, so up to 59 seconds are lost; 120 leaves
  // room for that and for the time the dialog takes to open.
  EXPECT_NEAR((*opened - 25569) * 86400, data_module::home_market_now(), 120);
  Type(*dialog, CBuySellDlg::kShares, "500");
  Type(*dialog, CBuySellDlg::kPrice, "2.5");
  Type(*dialog, TransactionEditDlg::kDate, "2-Apr-2023 [02:30 PM]");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    // Typed once, before the refused submits. The stored transaction is found by this note at the
    // end, so it also shows that a refusal keeps the other fields.
    Type(*dialog, TransactionEditDlg::kNotes, "dated");
    // The first text has another form; the second has the right form but names a day April does
    // not have. Both have to be refused.
    for (const char* typed : {"2023-04-02 14:30", "31-Apr-2023 [02:30 PM]"}) {
      Type(*dialog, TransactionEditDlg::kDate, typed);
      EXPECT_FALSE(dialog->OnSubmit()) << typed;
    }
    // One box for each refused text; a second box in one submit or a silent refusal would change
    // the count.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[0].text.find("\"Date\" takes a date and time"), std::string::npos);
  }
  Type(*dialog, TransactionEditDlg::kDate, "2-Apr-2023 [02:30 PM]");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    ASSERT_TRUE(dialog->OnSubmit());
    EXPECT_TRUE(boxes.Shown().empty());
  }
  ASSERT_TRUE(Until([&] { return line->size() == 2; }));
  dialog.reset();
  const std::vector<Transaction> stored = OnServer();
  const auto dated = std::find_if(stored.begin(), stored.end(),
                                  [](const Transaction& t) { return t.note == "dated"; });
  ASSERT_NE(dated, stored.end());
  EXPECT_EQ(dated->time, 1680445800);  // 2 April 2023 14:30, the market's wall clock counted as UTC
  // Formatting gives back the typed wall clock, so no zone shift is applied on the way in or out.
  EXPECT_EQ(data_module::format_market_time(dated->time, "%d/%m/%y %H:%M"), "02/04/23 14:30");
}

TEST_F(TransactionDialogsTest, SellingTheHeldSharesAsksNothingAndOneMoreAsks) {
  auto dialog = Editor(TransactionKind::kSell, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->GetTitle().utf8_string(), "DBS - Sell");
  // One share more than the 1,000 bought in SetUp, typed with a thousands separator, which the
  // field accepts.
  Type(*dialog, CBuySellDlg::kShares, "1,001");
  Type(*dialog, CBuySellDlg::kPrice, "12");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    EXPECT_FALSE(dialog->OnSubmit());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, te::kSellingMore);
    // Masked, so that other style bits such as an icon do not matter; both the Yes and the No
    // button must be there.
    EXPECT_EQ(boxes.Shown()[0].style & (wxYES_NO), wxYES_NO);
  }
  // No: nothing stored, the entry as it was.
  EXPECT_EQ(Text(*dialog, CBuySellDlg::kShares), "1,001");
  // Exactly the holding must pass without a question. The capture below still answers No, so an
  // unexpected question would also make the submit fail.
  Type(*dialog, CBuySellDlg::kShares, "1000");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_NO);
    EXPECT_TRUE(dialog->OnSubmit());
    EXPECT_TRUE(boxes.Shown().empty());
  }
  EXPECT_TRUE(Until([&] { return line->size() == 2; }));
  ASSERT_EQ(OnServer().size(), 2u);
}

TEST_F(TransactionDialogsTest, TheEmptyKindTheMissingSetAndTheListTitle) {
  auto dialog = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  ChooseKind(*dialog, TransactionKind::kSell);
  EXPECT_EQ(dialog->GetTitle().utf8_string(), "DBS - Sell");
  // With no kind there is no entry form and nothing to submit, but the kind choice itself must
  // stay enabled or the user could not get out of this state.
  ChooseKind(*dialog, TransactionKind::kNone);
  EXPECT_EQ(dialog->GetEntryDialog(), nullptr);
  EXPECT_FALSE(dialog->FindWindow(TransactionEditDlg::kSubmit)->IsShown());
  EXPECT_FALSE(dialog->FindWindow(TransactionEditDlg::kDate)->IsEnabled());
  EXPECT_FALSE(dialog->FindWindow(TransactionEditDlg::kNotes)->IsEnabled());
  EXPECT_TRUE(dialog->FindWindow(TransactionEditDlg::kKind)->IsEnabled());
  // Choosing a kind again builds the form that belongs to it, here after there was none.
  ChooseKind(*dialog, TransactionKind::kDividend);
  EXPECT_NE(dynamic_cast<CDividendDlg*>(dialog->GetEntryDialog()), nullptr);
  dialog.reset();

  // Without a set: the common fields off, an insert says why nothing goes.
  dialog = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode, nullptr, false);
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->FindWindow(TransactionEditDlg::kRemove)->IsEnabled());
  EXPECT_FALSE(dialog->FindWindow(TransactionEditDlg::kDate)->IsEnabled());
  EXPECT_FALSE(dialog->FindWindow(TransactionEditDlg::kKind)->IsEnabled());
  // The entry form still takes input without a set; it is the submit that refuses.
  Type(*dialog, CBuySellDlg::kShares, "10");
  Type(*dialog, CBuySellDlg::kPrice, "1");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(dialog->OnSubmit());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, te::kInvalidStatus);
    EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  }
  dialog.reset();

  // An empty title makes the dialog use its default one.
  TransactionListDialog list(line, groups, {"S", "SGD"}, "");
  ASSERT_TRUE(list.Create(top));
  EXPECT_EQ(list.GetTitle().utf8_string(), "Transaction History");
}

// Every form refuses a field that holds no number with the exchange's box:
// nothing is stored and the dialog keeps what was typed.
TEST_F(TransactionDialogsTest, TextInANumberFieldStopsTheStoreInEveryForm) {
  // Pairs a transaction kind with one number field of the form that kind opens.
  struct Case {
    int kind;
    int field;
  };
  const Case cases[] = {
      {TransactionKind::kBuy, CBuySellDlg::kPrice},
      {TransactionKind::kAddShare, CAddShareDlg::kPrice},
      {TransactionKind::kBonusIssue, CBonusIssueDlg::kHeld},
      {TransactionKind::kDividend, CDividendDlg::kTotal},
      {TransactionKind::kShareSplit, CShareAdjustmentDlg::kNew},
  };
  auto dialog = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  for (const Case& c : cases) {
    ChooseKind(*dialog, c.kind);
    ASSERT_NE(dialog->GetEntryDialog(), nullptr) << c.kind;
    Type(*dialog, c.field, "abc");
    // Made anew in each round, so the count of one box holds for this form alone.
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(dialog->OnSubmit()) << c.kind;
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.kind;
    EXPECT_EQ(boxes.Shown()[0].caption, "Error") << c.kind;
    EXPECT_EQ(Text(*dialog, c.field), "abc") << c.kind;
    // The kind is still the chosen one, so the refused submit has not reset the editor.
    EXPECT_EQ(dialog->GetEditor().activity_type, c.kind);
  }
  // Gives a wrongly sent store time to arrive before the line is counted; only the trade from
  // SetUp may be there.
  round_trip();
  EXPECT_EQ(line->size(), 1u);
}

TEST_F(TransactionDialogsTest, FormsReadAndWriteTheirRemarks) {
  auto dialog = Editor(TransactionKind::kShareSplit, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  // Two old shares into one new would shrink the holding, which is no split, so the ratio is
  // refused. The same numbers are accepted below as a consolidation.
  Type(*dialog, CShareAdjustmentDlg::kOld, "2");
  Type(*dialog, CShareAdjustmentDlg::kNew, "1");
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(dialog->OnSubmit());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, te::kInvalidRatio);
  }
  ChooseKind(*dialog, TransactionKind::kShareConsolidation);
  Type(*dialog, CShareAdjustmentDlg::kOld, "2");
  Type(*dialog, CShareAdjustmentDlg::kNew, "1");
  ASSERT_TRUE(dialog->OnSubmit());
  ChooseKind(*dialog, TransactionKind::kBonusIssue);
  // The form just opened starts at zero and carries nothing over from the form before it.
  EXPECT_EQ(Text(*dialog, CBonusIssueDlg::kBonus), "0.00");
  Type(*dialog, CBonusIssueDlg::kBonus, "1000");
  Type(*dialog, CBonusIssueDlg::kHeld, "10");
  ASSERT_TRUE(dialog->OnSubmit());
  ChooseKind(*dialog, TransactionKind::kAddShare);
  Type(*dialog, CAddShareDlg::kShares, "100");
  // A price of 0 is a valid entry for added shares.
  Type(*dialog, CAddShareDlg::kPrice, "0");
  ASSERT_TRUE(dialog->OnSubmit());
  // The buy from SetUp and the three stored here; the refused split must not count.
  ASSERT_TRUE(Until([&] { return line->size() == 4; }));
  std::vector<std::string> remarks;
  // The buy from SetUp is left out. Sorting removes any dependence on the server's order: the
  // added shares have an empty remark and come first, then the bonus of 1000 for 10, then the
  // consolidation of 2 into 1.
  for (const Transaction& t : OnServer())
    if (t.activity_type != TransactionKind::kBuy) remarks.push_back(t.remark);
  std::sort(remarks.begin(), remarks.end());
  EXPECT_EQ(remarks, (std::vector<std::string>{"", "1,000.00-for-10.00", "2-into-1"}));
}

TEST_F(TransactionDialogsTest, ABuyFormPricesTheTradeAndFetchesTheLastDoneOnce) {
  auto dialog = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  auto* form = dynamic_cast<CBuySellDlg*>(dialog->GetEntryDialog());
  ASSERT_NE(form, nullptr);
  // Same currency: the rate hidden and 1.0; no broker: no fee.
  EXPECT_FALSE(form->IsRateShown());
  EXPECT_FALSE(form->FindWindow(CBuySellDlg::kRate)->IsShown());
  EXPECT_EQ(Text(*form, CBuySellDlg::kFeeLabel), "Commission & Fee (SGD):");
  Type(*form, CBuySellDlg::kShares, "1,000");
  Type(*form, CBuySellDlg::kPrice, "2.5");
  // 1,000 shares at 2.5 with no fee added.
  EXPECT_EQ(Text(*form, CBuySellDlg::kTotal), "2,500.00");
  // The manual fee: the edit writable, the broker off, the fee in the total.
  form->ToggleManualFee();
  EXPECT_TRUE(dynamic_cast<wxTextCtrl*>(form->FindWindow(CBuySellDlg::kFee))->IsEditable());
  EXPECT_FALSE(form->FindWindow(CBuySellDlg::kBroker)->IsEnabled());
  EXPECT_FALSE(form->FindWindow(CBuySellDlg::kBrokerSettings)->IsEnabled());
  // On a buy the fee is added to the cost: 2,500 and 25 make 2,525.
  Type(*form, CBuySellDlg::kFee, "25");
  EXPECT_EQ(Text(*form, CBuySellDlg::kTotal), "2,525.00");

  // The last done: a price of 0 changes nothing; the next price fills it once.
  Quote(0.0);
  // The cache has to hold the zero before the fetch starts, or the form could still pick up the
  // 11.0 quoted in SetUp.
  ASSERT_TRUE(Until([] {
    return is_zero(CDataMediator::instance().instrument_engine().find_instrument(kCode).last_price);
  }));
  form->FetchLastDone();
  // Lets any update with the zero price reach the form, so the unchanged "2.5" below is not merely
  // a matter of timing.
  round_trip();
  gui::Flush();
  EXPECT_EQ(Text(*form, CBuySellDlg::kPrice), "2.5");
  Quote(3.25);
  EXPECT_TRUE(Until([&] { return Text(*form, CBuySellDlg::kPrice) == "3.250"; }));
  // The form stops observing the counter once a price has filled the field. The quote of 4.0 that
  // follows checks that no later price overwrites what the user now sees.
  EXPECT_TRUE(Until([&] { return form->is_detached(); }));
  Quote(4.0);
  round_trip();
  gui::Flush();
  EXPECT_EQ(Text(*form, CBuySellDlg::kPrice), "3.250");
}

TEST_F(TransactionDialogsTest, ATransactionInANewGroupWaitsForTheGroupsId) {
  auto dialog = Editor(TransactionKind::kDividend, TransactionEditDlg::kEntryMode);
  ASSERT_TRUE(dialog);
  TransactionDlgBase* form = dialog->GetEntryDialog();
  ASSERT_NE(form, nullptr);
  // Stands in for asking the user for a name; the blanks around it must be trimmed, as the combo
  // shows.
  form->SetGroupNameSource([] { return std::optional<std::string>("  Long term "); });
  form->OnNewGroup();
  EXPECT_EQ(form->GroupCombo().GetText(), "Long term");
  Type(*dialog, CDividendDlg::kTotal, "125.5");

  // No answer in time: the user is told, nothing is stored, the entry stays.
  TransactionDlgBase::SetGroupWait(std::chrono::milliseconds(200));
  // A pump that does nothing keeps the server's answer from being handled during the wait, so the
  // 200 ms run out. The pump is static, so the previous one is kept to be restored.
  TransactionDlgBase::WaitPump previous = TransactionDlgBase::SetGroupWaitPump([] {});
  {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(dialog->OnSubmit());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, TransactionDlgBase::GroupNotConfirmed("Long term"));
  }
  EXPECT_EQ(Text(*dialog, CDividendDlg::kTotal), "125.5");
  EXPECT_EQ(form->GroupCombo().GetText(), "Long term");
  // Now the answer may come in; the refused dividend must not be stored late because of it.
  round_trip();
  EXPECT_EQ(line->size(), 1u);

  // Stored before the server's answer came: the store waits for the group.
  TransactionDlgBase::SetGroupWait(std::chrono::milliseconds(5000));
  // OnSubmit blocks while it waits, so the pump has to run the dispatcher and the mediator's timer
  // itself, or the group's id could not arrive during the call.
  TransactionDlgBase::SetGroupWaitPump([this] {
    dispatcher_->RunJobs(1, std::chrono::milliseconds(50));
    CDataMediator::instance().on_timer();
  });
  const bool stored = dialog->OnSubmit();
  // Restored before the ASSERT: a failure there leaves the test at once, and the static pump would
  // go on holding this fixture's pointer.
  TransactionDlgBase::SetGroupWaitPump(std::move(previous));
  ASSERT_TRUE(stored);
  const std::int64_t group = groups->FindGroupId("Long term");
  EXPECT_NE(group, 0);
  ASSERT_TRUE(Until([&] { return line->size() == 2; }));
  for (const Transaction& t : OnServer()) {
    if (t.activity_type != TransactionKind::kDividend) continue;
    EXPECT_EQ(t.group_id, group);
    // The total typed as 125.5 is kept in the remark with three decimals.
    EXPECT_EQ(t.remark, "125.500");
  }
}

TEST_F(TransactionDialogsTest, ThePortfoliosListIsExportedAsCsvThatReadsBack) {
  // A copy in a plain set of its own, so the dialog lists transactions that are not tied to one
  // counter's trading line.
  auto all = std::make_shared<SimpleTransactions>();
  for (const Transaction& t : line->items()) all->Add(t);
  TransactionListDialog list(all, groups, {"S", "SGD"}, "All Transactions in 'Banks'");
  ASSERT_TRUE(list.Create(top));
  list.Show();
  gui::Flush();
  EXPECT_EQ(list.GetTitle().utf8_string(), "All Transactions in 'Banks'");
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "orbisk_transactions_export.csv";
  // A file left from an earlier run would make the exists check pass without an export.
  std::filesystem::remove(file);
  list.SetExportFile(file.string());
  list.OnExport();
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::filesystem::path script = file.string() + ".py";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python runs. It keeps the rows as long as the heading whose name is DBS, which leaves
  // out group rows, and strips the thousands separator from the shares. A failed assert gives a
  // nonzero exit status.
  std::ofstream(script)
      << "import csv, sys\n"
         "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
         "head = rows[0]\n"
         "body = [r for r in rows[1:] if len(r) == len(head) and r[head.index('Name')] == 'DBS']\n"
         "assert len(body) == 1, rows\n"
         "r = body[0]\n"
         "assert r[head.index('Activity')] == 'Buy', r\n"
         "assert r[head.index('Shares')].replace(',', '') == '1000', r\n"
         "print('ok')\n";
  // Both paths are quoted for the shell, as a temporary directory may contain blanks.
  const std::string command = "python3 '" + script.string() + "' '" + file.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove(file);
  std::filesystem::remove(script);
}

// Both dialogs open on their rows with the date and its time, the kind's name
// and the remark whole in their cells, and every shown column inside the list.
TEST_F(TransactionDialogsTest, TheListsOpenWithEveryCellAndColumnWhole) {
  namespace th = qv2::transaction_history;
  auto set = std::make_shared<SimpleTransactions>();
  for (const Transaction& t : line->items()) set->Add(t);
  // Adds a kind with a long name and a remark, so the columns are measured against more than a
  // plain buy. Its id differs from that of the trade in SetUp.
  Transaction consolidation(kCode, TransactionKind::kShareConsolidation, 7, 1766000000);
  consolidation.remark = "2-into-1";
  consolidation.enabled = 1;
  consolidation.id = 90;
  set->Add(consolidation);
  // Shared by both dialogs; the name passed in tells which one failed. An ASSERT in here ends only
  // this check.
  const auto check = [](const char* which, CQvTransactionListCtrl& list) {
    const kit::ReportControl* grid = list.GetControl();
    ASSERT_NE(grid, nullptr) << which;
    wxClientDC dc(grid->GetBody());
    // Text is measured in the font the list draws with; another font would make the widths
    // meaningless.
    dc.SetFont(widget::ReportCtrl::GetReportFont());
    // Five device-independent pixels on each side of the text, scaled to the screen as the column
    // widths are.
    const int margins = 2 * grid->FromDIP(5);
    int cells = 0;
    for (int row = 0; row < grid->GetRowCount(); ++row) {
      if (list.GetWindowBackend().RecordOfRow(row) < 0) continue;
      const kit::ReportRecord* record = grid->GetRowRecord(row);
      for (int item : {th::kDate, th::kActivity, th::kDetail}) {
        const std::string text = record->GetCaption(item);
        EXPECT_LE(dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth() + margins,
                  grid->GetColumnScreenWidth(item))
            << which << ": \"" << text << "\"";
        ++cells;
      }
    }
    // Two transactions with three cells each. Without this an empty list would pass the loop
    // unnoticed.
    EXPECT_GE(cells, 6) << which;
    EXPECT_LE(list.GetShownColumnsWidth(), grid->GetBody()->GetClientSize().GetWidth()) << which;
  };
  auto editor = Editor(TransactionKind::kBuy, TransactionEditDlg::kEntryMode, set);
  ASSERT_NE(editor, nullptr);
  check("editor", editor->GetList());
  TransactionListDialog all(set, groups, {"S", "SGD"}, "All Transactions in 'Banks'");
  ASSERT_TRUE(all.Create(top));
  all.Show();
  gui::Flush();
  check("list", all.GetList());
}

// The history pane's menu opens the editor on its counter, in the mode of
// the entry; with a new entry and no focused row, remove only clears it.
TEST_F(TransactionDialogsTest, TheHistoryPanesMenuOpensTheEditor) {
  // A child window on the stack: its destructor takes it out of the frame before TearDown destroys
  // the frame.
  CPortfolioFolderView::InstrumentTransactionList history;
  ASSERT_TRUE(history.Create(top, wxID_ANY, wxPoint(0, 0), top->GetClientSize()));
  history.SetInstrument(kCode, line, groups, {"S", "SGD"});
  qv::channels::InstrumentMenu menu;
  history.BuildContextMenu(menu, {});
  // Only the enabled entries are gathered, so a command that is in the menu but disabled would be
  // missed here and fail the comparison.
  std::vector<std::string> entries;
  for (const auto& entry : menu)
    if (entry.enabled) entries.push_back(entry.caption);
  EXPECT_EQ(entries, (std::vector<std::string>{"Buy", "Sell", "Misc", "Edit"}));

  struct Case {
    int command;
    const char* title;
    int mode;
  };
  const Case cases[] = {
      {CPortfolioFolderView::InstrumentTransactionList::kSell, "DBS - Sell",
       TransactionEditDlg::kEntryMode},
      {CPortfolioFolderView::InstrumentTransactionList::kMisc, "DBS - ",
       TransactionEditDlg::kEntryMode},
      {CPortfolioFolderView::InstrumentTransactionList::kEdit, "DBS - Editing History",
       TransactionEditDlg::kHistoryMode},
  };
  for (const Case& c : cases) {
    std::string title;
    // No valid mode, so the check after the modal run fails if the dialog was never reached.
    int mode = -1;
    // The first function opens the dialog and stays inside it until it closes; the second works on
    // the open dialog meanwhile. What it reads is kept in the outer variables, as the dialog is
    // gone once RunModal returns.
    gui::RunModal(
        [&] {
          history.OnContextMenuCommand(c.command, {});
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<TransactionEditDlg>();
          ASSERT_NE(dialog, nullptr);
          title = dialog->GetTitle().utf8_string();
          mode = dialog->GetMode();
          if (c.command == CPortfolioFolderView::InstrumentTransactionList::kMisc) {
            // No kind chosen, no focused row: remove asks nothing.
            kit::ScopedMessageBoxCapture boxes(wxID_YES);
            dialog->OnRemove();
            EXPECT_TRUE(boxes.Shown().empty());
            EXPECT_EQ(dialog->GetEntryDialog(), nullptr);
          }
          // Ends the modal loop, without which the first function would not return.
          dialog->EndModal(wxID_CANCEL);
        });
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(mode, c.mode);
  }
  // Lets go of the counter's line before the pane goes away.
  history.SetInstrument("", nullptr, groups, {"S", "SGD"});
}

// The cash account of the portfolio whose trades spent 10,000 (1,000 DBS at
// 10, valued at 10) and that has no cash movement yet.
TEST_F(TransactionDialogsTest, TheCashAccountBalancesValidatesAndRefuses) {
  TransactionStatistics statistics;
  statistics.AddPricePoint(0, 10.0);
  // The statistics object is local while the line belongs to the fixture, so it has to be detached
  // at the end of the test.
  line->attach(&statistics);
  auto cash = std::make_shared<TradingLine>(portfolio_testing::make_folder(7), te::kCashCode);
  {
    // Opened before the movements came: the empty set is no account without
    // movements yet, so no balance is offered until they are there.
    CashAcctEditDlg dialog(statistics);
    // Only starts the read. No mediator timer is ticked before the state is checked below, so the
    // dialog is seen while it still waits for the movements.
    cash->Start();
    dialog.SetAccount(te::kCashCode, cash);
    ASSERT_TRUE(dialog.Create(top));
    dialog.Show();
    gui::Flush();
    EXPECT_EQ(cash->state(), AsyncTransactions::kWaiting);
    EXPECT_FALSE(dialog.FindWindow(CashAcctEditDlg::kBalance)->IsShown());
    ASSERT_TRUE(Until([&] { return cash->state() == AsyncTransactions::kReady; }));
    EXPECT_TRUE(Until([&] { return dialog.FindWindow(CashAcctEditDlg::kBalance)->IsShown(); }));
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Cash Account - Folder");
    // No deposits yet and 1,000 shares bought at 10, so the cash position is 10,000 short.
    EXPECT_EQ(dialog.SummaryText(0), "-10,000.00");
    EXPECT_EQ(Text(dialog, CashAcctEditDlg::kPrompt), "Please insert new entry below:");
    // No kind chosen: nothing to enter.
    EXPECT_FALSE(dialog.FindWindow(CashAcctEditDlg::kAmount)->IsEnabled());

    // Enters the missing amount as one deposit: a position of -10,000 calls for a deposit of
    // 10,000, after which the position is 0 and the button has nothing left to offer.
    dialog.OnBalance();
    ASSERT_TRUE(Until([&] { return cash->size() == 1; }));
    EXPECT_EQ(cash->GetAt(0).activity_type, TransactionKind::kDeposit);
    EXPECT_DOUBLE_EQ(cash->GetAt(0).price, 10000);
    EXPECT_EQ(cash->GetAt(0).note, "Balance Cash Position");
    EXPECT_TRUE(Until([&] { return !dialog.FindWindow(CashAcctEditDlg::kBalance)->IsShown(); }));
    EXPECT_EQ(dialog.SummaryText(0), "0.00");

    // A withdrawal of 0 is refused; one of 500 is stored and counts.
    auto* kinds = dynamic_cast<wxChoice*>(dialog.FindWindow(CashAcctEditDlg::kKind));
    kinds->SetSelection(1);  // "Withdraw"
    // Called by hand, because setting the selection from code sends no event.
    dialog.OnKindChange();
    EXPECT_TRUE(dialog.FindWindow(CashAcctEditDlg::kAmount)->IsEnabled());
    Type(dialog, CashAcctEditDlg::kAmount, "0");
    {
      kit::ScopedMessageBoxCapture boxes(wxID_OK);
      EXPECT_FALSE(dialog.OnSubmit());
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, "Invalid transaction data.");
    }
    Type(dialog, CashAcctEditDlg::kAmount, "500");
    ASSERT_TRUE(dialog.OnSubmit());
    ASSERT_TRUE(Until([&] { return cash->size() == 2; }));
    // 10,000 deposited, less 10,000 spent on shares and 500 withdrawn.
    EXPECT_TRUE(Until([&] { return dialog.SummaryText(0) == "-500.00"; }));

    // Its "Validated" box clicked: no longer counted, in the list's total
    // nor in the summary; the server keeps it unvalidated.
    int row = -1;
    ASSERT_TRUE(Until([&] { return dialog.GetList().GetModel().row_count() == 2; }));
    // The withdrawal is searched for by its kind, since the list's row order is not assumed.
    for (int r = 0; r < 2; ++r)
      if (dialog.GetList().TransactionOfRow(r)->activity_type == TransactionKind::kWithdraw)
        row = r;
    ASSERT_GE(row, 0);
    dialog.GetList().on_cell_check(row, CCashTransactionListCtrl::kValidated);
    EXPECT_TRUE(Until([&] { return dialog.SummaryText(0) == "0.00"; }));
    // The net is 10,000 and not 9,500, because a movement that is not validated is left out of the
    // sum although it stays in the set.
    EXPECT_DOUBLE_EQ(te::NetDeposits(*cash), 10000);

    // "&Remove All" answered No keeps both.
    {
      kit::ScopedMessageBoxCapture boxes(wxID_NO);
      dialog.OnMenuCommand(te::kRemoveAllCommand);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, te::kRemoveAllQuestion);
    }
  }
  // The statistics object ends with this test, but the line lives on until TearDown.
  line->detach(&statistics);
  // After a restart the movements are there, the withdrawal unvalidated.
  round_trip();
  // A new line on the same folder and cash code reads the movements from the server, so the
  // cleared validation is shown to be stored and not just displayed.
  auto again = std::make_shared<TradingLine>(portfolio_testing::make_folder(7), te::kCashCode);
  again->Start();
  ASSERT_TRUE(Until([&] { return again->state() == AsyncTransactions::kReady; }));
  ASSERT_EQ(again->size(), 2u);
  for (const Transaction& t : again->items())
    EXPECT_EQ(t.enabled, t.activity_type == TransactionKind::kDeposit ? 1 : 0);
}

}  // namespace
}  // namespace qv2::testing
