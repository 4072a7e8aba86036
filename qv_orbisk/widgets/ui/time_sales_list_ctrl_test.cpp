/*
 * Drives a CTimeSalesListCtrl in a shown frame and checks its rows, bars, menu, threshold popup,
 * sorting, CSV export and saved settings. The fixture fixes the clock before the code is attached
 * and sets the instrument's figures after it; the tests then hand trades straight to on_records,
 * without going through the data cache. Most tests start from the same four trades of Day(), and
 * the captions and file rows they expect follow from its figures. Repaints and statistic retries
 * happen later in the event loop, so checks on them first wait with gui::RunUntil or gui::Flush.
 */
#include "qv_orbisk/widgets/ui/time_sales_list_ctrl.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/wx/number_popup.h"
#include "kit/wx/profile_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/widgets/ui/csv_reader_fixture.h"
#include "qv_orbisk/widgets/ui/trade_grid_fixture.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;
using Trade = data_module::TimeSalesRecord;
using Book = TimeSalesBook;

// The time the list's clock gives in these tests. Trade times count back from it, so how recent a
// trade looks does not depend on when the test runs.
constexpr std::int64_t kNow = 1'800'000'000;

// The cumulative volume is the day's running total with this trade included, so a caller must keep
// it in step with the volumes: 300, then 100 more gives 400. The parts are comma-separated volumes
// that should add up to the trade's volume. The average price is simply the trade's own price.
Trade MakeTrade(double price, double volume, int type, double cumulative, std::string parts = {},
                std::int64_t age = 60) {
  Trade t;
  t.price = price;
  t.volume = volume;
  t.type = type;
  t.cumulative_volume = cumulative;
  t.average_price = price;
  t.sub_trade_volumes = std::move(parts);
  t.time = kNow - age;
  return t;
}

// The menu's entries by id, at any depth.
const MenuEntry* FindEntry(const std::vector<MenuEntry>& menu, int id) {
  // Searches depth first and gives null if no entry has the id. The result points into the menu
  // passed in, so it must be looked up again after that menu is assigned anew.
  for (const MenuEntry& e : menu) {
    if (e.id == id) return &e;
    if (const MenuEntry* inner = FindEntry(e.submenu, id)) return inner;
  }
  return nullptr;
}

class TimeSalesListCtrlTest : public testing::TradeGridTest<CTimeSalesListCtrl> {
 protected:
  TimeSalesListCtrlTest() : TradeGridTest("Time & Sales", wxSize(360, 420)) {}
  void Prepare() override {
    // Set before the code is attached, so the list never works with the real clock while it
    // follows the code.
    list->SetNow([](int) { return kNow; });
  }
  // Done after the attach so that these figures stand whatever the attach put in the book. The
  // second figure is the share multiple that the menu shows: 1 here, while the menu test gives
  // 1000 and reads "(x 1000)".
  void AfterAttach() override { list->book().SetInstrument(0, 1, 3, -1); }
  void Deliver(const Book::Trades& trades, int kind) {
    list->on_records(trades.begin(), trades.end(), kind);
  }
  // A day: a complete set of three trades, then a batch with a trade of two
  // sub-trades.
  void Day() {
    Deliver(
        {MakeTrade(1.50, 300, 2, 300), MakeTrade(1.49, 100, 1, 400), MakeTrade(1.51, 100, 3, 500)},
        Book::kComplete);
    // The total of 800 is the 500 reached so far plus this trade's 300, which its sub-trades split
    // into 100 and 200. An age of 5, against the default 60, makes it the most recent trade.
    Deliver({MakeTrade(1.52, 300, 2, 800, "100,200", 5)}, Book::kBatch);
  }
};

