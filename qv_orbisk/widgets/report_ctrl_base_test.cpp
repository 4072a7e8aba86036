#include "qv_orbisk/widgets/report_ctrl_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/memory_record_backend.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "testing/log_capture.h"

namespace widget {
namespace {

using Row = ReportDataModel::Row;
using R = ReportChangeRecord;

// Columns: 0 name (text), 1 price, 2 volume (integer), 3 note (text).
constexpr int kColumns = 4;

// A cell as text: its text, or its number.
std::string CellText(const CellValue& value) {
  if (std::holds_alternative<std::string>(value)) return cell_value_as_text(value);
  return std::to_string(cell_value_as_double(value));
}

Row MakeRow(int key, double price = 1.0, std::int64_t volume = 10) {
  return {std::string("row") + std::to_string(key), price, volume, std::string("note")};
}

class ReportCtrlBaseTest : public testing::ReportItemsTest {
 protected:
  void SetUp() override {
    ReportItemsTest::SetUp();
    ctrl.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 0, "Name", 80), kAlignLeft,
                   false);
    ctrl.AddColumn(ReportColumn(std::make_unique<CPriceHighlightItem>(2), 1, "Price", 60),
                   kAlignRight, true);
    ctrl.AddColumn(ReportColumn(std::make_unique<CNumberRecordItem>(), 2, "Volume", 60),
                   kAlignRight, true);
    ctrl.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 3, "Note", 60), kAlignLeft,
                   false);
    model.add_listener(&ctrl);
  }

  // Runs the message loop: every posted message reaches the control.
  std::size_t RunLoop() {
    return backend.DeliverMessages([this](unsigned id, std::uintptr_t w, std::intptr_t l) {
      ctrl.OnWindowMessage(id, w, l);
    });
  }

  void Fill(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) rows.push_back(MakeRow(i, 1.0 + i, 10 * i));
    model.set_rows(rows.begin(), rows.end(), false);
    RunLoop();
  }

  // The names of the records, in record (model) order.
  std::vector<std::string> RecordNames() {
    std::vector<std::string> names;
    for (int r = 0; r < backend.GetRecordCount(); ++r) {
      names.push_back(backend.GetRecord(r).GetItem(0)->GetCaption());
    }
    return names;
  }

  // Each record's cell values as text, in record (model) order.
  std::vector<std::vector<std::string>> RecordCells() {
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < backend.GetRecordCount(); ++r) {
      std::vector<std::string>& row = cells.emplace_back();
      for (std::size_t c = 0; c < kColumns; ++c)
        row.push_back(CellText(backend.GetRecord(r).GetItem(c)->GetValue()));
    }
    return cells;
  }
  std::vector<std::vector<std::string>> ModelCells() const {
    std::vector<std::vector<std::string>> cells;
    for (const Row& model_row : model.rows()) {
      std::vector<std::string>& row = cells.emplace_back();
      for (std::size_t c = 0; c < kColumns; ++c) row.push_back(CellText(model_row[c]));
    }
    return cells;
  }

  std::vector<std::string> ModelNames() const {
    std::vector<std::string> names;
    for (const Row& row : model.rows()) names.push_back(cell_value_as_text(row[0]));
    return names;
  }

  MemoryRecordBackend backend;
  ReportCtrlBase ctrl{"TestGrid", backend};
  ReportDataModel model{kColumns};
};

TEST_F(ReportCtrlBaseTest, ColumnsKeepTheirPrototypesAndSplitMenuNames) {
  ctrl.AddColumn(ReportColumn(std::make_unique<CArrowItem>(10, 10), 5, " #Arrow", 20), kAlignCenter,
                 false);
  const ReportColumn* arrow = ctrl.GetColumn(5);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->caption, " ");
  EXPECT_EQ(arrow->menu_name, "Arrow");
  EXPECT_EQ(arrow->alignment, kAlignCenter);
  EXPECT_EQ(ctrl.GetPrototypeCount(), 6u);
  EXPECT_EQ(ctrl.GetColumn(4), nullptr);  // a gap
  EXPECT_EQ(backend.ColumnCaptions().back(), " ");

  // A second column of item index 1 replaces the first one's prototype.
  ctrl.AddColumn(ReportColumn(std::make_unique<CVolumnRecordItem>(0), 1, "Qty", 60), kAlignRight,
                 false);
  EXPECT_EQ(ctrl.GetColumn(1)->caption, "Qty");
  model.insert_row(0, {std::string("a"), 1500.0, std::int64_t{3}, std::string("n")});
  RunLoop();
  const ReportRecord& record = backend.GetRecord(0);
  ASSERT_EQ(record.GetItemCount(), 6u);
  EXPECT_EQ(record.GetItem(1)->GetCaption(), "1,500");  // the volume item's caption
  EXPECT_EQ(record.GetItem(4)->GetCaption(), "");       // the gap holds an empty item
  EXPECT_EQ(cell_value_as_int64(record.GetItem(5)->GetValue()), 0);  // beyond the row
}

TEST_F(ReportCtrlBaseTest, TenUpdatesOfARowBeforeTheLoopQueueOneChangeAndApplyOnce) {
  Fill(5);
  const int populates = backend.PopulateCount();
  const int redraws = backend.RedrawCount();
  for (int i = 0; i < 10; ++i) {
    Row row = model.get_row(2);
    row[3] = std::string("note ") + std::to_string(i);
    model.update_row(2, row, 0, kColumns);
  }
  EXPECT_EQ(ctrl.GetQueuedChangeCount(), 1u);
  EXPECT_EQ(backend.PendingMessageCount(), 10u);
  EXPECT_EQ(RunLoop(), 10u);
  EXPECT_EQ(ctrl.GetQueuedChangeCount(), 0u);
  EXPECT_EQ(backend.RedrawCount() - redraws, 1);
  EXPECT_EQ(backend.PopulateCount() - populates, 0);
  EXPECT_EQ(backend.GetRecord(2).GetItem(3)->GetCaption(), "note 9");
}

