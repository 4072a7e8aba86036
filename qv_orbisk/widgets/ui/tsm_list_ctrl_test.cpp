/*
 * Runs a CTSMListCtrl in a shown frame and checks its price levels, "Total" row, mark, column
 * widths, CSV export and saved settings. Trades go straight to on_records, and Deliver then waits
 * until the grid has taken in the queued row changes, so a test can read rows as soon as it
 * returns. Day() supplies the figures that two of the tests build on; the width test makes its own
 * much larger sums.
 */
#include "qv_orbisk/widgets/ui/tsm_list_ctrl.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>

#include <filesystem>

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
using M = TradeMatrix;

// Sets just the price, volume and type; the other fields keep their defaults.
Trade MakeTrade(double price, double volume, int type) {
  Trade t;
  t.price = price;
  t.volume = volume;
  t.type = type;
  return t;
}

class TsmListCtrlTest : public testing::TradeGridTest<CTSMListCtrl> {
 protected:
  TsmListCtrlTest() : TradeGridTest("Matrix", wxSize(720, 300)) {}
  void Deliver(const M::Trades& trades, int kind) {
    list->on_records(trades.begin(), trades.end(), kind);
    // The model's changes reach the grid through a queue, so reading rows before it is empty could
    // find the old ones. A failed wait ends only this helper, not the test that called it.
    ASSERT_TRUE(gui::RunUntil([&] { return list->GetQueuedChangeCount() == 0; }));
  }
  void Day() {
    // With the batch below, the levels from the top are 1.25 with 300, 1.22 with 50 + 250 = 300,
    // 1.21 with 10 and 1.20 with 100, or 710 in all. The last trade, at 1.21, is the last done
    // price.
    Deliver({MakeTrade(1.20, 100, 1), MakeTrade(1.25, 300, 2), MakeTrade(1.22, 50, 3)},
            M::kComplete);
    Deliver({MakeTrade(1.22, 250, 2), MakeTrade(1.21, 10, 14)}, M::kBatch);
  }
};

TEST_F(TsmListCtrlTest, PricesRunFromTheTopWithATotalRowAndTheMarkedRowTinted) {
  EXPECT_EQ(list->title(), "Trade Summary Matrix");
  EXPECT_EQ(Control().GetLabel(), "Trade Summary Matrix");
  Day();
  // Four prices and the summary row.
  ASSERT_EQ(Control().GetRowCount(), 6);
  EXPECT_EQ(Control().GetRowRecord(0)->GetCaption(M::kPrice), "1.250");
  EXPECT_EQ(Control().GetRowRecord(3)->GetCaption(M::kPrice), "1.200");
  EXPECT_TRUE(Control().IsGroupRow(4));
  EXPECT_EQ(Control().GetRowRecord(5)->GetCaption(M::kTotal), "710.0");
  EXPECT_EQ(Control().GetRowRecord(5)->GetCaption(M::kTradeCancel), "10.0");
  // The last done price (1.21) is marked; then the largest volume (1.22).
  ReportItemMetrics m;
  // Row 2 is 1.21, counted from the highest price. The metrics are asked for directly, so the tint
  // is checked without reading pixels.
  list->NotifyItemMetrics(2, M::kTotal, -1, m);
  EXPECT_TRUE(m.has_background);
  list->OnCommand(M::kMarkSignificant);
  ReportItemMetrics none, marked;
  list->NotifyItemMetrics(2, M::kTotal, -1, none);
  // Prices 1.25 and 1.22 both hold 300. The test asks for the mark on 1.22, which reached that
  // volume last, and does not look at the row of 1.25.
  list->NotifyItemMetrics(1, M::kBuyUp, -1, marked);
  EXPECT_FALSE(none.has_background);
  EXPECT_TRUE(marked.has_background);
  const std::vector<MenuEntry> menu = list->ContextMenu();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_TRUE(menu[2].IsSeparator());
  EXPECT_FALSE(menu[3].submenu[0].checked);
  EXPECT_TRUE(menu[3].submenu[1].checked);
  reset_theme_colors();
  list->RefreshAppearance();
  Control().RedrawControl();
  ASSERT_TRUE(gui::RunUntil([&] { return !Control().IsRepaintPending(); }));
  ExpectTextsWhole();
  gui::SaveScreenshot(*frame, "tsm_list");
}