TEST_F(TimeSalesListCtrlTest, NewTradesComeOnTopWithTheirSubTradesAndTheBarsBelow) {
  EXPECT_EQ(Control().GetLabel(), "Time & Sales");
  // The Date column is there but hidden; Time leads.
  EXPECT_FALSE(Control().FindColumn(Book::kDate)->visible);
  EXPECT_EQ(Control().GetShownTreeColumn(), Book::kTime);
  EXPECT_EQ(Control().GetStripHeight(), 0);  // nothing traded yet
  Day();
  ASSERT_EQ(Control().GetRowCount(), 4);
  EXPECT_EQ(Control().GetRowRecord(0)->GetCaption(Book::kVolume), "300");
  EXPECT_EQ(Control().GetRowRecord(0)->GetCaption(Book::kTotal), "800");
  // Two deliveries were made, but the complete set is not counted as a batch.
  EXPECT_EQ(list->GetBatchCount(), 1);
  // One bar (the trade summary) while the statistic bar is off.
  EXPECT_EQ(Control().GetStripHeight(), Control().GetRowHeight());
  list->OnCommand(CTimeSalesListCtrl::kStatisticBar);
  EXPECT_TRUE(list->IsStatisticSubscribed());
  EXPECT_EQ(Control().GetStripHeight(), 2 * Control().GetRowHeight());
  // Expanding the newest trade puts its two sub-trades under it, in rows 1 and 2, so four rows
  // become six. Totals run down from the trade's own 800: the first part keeps 800, the second
  // reads 800 - 100 = 700.
  Control().Expand(Control().GetRecord(0), true);
  ASSERT_EQ(Control().GetRowCount(), 6);
  EXPECT_EQ(Control().GetRowRecord(2)->GetCaption(Book::kTotal), "700");
  // The picture in the theme's own colours.
  reset_theme_colors();
  list->RefreshAppearance();
  Control().RedrawControl();
  Control().RedrawStrip();
  // The captions are measured and the picture taken only after the pending repaint is done, or
  // they could show the state before the new colours.
  ASSERT_TRUE(gui::RunUntil([&] { return !Control().IsRepaintPending(); }));
  ExpectTextsWhole();
  gui::SaveScreenshot(*frame, "time_sales_list");
  // The same command switches the bar off again, and the subscription must end with it.
  list->OnCommand(CTimeSalesListCtrl::kStatisticBar);
  EXPECT_FALSE(list->IsStatisticSubscribed());
}

TEST_F(TimeSalesListCtrlTest, TheStatisticRetryIsPostedSoNoPaintAsksTheServer) {
  Day();
  list->OnCommand(CTimeSalesListCtrl::kStatisticBar);
  // Taken after the bar is switched on, so the query made by that command is already in the count
  // and the checks below see only the retry.
  const int asked = list->GetStatisticQueryCount();
  kit::OffscreenImage strip(wxSize(300, 2 * Control().GetRowHeight()), *wxWHITE);
  Control().DrawStrip(strip);  // what painting the bars does
  // Drawing has counted a retry but not yet sent a query; the query comes when the event loop
  // runs, which RunUntil lets it do.
  EXPECT_EQ(list->GetStatisticQueryCount(), asked);
  EXPECT_EQ(list->book().statistic_retries(), 1);
  ASSERT_TRUE(gui::RunUntil([&] { return list->GetStatisticQueryCount() == asked + 1; }));
  // Values that came end the retries.
  qv::Records records;
  records.items.push_back({{{qv::FieldID(70), qv::FieldValue(0.02)},
                            {qv::FieldID(82), qv::FieldValue(1.52)},
                            {qv::FieldID(83), qv::FieldValue(1.49)},
                            {qv::FieldID(47), qv::FieldValue(1.50)}},
                           0});
  list->OnStatisticResult(
      qv::AsyncQueryResult(true, true, true, std::make_shared<qv::Records>(records)));
  EXPECT_DOUBLE_EQ(list->book().session_high(), 1.52);
  Control().DrawStrip(strip);
  // Gives a wrongly posted retry the chance to run, so that the unchanged counts below mean
  // something.
  gui::Flush();
  EXPECT_EQ(list->book().statistic_retries(), 1);
  EXPECT_EQ(list->GetStatisticQueryCount(), asked + 1);
}

