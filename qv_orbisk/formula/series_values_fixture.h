#pragma once

#include <cmath>
#include <vector>

// Series values compared for tests: NaN matches NaN, other values match
// within the tolerance.
inline bool same_values(const std::vector<double>& a, const std::vector<double>& b,
                        double tolerance = 1e-12) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool bothMissing = std::isnan(a[i]) && std::isnan(b[i]);
    if (!bothMissing && !(std::fabs(a[i] - b[i]) <= tolerance)) {
      return false;
    }
  }
  return true;
}
