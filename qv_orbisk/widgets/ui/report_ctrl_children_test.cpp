// Child records of a grid built on the kit's grid: the core record's
// children become rows under an expander, they ask for their look with
// their parent's position, act as their parent for selection, and the CSV
// export writes them in place of their parent when asked.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <string>
#include <vector>

#include "qv_orbisk/widgets/report_csv.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;

class TradeGrid : public ReportCtrl {
 public:
  TradeGrid() : ReportCtrl("TradeGrid") {}
  bool OnInitControl() override {
    AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 0, "Name", 80), kAlignLeft, false);
    AddColumn(ReportColumn(std::make_unique<CNumberRecordItem>(), 1, "Vol", 60), kAlignRight, true);
    return true;
  }
  void NotifyItemMetrics(int record, int column, int child, ReportItemMetrics& m) override {
    asked.push_back({record, column, child});
    m.has_background = child >= 0;
    m.background = 0x0000FF;
  }
  // A trade with sub-trades, as an owner that builds its own records does.
  void AddTrade(int position, const std::string& name, std::int64_t volume,
                const std::vector<std::int64_t>& parts) {
    std::unique_ptr<ReportRecord> record = BuildRecord({name, volume});
    for (std::size_t i = 0; i < parts.size(); ++i) {
      record->AddChild(BuildRecord({name + "." + std::to_string(i + 1), parts[i]}));
    }
    GetWindowBackend().InsertRecord(position, std::move(record));
  }
  struct Asked {
    int record, column, child;
  };
  std::vector<Asked> asked;
};

class ReportChildrenTest : public testing::ReportItemsTest {
 protected:
  void SetUp() override {
    ReportItemsTest::SetUp();
    frame = new wxFrame(nullptr, wxID_ANY, "Children", wxDefaultPosition, wxSize(300, 200));
    ASSERT_TRUE(grid.Create(frame, wxID_ANY));
    grid.AddTrade(0, "A", 300, {100, 200});
    grid.AddTrade(1, "B", 50, {});
    grid.Populate();
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
    ReportItemsTest::TearDown();
  }
  kit::ReportControl& Control() { return *grid.GetControl(); }

  TradeGrid grid;
  wxFrame* frame = nullptr;
};

TEST_F(ReportChildrenTest, ChildRowsActAsTheirParentAndAskTheirLookWithItsPosition) {
  ASSERT_EQ(Control().GetRowCount(), 2);
  Control().Expand(Control().GetRecord(0), true);
  ASSERT_EQ(Control().GetRowCount(), 4);
  EXPECT_EQ(Control().GetRowRecord(2)->GetCaption(0), "A.2");
  ReportWindowBackend& backend = grid.GetWindowBackend();
  EXPECT_EQ(backend.RecordOfRow(2), 0);
  EXPECT_EQ(backend.RecordOfRow(3), 1);
  // Selecting a sub-trade selects its trade for the owner, once.
  Control().SelectRows({0, 1, 2});
  EXPECT_EQ(backend.GetSelectedRecordIndices(), std::vector<int>{0});
  Control().SetFocusedRow(2);
  EXPECT_EQ(grid.GetFocusedRowIndex(), 0);
  // The owner's summary sees trades, not their parts too.
  EXPECT_EQ(backend.GetDisplayedRecords().size(), 2u);

  grid.asked.clear();
  kit::OffscreenImage image(Control().GetBody()->GetClientSize(), *wxWHITE);
  Control().DrawBody(image);
  bool child_asked = false;
  for (const auto& a : grid.asked) {
    if (a.child == 1 && a.record == 0) child_asked = true;
    EXPECT_NE(a.record, -1);
  }
  EXPECT_TRUE(child_asked);
  // Removing the trade forgets its parts too.
  std::unique_ptr<ReportRecord> gone = backend.RemoveRecordAt(0);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->GetChildCount(), 2u);
  EXPECT_EQ(backend.GetRecordIndex(gone->GetChild(0)), -1);
  EXPECT_EQ(Control().GetRowCount(), 1);
}

// The grid finds a record's row through the record itself: a record that
// left the grid, by any way, is not found, and one put back is found where
// it went, its parts with it.
TEST_F(ReportChildrenTest, ARecordIsFoundOnlyWhileTheGridHoldsIt) {
  ReportWindowBackend& backend = grid.GetWindowBackend();
  std::unique_ptr<ReportRecord> a = backend.RemoveRecordAt(0);
  ASSERT_NE(a, nullptr);
  const ReportRecord* part = a->GetChild(1);
  const ReportRecord* held = a.get();
  EXPECT_EQ(backend.GetRecordIndex(held), -1);
  backend.InsertRecord(1, std::move(a));
  EXPECT_EQ(backend.GetRecordIndex(held), 1);
  EXPECT_EQ(backend.WrapperOf(part), &backend.WrapperOf(held)->GetChild(1));
  std::unique_ptr<ReportRecord> added = grid.BuildRecord({std::string("C"), std::int64_t{5}});
  const ReportRecord* c = added.get();
  ASSERT_TRUE(backend.AppendChildRecord(backend.GetRecord(1), std::move(added)));
  EXPECT_NE(backend.WrapperOf(c), nullptr);

  std::vector<std::unique_ptr<ReportRecord>> released = backend.ReleaseAllRecords();
  ASSERT_EQ(released.size(), 2u);
  for (const ReportRecord* r : {held, part, c}) {
    EXPECT_EQ(backend.GetRecordIndex(r), -1);
    EXPECT_EQ(backend.WrapperOf(r), nullptr);
  }
  backend.InsertRecords(0, released);
  EXPECT_EQ(backend.GetRecordIndex(held), 1);
  EXPECT_NE(backend.WrapperOf(c), nullptr);
}

TEST_F(ReportChildrenTest, ExportWritesThePartsInPlaceOfTheirTradeOnlyWhenAsked) {
  const std::vector<CsvColumn> columns = GetCsvColumns(Control());
  EXPECT_EQ(WriteCsv(columns, grid, grid.GetWindowBackend(), false),
            "\"Name\",\"Vol\"\r\n\"A\",\"300\"\r\n\"B\",\"50\"\r\n");
  EXPECT_EQ(WriteCsv(columns, grid, grid.GetWindowBackend(), true),
            "\"Name\",\"Vol\"\r\n\"A.1\",\"100\"\r\n\"A.2\",\"200\"\r\n\"B\",\"50\"\r\n");
}

}  // namespace
}  // namespace widget