// A busy day's sums outgrow the starting widths: each column widens to its
// "Total" figure, the widest it holds (the Mid column showed "2,506.3" as
// "2,506.").
TEST_F(TsmListCtrlTest, EveryColumnWidensToItsTotal) {
  M::Trades day;
  // One large trade of each type at a single price gives every type column a long total. The extra
  // 100 of type 3 brings Mid to 2,506,300 + 100 = 2,506,400.
  for (int type : {1, 2, 3, 4, 5, 6, 14, 9}) day.push_back(MakeTrade(1.21, 2506300, type));
  day.push_back(MakeTrade(1.22, 100, 3));
  Deliver(day, M::kComplete);
  // The columns whose total reads wider than they are.
  const auto cut = [&] {
    // Widening happens on the paint tick, so each try asks for a redraw to give the columns
    // another chance to grow.
    Control().RedrawControl();
    std::string columns;
    const int rows = Control().GetRowCount();
    const kit::ReportRecord* total = rows > 0 ? Control().GetRowRecord(rows - 1) : nullptr;
    // An empty answer means success to the wait below, so a grid without totals must answer with
    // some text instead.
    if (!total || total->GetCaption(M::kTotal).empty()) return std::string("no total yet");
    wxClientDC dc(Control().GetBody());
    dc.SetFont(Control().GetGridFont());
    for (int item = M::kSellDown; item < M::kColumnCount; ++item) {
      const std::string text = total->GetCaption(item);
      // Both sides are in screen pixels. The margin of 4 is less than the 8 the control adds, so a
      // column widened to its total passes with room to spare.
      if (Control().GetColumnScreenWidth(item) < dc.GetTextExtent(text).x + Control().FromDIP(4))
        columns += " " + text + " in " + std::to_string(Control().GetColumnScreenWidth(item));
    }
    return columns;
  };
  // The result of the wait is left unused because the check after it names the columns that are
  // still too narrow.
  gui::RunUntil([&] { return cut().empty(); });
  EXPECT_EQ(cut(), "");
  EXPECT_EQ(Control().GetRowRecord(Control().GetRowCount() - 1)->GetCaption(M::kMid),
            "2,506,400.0");
}

TEST_F(TsmListCtrlTest, ExportReadsBackAsCsvAndTheMarkSurvivesARestart) {
  Day();
  const auto file = folder / "matrix.csv";
  list->SetFileChooser([&](const std::string& name) {
    EXPECT_EQ(name, "Trade Summary Matrix");
    return std::optional<std::string>(file.string());
  });
  list->OnCommand(CTSMListCtrl::kExport);
  const auto rows = testing::ReadCsvWithPython(file);
  // Without Python only the reading of the file is passed over; the settings are still tested.
  if (rows) {
    ASSERT_EQ(rows->size(), 7u);  // header, four prices, "Total" and its values
    EXPECT_EQ((*rows)[0][0], "Price");
    EXPECT_EQ((*rows)[0][9], "Trade Cancel");
    EXPECT_EQ((*rows)[1][0], "1.250");
    EXPECT_EQ((*rows)[5], std::vector<std::string>{"Total"});
    EXPECT_EQ((*rows)[6][3], "710.0");  // market 0 shows a decimal
  }
  list->OnCommand(M::kMarkSignificant);
  // The user's order of the rows too.
  Control().SortByColumn(M::kPrice, false);
  const auto path = folder / "settings.ini";
  {
    // Closed at the end of the block, so the second store reads what was flushed to the file.
    kit::ProfileStore store(path);
    kit::ProfilePropExchange px(store, "TSM", false);
    list->DoPropExchange(px, 0);
    ASSERT_TRUE(store.Flush());
  }
  CTSMListCtrl again;
  ASSERT_TRUE(again.Create(frame, wxID_ANY));
  // The new list has the default mark before loading, so the mode found afterwards must come from
  // the file.
  EXPECT_EQ(again.matrix().mark_mode(), M::kMarkLastDone);
  kit::ProfileStore store(path);
  kit::ProfilePropExchange px(store, "TSM", true);
  again.DoPropExchange(px, 0);
  EXPECT_EQ(again.matrix().mark_mode(), M::kMarkSignificant);
  EXPECT_EQ(again.GetControl()->GetSortOrder(),
            (std::vector<kit::ReportSortKey>{{M::kPrice, true}}));
}

}  // namespace
}  // namespace widget
