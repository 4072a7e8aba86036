#include "qv_orbisk/datacache/market_time.h"

#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <ctime>

namespace data_module {
namespace {

using Seconds = date::sys_seconds;

const date::time_zone* sydney_zone() {
  // Looked up once: the zone database is read on first use and kept.
  static const date::time_zone* const zone = []() -> const date::time_zone* {
    try {
      return date::locate_zone("Australia/Sydney");
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return zone;
}

// 16:00 UTC on the Saturday before the first Sunday of the month: 02:00 (or
// 03:00 in daylight saving) Sydney time on that Sunday.
Seconds change_instant(date::year year, date::month month) {
  const date::sys_days first_sunday{year / month / date::Sunday[1]};
  return Seconds{first_sunday - date::days{1}} + std::chrono::hours{16};
}

bool summer_by_current_rules(std::int64_t time) {
  const Seconds instant{std::chrono::seconds{time}};
  const date::year year = date::year_month_day{date::floor<date::days>(instant)}.year();
  return instant < change_instant(year, date::April) ||
         instant >= change_instant(year, date::October);
}

}  // namespace

bool is_australian_summer_time(std::int64_t time) {
  if (const date::time_zone* zone = sydney_zone()) {
    // Trade times come in runs within one period between two changes: the
    // period of the last answer is kept per thread and asked first.
    thread_local date::sys_info period{};
    thread_local bool known = false;
    const Seconds instant{std::chrono::seconds{time}};
    if (!known || instant < period.begin || instant >= period.end) {
      period = zone->get_info(instant);
      known = true;
    }
    return period.save != std::chrono::minutes{0};
  }
  return summer_by_current_rules(time);
}

std::int64_t shift_to_market_time(std::int64_t& time, int market) {
  switch (market) {
    case 7:
    case 8:
      time += 25200;
      break;
    case 9:
      time += is_australian_summer_time(time) ? 39600 : 36000;
      break;
    default:
      time += 28800;
      break;
  }
  return time;
}

std::int64_t home_market_now() {
  std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  return shift_to_market_time(now, 0);
}

bool market_calendar(std::int64_t time, std::tm& parts) {
  const std::time_t t = static_cast<std::time_t>(time);
  return static_cast<std::int64_t>(t) == time && gmtime_r(&t, &parts) != nullptr;
}

std::string format_market_time(std::int64_t time, const char* format) {
  std::tm parts{};
  if (!market_calendar(time, parts)) return {};
  char buffer[128];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

}  // namespace data_module
