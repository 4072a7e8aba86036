// The exchanges' ticks: the bands of a market, a futures product's fixed
// tick, and the nearest valid prices around one off the tick.
#include "qv_orbisk/common/price_ticks.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/base/market.h"

namespace qv2 {
namespace {

TEST(PriceTicksTest, TheTickOfAPrice) {
  struct Case {
    int market;
    const char* family;
    std::int64_t price;
    bool up;
    std::int64_t tick;
  };
  const Case cases[] = {
      {qv::MY, "", 999, true, 5},       {qv::MY, "", 1000, false, 5},
      {qv::MY, "", 1000, true, 10},     {qv::MY, "", 100000, true, 100},
      {qv::SI, "", 199, true, 1},       {qv::SI, "", 200, true, 5},
      {qv::SI, "", 5000, false, 10},    {qv::MD, "FKLI", 1580000, true, 500},
      {qv::MD, "FCPO", 3900000, false, 1000}, {qv::MD, "FGLD", 310000, true, 100},
      // A spread's family carries its strategy after the product.
      {qv::MD, "FKLI SPREAD", 5000, true, 500},
      // A product of another market, or one without a tick of its own: the bands.
      {qv::MY, "FKLI", 1580000, true, 100},   {qv::MD, "FXYZ", 1580000, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.market) + " " + c.family + " " + std::to_string(c.price));
    EXPECT_EQ(tick_thousandths(c.market, c.family, c.price, c.up), c.tick);
  }
}

TEST(PriceTicksTest, APriceOffItsTickNamesTheNearestValidPrices) {
  PriceOnTicks on = price_on_ticks(qv::MD, "FKLI", 1580.37);
  EXPECT_FALSE(on.on_tick);
  EXPECT_DOUBLE_EQ(on.tick, 0.5);
  EXPECT_DOUBLE_EQ(on.below, 1580.0);
  EXPECT_DOUBLE_EQ(on.above, 1580.5);
  EXPECT_TRUE(price_on_ticks(qv::MD, "FKLI", 1580.5).on_tick);
  EXPECT_TRUE(price_on_ticks(qv::MD, "FCPO", 3901).on_tick);
  // Across a band's edge: below 1.00 the tick is 0.005, above it 0.01.
  on = price_on_ticks(qv::MY, "", 1.003);
  EXPECT_FALSE(on.on_tick);
  EXPECT_DOUBLE_EQ(on.below, 1.0);
  EXPECT_DOUBLE_EQ(on.above, 1.01);
  on = price_on_ticks(qv::MY, "", 0.997);
  EXPECT_DOUBLE_EQ(on.below, 0.995);
  EXPECT_DOUBLE_EQ(on.above, 1.0);
  // What no table can place is left to the other checks.
  EXPECT_TRUE(price_on_ticks(qv::MD, "FKLI", 0).on_tick);
  EXPECT_TRUE(price_on_ticks(qv::MD, "FKLI", -3.3).on_tick);
}

}  // namespace
}  // namespace qv2
