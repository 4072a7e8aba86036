// The candlestick-pattern marks of a chart's price pane. The manager runs the
// chosen pattern formulas over the chart's bars; where an output is non-zero
// a pattern ends there, and the output's name is drawn as a label in the
// pattern's colour above or below the bar (whichever side has more room),
// the labels of one bar stacked behind one small triangle pointing at it.
// Blocks of labels keep clear of the bars under them and of the blocks of
// the bars to their left. Pointing at a label finds its pattern, whose bars
// the highlight then frames. User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/window/chart_window_extras.h"

struct FormulaData;

// One label: where a pattern output marks a bar.
struct PatternObj {
  std::string name;  // the output's name, the label's text
  double value = 0;  // 10, 20 or another non-zero value
  // Measured when collected; the rectangle drawn in after drawing.
  RectF rect;
  int barCount = 1;  // the bars the pattern spans
  int barIndex = 0;  // the bar where it ends
};

// The labels stacked at one bar: the block's left, top, width (of its widest
// label) and height (of all its labels), above or below the bar.
struct PatternColumn {
  std::vector<PatternObj> marks;
  float x = 0, y = 0, width = 0, height = 0;
  bool above = false;
  bool IsEmpty() const;
};

class CandleStickPatternManager : public CCandleStickPatternManager {
 public:
  // Where a mark's value is coloured.
  static constexpr double kBull = 10;
  static constexpr double kIndecision = 20;
  // The names of the defaults, in their order.
  static const std::vector<std::string>& DefaultPatternNames();

  CandleStickPatternManager();

  bool IsEnabled() const override { return enabled_; }
  void SetEnabled(bool on) override { enabled_ = on; }
  CandlePatternColors GetColors() const override { return colors_; }
  void SetColors(const CandlePatternColors& colors) override { colors_ = colors; }
  // The user's patterns, or the defaults while the user has chosen none.
  CandlePatterns GetPatterns() const override;
  // Choosing exactly the defaults (in any order) stores no list.
  void SetPatterns(const CandlePatterns& patterns) override;
  void Calculate(const std::shared_ptr<DataProvider>& provider) override;
  void DrawMarks(PanePainter& painter, const ChartTheme& theme, const FormulaPanel& main) override;
  void DrawHighlight(PanePainter& painter, const ChartTheme& theme,
                     const FormulaPanel& main) override;
  std::shared_ptr<Formula> HitTest(PointF point) override;
  // "CandleStickPattern" ("Enable", a "Formula" item with its "Name" per
  // pattern) and "BullColor", "BearColor", "IndecisionColor" as decimal
  // ARGB, all in the chart window's section.
  void Serialize(kit::PropExchange& px, int mode) override;

  // The defaults, made by the formula library once per process (once it
  // knows at least one of them) and shared by every chart.
  static const CandlePatterns& GetDefaultPatterns();
  // Same size, and each formula of `a` has one in `b` with the same call
  // text, in any order.
  static bool SamePatternList(const CandlePatterns& a, const CandlePatterns& b);
  // Moves column `col` up (above its bar) or down (below) into the free gap
  // nearest its bar that keeps `margin` clear of the blocks of the columns
  // to its left, from `first` on, and is taller than the column. Looks no
  // farther left than a block `widest` wide could reach. The block's top
  // stays at or below `ceiling` and its bottom at or above `floor` (the
  // plot's edges): false, and the column left where it was, when no gap
  // within them fits it.
  static bool LayoutColumn(std::vector<PatternColumn>& columns, int first, int col, float widest,
                           float margin, float ceiling = -1e20f, float floor = 1e20f);

  // What the last drawing and hit test left, for tests.
  const std::vector<PatternColumn>& Columns() const { return columns_; }
  const std::shared_ptr<PatternObj>& HitMark() const { return hit_; }
  const std::vector<std::shared_ptr<FormulaData>>& Outputs() const { return outputs_; }
  const CandlePatterns& StoredPatterns() const { return patterns_; }

 private:
  // The price output of the pane's "MAIN" formula when it draws bars or
  // candles; null otherwise.
  std::shared_ptr<FormulaData> FindPriceSeries(const FormulaPanel& main) const;
  // The lows and highs of the visible bars as screen points, gaps kept.
  bool VisiblePoints(const FormulaPanel& main, int& first, int& count);
  ArgbColor ColorOf(double value) const;

  bool enabled_ = false;
  CandlePatterns patterns_;
  CandlePatternColors colors_;
  std::vector<std::shared_ptr<FormulaData>> outputs_;
  std::map<std::string, std::shared_ptr<Formula>> owners_;
  std::vector<PatternColumn> columns_;
  // The columns of the visible bars at the last drawing: the others hold no
  // marks.
  int drawnFirst_ = 0, drawnEnd_ = 0;
  std::shared_ptr<PatternObj> hit_;
  // Kept from frame to frame.
  std::vector<PointF> lows_, highs_;
};

// Logs, once a process for each, a stored pattern that the formula library
// cannot make ("orbisk.chart"). Reached through this function because window
// code includes the toolkit's headers, whose wide-character setting does not
// match the logging library's.
void log_unknown_pattern(const std::string& callText);
