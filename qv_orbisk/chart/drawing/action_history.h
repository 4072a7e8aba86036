// The undo and redo list of a chart window's drawing objects: objects added,
// removed, and changed (with clones of the states before and after), the most
// recent records up to a capacity, replayed against the chart's manager.
// User-interface thread only; no locks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>

#include "qv_orbisk/chart/drawing/drawing_manager.h"

enum DrawActionKind : int { kNoAction = 0, DeleteAction = 1, AddAction = 2, ModifyAction = 3 };

// What an undo or redo did: its kind (kNoAction when nothing) and the live
// object it concerned.
struct DrawActionResult {
  int kind = kNoAction;
  DrawingObjectPtr object;
};

template <DrawingPane Pane>
class DrawActionHistory {
 public:
  using PanePtr = std::shared_ptr<Pane>;
  // What a chart window keeps.
  static constexpr int kChartCapacity = 200;

  // One record. A modify record whose new state is empty or the very clone
  // of its old state records no change yet (BeginModify without EndModify).
  struct DrawAction {
    int kind = kNoAction;
    PanePtr pane;
    DrawingObjectPtr object;
    DrawingObjectPtr oldState;
    DrawingObjectPtr newState;

    bool IsNoOp() const {
      return kind == ModifyAction && (!newState || newState == oldState);
    }
  };

  explicit DrawActionHistory(int capacity = kChartCapacity)
      : capacity_(static_cast<std::size_t>(std::max(capacity, 1))) {}

  void Clear() {
    records_.clear();
    position_ = 0;
  }

  // True while nothing but no-op records can be undone.
  bool IsUndoEmpty() const {
    std::size_t n = std::min(position_, records_.size());
    while (n > 0 && records_[n - 1].IsNoOp()) --n;
    return n == 0;
  }
  bool IsRedoEmpty() const { return position_ >= records_.size(); }

  void RecordAdd(const PanePtr& pane, const DrawingObjectPtr& object) {
    Push({AddAction, pane, object, nullptr, nullptr});
  }
  // Nothing without both the pane and the object.
  void RecordDelete(const PanePtr& pane, const DrawingObjectPtr& object) {
    if (pane && object) Push({DeleteAction, pane, object, nullptr, nullptr});
  }
  // Keeps the object's state before a drag or an edit; nothing for an empty
  // object.
  void BeginModify(const PanePtr& pane, const DrawingObjectPtr& object) {
    if (!object) return;
    DrawingObjectPtr before(object->Clone());
    Push({ModifyAction, pane, object, before, before});
  }
  // The state after the change, when the last undoable record is the
  // modify record of this very object; nothing otherwise.
  void EndModify(const PanePtr& /*pane*/, const DrawingObjectPtr& object) {
    if (position_ == 0 || position_ > records_.size()) return;
    DrawAction& last = records_[position_ - 1];
    if (last.kind != ModifyAction || !object || last.object != object) return;
    last.newState = DrawingObjectPtr(object->Clone());
  }

  // Forgets every record of a pane the chart no longer has, so that no undo
  // or redo can bring an object back onto it. The chart window calls it
  // together with the manager's RemovePanelObjects.
  void RemovePanelObjects(const PanePtr& pane) {
    EraseWhere([&](const DrawAction& record) { return SamePane(record.pane, pane); });
  }

  DrawActionResult Undo(DrawingObjectManager<Pane>& manager) {
    Compact();
    if (position_ == 0) return {};
    // A copy: a listener of the manager may record meanwhile.
    const DrawAction record = records_[--position_];
    switch (record.kind) {
      case DeleteAction: manager.AddObject(record.pane, record.object, true); break;
      case AddAction: manager.RemoveObject(record.object, true); break;
      case ModifyAction: record.object->CopyFrom(*record.oldState); break;
      default: break;
    }
    return {record.kind, record.object};
  }

  DrawActionResult Redo(DrawingObjectManager<Pane>& manager) {
    Compact();
    if (position_ >= records_.size()) return {};
    const DrawAction record = records_[position_++];
    switch (record.kind) {
      case DeleteAction: manager.RemoveObject(record.object, true); break;
      case AddAction: manager.AddObject(record.pane, record.object, true); break;
      case ModifyAction: record.object->CopyFrom(*record.newState); break;
      default: break;
    }
    return {record.kind, record.object};
  }

  std::size_t GetRecordCount() const { return records_.size(); }
  std::size_t GetPosition() const { return position_; }
  const std::deque<DrawAction>& GetRecords() const { return records_; }

 private:
  static bool SamePane(const PanePtr& a, const PanePtr& b) {
    return !a.owner_before(b) && !b.owner_before(a);
  }

  void Push(DrawAction record) {
    records_.resize(std::min(position_, records_.size()));
    records_.push_back(std::move(record));
    position_ = records_.size();
    if (records_.size() > capacity_) {
      records_.pop_front();
      --position_;
    }
  }

  // Erases every no-op record; each lowers the position.
  void Compact() {
    EraseWhere([](const DrawAction& record) { return record.IsNoOp(); });
  }

  // Erases the records that match, the later ones moving up; the position
  // drops by the undoable ones erased.
  template <class Predicate>
  void EraseWhere(Predicate matches) {
    std::size_t kept = 0;
    std::size_t position = position_;
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (matches(records_[i])) {
        if (i < position_) --position;
        continue;
      }
      if (kept != i) records_[kept] = std::move(records_[i]);
      ++kept;
    }
    records_.resize(kept);
    position_ = position;
  }

  std::deque<DrawAction> records_;
  std::size_t position_ = 0;
  std::size_t capacity_;
};

// Turns the manager's additions and removals into history records while it
// is attached (the chart window attaches it around undoable bulk work, such
// as removing every object or loading a study).
template <DrawingPane Pane>
class DrawingActionObserver : public DrawingObjectListener<Pane> {
 public:
  using PanePtr = std::shared_ptr<Pane>;
  explicit DrawingActionObserver(DrawActionHistory<Pane>& history) : history_(history) {}

  void OnObjectAdded(const PanePtr& pane, const DrawingObjectPtr& object, bool) override {
    history_.RecordAdd(pane, object);
  }
  void OnObjectRemoved(const PanePtr& pane, const DrawingObjectPtr& object, bool) override {
    history_.RecordDelete(pane, object);
  }

 private:
  DrawActionHistory<Pane>& history_;
};
