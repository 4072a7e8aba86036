#pragma once

#include <cstdint>
#include <string>

// One announcement as the chart's news markers show it. Providers read only
// its time (the market's time in seconds, read with the UTC calendar; 0 when
// it had none).
struct ChartNewsItem {
  std::string type;  // the news type or source name
  std::int64_t time = 0;
  std::string title;
  std::string redirect_id;
  std::string url;
};