TEST_F(TimeSalesListCtrlTest, TheMenuFollowsTheListAndMarksSetTheThreshold) {
  std::vector<MenuEntry> menu = list->ContextMenu();
  EXPECT_NE(FindEntry(menu, CTimeSalesListCtrl::kExport), nullptr);
  EXPECT_EQ(FindEntry(menu, CTimeSalesListCtrl::kExportBreakDown), nullptr);
  Day();
  // A multiple of 1000 replaces the fixture's 1, which brings "(x 1000)" into the texts. The
  // break-down export is offered now because Day() brought a trade with sub-trades.
  list->book().SetInstrument(0, 1000, 3, -1);
  menu = list->ContextMenu();
  ASSERT_NE(FindEntry(menu, CTimeSalesListCtrl::kExportBreakDown), nullptr);
  EXPECT_EQ(FindEntry(menu, CTimeSalesListCtrl::kFirstMark)->text,
            "Greater Than 20 (x 1000) Shares");
  EXPECT_TRUE(FindEntry(menu, CTimeSalesListCtrl::kAutoScroll)->checked);
  EXPECT_TRUE(FindEntry(menu, CTimeSalesListCtrl::kSummaryBar)->checked);
  // The default threshold is none of the four: the "Greater Than" entry is.
  EXPECT_TRUE(FindEntry(menu, CTimeSalesListCtrl::kGreaterThan)->checked);
  // The marks have consecutive ids from kFirstMark: the first stands for 20, the next for 50 and
  // the fourth for 500.
  list->OnCommand(CTimeSalesListCtrl::kFirstMark + 1);
  EXPECT_EQ(list->book().threshold(), 50);
  menu = list->ContextMenu();
  EXPECT_TRUE(FindEntry(menu, CTimeSalesListCtrl::kFirstMark + 1)->checked);
  EXPECT_FALSE(FindEntry(menu, CTimeSalesListCtrl::kGreaterThan)->checked);
  list->OnCommand(CTimeSalesListCtrl::kAutoScroll);
  EXPECT_FALSE(list->IsAutoScroll());
}

TEST_F(TimeSalesListCtrlTest, TheThresholdPopupRefusesTextThatIsNoNumber) {
  // Picks the mark of 20 first, so the popup opens while a mark is checked and there is a known
  // threshold to keep when the text is refused.
  list->OnCommand(CTimeSalesListCtrl::kFirstMark);
  list->OnCommand(CTimeSalesListCtrl::kGreaterThan);
  kit::NumberPopup* popup = list->GetThresholdPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetText(), "1000");  // a mark was checked
  popup->SetText("abc");
  EXPECT_FALSE(popup->Enter());
  EXPECT_EQ(popup->GetNote(), Book::kThresholdNote);
  EXPECT_EQ(list->book().threshold(), 20);
  // Spinning up from text that is no number starts from zero, so "abc" becomes "1".
  popup->Spin(1);
  EXPECT_EQ(popup->GetText(), "1");
  popup->SetText("250");
  // The popup takes this text, and as 250 is none of the marks, the "Greater Than" entry carries
  // the number itself.
  EXPECT_TRUE(popup->Enter());
  EXPECT_EQ(list->book().threshold(), 250);
  EXPECT_EQ(FindEntry(list->ContextMenu(), CTimeSalesListCtrl::kGreaterThan)->text,
            "Greater Than 250 Shares...");
}

TEST_F(TimeSalesListCtrlTest, DateAscendingSortsByTheRunningTotalToo) {
  Day();
  // The flag is not the direction: the same call made twice sorts ascending first and descending
  // next.
  Control().SortByColumn(Book::kDate, false);
  EXPECT_EQ(Control().GetSortOrder(),
            (std::vector<kit::ReportSortKey>{{Book::kDate, true}, {Book::kTotal, true}}));
  Control().SortByColumn(Book::kDate, false);  // descending: no second key
  EXPECT_EQ(Control().GetSortOrder(), (std::vector<kit::ReportSortKey>{{Book::kDate, false}}));
}

