/*
 * Drives the stock search dialog without a user: the fixture opens it, types into its search edit,
 * selects rows or calls its button handlers, and reads back the result rows, the focus and what
 * the observers were told. Each case goes through the fixture's dialog_, except the caption case,
 * where the caption opens the dialog itself in a modal loop. The results pile up in asker_ over
 * the dialogs one case opens, so the expected counts run on from one part of a case to the next.
 * The instrument store and the user's data rights are shared by the whole process; SetUp keeps the
 * rights and TearDown puts them back.
 */
#include "qv_orbisk/desktop/ui/stock_search_dlg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "kit/wx/profile_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/listviews/stock_caption.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using Codes = std::deque<std::string>;
using Names = std::vector<std::string>;

// An observer that keeps each delivery.
struct Asker : CStockSearchObserver {
  // One entry for each call, so a case can tell two deliveries of one code from one delivery of
  // two codes.
  std::vector<Codes> results;
  void on_search_result(const Codes& codes) override { results.push_back(codes); }
};

// The Malaysian list for the late arrival. Its second row has the short name "D05" on purpose for
// the cases: typing "d05" then matches in both markets.
const std::vector<qv2::testing::NamedInstrument>& malaysia_list() {
  static const std::vector<qv2::testing::NamedInstrument> list = {
      {"1155.MY", "MAYBANK", "Malayan Banking"}, {"D05.MY", "D05", "Delta Malaysia"}};
  return list;
}

// The fixture owns one dialog at a time and attaches one observer to it. The helpers read the
// dialog through dialog_, so Open has to come before them.
class StockSearchDlgTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    // Kept before the cases change the rights, because UserPrivileges is one instance for the
    // process and TearDown has to hand back what it found.
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    // Singapore and Malaysia data.
    UserPrivileges::instance().SetPrivileges("", "000010000000000000001", "");
  }
  void TearDown() override {
    // The dialog goes first, and the pending events after it, while the resource bundle, the
    // rights and asker_ that it was built with are still there.
    dialog_.reset();
    gui::Flush();
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    kit::ResourceBundle::SetCurrent(nullptr);
    SearchMarketsTest::TearDown();
  }
  // Builds, attaches, then shows. The new dialog is complete before the assignment destroys the
  // one from an earlier Open, so for a moment both exist.
  CStockSearchDlg& Open(bool stay_open) {
    dialog_ = std::make_unique<CStockSearchDlg>("Search counter", stay_open);
    // ASSERT_TRUE returns from its function without a value, which Open cannot do, so it sits in a
    // lambda. A failure is recorded there, but Open itself goes on.
    [&] { ASSERT_TRUE(dialog_->Create()); }();
    dialog_->attach(&asker_);
    dialog_->Show();
    gui::Flush();
    return *dialog_;
  }
  // The text of one cell over all rows, in the model's order from the top, so a comparison checks
  // the ranking as well as the filter.
  Names Column(int cell) const {
    Names out;
    for (const auto& row : dialog_->GetList().GetModel().rows())
      out.push_back(widget::cell_value_as_text(row[cell]));
    return out;
  }
  Names Combo() const {
    Names out;
    for (unsigned i = 0; i < dialog_->GetMarketCombo()->GetCount(); ++i)
      out.push_back(dialog_->GetMarketCombo()->GetString(i).utf8_string());
    return out;
  }
  // SetValue sends the text event as typing does, and that is what starts the filter.
  void Type(const std::string& text) { dialog_->GetSearchEdit()->SetValue(wxString::FromUTF8(text)); }
  // SetSelection in code sends no choice event, so the handler is called by hand after it.
  void ChooseMarket(int entry) {
    dialog_->GetMarketCombo()->SetSelection(entry);
    dialog_->OnMarketChosen();
  }
  kit::ReportControl& Grid() { return *dialog_->GetList().GetControl(); }

  std::unique_ptr<CStockSearchDlg> dialog_;
  Asker asker_;
  std::string saved_data_;
};

