/*
 * Checks that a channel window's rows, row observers and grid records follow the contents of its
 * channel, and that its search, export, appearance, spreadsheet and layout commands work on the
 * same rows. The content tests open a view on a channel, clear or ignore what opening recorded,
 * change the contents and compare the view with the new list. Row serials and the addresses of row
 * cells tell a row that was kept or moved from one that was built again. The grid's own records
 * are compared after ApplyGrid, because they are separate from the model's rows. Appearance
 * settings, theme colours and the spreadsheet exporter are shared beyond one view, so the tests
 * that change them set them again at their end.
 */
#include "qv_orbisk/listviews/channel_list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <wx/combobox.h>
#include <wx/menu.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/listviews_log_fixture.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace qv2::testing {
namespace {

using qv::channels::ContentChange;
using Serials = std::vector<std::int64_t>;

// The grid's records, by their code cell, in record order.
std::vector<std::string> GridCodes(CChannelListView& view) {
  std::vector<std::string> codes;
  // These are the control's records, not the model's rows, so the callers run ApplyGrid first to
  // bring the two together.
  kit::ReportControl* control = view.GetReport().GetControl();
  for (int i = 0; i < control->GetRecordCount(); ++i)
    codes.push_back(control->GetRecord(i).GetCaption(0));
  return codes;
}

using ChannelListViewTest = ChannelWindowTest;

// One change of a whole list and what it must leave behind: the serials identify the rows, and the
// code lists name what the view was told to add and remove.
struct DiffCase {
  const char* name;
  CodeList from;
  CodeList to;
  // The serial of each row afterwards: the rows of the first list have
  // serials 1 to n; a higher one is a row built for the change.
  Serials serials;
  // One entry per inserted place, so a new code that is listed twice stands here twice although
  // its row is built once.
  std::vector<std::string> added;
  std::vector<std::string> removed;
  bool swap = false;  // two positions traded places, told as a change list
};

TEST_F(ChannelListViewTest, ContentChangesKeepTheCellsOfRowsThatOnlyMoved) {
  // In "one new, one moved" the rows A, B, C have serials 1, 2, 3; C and A keep 3 and 1, and X is
  // the fourth row built, which gives 3, 4, 1. In "one new code twice" both X rows show serial 2,
  // because the one row built for X serves both places.
  const DiffCase cases[] = {
      {"rotation", {"P", "Q", "R"}, {"R", "P", "Q"}, {3, 1, 2}, {}, {}},
      {"swap", {"A", "B", "C", "D"}, {"A", "D", "C", "B"}, {1, 4, 3, 2}, {}, {}, true},
      {"five to two", {"A", "B", "C", "D", "E"}, {"A", "B"}, {1, 2}, {}, {"C", "D", "E"}},
      {"to empty", {"A", "B", "C", "D", "E"}, {}, {}, {}, {"A", "B", "C", "D", "E"}},
      {"one new, one moved", {"A", "B", "C"}, {"C", "X", "A"}, {3, 4, 1}, {"X"}, {"B"}},
      {"growth", {"A"}, {"A", "B", "C"}, {1, 2, 3}, {"B", "C"}, {}},
      {"half shifted out",
       {"A", "B", "C", "D"},
       {"C", "D", "E", "F"},
       {3, 4, 5, 6},
       {"E", "F"},
       {"A", "B"}},
      {"reversed", {"A", "B", "C"}, {"C", "B", "A"}, {3, 2, 1}, {}, {}, true},
      {"one new code twice", {"A"}, {"X", "A", "X"}, {2, 1, 2}, {"X", "X"}, {}},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is part of the channel code, so each case opens a channel of its own and
    // inherits no rows or observers.
    auto channel = AddChannel(std::string("TEST.") + c.name, c.name, c.from);
    auto* view = OpenView(channel->code());
    ASSERT_EQ(view->RowCodes(), std::vector<std::string>(c.from.begin(), c.from.end()));
    // Forgets what opening the view recorded, so that the counts below belong to the change alone.
    // The serials run on, which is why the first row built after three is expected to have serial
    // 4.
    view->ClearCounts();
    channel->set_contents(c.to);
    EXPECT_EQ(view->RowCodes(), std::vector<std::string>(c.to.begin(), c.to.end()));
    EXPECT_EQ(view->RowSerials(), c.serials);
    EXPECT_EQ(view->added_codes, c.added);
    EXPECT_EQ(view->removed_codes, c.removed);
    // Each new code's row is built once, and its observer starts from the
    // very cells the grid shows.
    std::vector<std::string> built_once;
    // Reduces the added codes to their first occurrences in order: X, X becomes X, the number of
    // rows that may be built.
    for (const std::string& code : c.added)
      if (std::find(built_once.begin(), built_once.end(), code) == built_once.end())
        built_once.push_back(code);
    EXPECT_EQ(view->built_codes, built_once);
    for (std::size_t i = 0; i < c.to.size(); ++i) {
      // Kept codes are passed over, since their observers started when the view was opened; a new
      // code listed twice is checked at both of its places.
      if (std::find(built_once.begin(), built_once.end(), c.to[i]) == built_once.end()) continue;
      EXPECT_EQ(view->RowSerials()[i], view->observer_serial.at(c.to[i])) << c.to[i];
    }
    // Renumbering follows the change as a whole, so it runs once however many rows came, went or
    // moved, and also when the list becomes empty.
    EXPECT_EQ(view->renumbers, 1);
    // Only a swap is told as a change list; every other change of the whole
    // list is planned from the two lists.
    EXPECT_EQ(view->change_lists, c.swap ? 1 : 0);
    // The grid's records follow the model, swaps included.
    ApplyGrid(*view);
    EXPECT_EQ(GridCodes(*view), view->RowCodes());
    // Codes that left keep a detached observer in the table.
    EXPECT_EQ(view->GetObservers().size(), c.from.size() + built_once.size());
    // Looking the code up with at() also proves that the entry survived, since a missing one would
    // throw.
    for (const std::string& code : c.removed) EXPECT_TRUE(view->GetObservers().at(code)->is_detached());
    for (const std::string& code : c.to) EXPECT_FALSE(view->GetObservers().at(code)->is_detached());
    host->CloseChild(view);
  }
}

// Compares the exact change records, so that neighbouring rows are proved to leave and arrive as
// one record and not row by row.
TEST_F(ChannelListViewTest, ANewListLeavesAndComesInRunsOfRows) {
  using R = widget::ReportChangeRecord;
  // The model's removals and insertions (the renumbering's updates left out).
  struct Recorder : widget::ReportDataModel::ChangeListener {
    std::vector<R> changes;
    void on_data_changed(const widget::ReportDataModel&,
                         const widget::ReportDataModel::Changes& told) override {
      for (const R& change : told)
        if (change.kind != R::kUpdate) changes.push_back(change);
    }
  };
  // A removal or insertion covers whole rows, so its cell range runs from 0 up to, not including,
  // the number of cells.
  constexpr auto cells = static_cast<std::uint32_t>(TestListView::kCells);
  const struct {
    const char* name;
    CodeList from;
    CodeList to;
    // The records apply in sequence, with ranges that exclude their end. In the first case rows 0
    // to 2 go, D, E, F slide up to 0 to 2, and X, Y, Z enter at 3 to 5. In the last case a single
    // move is told as a removal at 3 and an insertion at 0.
    std::vector<R> changes;
  } cases[] = {
      {"a scan's next result",
       {"A", "B", "C", "D", "E", "F"},
       {"D", "E", "F", "X", "Y", "Z"},
       {{R::kRemove, 0, 3, 0, cells}, {R::kInsert, 3, 6, 0, cells}}},
      {"one gone from the middle",
       {"A", "B", "C", "D", "E"},
       {"A", "B", "D", "E"},
       {{R::kRemove, 2, 3, 0, cells}}},
      {"two runs of new rows",
       {"A", "B"},
       {"X", "A", "Y", "Z", "B"},
       {{R::kInsert, 0, 1, 0, cells}, {R::kInsert, 2, 4, 0, cells}}},
      {"the last moved first",
       {"A", "B", "C", "D"},
       {"D", "A", "B", "C"},
       {{R::kRemove, 3, 4, 0, cells}, {R::kInsert, 0, 1, 0, cells}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto channel = AddChannel(std::string("TEST.") + c.name, c.name, c.from);
    auto* view = OpenView(channel->code());
    Recorder recorder;
    // Registered after the view has been filled, so the insertions of the first list are not
    // recorded.
    view->GetModel().add_listener(&recorder);
    channel->set_contents(c.to);
    // The model was given the address of a local object, so the recorder is taken off before it
    // goes out of scope.
    view->GetModel().remove_listener(&recorder);
    EXPECT_EQ(view->RowCodes(), std::vector<std::string>(c.to.begin(), c.to.end()));
    EXPECT_EQ(recorder.changes, c.changes);
    ApplyGrid(*view);
    EXPECT_EQ(GridCodes(*view), view->RowCodes());
    host->CloseChild(view);
  }
}

// A new list as a whole moves the rows it keeps whole (a moved row is not
// copied) and builds the rows of its new codes in the storage of rows an
// earlier list dropped, so that a scan after scan allocates no rows.
TEST_F(ChannelListViewTest, ANewListMovesRowsWholeAndBuildsNewRowsInDroppedOnes) {
  auto channel = AddChannel("TEST.A", "Alpha", {"A", "B", "C", "D"});
  auto* view = OpenView("TEST.A");
  // Gives the address of a row's cells, which stays the same when a row is moved whole and differs
  // when its cells are copied into another row. A code that is not shown fails the test and gives
  // null.
  const auto block_of = [&](const std::string& code) {
    const std::vector<std::string> codes = view->RowCodes();
    const auto at = std::find(codes.begin(), codes.end(), code);
    EXPECT_NE(at, codes.end()) << code;
    return at == codes.end() ? nullptr : view->GetModel().get_row(at - codes.begin()).data();
  };
  // Taken while A and B are still shown. Only the addresses are kept for comparison, and they are
  // not read through after the rows are dropped.
  const widget::CellValue* dropped[] = {block_of("A"), block_of("B")};
  // Drops A and B, whose storage becomes spare once this change is done; the rows for G and H in
  // the next list are the ones expected to use it.
  channel->set_contents({"C", "D", "E", "F"});
  const widget::CellValue* kept[] = {block_of("D"), block_of("E"), block_of("F")};
  view->ClearCounts();
  channel->set_contents({"D", "E", "F", "G", "H"});
  ASSERT_EQ(view->RowCodes(), (std::vector<std::string>{"D", "E", "F", "G", "H"}));
  EXPECT_EQ(view->built_codes, (std::vector<std::string>{"G", "H"}));
  EXPECT_EQ(block_of("D"), kept[0]);
  EXPECT_EQ(block_of("E"), kept[1]);
  EXPECT_EQ(block_of("F"), kept[2]);
  // Compared as sets, because either new row may take either dropped block; what matters is that
  // both blocks are used and no other.
  const std::set<const widget::CellValue*> reused{block_of("G"), block_of("H")};
  EXPECT_EQ(reused, std::set<const widget::CellValue*>(std::begin(dropped), std::end(dropped)));
  // The last row moved first: the same row, not a copy, and nothing built.
  const widget::CellValue* moved = block_of("H");
  // The serial backs up the address check: the same block could also hold a row built anew in
  // reused storage, but such a row would have a new serial.
  const std::int64_t serial = view->RowSerials().back();
  view->ClearCounts();
  channel->set_contents({"H", "D", "E", "F", "G"});
  ASSERT_EQ(view->RowCodes(), (std::vector<std::string>{"H", "D", "E", "F", "G"}));
  EXPECT_EQ(block_of("H"), moved);
  EXPECT_EQ(view->RowSerials().front(), serial);
  EXPECT_TRUE(view->built_codes.empty());
  ApplyGrid(*view);
  EXPECT_EQ(GridCodes(*view), view->RowCodes());
}

// Rows a new list brings in (new or moved) come in numbered for their place,
// so that the renumbering after it writes only the rows that stayed and now
// stand higher or lower.
TEST_F(ChannelListViewTest, RowsANewListBringsInComeNumberedAndOnlyShiftedRowsAreRenumbered) {
  using R = widget::ReportChangeRecord;
  UseFixedInstrumentHooks();
  constexpr auto pos = static_cast<std::uint32_t>(kPosCell);
  // The number of each row an insert brings, when the insert is told, and
  // the numbering's updates.
  struct Recorder : widget::ReportDataModel::ChangeListener {
    std::vector<std::int64_t> inserted_numbers;
    std::vector<R> updates;
    void on_data_changed(const widget::ReportDataModel& model,
                         const widget::ReportDataModel::Changes& told) override {
      for (const R& change : told) {
        if (change.kind == R::kUpdate) updates.push_back(change);
        if (change.kind != R::kInsert) continue;
        // Reads the numbers while the insertion is being told, before the renumbering that
        // follows, so a row that arrives unnumbered cannot pass.
        for (std::uint32_t row = change.first_row; row < change.end_row; ++row)
          inserted_numbers.push_back(widget::cell_value_as_int64(model.get_row(row)[kPosCell]));
      }
    }
  };
  // In the first case C and D rise from numbers 3 and 4 to 1 and 2, so rows 0 and 1 are updated,
  // while E and F arrive as 3 and 4. In the second, C, X and Y arrive as 1, 2 and 5, and A and B
  // drop from 1 and 2 to 3 and 4, told as one update of rows 2 and 3. In the third no kept row
  // changes place, so no update is expected.
  const struct {
    const char* name;
    CodeList from;
    CodeList to;
    std::vector<std::int64_t> inserted_numbers;
    std::vector<R> updates;
  } cases[] = {
      {"a scan's next result",
       {"A.SI", "B.SI", "C.SI", "D.SI"},
       {"C.SI", "D.SI", "E.SI", "F.SI"},
       {3, 4},
       {{R::kUpdate, 0, 2, pos, pos + 1}}},
      {"new rows among kept ones, the last moved first",
       {"A.SI", "B.SI", "C.SI"},
       {"C.SI", "X.SI", "A.SI", "B.SI", "Y.SI"},
       {1, 2, 5},
       {{R::kUpdate, 2, 4, pos, pos + 1}}},
      {"kept rows where they were", {"A.SI", "B.SI"}, {"A.SI", "B.SI", "X.SI"}, {3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto channel = AddChannel(std::string("TEST.") + c.name, c.name, c.from);
    auto* view = OpenView<CInstrumentListView>(channel->code());
    Recorder recorder;
    view->GetModel().add_listener(&recorder);
    channel->set_contents(c.to);
    view->GetModel().remove_listener(&recorder);
    EXPECT_EQ(recorder.inserted_numbers, c.inserted_numbers);
    EXPECT_EQ(recorder.updates, c.updates);
    // Whichever way a row got its number, each must end up with its zero-based position plus one.
    for (std::size_t i = 0; i < view->GetModel().row_count(); ++i)
      EXPECT_EQ(widget::cell_value_as_int64(view->GetModel().get_row(i)[kPosCell]),
                static_cast<std::int64_t>(i + 1));
    host->CloseChild(view);
  }
}

TEST_F(ChannelListViewTest, TheCodeIndexFollowsInsertsRemovalsAndSwapsAndKeepsDuplicates) {
  using Rows = std::vector<std::size_t>;
  auto channel = AddChannel("TEST.A", "Alpha", {"A", "B", "A", "C"});
  auto* view = OpenView("TEST.A");
  ASSERT_EQ(view->RowCodes(), (std::vector<std::string>{"A", "B", "A", "C"}));
  // These lookups also fill the index before the contents change, so an index that failed to
  // follow a later step would show up as wrong rows.
  EXPECT_EQ(view->RowsOfCode("A"), (Rows{0, 2}));
  EXPECT_EQ(view->RowsOfCode("C"), (Rows{3}));
  EXPECT_TRUE(view->RowsOfCode("Z").empty());
  // The steps build on each other in one view. After the first, code A goes from rows 0 and 2 to
  // row 1 alone; the third brings a second A back, at rows 2 and 4.
  const struct {
    const char* name;
    CodeList contents;
  } steps[] = {
      {"first row removed", {"B", "A", "C"}},
      {"swapped", {"C", "A", "B"}},
      {"inserted before and twice again", {"X", "C", "A", "B", "A"}},
      {"emptied", {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    channel->set_contents(step.contents);
    ASSERT_EQ(view->RowCodes(), std::vector<std::string>(step.contents.begin(), step.contents.end()));
    EXPECT_EQ(view->GetRowCount(), step.contents.size());
    for (const std::string code : {"A", "B", "C", "X"}) {
      Rows expected;
      // The expected rows come from the list itself, in ascending order; a code that the step does
      // not contain must give an empty result.
      for (std::size_t i = 0; i < step.contents.size(); ++i)
        if (step.contents[i] == code) expected.push_back(i);
      EXPECT_EQ(view->RowsOfCode(code), expected) << code;
    }
  }
}

TEST_F(ChannelListViewTest, ObservedWritesCountOnlyTheCellsThatChanged) {
  auto channel = AddChannel("TEST.A", "Alpha", {"A", "B"});
  auto* view = OpenView("TEST.A");
  // One call of the handler, with the cell range excluding its end; the comparison operator lets
  // whole vectors of calls be compared.
  struct Told {
    std::size_t row;
    int first;
    int end;
    bool operator==(const Told&) const = default;
  };
  std::vector<Told> told;
  view->SetCellChangeHandler([&](std::size_t row, int first, int end) {
    told.push_back({row, first, end});
  });
  // A copy of the row, not a reference, so that editing the cells below leaves the model alone
  // until WriteRow.
  const auto row_b = view->GetModel().get_row(1);
  view->WriteRow(1, row_b);  // the same cells: nothing changed
  auto changed = row_b;
  changed[1] = std::string("Renamed");
  view->WriteRow(1, changed);
  auto both = view->GetModel().get_row(0);
  both[1] = std::string("X");
  both[2] = std::int64_t{99};
  // Two neighbouring cells differ, so this is one call with the range 1 to 3. With the single cell
  // written to row 1 before it, the totals are two rows and three cells.
  view->WriteRow(0, both);
  EXPECT_EQ(told, (std::vector<Told>{{1, 1, 2}, {0, 1, 3}}));
  EXPECT_EQ(view->GetObservedChanges().rows, 2u);
  EXPECT_EQ(view->GetObservedChanges().cells, 3u);
  // Content changes of the rows are not observed writes.
  channel->set_contents({"B", "A", "C"});
  EXPECT_EQ(view->GetObservedChanges().rows, 2u);
  EXPECT_EQ(told.size(), 2u);
  ApplyGrid(*view);
  // B has moved from row 1 to row 0, and the text written by the observed write has to move with
  // it.
  EXPECT_EQ(view->GetReport().GetControl()->GetRecord(0).GetCaption(1), "Renamed");
}

TEST_F(ChannelListViewTest, ACodeThatComesBackGetsANewObserver) {
  auto channel = AddChannel("TEST.A", "Alpha", {"A", "B"});
  auto* view = OpenView("TEST.A");
  // Held weakly, so that the test does not become an owner and expired() shows when the last owner
  // lets go.
  std::weak_ptr<AttachableObserver> first = view->last_observer.at("B");
  // A plain pointer that is good only while the detached observer stays in the table; it is not
  // used after B comes back.
  auto* counting = static_cast<CountingObserver*>(first.lock().get());
  channel->set_contents({"A"});
  ASSERT_FALSE(first.expired());  // detached, still in the table
  EXPECT_EQ(counting->detaches, 1);
  EXPECT_TRUE(first.lock()->is_detached());
  channel->set_contents({"A", "B"});
  // The new observer has replaced the old one under the same code, and nothing else kept the old
  // one alive.
  EXPECT_TRUE(first.expired());
  auto second = view->GetObservers().at("B");
  EXPECT_FALSE(second->is_detached());
  EXPECT_EQ(second->code(), "B");
  // A kept its first row, while B's row, serial 2, was dropped when B left and built again as the
  // third.
  EXPECT_EQ(view->RowSerials(), (Serials{1, 3}));
}

TEST_F(ChannelListViewTest, ContentChangesThatDoNotFitTheRowsRebuildThemFromTheChannel) {
  auto channel = AddChannel("TEST.A", "Alpha", {"A", "B", "C"});
  auto* view = OpenView("TEST.A");
  // The view has rows 0 to 2, so indexes 7 and 9 do not exist. The first two lists begin with
  // steps that do fit, which leaves the rows partly changed when the bad step is reached.
  const std::vector<std::vector<ContentChange>> bad_lists = {
      // A removal past the last row, after a change that already applied.
      {{ContentChange::kRemoved, "A", 0, 0}, {ContentChange::kAdded, "A", 0, 0},
       {ContentChange::kRemoved, "Z", 9, 0}},
      // An insertion past the end, after a removal that already applied.
      {{ContentChange::kRemoved, "B", 1, 0}, {ContentChange::kAdded, "B", 7, 0}},
      // A swap with a row that is not there.
      {{ContentChange::kSwapped, "", 1, 9}},
  };
  for (const auto& changes : bad_lists) {
    ListviewsLogCapture log;
    view->ClearCounts();
    // The list is handed straight to the view and the channel's contents stay A, B, C, so the
    // rebuilt rows must match the channel and not the list.
    EXPECT_NO_THROW(view->on_contents_diff(changes));
    EXPECT_EQ(view->RowCodes(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view->built_codes, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view->renumbers, 1);
    const std::vector<std::string> lines = log.Lines();
    // The failure is reported once per list, with the text of the model's out-of-range error, and
    // does not leave the handler as an exception.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("invalid vector subscript"), std::string::npos) << lines[0];
    ApplyGrid(*view);
    EXPECT_EQ(GridCodes(*view), view->RowCodes());
  }
  // Later changes apply as usual on the rebuilt rows.
  view->ClearCounts();
  // Only a reordering, so with no row built it proves that the rebuilt rows are again in step with
  // the channel.
  channel->set_contents({"C", "A", "B"});
  EXPECT_EQ(view->RowCodes(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_TRUE(view->built_codes.empty());
}

TEST(ReportDataModelSwap, SameRowOrAMissingRowChangesNothingAndTellsNobody) {
  struct Recorder : widget::ReportDataModel::ChangeListener {
    int calls = 0;
    void on_data_changed(const widget::ReportDataModel&,
                         const widget::ReportDataModel::Changes&) override {
      ++calls;
    }
  } recorder;
  widget::ReportDataModel model(1);
  // The rows go in before the recorder is registered, so its count starts at zero for the swaps.
  for (std::int64_t i = 0; i < 5; ++i) model.insert_row(model.row_count(), {i});
  model.add_listener(&recorder);
  auto values = [&] {
    std::vector<std::int64_t> v;
    for (const auto& row : model.rows()) v.push_back(widget::cell_value_as_int64(row[0]));
    return v;
  };
  const auto before = values();
  model.swap_rows(3, 3);
  EXPECT_EQ(recorder.calls, 0);
  // Caught by hand instead of with an exception macro, so that the message can be compared as well
  // as the type.
  try {
    // Row 1 exists and row 9 does not, so both indexes have to be checked before anything is moved
    // or told.
    model.swap_rows(1, 9);
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector subscript");
  }
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_EQ(values(), before);
}

TEST_F(ChannelListViewTest, DetachAndReloadDropEveryRowAndTheNextAttachBuildsThemAgain) {
  AddChannel("TEST.A", "Alpha", {"A", "B"});
  AddChannel("TEST.B", "Beta", {"B", "C"});
  auto* view = OpenView("TEST.A");
  view->ClearCounts();
  // B is in both channels, yet its row is expected to be built again: a change of channel starts
  // from no rows and does not compare the two lists.
  view->attach_code("TEST.B");
  EXPECT_EQ(view->RowCodes(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(view->built_codes, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(view->GetTitle(), "Beta");
  view->ClearCounts();
  view->ReloadChannelContent();
  EXPECT_EQ(view->GetModel().row_count(), 0u);
  EXPECT_TRUE(view->kept_codes().empty());
  // Dropping the rows on a reload also reports each code as removed.
  EXPECT_EQ(view->removed_codes, (std::vector<std::string>{"B", "C"}));
}

// One set of stored options and the grid state it must lead to. The highlight is stored as text
// with three values, of which only "1" keeps the selection.
struct AppearanceCase {
  const char* stored_highlight;
  bool vertical, horizontal, freeze;
  bool keeps_selection;
};

TEST_F(ChannelListViewTest, AppearanceOptionsSetLinesFrozenColumnsAndTheKeptSelection) {
  AddChannel("TEST.A", "Alpha", {"A"});
  auto* view = OpenView("TEST.A");
  CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
  const AppearanceCase cases[] = {
      {"1", true, true, true, true},
      {"2", true, false, false, false},
      {"0", false, true, true, false},
  };
  for (const AppearanceCase& c : cases) {
    SCOPED_TRACE(c.stored_highlight);
    auto node = std::make_shared<kit::PropNode>();
    {
      kit::MemoryPropExchange store(node, false);
      // Stores the current settings first, so that the node holds a complete set and the four
      // values below replace just the options under test.
      appearance.DoPropExchange(store);
      std::string text = c.stored_highlight;
      node->values["ReportAlwayHighlight"] = text;
      node->values["ReportVerticalLine"] = std::string(c.vertical ? "1" : "0");
      node->values["ReportHorizontalLine"] = std::string(c.horizontal ? "1" : "0");
      node->values["ReportFreezeColumns"] = std::string(c.freeze ? "1" : "0");
    }
    kit::MemoryPropExchange load(node, true);
    // Loading changes the settings alone; the view takes them up in the refresh() that follows.
    appearance.DoPropExchange(load);
    view->refresh();
    EXPECT_EQ(view->GetReport().GetKeepSelection(), c.keeps_selection);
    kit::ReportControl* control = view->GetReport().GetControl();
    EXPECT_EQ(control->HasVerticalGridLines(), c.vertical);
    EXPECT_EQ(control->HasHorizontalGridLines(), c.horizontal);
    EXPECT_EQ(control->GetFrozenColumns(), c.freeze ? 3 : 0);
  }
  // The rows' colours follow the theme's table at the next refresh.
  const ThemeColor odd_rows = get_theme_color(4);
  // The table hands out a reference, so this writes the entry itself. The lowest byte is red:
  // 0x00123456 gives red 0x56, green 0x34 and blue 0x12.
  get_theme_color(4) = 0x00123456;
  view->refresh();
  EXPECT_EQ(view->GetReport().GetControl()->GetColours().background, wxColour(0x56, 0x34, 0x12));
  get_theme_color(4) = odd_rows;
  view->refresh();
  // The manager is a single instance that outlives this test, so the four options are switched on
  // again after the last case turned some of them off.
  appearance.SetReportAlwayHighlight(true);
  appearance.SetReportVerticalLine(true);
  appearance.SetReportHorizontalLine(true);
  appearance.SetReportFreezeColumns(true);
}

TEST_F(ChannelListViewTest, SearchBarTogglesAndFindSelectsTheMatchingRows) {
  AddChannel("TEST.A", "Alpha", {"D05.SI", "O39.SI", "U11.SI", "Z74.SI"});
  auto* view = OpenView("TEST.A");
  ApplyGrid(*view);
  ASSERT_NE(view->GetFindBox(), nullptr);
  EXPECT_FALSE(view->IsSearchBarShown());

  // The grid has the keyboard first; showing the bar hands it to "Find".
  gui::KeyboardFocus keyboard(*view->GetReport().GetControl());
  EXPECT_TRUE(keyboard.Ok());
  view->OnCommand(CChannelListView::kToggleSearch);
  EXPECT_TRUE(view->IsSearchBarShown());
  // The focus may arrive only after pending events have run, and it may land on a child of the
  // combo box instead of the box itself, so both are accepted.
  EXPECT_TRUE(gui::RunUntil([&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == view->GetFindBox() || focus->GetParent() == view->GetFindBox());
  }));

  struct FindCase {
    const char* text;
    std::vector<int> rows;
  };
  // Matching ignores case and looks inside any cell: "o39" finds the code O39.SI and "name u" the
  // name cell of U11.SI. Each search replaces the selection of the one before, so "nothing" has to
  // leave it empty.
  const FindCase finds[] = {
      {"", {0, 1, 2, 3}},  // an empty text is in every cell
      {"o39", {1}},
      {"name u", {2}},
      {"nothing", {}},
  };
  for (const FindCase& f : finds) {
    SCOPED_TRACE(f.text);
    view->GetFindBox()->SetValue(f.text);
    view->FindFromSearchBar();
    EXPECT_EQ(view->GetReport().GetSelectedRowIndices(), f.rows);
  }
  view->GetFindBox()->SetValue("o");
  view->FindFromSearchBar();
  gui::Flush();
  gui::SaveScreenshot(*top, "channel_list_view_search");

  view->OnCommand(CChannelListView::kToggleSearch);
  EXPECT_FALSE(view->IsSearchBarShown());
}

TEST_F(ChannelListViewTest, ExportWritesTheGridUnderTheWindowTitle) {
  AddChannel("TEST.A", "Top/Gainers", {"A.SI", "B.SI"});
  auto* view = OpenView("TEST.A");
  ApplyGrid(*view);
  const auto folder = qv::testing::MakeTempFolder("listview_export");
  std::string suggested;
  // Stands in for the file dialog and keeps the proposed name. The slash in the channel's title
  // cannot be part of a file name, so an underscore is expected in its place.
  view->SetExportFileChooser([&](const std::string& name) -> std::optional<std::string> {
    suggested = name;
    return (folder / "out.csv").string();
  });
  view->OnSystemCommand(CChannelListView::kExport);
  EXPECT_EQ(suggested, "Top_Gainers");
  const std::string csv = qv::testing::ReadWholeFile(folder / "out.csv");
  EXPECT_NE(csv.find("A.SI"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Name B.SI"), std::string::npos) << csv;
}

TEST_F(ChannelListViewTest, DefaultViewCommandBringsBackTheDefaultColumns) {
  AddChannel("TEST.A", "Alpha", {"A.SI"});
  auto* view = OpenView("TEST.A");
  kit::ReportControl* control = view->GetReport().GetControl();
  // Hiding a column gives the view commands something to undo, since the column is visible in the
  // default layout.
  control->SetColumnVisible(1, false);
  ASSERT_FALSE(control->FindColumn(1)->visible);
  // With no saved views, the second and third leave the columns as they are.
  for (const int command : {CChannelListView::kSecondView, CChannelListView::kThirdView}) {
    EXPECT_TRUE(view->OnCommand(command));
    EXPECT_FALSE(control->FindColumn(1)->visible) << command;
  }
  EXPECT_TRUE(view->OnCommand(CChannelListView::kDefaultView));
  EXPECT_TRUE(control->FindColumn(1)->visible);
  // Until the spreadsheet link gives the views their exporter, both of its
  // commands are disabled.
  for (const int command :
       {CChannelListView::kSpreadsheetExport, CChannelListView::kSpreadsheetChannelExport}) {
    wxUpdateUIEvent update(command);
    update.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(update);
    // An update event reports "not enabled" even when nobody handled it, so this first makes sure
    // that a handler did set the state.
    EXPECT_TRUE(update.GetSetEnabled()) << command;
    EXPECT_FALSE(update.GetEnabled()) << command;
  }
}

TEST_F(ChannelListViewTest, TheSpreadsheetCommandsReachTheExporterFromTheTabMenu) {
  // A folder channel (kind 4) is exported; an alert channel is not.
  struct AlertChannel : qv::channels::SubscribableChannel {
    using SubscribableChannel::SubscribableChannel;
    // Changes nothing but the kind, which is what decides whether a channel can be exported.
    int get_kind() const override { return qv::channels::kAlertKind; }
  };
  AddChannel("TEST.A", "Alpha", {"A.SI", "B.SI"});
  auto alerts = std::make_shared<AlertChannel>("TEST.ALERTS", "Alerts");
  root->push_back(alerts);
  std::vector<std::shared_ptr<qv::channels::ChannelObject>> asked;
  // The exporter is shared by all views and is set before the menu is built, since the state of
  // the menu entries depends on it.
  CChannelListView::SetSpreadsheetExporter(
      [&](const std::shared_ptr<qv::channels::ChannelObject>& channel) { asked.push_back(channel); });
  auto* view = OpenView("TEST.A");
  wxMenu menu;
  view->BuildSystemMenu(menu);
  ASSERT_NE(menu.FindItem(CChannelListView::kSpreadsheetChannelExport), nullptr);
  EXPECT_EQ(menu.FindItem(CChannelListView::kSpreadsheetChannelExport)->GetItemLabelText(),
            "Export Active Channel");
  EXPECT_TRUE(menu.IsEnabled(CChannelListView::kSpreadsheetChannelExport));
  EXPECT_TRUE(menu.IsEnabled(CChannelListView::kSpreadsheetExport));
  view->OnSystemCommand(CChannelListView::kSpreadsheetChannelExport);
  view->OnSystemCommand(CChannelListView::kSpreadsheetExport);
  ASSERT_EQ(asked.size(), 2u);
  ASSERT_NE(asked[0], nullptr);
  EXPECT_EQ(asked[0]->code(), "TEST.A");
  EXPECT_EQ(asked[1], nullptr);  // the whole market

  auto* alert_view = OpenView("TEST.ALERTS");
  // When no view opens for this kind of channel, the checks inside are skipped.
  if (alert_view) {
    EXPECT_FALSE(alert_view->IsCommandEnabled(CChannelListView::kSpreadsheetChannelExport));
    EXPECT_TRUE(alert_view->IsCommandEnabled(CChannelListView::kSpreadsheetExport));
    // Sending a disabled command directly must not reach the exporter either, so the count stays
    // at two.
    alert_view->OnCommand(CChannelListView::kSpreadsheetChannelExport);
    EXPECT_EQ(asked.size(), 2u);
  }
  // The exporter refers to a local vector of this test, so it is taken away before the vector is
  // gone. An empty function counts as having no exporter, and the command is disabled again.
  CChannelListView::SetSpreadsheetExporter({});
  EXPECT_FALSE(view->IsCommandEnabled(CChannelListView::kSpreadsheetExport));
}

TEST_F(ChannelListViewTest, LayoutSectionsRoundTripAsWellFormedXml) {
  AddChannel("TEST.A", "Alpha", {"A.SI", "B.SI"});
  auto* view = OpenView("TEST.A");
  view->OnCommand(CChannelListView::kToggleSearch);
  view->GetReport().GetControl()->SetColumnWidth(1, 150);

  XmlDocument doc;
  // The position is moved step by step, first to the root and then to its Channel child, because
  // the exchange writes its sections below the entry it is given.
  ASSERT_TRUE(doc.set_document("<Layout><Channel ChannelCode=\"TEST.A\"/></Layout>"));
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  ASSERT_TRUE(doc.find_child_element("Channel"));
  const XmlDocument::Pos channel_entry = doc.child();
  {
    // The inner block ends the exchange before the document's text is read.
    XmlPropExchange store(doc, channel_entry, false);
    view->DoPropExchange(store, 0);
  }
  const std::string text = doc.text();
  for (const char* section : {"<MainList", "<PaneLayout", "<CommandBars"})
    EXPECT_NE(text.find(section), std::string::npos) << section << "\n" << text;

  const auto folder = qv::testing::MakeTempFolder("listview_layout");
  const auto path = folder / "layout.xml";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // another program reads it.
  std::ofstream(path) << text;
  // The outside check for well-formed XML runs only where xmllint is installed; elsewhere the test
  // goes on without it.
  if (std::system("xmllint --version > /dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + path.string() + "'").c_str()), 0) << text;
  }

  // A fresh view of the same channel takes the sections back.
  auto* again = OpenView("TEST.A");
  // The search bar starts hidden in a new view even though the first view shows its own, so
  // finding it shown later proves that the stored state was loaded.
  ASSERT_FALSE(again->IsSearchBarShown());
  {
    XmlDocument read;
    ASSERT_TRUE(read.set_document(text));
    read.reset_position();
    ASSERT_TRUE(read.find_element());
    ASSERT_TRUE(read.find_child_element("Channel"));
    XmlPropExchange load(read, read.child(), true);
    again->DoPropExchange(load, 0);
  }
  EXPECT_TRUE(again->IsSearchBarShown());
  EXPECT_EQ(again->GetReport().GetControl()->FindColumn(1)->width, 150);
  // Loading a layout must leave the rows as the channel lists them.
  EXPECT_EQ(again->RowCodes(), (std::vector<std::string>{"A.SI", "B.SI"}));
}

TEST_F(ChannelListViewTest, InstrumentListViewShowsCodeAndName) {
  AddChannel("TEST.A", "Singapore Top Volume", {"D05.SI", "O39.SI", "U11.SI"});
  auto* view = OpenView<CInstrumentListView>("TEST.A");
  ApplyGrid(*view);
  EXPECT_EQ(view->GetModel().row_count(), 3u);
  // The model is read by cell index and the control by its record count, so both sides of the grid
  // are checked with the real instrument view in place of the test's own.
  EXPECT_EQ(widget::cell_value_as_text(view->GetModel().get_row(1)[kCodeCell]), "O39.SI");
  EXPECT_EQ(view->GetReport().GetControl()->GetRecordCount(), 3);
  EXPECT_EQ(view->GetObservers().size(), 3u);
  gui::SaveScreenshot(*top, "instrument_list_view");
}

}  // namespace
}  // namespace qv2::testing
