/*
 * Checks the row model by what its listeners hear and what its rows hold afterwards. A recording
 * listener stores the announcements made before a change and the records told after it, and the
 * tests compare them with expected lists, mostly from tables of cases. Cell values are computed
 * from a row key and a column, so a wrong row or cell shows up as a wrong number. In some tables
 * each case works on the rows the one before it left, so the order of those cases matters.
 */
#include "qv_orbisk/widgets/report_data_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

namespace widget {
namespace {

using Row = ReportDataModel::Row;
using R = ReportChangeRecord;

// Every notification, as the records it carried, and the row count the
// listener saw then.
class Recorder : public ReportDataModel::ChangeListener {
 public:
  // The records are copied out because the model reuses its deque for the next telling. The row
  // count is taken from the model at that moment, which shows that the rows were already changed.
  void on_data_changed(const ReportDataModel& model,
                       const ReportDataModel::Changes& changes) override {
    calls.emplace_back(changes.begin(), changes.end());
    rows_seen.push_back(model.row_count());
  }
  // What a change is told as before it is made, and what the rows held then:
  // their count and the first cell it names.
  void on_data_changing(const ReportDataModel& model, const R& change) override {
    const std::size_t row = change.first_row;
    const auto cell = static_cast<std::size_t>(change.first_column);
    // The row is tested before the cell, so get_row is not called with an index that would throw.
    // An insert at row 4 of a four-row model names a row that does not exist yet, and -1 is
    // recorded; the keys used here give no negative cells.
    const bool held = row < model.row_count() && cell < model.get_row(row).size();
    before.push_back(
        {change, model.row_count(), held ? cell_value_as_int64(model.get_row(row)[cell]) : -1});
  }
  // One announcement with the state of the model at that time. The defaulted comparison lets whole
  // lists of these be compared in one expectation.
  struct Before {
    R change;
    std::size_t rows;
    std::int64_t first_cell;
    friend bool operator==(const Before&, const Before&) = default;
  };
  std::vector<std::vector<R>> calls;
  std::vector<std::size_t> rows_seen;
  std::vector<Before> before;
};

// Cell i holds key * 100 + i as a 64-bit integer, so MakeRow(2)[5] is 205 and a value tells both
// its row and its column. Rows of up to 100 cells share no value between different keys.
Row MakeRow(std::int64_t key, int cells = 10) {
  Row row(static_cast<std::size_t>(cells));
  for (int i = 0; i < cells; ++i) row[static_cast<std::size_t>(i)] = key * 100 + i;
  return row;
}

class ReportDataModelTest : public ::testing::Test {
 protected:
  void SetUp() override { model.add_listener(&recorder); }
  // Appends rows with keys 0 to n - 1, so on an empty model the key equals the row index. The
  // records of the filling are dropped from calls and rows_seen, but the before list keeps its
  // announcements.
  void Fill(int n) {
    for (int i = 0; i < n; ++i) model.insert_row(model.row_count(), MakeRow(i));
    recorder.calls.clear();
    recorder.rows_seen.clear();
  }
  ReportDataModel model{10};
  Recorder recorder;
};

// The reported range is what is left of the caller's range after trimming equal cells from both
// ends. A change in cell 1 with the range [3, 8) leaves the empty range [8, 8), and an end of 50
// is first cut to the ten cells of the row.
TEST_F(ReportDataModelTest, UpdatesReportTheTrimmedRangeOfRealChanges) {
  Fill(3);
  struct Case {
    const char* what;
    std::vector<int> changed;  // cells given a new value
    int first;
    int end;
    R expected;
  };
  const Case cases[] = {
      {"nothing changed", {}, 0, 10, {R::kUpdate, 1, 2, 10, 10}},
      {"cells 2 and 5", {2, 5}, 0, 10, {R::kUpdate, 1, 2, 2, 6}},
      {"only cell 9", {9}, 0, 10, {R::kUpdate, 1, 2, 9, 10}},
      {"change outside the range", {1}, 3, 8, {R::kUpdate, 1, 2, 8, 8}},
      {"end beyond the row", {4}, 0, 50, {R::kUpdate, 1, 2, 4, 5}},
  };
  // The cases share row 1, and the strings written by earlier ones stay in it. Each case changes
  // cells that no other case touches, so its own change is still a real one.
  for (const Case& c : cases) {
    recorder.calls.clear();
    // A copy, not a reference: editing the stored row in place would leave update_row nothing to
    // compare.
    Row row = model.get_row(1);
    for (const int i : c.changed) row[static_cast<std::size_t>(i)] = std::string("new");
    model.update_row(1, row, c.first, c.end);
    ASSERT_EQ(recorder.calls.size(), 1u) << c.what;
    ASSERT_EQ(recorder.calls[0].size(), 1u) << c.what;
    EXPECT_EQ(recorder.calls[0][0], c.expected) << c.what;
    // The whole row is stored, also the cells outside the reported range.
    EXPECT_TRUE(ReportDataModel::rows_equal(model.get_row(1), row)) << c.what;
  }
}

// Cell 3 of row 0 holds the integer 3 and gets the double 3.0. The number is the same, but the
// cell must still be reported as [3, 4).
TEST_F(ReportDataModelTest, AChangeOfAlternativeIsAChange) {
  Fill(1);
  Row row = model.get_row(0);
  row[3] = static_cast<double>(std::get<std::int64_t>(row[3]));
  model.update_row(0, row, 0, 10);
  EXPECT_EQ(recorder.calls.at(0).at(0), (R{R::kUpdate, 0, 1, 3, 4}));
}

TEST_F(ReportDataModelTest, UpdatingARowWithItselfReportsNothingChanged) {
  Fill(2);
  // get_row returns a reference to the stored row, so update_row meets its own row and skips the
  // write. The record still goes out, with the empty range [10, 10).
  model.update_row(0, model.get_row(0), 0, 10);
  EXPECT_EQ(recorder.calls.at(0).at(0), (R{R::kUpdate, 0, 1, 10, 10}));
}

// The second and third case write to the same cell of row 0, which holds 0 * 100 + 4. The integer
// 4 is silent, while the double 4.0 is told because the type of the cell changes.
TEST_F(ReportDataModelTest, SettingACellTellsThatCellOnlyWhenItChanged) {
  Fill(2);
  // Three default cells. Writing column 8 later makes the row grow to nine, and only column 8 is
  // named in the record.
  model.insert_row(2, Row(3));  // a short row
  recorder.calls.clear();
  struct Case {
    const char* what;
    std::size_t row;
    int column;
    CellValue value;
    std::vector<R> told;
  };
  const Case cases[] = {
      {"a new value", 1, 4, std::int64_t{7}, {{R::kUpdate, 1, 2, 4, 5}}},
      {"the value it holds", 0, 4, std::int64_t{4}, {}},
      {"the same number as a double", 0, 4, 4.0, {{R::kUpdate, 0, 1, 4, 5}}},
      {"past a short row's end", 2, 8, std::string("x"), {{R::kUpdate, 2, 3, 8, 9}}},
  };
  for (const Case& c : cases) {
    recorder.calls.clear();
    model.set_cell(c.row, c.column, c.value);
    // No call at all is compared as an empty list, so one table column covers both the silent and
    // the told cases.
    EXPECT_EQ(recorder.calls.empty() ? std::vector<R>{} : recorder.calls[0], c.told) << c.what;
    EXPECT_TRUE(
        cell_value_equals(model.get_row(c.row).at(static_cast<std::size_t>(c.column)), c.value))
        << c.what;
  }
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(1)[3]), 103);  // the other cells kept
}

