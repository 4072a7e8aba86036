/*
 * Keeps the values of a series, its attribute series and its bar colours aligned by bar while they
 * are lengthened or shifted, and scales or searches ranges of them. NaN marks a bar without value,
 * and isSeries decides whether lengthening pads with NaN or repeats a constant. Ranges are clipped
 * to each list's own length, since attribute series may differ in length from the values. Displace
 * and equalize_lengths both grow a series through ExtendTo.
 */
#include "qv_orbisk/formula/formula_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Attribute series 10 (conditions, segment marks) and 12 (volumes) are not
// on the price scale.
bool on_price_scale(int key) {
  return key != FormulaData::kConditionSeries && key != FormulaData::kVolumeSeries;
}

// The end of the range [start, start + count) clipped to a list's length.
std::size_t range_end(std::size_t start, std::size_t count, std::size_t length) {
  // Written so that start + count cannot wrap for a huge count. With length 4, start 1 and count
  // 10, 10 exceeds the 3 places left and the end is 4; a start past the end makes the caller's
  // loop empty.
  return count > length - std::min(start, length) ? length : start + count;
}

template <class T>
void shift(std::vector<T>& v, int k, T fill) {
  const std::size_t m = v.size();
  if (k >= 0) {
    const std::size_t places = std::min<std::size_t>(static_cast<std::size_t>(k), m);
    // Moved from the back, as source and target overlap and a forward move would overwrite
    // elements not yet moved.
    std::move_backward(v.begin(), v.end() - static_cast<std::ptrdiff_t>(places), v.end());
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(places), fill);
  } else {
    // Gives -k without negating the lowest int, which would overflow: for k = -1 it is 0 + 1.
    // Clipping to m makes a large shift fill the whole list.
    const std::size_t places = std::min<std::size_t>(static_cast<std::size_t>(-(k + 1)) + 1, m);
    std::move(v.begin() + static_cast<std::ptrdiff_t>(places), v.end(), v.begin());
    std::fill(v.end() - static_cast<std::ptrdiff_t>(places), v.end(), fill);
  }
}

}  // namespace

FormulaData::FormulaData(std::size_t count, double value)
    : values(count, value), isSeries(count != 1) {}

FormulaData::FormulaData(std::vector<double> series) : values(std::move(series)) {}

FormulaData::FormulaData(FormulaData&& other) noexcept { *this = std::move(other); }

FormulaData& FormulaData::operator=(FormulaData&& other) noexcept {
  // Without this check a self-move would end with the clear calls below emptying the object.
  if (this == &other) {
    return *this;
  }
  name = other.name;
  drawKind = other.drawKind;
  isSeries = other.isSeries;
  values = std::move(other.values);
  other.values.clear();
  attributeSeries = std::move(other.attributeSeries);
  other.attributeSeries.clear();
  attributeObjects = std::move(other.attributeObjects);
  other.attributeObjects.clear();
  visualAttribute = std::move(other.visualAttribute);
  sourceProvider = std::move(other.sourceProvider);
  other.sourceProvider.reset();
  return *this;
}

void FormulaData::SetAttributes(const std::string& text) {
  visualAttribute.ApplyAttributeText(text, drawKind);
}

void FormulaData::ExtendTo(int n) {
  // Returns before the attribute series are looked at, so a shorter one stays short when the
  // values are already long enough; FitAttributeSeries is the method that aligns those.
  if (n < 0 || values.size() >= static_cast<std::size_t>(n)) {
    return;
  }
  const std::size_t target = static_cast<std::size_t>(n);
  const double fill = (isSeries || values.empty()) ? kNaN : values.front();
  values.resize(target, fill);
  for (auto& [key, list] : attributeSeries) {
    if (list.size() < target) {
      list.resize(target, (isSeries || list.empty()) ? kNaN : list.front());
    }
  }
  for (auto* colors : {&visualAttribute.barColors1, &visualAttribute.barColors2}) {
    if (!colors->empty() && colors->size() < target) {
      colors->resize(target, kNoColor);
    }
  }
}

