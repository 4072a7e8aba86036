#include "qv_orbisk/widgets/ui/counter_search_combo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "kit/wx/report_control.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
using qv2::CPopupReportCtrl;
using Names = std::vector<std::string>;

// The short names of the popup's rows, in order.
Names ShortNames(const CPopupReportCtrl& popup) {
  Names names;
  for (const auto& row : popup.GetModel().rows())
    names.push_back(widget::cell_value_as_text(row[CPopupReportCtrl::kShortName]));
  return names;
}

// A frame holding a search box and a second control to take the focus; it
// collects what the box hands it.
class SearchFrame : public wxFrame {
 public:
  SearchFrame() : wxFrame(nullptr, wxID_ANY, "Search", wxPoint(20, 20), wxSize(520, 360)) {
    combo = new qv2::CCounterSearchCombo();
    combo->Create(this, 3087, wxPoint(10, 10), wxSize(120, -1));
    other = new wxTextCtrl(this, wxID_ANY, "", wxPoint(10, 300), wxSize(100, -1));
    Bind(kit::EVT_GRID_COMBO_CHOICE, [this](kit::GridComboChoiceEvent& event) {
      kinds.push_back(event.GetKind());
      codes.push_back(event.GetValue());
    });
  }
  CPopupReportCtrl& popup() { return combo->GetPopupList(); }

  qv2::CCounterSearchCombo* combo = nullptr;
  wxTextCtrl* other = nullptr;
  Names kinds;
  Names codes;
};

class PopupReportCtrlTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Popup", wxPoint(0, 0), wxSize(500, 300));
    ASSERT_TRUE(popup_.Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(480, 260)));
    ASSERT_TRUE(popup_.SetupColumns());
  }
  void TearDown() override {
    frame_->Destroy();
    gui::Flush();
    SearchMarketsTest::TearDown();
  }
  CPopupReportCtrl popup_;
  wxFrame* frame_ = nullptr;
};

TEST_F(PopupReportCtrlTest, TypedTextListsBestMatchesFirst) {
  struct Case {
    const char* text;
    Names names;
  };
  const Case cases[] = {
      // Exact, then leading, then a full name holding it, whatever the store order.
      {"abc", {"ABC", "ABCD", "QQQ"}},
      {"ABC", {"ABC", "ABCD", "QQQ"}},
      // D05X's full name starts with D05 too, but its short name decides.
      {"D05", {"D05", "D05X", "ZD05"}},
      {"s.p", {"S.P"}},
      {"(1", {"C(1)"}},
      {"zzz", {}},
      // The code is tried after the full name: "sp1" is only in a code.
      {"sp1", {"S.P"}},
  };
  for (const Case& c : cases) {
    popup_.SetSearchText(c.text);
    EXPECT_EQ(ShortNames(popup_), c.names) << c.text;
    EXPECT_EQ(popup_.GetSearchText(), qv2::fold_case_utf8(c.text));
  }
}

TEST_F(PopupReportCtrlTest, EmptyTextListsEveryEntryInStoreOrderWithNothingPending) {
  // A text's first row is focused as soon as the grid shows it, here at once.
  popup_.SetSearchText("abc");
  EXPECT_EQ(popup_.GetFocusedShortName(), "ABC");
  EXPECT_EQ(popup_.GetPendingRow(), -1);
  popup_.SetSearchText("");
  EXPECT_EQ(popup_.GetPendingRow(), -1);
  // The store lists a market by short name.
  Names sorted;
  for (const auto& i : qv2::testing::singapore_list()) sorted.push_back(i.short_name);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(ShortNames(popup_), sorted);
  ASSERT_GT(popup_.GetModel().row_count(), 0u);
  EXPECT_EQ(widget::cell_value_as_text(popup_.GetModel().get_row(0)[CPopupReportCtrl::kMarket]),
            "SGX");
}

TEST_F(PopupReportCtrlTest, TheFirstRowIsFocusedOnceTheGridShowsTheNewRows) {
  EXPECT_EQ(popup_.GetFocusedCode(), "");
  EXPECT_EQ(popup_.GetFocusedShortName(), "");
  popup_.SetSearchText("d05");
  ASSERT_TRUE(gui::RunUntil([&] { return popup_.GetPendingRow() == -1; }));
  // The grid's rows are the model's, in its order.
  ASSERT_EQ(popup_.GetControl()->GetRowCount(), 3);
  EXPECT_EQ(popup_.GetControl()->GetRowRecord(2)->GetCaption(CPopupReportCtrl::kShortName), "ZD05");
  EXPECT_EQ(popup_.GetFocusedCode(), "D05.SI");
  EXPECT_EQ(popup_.GetFocusedShortName(), "D05");

  popup_.SelectByShortName("d05x");
  EXPECT_EQ(popup_.GetFocusedCode(), "D05X.SI");
  popup_.SelectByShortName("nothing");
  EXPECT_EQ(popup_.GetPendingRow(), -1);
}

