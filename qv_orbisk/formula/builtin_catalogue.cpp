// The catalogue of the language's built-in functions: every name with its
// overloads in registration order (which decides among overloads of one
// argument count), its parameter kinds and its call form.

#include <initializer_list>
#include <string>

#include "qv_orbisk/formula/builtin_adaptors.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/builtin_functions.h"
#include "qv_orbisk/formula/candlestick_patterns.h"

namespace {

constexpr int I = kIntKind;
constexpr int D = kDoubleKind;
constexpr int T = kTextKind;
constexpr int S = kSeriesKind;

class Catalogue {
 public:
  explicit Catalogue(BuiltinFunctionTable& table) : table_(table) {}

  void Add(const std::string& name, BuiltinFunction function, std::initializer_list<int> types) {
    table_.Register(name, std::move(function), std::vector<int>(types));
  }
  // A direct registration whose body comes with its function family.
  void Pending(const std::string& name, std::initializer_list<int> types) {
    Add(name, not_built(name), types);
  }
  // The same through an adaptor kind.
  template <class Adaptor>
  void PendingVia(const std::string& name, std::initializer_list<int> types) {
    Add(name, not_built_inner<Adaptor>(name), types);
  }

 private:
  BuiltinFunctionTable& table_;
};

void constants_and_instrument(Catalogue& c) {
  c.Add("TRUE", builtin_true, {});
  c.Add("FALSE", builtin_false, {});
  c.Add("NAN", builtin_nan, {});
  for (const char* name : {"STKLABEL", "CODE", "SYMBOL"}) {
    c.Pending(name, {});
  }
  for (const char* name : {"STOCKNAME", "STKNAME"}) {
    c.Pending(name, {});
    c.Pending(name, {S});
  }
  c.Pending("MKTINDEX", {});
}

void series_attributes(Catalogue& c) {
  c.Pending("CLONE", {S});
  c.Pending("CopyMiscAttr", {S, S});
  c.Pending("CopyNumericAttr", {S, S});
  c.Pending("GetNumericAttr", {S, I});
  c.Pending("SetNumericAttr", {S, I, S});
  c.Add("SET_ATTRIBUTE", builtin_set_attribute, {S, T});
  c.Pending("SetYMinMax", {S, I, I});
  c.Add("SetTextVisible", builtin_ignore, {I});
  c.Add("SetName", builtin_ignore, {T});
  c.Pending("SetName", {S, T});
  c.Pending("SetColorScript", {S, T, T});
  c.Pending("PARAMCOLOR", {T});
  c.Pending("SetBarFillColor", {S});
  c.Pending("SetBarBorderColor", {S});
  c.Pending("LastValue", {S});
}

void series_arithmetic(Catalogue& c) {
  c.PendingVia<F_2P>("MAX", {S, S});
  c.PendingVia<F_2P>("MIN", {S, S});
  c.PendingVia<F_1P>("ABS", {S});
  for (const char* name : {"ROUND", "FLOOR", "CEIL"}) {
    c.PendingVia<F_1P>(name, {S});
    c.PendingVia<F_2P_I2>(name, {S, I});
  }
  c.PendingVia<F_2P_I2>("SUM", {S, I});
  c.PendingVia<F_1P>("SUM", {S});
  c.PendingVia<F_1P>("MUL", {S});
  c.PendingVia<F_2P_I2>("COUNT", {S, I});
  c.PendingVia<F_1P>("EXP", {S});
  c.PendingVia<F_1P>("LOG", {S});
  c.PendingVia<F_2P_D2>("LOG", {S, D});
  c.PendingVia<F_1P>("LN", {S});
  c.PendingVia<F_1P>("LOG10", {S});
  c.PendingVia<F_2P_D2>("POW", {S, D});
  c.PendingVia<F_1P>("SQRT", {S});
  c.PendingVia<F_1P>("SQR", {S});
}

void moving_statistics(Catalogue& c) {
  c.Add("MA", builtin_ma_of_close, {I});
  c.Add("MA", F_2P_I2(moving_average), {S, I});
  c.Add("MA", F_2P_PRICE(moving_average), {T, I});
  for (const char* name : {"EMA", "WMA"}) {
    c.PendingVia<F_2P_I2>(name, {S, I});
    c.PendingVia<F_2P_PRICE>(name, {T, I});
  }
  c.PendingVia<F_3P_I2_I3>("SMA", {S, I, I});
  for (const char* name : {"STD", "VAR", "AVEDEV", "WilderSum"}) {
    c.PendingVia<F_2P_I2>(name, {S, I});
  }
  c.PendingVia<F_2P_PRICE>("SLOPE", {T, I});
  c.PendingVia<F_2P_I2>("SLOPE", {S, I});
  c.PendingVia<F_3P_I3>("CORR", {S, S, I});
}

void references_and_extremes(Catalogue& c) {
  for (const char* name : {"REF", "REF_EXPAND", "HHV", "LLV", "MAX_LAST_N_DATASET",
                           "MIN_LAST_N_DATASET", "HHVBARS", "LLVBARS"}) {
    c.PendingVia<F_2P_I2>(name, {S, I});
  }
  c.PendingVia<F_4P_I3_I4>("PEAK", {S, S, I, I});
  c.PendingVia<F_4P_I3_I4>("TROUGH", {S, S, I, I});
  c.PendingVia<F_3P_I3>("FINDPEAK", {S, S, I});
  c.PendingVia<F_3P_I3>("FINDTROUGH", {S, S, I});
  c.PendingVia<F_3P_D3>("ZIG", {S, S, D});
  c.PendingVia<F_2P_D2>("ZIG", {S, D});
  c.PendingVia<F_2P_I2>("NEWHIGH", {S, I});
  c.PendingVia<F_2P_I2>("NEWLOW", {S, I});
  c.PendingVia<F_3P_I3>("LOWESTSINCE", {S, S, I});
  c.PendingVia<F_3P_I3>("HIGHESTSINCE", {S, S, I});
}

void conditions_and_crossings(Catalogue& c) {
  c.Add("CROSS", F_3P_I3(cross), {S, S, I});
  c.Add("CROSS", F_3P_D2_I3(cross_number_right), {S, D, I});
  c.Add("CROSS", F_3P_D1_I3(cross_number_left), {D, S, I});
  c.PendingVia<F_4P_I3_I4>("CROSSOVER_SINCE", {S, S, I, I});
  c.PendingVia<F_4P_D2_I3_I4>("CROSSOVER_SINCE", {S, D, I, I});
  c.PendingVia<F_4P_D1_I3_I4>("CROSSOVER_SINCE", {D, S, I, I});
  for (const char* name : {"CROSSOVER_SINCE_ALL", "ABOVE", "BELOW"}) {
    c.PendingVia<F_3P_I3>(name, {S, S, I});
    c.PendingVia<F_3P_D2_I3>(name, {S, D, I});
    c.PendingVia<F_3P_D1_I3>(name, {D, S, I});
  }
  c.PendingVia<F_1P>("BARSSINCE", {S});
  c.PendingVia<F_1P>("BARSCOUNT", {S});
  c.PendingVia<F_2P_I2>("BACKSET", {S, I});
  for (const char* name : {"IF", "IF_PREV", "REPLACE"}) {
    c.PendingVia<F_3P>(name, {S, S, S});
  }
  c.PendingVia<F_3P_I3>("VALUEWHEN", {S, S, I});
  c.PendingVia<F_2P_I2>("VALUEWHENBARS", {S, I});
  c.PendingVia<F_3P_I3>("VALUEWHENBARS", {S, S, I});
  c.PendingVia<F_3P_D3>("RECUSIVE_LOOP", {S, S, D});
  c.PendingVia<F_4P_D2_D3>("RECUSIVE_LOOP", {S, D, D, S});
  c.PendingVia<F_5P>("RECUSIVE_LOOP", {S, I, I, S, I});
}

void drawing(Catalogue& c) {
  c.Pending("STOCK", {});
  c.Pending("FILLRGN", {S, S, S});
  c.Pending("FILLAREA", {S});
  c.Pending("DRAWSIGNAL", {S, S, I});
  c.Pending("AC_DRAWSIGNAL", {S, S, I});
  c.Pending("DRAWICON", {S, S, T});
  c.Pending("DRAWSHAPE", {S, S, T});
  c.PendingVia<F_3P_S3>("DRAWTEXT", {S, S, T});
  c.PendingVia<F_3P>("DRAWTEXT", {S, S, S});
}

void indicators_and_other_data(Catalogue& c) {
  c.Pending("SAR", {I, I, I});
  c.Pending("IVWAP", {});
  c.Pending("VOLUMEOVERPRICE", {I});
  c.Pending("PIVOTSEGMENT", {T, I, S, I});
  c.Pending("PIVOTSEGMENT", {T, I, S, I, I});
  c.Pending("FML", {T, T});
  c.Pending("FML", {T});
  c.Pending("FML", {T, T, T});
  c.Pending("MERGEDATA", {T, I, S});
  c.Pending("GETDATA", {T, I, T});
  c.Pending("GETDATA", {T, I, I});
  c.Pending("GETDATA", {T});
  c.PendingVia<F_DATE>("DAYOFWEEK", {});
  c.PendingVia<F_DATE>("DAYOFMONTH", {});
  for (const char* name : {"EARNINGS", "NAV", "NTA", "CASHFLOW", "DIVIDEND", "SHARES"}) {
    c.Pending(name, {});
  }
}

void candlestick_patterns(Catalogue& c) {
  for (const candle::CandlePattern& pattern : candle::candle_patterns()) {
    const candle::CandlePattern* p = &pattern;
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
