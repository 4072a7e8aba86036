#include "qv_orbisk/chart/drawing/figure_support.h"

#include <cmath>
#include <limits>
#include <string>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_object.h"

void exchange_ratio_levels(kit::PropExchange& px, std::string_view name,
                           std::vector<RatioLevel>& levels, std::uint32_t lineColor) {
  kit::PropEnumerator list = px.GetEnumerator(name);
  if (px.IsStoring()) {
    list.Begin(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      auto section = list.Item(i);
      if (!section) continue;
      float ratio = levels[i].Ratio;
      std::string color = std::to_string(levels[i].Color);
      section->Exchange("Val", ratio);
      section->Exchange("Col", color);
    }
    return;
  }
  levels.clear();
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto section = list.Item(i);
    if (!section) continue;
    float ratio = 0;
    std::string color;
    section->Exchange("Val", ratio, std::numeric_limits<float>::quiet_NaN());
    section->Exchange("Col", color, std::to_string(lineColor));
    // An infinite ratio would put the level's line at infinity.
    if (!std::isfinite(ratio)) continue;
    levels.push_back({text_to_color(color), ratio});
  }
}

void exchange_switch(kit::PropExchange& px, std::string_view key, int& value, bool def) {
  bool on = value != 0;
  px.Exchange(key, on, def);
  value = on ? 1 : 0;
}