TEST_F(ReportDataModelTest, SettingAColumnTellsEachRunOfChangedRowsInOneCall) {
  // Column 4 of the rows holds key * 100 + 4; the cases write 1-based
  // numbers, the cells of the rows already numbered right left alone.
  struct Case {
    const char* what;
    std::vector<std::int64_t> before;  // column 4 of each row
    std::vector<R> told;               // in one call, or none
  };
  // With {9, 9, 3, 9, 9} the wanted numbers are 1 to 5. Row 2 already holds its 3 and splits the
  // changes into the runs [0, 2) and [3, 5), told together in one call.
  const Case cases[] = {
      {"every row wrong: one run", {0, 0, 0, 0}, {{R::kUpdate, 0, 4, 4, 5}}},
      {"two runs around a right one",
       {9, 9, 3, 9, 9},
       {{R::kUpdate, 0, 2, 4, 5}, {R::kUpdate, 3, 5, 4, 5}}},
      {"only the last wrong", {1, 2, 3, 7}, {{R::kUpdate, 3, 4, 4, 5}}},
      {"all right: nobody told", {1, 2, 3}, {}},
      {"no rows", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.clear();
    for (std::int64_t n : c.before) {
      Row row = MakeRow(n);
      // Replaces the computed value in column 4 with the number from the table; the other cells
      // stay as MakeRow made them.
      row[4] = n;
      model.insert_row(model.row_count(), row);
    }
    recorder.calls.clear();
    model.set_column(4, [](std::size_t i) { return CellValue(static_cast<std::int64_t>(i + 1)); });
    EXPECT_EQ(recorder.calls.size(), c.told.empty() ? 0u : 1u);
    if (!recorder.calls.empty()) {
      EXPECT_EQ(recorder.calls[0], c.told);
    }
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      EXPECT_EQ(std::get<std::int64_t>(model.get_row(i)[4]), static_cast<std::int64_t>(i + 1));
      // Column 3 still has the value from MakeRow(n), which shows that only the asked column was
      // written.
      EXPECT_EQ(std::get<std::int64_t>(model.get_row(i)[3]), c.before[i] * 100 + 3);  // kept
    }
  }
  // A short row grows to reach the column.
  model.clear();
  // Two cells only, so writing column 6 must stretch the row to seven.
  model.insert_row(0, Row(2));
  recorder.calls.clear();
  model.set_column(6, [](std::size_t) { return CellValue(std::string("x")); });
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0], (std::vector<R>{{R::kUpdate, 0, 1, 6, 7}}));
  EXPECT_EQ(std::get<std::string>(model.get_row(0).at(6)), "x");
}

