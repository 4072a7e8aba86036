// The price steps the exchanges allow (the spread table): a price in bands,
// each with its tick, per market, and a fixed tick per futures product of
// the derivatives market. The price-spread ladder steps by it and the order
// dialogs refuse a price that is off it.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv2 {

// The tick in thousandths at `price` thousandths, going up or down: at a
// band's upper edge the smaller tick applies downwards and the larger one
// upwards. A futures product of market 5 (`family`, e.g. "FKLI") with a tick
// of its own has that tick at every price.
std::int64_t tick_thousandths(int market, std::string_view family, std::int64_t price, bool up);

// A price in whole thousandths, as the table reads it (rounded to 0.001:
// what lies below a thousandth is no step of any table).
std::int64_t price_thousandths(double price);

// Where a price stands on its tick table: on a tick, or between the two
// nearest valid prices `below` and `above`.
struct PriceOnTicks {
  bool on_tick = true;
  double tick = 0;  // the tick downwards from the price
  double below = 0;
  double above = 0;
};
PriceOnTicks price_on_ticks(int market, std::string_view family, double price);

}  // namespace qv2
