/*
 * Tests the statistics table from hand-made legend entries, then its number formats and window
 * position, and finally the table of a really drawn chart. Helpers build an entry or a price
 * output, and the rows are flattened to one string so that a case can state its whole table in a
 * line. The last test compares the table with the legend and the closing prices of the chart
 * fixture.
 */
#include "qv_orbisk/chart/marks/statistic_rows.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"

namespace {

using qv::testing::Output;
using qv::testing::StubFormula;

constexpr ArgbColor kBlue = 0xFF0000FF;
const double kNaN = std::nan("");

// Every entry gets the same colour, so a row in another colour can only have taken it from the
// theme.
CaptionItem Entry(const std::shared_ptr<Formula>& formula, FormulaData output, int bar,
                  std::string time = {}) {
  return {formula, std::make_shared<FormulaData>(std::move(output)), bar, kBlue, std::move(time)};
}

// The closes are the output's own values, while the other three series are attributes, as the
// table code expects. Attribute 9 holds the label shown as the heading. Style 2 gives the
// four-value block and style 1 a single row.
FormulaData Price(std::vector<double> o, std::vector<double> h, std::vector<double> l,
                  std::vector<double> c, int style = 2) {
  FormulaData price(std::move(c));
  price.drawKind = kDrawStock;
  price.visualAttribute.stockStyle = style;
  price.attributeObjects[9] = std::string("D05.SI");
  price.attributeSeries[FormulaData::kOpenSeries] = std::move(o);
  price.attributeSeries[FormulaData::kHighSeries] = std::move(h);
  price.attributeSeries[FormulaData::kLowSeries] = std::move(l);
  return price;
}

// Writes "|" for a separator and "*" for bold, then label=value; so "|*RSI=1.00;" is a bold first
// row with its value. Colours are not included and are checked separately.
std::string Rows(const std::vector<StatisticRow>& rows) {
  std::string text;
  for (const StatisticRow& r : rows)
    text +=
        (r.separator ? "|" : "") + std::string(r.bold ? "*" : "") + r.label + "=" + r.value + ";";
  return text;
}

TEST(StatisticRowsTest, AFormatIsOneNumberConversionOrThreeDecimals) {
  const struct {
    const char* format;
    const char* used;
  } cases[] = {
      {"%.2f", "%.2f"},    {"%+08.3e", "%+08.3e"}, {"%g", "%g"},      {"%10.4f", "%10.4f"},
      {"", "%.3f"},        {"%s", "%.3f"},         {"%n", "%.3f"},    {"%.2f%d", "%.3f"},
      {"%.2f %f", "%.3f"}, {"%d", "%.3f"},         {"%", "%.3f"},     {"abc", "%.3f"},
      {"%999f", "%.3f"},   {"%.999f", "%.3f"},     {"x%.2f", "%.3f"}, {"%.2fx", "%.3f"},
      {"%lf", "%.3f"},     {"%*f", "%.3f"},
  };
  for (const auto& c : cases) EXPECT_EQ(statistic_value_format(c.format), c.used) << c.format;
  EXPECT_EQ(format_statistic_value(1.23456, "%.2f"), "1.23");
  // The rejected format falls back to three decimals, which rounds 1.23456 to 1.235.
  EXPECT_EQ(format_statistic_value(1.23456, "%s"), "1.235");
}

TEST(StatisticRowsTest, RowsFollowTheLegendEntriesOfEachPane) {
  ChartTheme theme;
  auto two = std::make_shared<StubFormula>("MACD", std::vector<FormulaData>{});
  auto one = std::make_shared<StubFormula>("RSI", std::vector<FormulaData>{});
  const std::vector<double> v = {1, 2, 3};
  const FormulaData unnamed = Output("", v);
  FormulaData hidden = Output("H", v);
  // Value mode 0 means no value label, so this output must give no row although its values are
  // valid.
  hidden.visualAttribute.valueMode = 0;

  const struct {
    const char* what;
    std::vector<std::deque<CaptionItem>> panes;
    std::string rows;
  } cases[] = {
      {"no panes", {}, ""},
      {"no entries", {{}, {}}, ""},
      {"two named outputs under one heading; a pane's first entry has the separator",
       {{Entry(two, Output("DIF", v), 1, "12/03/2024"), Entry(two, Output("DEA", v), 1)}},
       "12/03/2024=;|*MACD=;DIF=2.000;DEA=2.000;"},
      {"an unnamed output is one bold row; FORMAT.2F gives two decimals",
       {{Entry(one, Output("", v, {"FORMAT.2F"}), 0)}},
       "|*RSI=1.00;"},
      {"bar -1 and past the end show the last value and no date row",
       {{Entry(one, unnamed, -1)}, {Entry(one, unnamed, 7)}},
       "|*RSI=3.000;|*RSI=3.000;"},
      {"NaN at the bar leaves the row out; no value label too",
       {{Entry(one, Output("X", {1, kNaN}), 1), Entry(one, hidden, 0)}},
       ""},
      {"a whole price block",
       {{Entry(nullptr, Price({1, 2}, {3, 4}, {0.5, 1}, {2, 3}), 0)}},
       "|*D05.SI=;Open=1.000;High=3.000;Low=0.500;Close=2.000;"},
      {"a price with one value missing has no block",
       {{Entry(nullptr, Price({1, 2}, {3, kNaN}, {0.5, 1}, {2, 3}), 1)}},
       ""},
      {"a price without bar takes each series' last element",
       {{Entry(nullptr, Price({1, 2}, {3, 4}, {0.5, 1}, {2, 3}), -1)}},
       "|*D05.SI=;Open=2.000;High=4.000;Low=1.000;Close=3.000;"},
      {"a close line is one bold row",
       {{Entry(nullptr, Price({1}, {1}, {1}, {5}, 1), 0)}},
       "|*D05.SI=5.000;"},
  };
  // In the MACD case both outputs share one formula object, so the heading appears once; bar 1 of
  // {1, 2, 3} gives 2.000 for each.
  for (const auto& c : cases) EXPECT_EQ(Rows(statistic_rows(c.panes, theme)), c.rows) << c.what;

  // The time text adds a row before the value row, and that row takes the theme's axis colour
  // instead of the entry's.
  const auto rows = statistic_rows({{Entry(one, unnamed, 0, "t")}}, theme);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].color, theme.AxisColor);
  EXPECT_EQ(rows[1].color, kBlue);
}

