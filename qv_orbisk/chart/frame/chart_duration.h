// How much history a chart shows and how long a bar is: the duration (a
// number of calendar days, of recent bars, or everything), the fixed option
// lists a chart frame offers (durations, period texts, scales, colour themes,
// chart styles, drawing-tool keys), the duration rules per data cycle, and the
// reduction of a duration to the first visible bar and the bar count.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/data_cycle.h"

struct ChartDuration {
  enum Kind : std::int32_t { kDays = 0, kSince = 1, kBars = 2, kAll = 3 };

  std::int32_t kind = kDays;
  std::int32_t days = 0;
  double since = 0;
  std::int32_t bars = 0;

  static ChartDuration Days(int n) { return {kDays, n, 0, 0}; }
  static ChartDuration Bars(int n) { return {kBars, 0, 0, n}; }
  static ChartDuration All() { return {kAll, 0, 0, 0}; }
  // What a lookup that finds nothing gives.
  static ChartDuration Fallback() { return Days(1); }

  friend bool operator==(const ChartDuration& a, const ChartDuration& b);
  // Ordered only within one kind and one start time.
  friend bool operator<(const ChartDuration& a, const ChartDuration& b);
};

// A list of {command id, name}.
class CItemInfo {
 public:
  struct Item {
    int id = 0;
    std::string name;
  };

  CItemInfo() = default;
  explicit CItemInfo(std::vector<Item> items) : items_(std::move(items)) {}

  // The id of the first entry of exactly that name; 0 when none.
  int FindId(const std::string& name) const;
  // The name of the first entry of the id; empty when none.
  std::string FindName(int id) const;
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// The duration commands: {command id, name, duration} in menu order.
class CDurationItemInfo {
 public:
  static constexpr int kUnitsId = 12205;

  struct Item {
    int id = 0;
    std::string name;
    ChartDuration duration;
  };

  CDurationItemInfo() = default;
  explicit CDurationItemInfo(std::vector<Item> items) : items_(std::move(items)) {}

  ChartDuration FindById(int id) const;
  int FindId(const ChartDuration& duration) const;
  // The caption of a duration; the "Units" entry says its bar count first
  // ("75 Units"); empty when the duration is not in the list.
  std::string FindText(const ChartDuration& duration) const;
  // Gives the "Units" entry that many bars (0 included) and returns it.
  ChartDuration SetUnits(int bars);
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
};

struct CycleDurationRule {
  ChartDuration defaultDuration;
  ChartDuration minimum;
  ChartDuration maximum;
};

using CycleDurationRules = std::map<DataCycle, CycleDurationRule>;

// Everything a chart frame offers to choose from; intraday frames offer only
// durations up to three months and cycles up to one day.
struct ChartOptionLists {
  std::shared_ptr<CDurationItemInfo> durations;
  std::vector<std::string> periodTexts;
  std::shared_ptr<CItemInfo> scales;
  std::shared_ptr<CItemInfo> themes;
  std::shared_ptr<CItemInfo> chartStyles;
  std::shared_ptr<CItemInfo> drawingTools;
  CycleDurationRules rules;

  // The drawing-tool keys come from the drawing-tool table, in command order.
  static ChartOptionLists Build(bool intraday, std::vector<CItemInfo::Item> toolKeys = {});
};

// The first visible bar and the bar count of a duration over ascending bar
// times (OLE dates). The caller presets first = 0 and count = the number of
// bars; a duration longer than the history leaves them.
void compute_visible_range(const ChartDuration& duration, const std::vector<double>& times,
                           int& first, int& count);

// The bar count the "Units" box holds after a step: its text read as a
// number (0 when it is none) plus the step, at least 1.
int step_units_text(const std::string& text, int step);

// " [5 Minute]" of "5MINUTE"; empty when the text is no count and unit.
std::string format_period_caption(const std::string& text);

// The icon of the chart-style popup for a stock style of the price formula
// (0 bars, 1 line, 2 candles, 3 mountain, 4 Heikin-Ashi, 5 hollow candles);
// any other style shows the candles.
int chart_style_icon(int stockStyle);
