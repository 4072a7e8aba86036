#pragma once

#include <string>
#include <vector>

// The provider of one instrument's bar series for one data cycle, as the
// formula runtime reads it. The chart's providers implement it; the runtime
// asks only for whole series, once per calculation.
class DataProvider {
 public:
  // Field ids of the bar series.
  enum Field : int {
    kVolume = 0,
    kOpen = 1,
    kHigh = 2,
    kLow = 3,
    kClose = 4,
    kBarTime = 6,
    kOpenInterest = 7,
    kShortSellVolume = 15,
  };
  // Keys of the instrument texts.
  enum TextKey : int { kCode = 8, kName = 9 };
  // Index of the fundamental time axis among the fundamental series.
  static constexpr int kFundamentalTime = 6;

  virtual ~DataProvider() = default;

  // One value per bar of the current data cycle, oldest first; empty for a
  // field the provider does not hold.
  virtual std::vector<double> GetSeries(int fieldId) = 0;
  // The series held by the provider, read in place, or nullptr when the
  // provider does not keep it as a vector (then GetSeries is asked). Valid
  // until the provider's data change.
  virtual const std::vector<double>* FindSeries(int /*fieldId*/) { return nullptr; }
  // The number of bars of the current data cycle.
  virtual std::size_t BarCount() {
    if (const std::vector<double>* times = FindSeries(kBarTime)) {
      return times->size();
    }
    return GetSeries(kBarTime).size();
  }
  // The instrument text of a key; empty when absent.
  virtual std::string GetText(int key) = 0;
  // A fundamental series aligned to the current data cycle; empty when no
  // fundamental data are loaded.
  virtual std::vector<double> GetFundamentalSeries(int /*index*/) { return {}; }
  // Appends one point to the stored fundamental data so that they reach the
  // last bar; does nothing when none are stored.
  virtual void ExtendFundamentalData() {}
};
