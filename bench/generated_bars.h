#pragma once
// A provider of generated bars for the formula benchmarks: a smooth walk of
// closes with opens, highs, lows and volumes around it, lent in place as the
// chart's providers lend their bars.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "qv_orbisk/formula/data_provider.h"

namespace qv::bench {

class GeneratedBars : public DataProvider {
 public:
  explicit GeneratedBars(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i);
      const double c = 100 + 10 * std::sin(t / 50) + 3 * std::sin(t / 7);
      close_.push_back(c);
      open_.push_back(c - 0.5 * std::sin(t / 3));
      high_.push_back(c + 1 + 0.5 * std::sin(t / 5));
      low_.push_back(c - 1 - 0.5 * std::cos(t / 5));
      volume_.push_back(1000 + static_cast<double>((i * 7919) % 500));
      time_.push_back(40000 + t / 1440);
    }
  }
  std::vector<double> GetSeries(int fieldId) override { return Series(fieldId); }
  const std::vector<double>* FindSeries(int fieldId) override { return &Series(fieldId); }
  std::size_t BarCount() override { return time_.size(); }
  std::string GetText(int) override { return "BENCH"; }
  const std::vector<double>& Series(int fieldId) const {
    switch (fieldId) {
      case kBarTime:
        return time_;
      case kOpen:
        return open_;
      case kHigh:
        return high_;
      case kLow:
        return low_;
      case kVolume:
        return volume_;
      default:
        return close_;
    }
  }
  const std::vector<double>& close() const { return close_; }

 private:
  std::vector<double> close_, open_, high_, low_, volume_, time_;
};

}  // namespace qv::bench
