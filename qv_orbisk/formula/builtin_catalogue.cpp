// The catalogue of the language's built-in functions: every name with its
// overloads in registration order (which decides among overloads of one
// argument count), its parameter kinds and its call form.

#include <initializer_list>
#include <string>

#include "qv_orbisk/formula/builtin_adaptors.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/builtin_conditionals.h"
#include "qv_orbisk/formula/builtin_crosses.h"
#include "qv_orbisk/formula/builtin_dispersion.h"
#include "qv_orbisk/formula/builtin_drawing.h"
#include "qv_orbisk/formula/builtin_elementwise.h"
#include "qv_orbisk/formula/builtin_extremes.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/builtin_functions.h"
#include "qv_orbisk/formula/builtin_fundamental.h"
#include "qv_orbisk/formula/builtin_indicators.h"
#include "qv_orbisk/formula/builtin_other_data.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/builtin_zigzag.h"
#include "qv_orbisk/formula/candlestick_patterns.h"

namespace {

// Short names that keep the parameter lists below readable as call signatures: {S, I} is a series
// followed by an integer.
constexpr int I = kIntKind;
constexpr int D = kDoubleKind;
constexpr int T = kTextKind;
constexpr int S = kSeriesKind;

// A thin front for the table that lets each entry below fit on one line. It holds only a
// reference, so the table must outlive it.
class Catalogue {
 public:
  explicit Catalogue(BuiltinFunctionTable& table) : table_(table) {}

  // Adding a name again adds an overload. The kinds are copied into a vector because an
  // initializer list's array lasts only for the call; an empty list means a function without
  // arguments.
  void Add(const std::string& name, BuiltinFunction function, std::initializer_list<int> types) {
    table_.Register(name, std::move(function), std::vector<int>(types));
  }

