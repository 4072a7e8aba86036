/*
 * Script built-ins that reach beyond the chart's own bars: series of another cycle, outputs of
 * another formula, possibly on another instrument, and the provider's code and name. The FML
 * built-in first resolves its arguments to a formula, then finds a provider for a foreign
 * instrument through the installed access object, and calculates the formula there. The merge
 * built-in fetches both time axes and leaves the pairing of bars to merge_onto_bars. The access
 * object is shared state behind a mutex and must be installed before a formula can ask for a
 * foreign instrument.
 */
#include "qv_orbisk/formula/builtin_other_data.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

#include <boost/algorithm/string/predicate.hpp>

#include "qv_orbisk/formula/builtin_adaptors.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/other_data_access.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::mutex accessMutex;
// Guarded by accessMutex. Readers take a copy of the pointer under the lock and use it afterwards,
// so an object replaced meanwhile lives on until they are done.
std::shared_ptr<OtherDataAccess> installedAccess;

// Without a provider the text is empty, so the code and name built-ins still return a value.
std::string text_of(const std::shared_ptr<DataProvider>& provider, int key) {
  return provider ? provider->GetText(key) : std::string();
}

DataProvider& provider_of(const std::shared_ptr<DataProvider>& provider) {
  return builtin_adaptor_detail::require_provider(provider);
}

// The first three arguments of the other-cycle built-ins: the cycle.
DataCycle cycle_argument(const std::deque<FormulaValue>& arguments) {
  builtin_adaptor_detail::require_arguments(arguments, 2);
  return data_cycle_of(to_text(arguments[0]), to_int(arguments[1]));
}

// The formula of an "FML" call and the output it asks for.
struct FmlTarget {
  std::shared_ptr<ScriptFormula> formula;
  // Empty means the provider the script already runs on.
  std::string instrument;
  // Unset means the first output of the formula.
  std::optional<std::string> outputName;
};

// The number of arguments selects the form: one is script text, two are an instrument and script
// text, and three are an instrument, a library formula with an optional output in brackets, and
// its parameters as text.
FmlTarget fml_target(const std::deque<FormulaValue>& arguments) {
  FmlTarget target;
  if (arguments.size() == 1) {
    target.formula = compile_script(to_text(arguments[0]), {});
    return target;
  }
  builtin_adaptor_detail::require_arguments(arguments, 2);
  target.instrument = to_text(arguments[0]);
  if (arguments.size() == 2) {
    target.formula = compile_script(to_text(arguments[1]), {});
    return target;
  }
  const std::string reference = to_text(arguments[1]);
  std::string name = reference;
  // For instance F[A] with the parameters 5,10 becomes the call F(5,10) and the output name A.
  // With empty parameters the call is the bare name F.
  if (const std::size_t open = reference.find('['); open != std::string::npos) {
    if (reference.find(']') == std::string::npos) {
      throw FormulaError("missing ']' : " + reference);
    }
    name = reference.substr(0, open);
    std::string output = reference.substr(open + 1);
    while (!output.empty() && output.back() == ']') output.pop_back();
    target.outputName = std::move(output);
  }
  const std::string parameters = to_text(arguments[2]);
  const std::string call = parameters.empty() ? name : name + "(" + parameters + ")";
  target.formula = FormulaLibrary::instance().CreateFormulaOrThrow(call);
  return target;
}

}  // namespace

void set_other_data_access(std::shared_ptr<OtherDataAccess> given) {
  std::lock_guard lock(accessMutex);
  installedAccess = std::move(given);
}

std::shared_ptr<OtherDataAccess> other_data_access() {
  std::lock_guard lock(accessMutex);
  return installedAccess;
}

DataCycle parse_data_cycle(const std::string& text) {
  DataCycle cycle;
  std::istringstream in(text);
  in >> cycle;
  // A count below 1 is raised to 1, so callers never receive a zero or negative cycle length.
  if (cycle.count < 1) cycle.count = 1;
  return cycle;
}

