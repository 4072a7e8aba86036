/*
 * Converts script values between the kinds of the variant and prints them. to_int and to_double
 * both ask one_value_series whether a series can stand for a single number, so the two accept the
 * same series. In the other direction to_series wraps a number through the two make functions, the
 * int one by way of double. Input that does not fit yields a substitute instead of an error: 0,
 * INT_MIN, NaN, an empty text or an empty pointer.
 */
#include "qv_orbisk/formula/formula_value.h"

#include "qv_orbisk/formula/series_pool.h"

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>

#include "qv_orbisk/formula/formula_data.h"

namespace {

// A series that stands for one number: made from a number, or of length 1.
const FormulaData* one_value_series(const FormulaValue& value) {
  const auto* series = std::get_if<FormulaDataPtr>(&value);
  if (series == nullptr || !*series) {
    return nullptr;
  }
  const FormulaData& data = **series;
  // The conversions call front() on the returned data, which is undefined for an empty vector, so
  // a series without values is refused here.
  if (data.values.empty()) {
    return nullptr;
  }
  return (!data.isSeries || data.values.size() == 1) ? &data : nullptr;
}

}  // namespace

int round_to_int(double value) {
  if (std::isnan(value)) {
    return INT_MIN;
  }
  // The half is added away from zero and the fraction is cut off: 2.5 becomes 3.0 and gives 3,
  // -2.5 becomes -3.0 and gives -3. The range check has to come before the cast, since casting a
  // double outside the int range is undefined; it catches infinities too.
  const double rounded = std::trunc(value >= 0 ? value + 0.5 : value - 0.5);
  if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX)) {
    return INT_MIN;
  }
  return static_cast<int>(rounded);
}

int to_int(const FormulaValue& value) {
  switch (value.index()) {
    case kIntKind:
      return std::get<int>(value);
    case kDoubleKind:
      return round_to_int(std::get<double>(value));
    case kSeriesKind:
      if (const FormulaData* data = one_value_series(value)) {
        return round_to_int(data->values.front());
      }
      return 0;
    default:
      return 0;
  }
}

double to_double(const FormulaValue& value) {
  switch (value.index()) {
    case kIntKind:
      return std::get<int>(value);
    case kDoubleKind:
      return std::get<double>(value);
    case kSeriesKind:
      if (const FormulaData* data = one_value_series(value)) {
        return data->values.front();
      }
      return std::numeric_limits<double>::quiet_NaN();
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

std::string to_text(const FormulaValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? *text : std::string();
}

FormulaDataPtr to_series(const FormulaValue& value) {
  switch (value.index()) {
    case kIntKind:
      return make_formula_data_from_int(std::get<int>(value));
    case kDoubleKind:
      return make_formula_data_from_double(std::get<double>(value));
    case kSeriesKind:
      // The result shares its data with the value, so a change made through the pointer shows in
      // both.
      return std::get<FormulaDataPtr>(value);
    default:
      return nullptr;
  }
}

FormulaDataPtr make_formula_data_from_int(const int& value) {
  return make_formula_data_from_double(static_cast<double>(value));
}

FormulaDataPtr make_formula_data_from_double(const double& value) {
  FormulaData data;
  data.values = pooled_values(1, value);
  data.isSeries = false;
  return share_series(std::move(data));
}

std::ostream& operator<<(std::ostream& out, const FormulaValue& value) {
  std::visit(
      [&out](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, FormulaDataPtr>) {
          out << static_cast<const void*>(v.get());
        } else {
          out << v;
        }
      },
      value);
  return out;
}
