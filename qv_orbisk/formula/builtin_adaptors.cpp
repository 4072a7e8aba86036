/*
 * Turns a price-field text or a field id into a series and hands it to the inner function of a
 * built-in. One chooser serves both sources of bars, a provider and a plain fetch function, each
 * wrapped as a lookup by field id.
 */
#include "qv_orbisk/formula/builtin_adaptors.h"

#include <boost/algorithm/string/case_conv.hpp>

#include "qv_orbisk/formula/series_operations.h"
#include "qv_orbisk/formula/series_pool.h"

namespace {

using FieldFetch = std::function<std::vector<double>(int)>;
using SeriesOf = std::function<FormulaData(int)>;

// A divisor series as long as the price series, every element the same.
FormulaData divisor(std::size_t length, double value) {
  return FormulaData(std::vector<double>(length, value));
}

FormulaDataPtr choose_from(const SeriesOf& field, const std::string& text) {
  const std::string upper = boost::algorithm::to_upper_copy(text);
  if (upper == "OPEN") {
    return std::make_shared<FormulaData>(field(DataProvider::kOpen));
  }
  if (upper == "HIGH") {
    return std::make_shared<FormulaData>(field(DataProvider::kHigh));
  }
  if (upper == "LOW") {
    return std::make_shared<FormulaData>(field(DataProvider::kLow));
  }
  if (upper == "TYPICAL" || upper == "MEDIAN" || upper == "WEIGHTED CLOSE") {
    const FormulaData high = field(DataProvider::kHigh);
    const FormulaData low = field(DataProvider::kLow);
    FormulaData sum = series_sum(high, low);
    // With high 12, low 8 and close 11, MEDIAN is 20 / 2 = 10, TYPICAL is 31 / 3 = 10.33, and
    // WEIGHTED CLOSE counts the close twice: 42 / 4 = 10.5.
    double parts = 2;
    if (upper != "MEDIAN") {
      const FormulaData close = field(DataProvider::kClose);
      sum = series_sum(sum, close);
      parts = 3;
      if (upper == "WEIGHTED CLOSE") {
        sum = series_sum(sum, close);
        parts = 4;
      }
    }
    return std::make_shared<FormulaData>(series_quotient(sum, divisor(sum.values.size(), parts)));
  }
  if (upper == "VOLUME") {
    return std::make_shared<FormulaData>(field(DataProvider::kVolume));
  }
  // Unknown and empty texts end here, so the result is never null and callers dereference it
  // unchecked.
  return std::make_shared<FormulaData>(field(DataProvider::kClose));
}

}  // namespace

FormulaData provider_series(DataProvider& provider, int field) {
  FormulaData series;
  read_bar_values(series.values, provider, field);
  return series;
}

FormulaDataPtr choose_price_series(DataProvider& provider, const std::string& text) {
  return choose_from([&provider](int id) { return provider_series(provider, id); }, text);
}

FormulaDataPtr choose_price_series(const FieldFetch& fetch, const std::string& text) {
  return choose_from([&fetch](int id) { return FormulaData(fetch(id)); }, text);
}

FormulaValue F_2P_PRICE::operator()(std::shared_ptr<DataProvider> provider,
                                    std::deque<FormulaValue>& arguments) const {
  // The count must be checked before the two arguments are read by index. Further arguments are
  // ignored.
  builtin_adaptor_detail::require_arguments(arguments, 2);
  const std::string text = to_text(arguments[0]);
  const int n = to_int(arguments[1]);
  // The provider is checked after both arguments are converted, so a conversion error is reported
  // first.
  const FormulaDataPtr series =
      choose_price_series(builtin_adaptor_detail::require_provider(provider), text);
  return builtin_adaptor_detail::share(inner_(*series, n));
}

// The arguments are not looked at, so any number of them is accepted.
FormulaValue F_DATE::operator()(std::shared_ptr<DataProvider> provider,
                                std::deque<FormulaValue>&) const {
  const FormulaData times =
      provider_series(builtin_adaptor_detail::require_provider(provider), DataProvider::kBarTime);
  return builtin_adaptor_detail::share(inner_(times));
}
