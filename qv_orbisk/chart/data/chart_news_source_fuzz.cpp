// Any chart-event reply: read for each kind of user without crashing; every
// item kept has a title and a type, and a user with fewer rights never sees
// more items.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/data/chart_news_source.h"

namespace {

std::size_t Count(const DataProvider::NewsItems& items) {
  std::size_t n = 0;
  for (const auto& [type, list] : items) {
    for (const auto& item : list) {
      if (!item || item->title.empty() || item->type.empty()) std::abort();
    }
    n += list.size();
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t all = Count(parse_chart_news(text, false, true, true));
  const std::size_t limited = Count(parse_chart_news(text, true, false, false));
  const std::size_t rights = Count(parse_chart_news(text, true, true, true));
  if (limited > rights || rights > all) std::abort();
  return 0;
}
