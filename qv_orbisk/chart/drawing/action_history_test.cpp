/*
 * Drives the undo history together with a real drawing manager, since undo and redo act on the
 * manager's panes and on the live objects. The fixture's helpers change the manager first and
 * record afterwards, as the history itself does not perform the first change. The tests follow the
 * record list and its position through the capacity limit, truncation, compaction and pane
 * removal, and end with the observer that records on its own.
 */
#include "qv_orbisk/chart/drawing/action_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_pane_fixture.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"

namespace {

using qv::testing::TestManager;
using qv::testing::TestPane;
using qv::testing::TestPanePtr;
using History = DrawActionHistory<TestPane>;

DrawingObjectPtr MakeSegment(double y = 95) {
  DrawingObjectPtr object = create_drawing_object("LineSegment");
  object->SetValuePoint(0, {10, y});
  object->SetValuePoint(1, {20, y - 5});
  return object;
}

class ActionHistoryTest : public ::testing::Test {
 protected:
  // Adds the object to the pane as a user's drawing does: the manager, then the record.
  DrawingObjectPtr Draw(const TestPanePtr& pane, double y = 95) {
    DrawingObjectPtr object = MakeSegment(y);
    manager.AddObject(pane, object, true);
    history.RecordAdd(pane, object);
    return object;
  }
  void Delete(const DrawingObjectPtr& object) {
    // The pane has to be found before the removal, while the manager still holds the object;
    // RecordDelete ignores a record without a pane.
    const TestPanePtr pane = manager.FindObject(object);
    manager.RemoveObject(object, true);
    history.RecordDelete(pane, object);
  }

