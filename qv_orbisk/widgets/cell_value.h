// The value of one grid cell, its typed readers, its equality (what counts as
// a change) and the summing rule of summary rows.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

namespace widget {

// A time cell: 64-bit seconds. A type of its own, so that a time and an
// integer are different alternatives of a cell.
struct CTime {
  std::int64_t time = 0;

  constexpr CTime() = default;
  constexpr explicit CTime(std::int64_t t) : time(t) {}
  constexpr std::int64_t GetTime() const { return time; }
  friend constexpr auto operator<=>(const CTime&, const CTime&) = default;
};

// A price shown with its volume; the value rides along and takes no part in
// equality.
struct PriceVolumeInfo {
  double price = 0.0;
  double volume = 0.0;
  double value = 0.0;

  constexpr PriceVolumeInfo() = default;
  constexpr PriceVolumeInfo(double p, double v, double x) : price(p), volume(v), value(x) {}
};

// The alternatives in their stored order (the index is compared and kept):
// 0 integer, 1 double, 2 text, 3 time, 4 bool, 5 price with volume. A default
// cell holds the integer 0.
using CellValue = std::variant<std::int64_t, double, std::string, CTime, bool, PriceVolumeInfo>;

enum CellValueIndex : std::size_t {
  kCellInt64 = 0,
  kCellDouble = 1,
  kCellText = 2,
  kCellTime = 3,
  kCellBool = 4,
  kCellPriceVolume = 5,
};

// Readers never convert: another alternative reads as 0, empty or false.
std::int64_t cell_value_as_int64(const CellValue& value);
double cell_value_as_double(const CellValue& value);
std::string cell_value_as_text(const CellValue& value);
CTime cell_value_as_time(const CellValue& value);
bool cell_value_as_bool(const CellValue& value);
PriceVolumeInfo cell_value_as_price_volume(const CellValue& value);

// The text of a text cell without a copy; empty for other alternatives.
const std::string& cell_value_text_ref(const CellValue& value);

// Same alternative and equal value: doubles exactly, texts case-sensitively,
// price and volume of a price cell within 1e-8 each (its value ignored).
bool cell_value_equals(const CellValue& a, const CellValue& b);

// `to` becomes a copy of `from`. Faster than the variant's own assignment
// where both hold the same alternative (a row's cell written again): a
// number is a plain store, a text keeps its storage.
inline void assign_cell_value(CellValue& to, const CellValue& from) {
  if (to.index() == from.index()) {
    switch (from.index()) {
      case kCellInt64:
        *std::get_if<kCellInt64>(&to) = *std::get_if<kCellInt64>(&from);
        return;
      case kCellDouble:
        *std::get_if<kCellDouble>(&to) = *std::get_if<kCellDouble>(&from);
        return;
      case kCellText:
        *std::get_if<kCellText>(&to) = *std::get_if<kCellText>(&from);
        return;
      case kCellTime:
        *std::get_if<kCellTime>(&to) = *std::get_if<kCellTime>(&from);
        return;
      case kCellBool:
        *std::get_if<kCellBool>(&to) = *std::get_if<kCellBool>(&from);
        return;
      case kCellPriceVolume:
        *std::get_if<kCellPriceVolume>(&to) = *std::get_if<kCellPriceVolume>(&from);
        return;
      default:
        break;
    }
  }
  to = from;
}

// `to` becomes a copy of `from` in the storage it has (no allocation when it
// holds as many cells already).
void assign_cell_values(std::vector<CellValue>& to, const std::vector<CellValue>& from);

// The sum of two cells of one alternative: integers wrap at 64 bits, doubles
// add, texts give an empty text, times the later one, bools or, price cells
// the default cell. Different alternatives throw std::runtime_error "Type
// mismatch in expression".
CellValue cell_value_add(const CellValue& accumulator, const CellValue& value);

}  // namespace widget