TEST_F(StockSearchDlgTest, OpensOnAllMarketsWithTheMarketsTheUserMayReceive) {
  // Malaysia's data right without its instruments yet; a market without the
  // right stays out of the combo.
  UserPrivileges::instance().SetPrivileges("", "00001", "");
  // With the shorter string only Singapore has its right: "All" and "SGX". The longer one below
  // adds a right further along, and "KLSE" appears although none of its instruments are in the
  // store.
  CStockSearchDlg& dlg = Open(false);
  EXPECT_EQ(Combo(), (Names{"All", "SGX"}));
  UserPrivileges::instance().SetPrivileges("", "000010000000000000001", "");
  dialog_.reset();
  // The new right is looked for in a newly built dialog. From here the checks use dialog_, because
  // dlg referred to the one just destroyed.
  Open(false);
  EXPECT_EQ(Combo(), (Names{"All", "SGX", "KLSE"}));
  EXPECT_EQ(dialog_->GetMarketCombo()->GetSelection(), 0);
  EXPECT_EQ(dialog_->GetTitle(), "Search counter");
  EXPECT_FALSE(dialog_->GetAddButton()->IsShown());
  EXPECT_EQ(dialog_->GetOKButton()->GetLabel(), "OK");
  // Every instrument in the store's order, with the market's short name.
  Names store;
  for (const auto& i : qv2::testing::search_engine().get_instruments_of_market(CStockSearchDlg::kAllMarkets))
    store.push_back(i.code);
  EXPECT_EQ(Column(StockNameList::kCode), store);
  EXPECT_EQ(Column(StockNameList::kMarket).front(), "SGX");
  EXPECT_EQ(Grid().GetColumnCount(), 4);
  (void)dlg;
}

TEST_F(StockSearchDlgTest, TypingFiltersAndTheArrowsGoToTheList) {
  Open(false);
  Type("abc");
  // Q1.SI has no "abc" in its code; it is here through its name and ranks after the two code
  // matches.
  EXPECT_EQ(Column(StockNameList::kCode), (Names{"ABC.SI", "ABCD.SI", "Q1.SI"}));
  Type("ABC.SI");
  // The whole code leaves one row, because ABCD.SI does not contain "ABC.SI".
  EXPECT_EQ(Column(StockNameList::kCode), (Names{"ABC.SI"}));
  EXPECT_EQ(Grid().GetRowCount(), 1);
  Type("");
  gui::KeyboardFocus focus(*dialog_);
  // The filter checks above have run by now; only the focus part depends on the display.
  if (!focus.Ok()) GTEST_SKIP() << "no keyboard focus on this display";
  dialog_->GetSearchEdit()->SetFocus();
  // A key press made by hand and given straight to the edit's handler, so no real keyboard input
  // is needed.
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = WXK_DOWN;
  down.SetEventObject(dialog_->GetSearchEdit());
  dialog_->GetSearchEdit()->GetEventHandler()->ProcessEvent(down);
  gui::Flush();
  EXPECT_EQ(wxWindow::FindFocus(), Grid().GetBody());
}

// The Malaysian list stays in the process's instrument store once it has
// arrived, where the other cases expect the Singapore list alone: a suite
// (and so a test process) of its own.
using StockSearchDlgLateMarketTest = StockSearchDlgTest;

TEST_F(StockSearchDlgLateMarketTest, AMarketThenAllAgainAndAMarketThatArrivesLater) {
  Open(false);
  // The entries follow the combo: 0 is "All", 1 is "SGX" and 2 is "KLSE".
  ChooseMarket(2);  // KLSE: not in yet
  EXPECT_EQ(dialog_->GetList().GetMarketFilter(), qv::MY);
  EXPECT_TRUE(Column(StockNameList::kCode).empty());
  // Nothing is typed or chosen after this; the rows appear because the list listens to the store.
  qv2::testing::instruments_arrive(malaysia_list());
  Names malaysia;
  for (const auto& i : qv2::testing::search_engine().get_instruments_of_market(qv::MY))
    malaysia.push_back(i.code);
  EXPECT_EQ(malaysia.size(), 2u);
  EXPECT_EQ(Column(StockNameList::kCode), malaysia);
  EXPECT_EQ(Column(StockNameList::kMarket), (Names{"KLSE", "KLSE"}));
  // The text stays over the next market.
  Type("d05");
  EXPECT_EQ(Column(StockNameList::kCode), (Names{"D05.MY"}));
  ChooseMarket(0);
  EXPECT_EQ(dialog_->GetList().GetMarketFilter(), CStockSearchDlg::kAllMarkets);
  const Names all = Column(StockNameList::kCode);
  // Two exact matches (D05.SI and D05.MY), one prefix match and one other make four. The stop here
  // matters: begin() + 2 below needs at least two rows.
  ASSERT_EQ(all.size(), 4u);
  // The first two rows are skipped because the case does not fix the order of the two exact
  // matches between them, only that both come before D05X.SI and ZD05.SI.
  EXPECT_EQ((Names(all.begin() + 2, all.end())), (Names{"D05X.SI", "ZD05.SI"}));
  EXPECT_NE(std::find(all.begin(), all.end(), "D05.MY"), all.end());
  ChooseMarket(1);
  EXPECT_EQ(Column(StockNameList::kCode), (Names{"D05.SI", "D05X.SI", "ZD05.SI"}));
}