TEST(StatisticRowsTest, TheWindowFollowingThePointerFlipsAtTheEdgesAndHidesOutside) {
  const RectF client{0, 0, 800, 400};
  const SizeF size{100, 60};
  const struct {
    PointF cursor;
    RectF placed;
  } cases[] = {
      {{100, 100}, {105, 105, 100, 60}},
      {{695, 100}, {595, 105, 100, 60}},  // 695 + 5 + 100 reaches the right edge
      {{694, 100}, {699, 105, 100, 60}},
      {{100, 335}, {105, 275, 100, 60}},
      {{750, 380}, {650, 320, 100, 60}},
      {{-1, 100}, {0, 0, 0, 0}},
      {{100, 400}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const RectF r = place_statistic_window(c.cursor, size, client);
    EXPECT_EQ(r.X, c.placed.X) << c.cursor.X << "," << c.cursor.Y;
    EXPECT_EQ(r.Y, c.placed.Y) << c.cursor.X << "," << c.cursor.Y;
    EXPECT_EQ(r.Width, c.placed.Width);
  }
}

class StatisticRowsChartTest : public qv::testing::ChartWindowFixture {};

TEST_F(StatisticRowsChartTest, TheTableSaysWhatTheDrawnLegendSays) {
  const RectF plot = main->GetPlotRect();
  window->OnMouseMove(plot.X + plot.Width / 2, plot.Y + 50, 0);
  // The panes record their legend entries while drawing, so the chart must be rendered after the
  // pointer has moved and before the entries are read.
  window->RenderToImage();
  const auto items = main->GetCaptionItems();
  ASSERT_FALSE(items.empty());
  const int bar = items.front().bar;
  // Without a bar under the pointer the table would fall back to the last values, and the index
  // into closes below would be invalid.
  ASSERT_GE(bar, 0);
  const auto rows = statistic_rows(window->GetPanels(), *main->GetTheme());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.front().label, items.front().timeText);
  char value[32];
  std::snprintf(value, sizeof value, "%.3f", closes[static_cast<std::size_t>(bar)]);
  // The last row of the table is expected to hold the close at the crosshair's bar, printed with
  // three decimals.
  EXPECT_EQ(rows.back().value, value);
}

}  // namespace