// Runs the mutations in sequence on one model, so each index refers to the rows left by the step
// before. Both the records and the row counts seen by the listener are checked.
TEST_F(ReportDataModelTest, MutationsReportWholeRowRecords) {
  Fill(10);
  model.insert_row(3, MakeRow(50));
  model.remove_row(4);
  model.remove_rows(2, 5);
  model.remove_rows(1, 1);  // an empty range is told too
  model.swap_rows(4, 4);    // nothing at all
  model.swap_rows(6, 2);
  // A deque shows that insert_rows takes iterators of other containers than the vector the model
  // uses.
  std::deque<Row> more{MakeRow(60), MakeRow(61)};
  model.insert_rows(0, more.begin(), more.end());
  model.insert_rows(0, more.end(), more.end());  // nothing at all
  const std::vector<std::vector<R>> expected = {
      {{R::kInsert, 3, 4, 0, 10}}, {{R::kRemove, 4, 5, 0, 10}}, {{R::kRemove, 2, 5, 0, 10}},
      {{R::kRemove, 1, 1, 0, 10}}, {{R::kSwap, 2, 6, 0, 10}},   {{R::kInsert, 0, 2, 0, 10}},
  };
  EXPECT_EQ(recorder.calls, expected);
  // Ten rows become 11 after the insert, 10 after the single removal and 7 after rows 2 to 4 go.
  // The empty removal and the swap keep 7, and the two inserted rows make 9. The two silent calls
  // add no entry.
  EXPECT_EQ(recorder.rows_seen, (std::vector<std::size_t>{11, 10, 7, 7, 7, 9}));
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(0)[0]), 6000);
}