TEST_F(StockSearchDlgTest, SingleChoiceEndings) {
  // One row left, not selected: delivered on OK.
  Open(false);
  Type("abc.si");
  dialog_->OnOK();
  EXPECT_TRUE(dialog_->HasEnded());
  ASSERT_EQ(asker_.results.size(), 1u);
  EXPECT_EQ(asker_.results[0], (Codes{"ABC.SI"}));
  // Several rows, none selected: nothing delivered, and it closes all the same.
  Open(false);
  Type("abc");
  dialog_->OnOK();
  EXPECT_TRUE(dialog_->HasEnded());
  // Still 1, from the first dialog: asker_ lives on while the dialogs are replaced.
  EXPECT_EQ(asker_.results.size(), 1u);
  // A double click on a row: its code, then the end.
  Open(false);
  Type("abc");
  // With three rows left the choice comes from the selection, so row 1 is selected before its
  // double click is reported.
  Grid().SelectRows({1});
  dialog_->on_cell_double_click(1, 0);
  EXPECT_TRUE(dialog_->HasEnded());
  ASSERT_EQ(asker_.results.size(), 2u);
  EXPECT_EQ(asker_.results[1], (Codes{"ABCD.SI"}));
  EXPECT_TRUE(dialog_->GetList().GetSelectedRowIndices().empty());
}

TEST_F(StockSearchDlgTest, StayOpenEndings) {
  Open(true);
  EXPECT_TRUE(dialog_->GetAddButton()->IsShown());
  EXPECT_EQ(dialog_->GetOKButton()->GetLabel(), "Close");
  Type("abc");
  // Nothing chosen: nothing delivered, the focus stays where it was.
  gui::KeyboardFocus focus(*dialog_);
  Grid().GetBody()->SetFocus();
  gui::Flush();
  wxWindow* before = wxWindow::FindFocus();
  dialog_->OnAdd();
  gui::Flush();
  EXPECT_TRUE(asker_.results.empty());
  // Holds on a display without keyboard focus too, since it only compares before and after.
  EXPECT_EQ(wxWindow::FindFocus(), before);
  // Two Adds deliver twice; the focus goes back to the edit.
  Grid().SelectRows({0, 2});
  dialog_->OnAdd();
  Grid().SelectRows({1});
  dialog_->OnAdd();
  gui::Flush();
  ASSERT_EQ(asker_.results.size(), 2u);
  EXPECT_EQ(asker_.results[0], (Codes{"ABC.SI", "Q1.SI"}));
  EXPECT_EQ(asker_.results[1], (Codes{"ABCD.SI"}));
  if (focus.Ok()) {
    EXPECT_EQ(wxWindow::FindFocus(), dialog_->GetSearchEdit());
  }
  // Enter on a row delivers and stays open; "Close" delivers nothing.
  Grid().SelectRows({2});
  dialog_->on_row_enter(2);
  EXPECT_FALSE(dialog_->HasEnded());
  EXPECT_EQ(asker_.results.size(), 3u);
  Grid().SelectRows({0});
  // A row is selected, yet the count stays at 3: in the stay-open mode this button ends the dialog
  // without delivering.
  dialog_->OnOK();
  EXPECT_TRUE(dialog_->HasEnded());
  EXPECT_EQ(asker_.results.size(), 3u);
}

TEST_F(StockSearchDlgTest, ObserversHearInAttachOrder) {
  Open(false);
  std::vector<int> order;
  // A local class cannot use the function's own variables, so each observer gets a pointer to the
  // shared order.
  struct Tagged : CStockSearchObserver {
    std::vector<int>* order;
    int tag;
    void on_search_result(const Codes&) override { order->push_back(tag); }
  } first, second;
  first.order = second.order = &order;
  first.tag = 1;
  second.tag = 2;
  dialog_->attach(&first);
  dialog_->attach(&second);
  Type("abc.si");
  EXPECT_TRUE(dialog_->NotifySelection());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(asker_.results.size(), 1u);
}