TEST_F(TimeSalesListCtrlTest, ExportsReadBackAsCsvWithAndWithoutTheBreakDown) {
  Day();
  const auto plain = folder / "plain.csv";
  const auto parts = folder / "parts.csv";
  list->SetFileChooser([&](const std::string& name) {
    EXPECT_EQ(name, "Time & Sales");
    return std::optional<std::string>(plain.string());
  });
  list->OnCommand(CTimeSalesListCtrl::kExport);
  // Each export asks the chooser again, so replacing it here sends the second file to its own
  // path.
  list->SetFileChooser(
      [&](const std::string&) { return std::optional<std::string>(parts.string()); });
  list->OnCommand(CTimeSalesListCtrl::kExportBreakDown);
  const auto read_plain = testing::ReadCsvWithPython(plain);
  if (!read_plain) GTEST_SKIP() << "no python3 to read the files back";
  // Header, then the trades newest first; the hidden Date column is left out.
  ASSERT_EQ(read_plain->size(), 5u);
  EXPECT_EQ((*read_plain)[0], (std::vector<std::string>{"Time", "Type", "Price", "Vol", "Total"}));
  EXPECT_EQ((*read_plain)[1][3], "300");
  EXPECT_EQ((*read_plain)[1][4], "800");
  const auto read_parts = testing::ReadCsvWithPython(parts);
  // Python has already read the first file, so a failure here is a real one and not a reason to
  // skip.
  ASSERT_TRUE(read_parts);
  // The trade with sub-trades is written as its two sub-trades.
  ASSERT_EQ(read_parts->size(), 6u);
  // The 300 trade gives two lines with the totals of the expanded rows, 800 and 700; the next line
  // is the older trade at 500. That makes a header and five lines.
  EXPECT_EQ((*read_parts)[1][3], "100");
  EXPECT_EQ((*read_parts)[1][4], "800");
  EXPECT_EQ((*read_parts)[2][3], "200");
  EXPECT_EQ((*read_parts)[2][4], "700");
  EXPECT_EQ((*read_parts)[3][4], "500");
}

TEST_F(TimeSalesListCtrlTest, ThresholdBarsAndAutoScrollSurviveARestart) {
  const auto path = folder / "settings.ini";
  // Each of the four settings is moved away from its starting value, so a load that did nothing
  // could not pass.
  list->OnCommand(CTimeSalesListCtrl::kFirstMark + 3);
  list->OnCommand(CTimeSalesListCtrl::kAutoScroll);
  list->OnCommand(CTimeSalesListCtrl::kStatisticBar);
  list->OnCommand(CTimeSalesListCtrl::kSummaryBar);
  {
    // The store is flushed and closed at the end of this block, before a second one opens the same
    // file.
    kit::ProfileStore store(path);
    kit::ProfilePropExchange px(store, "TimeSales", false);
    list->DoPropExchange(px, 0);
    ASSERT_TRUE(store.Flush());
  }
  CTimeSalesListCtrl again;
  ASSERT_TRUE(again.Create(frame, wxID_ANY));
  // A new list starts from the default, which shows that the 500 below comes from the file and not
  // from state shared with the first list.
  EXPECT_EQ(again.book().threshold(), Book::kDefaultThreshold);
  kit::ProfileStore store(path);
  kit::ProfilePropExchange px(store, "TimeSales", true);
  again.DoPropExchange(px, 0);
  EXPECT_EQ(again.book().threshold(), 500);
  EXPECT_FALSE(again.IsAutoScroll());
  EXPECT_TRUE(again.IsStatisticBarShown());
  EXPECT_FALSE(again.IsSummaryBarShown());
}

}  // namespace
}  // namespace widget