  TestManager manager;
  History history;
  TestPanePtr main = std::make_shared<TestPane>("MAIN", 0);
  TestPanePtr lower = std::make_shared<TestPane>("VOL", 1);
};

TEST_F(ActionHistoryTest, KeepsTheTwoHundredLatestRecords) {
  std::vector<DrawingObjectPtr> drawn;
  for (int i = 0; i < 201; ++i) drawn.push_back(Draw(main, i));
  // The 201st push goes over the capacity, so the oldest record is dropped and the position falls
  // from 201 to 200.
  EXPECT_EQ(history.GetRecordCount(), 200U);
  EXPECT_EQ(history.GetPosition(), 200U);
  EXPECT_EQ(history.GetRecords().front().object, drawn[1]) << "the first record is gone";
  for (int i = 0; i < 200; ++i) EXPECT_EQ(history.Undo(manager).kind, AddAction);
  EXPECT_EQ(history.Undo(manager).kind, kNoAction);
  // The first object stays on the pane because its record was dropped, leaving no undo that could
  // remove it.
  EXPECT_EQ(manager.GetPaneObjects(main), TestManager::Objects{drawn[0]});
}

TEST_F(ActionHistoryTest, UndoAndRedoReplayAdditionsAndRemovals) {
  const DrawingObjectPtr a = Draw(main);
  const DrawingObjectPtr b = Draw(main);
  Delete(a);
  EXPECT_EQ(manager.GetPaneObjects(main), TestManager::Objects{b});

  const DrawActionResult undone = history.Undo(manager);
  EXPECT_EQ(undone.kind, DeleteAction);
  EXPECT_EQ(undone.object, a);
  // The deleted object comes back at the end of its pane's list, above b.
  EXPECT_EQ(manager.GetPaneObjects(main), (TestManager::Objects{b, a}));
  EXPECT_EQ(history.Undo(manager).kind, AddAction);
  EXPECT_EQ(manager.GetPaneObjects(main), TestManager::Objects{a});

  // Redo runs forward from position 1: first b's addition, then a's deletion, which leaves b
  // alone.
  EXPECT_EQ(history.Redo(manager).kind, AddAction);
  EXPECT_EQ(history.Redo(manager).kind, DeleteAction);
  EXPECT_EQ(manager.GetPaneObjects(main), TestManager::Objects{b});
  const DrawActionResult nothing = history.Redo(manager);
  EXPECT_EQ(nothing.kind, kNoAction);
  EXPECT_EQ(nothing.object, nullptr);
}

TEST_F(ActionHistoryTest, ANewRecordDropsWhatCouldBeRedone) {
  Draw(main);
  Draw(main);
  Draw(main);
  history.Undo(manager);
  history.Undo(manager);
  // Two undos brought the position from 3 to 1. The new record cuts the list to that one entry and
  // then makes the second.
  Draw(lower);
  EXPECT_EQ(history.GetRecordCount(), 2U);
  EXPECT_EQ(history.Redo(manager).kind, kNoAction);
}

TEST_F(ActionHistoryTest, AModificationIsUndoneOnTheSameInstance) {
  const DrawingObjectPtr a = Draw(main);
  history.BeginModify(main, a);
  a->MoveBy(10, 20, nullptr);  // a drag: one bar right, two units down
  history.EndModify(main, a);
  // A copy of the points, because the undo writes the old state back into this same object.
  const std::vector<ValuePoint> after = a->GetValuePoints();

  EXPECT_EQ(history.Undo(manager).kind, ModifyAction);
  EXPECT_EQ(manager.GetPaneObjects(main), TestManager::Objects{a}) << "same instance, same place";
  EXPECT_EQ(a->GetValuePoints()[0].X, 10);
  EXPECT_EQ(a->GetValuePoints()[0].Y, 95);
  EXPECT_EQ(history.Redo(manager).kind, ModifyAction);
  EXPECT_EQ(a->GetValuePoints()[0].X, after[0].X);
  EXPECT_EQ(a->GetValuePoints()[0].Y, after[0].Y);
  EXPECT_EQ(a->GetValuePoints()[0].Y, 93);
}

TEST_F(ActionHistoryTest, UnfinishedModificationsAreCompactedAway) {
  const DrawingObjectPtr a = Draw(main);
  const DrawingObjectPtr b = Draw(main);
  history.BeginModify(main, b);
  // Ended for another object: b's record stays a no-op.
  history.EndModify(main, a);
  // The question skips the no-op record without erasing it, so the count below is still 3.
  EXPECT_FALSE(history.IsUndoEmpty());
  EXPECT_EQ(history.GetRecordCount(), 3U);

  const DrawActionResult undone = history.Undo(manager);
  EXPECT_EQ(undone.kind, AddAction) << "the record before the no-op one is undone";
  EXPECT_EQ(undone.object, b);
  // Undo first erased the no-op record, taking count and position from 3 to 2, then stepped back
  // over b's addition to position 1.
  EXPECT_EQ(history.GetRecordCount(), 2U);
  EXPECT_EQ(history.GetPosition(), 1U);

  History fresh;
  fresh.BeginModify(main, a);
  EXPECT_TRUE(fresh.IsUndoEmpty()) << "a lone no-op record leaves nothing to undo";
  EXPECT_EQ(fresh.Undo(manager).kind, kNoAction);
  // The no-op record is erased even though the undo had nothing to do.
  EXPECT_EQ(fresh.GetRecordCount(), 0U);
  fresh.RecordDelete(nullptr, a);
  fresh.RecordDelete(main, nullptr);
  EXPECT_EQ(fresh.GetRecordCount(), 0U);
}

// A pane the chart closed must not come back through the history.
TEST_F(ActionHistoryTest, RecordsOfARemovedPaneAreDropped) {
  const DrawingObjectPtr a = Draw(main);
  const DrawingObjectPtr v = Draw(lower);
  const DrawingObjectPtr b = Draw(main);
  Delete(v);
  history.Undo(manager);  // v back on the lower pane; its deletion is redoable
  // The position is 3 here, so this record replaces v's undone deletion in the list.
  history.BeginModify(lower, v);
  v->MoveBy(5, 0, nullptr);
  history.EndModify(lower, v);
  Delete(b);
  history.Undo(manager);

  manager.RemovePanelObjects(lower, true);
  history.RemovePanelObjects(lower);
  // Five records stood at position 4: a added, v added, b added, v modified, b deleted. The two of
  // the lower pane go, both before the position, which leaves three records at position 2.
  EXPECT_EQ(history.GetRecordCount(), 3U);
  EXPECT_EQ(history.GetPosition(), 2U);

  EXPECT_EQ(history.Redo(manager).object, b);
  // Running through the whole list in both directions shows that no remaining record touches the
  // closed pane.
  while (history.Undo(manager).kind != kNoAction) {
  }
  while (history.Redo(manager).kind != kNoAction) {
  }
  EXPECT_FALSE(manager.HasPane(lower));
  EXPECT_EQ(manager.GetPaneObjects(main), TestManager::Objects{a});
}

TEST_F(ActionHistoryTest, TheObserverRecordsABulkRemovalForOneUndoEach) {
  const DrawingObjectPtr a = Draw(main);
  const DrawingObjectPtr v = Draw(lower);
  // Drops the two additions, so that the count below covers the removals alone.
  history.Clear();
  DrawingActionObserver<TestPane> observer(history);
  manager.attach(&observer);
  manager.RemoveAll(true);
  // Detached before the undos, so that the objects they put back make no records of their own.
  manager.detach(&observer);
  EXPECT_EQ(history.GetRecordCount(), 2U);

  history.Undo(manager);
  history.Undo(manager);
  EXPECT_EQ(manager.CountObjects(), 2);
  EXPECT_EQ(manager.FindObject(a), main);
  EXPECT_EQ(manager.FindObject(v), lower);
}

}  // namespace
