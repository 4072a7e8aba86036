// The chart's right-click menu as the frame's state builds it, and the
// choices of its own entries carried out by the frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "qv_orbisk/chart/frame/chart_context_menu.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"

namespace {

using qv::testing::ChartFrameTest;

class ChartContextMenuTest : public ChartFrameTest {
 protected:
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static std::vector<std::string> Top(const ChartContextMenu& menu) {
    std::vector<std::string> out;
    for (const std::string& line : menu.Describe())
      if (line.rfind("  ", 0) != 0) out.push_back(line);
    return out;
  }
};

TEST_F(ChartContextMenuTest, TheEntriesFollowTheFeaturesAndTheOptionBar) {
  struct Case {
    std::uint32_t features;
    bool optionBar;
    std::vector<std::string> top;
  };
  const std::vector<Case> cases = {
      {0xFFF,
       true,
       {"Toolbars [on]",
        "Setup Bars [on]",
        "-",
        "Chart Style",
        "View",
        "Duration",
        "Indicators",
        "Drawing Tools",
        "-",
        "Show/Hide Gridline",
        "Candlestick Patterns",
        "News",
        "Transactions",
        "Show/Hide Statistic Info",
        "Theme",
        "Template",
        "Studies",
        "-",
        "Hide Indicator Name(s)",
        "Hide Indicator Value(s)",
        "Truncate Indicator Name/Value(s)"}},
      // No option bar: neither "Setup Bars" nor a "Setup..."; without the
      // features no markers and no studies.
      {0x008,
       false,
       {"Toolbars [on]", "-", "Chart Style", "View", "Duration", "Indicators", "Drawing Tools", "-",
        "Show/Hide Gridline", "Show/Hide Statistic Info", "Theme", "Template", "-",
        "Hide Indicator Name(s)", "Hide Indicator Value(s)", "Truncate Indicator Name/Value(s)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    bars.hasOptionBar = c.optionBar;
    bars.optionBarOpen = c.optionBar;
    auto frame = Ready(c.features);
    const ChartContextMenu menu = frame->BuildContextMenu();
    EXPECT_EQ(Top(menu), c.top);
    const std::vector<std::string> all = menu.Describe();
    EXPECT_EQ(Has(all, "  Setup..."), c.optionBar);
    EXPECT_EQ(menu.Find(kMenuSetupIndicators) != nullptr, c.optionBar);
    EXPECT_EQ(menu.Find(kMenuSetupDrawings) != nullptr, c.optionBar);
    // The theme shown is checked by the frame's update, not here.
    EXPECT_TRUE(Has(all, "  BlackGreen"));
  }
}

TEST_F(ChartContextMenuTest, ATypedCycleIsTheLastViewEntryAndCheckedWhenShown) {
  auto frame = Ready();
  frame->SetSymbol("D05.SI");
  frame->OnEditBoxText("CycleEdit", "3MINUTE");
  bars.cycleText = "03 Minute";
  ChartContextMenu menu = frame->BuildContextMenu();
  ASSERT_FALSE(menu.views.empty());
  EXPECT_EQ(menu.views.back(), "03 Minute");
  const ChartMenuEntry* typed = menu.Find(kMenuFirstView + static_cast<int>(menu.views.size()) - 1);
  ASSERT_TRUE(typed);
  EXPECT_TRUE(typed->checked);
  // Only the cycle shown is checked.
  int checked = 0;
  for (std::size_t i = 0; i < menu.views.size(); ++i)
    checked += menu.Find(kMenuFirstView + static_cast<int>(i))->checked ? 1 : 0;
  EXPECT_EQ(checked, 1);

  // A name already in the list is not repeated; choosing a view loads it.
  bars.cycleText = menu.views.front();
  menu = frame->BuildContextMenu();
  EXPECT_EQ(menu.views, frame->Lists().periodTexts);
  const auto week = std::find(menu.views.begin(), menu.views.end(), "01 Week");
  ASSERT_NE(week, menu.views.end());
  EXPECT_TRUE(frame->OnContextMenuChoice(
      menu, kMenuFirstView + static_cast<int>(week - menu.views.begin())));
  EXPECT_EQ(frame->GetDataProvider()->GetDataCycle(), (DataCycle{WEEK, 1}));
  // Past the views the id is a frame command, as every id not the menu's.
  EXPECT_FALSE(
      frame->OnContextMenuChoice(menu, kMenuFirstView + static_cast<int>(menu.views.size())));
  EXPECT_FALSE(frame->OnContextMenuChoice(menu, 12252));
  EXPECT_FALSE(frame->OnContextMenuChoice(menu, 40001));
  EXPECT_TRUE(frame->OnContextMenuChoice(menu, 0));
}

TEST_F(ChartContextMenuTest, AnIndicatorWithoutFormulaLeavesAGapAndAChoiceTogglesItsRow) {
  auto frame = Ready();
  frame->SetSymbol("D05.SI");
  frame->AddFormula("RSI");
  frame->AddFormula("MA(13)");
  const auto entry_of = [&](const std::string& description) {
    for (const auto& e : panels.indicators)
      if (e.formula && e.formula->GetDescription() == description) return e;
    ADD_FAILURE() << "no row " << description;
    return ChartFrameTaskPanels::IndicatorEntry{};
  };
  const auto rsi = entry_of("RSI(14)");
  const auto ma = entry_of("MA(Close,13)");
  ASSERT_TRUE(rsi.formula && ma.formula);
  // A row without formula between the two.
  panels.indicators = {rsi, {}, ma};
  const int gap = 1;

  const ChartContextMenu menu = frame->BuildContextMenu();
  EXPECT_EQ(menu.Find(kMenuFirstIndicator + gap), nullptr);
  const ChartMenuEntry* last = menu.Find(kMenuFirstIndicator + gap + 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->caption, ma.formula->GetDescription());
  EXPECT_TRUE(last->checked);
  const ChartMenuEntry* before = menu.Find(kMenuFirstIndicator + gap - 1);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->caption, rsi.formula->GetDescription());

  // A checked row's entry takes the indicator off the chart; the gap is nothing.
  const std::string panes = canvas.Describe();
  ASSERT_NE(panes.find("MA(Close,13)"), std::string::npos);
  ASSERT_NE(panes.find("RSI(14)"), std::string::npos);
  EXPECT_TRUE(frame->OnContextMenuChoice(menu, kMenuFirstIndicator + gap));
  EXPECT_EQ(canvas.Describe(), panes);
  EXPECT_TRUE(frame->OnContextMenuChoice(menu, kMenuFirstIndicator + gap + 1));
  EXPECT_EQ(canvas.Describe().find("MA(Close,13)"), std::string::npos) << canvas.Describe();
  EXPECT_NE(canvas.Describe().find("RSI(14)"), std::string::npos);
}

TEST_F(ChartContextMenuTest, HiddenStudiesDisableErasingAndTheBarsToggleBack) {
  bars.hasOptionBar = true;
  auto frame = Ready();
  frame->SetSymbol("D05.SI");
  canvas.drawings = {"trend"};
  canvas.drawingsShown = false;
  ChartContextMenu menu = frame->BuildContextMenu();
  ASSERT_TRUE(menu.Find(kMenuEraseAll));
  EXPECT_FALSE(menu.Find(kMenuEraseAll)->enabled);
  EXPECT_TRUE(menu.Find(kMenuHideStudies)->checked);
  canvas.drawingsShown = true;
  menu = frame->BuildContextMenu();
  EXPECT_TRUE(menu.Find(kMenuEraseAll)->enabled);
  EXPECT_FALSE(menu.Find(kMenuHideStudies)->checked);
  EXPECT_TRUE(frame->OnContextMenuChoice(menu, kMenuEraseAll));
  EXPECT_TRUE(canvas.drawings.empty());

  // "Setup Bars" twice gives the option bar back as it was; "Toolbars"
  // switches them to the opposite of what the menu showed.
  for (const bool open : {false, true}) {
    bars.optionBarOpen = open;
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(frame->OnContextMenuChoice(frame->BuildContextMenu(), kMenuSetupBars));
    EXPECT_EQ(bars.optionBarOpen, open);
  }
  bars.toolbarsShown = true;
  EXPECT_TRUE(frame->OnContextMenuChoice(frame->BuildContextMenu(), kMenuToolbars));
  EXPECT_FALSE(bars.toolbarsShown);
  EXPECT_FALSE(frame->BuildContextMenu().Find(kMenuToolbars)->checked);
  EXPECT_TRUE(frame->OnContextMenuChoice(frame->BuildContextMenu(), kMenuToolbars));
  EXPECT_TRUE(bars.toolbarsShown);

  // "Setup..." opens a closed option bar on its group.
  bars.optionBarOpen = false;
  EXPECT_TRUE(frame->OnContextMenuChoice(menu, kMenuSetupIndicators));
  EXPECT_TRUE(bars.optionBarOpen);
  EXPECT_TRUE(frame->OnContextMenuChoice(menu, kMenuSetupDrawings));
  EXPECT_EQ(panels.groups, (std::vector<int>{12090, 12091}));
}

}  // namespace
