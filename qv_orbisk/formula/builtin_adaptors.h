#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/formula_value.h"
#include "qv_orbisk/formula/series_pool.h"

// Call adaptors: each is registered as a BuiltinFunction, converts the
// arguments it reads to the types of its inner function's parameters
// (series, int, double or text), calls it and returns its result as a new
// series value.

namespace builtin_adaptor_detail {

// One converted argument, kept alive for the duration of the call.
template <class T>
struct Converted;

template <>
struct Converted<const FormulaData&> {
  explicit Converted(const FormulaValue& value) : series(to_series(value)) {
    if (!series) {
      // A text where a series is expected: nothing to compute on.
      throw FormulaError("series argument expected, not text");
    }
  }
  const FormulaData& get() const { return *series; }
  FormulaDataPtr series;
};

template <>
struct Converted<int> {
  explicit Converted(const FormulaValue& value) : number(to_int(value)) {}
  int get() const { return number; }
  int number;
};

template <>
struct Converted<double> {
  explicit Converted(const FormulaValue& value) : number(to_double(value)) {}
  double get() const { return number; }
  double number;
};

template <>
struct Converted<std::string> {
  explicit Converted(const FormulaValue& value) : text(to_text(value)) {}
  std::string get() const { return text; }
  std::string text;
};

inline FormulaValue share(FormulaData&& result) { return share_series(std::move(result)); }

inline DataProvider& require_provider(const std::shared_ptr<DataProvider>& provider) {
  if (!provider) {
    throw FormulaError("no data provider for a built-in function");
  }
  return *provider;
}

inline void require_arguments(const std::deque<FormulaValue>& arguments, std::size_t count) {
  if (arguments.size() < count) {
    throw FormulaError("too few arguments for a built-in function");
  }
}

}  // namespace builtin_adaptor_detail

// The adaptors that read every parameter from the arguments, position for
// position.
template <class... P>
class ArgumentAdaptor {
 public:
  using Inner = std::function<FormulaData(P...)>;
  explicit ArgumentAdaptor(Inner inner) : inner_(std::move(inner)) {}

  FormulaValue operator()(std::shared_ptr<DataProvider>,
                          std::deque<FormulaValue>& arguments) const {
    builtin_adaptor_detail::require_arguments(arguments, sizeof...(P));
    return Call(arguments, std::index_sequence_for<P...>{});
  }

 private:
  template <std::size_t... I>
  FormulaValue Call(const std::deque<FormulaValue>& arguments, std::index_sequence<I...>) const {
    // Braced initialisation converts the arguments from the first to the last.
    const std::tuple<builtin_adaptor_detail::Converted<P>...> converted{
        builtin_adaptor_detail::Converted<P>(arguments[I])...};
    return builtin_adaptor_detail::share(inner_(std::get<I>(converted).get()...));
  }

  Inner inner_;
};

using Series = const FormulaData&;
using F_1P = ArgumentAdaptor<Series>;
using F_2P = ArgumentAdaptor<Series, Series>;
using F_2P_I2 = ArgumentAdaptor<Series, int>;
using F_2P_D2 = ArgumentAdaptor<Series, double>;
using F_3P = ArgumentAdaptor<Series, Series, Series>;
using F_3P_I3 = ArgumentAdaptor<Series, Series, int>;
using F_3P_D3 = ArgumentAdaptor<Series, Series, double>;
using F_3P_I2_I3 = ArgumentAdaptor<Series, int, int>;
using F_3P_D2_I3 = ArgumentAdaptor<Series, double, int>;
using F_3P_D1_I3 = ArgumentAdaptor<double, Series, int>;
using F_3P_S3 = ArgumentAdaptor<Series, Series, std::string>;
using F_4P_I3_I4 = ArgumentAdaptor<Series, Series, int, int>;
using F_4P_D2_I3_I4 = ArgumentAdaptor<Series, double, int, int>;
using F_4P_D1_I3_I4 = ArgumentAdaptor<double, Series, int, int>;
using F_4P_D2_D3 = ArgumentAdaptor<Series, double, double, Series>;
// Its only registration declares integers in positions two, three and five;
// they arrive widened.
using F_5P = ArgumentAdaptor<Series, double, double, Series, double>;

// The provider's bar series of a field, for a built-in to read: in a
// formula's run it views the provider's own vector where it lends one
// (see read_bar_values), so that no call copies the price series.
FormulaData provider_series(DataProvider& provider, int field);

// The series of the instrument that a price-field text names: "OPEN",
// "HIGH", "LOW", "TYPICAL", "MEDIAN", "WEIGHTED CLOSE", "VOLUME" (any letter
// case); any other text the close.
FormulaDataPtr choose_price_series(DataProvider& provider, const std::string& text);
// The same over any source of bar series by field id (another data cycle).
FormulaDataPtr choose_price_series(const std::function<std::vector<double>(int)>& fetch,
                                   const std::string& text);

// A price-field text and an int: (the chosen series, int).
class F_2P_PRICE {
 public:
  using Inner = std::function<FormulaData(const FormulaData&, int)>;
  explicit F_2P_PRICE(Inner inner) : inner_(std::move(inner)) {}
  FormulaValue operator()(std::shared_ptr<DataProvider> provider,
                          std::deque<FormulaValue>& arguments) const;

 private:
  Inner inner_;
};

// The candle adaptors: (open, close, high, low) of the provider, followed
// by the converted arguments (none, or one int).
template <class... Extra>
class CandleAdaptor {
 public:
  using Inner = std::function<FormulaData(const FormulaData&, const FormulaData&,
                                          const FormulaData&, const FormulaData&, Extra...)>;
  explicit CandleAdaptor(Inner inner) : inner_(std::move(inner)) {}

  FormulaValue operator()(std::shared_ptr<DataProvider> provider,
                          std::deque<FormulaValue>& arguments) const {
    builtin_adaptor_detail::require_arguments(arguments, sizeof...(Extra));
    return Call(provider, arguments, std::index_sequence_for<Extra...>{});
  }

 private:
  template <std::size_t... I>
  FormulaValue Call(const std::shared_ptr<DataProvider>& provider,
                    const std::deque<FormulaValue>& arguments, std::index_sequence<I...>) const {
    const std::tuple<builtin_adaptor_detail::Converted<Extra>...> converted{
        builtin_adaptor_detail::Converted<Extra>(arguments[I])...};
    DataProvider& p = builtin_adaptor_detail::require_provider(provider);
    const FormulaData open = provider_series(p, DataProvider::kOpen);
    const FormulaData close = provider_series(p, DataProvider::kClose);
    const FormulaData high = provider_series(p, DataProvider::kHigh);
    const FormulaData low = provider_series(p, DataProvider::kLow);
    return builtin_adaptor_detail::share(
        inner_(open, close, high, low, std::get<I>(converted).get()...));
  }

  Inner inner_;
};

using F_4P_TA = CandleAdaptor<>;
using F_4P_TA_I1 = CandleAdaptor<int>;

// No arguments: (bar times) of the provider.
class F_DATE {
 public:
  using Inner = std::function<FormulaData(const FormulaData&)>;
  explicit F_DATE(Inner inner) : inner_(std::move(inner)) {}
  FormulaValue operator()(std::shared_ptr<DataProvider> provider,
                          std::deque<FormulaValue>& arguments) const;

 private:
  Inner inner_;
};
