#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "qv_orbisk/common/data_cycle.h"
#include "qv_orbisk/formula/formula_value.h"

class DataProvider;

// Indicators computed straight from the provider's bars.

// The parabolic stop-and-reverse over highs and lows: a0 the starting
// acceleration, raised by `step` at each new extreme up to `amax`. A
// reversal bar shows the extreme of the trend that ends there, every other
// bar the stop computed at the bar before. All NaN below two bars.
std::vector<double> parabolic_sar(const std::vector<double>& high, const std::vector<double>& low,
                                  double a0, double step, double amax);

// The volume-weighted average price since the start of each bar's day, at
// the end of each bar of `times` (cycle `cycle`), from one-second bars
// (times, closes, volumes). Bars without one-second bars get no value; the
// latest averages go to the latest bars. A day without volume gives 0.
std::vector<double> intraday_vwap(const std::vector<double>& times, const DataCycle& cycle,
                                  const std::vector<double>& secondTimes,
                                  const std::vector<double>& secondCloses,
                                  const std::vector<double>& secondVolumes);

// "SAR"(initial, step, maximum): parabolic_sar of the bars.
FormulaValue builtin_sar(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "IVWAP": intraday_vwap of the bars.
FormulaValue builtin_ivwap(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "PIVOTSEGMENT"(unit, count, series, mode [, periods]): per bar the value of
// the previous period of a coarser cycle (mode -1 lowest, 1 highest, 2 first,
// else last), one value more for the running period; attribute series 10
// marks each period's first bar, object 10 holds the cycle and 14 the number
// of bars (an int). Periods > 0 keeps only the last ones.
FormulaValue builtin_pivot_segment(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
