#include "qv_orbisk/common/price_ticks.h"

#include <array>
#include <cmath>
#include <iterator>

#include "lib_qv_protocol/base/market.h"

namespace qv2 {

namespace {

struct Band {
  std::int64_t edge;  // the band's upper edge; at the edge itself the tick up is the next band's
  std::int64_t tick;
};
constexpr Band kMalaysia[] = {{1000, 5}, {10000, 10}, {100000, 20}};
constexpr std::int64_t kMalaysiaTop = 100;
constexpr Band kOthers[] = {{200, 1}, {2000, 5}};
constexpr std::int64_t kOthersTop = 10;

// The derivatives market's products that trade on a fixed tick.
struct ProductTick {
  std::string_view family;
  std::int64_t tick;
};
constexpr std::array<ProductTick, 3> kProducts{{{"FKLI", 500}, {"FCPO", 1000}, {"FGLD", 100}}};

std::int64_t band_tick(std::int64_t b, bool up, int market) {
  const bool malaysia = market == qv::MY;
  const Band* first = malaysia ? std::begin(kMalaysia) : std::begin(kOthers);
  const Band* last = malaysia ? std::end(kMalaysia) : std::end(kOthers);
  for (const Band* band = first; band != last; ++band) {
    if (b < band->edge || (b == band->edge && !up)) return band->tick;
  }
  return malaysia ? kMalaysiaTop : kOthersTop;
}

}  // namespace

std::int64_t tick_thousandths(int market, std::string_view family, std::int64_t price, bool up) {
  if (market == qv::MD) {
    // A spread's family carries its strategy after a blank: the product is
    // the first word.
    const std::string_view product = family.substr(0, family.find(' '));
    for (const ProductTick& p : kProducts) {
      if (p.family == product) return p.tick;
    }
  }
  return band_tick(price, up, market);
}

std::int64_t price_thousandths(double price) {
  return static_cast<std::int64_t>(std::floor(price * 1000 + 0.5));
}

PriceOnTicks price_on_ticks(int market, std::string_view family, double price) {
  PriceOnTicks on;
  const std::int64_t b = price_thousandths(price);
  const std::int64_t down = tick_thousandths(market, family, b, false);
  on.tick = static_cast<double>(down) / 1000.0;
  // A price the table cannot place (not finite, far beyond any band) is
  // taken as it stands: other checks refuse it.
  if (!std::isfinite(price) || b <= 0) return on;
  const std::int64_t r = b % down;
  if (r == 0) return on;
  on.on_tick = false;
  const std::int64_t low = b - r;
  const std::int64_t high = low + tick_thousandths(market, family, low, true);
  on.below = static_cast<double>(low) / 1000.0;
  on.above = static_cast<double>(high) / 1000.0;
  return on;
}

}  // namespace qv2
