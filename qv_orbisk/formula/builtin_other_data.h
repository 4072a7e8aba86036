#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/data_cycle.h"
#include "qv_orbisk/formula/formula_value.h"

class DataProvider;

// The built-ins that read the instrument's texts and data beyond the bars of
// the current calculation: the code and name, the market's main index, the
// bars of another data cycle, and the output of another formula, possibly on
// another instrument.

// A cycle text such as "5MINUTE" or "1DAY" as a data cycle; one day when the
// text is no cycle, a unit word not in the table keeps the count and takes
// DAY. A count below 1 is 1, so that the period numbering stays defined.
DataCycle parse_data_cycle(const std::string& text);
// The cycle of a unit word and a count, as the other-cycle built-ins take it.
DataCycle data_cycle_of(const std::string& unitWord, int count);

// The code of the market's main index for an instrument code, by its suffix.
std::string market_index_of(const std::string& code);

// Per bar of `times` (a chart's bar times), the value of `values` (aligned
// by index with `otherTimes`, the bar times of `other`): the latest non-NaN
// value within the chart bar's period when the chart's cycle is the coarser,
// otherwise the value of the period of `other` that holds the bar.
std::vector<double> merge_onto_bars(const std::vector<double>& times, const DataCycle& current,
                                    const std::vector<double>& otherTimes, const DataCycle& other,
                                    const std::vector<double>& values);

// "STKLABEL", "CODE", "SYMBOL": text 8.
FormulaValue builtin_code(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "STOCKNAME", "STKNAME" (none, or a series): text 9 of the series'
// instrument when it came from another one, else of the current one.
FormulaValue builtin_stock_name(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "MKTINDEX": market_index_of the instrument's code.
FormulaValue builtin_market_index(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "GETDATA"(field) on the current cycle, (unit, count, field) on another.
FormulaValue builtin_get_data(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "MERGEDATA"(unit, count, series): a series of that cycle onto the bars.
FormulaValue builtin_merge_data(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
// "FML"(script), (code, script), (code, NAME[OUTPUT], parameters): an output
// of another formula. A script that does not compile, a call text that is no
// indicator call and a formula without outputs raise their errors.
FormulaValue builtin_fml(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&);
