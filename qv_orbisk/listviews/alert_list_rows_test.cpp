// The alert list's rows without a window: how an alert reads, the context
// menu's alert entries, activation and disabling, the plan of a move and the
// watch over its replies.
#include "qv_orbisk/listviews/alert_list_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv2::alert_rows {
namespace {

using data_module::Alert;

// The description is derived from the id, so a check can tell which alert's contents it is looking
// at. Method 1 stands for the application channel alone.
Alert AlertOf(std::int64_t id, const std::string& code, int repeat, int status = 0,
              int method = 1) {
  Alert alert(code, repeat, method);
  alert.id = id;
  alert.status = status;
  alert.description = "note " + std::to_string(id);
  return alert;
}

std::string Text(const Row& row, int cell) { return widget::cell_value_as_text(row[cell]); }

TEST(AlertRows, AnAlertReadsInItsCells) {
  struct Case {
    const char* name;
    Alert alert;
    std::string instrument_name;
    std::vector<std::string> expected;  // name, code, status, app, sms, email, repeat
  };
  // Between them the rows cover the three sources of the displayed name (instrument, code, fixed
  // text), each method bit, and the ways to become inactive. The last one shows that an unknown
  // repeat reads "Never" yet stays "Active".
  const Case cases[] = {
      {"a cached instrument", AlertOf(1, "D05.SI", kRepeatOnce, 0, 1 | 4), "DBS",
       {"DBS", "D05.SI", "Active", "Y", "N", "Y", "Once"}},
      {"no instrument", AlertOf(2, "", kRepeatDaily, 0, 2), "",
       {"Any Counter", "", "Active", "N", "Y", "N", "Daily"}},
      {"an uncached instrument", AlertOf(3, "ZZ9.SI", kRepeatForever), "",
       {"ZZ9.SI", "ZZ9.SI", "Active", "Y", "N", "N", "Forever"}},
      {"never", AlertOf(4, "D05.SI", kRepeatNever), "DBS",
       {"DBS", "D05.SI", "Inactive", "Y", "N", "N", "Never"}},
      {"status 2 whatever the repeat", AlertOf(5, "D05.SI", kRepeatDaily, 2), "DBS",
       {"DBS", "D05.SI", "Inactive", "Y", "N", "N", "Daily"}},
      {"an unknown repeat", AlertOf(6, "D05.SI", 3), "DBS",
       {"DBS", "D05.SI", "Active", "Y", "N", "N", "Never"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position 7 and the id are set here and must come through FillAlertCells unchanged, which
    // the checks on kPos and kId confirm.
    Row row = NewRow(std::to_string(c.alert.id), 7);
    FillAlertCells(c.alert, c.instrument_name, "Last Done >= 1", 1'800'000'000, row);
    EXPECT_EQ((std::vector<std::string>{Text(row, kName), Text(row, kCode), Text(row, kStatus),
                                        Text(row, kApplication), Text(row, kSms),
                                        Text(row, kEmail), Text(row, kRepeat)}),
              c.expected);
    EXPECT_EQ(widget::cell_value_as_int64(row[kPos]), 7);
    EXPECT_EQ(Text(row, kId), std::to_string(c.alert.id));
    EXPECT_EQ(Text(row, kContent), "Last Done >= 1");
    EXPECT_EQ(Text(row, kNotes), c.alert.description);
    EXPECT_EQ(widget::cell_value_as_time(row[kUpdated]).GetTime(), 1'800'000'000);
  }
}

TEST(AlertRows, TheContextMenuFollowsTheClickAndTheSelection) {
  using Ids = std::vector<int>;
  struct Case {
    const char* name;
    int row;
    std::size_t selected;
    std::string code;
    std::string instrument;
    Ids ids;
    bool with_instrument;
  };
  // The first case has three rows selected and a known instrument, yet the click off the rows
  // decides. An empty code means an alert for any counter and can be edited, while a code without
  // a name leaves only deleting and disabling.
  const Case cases[] = {
      {"off the rows", -1, 3, "D05.SI", "DBS", {kNewAlert}, false},
      {"several rows", 0, 2, "D05.SI", "DBS",
       {kActivateAlerts, kDeleteAlerts, kDisableAlerts, kCreateForRows}, false},
      {"no row selected", 0, 0, "", "",
       {kActivateAlerts, kDeleteAlerts, kDisableAlerts, kCreateForRows}, false},
      {"any counter", 1, 1, "", "", {kEditAlerts, kActivateAlerts, kDeleteAlerts, kDisableAlerts},
       false},
      {"a cached instrument", 1, 1, "D05.SI", "DBS",
       {kEditAlerts, kActivateAlerts, kDeleteAlerts, kDisableAlerts, kCreateForRows}, true},
      {"an uncached instrument", 1, 1, "ZZ9.SI", "", {kDeleteAlerts, kDisableAlerts}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AlertMenu menu = BuildAlertMenu(c.row, c.selected, c.code, c.instrument);
    Ids ids;
    for (const auto& entry : menu.entries) ids.push_back(entry.id);
    // Compares the order of the entries too, not just which ones are there.
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(menu.with_instrument, c.with_instrument);
  }
  // An ampersand in the name must arrive doubled, while the single one at the front of the caption
  // still marks the shortcut letter.
  const AlertMenu one = BuildAlertMenu(0, 1, "D05.SI", "R&D Co");
  EXPECT_EQ(one.entries.back().caption, "&Create New Alert On 'R&&D Co'");
  EXPECT_TRUE(one.entries.back().begin_group);
  EXPECT_EQ(BuildAlertMenu(-1, 0, "", "").entries.front().caption, "&Create New Alert...");
  EXPECT_EQ(BuildAlertMenu(0, 2, "", "").entries.back().caption, "&Duplicate alerts");
}

TEST(AlertRows, ActivationKeepsDailyAndDisablingMakesNever) {
  struct Case {
    int repeat;
    int activated;
  };
  // All four repeats start with status 2, so the checks also prove that both copies clear it.
  for (const Case c : {Case{kRepeatForever, kRepeatOnce}, Case{kRepeatNever, kRepeatOnce},
                       Case{kRepeatOnce, kRepeatOnce}, Case{kRepeatDaily, kRepeatDaily}}) {
    SCOPED_TRACE(c.repeat);
    const Alert alert = AlertOf(1, "D05.SI", c.repeat, 2);
    const Alert active = ActivatedCopy(alert);
    EXPECT_EQ(active.repeat, c.activated);
    EXPECT_EQ(active.status, 0);
    const Alert off = DisabledCopy(alert);
    EXPECT_EQ(off.repeat, kRepeatNever);
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.description, alert.description);
  }
}

TEST(AlertRows, MovesShiftTheRowsBetweenAndStopAtTheEdges) {
  using Steps = std::vector<MoveStep>;
  struct Case {
    const char* name;
    int focused;
    MoveMode mode;
    int step;
    Steps steps;
  };
  // Played on four rows, numbered 0 to 3. "To the bottom" from row 1 pulls rows 2 and 3 up by one
  // and then puts the old row 1 into row 3. The four edge cases give no steps: the relative ones
  // leave the list, the absolute ones end where they began.
  const Case cases[] = {
      {"up one", 2, MoveMode::kRelative, -1, {{1, 2}, {2, 1}}},
      {"down one", 1, MoveMode::kRelative, 1, {{2, 1}, {1, 2}}},
      {"to the top", 3, MoveMode::kAbsolute, -1, {{2, 3}, {1, 2}, {0, 1}, {3, 0}}},
      {"to the bottom", 1, MoveMode::kAbsolute, 1, {{2, 1}, {3, 2}, {1, 3}}},
      {"up on the first row", 0, MoveMode::kRelative, -1, {}},
      {"top on the first row", 0, MoveMode::kAbsolute, -1, {}},
      {"down on the last row", 3, MoveMode::kRelative, 1, {}},
      {"bottom on the last row", 3, MoveMode::kAbsolute, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the two functions as a pair, since MoveTarget may return a row outside the list and
    // relies on PlanMove to reject it.
    EXPECT_EQ(PlanMove(c.focused, MoveTarget(c.focused, 4, c.mode, c.step), 4), c.steps);
  }
  EXPECT_TRUE(PlanMove(5, 1, 4).empty());  // a focused row beyond the model
}

class MoveTrackerTest : public ::testing::Test {
 protected:
  // Row 2 (id 12) moved up onto row 1 (id 11).
  void StartMove() {
    // Each pair is what is sent, then what was held before. The ids stay with their rows and only
    // the contents trade places: id 11 held A.SI and is sent B.SI.
    tracker.Start({{AlertOf(11, "B.SI", kRepeatOnce), AlertOf(11, "A.SI", kRepeatOnce)},
                   {AlertOf(12, "A.SI", kRepeatOnce), AlertOf(12, "B.SI", kRepeatOnce)}},
                  kDeadline);
  }
  // Keeps the order of the undo list, so the tests can check the sequence as well as the members.
  static std::vector<std::int64_t> Ids(const std::vector<AlertMoveTracker::Restore>& undo) {
    std::vector<std::int64_t> ids;
    for (const auto& u : undo) ids.push_back(u.before.id);
    return ids;
  }
  // Times are plain numbers handed in by the caller, so no test has to wait on a clock.
  static constexpr std::int64_t kDeadline = 10'000;
  AlertMoveTracker tracker;
  std::string why;
};

TEST_F(MoveTrackerTest, OnlyTheRepliesOfTheMovesIdsCount) {
  StartMove();
  EXPECT_TRUE(tracker.Busy());
  EXPECT_FALSE(tracker.OnUpdated(13));  // another alert's change
  EXPECT_TRUE(tracker.Busy());
  EXPECT_TRUE(tracker.OnUpdated(11));
  EXPECT_TRUE(tracker.Busy());
  EXPECT_FALSE(tracker.OnUpdated(11));  // the same id again
  EXPECT_TRUE(tracker.OnUpdated(12));
  EXPECT_FALSE(tracker.Busy());
  // With every id answered and no refusal the deadline no longer matters, however late it is
  // asked.
  EXPECT_FALSE(tracker.Failed(kDeadline + 1));
  EXPECT_TRUE(tracker.TakeUndo(kDeadline + 1, 0, why).empty());
  EXPECT_EQ(why, "");
}

TEST_F(MoveTrackerTest, ARefusalWaitsForTheOtherRepliesAndUndoesOnlyWhatCameBack) {
  StartMove();
  EXPECT_TRUE(tracker.OnRefused(12, "Alerts are locked"));
  // One refusal does not settle the move: the reply for id 11 decides whether there is anything to
  // put back there.
  EXPECT_FALSE(tracker.Failed(0));  // id 11 has not answered yet
  EXPECT_TRUE(tracker.OnUpdated(11));
  ASSERT_TRUE(tracker.Failed(0));
  const auto undo = tracker.TakeUndo(0, 500, why);
  EXPECT_EQ(why, "Alerts are locked");
  // Id 12 was refused, so the server still holds its old contents and it is left out.
  ASSERT_EQ(Ids(undo), (std::vector<std::int64_t>{11}));
  EXPECT_EQ(undo[0].before.code, "A.SI");  // what id 11 held before
  EXPECT_EQ(undo[0].sent.code, "B.SI");
  // Moves stay off until the undoing is back.
  EXPECT_TRUE(tracker.Busy());
  EXPECT_TRUE(tracker.Undoing());
  // The reply to the undoing goes through the same call as a reply to the move. As the last one
  // out, with no refusal, it also ends the undoing.
  EXPECT_TRUE(tracker.OnUpdated(11));
  EXPECT_FALSE(tracker.Busy());
  EXPECT_FALSE(tracker.Undoing());
}

// The blank reason comes first and is kept as "refused"; the later "locked" does not replace it.
// No id had changed, so the undo list is empty and the tracker is free at once, without waiting
// for the new deadline.
TEST_F(MoveTrackerTest, EveryUpdateRefusedSendsNothingBack) {
  StartMove();
  tracker.OnRefused(11, "");
  tracker.OnRefused(12, "locked");
  const auto undo = tracker.TakeUndo(0, 500, why);
  EXPECT_TRUE(undo.empty());
  EXPECT_EQ(why, "refused");
  EXPECT_FALSE(tracker.Busy());
}

TEST_F(MoveTrackerTest, ALateMoveIsPutBackOnceAndALateUndoingIsGivenUp) {
  StartMove();
  EXPECT_TRUE(tracker.OnUpdated(12));
  EXPECT_FALSE(tracker.Failed(kDeadline - 1));
  // The deadline itself already counts as too late, while one tick earlier does not.
  ASSERT_TRUE(tracker.Failed(kDeadline));
  // The second argument is the new deadline, which the undoing's own replies are measured against
  // below.
  const auto undo = tracker.TakeUndo(kDeadline, kDeadline + 500, why);
  EXPECT_EQ(why, "the server did not answer in time");
  // The one that came back, then the late one.
  EXPECT_EQ(Ids(undo), (std::vector<std::int64_t>{12, 11}));
  // Only one of the two undoing replies arrives, so id 11 is still out when the second deadline
  // comes.
  EXPECT_TRUE(tracker.OnUpdated(12));
  ASSERT_TRUE(tracker.Failed(kDeadline + 500));
  // A failed undoing yields nothing more to send, which keeps an unresponsive server from causing
  // an endless exchange. The reason is still filled in for the user, and the pending ids are
  // dropped so that moves are possible again.
  EXPECT_TRUE(tracker.TakeUndo(kDeadline + 500, 0, why).empty());
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(tracker.Busy());
  // A new move starts afresh.
  StartMove();
  // Start clears whatever the abandoned undoing left, so this counts as an ordinary move that may
  // itself be undone.
  EXPECT_TRUE(tracker.Busy());
  EXPECT_FALSE(tracker.Undoing());
}

}  // namespace
}  // namespace qv2::alert_rows