DataCycle data_cycle_of(const std::string& unitWord, int count) {
  // The count goes in front of the unit word, the order in which the stream operator reads them.
  return parse_data_cycle(std::to_string(count) + unitWord);
}

std::string market_index_of(const std::string& code) {
  struct Suffix {
    std::string_view ending;
    const char* index;
  };
  static constexpr Suffix kSuffixes[] = {
      {".SI", "STI.SI"}, {".MY", "0200I.MY"},     {".MD", "0200I.MY"}, {".HK", "HSI.HK"},
      {".BK", "SET.BK"}, {".JK", "COMPOSITE.JK"}, {".AX", "XJO.AX"},   {".NY", "SPX.NM"},
      {".NQ", "SPX.NM"}, {".NM", "SPX.NM"},
  };
  // The comparison is case-sensitive. No ending in the table is the tail of another, so the order
  // of the rows does not affect the result. An empty code or an unlisted ending gets the default
  // below.
  for (const Suffix& s : kSuffixes) {
    if (boost::algorithm::ends_with(code, s.ending)) return s.index;
  }
  return "STI.SI";
}

// Returns one value for each chart bar, NaN where nothing matches. Both time axes must run
// forward, and values are matched to otherTimes by position.
std::vector<double> merge_onto_bars(const std::vector<double>& times, const DataCycle& current,
                                    const std::vector<double>& otherTimes, const DataCycle& other,
                                    const std::vector<double>& values) {
  const std::size_t n = times.size();
  std::vector<double> result(n, kNaN);
  if (n == 0) return result;
  // A value list shorter than its time axis reads as NaN past its end.
  const auto value_at = [&](std::size_t j) { return j < values.size() ? values[j] : kNaN; };
  if (current > other) {
    // Fold: each chart bar takes the latest non-NaN value within its period.
    // Both time axes run forward, so one walk from the end pairs them.
    std::size_t i = n;  // chart bars above i are done
    std::optional<std::int64_t> period;
    bool filled = false;
    // Say the other bars lie in periods 7, 7, 8 with values 1, 2, NaN, and the chart has one bar
    // for 7 and one for 8. Going backwards, the NaN fills nothing, 2 goes to the bar of period 7,
    // and 1 is skipped because that bar is filled. The result is 2, NaN.
    for (std::size_t a = otherTimes.size(); a-- > 0;) {
      const std::int64_t k = current.PeriodIndex(otherTimes[a]);
      if (period && k > *period) continue;  // out of order: ignored
      if (!period || k < *period) {
        period = k;
        filled = false;
        while (i > 0 && current.PeriodIndex(times[i - 1]) > k) --i;
      }
      // After the walk, i - 1 is the last chart bar of period k if there is one. Should several
      // chart bars share the period, that last one alone receives the value.
      if (filled || i == 0 || current.PeriodIndex(times[i - 1]) != k) continue;
      const double v = value_at(a);
      if (!std::isnan(v)) {
        result[i - 1] = v;
        filled = true;
      }
    }
    return result;
  }
  // Spread: each chart bar takes the value of the period of `other` that holds it.
  std::size_t j = otherTimes.size();  // periods of `other` above j are passed
  for (std::size_t i = n; i-- > 0;) {
    const std::int64_t k = other.PeriodIndex(times[i]);
    while (j > 0 && other.PeriodIndex(otherTimes[j - 1]) > k) --j;
    // The position j stays put after a match, so several chart bars can share one value. Chart
    // bars in periods 3, 3, 4 against a single other bar in period 3 worth 5 give 5, 5, NaN: a
    // missing period is not filled from an earlier one.
    if (j > 0 && other.PeriodIndex(otherTimes[j - 1]) == k) result[i] = value_at(j - 1);
  }
  return result;
}

FormulaValue builtin_code(std::shared_ptr<DataProvider> provider, std::deque<FormulaValue>&) {
  return text_of(provider, DataProvider::kCode);
}