// Rows taken out change hands whole: the caller gets each row's own block
// with its cells, after what it held, and the model tells the removal as a
// plain one (a list reusing the rows it drops allocates none for new rows).
TEST_F(ReportDataModelTest, RowsTakenOutAreHandedOverWholeAndToldAsARemoval) {
  // Covers a range inside the rows, the whole model, the last row alone and an empty range, which
  // hands over nothing but is still told.
  const struct {
    const char* what;
    std::size_t first, last;
  } cases[] = {{"middle", 1, 3}, {"all", 0, 5}, {"last", 4, 5}, {"none", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two models get the same rows, and one hands its removed rows over while the other destroys
    // them. Whatever the listeners heard must then be identical.
    ReportDataModel taking{10};
    ReportDataModel plain{10};
    Recorder heard_taking;
    Recorder heard_plain;
    taking.add_listener(&heard_taking);
    plain.add_listener(&heard_plain);
    for (int i = 0; i < 5; ++i) {
      taking.insert_row(taking.row_count(), MakeRow(i));
      plain.insert_row(plain.row_count(), MakeRow(i));
    }
    // The addresses of the cell storage are noted before the removal. Moving a vector keeps its
    // storage, so the same addresses afterwards prove that no row was copied.
    std::vector<const CellValue*> blocks;
    for (const Row& row : taking.rows()) blocks.push_back(row.data());
    // Starts with a row in it, to show that the removed rows are appended behind what the caller
    // already had.
    std::vector<Row> taken{MakeRow(99, 2)};
    taking.remove_rows(c.first, c.last, taken);
    plain.remove_rows(c.first, c.last);
    ASSERT_EQ(taken.size(), 1 + c.last - c.first);
    EXPECT_TRUE(ReportDataModel::rows_equal(taken[0], MakeRow(99, 2)));
    for (std::size_t i = c.first; i < c.last; ++i) {
      const Row& row = taken[1 + i - c.first];
      EXPECT_EQ(row.data(), blocks[i]) << i;
      EXPECT_TRUE(ReportDataModel::rows_equal(row, MakeRow(static_cast<std::int64_t>(i)))) << i;
    }
    ASSERT_EQ(taking.row_count(), plain.row_count());
    for (std::size_t i = 0; i < plain.row_count(); ++i)
      EXPECT_TRUE(ReportDataModel::rows_equal(taking.get_row(i), plain.get_row(i))) << i;
    EXPECT_EQ(heard_taking.before, heard_plain.before);
    EXPECT_EQ(heard_taking.calls, heard_plain.calls);
    EXPECT_EQ(heard_taking.rows_seen, heard_plain.rows_seen);
  }
}

// A listener that reads rows later than it is told of them (a grid at its
// next tick) must hear of each change while the rows still hold what it
// would overwrite or move.
TEST_F(ReportDataModelTest, EachChangeIsToldBeforeItIsMadeWithTheRowsAsTheyWere) {
  using Before = Recorder::Before;
  struct Case {
    const char* what;
    std::function<void(ReportDataModel&)> change;
    std::vector<Before> expected;
  };
  // Each expected entry gives the record, the row count before the change, which is 4, and the old
  // value of the first cell named. Removing from row 1 therefore shows 100, the first cell of the
  // row with key 1.
  const std::vector<Case> cases = {
      {"insert",
       [](ReportDataModel& m) { m.insert_row(1, MakeRow(9)); },
       {{{R::kInsert, 1, 2, 0, 10}, 4, 100}}},
      {"rows handed over",
       [](ReportDataModel& m) {
         std::vector<Row> rows{MakeRow(8), MakeRow(9)};
         // The moved-from vector must come back empty. Row 5 is then the second of the two new
         // rows, with the key 9 and a first cell of 900.
         m.insert_rows(4, std::move(rows));
         EXPECT_TRUE(rows.empty());
         EXPECT_EQ(cell_value_as_int64(m.get_row(5)[0]), 900);
       },
       {{{R::kInsert, 4, 6, 0, 10}, 4, -1}}},
      {"remove",
       [](ReportDataModel& m) { m.remove_rows(1, 3); },
       {{{R::kRemove, 1, 3, 0, 10}, 4, 100}}},
      {"rows taken out",
       [](ReportDataModel& m) {
         std::vector<Row> taken;
         m.remove_rows(2, 4, taken);
       },
       {{{R::kRemove, 2, 4, 0, 10}, 4, 200}}},
      {"swap", [](ReportDataModel& m) { m.swap_rows(3, 0); }, {{{R::kSwap, 0, 3, 0, 10}, 4, 0}}},
      {"cell",
       [](ReportDataModel& m) { m.set_cell(2, 5, CellValue(std::int64_t{77})); },
       {{{R::kUpdate, 2, 3, 5, 6}, 4, 205}}},
      {"cell holding its value", [](ReportDataModel& m) { m.set_cell(2, 5, m.get_row(2)[5]); }, {}},
      // The whole row is written, so the whole row is named.
      {"row",
       [](ReportDataModel& m) {
         // The caller names only column 4, yet the announcement covers columns 0 to 10, so the
         // first cell recorded is 100 and not 104.
         Row row = m.get_row(1);
         row[4] = std::int64_t{5};
         m.update_row(1, row, 4, 5);
       },
       {{{R::kUpdate, 1, 2, 0, 10}, 4, 100}}},
      {"column, each run before it is written",
       [](ReportDataModel& m) {
         // Writes i * 100, the value column 0 already holds, except in rows 1 and 3, which get 7.
         // These are two separate runs, and the 300 seen for row 3 shows its old value was still
         // there when its run was announced.
         m.set_column(0, [](std::size_t i) {
           return CellValue(static_cast<std::int64_t>(i == 1 || i == 3 ? 7 : i * 100));
         });
       },
       {{{R::kUpdate, 1, 2, 0, 1}, 4, 100}, {{R::kUpdate, 3, 4, 0, 1}, 4, 300}}},
      {"clear", [](ReportDataModel& m) { m.clear(); }, {{{R::kRemove, 0, 4, 0, 10}, 4, 0}}},
  };
  for (const Case& c : cases) {
    ReportDataModel fresh{10};
    Recorder heard;
    fresh.add_listener(&heard);
    for (int i = 0; i < 4; ++i) fresh.insert_row(fresh.row_count(), MakeRow(i));
    // Filling the model was announced four times as well; those entries must go before the change
    // under test.
    heard.before.clear();
    c.change(fresh);
    EXPECT_EQ(heard.before, c.expected) << c.what;
  }
}

// A listener hears that it stops hearing: when it is removed, when it joins
// another model, when its model goes.
TEST(ReportDataModelListenersTest, AListenerIsToldWhenItStopsHearingOfAModel) {
  // Counts only the endings. The handler for changes is empty because it is pure in the base and
  // must be defined.
  struct Ends : ReportDataModel::ChangeListener {
    void on_data_changed(const ReportDataModel&, const ReportDataModel::Changes&) override {}
    void on_listening_ends() override { ++ends; }
    int ends = 0;
  } listener;
  // Declared outside the inner block so that it is still there after the first model is destroyed.
  ReportDataModel other{2};
  {
    ReportDataModel model{2};
    model.add_listener(&listener);
    model.add_listener(&listener);  // still the same model
    EXPECT_EQ(listener.ends, 0);
    other.add_listener(&listener);
    EXPECT_EQ(listener.ends, 1);
    // The listener has moved to the other model, so removing it from this one must neither tell it
    // nor count as an ending.
    model.remove_listener(&listener);  // not its listener any more
    EXPECT_EQ(listener.ends, 1);
    // Moving back ends the listening at the other model, which makes the second ending.
    model.add_listener(&listener);
    EXPECT_EQ(listener.ends, 2);
  }
  // The third ending comes from the destructor of the model at the end of the block. That also
  // unlinks the listener, so joining the other model next adds no ending, and the removal there
  // gives the fourth.
  EXPECT_EQ(listener.ends, 3);  // its model went
  other.add_listener(&listener);
  other.remove_listener(&listener);
  EXPECT_EQ(listener.ends, 4);
}

// The larger index comes first here; the rows with keys 7 and 2 must change places all the same.
TEST_F(ReportDataModelTest, SwapExchangesTheRows) {
  Fill(8);
  model.swap_rows(7, 2);
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(2)[0]), 700);
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(7)[0]), 200);
}