void FormulaData::Displace(int k, bool lengthen) {
  if (k == 0) {
    return;
  }
  if (k > 0 && lengthen) {
    // Added in long long, because size plus k may exceed int; the result is cut to the range
    // ExtendTo takes.
    const long long target = static_cast<long long>(values.size()) + k;
    ExtendTo(static_cast<int>(std::min<long long>(target, std::numeric_limits<int>::max())));
  }
  if (values.IsView()) {
    // Shifted straight out of the viewed values into the own buffer: one
    // pass where a copy and then a move would be two.
    const std::vector<double>& viewed = values.Read();
    const std::size_t m = viewed.size();
    const std::size_t places = std::min<std::size_t>(
        k > 0 ? static_cast<std::size_t>(k) : static_cast<std::size_t>(-(k + 1)) + 1, m);
    std::vector<double> own = values.TakeBuffer();
    own.clear();
    // k is not 0 here, so the other branch is a shift to earlier bars. With 1, 2, 3, 4 and k = 1
    // the buffer becomes NaN, 1, 2, 3.
    if (k > 0) {
      own.insert(own.end(), places, kNaN);
      own.insert(own.end(), viewed.begin(), viewed.end() - static_cast<std::ptrdiff_t>(places));
    } else {
      own.insert(own.end(), viewed.begin() + static_cast<std::ptrdiff_t>(places), viewed.end());
      own.insert(own.end(), places, kNaN);
    }
    values = std::move(own);
  } else {
    shift_values(values, k, kNaN);
  }
  for (auto& entry : attributeSeries) {
    shift_values(entry.second, k, kNaN);
  }
  for (auto* colors : {&visualAttribute.barColors1, &visualAttribute.barColors2}) {
    if (!colors->empty()) {
      shift_colors(*colors, k, kNoColor);
    }
  }
}

void FormulaData::ScaleRange(std::size_t start, std::size_t count, double factor) {
  auto scale = [&](std::vector<double>& list) {
    const std::size_t end = range_end(start, count, list.size());
    for (std::size_t i = start; i < end; ++i) {
      list[i] *= factor;
    }
  };
  scale(values);
  for (auto& [key, list] : attributeSeries) {
    if (on_price_scale(key)) {
      scale(list);
    }
  }
}

void FormulaData::FitAttributeSeries() {
  for (auto& entry : attributeSeries) {
    std::vector<double>& list = entry.second;
    if (list.size() < values.size()) {
      list.resize(values.size(), (isSeries || list.empty()) ? kNaN : list.front());
    } else {
      list.resize(values.size());
    }
  }
}

double FormulaData::LastValue() const { return values.empty() ? kNaN : values.back(); }

std::vector<double> FormulaData::MaskedValues(const std::vector<double>& mask) const {
  const std::size_t n = std::min(values.size(), mask.size());
  std::vector<double> masked(n);
  for (std::size_t i = 0; i < n; ++i) {
    // NaN needs its own test, because a comparison with NaN is false and would let the value
    // through. A mask of 5e-8 counts as zero, being below the tolerance of 1e-7.
    const bool off = std::isnan(mask[i]) || std::fabs(mask[i]) < kSeriesTolerance;
    masked[i] = off ? kNaN : values[i];
  }
  return masked;
}

double FormulaData::ExtremeInRange(int start, int count, bool highest) const {
  double m = kNaN;
  if (start < 0 || count <= 0) {
    return m;
  }
  auto visit = [&](const std::vector<double>& list) {
    const std::size_t end =
        range_end(static_cast<std::size_t>(start), static_cast<std::size_t>(count), list.size());
    for (std::size_t i = static_cast<std::size_t>(start); i < end; ++i) {
      const double x = list[i];
      // While m is NaN any x is taken, even another NaN; once a number is held, only a better
      // number replaces it. This lets m start as NaN and carry over from list to list.
      if (std::isnan(m) || (!std::isnan(x) && (highest ? x > m : x < m))) {
        m = x;
      }
    }
  };
  visit(values);
  for (const auto& [key, list] : attributeSeries) {
    if (on_price_scale(key)) {
      visit(list);
    }
  }
  return m;
}

double FormulaData::MaxInRange(int start, int count) const {
  return ExtremeInRange(start, count, true);
}

double FormulaData::MinInRange(int start, int count) const {
  return ExtremeInRange(start, count, false);
}

bool FormulaData::IsEmptyRange(std::size_t start, std::size_t count) const {
  const std::size_t end = range_end(start, count, values.size());
  for (std::size_t i = start; i < end; ++i) {
    if (!std::isnan(values[i])) {
      return false;
    }
  }
  return true;
}

void equalize_lengths(FormulaData& a, FormulaData& b) {
  if (a.values.size() < b.values.size()) {
    a.ExtendTo(static_cast<int>(b.values.size()));
  } else if (b.values.size() < a.values.size()) {
    b.ExtendTo(static_cast<int>(a.values.size()));
  }
}

void equalize_lengths(FormulaData& a, FormulaData& b, FormulaData& c) {
  equalize_lengths(a, b);
  equalize_lengths(a, c);
  // The third call is needed: with lengths 1, 1 and 4 the first changes nothing, the second
  // lengthens a to 4, and only this one reaches b.
  equalize_lengths(b, c);
}

void shift_values(std::vector<double>& values, int k, double fill) { shift(values, k, fill); }

void shift_colors(std::vector<std::uint32_t>& colors, int k, std::uint32_t fill) {
  shift(colors, k, fill);
}