FormulaValue builtin_stock_name(std::shared_ptr<DataProvider> provider,
                                std::deque<FormulaValue>& arguments) {
  if (!arguments.empty() && value_kind(arguments[0]) == kSeriesKind) {
    // A series that builtin_fml calculated on another instrument carries that provider, and the
    // name is then taken from there instead of from the chart.
    const FormulaDataPtr& series = std::get<FormulaDataPtr>(arguments[0]);
    if (series && series->sourceProvider) return text_of(series->sourceProvider, DataProvider::kName);
  }
  return text_of(provider, DataProvider::kName);
}

FormulaValue builtin_market_index(std::shared_ptr<DataProvider> provider,
                                  std::deque<FormulaValue>&) {
  return market_index_of(text_of(provider, DataProvider::kCode));
}

FormulaValue builtin_get_data(std::shared_ptr<DataProvider> provider,
                              std::deque<FormulaValue>& arguments) {
  DataProvider& p = provider_of(provider);
  // With fewer than three arguments the first one names the price field of the current cycle.
  // Otherwise the order is unit word, count, field.
  if (arguments.size() < 3) {
    builtin_adaptor_detail::require_arguments(arguments, 1);
    return choose_price_series(p, to_text(arguments[0]));
  }
  const DataCycle cycle = cycle_argument(arguments);
  return choose_price_series(
      [&p, cycle](int field) { return p.GetSeriesForCycle(cycle, field); },
      to_text(arguments[2]));
}

FormulaValue builtin_merge_data(std::shared_ptr<DataProvider> provider,
                                std::deque<FormulaValue>& arguments) {
  DataProvider& p = provider_of(provider);
  builtin_adaptor_detail::require_arguments(arguments, 3);
  const DataCycle cycle = cycle_argument(arguments);
  const FormulaDataPtr series = to_series(arguments[2]);
  if (!series) throw FormulaError("series argument expected, not text");
  const std::vector<double> times = p.GetSeries(DataProvider::kBarTime);
  const std::vector<double> otherTimes = p.GetSeriesForCycle(cycle, DataProvider::kBarTime);
  // The series is expected to lie on the bars of the given cycle, because its values are paired by
  // index with otherTimes.
  return std::make_shared<FormulaData>(merge_onto_bars(
      times, p.GetDataCycle(), otherTimes, cycle, series->values.Read()));
}

FormulaValue builtin_fml(std::shared_ptr<DataProvider> provider,
                         std::deque<FormulaValue>& arguments) {
  builtin_adaptor_detail::require_arguments(arguments, 1);
  FmlTarget target = fml_target(arguments);
  std::shared_ptr<DataProvider> source;
  // The instrument's own code, compared without regard to case, needs no access object. In that
  // case source stays null, and the calculation below falls back on the current provider.
  if (!target.instrument.empty() &&
      !boost::algorithm::iequals(target.instrument, text_of(provider, DataProvider::kCode))) {
    const std::shared_ptr<OtherDataAccess> reach = other_data_access();
    if (provider && reach) source = reach->ProviderOf(provider, target.instrument);
    if (!source) throw FormulaError("cannot reach the data of " + target.instrument);
  }
  const FormulaOutputs outputs = target.formula->Calculate(source ? source : provider);
  if (outputs.empty()) {
    throw FormulaError("no output in " + target.formula->GetDescription());
  }
  FormulaDataPtr chosen = outputs.front();
  if (target.outputName) {
    chosen = nullptr;
    for (const FormulaDataPtr& output : outputs) {
      // Null outputs are passed over, and the first name that matches without regard to case wins.
      if (output && boost::algorithm::iequals(output->name, *target.outputName)) {
        chosen = output;
        break;
      }
    }
    if (!chosen) {
      throw FormulaError("cannot find data named: " + *target.outputName + " in " +
                         target.formula->GetDescription());
    }
  }
  // Marks results from another instrument so that builtin_stock_name can find their provider. The
  // first output may itself be null, hence the second test.
  if (source && chosen) chosen->sourceProvider = source;
  return chosen;
}