TEST_F(StockSearchDlgTest, TheColumnLayoutIsKeptAcrossARestart) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("stock_search_layout_" + std::to_string(::getpid()) + ".ini");
  // The process number in the name keeps parallel runs apart; a file left by an earlier process
  // with the same number goes first.
  std::filesystem::remove(file);
  {
    kit::ProfileStore store(file);
    Open(false);
    Grid().SetColumnWidth(StockNameList::kFullName, 250);
    kit::ProfilePropExchange px(store, CStockNameListCtrl::kSettingsName, false);
    dialog_->GetList().DoPropExchange(px, 0);
    store.Flush();
  }
  kit::ProfileStore store(file);
  Open(false);
  // The new dialog does not start at 250, so the width found after the load below can only have
  // come from the file.
  EXPECT_NE(Grid().FindColumn(StockNameList::kFullName)->width, 250);
  kit::ProfilePropExchange px(store, CStockNameListCtrl::kSettingsName, true);
  dialog_->GetList().DoPropExchange(px, 0);
  EXPECT_EQ(Grid().FindColumn(StockNameList::kFullName)->width, 250);
  std::filesystem::remove(file);
  std::filesystem::remove(store.GetBackupPath());
}

TEST_F(StockSearchDlgTest, TheCaptionsSearchChangesItsCounter) {
  InstallStockSearch();
  ASSERT_TRUE(CStockCaption::HasSearchDialog());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Stock", wxPoint(30, 30), wxSize(300, 60));
  auto* caption = new CStockCaption();
  ASSERT_TRUE(caption->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 24)));
  std::string attached;
  caption->SetAttachHandler([&](const std::string& code, bool) { attached = code; });
  frame->Show();
  // The recent menu's choice, and the same entry sent as a menu command.
  const std::vector<std::function<void()>> asks = {
      [&] { caption->OnRecentCommand(CStockCaption::kSearchCommand); },
      [&] {
        wxCommandEvent menu(wxEVT_MENU, CStockCaption::kSearchCommand);
        caption->ProcessWindowEvent(menu);
      }};
  for (std::size_t ask = 0; ask < asks.size(); ++ask) {
    // Cleared for each way in, so the second cannot pass on the code the first one left.
    attached.clear();
    gui::RunModal([&] {
      asks[ask]();
      return 0;
    }, [&] {
      auto* dlg = gui::WaitForModal<CStockSearchDlg>();
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->GetTitle(), "Change counter");
      dlg->GetSearchEdit()->SetValue("d05x");
      EXPECT_EQ(dlg->GetList().GetModel().row_count(), 1u);
      dlg->OnOK();
    });
    EXPECT_EQ(attached, "D05X.SI") << ask;
  }
  // The caption's search dialog is set for the class, not for one caption, so it is taken off
  // again for the cases that follow.
  CStockCaption::SetSearchDialog({});
  frame->Destroy();
}

TEST_F(StockSearchDlgTest, ARoadRunTypesAndWalksDownToTheBestRankedRow) {
  ArmRoadProbes(true);
  // A destructor disarms the probes even when an ASSERT leaves the case early.
  struct Disarm {
    ~Disarm() { ArmRoadProbes(false); }
  } disarm;
  // Taken before Open, because the dialog registers its probe while it is opened.
  const std::uint64_t serial = NextRoadProbeSerial();
  Open(false);
  const RoadProbe* probe = FindRoadProbe(serial, "stock-search");
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(probe->type);
  EXPECT_TRUE(probe->type("d05"));
  // Exact first, then the prefix match, then the rest; the exact one chosen.
  EXPECT_EQ(Column(StockNameList::kCode), (Names{"D05.SI", "D05X.SI", "ZD05.SI"}));
  EXPECT_EQ(dialog_->GetList().GetChosenCodes(), Codes{"D05.SI"});
  const std::string report = probe->report();
  // rfind from position 0 equal to 0 means that the report starts with this text.
  EXPECT_EQ(report.rfind("stock search Search counter: markets All, SGX", 0), 0u) << report;
  EXPECT_NE(report.find("; \"d05\" 3 rows, chosen D05.SI"), std::string::npos) << report;
  // A text that leaves no row chooses nothing.
  EXPECT_FALSE(probe->type("zzz"));
}

TEST_F(StockSearchDlgTest, Screenshot) {
  Open(true);
  Type("d05");
  Grid().SelectRows({0});
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*dialog_, "stock_search").empty());
}

}  // namespace
}  // namespace qv2