TEST_F(ReportDataModelTest, ClearReportsTheOldRowsEvenWhenEmpty) {
  // Clearing the empty model is told too, but Fill drops that record, so only the second clear is
  // expected. The six-column model below checks the record of an empty clear.
  model.clear();
  Fill(4);
  model.clear();
  EXPECT_EQ(recorder.calls, (std::vector<std::vector<R>>{{{R::kRemove, 0, 4, 0, 10}}}));
  ReportDataModel empty(6);
  Recorder other;
  empty.add_listener(&other);
  empty.clear();
  EXPECT_EQ(other.calls, (std::vector<std::vector<R>>{{{R::kRemove, 0, 0, 0, 6}}}));
}

// Kept rows are the equal ones at the front, up to the first that differs. Two records are told in
// one call in every case, even when both ranges are empty.
TEST_F(ReportDataModelTest, SetRowsKeepsTheEqualLeadingRowsWhenAsked) {
  Fill(5);
  struct Case {
    const char* what;
    bool keep;
    std::vector<Row> rows;
    std::vector<R> expected;
  };
  Row changed_type = MakeRow(2);
  changed_type[4] = 204.0;  // same number, other alternative
  // The nine cells match those of MakeRow(1), so only the length makes the row differ.
  Row shorter = MakeRow(1, 9);
  const Case cases[] = {
      {"identical, kept", true, {MakeRow(0), MakeRow(1), MakeRow(2), MakeRow(3), MakeRow(4)},
       {{R::kRemove, 5, 5, 0, 10}, {R::kInsert, 5, 5, 0, 10}}},
      {"identical, not kept", false, {MakeRow(0), MakeRow(1), MakeRow(2), MakeRow(3), MakeRow(4)},
       {{R::kRemove, 0, 5, 0, 10}, {R::kInsert, 0, 5, 0, 10}}},
      {"third row changed type", true, {MakeRow(0), MakeRow(1), changed_type},
       {{R::kRemove, 2, 5, 0, 10}, {R::kInsert, 2, 3, 0, 10}}},
      {"second row shorter", true, {MakeRow(0), shorter, MakeRow(7), MakeRow(8)},
       {{R::kRemove, 1, 3, 0, 10}, {R::kInsert, 1, 4, 0, 10}}},
      {"emptied", true, {}, {{R::kRemove, 0, 4, 0, 10}, {R::kInsert, 0, 0, 0, 10}}},
  };
  // Every case starts from the rows the one before it left. The fourth finds three rows and keeps
  // the first, giving a removal of [1, 3) and an insert of [1, 4); the last therefore removes four
  // rows.
  for (const Case& c : cases) {
    recorder.calls.clear();
    const Row* first = c.rows.data();
    model.set_rows(first, first + c.rows.size(), c.keep);
    EXPECT_EQ(recorder.calls, (std::vector<std::vector<R>>{c.expected})) << c.what;
    ASSERT_EQ(model.row_count(), c.rows.size()) << c.what;
  }
}

