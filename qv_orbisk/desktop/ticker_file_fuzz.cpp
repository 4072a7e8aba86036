// Any "ticker.xml": read without crashing, no number in it sizing anything
// past the list limit, and the settings read write back as a whole file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qv_orbisk/desktop/ticker_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qv2::TickerFileProblem(text);
  const qv2::TickerFile file = qv2::ParseTickerFile(text);
  if (!file.ticker) return 0;
  const qv2::TickerSection& ticker = *file.ticker;
  if (ticker.lists.size() > static_cast<std::size_t>(qv2::kTickerListLimit)) std::abort();
  if (ticker.last_viewed < 0 || ticker.last_viewed >= qv2::kTickerListLimit) std::abort();
  qv2::TickerSetting setting;
  setting.speed = ticker.speed.value_or(setting.speed);
  setting.direction = ticker.direction.value_or(setting.direction);
  setting.size = ticker.size.value_or(setting.size);
  setting.last_viewed = ticker.last_viewed;
  const std::string again = qv2::TickerFileText({}, setting, ticker.lists);
  const qv2::TickerFile reread = qv2::ParseTickerFile(again);
  if (!reread.ticker || reread.ticker->speed != setting.speed ||
      reread.ticker->last_viewed != setting.last_viewed)
    std::abort();
  return 0;
}
