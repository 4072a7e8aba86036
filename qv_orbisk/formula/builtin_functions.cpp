/*
 * Implements the constants, the attribute setter, the accepted-but-ignored setters and the moving
 * average of the close, all with the uniform built-in signature so that they can be registered in
 * the function table.
 */
#include "qv_orbisk/formula/builtin_functions.h"

#include "qv_orbisk/formula/formula_error.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "qv_orbisk/formula/data_provider.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
    // A null series is skipped, and the call still returns 0.
    if (const FormulaDataPtr series = to_series(arguments[0])) {
      series->SetAttributes(to_text(arguments[1]));
    }
  }
  return 0;
}

FormulaValue builtin_ignore(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) { return 0; }

FormulaValue builtin_ma_of_close(std::shared_ptr<DataProvider> provider,
                                 std::deque<FormulaValue>& arguments) {
  // Without an argument the period is 0, for which moving_average gives NaN on every bar. Without
  // a provider the close is empty, and so is the result.
  const int n = arguments.empty() ? 0 : to_int(arguments[0]);
  const FormulaData close(provider ? provider->GetSeries(DataProvider::kClose)
                                   : std::vector<double>());
  return std::make_shared<FormulaData>(moving_average(close, n));
}
