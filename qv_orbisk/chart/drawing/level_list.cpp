/*
 * Builds lists of ratio and interval levels and moves them to and from saved properties, one
 * section per level. Both public exchange functions run through the exchange_levels template,
 * which walks the sections and handles the colour, while a lambda from each handles the value and
 * decides whether a loaded level is kept. Loading replaces the caller's list; storing leaves it
 * unchanged.
 */
#include "qv_orbisk/chart/drawing/level_list.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_object.h"

namespace {

constexpr std::string_view kValueKey = "Val";
constexpr std::string_view kColorKey = "Col";

// A saved ratio: the leading number of the text in the C locale, NaN when
// there is none or it is not a finite float.
float text_to_ratio(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  if (begin != end && *begin == '+') ++begin;
  float value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  (void)stop;
  // std::from_chars also parses "inf" and "nan" without an error, hence the separate finite check.
  // Text after the number is ignored: "0.5x" gives 0.5.
  if (error != std::errc() || !std::isfinite(value)) return std::nanf("");
  return value;
}

// Stores or loads the levels' sections; `exchangeValue` moves one level's
// value in or out of its section and says whether a loaded level stands.
template <typename Level, typename ExchangeValue>
void exchange_levels(kit::PropExchange& px, std::string_view key, std::vector<Level>& levels,
                     std::uint32_t missingColor, ExchangeValue exchangeValue) {
  kit::PropEnumerator list = px.GetEnumerator(key);
  if (px.IsStoring()) {
    list.Begin(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      auto section = list.Item(i);
      if (!section) continue;
      exchangeValue(*section, levels[i]);
      std::string color = std::to_string(levels[i].Color);
      section->Exchange(kColorKey, color);
    }
    return;
  }
  // Cleared before reading, so a saved object without such sections ends up with an empty list,
  // not its earlier levels.
  levels.clear();
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto section = list.Item(i);
    if (!section) continue;
    Level level;
    // A rejected level is dropped before its colour is read, so later levels move up and list
    // positions can differ from section positions.
    if (!exchangeValue(*section, level)) continue;
    std::string color;
    // The fallback colour is passed as decimal text, the form used when storing, so both cases go
    // through text_to_color.
    section->Exchange(kColorKey, color, std::to_string(missingColor));
    level.Color = text_to_color(color);
    levels.push_back(level);
  }
}

}  // namespace

std::vector<RatioLevel> ratio_levels(std::initializer_list<float> ratios) {
  std::vector<RatioLevel> levels;
  levels.reserve(ratios.size());
  for (const float ratio : ratios) levels.push_back({kLineColorLevel, ratio});
  return levels;
}

std::vector<IntervalLevel> interval_levels(std::initializer_list<int> values) {
  std::vector<IntervalLevel> levels;
  levels.reserve(values.size());
  for (const int value : values) levels.push_back({kLineColorLevel, value});
  return levels;
}

std::string ratio_percent_text(float ratio) {
  char text[64];
  // One decimal place: 0.125 gives "12.5%". Even the largest float times 100 has 41 digits before
  // the point, which fits the buffer.
  std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(ratio) * 100);
  return text;
}

void exchange_ratio_levels(kit::PropExchange& px, std::string_view key,
                           std::vector<RatioLevel>& levels, std::uint32_t missingColor) {
  exchange_levels(px, key, levels, missingColor,
                  [&px](kit::PropExchange& section, RatioLevel& level) {
                    std::string text = stream_to_cstring(level.Ratio);
                    section.Exchange(kValueKey, text);
                    if (px.IsStoring()) return true;
                    // When loading, the text already holds the new level's own ratio before the
                    // exchange, so HasValue has to tell whether one was saved.
                    if (!section.HasValue(kValueKey)) return false;
                    level.Ratio = text_to_ratio(text);
                    return std::isfinite(level.Ratio);
                  });
}

void exchange_interval_levels(kit::PropExchange& px, std::string_view key,
                              std::vector<IntervalLevel>& levels, std::uint32_t missingColor) {
  exchange_levels(px, key, levels, missingColor,
                  [](kit::PropExchange& section, IntervalLevel& level) {
                    // A missing value becomes 1 and the level stays, whereas a ratio level without
                    // a value is dropped.
                    section.Exchange(kValueKey, level.Value, 1);
                    return true;
                  });
}