TEST_F(PopupReportCtrlTest, AStoreNoticeOfAnotherMarketLeavesTheRows) {
  // (Names of their own: the store keeps them for the tests that follow.)
  popup_.SetMarketFilter(qv::SI);
  popup_.SetSearchText("newco");
  EXPECT_EQ(ShortNames(popup_), Names{});
  // A new list of its own market is taken.
  qv2::testing::instruments_arrive({{"NC1.SI", "NEWCO", "New Co"}});
  EXPECT_EQ(ShortNames(popup_), Names{"NEWCO"});
  qv2::testing::instruments_arrive({{"NC2.MY", "NEWCO MY", "New Co Malaysia"}});
  EXPECT_EQ(ShortNames(popup_), Names{"NEWCO"});
}

TEST_F(PopupReportCtrlTest, ANameListedInSeveralMarketsListsTheHomeMarketFirstAndEveryRowItsMarket) {
  // (Names of their own: the store keeps them for the tests that follow.)
  // The codes of the other markets sort before the home market's, the
  // market table puts the home market first; world indices and the
  // derivatives have no entry of their own in the table.
  qv2::testing::instruments_arrive({{"RV1.MY", "RAVEN", "Raven Malaysia"},
                                    {"RV2.MD", "RAVEN", "Raven Futures"},
                                    {"RV3.WLD_INDX", "RAVEN", "Raven World Index"},
                                    {"RV4.SI", "RAVEN", "Raven Singapore"}});
  popup_.SetMarketFilter(CPopupReportCtrl::kAllMarkets);
  popup_.SetSearchText("rav");
  Names markets, codes;
  for (const auto& row : popup_.GetModel().rows()) {
    markets.push_back(widget::cell_value_as_text(row[CPopupReportCtrl::kMarket]));
    codes.push_back(widget::cell_value_as_text(row[CPopupReportCtrl::kCode]));
  }
  EXPECT_EQ(codes, (Names{"RV4.SI", "RV1.MY", "RV2.MD", "RV3.WLD_INDX"}));
  EXPECT_EQ(markets, (Names{"SGX", "KLSE", "MD", "WLD_INDX"}));
  // What Enter takes.
  EXPECT_EQ(popup_.GetFocusedCode(), "RV4.SI");
}

class CounterSearchComboTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    frame_ = new SearchFrame();
    ASSERT_TRUE(gui::ShowAndWait(*frame_));
  }
  void TearDown() override {
    frame_->Destroy();
    gui::Flush();
    SearchMarketsTest::TearDown();
  }
  // Types into the box as the user does.
  void Type(const std::string& text) {
    frame_->combo->GetTextCtrl()->SetFocus();
    wxUIActionSimulator keys;
    keys.Text(text.c_str());
    ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->GetText().size() >= text.size(); }));
    gui::Flush();
  }
  void Key(int key) {
    wxUIActionSimulator keys;
    keys.Char(key);
    gui::Flush();
  }
  SearchFrame* frame_ = nullptr;
};

TEST_F(CounterSearchComboTest, TypingOpensTheDropDownAndEnterHandsTheCodeToTheOwner) {
  gui::KeyboardFocus focus(*frame_->combo);
  ASSERT_TRUE(focus.Ok());
  Type("d05");
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->IsOpen(); }));
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->popup().GetFocusedCode() == "D05.SI"; }));
  EXPECT_EQ(ShortNames(frame_->popup()), (Names{"D05", "D05X", "ZD05"}));
  // A drop-down wider than the box of 120.
  EXPECT_GE(frame_->combo->GetPopupScreenRect().width,
            frame_->FromDIP(qv2::CCounterSearchCombo::kPopupWidth));
  gui::SaveScreenshot(*frame_, "search_combo_drop_down");

  Key(WXK_RETURN);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->codes.empty(); }));
  EXPECT_EQ(frame_->codes, (Names{"D05.SI"}));
  EXPECT_EQ(frame_->kinds, (Names{"StockSearch"}));
  EXPECT_EQ(frame_->combo->GetText(), "D05");
  EXPECT_FALSE(frame_->combo->IsOpen());
  EXPECT_EQ(frame_->popup().GetSearchText(), "");
}

