#include "qv_orbisk/formula/builtin_functions.h"

#include "qv_orbisk/formula/formula_error.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "qv_orbisk/formula/data_provider.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-7;

}  // namespace

FormulaValue builtin_true(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) { return 1; }

FormulaValue builtin_false(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) { return 0; }

FormulaValue builtin_nan(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) {
  auto series = std::make_shared<FormulaData>(1u, kNaN);
  series->visualAttribute.valueMode = 0;
  return series;
}

FormulaValue builtin_set_attribute(std::shared_ptr<DataProvider>,
                                   std::deque<FormulaValue>& arguments) {
  if (arguments.size() >= 2) {
    if (const FormulaDataPtr series = to_series(arguments[0])) {
      series->SetAttributes(to_text(arguments[1]));
    }
  }
  return 0;
}

FormulaValue builtin_ignore(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) { return 0; }

FormulaValue builtin_ma_of_close(std::shared_ptr<DataProvider> provider,
                                 std::deque<FormulaValue>& arguments) {
  const int n = arguments.empty() ? 0 : to_int(arguments[0]);
  const FormulaData close(provider ? provider->GetSeries(DataProvider::kClose)
                                   : std::vector<double>());
  return std::make_shared<FormulaData>(moving_average(close, n));
}

FormulaData moving_average(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  FormulaData result(std::vector<double>(length, kNaN));
  if (n < 0 || length == 0 || static_cast<std::size_t>(n) > length) {
    return result;
  }
  if (n == 0) {
    return result;  // 0 / 0 on every bar
  }
  const std::size_t window = static_cast<std::size_t>(n);
  const double* in = x.values.data();
  double* out = result.values.data();
  double sum = 0;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::isnan(in[i])) {
      ++missing;
    } else {
      sum += in[i];
    }
    if (i >= window) {
      if (std::isnan(in[i - window])) {
        --missing;
      } else {
        sum -= in[i - window];
      }
    }
    if (i + 1 >= window) {
      out[i] = missing == 0 ? sum / static_cast<double>(window) : kNaN;
    }
  }
  return result;
}

FormulaData cross(const FormulaData& x, const FormulaData& y, int n) {
  const std::size_t length = std::min(x.values.size(), y.values.size());
  FormulaData result(std::vector<double>(length, 0.0));
  long long below = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const double a = x.values[i];
    const double b = y.values[i];
    if (b - a > kTolerance || std::fabs(a - b) < kTolerance) {
      ++below;
    } else {
      // X above Y, or a value missing: both end a run below.
      if (below >= n) {
        result.values[i] = 1.0;
      }
      below = 0;
    }
  }
  return result;
}

FormulaData cross_number_right(const FormulaData& x, double y, int n) {
  return cross(x, FormulaData(std::vector<double>(x.values.size(), y)), n);
}

FormulaData cross_number_left(double x, const FormulaData& y, int n) {
  return cross(FormulaData(std::vector<double>(y.values.size(), x)), y, n);
}

BuiltinFunction not_built(const std::string& name) {
  return [name](std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) -> FormulaValue {
    throw FormulaError("built-in function " + name + " is not built yet");
  };
}
