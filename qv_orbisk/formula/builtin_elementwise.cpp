#include "qv_orbisk/formula/builtin_elementwise.h"

#include <cmath>
#include <utility>

#include "qv_orbisk/formula/builtin_series_support.h"
#include "qv_orbisk/formula/series_elements.h"

using builtin_support::kNaN;

namespace {

template <class Transform>
FormulaData each(const FormulaData& x, Transform transform) {
  FormulaData result(pooled_buffer(x.values.size()));
  result.isSeries = x.isSeries;
  const double* in = x.values.data();
  double* out = result.values.data();
  for (std::size_t i = 0; i < x.values.size(); ++i) {
    out[i] = transform(in[i]);
  }
  return result;
}

double decimal_factor(int decimals) { return std::pow(10.0, decimals); }

// A civil date from a day number counted from 1 January 1970.
struct CivilDate {
  long long year;
  unsigned month;
  unsigned day;
};
CivilDate civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Day numbers of 1 January 100 and 31 December 9999 in bar-time days.
constexpr double kFirstDay = -657434;
constexpr double kLastDay = 2958465;
// Half a second in days.
constexpr double kHalfSecond = 5.787037037037037e-6;
// Bar-time day 0 (30 December 1899) in days from 1 January 1970.
constexpr long long kEpochOffset = -25569;

// The whole day of a bar time (the integer part; the fraction is the time
// of day on either side of day 0), or false when out of range.
bool bar_day(double time, long long& day) {
  const double moved = time >= 0 ? time + kHalfSecond : time - kHalfSecond;
  const double whole = std::trunc(moved);
  if (!(whole >= kFirstDay && whole <= kLastDay)) {
    return false;
  }
  day = static_cast<long long>(whole);
  return true;
}

// The common part of both text drawings. The condition is a copy brought to
// the price's length (and, in the series form, to the texts' length).
FormulaData text_drawing(const FormulaData& condition, const FormulaData& price,
                         FormulaData* texts) {
  FormulaData cond(condition.values);
  cond.isSeries = condition.isSeries;
  FormulaData result(price);
  equalize_lengths(cond, result);
  if (texts != nullptr) {
    equalize_lengths(cond, *texts);
  }
  result.drawKind = kDrawText;
  result.attributeSeries[FormulaData::kConditionSeries] = std::move(cond.values.Own());
  result.visualAttribute.valueMode = 0;
  return result;
}

}  // namespace

FormulaData absolute(const FormulaData& x) {
  return each(x, series_elements::op<series_elements::absolute>);
}

FormulaData round_to(const FormulaData& x, int decimals) {
  const double f = decimal_factor(decimals);
  return each(x, [f](double v) { return std::floor(f * v + 0.5) / f; });
}

FormulaData round_down(const FormulaData& x, int decimals) {
  const double f = decimal_factor(decimals);
  return each(x, [f](double v) { return std::floor(f * v) / f; });
}

FormulaData round_up(const FormulaData& x, int decimals) {
  const double f = decimal_factor(decimals);
  return each(x, [f](double v) { return std::ceil(f * v) / f; });
}

FormulaData round_whole(const FormulaData& x) { return round_to(x, 0); }
FormulaData round_down_whole(const FormulaData& x) { return round_down(x, 0); }
FormulaData round_up_whole(const FormulaData& x) { return round_up(x, 0); }

FormulaData exponential(const FormulaData& x) {
  return each(x, [](double v) { return std::exp(v); });
}

FormulaData natural_log(const FormulaData& x) {
  return each(x, [](double v) { return std::log(v); });
}

FormulaData log_to_base(const FormulaData& x, double base) {
  const double lnBase = std::log(base);
  return each(x, [lnBase](double v) { return std::log(v) / lnBase; });
}

FormulaData decimal_log(const FormulaData& x) {
  return each(x, [](double v) { return std::log10(v); });
}

FormulaData power(const FormulaData& x, double exponent) {
  return each(x, [exponent](double v) { return std::pow(v, exponent); });
}

// POW(X, 2): the product is the correctly rounded square, as the power
// function gives it, without the general power's cost.
FormulaData square(const FormulaData& x) {
  return each(x, [](double v) { return v * v; });
}

FormulaData square_root(const FormulaData& x) {
  return each(x, [](double v) { return std::sqrt(v > -1e-10 && v < 0 ? 0.0 : v); });
}

FormulaData day_of_week(const FormulaData& times) {
  return each(times, [](double t) {
    long long day = 0;
    if (std::isnan(t)) {
      return kNaN;
    }
    if (!bar_day(t, day)) {
      return -2.0;
    }
    // Day 0 was a Saturday.
    return static_cast<double>(((day + 6) % 7 + 7) % 7);
  });
}

FormulaData day_of_month(const FormulaData& times) {
  return each(times, [](double t) {
    long long day = 0;
    if (std::isnan(t)) {
      return kNaN;
    }
    if (!bar_day(t, day)) {
      return -1.0;
    }
    return static_cast<double>(civil_from_days(day + kEpochOffset).day);
  });
}

FormulaData draw_text(const FormulaData& condition, const FormulaData& price, std::string text) {
  FormulaData result = text_drawing(condition, price, nullptr);
  result.attributeObjects[kDrawTextObject] = std::move(text);
  return result;
}

FormulaData draw_text_series(const FormulaData& condition, const FormulaData& price,
                             const FormulaData& texts) {
  FormulaData textCopy(texts);
  FormulaData result = text_drawing(condition, price, &textCopy);
  result.attributeObjects[kDrawTextObject] = std::move(textCopy);
  return result;
}
