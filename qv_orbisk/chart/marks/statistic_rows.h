// The table of the statistics pop-out: for the bar under the crosshair, the
// values of every labelled output of every pane, read from the legend
// entries the panes recorded while drawing their captions, so the table
// always says what the legends say.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"

class FormulaPanel;
struct CaptionItem;

struct StatisticRow {
  bool bold = false;
  // The first row of a pane: drawn with a separator line above.
  bool separator = false;
  ArgbColor color = 0xFF000000;
  std::string label;
  std::string value;
  bool operator==(const StatisticRow&) const = default;
};

// The rows of the panes, top to bottom.
std::vector<StatisticRow> statistic_rows(const std::vector<std::shared_ptr<FormulaPanel>>& panes,
                                         const ChartTheme& theme);
// The same from each pane's legend entries.
std::vector<StatisticRow> statistic_rows(const std::vector<std::deque<CaptionItem>>& panes,
                                         const ChartTheme& theme);

// An output's value format when it is a printf format of one number
// ("%[flags][width][.precision]" and one of f, e, g, nothing around it);
// "%.3f" for anything else.
std::string statistic_value_format(const std::string& format);
std::string format_statistic_value(double value, const std::string& format);

// Where the pop-out that follows the pointer stands: 5 pixels right of and
// below it, flipped to its left or above it at the chart's right or bottom
// edge; an empty rectangle at (0, 0), hiding it, when the pointer is outside
// the chart.
RectF place_statistic_window(PointF cursor, SizeF size, const RectF& client, float gap = 5);
