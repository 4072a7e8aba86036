#include "qv_orbisk/formula/builtin_adaptors.h"

#include <boost/algorithm/string/case_conv.hpp>

#include "qv_orbisk/formula/series_operations.h"

namespace {

using FieldFetch = std::function<std::vector<double>(int)>;

FormulaData field(const FieldFetch& fetch, int id) { return FormulaData(fetch(id)); }

FormulaData field(DataProvider& provider, int id) { return FormulaData(provider.GetSeries(id)); }

// A divisor series as long as the price series, every element the same.
FormulaData divisor(std::size_t length, double value) {
  return FormulaData(std::vector<double>(length, value));
}

}  // namespace

FormulaDataPtr choose_price_series(DataProvider& provider, const std::string& text) {
  return choose_price_series([&provider](int id) { return provider.GetSeries(id); }, text);
}

FormulaDataPtr choose_price_series(const FieldFetch& provider, const std::string& text) {
  const std::string upper = boost::algorithm::to_upper_copy(text);
  if (upper == "OPEN") {
    return std::make_shared<FormulaData>(field(provider, DataProvider::kOpen));
  }
  if (upper == "HIGH") {
    return std::make_shared<FormulaData>(field(provider, DataProvider::kHigh));
  }
  if (upper == "LOW") {
    return std::make_shared<FormulaData>(field(provider, DataProvider::kLow));
  }
  if (upper == "TYPICAL" || upper == "MEDIAN" || upper == "WEIGHTED CLOSE") {
    const FormulaData high = field(provider, DataProvider::kHigh);
    const FormulaData low = field(provider, DataProvider::kLow);
    FormulaData sum = series_sum(high, low);
    double parts = 2;
    if (upper != "MEDIAN") {
      const FormulaData close = field(provider, DataProvider::kClose);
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
    return std::make_shared<FormulaData>(field(provider, DataProvider::kVolume));
  }
  return std::make_shared<FormulaData>(field(provider, DataProvider::kClose));
}

FormulaValue F_2P_PRICE::operator()(std::shared_ptr<DataProvider> provider,
                                    std::deque<FormulaValue>& arguments) const {
  builtin_adaptor_detail::require_arguments(arguments, 2);
  const std::string text = to_text(arguments[0]);
  const int n = to_int(arguments[1]);
  const FormulaDataPtr series =
      choose_price_series(builtin_adaptor_detail::require_provider(provider), text);
  return builtin_adaptor_detail::share(inner_(*series, n));
}

FormulaValue F_DATE::operator()(std::shared_ptr<DataProvider> provider,
                                std::deque<FormulaValue>&) const {
  const FormulaData times =
      field(builtin_adaptor_detail::require_provider(provider), DataProvider::kBarTime);
  return builtin_adaptor_detail::share(inner_(times));
}