 private:
  BuiltinFunctionTable& table_;
};

void constants_and_instrument(Catalogue& c) {
  c.Add("TRUE", builtin_true, {});
  c.Add("FALSE", builtin_false, {});
  c.Add("NAN", builtin_nan, {});
  for (const char* name : {"STKLABEL", "CODE", "SYMBOL"}) {
    c.Add(name, builtin_code, {});
  }
  // Each of the two names gets two overloads with the same body, one without arguments and one
  // taking a series.
  for (const char* name : {"STOCKNAME", "STKNAME"}) {
    c.Add(name, builtin_stock_name, {});
    c.Add(name, builtin_stock_name, {S});
  }
  c.Add("MKTINDEX", builtin_market_index, {});
}

// These functions are registered without an adaptor and pick their arguments by position, so a
// kind list must match the positions its function reads: builtin_set_numeric_attr takes the series
// at 0, the key at 1 and the values at 2.
void series_attributes(Catalogue& c) {
  c.Add("CLONE", builtin_clone, {S});
  c.Add("CopyMiscAttr", builtin_copy_misc_attr, {S, S});
  c.Add("CopyNumericAttr", builtin_copy_numeric_attr, {S, S});
  c.Add("GetNumericAttr", builtin_get_numeric_attr, {S, I});
  c.Add("SetNumericAttr", builtin_set_numeric_attr, {S, I, S});
  c.Add("SET_ATTRIBUTE", builtin_set_attribute, {S, T});
  c.Add("SetYMinMax", builtin_set_y_min_max, {S, I, I});
  c.Add("SetTextVisible", builtin_ignore, {I});
  // The form with a text alone goes to builtin_ignore; only the two-argument form reaches
  // builtin_set_name and renames a series.
  c.Add("SetName", builtin_ignore, {T});
  c.Add("SetName", builtin_set_name, {S, T});
  c.Add("SetColorScript", builtin_set_color_script, {S, T, T});
  c.Add("PARAMCOLOR", builtin_param_color, {T});
  c.Add("SetBarFillColor", builtin_set_bar_fill_color, {S});
  c.Add("SetBarBorderColor", builtin_set_bar_border_color, {S});
  c.Add("LastValue", builtin_last_value, {S});
}

// The adaptor's suffix gives the position and kind of the arguments that are not series: F_2P_I2
// reads two arguments, the second as an integer, and F_2P_D2 reads the second as a double. The
// kind list beside it has to agree.
void series_arithmetic(Catalogue& c) {
  c.Add("MAX", F_2P(series_max), {S, S});
  c.Add("MIN", F_2P(series_min), {S, S});
  c.Add("ABS", F_1P(absolute), {S});
  c.Add("ROUND", F_1P(round_whole), {S});
  c.Add("ROUND", F_2P_I2(round_to), {S, I});
  c.Add("FLOOR", F_1P(round_down_whole), {S});
  c.Add("FLOOR", F_2P_I2(round_down), {S, I});
  c.Add("CEIL", F_1P(round_up_whole), {S});
  c.Add("CEIL", F_2P_I2(round_up), {S, I});
  // The argument count separates the two meanings: with a period the sum covers a window, without
  // one it runs on from the start.
  c.Add("SUM", F_2P_I2(window_sum), {S, I});
  c.Add("SUM", F_1P(cumulative_sum), {S});
  c.Add("MUL", F_1P(cumulative_product), {S});
  // Shares window_sum with SUM: over a condition of ones and zeros the sum is the number of bars
  // where it held. Other values are added up as they are.
  c.Add("COUNT", F_2P_I2(window_sum), {S, I});
  c.Add("EXP", F_1P(exponential), {S});
  c.Add("LOG", F_1P(natural_log), {S});
  c.Add("LOG", F_2P_D2(log_to_base), {S, D});
  c.Add("LN", F_1P(natural_log), {S});
  c.Add("LOG10", F_1P(decimal_log), {S});
  c.Add("POW", F_2P_D2(power), {S, D});
  c.Add("SQRT", F_1P(square_root), {S});
  c.Add("SQR", F_1P(square), {S});
}

// Several names take either a series or a text first, with the same number of arguments, so their
// registration order counts. MA lists the series form before the text form, SLOPE the other way
// round; reordering these lines can change which overload a call gets.
void moving_statistics(Catalogue& c) {
  c.Add("MA", builtin_ma_of_close, {I});
  c.Add("MA", F_2P_I2(moving_average), {S, I});
  c.Add("MA", F_2P_PRICE(moving_average), {T, I});
  c.Add("EMA", F_2P_I2(exponential_moving_average), {S, I});
  c.Add("EMA", F_2P_PRICE(exponential_moving_average), {T, I});
  c.Add("WMA", F_2P_I2(weighted_moving_average), {S, I});
  c.Add("WMA", F_2P_PRICE(weighted_moving_average), {T, I});
  c.Add("SMA", F_3P_I2_I3(smoothed_moving_average), {S, I, I});
  c.Add("STD", F_2P_I2(standard_deviation), {S, I});
  c.Add("VAR", F_2P_I2(variance), {S, I});
  c.Add("AVEDEV", F_2P_I2(average_deviation), {S, I});
  c.Add("WilderSum", F_2P_I2(wilder_sum), {S, I});
  c.Add("SLOPE", F_2P_PRICE(slope), {T, I});
  c.Add("SLOPE", F_2P_I2(slope), {S, I});
  c.Add("CORR", F_3P_I3(correlation), {S, S, I});
}

void references_and_extremes(Catalogue& c) {
  c.Add("REF", F_2P_I2(reference), {S, I});
  c.Add("REF_EXPAND", F_2P_I2(reference_expanded), {S, I});
  c.Add("HHV", F_2P_I2(highest_values), {S, I});
  c.Add("LLV", F_2P_I2(lowest_values), {S, I});
  c.Add("MAX_LAST_N_DATASET", F_2P_I2(highest_of_last), {S, I});
  c.Add("MIN_LAST_N_DATASET", F_2P_I2(lowest_of_last), {S, I});
  c.Add("HHVBARS", F_2P_I2(bars_since_highest), {S, I});
  c.Add("LLVBARS", F_2P_I2(bars_since_lowest), {S, I});
  c.Add("PEAK", F_4P_I3_I4(peak_value), {S, S, I, I});
  c.Add("TROUGH", F_4P_I3_I4(trough_value), {S, S, I, I});
  c.Add("FINDPEAK", F_3P_I3(find_peaks), {S, S, I});
  c.Add("FINDTROUGH", F_3P_I3(find_troughs), {S, S, I});
  // Told apart by argument count: three arguments take two series and a double, two take one
  // series and a double.
  c.Add("ZIG", F_3P_D3(zig_zag), {S, S, D});
  c.Add("ZIG", F_2P_D2(zig_zag_of), {S, D});
  c.Add("NEWHIGH", F_2P_I2(new_high), {S, I});
  c.Add("NEWLOW", F_2P_I2(new_low), {S, I});
  c.Add("LOWESTSINCE", F_3P_I3(lowest_since), {S, S, I});
  c.Add("HIGHESTSINCE", F_3P_I3(highest_since), {S, S, I});
}

// The comparisons come in three forms of equal length: two series, a number on the right and a
// number on the left. The two-series form is registered first in each group, and that order takes
// part in the choice of overload. with_number_right and with_number_left adapt the two-series
// function; their template arguments list the types of the parameters that follow the operands.
void conditions_and_crossings(Catalogue& c) {
  c.Add("CROSS", F_3P_I3(cross), {S, S, I});
  c.Add("CROSS", F_3P_D2_I3(cross_number_right), {S, D, I});
  c.Add("CROSS", F_3P_D1_I3(cross_number_left), {D, S, I});
  c.Add("CROSSOVER_SINCE", F_4P_I3_I4(crossed_over_since), {S, S, I, I});
  c.Add("CROSSOVER_SINCE", F_4P_D2_I3_I4(with_number_right<crossed_over_since, int, int>),
        {S, D, I, I});
  c.Add("CROSSOVER_SINCE", F_4P_D1_I3_I4(with_number_left<crossed_over_since, int, int>),
        {D, S, I, I});
  // Built on crossed_over, which takes one integer where crossed_over_since takes two.
  c.Add("CROSSOVER_SINCE_ALL", F_3P_I3(crossed_over), {S, S, I});
  c.Add("CROSSOVER_SINCE_ALL", F_3P_D2_I3(with_number_right<crossed_over, int>), {S, D, I});
  c.Add("CROSSOVER_SINCE_ALL", F_3P_D1_I3(with_number_left<crossed_over, int>), {D, S, I});
  c.Add("ABOVE", F_3P_I3(above_for), {S, S, I});
  c.Add("ABOVE", F_3P_D2_I3(with_number_right<above_for, int>), {S, D, I});
  c.Add("ABOVE", F_3P_D1_I3(with_number_left<above_for, int>), {D, S, I});
  c.Add("BELOW", F_3P_I3(below_for), {S, S, I});
  c.Add("BELOW", F_3P_D2_I3(with_number_right<below_for, int>), {S, D, I});
  c.Add("BELOW", F_3P_D1_I3(with_number_left<below_for, int>), {D, S, I});
  c.Add("BARSSINCE", F_1P(bars_since), {S});
  c.Add("BARSCOUNT", F_1P(bar_numbers), {S});
  c.Add("BACKSET", F_2P_I2(back_set), {S, I});
  c.Add("IF", F_3P(if_then_else), {S, S, S});
  c.Add("IF_PREV", F_3P(if_else_accumulate), {S, S, S});
  c.Add("REPLACE", F_3P(replace_values), {S, S, S});
  c.Add("VALUEWHEN", F_3P_I3(value_when), {S, S, I});
  c.Add("VALUEWHENBARS", F_2P_I2(bars_since_event), {S, I});
  c.Add("VALUEWHENBARS", F_3P_I3(bars_since_event_ignoring), {S, S, I});
  // Three recursions under one name, told apart by having three, four or five arguments. The last
  // declares its coefficients as integers, yet F_5P passes them to a function that takes doubles
  // and rounds them itself.
  c.Add("RECUSIVE_LOOP", F_3P_D3(recursion_scaled), {S, S, D});
  c.Add("RECUSIVE_LOOP", F_4P_D2_D3(recursion_shifted), {S, D, D, S});
  c.Add("RECUSIVE_LOOP", F_5P(recursion_multiplied), {S, I, I, S, I});
}

void drawing(Catalogue& c) {
  c.Add("STOCK", builtin_stock, {});
  c.Add("FILLRGN", builtin_fill_region, {S, S, S});
  c.Add("FILLAREA", builtin_fill_area, {S});
  c.Add("DRAWSIGNAL", builtin_draw_signal, {S, S, I});
  c.Add("AC_DRAWSIGNAL", builtin_draw_other_signal, {S, S, I});
  c.Add("DRAWICON", builtin_draw_icon, {S, S, T});
  c.Add("DRAWSHAPE", builtin_draw_shape, {S, S, T});
  c.Add("DRAWTEXT", F_3P_S3(draw_text), {S, S, T});
  c.Add("DRAWTEXT", F_3P(draw_text_series), {S, S, S});
}

void indicators_and_other_data(Catalogue& c) {
  // Registered with integers; the body reads them as doubles (0.02 stays).
  c.Add("SAR", builtin_sar, {I, I, I});
  c.Add("IVWAP", builtin_ivwap, {});
  c.Add("VOLUMEOVERPRICE", builtin_volume_over_price, {I});
  c.Add("PIVOTSEGMENT", builtin_pivot_segment, {T, I, S, I});
  c.Add("PIVOTSEGMENT", builtin_pivot_segment, {T, I, S, I, I});
  // One body serves one, two or three texts. The counts differ, so the order of these three lines
  // does not affect the choice.
  c.Add("FML", builtin_fml, {T, T});
  c.Add("FML", builtin_fml, {T});
  c.Add("FML", builtin_fml, {T, T, T});
  c.Add("MERGEDATA", builtin_merge_data, {T, I, S});
  // The two three-argument forms differ only in the last kind, text or integer, so between them
  // the registration order matters.
  c.Add("GETDATA", builtin_get_data, {T, I, T});
  c.Add("GETDATA", builtin_get_data, {T, I, I});
  c.Add("GETDATA", builtin_get_data, {T});
  c.Add("DAYOFWEEK", F_DATE(day_of_week), {});
  c.Add("DAYOFMONTH", F_DATE(day_of_month), {});
  // The names take consecutive field numbers: EARNINGS gets kEarnings, NAV the next one and SHARES
  // kEarnings + 5. The list must keep the order of the provider's fields, since a name inserted in
  // the middle would shift those after it.
  int index = DataProvider::kEarnings;
  for (const char* name : {"EARNINGS", "NAV", "NTA", "CASHFLOW", "DIVIDEND", "SHARES"}) {
    c.Add(name, builtin_fundamental(index++), {});
  }
}

void candlestick_patterns(Catalogue& c) {
  for (const candle::CandlePattern& pattern : candle::candle_patterns()) {
    // The lambdas keep this pointer and run long after the loop, so the pattern list must outlive
    // every table built from it.
    const candle::CandlePattern* p = &pattern;
    // A pattern with a period is called with one integer; one without is called with no arguments
    // and passes nullopt instead. Prices arrive as open, close, high, low, and since all four have
    // one type, a swap would compile unnoticed.
    if (pattern.hasPeriod) {
      c.Add(pattern.name,
            F_4P_TA_I1([p](const FormulaData& open, const FormulaData& close,
                           const FormulaData& high, const FormulaData& low, int period) {
              return candle::run_candle_pattern(*p, open, close, high, low, period);
            }),
            {I});
    } else {
      c.Add(pattern.name,
            F_4P_TA([p](const FormulaData& open, const FormulaData& close, const FormulaData& high,
                        const FormulaData& low) {
              return candle::run_candle_pattern(*p, open, close, high, low, std::nullopt);
            }),
            {});
    }
  }
}

}  // namespace

// Builds a new table on each call. The overloads of a name written out above stay within one
// group, so the order of the groups does not disturb them; the order inside a group does matter.
BuiltinFunctionTable register_builtin_functions() {
  BuiltinFunctionTable table;
  Catalogue catalogue(table);
  constants_and_instrument(catalogue);
  series_attributes(catalogue);
  series_arithmetic(catalogue);
  moving_statistics(catalogue);
  references_and_extremes(catalogue);
  conditions_and_crossings(catalogue);
  drawing(catalogue);
  indicators_and_other_data(catalogue);
  candlestick_patterns(catalogue);
  return table;
}