// Cells 3 and 6 of the second row change, so the span is [3, 7) with the equal cells 4 and 5
// inside it. A first row cut from ten cells to eight differs in [8, 10). An update and a removed
// tail arrive in the same call.
TEST_F(ReportDataModelTest, ReplacingRowsInPlaceTellsTheChangedCellsAndTheTail) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::vector<R>> expected;
  };
  Row second_changed = MakeRow(1);
  second_changed[3] = std::int64_t{7};
  second_changed[6] = std::int64_t{7};
  Row other_type = MakeRow(2);
  other_type[4] = 204.0;  // same number, other alternative
  Row shorter = MakeRow(0, 8);
  const Case cases[] = {
      {"identical", {MakeRow(0), MakeRow(1), MakeRow(2)}, {}},
      {"two cells of the second row",
       {MakeRow(0), second_changed, MakeRow(2)},
       {{{R::kUpdate, 1, 2, 3, 7}}}},
      {"a cell of another alternative",
       {MakeRow(0), MakeRow(1), other_type},
       {{{R::kUpdate, 2, 3, 4, 5}}}},
      {"two more rows",
       {MakeRow(0), MakeRow(1), MakeRow(2), MakeRow(3), MakeRow(4)},
       {{{R::kInsert, 3, 5, 0, 10}}}},
      {"one row fewer, the first changed",
       {MakeRow(9), MakeRow(1)},
       {{{R::kUpdate, 0, 1, 0, 10}, {R::kRemove, 2, 3, 0, 10}}}},
      {"a shorter first row", {shorter, MakeRow(1), MakeRow(2)}, {{{R::kUpdate, 0, 1, 8, 10}}}},
      {"emptied", {}, {{{R::kRemove, 0, 3, 0, 10}}}},
  };
  for (const Case& c : cases) {
    // Each case starts again from three fresh rows, and Fill also drops the record of the clear.
    model.clear();
    Fill(3);
    model.replace_rows(c.rows);
    EXPECT_EQ(recorder.calls, c.expected) << c.what;
    ASSERT_EQ(model.row_count(), c.rows.size()) << c.what;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_TRUE(ReportDataModel::rows_equal(model.get_row(i), c.rows[i])) << c.what << " " << i;
    }
  }
  // The model's own rows change nothing.
  model.clear();
  Fill(3);
  // The argument is the model's own vector, which is recognised by its address and left alone.
  model.replace_rows(model.rows());
  EXPECT_EQ(model.row_count(), 3u);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ReportDataModelTest, SetRowsFromItsOwnRowsIsSafe) {
  Fill(4);
  const std::vector<Row>& own = model.rows();
  // The new content is a range of the rows being replaced, so it must be copied before they go.
  // Keys 0 to 3 become 1 to 3, and nothing is kept, as key 1 now stands where key 0 was.
  model.set_rows(own.begin() + 1, own.end(), true);
  ASSERT_EQ(model.row_count(), 3u);
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(0)[0]), 100);
  // Inserting all three rows after the first gives the keys 1, 1, 2, 3, 2, 3, so row 1 starts with
  // 100.
  model.insert_rows(1, model.rows().begin(), model.rows().end());
  ASSERT_EQ(model.row_count(), 6u);
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(1)[0]), 100);
}