TEST_F(ReportCtrlBaseTest, OnlyASortColumnRepopulates) {
  struct Case {
    const char* what;
    std::vector<int> sort_order;
    bool summary;
    int changed_column;
    bool populates;
  };
  const Case cases[] = {
      {"not sorted", {}, false, 3, false},
      {"sorted by another column", {1}, false, 3, false},
      {"sorted by the changed column", {1}, false, 1, true},
      {"sorted by it second", {0, 1}, false, 1, true},
      // The summary rows follow at the paint tick, not with each update.
      {"summary rows shown", {}, true, 3, false},
      // Columns 0 and 3 change: the update spans the sort column, whose
      // value stays, so no row moves.
      {"sorted by a column the update spans unchanged", {1}, false, -1, false},
  };
  for (const Case& c : cases) {
    Fill(5);
    backend.SetSortOrder(c.sort_order);
    ctrl.ShowSummaryRow(c.summary);
    const int populates = backend.PopulateCount();
    const int redraws = backend.RedrawCount();
    Row row = model.get_row(1);
    if (c.changed_column == 1) {
      row[1] = 9.5;
    } else if (c.changed_column < 0) {
      row[0] = std::string("renamed");
      row[3] = std::string("changed");
    } else {
      row[3] = std::string("changed");
    }
    model.update_row(1, row, 0, kColumns);
    RunLoop();
    EXPECT_EQ(backend.PopulateCount() - populates, c.populates ? 1 : 0) << c.what;
    EXPECT_EQ(backend.RedrawCount() - redraws, c.populates ? 0 : 1) << c.what;
    ctrl.ShowSummaryRow(false);
  }
}

TEST_F(ReportCtrlBaseTest, RemovingAllRowsIsOneCallAndARangeIsRemovedAtItsStart) {
  Fill(10);
  const int all_before = backend.RemoveAllCount();
  model.remove_rows(3, 6);
  RunLoop();
  EXPECT_EQ(backend.RemoveAtCount(), 3);
  EXPECT_EQ(backend.RemoveAllCount(), all_before);
  EXPECT_EQ(RecordNames(), ModelNames());
  model.remove_rows(0, model.row_count());
  RunLoop();
  EXPECT_EQ(backend.RemoveAllCount(), all_before + 1);
  EXPECT_EQ(backend.RemoveAtCount(), 3);
  EXPECT_EQ(backend.GetRecordCount(), 0);
}

// A re-filled list drops rows and adds others in one tick; the added rows
// take the dropped records. Each must be what a new record of its row is:
// nothing of the dropped row's flash, colour, bold or edit stays, a column
// whose item class cannot be reset gets a clone, and records made before a
// column was added are not reused without it.
TEST_F(ReportCtrlBaseTest, RowsAddedInTheTickThatDroppedRowsShowOnlyTheirOwnCells) {
  struct Suffixed : CPriceRecordItem {  // says nothing of a reset
    Suffixed() : CPriceRecordItem(1) {}
    std::unique_ptr<CDyncReportItem> Clone() const override {
      return std::make_unique<Suffixed>(*this);
    }
    std::string GetCaption() const override { return CPriceRecordItem::GetCaption() + " x"; }
  };
  ctrl.AddColumn(ReportColumn(std::make_unique<Suffixed>(), 4, "Other", 60), kAlignLeft, false);
  // Rows [first, end) were added.
  const auto expect_as_new = [&](const char* when, int first, int end) {
    ASSERT_EQ(RecordNames(), ModelNames()) << when;
    for (int r = first; r < end; ++r) {
      const ReportRecord& held = backend.GetRecord(r);
      const std::unique_ptr<ReportRecord> fresh = ctrl.BuildRecord(model.get_row(r));
      ASSERT_EQ(held.GetItemCount(), fresh->GetItemCount()) << when << ", row " << r;
      for (std::size_t i = 0; i < fresh->GetItemCount(); ++i)
        EXPECT_EQ(testing::ItemStateOf(*held.GetItem(i)), testing::ItemStateOf(*fresh->GetItem(i)))
            << when << ", row " << r << ", item " << i;
    }
  };
  Fill(6);
  // What the rows' lives did to their items.
  for (int r = 0; r < backend.GetRecordCount(); ++r) {
    ReportRecord& record = backend.GetRecord(r);
    dynamic_cast<CHighlightRecordItem&>(*record.GetItem(1)).SetHighlight(true);
    record.GetItem(0)->SetBold(true);
    record.GetItem(3)->SetTextColor(testing::Color(5));
    record.GetItem(3)->OnEditChanged("typed");
    record.GetItem(4)->SetCaption("left over");
  }
  model.remove_rows(1, 5);
  std::vector<Row> added{MakeRow(10, 2.5, 7), MakeRow(11), MakeRow(12, 0.0, 0)};
  model.insert_rows(1, added.begin(), added.end());
  RunLoop();
  expect_as_new("after a re-fill", 1, 4);

  ctrl.AddColumn(ReportColumn(std::make_unique<CNumberRecordItem>(), 5, "More", 60), kAlignLeft,
                 false);
  model.remove_rows(0, 2);
  added = {MakeRow(20, 3.0, 30), MakeRow(21, 4.0, 40)};
  model.insert_rows(0, added.begin(), added.end());
  RunLoop();
  EXPECT_EQ(backend.GetRecord(0).GetItemCount(), 6u);
  expect_as_new("after a column was added", 0, 2);
}

