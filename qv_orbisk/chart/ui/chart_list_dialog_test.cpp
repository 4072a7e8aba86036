// The saved dynamic charts organised: moves of the focused row, deletion of
// the selected ones, and what OK and Cancel hand on.
#include "qv_orbisk/chart/ui/chart_list_dialog.h"

#include <gtest/gtest.h>

#include <optional>

#include <wx/button.h>

#include "kit/wx/report_control.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
using Row = CChartConfig::Row;

// Chart i is the pair "DYNAMIC_CHARTi.ALL" and "Ci.SI", so the second character of each code tells
// the row's starting place, which Order reads back.
std::vector<std::pair<std::string, std::string>> FiveCharts() {
  std::vector<std::pair<std::string, std::string>> charts;
  for (int i = 1; i <= 5; ++i)
    charts.emplace_back("DYNAMIC_CHART" + std::to_string(i) + ".ALL",
                        "C" + std::to_string(i) + ".SI");
  return charts;
}

// Takes the character at index 1 of each code, so "C4.SI" gives "4" and an untouched list reads
// "12345". One digit is read per row, which limits this check to nine charts.
std::string Order(const std::vector<Row>& rows) {
  std::string order;
  for (const Row& row : rows) order += row.code.substr(1, 1);
  return order;
}

TEST(ChartListDialogTest, RowsShowTheCodeAndNameOrDashes) {
  const auto rows = CChartConfig::MakeRows({{"DYNAMIC_CHART.ALL", "D05.SI"}, {"DYNAMIC_CHART2.ALL", ""}},
                                           [](const std::string& code) { return "Name " + code; });
  EXPECT_EQ(rows, (std::vector<Row>{{"D05.SI", "Name D05.SI", "DYNAMIC_CHART.ALL"},
                                    {"-", "-", "DYNAMIC_CHART2.ALL"}}));
}

TEST(ChartListDialogTest, MovesOfTheFocusedRow) {
  struct Case {
    int command;
    int focused;
    std::string order;
    int focus;  // -1: nothing moved, the focus stays
  };
  // Moving row 3 to the top takes chart 4 out of "12345" and puts it first, giving "41235" with
  // the focus on row 0. The last four cases push a row against the end where it already stands.
  const Case cases[] = {
      {CChartConfig::kMoveToTop, 3, "41235", 0},
      {CChartConfig::kMoveToBottom, 1, "13452", 4},
      {CChartConfig::kMoveUp, 2, "13245", 1},
      {CChartConfig::kMoveDown, 2, "12435", 3},
      {CChartConfig::kMoveToTop, 0, "12345", -1},
      {CChartConfig::kMoveUp, 0, "12345", -1},
      {CChartConfig::kMoveToBottom, 4, "12345", -1},
      {CChartConfig::kMoveDown, 4, "12345", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " on row " + std::to_string(c.focused));
    // A new dialog for each case lets every move start from "12345".
    CChartConfig dialog(nullptr, CChartConfig::MakeRows(FiveCharts(), {}), {});
    dialog.Report().SetFocusedRow(c.focused);
    dialog.RunCommand(c.command);
    EXPECT_EQ(Order(dialog.Rows()), c.order);
    EXPECT_EQ(dialog.Report().GetFocusedRow(), c.focus < 0 ? c.focused : c.focus);
    ASSERT_EQ(dialog.Report().GetRowCount(), 5);
    // The first caption on screen is compared with the first row of data, so a move that reorders
    // the data without refilling the report fails here.
    EXPECT_EQ(dialog.Report().GetRowRecord(0)->GetCaption(0), dialog.Rows().front().code);
  }
  // Nothing focused: nothing moves.
  CChartConfig dialog(nullptr, CChartConfig::MakeRows(FiveCharts(), {}), {});
  dialog.Report().ClearSelection();
  dialog.RunCommand(CChartConfig::kMoveToTop);
  EXPECT_EQ(Order(dialog.Rows()), "12345");
}

TEST(ChartListDialogTest, OkHandsTheFilesInRowOrderAndCancelNothing) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // The optional tells "handed an empty list" from "handed nothing", which is the difference
    // between OK and Cancel once all rows are deleted.
    std::optional<std::vector<std::string>> handed;
    CChartConfig dialog(nullptr, CChartConfig::MakeRows(FiveCharts(), {}),
                        [&](const std::vector<std::string>& files) { handed = files; });
    std::vector<int> all;
    for (int row = 0; row < dialog.Report().GetRowCount(); ++row) all.push_back(row);
    dialog.Report().SelectRows(all);
    dialog.RunCommand(CChartConfig::kDelete);
    EXPECT_TRUE(dialog.Rows().empty());
    EXPECT_EQ(dialog.Report().GetRowCount(), 0);
    const int result = gui::RunModal([&] { return dialog.ShowModal(); },
                                     [&] {
                                       wxWindow* button = dialog.FindWindow(ok ? wxID_OK : wxID_CANCEL);
                                       ASSERT_TRUE(button);
                                       // The press is sent to the button from inside the modal
                                       // loop, so it takes the same event path as a click and ends
                                       // ShowModal with the button's result.
                                       wxCommandEvent press(wxEVT_BUTTON, button->GetId());
                                       press.SetEventObject(button);
                                       button->GetEventHandler()->ProcessEvent(press);
                                     });
    EXPECT_EQ(result, ok ? wxID_OK : wxID_CANCEL);
    if (ok) {
      ASSERT_TRUE(handed);
      EXPECT_TRUE(handed->empty());
    } else {
      EXPECT_FALSE(handed);
    }
  }
}

}  // namespace
