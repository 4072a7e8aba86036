// Bar times of daily bars for the chart benchmarks: Monday to Friday from an
// OLE date on (day 0 of OLE dates is a Saturday).
#pragma once

#include <vector>

namespace qv::bench {

inline std::vector<double> DailyBarTimes(int count, double start = 40000) {
  std::vector<double> times;
  for (double t = start; static_cast<int>(times.size()) < count; t += 1) {
    const int weekday = static_cast<int>(t) % 7;  // 0 Saturday, 1 Sunday
    if (weekday > 1) times.push_back(t);
  }
  return times;
}

}  // namespace qv::bench