// A re-filled list makes a record's items only when they are asked for:
// each must then be what a record built at once would hold, also where the
// cell changed before the item was first seen.
TEST_F(ReportCtrlBaseTest, ItemsMadeWhenFirstAskedForAreThoseOfARecordBuiltAtOnce) {
  Fill(3);
  ReportRecord& record = backend.GetRecord(2);
  ASSERT_EQ(record.GetItemCount(), 4u);
  EXPECT_EQ(record.GetUnmadeItemCount(), 4u);  // nothing shown, nothing sorted by
  const std::unique_ptr<ReportRecord> fresh = ctrl.BuildRecord(model.get_row(2));
  EXPECT_EQ(testing::ItemStateOf(*record.GetItem(3)), testing::ItemStateOf(*fresh->GetItem(3)));
  EXPECT_EQ(record.GetUnmadeItemCount(), 3u);

  // Its first value, then the new one: the price flashes, as a built item.
  Row row = model.get_row(2);
  row[1] = 9.5;
  model.update_row(2, row, 0, kColumns);
  // A row added and changed before the grid applied either.
  model.insert_row(3, MakeRow(7, 2.0));
  Row added = model.get_row(3);
  added[1] = 2.5;
  model.update_row(3, added, 0, kColumns);
  RunLoop();
  for (const int r : {2, 3}) {
    const auto& price = dynamic_cast<const CPriceHighlightItem&>(*backend.GetRecord(r).GetItem(1));
    EXPECT_TRUE(price.IsHighlighting()) << "row " << r;
    EXPECT_DOUBLE_EQ(price.value(), r == 2 ? 9.5 : 2.5) << "row " << r;
  }
  for (std::size_t i = 0; i < 4; ++i) backend.GetRecord(2).GetItem(i);
  EXPECT_EQ(backend.GetRecord(2).GetUnmadeItemCount(), 0u);
  EXPECT_EQ(backend.GetRecord(2).GetItem(4), nullptr);  // past the last item
}

// A record of many columns tells each item still to be made apart, on
// both sides of the 64 it keeps in itself, and a made item stays made while
// the record takes no new row.
TEST(ReportRecordTest, EachOfManyItemsIsMadeOnceWhenFirstAskedFor) {
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{130}}) {
    auto prototypes = std::make_shared<ReportPrototypes>();
    std::vector<CellValue> row;
    for (std::size_t i = 0; i < count; ++i) {
      prototypes->push_back(std::make_unique<CNumberRecordItem>());
      row.emplace_back(static_cast<std::int64_t>(i * 10));
    }
    ReportRecord record;
    record.TakeCells(prototypes, row);
    ASSERT_EQ(record.GetUnmadeItemCount(), count);
    const std::vector<std::size_t> asked = {count - 1, count / 2, 0, count - 1};
    std::set<std::size_t> made;
    for (const std::size_t i : asked) {
      const auto* item = dynamic_cast<const CNumberRecordItem*>(record.GetItem(i));
      ASSERT_NE(item, nullptr) << count << " items, item " << i;
      EXPECT_EQ(item->value(), static_cast<std::int64_t>(i * 10)) << count << " items, item " << i;
      made.insert(i);
      EXPECT_EQ(record.GetUnmadeItemCount(), count - made.size()) << count << " items";
    }
    for (std::size_t i = 0; i <= count; ++i)
      EXPECT_EQ(record.IsItemUnmade(i), i < count && !made.count(i))
          << count << " items, item " << i;
    for (std::size_t i = 0; i < count; ++i) record.GetItem(i);
    EXPECT_EQ(record.GetUnmadeItemCount(), 0u);
    // Taking a row again leaves every item to be made anew.
    std::vector<CellValue> next(count, CellValue(std::int64_t{7}));
    record.TakeCells(prototypes, next);
    EXPECT_EQ(record.GetUnmadeItemCount(), count);
    EXPECT_TRUE(record.IsItemUnmade(count - 1));
    EXPECT_EQ(dynamic_cast<const CNumberRecordItem&>(*record.GetItem(count - 1)).value(), 7);
  }
}

