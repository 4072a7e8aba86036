// Any reply of the fundamentals downloads, read as the chart reply and as the
// shares reply, and the rows read aligned to a few daily bars: nothing may
// crash, and there is one aligned row per bar, at the bar's time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv_orbisk/chart/data/fundamental_data_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // 2004-12-31, 2010-01-04, 2020-07-01 and 2021-01-04 as OLE dates.
  static const std::vector<double> bars = {38352, 40182, 44013, 44200};
  const auto chart =
      FundamentalDataService::AlignChartRows(FundamentalDataService::ParseChartReply(text), bars);
  const auto shares =
      FundamentalDataService::AlignSharesRows(FundamentalDataService::ParseSharesReply(text), bars);
  if (chart.size() != bars.size() || shares.size() != bars.size()) std::abort();
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (chart[i].time != bars[i] || shares[i].time != bars[i]) std::abort();
  }
  return 0;
}
