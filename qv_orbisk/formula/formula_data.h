#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/formula/series_values.h"
#include "qv_orbisk/formula/visual_attribute.h"

class DataProvider;

// The tolerance of the language's comparisons and zero tests on series.
inline constexpr double kSeriesTolerance = 1e-7;

// One named series of per-bar doubles (oldest bar first, NaN for a bar
// without value) with everything the chart needs to draw it. Always held by
// a shared pointer.
struct FormulaData {
  // Keys of attributeSeries used across the built-ins.
  static constexpr int kOpenSeries = 1;
  static constexpr int kHighSeries = 2;
  static constexpr int kLowSeries = 3;
  static constexpr int kConditionSeries = 10;
  static constexpr int kSecondBoundarySeries = 11;
  static constexpr int kVolumeSeries = 12;

  std::string name;
  // Reading the bar series of a data name views the provider's vector.
  SeriesValues values;
  std::map<int, std::vector<double>> attributeSeries;
  std::map<int, std::any> attributeObjects;
  int drawKind = kDrawLine;
  // false for a series made from one number, which stands for a constant
  // and is lengthened by repeating its value.
  bool isSeries = true;
  VisualAttribute visualAttribute;
  // The provider of the instrument the series was calculated on, when that
  // is not the instrument of the current calculation.
  std::shared_ptr<DataProvider> sourceProvider;

  FormulaData() = default;
  // n copies of a value; a count of exactly 1 makes the one-value series of
  // that number.
  FormulaData(std::size_t count, double value);
  explicit FormulaData(std::vector<double> series);
  FormulaData(const FormulaData&) = default;
  FormulaData& operator=(const FormulaData&) = default;
  // Takes over the values, both maps, the visual attributes and the source
  // provider; the source keeps its name, draw kind and flag.
  FormulaData(FormulaData&& other) noexcept;
  FormulaData& operator=(FormulaData&& other) noexcept;

  // Applies one attribute word as written in a script (any letter case).
  void SetAttributes(const std::string& text);

  // Lengthens values, attribute series and the non-empty per-bar colour
  // lists to n bars: a one-value series repeats its value, an ordinary
  // series gets NaN. Never shortens.
  void ExtendTo(int n);
  // Moves the series by k bars (positive: to later bars), keeping the
  // length; with lengthening and k > 0 it first grows by k bars.
  void Displace(int k, bool lengthen);
  // Multiplies a range of the values and of the price-scale attribute series.
  void ScaleRange(std::size_t start, std::size_t count, double factor);
  // Makes every attribute series as long as the values.
  void FitAttributeSeries();
  double LastValue() const;
  // NaN where the mask is zero or NaN, else the value; as long as the
  // shorter of values and mask.
  std::vector<double> MaskedValues(const std::vector<double>& mask) const;
  // The extremes of a range over the values and the price-scale attribute
  // series; NaN when the range holds no valid value.
  double MaxInRange(int start, int count) const;
  double MinInRange(int start, int count) const;
  bool IsEmptyRange(std::size_t start, std::size_t count) const;

 private:
  double ExtremeInRange(int start, int count, bool highest) const;
};

// Lengthens the shorter series to the other's length.
void equalize_lengths(FormulaData& a, FormulaData& b);
// Brings all three series to the longest length.
void equalize_lengths(FormulaData& a, FormulaData& b, FormulaData& c);

// Shift in place by k places, keeping the length; vacated places get the
// fill value and elements shifted past either end are lost.
void shift_values(std::vector<double>& values, int k, double fill);
void shift_colors(std::vector<std::uint32_t>& colors, int k, std::uint32_t fill);
