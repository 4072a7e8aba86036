#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_data.h"

// A reproducible random walk of prices for the checks against definitions
// computed in the tests themselves.
inline std::vector<double> random_prices(std::size_t count, std::uint64_t seed = 20261217) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> step(0.0, 1.0);
  std::vector<double> values(count);
  double level = 100;
  for (double& v : values) {
    level += step(engine);
    if (level < 10) {
      level = 20 - level;
    }
    v = level;
  }
  return values;
}

// Every bar agrees within `relative` of the reference's magnitude (at least
// 1); NaN must meet NaN. Reports the first disagreeing bar.
inline ::testing::AssertionResult agrees_with(const std::vector<double>& actual,
                                              const std::vector<double>& reference,
                                              double relative = 1e-9) {
  if (actual.size() != reference.size()) {
    return ::testing::AssertionFailure()
           << "length " << actual.size() << ", reference " << reference.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const double a = actual[i];
    const double r = reference[i];
    if (std::isnan(a) && std::isnan(r)) {
      continue;
    }
    const double scale = std::fmax(1.0, std::fabs(r));
    if (!(std::fabs(a - r) <= relative * scale)) {
      return ::testing::AssertionFailure() << "bar " << i << ": " << a << ", reference " << r;
    }
  }
  return ::testing::AssertionSuccess();
}