// Inserted rows are read from the model only when the grid applies them:
// whatever the model does to them before, each record gets its row as it
// was inserted, and the changes after it are applied to it as changes.
TEST_F(ReportCtrlBaseTest, RowsInsertedBeforeTheTickReachTheirRecordsAsTheyWereInserted) {
  const auto update_price = [](ReportDataModel& m, std::size_t r, double price) {
    Row row = m.get_row(r);
    row[1] = price;
    m.update_row(r, row, 0, kColumns);
  };
  struct Case {
    const char* what;
    std::function<void(ReportDataModel&)> after;
    std::vector<int> flashing;  // the records whose price changed after the insert
  };
  // Rows 0 to 4, then rows 50 and 51 inserted at 2 (prices 50.0, 51.0).
  const std::vector<Case> cases = {
      {"updated", [&](ReportDataModel& m) { update_price(m, 3, 9.5); }, {3}},
      {"one cell set", [](ReportDataModel& m) { m.set_cell(2, 1, CellValue(8.5)); }, {2}},
      {"a column set",
       [](ReportDataModel& m) {
         m.set_column(1, [&m](std::size_t i) { return i == 3 ? CellValue(7.5) : m.get_row(i)[1]; });
       },
       {3}},
      {"rows inserted above, then updated",
       [&](ReportDataModel& m) {
         m.insert_row(0, MakeRow(60, 60.0));
         update_price(m, 4, 9.5);
       },
       {4}},
      {"rows removed above, then updated",
       [&](ReportDataModel& m) {
         m.remove_rows(0, 2);
         update_price(m, 0, 9.5);
       },
       {0}},
      {"rows inserted below", [](ReportDataModel& m) { m.insert_row(4, MakeRow(61, 61.0)); }, {}},
      {"a row inserted among them, then updated",
       [&](ReportDataModel& m) {
         m.insert_row(3, MakeRow(62, 62.0));
         update_price(m, 2, 9.5);
       },
       {2}},
      {"one of them removed", [](ReportDataModel& m) { m.remove_row(2); }, {}},
      {"one of them swapped, then updated",
       [&](ReportDataModel& m) {
         m.swap_rows(3, 6);
         update_price(m, 6, 9.5);
       },
       {6}},
      // The second write changes nothing: the record starts from the
      // inserted price, not from the one the first write left.
      {"updated, then written again alike",
       [&](ReportDataModel& m) {
         update_price(m, 2, 9.5);
         update_price(m, 2, 9.5);
       },
       {2}},
      {"the model cleared", [](ReportDataModel& m) { m.clear(); }, {}},
      // A plain cell (the volume) written twice, as a renumbering does: the
      // records end with the last value, with or without its first.
      {"a plain column set twice, then updated",
       [&](ReportDataModel& m) {
         m.set_column(2, [](std::size_t i) { return CellValue(std::int64_t(100 + i)); });
         m.set_column(2, [](std::size_t i) { return CellValue(std::int64_t(200 + i)); });
         update_price(m, 3, 9.5);
       },
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(5);
    std::vector<Row> rows{MakeRow(50, 50.0), MakeRow(51, 51.0)};
    model.insert_rows(2, std::move(rows));
    c.after(model);
    RunLoop();
    ASSERT_EQ(RecordNames(), ModelNames());
    for (int r = 0; r < backend.GetRecordCount(); ++r) {
      const auto& price =
          dynamic_cast<const CPriceHighlightItem&>(*backend.GetRecord(r).GetItem(1));
      EXPECT_DOUBLE_EQ(price.value(), cell_value_as_double(model.get_row(r)[1])) << "row " << r;
      const bool flashes = std::find(c.flashing.begin(), c.flashing.end(), r) != c.flashing.end();
      EXPECT_EQ(price.IsHighlighting(), flashes) << "row " << r;
      const auto& volume = dynamic_cast<const CNumberRecordItem&>(*backend.GetRecord(r).GetItem(2));
      EXPECT_EQ(volume.value(), cell_value_as_int64(model.get_row(r)[2])) << "row " << r;
    }
  }
}

// A grid that stops hearing of its model before its tick (it is moved to
// another model, or its model goes) still shows the rows it was told of.
TEST_F(ReportCtrlBaseTest, InsertedRowsOutliveTheModelTheyWereInsertedInto) {
  Fill(2);
  auto other = std::make_unique<ReportDataModel>(kColumns);
  other->add_listener(&ctrl);
  other->insert_row(0, MakeRow(70, 70.0));
  other->insert_row(1, MakeRow(71, 71.0));
  other.reset();
  RunLoop();
  ASSERT_EQ(backend.GetRecordCount(), 4);
  EXPECT_EQ(backend.GetRecord(0).GetItem(0)->GetCaption(), "row70");
  EXPECT_EQ(backend.GetRecord(1).GetItem(0)->GetCaption(), "row71");

  ReportDataModel third{kColumns};
  third.add_listener(&ctrl);
  third.insert_row(0, MakeRow(80, 80.0));
  third.remove_listener(&ctrl);
  third.set_cell(0, 0, CellValue(std::string("unheard")));
  RunLoop();
  EXPECT_EQ(backend.GetRecord(0).GetItem(0)->GetCaption(), "row80");
}

// A changed cell of an item not made yet: a plain number takes it in its
// cell and is still not made; a flashing price is made to flash.
TEST_F(ReportCtrlBaseTest, AChangeOfAPlainCellMakesNoItemAndAFlashingCellFlashes) {
  Fill(3);
  model.set_cell(1, 2, CellValue(std::int64_t{77}));
  model.set_cell(1, 1, CellValue(4.5));
  RunLoop();
  ReportRecord& record = backend.GetRecord(1);
  EXPECT_TRUE(record.IsItemUnmade(2));
  EXPECT_FALSE(record.IsItemUnmade(1));
  EXPECT_EQ(record.GetItem(2)->GetCaption(), "77");
  EXPECT_TRUE(dynamic_cast<const CPriceHighlightItem&>(*record.GetItem(1)).IsHighlighting());
}

// Records whose items are still to be made keep the prototypes they were
// given when a column changes, as records built at once keep their items.
TEST_F(ReportCtrlBaseTest, AChangedColumnLeavesUnmadeItemsTheirOldPrototype) {
  Fill(2);
  ctrl.AddColumn(ReportColumn(std::make_unique<CVolumnRecordItem>(0), 1, "Price", 60), kAlignRight,
                 true);
  model.insert_row(2, MakeRow(5, 3.0));
  RunLoop();
  EXPECT_NE(dynamic_cast<const CPriceHighlightItem*>(backend.GetRecord(0).GetItem(1)), nullptr);
  EXPECT_EQ(backend.GetRecord(0).GetItem(1)->GetCaption(), "1.00");
  const CDyncReportItem* later = backend.GetRecord(2).GetItem(1);
  EXPECT_EQ(dynamic_cast<const CPriceHighlightItem*>(later), nullptr);
  EXPECT_NE(dynamic_cast<const CVolumnRecordItem*>(later), nullptr);
}

TEST_F(ReportCtrlBaseTest, RowsInsertedAboveTheViewKeepTheVisibleRowsInPlace) {
  ctrl.SetKeepFocusedRow(false);
  Fill(100);
  backend.SetTopRow(20);
  std::vector<Row> top{MakeRow(200), MakeRow(201), MakeRow(202), MakeRow(203), MakeRow(204)};
  model.insert_rows(0, top.begin(), top.end());
  RunLoop();
  EXPECT_EQ(backend.GetTopRowIndex(), 25);

  // Removing more rows than lie above the view: the computed top row would
  // be negative, so it stays where the toolkit put it.
  backend.SetTopRow(2);
  model.remove_rows(0, 10);
  RunLoop();
  EXPECT_EQ(backend.GetTopRowIndex(), 2);

  // With keep-focused-row and no focused row the view goes to the top.
  ctrl.SetKeepFocusedRow(true);
  backend.SetTopRow(30);
  model.insert_row(0, MakeRow(300));
  RunLoop();
  EXPECT_EQ(backend.GetTopRowIndex(), 0);
}

TEST_F(ReportCtrlBaseTest, ATickRedrawsOnlyAfterAQuietPeriod) {
  ctrl.StartRefreshTimer(std::chrono::milliseconds(3000));
  EXPECT_EQ(backend.Timers().at(ReportCtrlBase::kRefreshTimer), std::chrono::milliseconds(3000));
  Fill(3);
  Row row = model.get_row(0);
  row[3] = std::string("x");
  model.update_row(0, row, 0, kColumns);
  RunLoop();
  const int redraws = backend.RedrawCount();
  EXPECT_TRUE(ctrl.OnTimer(ReportCtrlBase::kRefreshTimer));
  EXPECT_EQ(backend.RedrawCount(), redraws);  // the change redrew already
  EXPECT_TRUE(ctrl.OnTimer(ReportCtrlBase::kRefreshTimer));
  EXPECT_EQ(backend.RedrawCount(), redraws + 1);
  EXPECT_TRUE(ctrl.OnTimer(ReportCtrlBase::kRefreshTimer));
  EXPECT_EQ(backend.RedrawCount(), redraws + 2);
  EXPECT_FALSE(ctrl.OnTimer(7));  // not the control's timer
  EXPECT_EQ(backend.RedrawCount(), redraws + 2);
}

TEST_F(ReportCtrlBaseTest, AQueuedRowThatIsGoneThrowsAndQueuesNothingOfThatCall) {
  Fill(3);
  const ReportDataModel::Changes changes{{R::kUpdate, 0, 1, 0, 4}, {R::kInsert, 3, 4, 0, 4}};
  try {
    ctrl.OnDataChanged(model, changes);
    FAIL() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector subscript");
  }
  EXPECT_EQ(ctrl.GetQueuedChangeCount(), 0u);
  EXPECT_EQ(backend.PendingMessageCount(), 0u);
}

TEST_F(ReportCtrlBaseTest, ChangesWithoutAWindowAreNotQueued) {
  backend.SetHasWindow(false);
  model.insert_row(0, MakeRow(1));
  EXPECT_EQ(ctrl.GetQueuedChangeCount(), 0u);
  EXPECT_EQ(backend.PendingMessageCount(), 0u);
}

// A grid linked to a model that holds rows already (a view opened after its
// data came) shows them at once, not an empty list until the next change;
// one that joins another model shows that model's rows instead of its own.
TEST_F(ReportCtrlBaseTest, AGridThatJoinsAModelHoldingRowsShowsItsRows) {
  Fill(2);
  ReportDataModel held{kColumns};
  const std::vector<Row> rows = {MakeRow(7), MakeRow(8), MakeRow(9)};
  held.set_rows(rows.begin(), rows.end(), false);
  held.add_listener(&ctrl);
  EXPECT_FALSE(model.listeners().contains(&ctrl));
  RunLoop();
  EXPECT_EQ(RecordNames(), (std::vector<std::string>{"row7", "row8", "row9"}));
  // Its later changes follow as ever; linking it again takes nothing twice.
  held.add_listener(&ctrl);
  held.insert_row(3, MakeRow(10));
  RunLoop();
  EXPECT_EQ(RecordNames(), (std::vector<std::string>{"row7", "row8", "row9", "row10"}));
  held.remove_listener(&ctrl);
  EXPECT_EQ(ctrl.GetListenedModel(), nullptr);

  // Without a window nothing is taken; the window's arrival takes the rows.
  MemoryRecordBackend later_backend;
  later_backend.SetHasWindow(false);
  ReportCtrlBase later{"LaterGrid", later_backend};
  later.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), 0, "Name", 80), kAlignLeft,
                  false);
  held.add_listener(&later);
  EXPECT_EQ(later.GetQueuedChangeCount(), 0u);
  later_backend.SetHasWindow(true);
  later.TakeListenedRows();
  later_backend.DeliverMessages([&](unsigned id, std::uintptr_t w, std::intptr_t l) {
    later.OnWindowMessage(id, w, l);
  });
  EXPECT_EQ(later_backend.GetRecordCount(), 4);
  EXPECT_EQ(later_backend.GetRecord(3).GetItem(0)->GetCaption(), "row10");
  held.remove_listener(&later);
}

