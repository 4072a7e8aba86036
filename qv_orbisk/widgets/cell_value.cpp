/*
 * Reads, compares, copies and sums the variant values that grid cells hold. The readers never
 * convert: a cell holding another type yields a zero, empty or default value instead of an error.
 * Comparing and summing both look at the variant's index first, so the two cells must hold the
 * same type, but a mismatch makes the comparison false while the sum throws.
 */
#include "qv_orbisk/widgets/cell_value.h"

#include <algorithm>

#include "kit/kit_error.h"
#include "qv_orbisk/common/number_format.h"

namespace widget {

std::int64_t cell_value_as_int64(const CellValue& value) {
  const auto* held = std::get_if<std::int64_t>(&value);
  return held ? *held : 0;
}

double cell_value_as_double(const CellValue& value) {
  const auto* held = std::get_if<double>(&value);
  return held ? *held : 0.0;
}

std::string cell_value_as_text(const CellValue& value) { return cell_value_text_ref(value); }

// The reference points into `value` itself or to one shared empty string, so it must not outlive
// the cell or a change to it.
const std::string& cell_value_text_ref(const CellValue& value) {
  static const std::string empty;
  const auto* held = std::get_if<std::string>(&value);
  return held ? *held : empty;
}

CTime cell_value_as_time(const CellValue& value) {
  const auto* held = std::get_if<CTime>(&value);
  return held ? *held : CTime{};
}

bool cell_value_as_bool(const CellValue& value) {
  const auto* held = std::get_if<bool>(&value);
  return held ? *held : false;
}

PriceVolumeInfo cell_value_as_price_volume(const CellValue& value) {
  const auto* held = std::get_if<PriceVolumeInfo>(&value);
  return held ? *held : PriceVolumeInfo{};
}

// An integer 1 and a double 1.0 are unequal, since their indexes differ. Doubles compare exactly,
// so a NaN cell doesn't even equal itself.
bool cell_value_equals(const CellValue& a, const CellValue& b) {
  if (a.index() != b.index()) return false;
  switch (a.index()) {
    case kCellInt64:
      return *std::get_if<std::int64_t>(&a) == *std::get_if<std::int64_t>(&b);
    case kCellDouble:
      return *std::get_if<double>(&a) == *std::get_if<double>(&b);
    case kCellText:
      return *std::get_if<std::string>(&a) == *std::get_if<std::string>(&b);
    case kCellTime:
      return *std::get_if<CTime>(&a) == *std::get_if<CTime>(&b);
    case kCellBool:
      return *std::get_if<bool>(&a) == *std::get_if<bool>(&b);
    case kCellPriceVolume: {
      const auto& x = *std::get_if<PriceVolumeInfo>(&a);
      const auto& y = *std::get_if<PriceVolumeInfo>(&b);
      return is_zero(x.price - y.price) && is_zero(x.volume - y.volume);
    }
    default:
      return false;  // valueless cells (only after a failed assignment) equal nothing
  }
}

// Existing cells are reused: going from 2 cells to 5 assigns two in place and appends three, while
// going from 5 to 3 drops two first.
void assign_cell_values(std::vector<CellValue>& to, const std::vector<CellValue>& from) {
  if (&to == &from) return;
  if (to.size() > from.size()) to.resize(from.size());
  const std::size_t kept = to.size();
  for (std::size_t i = 0; i < kept; ++i) assign_cell_value(to[i], from[i]);
  to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(kept), from.end());
}

CellValue cell_value_add(const CellValue& accumulator, const CellValue& value) {
  // Two valueless cells share the same index, so they need the second test to be refused.
  if (accumulator.index() != value.index() || accumulator.valueless_by_exception()) {
    throw kit::RuntimeError("Type mismatch in expression");
  }
  switch (value.index()) {
    case kCellInt64: {
      // Summed as unsigned, which wraps by definition; the signed sum would be
      // undefined on overflow.
      const auto a = static_cast<std::uint64_t>(*std::get_if<std::int64_t>(&accumulator));
      const auto b = static_cast<std::uint64_t>(*std::get_if<std::int64_t>(&value));
      // The largest int64 plus 1 therefore comes out as the smallest.
      return static_cast<std::int64_t>(a + b);
    }
    case kCellDouble:
      return *std::get_if<double>(&accumulator) + *std::get_if<double>(&value);
    // Texts have no sum; the result is empty whatever both cells hold.
    case kCellText:
      return std::string();
    case kCellTime:
      return std::max(*std::get_if<CTime>(&accumulator), *std::get_if<CTime>(&value));
    case kCellBool:
      return *std::get_if<bool>(&accumulator) || *std::get_if<bool>(&value);
    // Price and volume pairs end here too and aren't added up.
    default:
      return CellValue{};
  }
}

}  // namespace widget
