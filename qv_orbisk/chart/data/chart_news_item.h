#pragma once

#include <cstdint>
#include <string>

// One announcement as the chart's news markers show it. Providers read only
// its time (seconds since 1970, shown in local time).
struct ChartNewsItem {
  std::int64_t time = 0;
  std::string type;
  std::string id;
  std::string title;
  std::string source;
};