TEST_F(ReportCtrlBaseTest, ReplayedChangesKeepTheRecordsEqualToTheModel) {
  std::mt19937 random(29);
  Fill(20);
  for (int step = 0; step < 400; ++step) {
    const auto n = static_cast<unsigned>(model.row_count());
    switch (random() % 6) {
      case 0:
        model.insert_row(n == 0 ? 0 : random() % (n + 1), MakeRow(1000 + step));
        break;
      case 1:
        if (n > 0) model.remove_row(random() % n);
        break;
      case 2:
        if (n > 1) model.swap_rows(random() % n, random() % n);
        break;
      case 3:
        if (n > 0) {
          // One cell or a span of them, so that updates of one row that
          // wait together cover different columns.
          const auto r = random() % n;
          const int first = static_cast<int>(random() % kColumns);
          const int end = first + 1 + static_cast<int>(random() % (kColumns - first));
          Row row = model.get_row(r);
          row[0] = std::string("upd") + std::to_string(step);
          row[1] = 1.0 + step;
          row[2] = std::int64_t{step};
          row[3] = std::string("n") + std::to_string(step);
          model.update_row(r, row, first, end);
        }
        break;
      case 4: {
        std::vector<Row> rows(model.rows().begin(),
                              model.rows().begin() + std::min<unsigned>(n, 5));
        rows.push_back(MakeRow(2000 + step));
        model.set_rows(rows.begin(), rows.end(), true);
        break;
      }
      default:
        if (n > 2) model.remove_rows(1, 1 + random() % (n - 1));
        break;
    }
    if (random() % 3 == 0) RunLoop();  // several changes often wait together
  }
  RunLoop();
  EXPECT_EQ(RecordNames(), ModelNames());
  EXPECT_EQ(RecordCells(), ModelCells());
}

