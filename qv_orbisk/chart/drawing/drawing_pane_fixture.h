// For tests of the drawing-object manager and the history: a pane with a
// name, an index, a plotting rectangle and visible bars over the plain
// linear mapping of the figures' tests, and a listener that writes down
// what the manager tells it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_manager.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"

namespace qv::testing {

class TestPane : public LinearTranslator {
 public:
  explicit TestPane(std::string name = "MAIN", int index = 0) : name_(std::move(name)), index_(index) {}

  const std::string& GetName() const { return name_; }
  int GetIndex() const { return index_; }
  RectF GetPlotRect() const { return {0, 0, 400, 300}; }
  int GetFirstBar() const { return 3; }
  int GetBarShown() const { return 40; }

 private:
  std::string name_;
  int index_;
};

using TestPanePtr = std::shared_ptr<TestPane>;
using TestManager = DrawingObjectManager<TestPane>;

struct ManagerNotice {
  std::string event;  // "added", "removed", "selected"
  TestPanePtr pane;
  DrawingObjectPtr object;
  bool flag;
  int countThen;  // the manager's object count while it was told

  bool operator==(const ManagerNotice&) const = default;
};

class NoticeRecorder : public DrawingObjectListener<TestPane> {
 public:
  explicit NoticeRecorder(const TestManager& manager) : manager_(manager) {}

  void OnObjectAdded(const TestPanePtr& pane, const DrawingObjectPtr& object, bool flag) override {
    notices.push_back({"added", pane, object, flag, manager_.CountObjects()});
  }
  void OnObjectRemoved(const TestPanePtr& pane, const DrawingObjectPtr& object,
                       bool flag) override {
    notices.push_back({"removed", pane, object, flag, manager_.CountObjects()});
  }
  void OnObjectSelected(const TestPanePtr& pane, const DrawingObjectPtr& object,
                        bool flag) override {
    notices.push_back({"selected", pane, object, flag, manager_.CountObjects()});
  }

  std::vector<ManagerNotice> notices;

 private:
  const TestManager& manager_;
};

}  // namespace qv::testing