// The drop-down's Market and Code columns hold their whole texts, for the
// longer market names and codes of the demo's markets too.
TEST_F(CounterSearchComboTest, TheDropDownsMarketAndCodeColumnsShowTheirWholeTexts) {
  MarketSettings::instance().set_markets(
      {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
       MarketInfo(qv::MY, "BURSA DT", "Malaysia", "my", "KLSE_EXCH", 100, 1)});
  qv2::testing::instruments_arrive({{"MD0019W.MY", "9TIMBER", "9TIMBER Holdings"}});
  frame_->popup().SetMarketFilter(CPopupReportCtrl::kAllMarkets);
  gui::KeyboardFocus focus(*frame_->combo);
  ASSERT_TRUE(focus.Ok());
  Type("9ti");
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->IsOpen(); }));
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->popup().GetModel().rows().empty(); }));
  gui::Flush();
  kit::ReportControl* grid = frame_->popup().GetControl();
  ASSERT_TRUE(grid);
  for (const int cell : {CPopupReportCtrl::kMarket, CPopupReportCtrl::kCode}) {
    int widest = 0;
    for (const auto& row : frame_->popup().GetModel().rows())
      widest = std::max(
          widest, grid->GetTextExtent(wxString::FromUTF8(widget::cell_value_as_text(row[cell]))).x);
    // The cell's text between its margins.
    EXPECT_GE(grid->GetColumnScreenWidth(cell), widest + grid->FromDIP(8)) << cell;
  }
  gui::SaveScreenshot(*frame_, "search_combo_whole_columns");
}

TEST_F(CounterSearchComboTest, EnterWithTheDropDownClosedTakesOnlyAnEqualShortName) {
  gui::KeyboardFocus focus(*frame_->combo);
  ASSERT_TRUE(focus.Ok());
  Type("d05x");
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->IsOpen(); }));
  frame_->combo->Close();
  Key(WXK_RETURN);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->codes.empty(); }));
  EXPECT_EQ(frame_->codes, (Names{"D05X.SI"}));
  EXPECT_EQ(frame_->combo->GetText(), "D05X");

  // No instrument is called "d0": nothing is sent, the box keeps the text.
  frame_->combo->SetText("");
  Type("d0");
  frame_->combo->Close();
  Key(WXK_RETURN);
  gui::Flush();
  EXPECT_EQ(frame_->codes, (Names{"D05X.SI"}));
  EXPECT_EQ(frame_->combo->GetText(), "d0");
}

TEST_F(CounterSearchComboTest, DownOpensTheDropDownAndMovesItsFocus) {
  gui::KeyboardFocus focus(*frame_->combo);
  ASSERT_TRUE(focus.Ok());
  frame_->combo->GetTextCtrl()->SetFocus();
  Key(WXK_DOWN);
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->IsOpen(); }));
  // From no focused row to the first: the box shows its short name.
  EXPECT_EQ(frame_->combo->GetText(), frame_->popup().GetFocusedShortName());
  EXPECT_FALSE(frame_->combo->GetText().empty());
  Key(WXK_DOWN);
  EXPECT_EQ(frame_->combo->GetText(), ShortNames(frame_->popup()).at(1));
}

TEST_F(CounterSearchComboTest, LosingTheFocusClosesTheDropDownAndKeepsTheText) {
  gui::KeyboardFocus focus(*frame_->combo);
  ASSERT_TRUE(focus.Ok());
  Type("abc");
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->IsOpen(); }));
  frame_->other->SetFocus();
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->combo->IsOpen(); }));
  EXPECT_EQ(frame_->combo->GetText(), "abc");
  EXPECT_EQ(frame_->popup().GetSearchText(), "");
  EXPECT_TRUE(frame_->codes.empty());
}

TEST_F(CounterSearchComboTest, DeletingAllTextClosesTheDropDown) {
  gui::KeyboardFocus focus(*frame_->combo);
  ASSERT_TRUE(focus.Ok());
  Type("a");
  ASSERT_TRUE(gui::RunUntil([&] { return frame_->combo->IsOpen(); }));
  Key(WXK_BACK);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame_->combo->IsOpen(); }));
  EXPECT_EQ(frame_->popup().GetSearchText(), "");
}

}  // namespace