// A grid whose interface falls behind its data queues no more than its rows
// call for: updates of a row join, and a queue of moving rows becomes one
// re-fill. The records then equal the model's rows.
TEST_F(ReportCtrlBaseTest, AGridFallingBehindKeepsItsQueueBoundedByItsRows) {
  Fill(5);
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    const auto r = random() % 5;
    const int column = static_cast<int>(random() % kColumns);
    Row row = model.get_row(r);
    row[1] = 1.0 + step;
    row[3] = std::string("n") + std::to_string(step);
    model.update_row(r, row, column, column + 1);
  }
  EXPECT_LE(ctrl.GetQueuedChangeCount(), 5u);
  RunLoop();
  EXPECT_EQ(RecordCells(), ModelCells());

  // A list that adds on top and drops its oldest row, as a trade list does.
  std::size_t longest = 0;
  for (int step = 0; step < 2000; ++step) {
    model.insert_row(0, MakeRow(100 + step, 2.0, step));
    model.remove_row(model.row_count() - 1);
    if (step % 7 == 0) {
      Row row = model.get_row(1);
      row[3] = std::string("w") + std::to_string(step);
      model.update_row(1, row, 3, 4);
    }
    longest = std::max(longest, ctrl.GetQueuedChangeCount());
  }
  EXPECT_LE(longest, 64u + 2 * 5 + 3);
  RunLoop();
  EXPECT_EQ(RecordCells(), ModelCells());
}

TEST_F(ReportCtrlBaseTest, SummaryRowsSumTheSummaryColumns) {
  Fill(4);  // prices 1..4, volumes 0..30
  ctrl.ShowSummaryRow(true);
  ASSERT_EQ(backend.SummaryRows().size(), 1u);
  const auto& summary = backend.SummaryRows()[0];
  EXPECT_EQ(summary.caption, "Summary");
  EXPECT_EQ(summary.record->GetItem(0)->GetCaption(), "");  // not a summary column
  EXPECT_EQ(summary.record->GetItem(1)->GetCaption(), "10.00");
  EXPECT_EQ(summary.record->GetItem(2)->GetCaption(), "60");
  EXPECT_TRUE(ctrl.HasSummaryRows());

  ctrl.AddSummaryRow("Count", [](std::vector<CellValue>& cells) { cells[2] = std::int64_t{4}; },
                     5);
  ctrl.Populate();
  ASSERT_EQ(backend.SummaryRows().size(), 2u);
  EXPECT_EQ(backend.SummaryRows()[1].record->GetItem(2)->GetCaption(), "4");
}

TEST_F(ReportCtrlBaseTest, SummaryRowsAreComputedOncePerPaintTickInPlace) {
  Fill(4);  // prices 1..4
  ctrl.ShowSummaryRow(true);
  ASSERT_EQ(backend.SummaryRows().size(), 1u);
  const ReportRecord* shown = backend.SummaryRows()[0].record.get();
  int ticks = 0;
  ctrl.SetPaintTickHandler([&] { ++ticks; });
  const std::uint64_t computed = ctrl.GetSummaryComputations();
  const int populates = backend.PopulateCount();
  for (int i = 0; i < 20; ++i) {
    Row row = model.get_row(0);
    row[1] = 1.0 + i;
    model.update_row(0, row, 0, kColumns);
    RunLoop();
  }
  EXPECT_EQ(ctrl.GetSummaryComputations(), computed);  // nothing per update
  ctrl.OnPaintTick();
  ctrl.OnPaintTick();  // nothing changed since: nothing computed
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(ctrl.GetSummaryComputations(), computed + 1);
  EXPECT_EQ(backend.PopulateCount(), populates);
  // The same summary record, its value now that of the rows: 20 + 2 + 3 + 4.
  ASSERT_EQ(backend.SummaryRows().size(), 1u);
  EXPECT_EQ(backend.SummaryRows()[0].record.get(), shown);
  EXPECT_EQ(shown->GetItem(1)->GetCaption(), "29.00");
}

TEST_F(ReportCtrlBaseTest, AColumnOfMixedValuesShowsNoSumAndIsLoggedOnce) {
  qv::testing::LogCapture log("qv.widgets");
  // An owner's item that gives back whatever cell it was given.
  struct AnyCell : CDyncReportItem {
    void SetValue(const CellValue& value) override { cell = value; }
    CellValue GetValue() const override { return cell; }
    std::unique_ptr<CDyncReportItem> Clone() const override {
      return std::make_unique<AnyCell>(*this);
    }
    std::string GetCaption() const override {
      return std::to_string(cell_value_as_int64(cell));
    }
    CellValue cell;
  };
  ctrl.AddColumn(ReportColumn(std::make_unique<AnyCell>(), 2, "Any", 60), kAlignRight, true);
  Fill(3);
  Row odd = model.get_row(1);
  odd[2] = 5.0;  // a double among integers
  model.update_row(1, odd, 0, kColumns);
  RunLoop();
  EXPECT_NO_THROW(ctrl.ShowSummaryRow(true));
  EXPECT_NO_THROW(ctrl.Populate());
  ASSERT_EQ(backend.SummaryRows().size(), 1u);
  const ReportRecord& summary = *backend.SummaryRows()[0].record;
  EXPECT_EQ(summary.GetItem(2)->GetCaption(), "");    // the mixed column
  EXPECT_EQ(summary.GetItem(1)->GetCaption(), "6.00");  // the others still sum
  std::size_t mentions = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("Type mismatch in expression") != std::string::npos) ++mentions;
  }
  EXPECT_EQ(mentions, 1u);
}