TEST_F(ReportDataModelTest, IndexErrorsChangeNothingAndTellNobody) {
  Fill(3);
  // Expects exactly this type and text. A call that returns normally is recorded as a failure, and
  // an exception of another type leaves the helper and fails the test.
  const auto expect_subscript_error = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
  };
  expect_subscript_error([&] { model.get_row(3); });
  expect_subscript_error([&] { model.update_row(3, MakeRow(9), 0, 10); });
  expect_subscript_error([&] { model.swap_rows(1, 3); });
  // Index 3 would be a valid append to three rows, so 4 is the first bad index for an insert.
  expect_subscript_error([&] { model.insert_row(4, MakeRow(9)); });
  expect_subscript_error([&] { model.remove_row(3); });
  expect_subscript_error([&] { model.remove_rows(2, 4); });
  expect_subscript_error([&] { model.remove_rows(2, 1); });
  std::vector<Row> taken;
  expect_subscript_error([&] { model.remove_rows(2, 4, taken); });
  expect_subscript_error([&] { model.remove_rows(2, 1, taken); });
  // The range is checked before any row is handed over, so the caller's vector stays as it was.
  EXPECT_TRUE(taken.empty());
  expect_subscript_error([&] { model.set_cell(3, 0, std::int64_t{1}); });
  expect_subscript_error([&] { model.set_cell(0, 10, std::int64_t{1}); });
  const auto number = [](std::size_t) { return CellValue(std::int64_t{1}); };
  expect_subscript_error([&] { model.set_column(10, number); });
  expect_subscript_error([&] { model.set_column(-1, number); });
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(model.row_count(), 3u);
  EXPECT_EQ(std::get<std::int64_t>(model.get_row(1)[0]), 100);
}

// The recorder of the fixture joined first, followed by the listeners tagged 2 and 3. The third is
// destroyed at the end of its block, so the first insert reaches both tags and the second only tag
// 2, giving 2, 3, 2.
TEST_F(ReportDataModelTest, ListenersAreToldInOrderAndLeaveWhenDestroyed) {
  std::vector<int> order;
  struct Tagged : ReportDataModel::ChangeListener {
    Tagged(std::vector<int>& o, int t) : order(o), tag(t) {}
    void on_data_changed(const ReportDataModel&, const ReportDataModel::Changes&) override {
      order.push_back(tag);
    }
    std::vector<int>& order;
    int tag;
  };
  Tagged second(order, 2);
  model.add_listener(&second);
  {
    Tagged third(order, 3);
    model.add_listener(&third);
    model.insert_row(0, MakeRow(1));
  }
  model.insert_row(0, MakeRow(2));
  EXPECT_EQ(order, (std::vector<int>{2, 3, 2}));
  EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST(ReportDataModelLifetimeTest, AListenerOutlivingTheModelIsUnlinked) {
  // Declared before the model's block, so it outlives the model. The single call counted at the
  // end is the insert into the second model.
  Recorder recorder;
  {
    ReportDataModel model(3);
    model.add_listener(&recorder);
  }
  ReportDataModel other(3);
  other.add_listener(&recorder);  // would corrupt a list if the old link remained
  other.insert_row(0, Row(3));
  EXPECT_EQ(recorder.calls.size(), 1u);
}

}  // namespace
}  // namespace widget
