/*
 * Turns the name and arguments of a formula call into a value. resolve_function tries the data
 * names first, whose answer is a series read from the provider, and then the table, where Find
 * picks an overload by argument count and, if several share that count, by argument kinds.
 * Register fills the table, filing names in upper case, and lookups depend on callers upper-casing
 * theirs too. Data series start from the settings that data_model builds, either newly allocated
 * or taken from the current SeriesPool. is_repeatable_call does not consult the table: it checks
 * the data names and a word list of its own.
 */
#include "qv_orbisk/formula/builtin_function_table.h"

#include "qv_orbisk/formula/formula_error.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_pool.h"

namespace {

// Int and double codes are interchangeable, and a series also passes for a number. The reverse
// does not hold: a number is refused where the code asks for a series, and text matches only a
// text code.
bool accepts(int code, const FormulaValue& argument) {
  switch (argument.index()) {
    case kIntKind:
    case kDoubleKind:
      return code == kIntKind || code == kDoubleKind;
    case kTextKind:
      return code == kTextKind;
    default:
      return code == kIntKind || code == kDoubleKind || code == kSeriesKind;
  }
}

// A built-in data name: the series of one field of the provider.
struct DataName {
  const char* name;
  int field;
  int drawKind;
  const char* lowerBound;  // axis lower bound text, or nullptr
  const char* format;
  const char* seriesName;  // or nullptr
};

constexpr DataName kDataNames[] = {
    {"V", DataProvider::kVolume, kDrawVolStick, "0", "%.1f", "Volume"},
    {"VOL", DataProvider::kVolume, kDrawVolStick, "0", "%.1f", "Volume"},
    {"VOLUME", DataProvider::kVolume, kDrawVolStick, "0", "%.1f", "Volume"},
    {"C", DataProvider::kClose, kDrawLine, nullptr, "%.3f", nullptr},
    {"CLOSE", DataProvider::kClose, kDrawLine, nullptr, "%.3f", nullptr},
    {"O", DataProvider::kOpen, kDrawLine, nullptr, "%.3f", nullptr},
    {"OPEN", DataProvider::kOpen, kDrawLine, nullptr, "%.3f", nullptr},
    {"H", DataProvider::kHigh, kDrawLine, nullptr, "%.3f", nullptr},
    {"HIGH", DataProvider::kHigh, kDrawLine, nullptr, "%.3f", nullptr},
    {"L", DataProvider::kLow, kDrawLine, nullptr, "%.3f", nullptr},
    {"LOW", DataProvider::kLow, kDrawLine, nullptr, "%.3f", nullptr},
    {"OPENINTEREST", DataProvider::kOpenInterest, kDrawLine, nullptr, "%.0f", nullptr},
    {"SHORTSELLVOLUME", DataProvider::kShortSellVolume, kDrawVolStick, "0", "%.1f",
     "ShortSellVolume"},
    {"SHORTSELLVOL", DataProvider::kShortSellVolume, kDrawVolStick, "0", "%.1f", "ShortSellVolume"},
};

// The series of a data name without its values, as every call starts it.
FormulaData data_model(const DataName& data) {
  // The optional texts are set only when present, so a name without a lower bound has no
  // kAxisLower entry at all rather than an empty one.
  FormulaData model;
  model.drawKind = data.drawKind;
  model.visualAttribute.textAttributes[VisualAttribute::kValueFormat] = data.format;
  if (data.lowerBound != nullptr) {
    model.visualAttribute.textAttributes[VisualAttribute::kAxisLower] = data.lowerBound;
  }
  if (data.seriesName != nullptr) {
    model.name = data.seriesName;
  }
  return model;
}

// A fresh series of a data name. In a formula's run the series comes from
// its pool with the attributes it had last time, and the values view the
// provider's own vector where it lends one: nothing is copied unless the
// script changes the series or outputs it.
FormulaDataPtr data_series(const DataName& data, DataProvider* provider) {
  SeriesPool* pool = SeriesPool::Current();
  if (pool == nullptr) {
    auto series = std::make_shared<FormulaData>(data_model(data));
    if (provider != nullptr) {
      series->values = provider->GetSeries(data.field);
    }
    return series;
  }
  // Built once, in the order of kDataNames, so that a position in one array is the same name in
  // the other.
  static const std::vector<FormulaData> models = [] {
    std::vector<FormulaData> all;
    for (const DataName& each : kDataNames) {
      all.push_back(data_model(each));
    }
    return all;
  }();
  // The subtraction is valid only while data refers to an element of kDataNames itself; a copy of
  // an entry would give a meaningless index. find_data_name returns pointers into the array for
  // this reason.
  const int index = static_cast<int>(&data - kDataNames);
  FormulaDataPtr series = pool->Acquire(models[static_cast<std::size_t>(index)], index);
  if (provider != nullptr) read_bar_values(series->values, *provider, data.field);
  return series;
}

const DataName* find_data_name(const std::string& upperName) {
  for (const DataName& entry : kDataNames) {
    if (upperName == entry.name) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

void BuiltinFunctionTable::Register(std::string name, BuiltinFunction function,
                                    std::vector<int> parameterTypes) {
  boost::algorithm::to_upper(name);
  // The outer vector is indexed by parameter count. Registering a first overload with three
  // parameters makes four slots, of which 0 to 2 stay empty until something fills them.
  auto& byCount = entries_[name];
  // Taken before parameterTypes is moved from below.
  const std::size_t k = parameterTypes.size();
  if (byCount.size() <= k) {
    byCount.resize(k + 1);
  }
  byCount[k].push_back(BuiltinOverload{std::move(function), std::move(parameterTypes)});
}

const BuiltinFunction* BuiltinFunctionTable::Find(const std::string& upperName,
                                                  const std::deque<FormulaValue>& arguments) const {
  const auto it = entries_.find(upperName);
  const std::size_t k = arguments.size();
  // A count beyond the slots ends here; an empty slot within them passes, runs no loop below and
  // also ends in nullptr.
  if (it == entries_.end() || k >= it->second.size()) {
    return nullptr;
  }
  const std::vector<BuiltinOverload>& overloads = it->second[k];
  if (overloads.size() == 1) {
    return &overloads.front().function;
  }
  // Registration order decides when several fit. Two series and an int against {S, S, I}, {S, D,
  // I}, {D, S, I} fit all three, because a series passes for a double, and the first one wins.
  for (const BuiltinOverload& overload : overloads) {
    bool fits = true;
    for (std::size_t i = 0; i < k && fits; ++i) {
      fits = accepts(overload.parameterTypes[i], arguments[i]);
    }
    if (fits) {
      return &overload.function;
    }
  }
  return nullptr;
}

std::size_t BuiltinFunctionTable::OverloadCount() const {
  std::size_t count = 0;
  for (const auto& [name, byCount] : entries_) {
    for (const auto& overloads : byCount) {
      count += overloads.size();
    }
  }
  return count;
}

std::vector<std::vector<int>> BuiltinFunctionTable::Signatures(const std::string& upperName) const {
  std::vector<std::vector<int>> signatures;
  if (const auto it = entries_.find(upperName); it != entries_.end()) {
    for (const auto& overloads : it->second) {
      for (const BuiltinOverload& overload : overloads) {
        signatures.push_back(overload.parameterTypes);
      }
    }
  }
  return signatures;
}

const BuiltinFunctionTable& builtin_function_table() {
  // A function-local static is initialised once even if several threads arrive together. The
  // pointers that Find returns into it stay valid because the table is const from then on.
  static const BuiltinFunctionTable table = register_builtin_functions();
  return table;
}

bool is_repeatable_call(std::string_view name) {
  // This list is kept by hand: a function registered elsewhere counts as not repeatable until its
  // name is added here. Add only names whose result depends on nothing but the arguments and the
  // run's data.
  static constexpr std::string_view kComputing[] = {
      "ABS",         "AVEDEV",       "BARSCOUNT", "BARSSINCE", "CEIL",  "CORR",   "COUNT",
      "CROSS",       "EMA",          "EXP",       "FLOOR",     "HHV",   "HHVBARS", "HIGHESTSINCE",
      "IF",          "IF_PREV",      "LLV",       "LLVBARS",   "LN",    "LOG",    "LOG10",
      "LOWESTSINCE", "MA",           "MAX",       "MIN",       "MUL",   "POW",    "REF",
      "REF_EXPAND",  "REPLACE",      "ROUND",     "SLOPE",     "SMA",   "SQR",    "SQRT",
      "STD",         "SUM",          "VALUEWHEN", "VAR",       "WMA"};
  const auto same = [name](std::string_view word) {
    return boost::algorithm::iequals(name, word);
  };
  return std::any_of(std::begin(kDataNames), std::end(kDataNames),
                     [&](const DataName& data) { return same(data.name); }) ||
         std::any_of(std::begin(kComputing), std::end(kComputing), same);
}

void resolve_function(FormulaValue& result, std::shared_ptr<DataProvider> provider,
                      const std::string& name, std::deque<FormulaValue>& arguments) {
  const std::string upperName = boost::algorithm::to_upper_copy(name);
  // The arguments are not looked at for a data name, so C(5) gives the same close series as C.
  if (const DataName* data = find_data_name(upperName)) {
    result = data_series(*data, provider.get());
    return;
  }
  const BuiltinFunction* function = builtin_function_table().Find(upperName, arguments);
  if (function == nullptr) {
    // Uses the name as the script wrote it, not the upper-cased copy, so the message matches the
    // source text.
    throw FormulaError("cannot find function named: " + name + " parameter " +
                       std::to_string(arguments.size()));
  }
  result = (*function)(provider, arguments);
}