TEST_F(ReportCtrlBaseTest, FindAndSelectLooksOnlyAtTextCells) {
  model.insert_row(0, {std::string("xxABCxx"), 1.0, std::int64_t{1}, std::string("")});
  model.insert_row(1, {std::string("zzz"), 1.0, std::int64_t{123}, std::string("")});
  model.insert_row(2, {std::string("q"), 1.0, std::int64_t{1}, std::string("abc at the end")});
  RunLoop();
  ctrl.FindAndSelect("abc");
  EXPECT_EQ(backend.GetSelectedRecordIndices(), (std::vector<int>{0, 2}));
  ctrl.FindAndSelect("123");  // only a number cell holds it
  EXPECT_TRUE(backend.GetSelectedRecordIndices().empty());
  ctrl.FindAndSelect("");
  EXPECT_EQ(ctrl.GetSelectedRowIndices(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ReportCtrlBaseTest, MetricsAreAskedOnlyWhileNoChangeIsQueued) {
  struct Metrics : ReportMetricsListener {
    void on_item_metrics(int record, int column, int child, ReportItemMetrics& m) override {
      calls.push_back({record, column, child});
      m.has_background = true;
    }
    std::vector<std::vector<int>> calls;
  } listener;
  ctrl.attach(&listener);
  Fill(3);
  const ReportRecord* second = &backend.GetRecord(1);
  ReportItemMetrics metrics;
  ctrl.QueryItemMetrics(second, -1, 2, metrics);
  ctrl.QueryItemMetrics(second, 7, 2, metrics);     // a child row of row 7
  ctrl.QueryItemMetrics(nullptr, -1, 2, metrics);   // no record
  ctrl.QueryItemMetrics(second, -1, -1, metrics);   // no column
  EXPECT_EQ(listener.calls, (std::vector<std::vector<int>>{{1, 2, -1}, {7, 2, 1}}));
  EXPECT_TRUE(metrics.has_background);
  model.insert_row(0, MakeRow(9));
  ctrl.QueryItemMetrics(second, -1, 2, metrics);
  EXPECT_EQ(listener.calls.size(), 2u);
  RunLoop();
  ctrl.QueryItemMetrics(second, -1, 2, metrics);
  EXPECT_EQ(listener.calls.back(), (std::vector<int>{2, 2, -1}));
}

TEST_F(ReportCtrlBaseTest, RemovedRowsTellTheFocusedRowListeners) {
  struct Focus : ReportFocusedRowListener {
    void on_focused_row_changed(int row) override { rows.push_back(row); }
    std::vector<int> rows;
  } listener;
  ctrl.attach(&listener);
  Fill(5);
  listener.rows.clear();
  backend.SetFocusedRecordIndex(1);
  model.remove_row(3);
  RunLoop();
  EXPECT_EQ(listener.rows, (std::vector<int>{1}));
  Row row = model.get_row(0);
  row[3] = std::string("y");
  model.update_row(0, row, 0, kColumns);
  RunLoop();
  EXPECT_EQ(listener.rows.size(), 1u);
}

TEST_F(ReportCtrlBaseTest, AFailedApplyIsLoggedAndStaysInTheControl) {
  qv::testing::LogCapture log("qv.widgets");
  struct Throwing : CTextRecordItem {
    void SetValue(const CellValue& value) override {
      if (cell_value_as_text(value) == "bad") throw std::runtime_error("cannot show it");
      CTextRecordItem::SetValue(value);
    }
    std::unique_ptr<CDyncReportItem> Clone() const override {
      return std::make_unique<Throwing>(*this);
    }
  };
  ctrl.AddColumn(ReportColumn(std::make_unique<Throwing>(), 3, "Note", 60), kAlignLeft, false);
  Fill(2);
  Row row = model.get_row(0);
  row[3] = std::string("bad");
  model.update_row(0, row, 0, kColumns);
  EXPECT_NO_THROW(RunLoop());
  EXPECT_TRUE(log.contains(log4cplus::ERROR_LOG_LEVEL, "cannot show it"));
  EXPECT_EQ(ctrl.GetQueuedChangeCount(), 0u);
}

TEST_F(ReportCtrlBaseTest, RefreshReStoresValuesWithoutFlashing) {
  Fill(2);
  get_theme_color(1) = 0x123456;
  backend.GetRecord(1).GetItem(1);  // made before the refresh: re-stored
  ctrl.RefreshItemValues();
  // Items not made yet stay so: they are made with the settings of the day.
  EXPECT_EQ(backend.GetRecord(0).GetUnmadeItemCount(), 4u);
  EXPECT_EQ(backend.GetRecord(0).GetItem(1)->GetTextColor(), 0x123456u);
  auto& price = dynamic_cast<CPriceHighlightItem&>(*backend.GetRecord(1).GetItem(1));
  EXPECT_EQ(price.GetTextColor(), 0x123456u);
  EXPECT_FALSE(price.IsHighlighting());
}

TEST(ReportCtrlBaseLifetimeTest, AGridDestroyedBeforeItsModelLeavesItsListeners) {
  ReportDataModel model(kColumns);
  {
    MemoryRecordBackend backend;
    ReportCtrlBase grid("Short", backend);
    model.add_listener(&grid);
  }
  EXPECT_TRUE(model.listeners().empty());
  EXPECT_NO_THROW(model.insert_row(0, MakeRow(1)));
}

TEST_F(ReportCtrlBaseTest, EnterAndSpaceTellTheFocusedRowAndSpaceMovesOn) {
  struct Cells : ReportCellEventListener {
    void on_row_enter(int row) override { entered.push_back(row); }
    void on_cell_click(int row, int column) override { clicks.push_back({row, column}); }
    void on_cell_right_click(int row, int column) override { clicks.push_back({-10 - row, column}); }
    void on_cell_double_click(int row, int column) override { clicks.push_back({row, -10 - column}); }
    std::vector<int> entered;
    std::vector<std::pair<int, int>> clicks;
  } listener;
  ctrl.attach(&listener);
  Fill(3);
  backend.SetSortOrder({2});
  ctrl.OnKeyDown(13);  // no focused row: nothing
  EXPECT_TRUE(listener.entered.empty());
  backend.SetFocusedRecordIndex(1);
  ctrl.OnKeyDown(13);
  ctrl.OnKeyDown(32);
  EXPECT_EQ(backend.GetFocusedRecordIndex(), 2);
  ctrl.OnKeyDown(32);  // from the last row to the first
  EXPECT_EQ(backend.GetFocusedRecordIndex(), 0);
  ctrl.OnKeyDown(65);  // other keys are the toolkit's
  EXPECT_EQ(listener.entered, (std::vector<int>{1, 1, 2}));

  ctrl.OnReportClick(2, 1);
  ctrl.OnReportRClick(0, -1);
  ctrl.OnReportDblClick(-1, 3);
  EXPECT_EQ(listener.clicks, (std::vector<std::pair<int, int>>{{2, 1}, {-10, -1}, {-1, -13}}));
}

TEST_F(ReportCtrlBaseTest, ListenersAlwaysSeeAReleaseAfterAPress) {
  struct Mouse : ReportMouseListener {
    void on_left_button_down(unsigned, CellPoint p) override { seen.push_back({'d', p.x, p.y}); }
    void on_left_button_up(unsigned, CellPoint p) override { seen.push_back({'u', p.x, p.y}); }
    void on_mouse_move(unsigned, CellPoint p) override { seen.push_back({'m', p.x, p.y}); }
    std::vector<std::vector<int>> seen;
  } listener;
  ctrl.attach(&listener);
  backend.SetMouse(true, {5, 6});
  ctrl.OnLeftButtonDown(1, {1, 2});  // still pressed: the release comes later
  ctrl.OnMouseMove(1, {3, 4});
  ctrl.OnLeftButtonUp(0, {3, 4});
  backend.SetMouse(false, {7, 8});
  ctrl.OnLeftButtonDown(1, {1, 2});  // the toolkit ate the release
  EXPECT_EQ(listener.seen, (std::vector<std::vector<int>>{
                               {'d', 1, 2}, {'m', 3, 4}, {'u', 3, 4}, {'d', 1, 2}, {'u', 7, 8}}));
  ctrl.detach(&listener);
  ctrl.OnMouseMove(0, {0, 0});
  EXPECT_EQ(listener.seen.size(), 5u);
}

TEST_F(ReportCtrlBaseTest, HitTestsMapPointsToRecords) {
  Fill(3);
  backend.SetSortOrder({2});
  Row row = model.get_row(0);
  row[2] = std::int64_t{99};  // the first record sorts last
  model.update_row(0, row, 0, kColumns);
  RunLoop();
  EXPECT_EQ(ctrl.HitTestRowIndex({0, 0}), 1);
  EXPECT_EQ(ctrl.HitTestRowIndex({0, 40}), 0);
  EXPECT_TRUE(ctrl.IsPointOffRows({0, 48}));
  EXPECT_EQ(ctrl.GetRowIndexOfRecord(&backend.GetRecord(2)), 2);
  EXPECT_EQ(ctrl.GetRowIndexOfRecord(nullptr), -1);
}

TEST_F(ReportCtrlBaseTest, LosingTheFocusClearsTheSelectionUnlessItIsKept) {
  struct Focus : ReportFocusedRowListener {
    void on_focused_row_changed(int row) override { rows.push_back(row); }
    std::vector<int> rows;
  } listener;
  ctrl.attach(&listener);
  Fill(3);
  listener.rows.clear();  // the filling removed rows and told them
  backend.SelectRecords({0, 2});
  backend.SetFocusedRecordIndex(2);
  ctrl.OnKillFocus();  // kept by default
  EXPECT_EQ(backend.GetSelectedRecordIndices().size(), 2u);
  EXPECT_TRUE(listener.rows.empty());
  ctrl.SetKeepSelection(false);
  ctrl.OnKillFocus();
  EXPECT_TRUE(backend.GetSelectedRecordIndices().empty());
  EXPECT_EQ(listener.rows, (std::vector<int>{-1}));
  ctrl.OnKillFocus();  // no row was focused: nobody is told
  EXPECT_EQ(listener.rows.size(), 1u);
}

TEST_F(ReportCtrlBaseTest, AppearanceComesFromTheColourTable) {
  const ReportAppearance small = GetReportAppearance(10);
  EXPECT_EQ(small.selection_background, testing::Color(18));
  EXPECT_EQ(small.selection_text, testing::Color(1));
  EXPECT_EQ(small.even_row_background, testing::Color(3));
  EXPECT_EQ(small.odd_row_background, testing::Color(4));
  EXPECT_EQ(small.row_height, 16);
  EXPECT_EQ(small.header_height, 20);
  const ReportAppearance large = GetReportAppearance(20);
  EXPECT_EQ(large.row_height, 22);
  EXPECT_EQ(large.header_height, 24);
}

}  // namespace
}  // namespace widget
