// The drawing-object manager and its history over the chart's own panes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/drawing/action_history.h"
#include "qv_orbisk/chart/drawing/drawing_manager.h"

// A pane type that no longer meets the concept fails at this line, not deep inside the manager's
// and the history's templates.
static_assert(DrawingPane<FormulaPanel>, "the chart's panes carry drawing objects");

namespace {

using PanelPtr = std::shared_ptr<FormulaPanel>;

TEST(ChartDrawingsTest, FiguresFollowTheirPanesByNameAndIndexThroughASavedChart) {
  const auto theme = std::make_shared<ChartTheme>();
  // The name and index pairs are the panes' only link across the save: the reopened panes are
  // different objects, and the finder below matches on both values.
  const std::vector<PanelPtr> panes{std::make_shared<FormulaPanel>("MAIN", 0, theme),
                                    std::make_shared<FormulaPanel>("VOL", 1, theme)};
  DrawingObjectManager<FormulaPanel> manager;
  DrawActionHistory<FormulaPanel> history;
  const DrawingObjectPtr line = create_drawing_object("Line");
  const DrawingObjectPtr level = create_drawing_object("HorizontalLine");
  manager.AddObject(panes[1], line, true);
  manager.AddObject(panes[0], level, true);
  // Only the line goes into the history; the level is added to the manager alone, so the history
  // holds one action, tied to the lower pane.
  history.RecordAdd(panes[1], line);
  EXPECT_EQ(line->GetScreenTranslator(), panes[1]);

  const auto node = std::make_shared<kit::PropNode>();
  // The flag sets the direction: false here writes into the node, true further down reads the same
  // node back.
  kit::MemoryPropExchange out(node, false);
  manager.Serialize(out, nullptr);

  // The chart opens again with new panes of the same names and indexes.
  const std::vector<PanelPtr> reopened{std::make_shared<FormulaPanel>("MAIN", 0, theme),
                                       std::make_shared<FormulaPanel>("VOL", 1, theme)};
  const auto finder = [&](const std::string& name, int index) -> PanelPtr {
    // Name and index must both match; a pair that fits no reopened pane gives null.
    for (const PanelPtr& pane : reopened)
      if (pane->GetName() == name && pane->GetIndex() == index) return pane;
    return nullptr;
  };
  DrawingObjectManager<FormulaPanel> loaded;
  kit::MemoryPropExchange in(node, true);
  loaded.Serialize(in, finder);
  ASSERT_EQ(loaded.GetPaneObjects(reopened[1]).size(), 1U);
  EXPECT_EQ(loaded.GetPaneObjects(reopened[1])[0]->GetTypeKey(), "Line");
  ASSERT_EQ(loaded.GetPaneObjects(reopened[0]).size(), 1U);
  EXPECT_EQ(loaded.GetPaneObjects(reopened[0])[0]->GetScreenTranslator(), reopened[0]);

  // Closing the lower pane of the first chart takes its records with it.
  manager.RemovePanelObjects(panes[1], true);
  // The manager and the history keep separate records, so each is told of the closed pane. The
  // history's one action was on it, which leaves Undo nothing to return.
  history.RemovePanelObjects(panes[1]);
  EXPECT_EQ(history.Undo(manager).kind, kNoAction);
  // Of the two figures added, the level on the other pane stays.
  EXPECT_EQ(manager.CountObjects(), 1);
}

}  // namespace
