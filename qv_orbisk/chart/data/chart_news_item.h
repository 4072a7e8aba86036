#pragma once

#include <cstdint>
#include <string>

// One announcement as the chart's news markers show it. Providers read only
// its time (seconds since 1970, shown in local time; 0 when it had none).
struct ChartNewsItem {
  std::string type;  // the news type or source name
  std::int64_t time = 0;
  std::string title;
  std::string redirect_id;
  std::string url;
};
