/*
 * Checks the ticker's parts without a window: the filter that decides which trades show, the store
 * that keeps delivered trades and fills the grid's model from them, the filter meant for the
 * server, and the registry that tells tickers of changed options. The filter tests set scope,
 * switches and thresholds directly and ask PassesFilter. The store works with the same filter
 * object, so its test changes that object and then calls Refilter.
 */
#include "qv_orbisk/listviews/market_ticker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "testing/file_text.h"

namespace qv2 {
namespace {

MarketTickerTrade Trade(const std::string& code, double price, double volume, int type = 0,
                        std::int64_t time = 0) {
  MarketTickerTrade t;
  t.code = code;
  t.price = price;
  t.volume = volume;
  t.type = type;
  t.time = time;
  return t;
}

// A filter over a small instrument table: S stocks, W warrants, I indices,
// anything else uncached ("UN").
class TickerFilterTest : public ::testing::Test {
 protected:
  TickerFilterTest() {
    filter_.scope = kAllCounters;
    filter_.thresholds = {100, 50, 0, 0};  // 100 K value, 50 units
    filter_.market_unit = 100;             // 5,000 shares
  }

  std::map<std::string, std::string> types_{
      {"D05.SI", "S"}, {"W1.SI", "W"}, {"STI.SI", "I"}, {"1155.MY", "S"}};
  MarketTickerFilter filter_{[this](const std::string& code) {
    const auto it = types_.find(code);
    return it == types_.end() ? std::string("UN") : it->second;
  }};
};

// Value and volume limits are inclusive and either one is enough: 10 x 10,000 = 100,000 meets the
// 100 K, and 5,000 shares at 0.01 pass although worth only 50. In the row below both, 20 x 4,999 =
// 99,980 and 4,999 shares fall just short. A married deal needs no size, but an index is refused
// even then.
TEST_F(TickerFilterTest, SignificanceTests) {
  const struct {
    const char* what;
    MarketTickerTrade trade;
    bool passes;
  } cases[] = {
      {"married deal", Trade("D05.SI", 1, 1, kMarriedDealType), true},
      {"value at the threshold", Trade("D05.SI", 10, 10'000), true},
      {"value below, volume below", Trade("D05.SI", 20, 4'999), false},
      {"volume at the threshold", Trade("D05.SI", 0.01, 5'000), true},
      {"volume below", Trade("D05.SI", 0.01, 4'999), false},
      {"index never", Trade("STI.SI", 1, 1, kMarriedDealType), false},
      {"uncached passes all counters", Trade("X.SI", 10, 10'000), true},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_.PassesFilter(c.trade), c.passes) << c.what;
  filter_.switches.married = false;
  EXPECT_FALSE(filter_.PassesFilter(Trade("D05.SI", 1, 1, kMarriedDealType)));
}

TEST_F(TickerFilterTest, ScopesAndChannelCodes) {
  // Each trade is worth 100,000, enough to be significant, so scope and instrument type alone
  // decide.
  const MarketTickerTrade stock = Trade("D05.SI", 10, 10'000);
  const MarketTickerTrade warrant = Trade("W1.SI", 10, 10'000);
  const MarketTickerTrade unknown = Trade("X.SI", 10, 10'000);
  const MarketTickerTrade index = Trade("STI.SI", 10, 10'000);
  filter_.scope = kAllStocks;
  EXPECT_TRUE(filter_.PassesFilter(stock));
  EXPECT_FALSE(filter_.PassesFilter(warrant));
  EXPECT_FALSE(filter_.PassesFilter(unknown));
  filter_.scope = kAllWarrants;
  EXPECT_FALSE(filter_.PassesFilter(stock));
  EXPECT_TRUE(filter_.PassesFilter(warrant));
  EXPECT_FALSE(filter_.PassesFilter(index));
  filter_.scope = "MY.WATCH";
  filter_.channel_codes = {"d05.si", "STI.SI"};
  EXPECT_TRUE(filter_.PassesFilter(stock));  // letter case ignored
  EXPECT_FALSE(filter_.PassesFilter(warrant));
  EXPECT_FALSE(filter_.PassesFilter(index));  // listed, but an index
}

TEST_F(TickerFilterTest, PriceBoundsAreExclusiveAndAZeroBoundIsUnset) {
  filter_.thresholds.min_price = 10;
  filter_.thresholds.max_price = 20;
  filter_.switches.min_price = true;
  filter_.switches.max_price = true;
  // Married deals of one share pass at any size, which leaves the price as the only thing tested.
  const struct {
    double price;
    bool passes;
  } cases[] = {{9.99, false}, {10, false}, {10.01, true}, {19.99, true}, {20, false}};
  for (const auto& c : cases)
    EXPECT_EQ(filter_.PassesFilter(Trade("D05.SI", c.price, 1, kMarriedDealType)), c.passes)
        << c.price;
  // Switched on with an option of 0 (the menu then offers no item to switch
  // them off): the bounds restrict nothing.
  filter_.thresholds.min_price = 0;
  filter_.thresholds.max_price = 0;
  // Taken literally, a maximum of 0 would refuse the price of 5.
  EXPECT_TRUE(filter_.PassesFilter(Trade("D05.SI", 5, 1, kMarriedDealType)));
  // Switched off, a bound restricts nothing either.
  filter_.thresholds.max_price = 20;
  filter_.switches.max_price = false;
  EXPECT_TRUE(filter_.PassesFilter(Trade("D05.SI", 25, 1, kMarriedDealType)));
}

TEST_F(TickerFilterTest, KeptTradesAreRefilteredNewestFirst) {
  widget::ReportDataModel model(kTickerCellCount);
  MarketTickerTrades trades(model, filter_);
  // Four trades arrive and three show: W1.SI at time 2 is worth 1 and is no married deal, yet it
  // is kept so that a later refilter can judge it again.
  trades.Add({Trade("D05.SI", 1, 1, kMarriedDealType, 1), Trade("W1.SI", 1, 1, 0, 2),
              Trade("W1.SI", 10, 20'000, 0, 3)});
  trades.Add({Trade("D05.SI", 10, 30'000, 0, 4)});
  ASSERT_EQ(model.row_count(), 3u);
  EXPECT_EQ(trades.Kept().size(), 4u);
  const auto time_of = [&](std::size_t row) {
    return widget::cell_value_as_time(model.get_row(row)[kTickerTime]).time;
  };
  EXPECT_EQ(time_of(0), 4);
  EXPECT_EQ(time_of(1), 3);
  EXPECT_EQ(time_of(2), 1);
  // The cell holds units, not shares: 30,000 / 100 = 300.
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(model.get_row(0)[kTickerVolume]), 300);
  EXPECT_EQ(widget::cell_value_as_int64(model.get_row(2)[kTickerType]), kMarriedDealType);
  filter_.scope = kAllWarrants;
  trades.Refilter();
  ASSERT_EQ(model.row_count(), 1u);
  EXPECT_EQ(time_of(0), 3);
  // A scope that is none of the "All" ones is decided by channel_codes, and no kept trade has the
  // code Z.SI.
  filter_.scope = "NONE";
  filter_.channel_codes = {"Z.SI"};
  trades.Refilter();
  EXPECT_EQ(model.row_count(), 0u);
}

TEST(TickerServerFilter, MatchesItsGoldenStatementXml) {
  const MarketTickerThresholds thresholds{500, 20, 1.5, 9};
  const std::string xml = qv::expr_to_xml(MarketTickerServerFilter(thresholds, 100));
  // The whole text is compared, so a mere change in element order fails as well. The golden file
  // ends with a newline that the converter does not write.
  EXPECT_EQ(xml + "\n",
            qv::testing::ReadWholeFile("qv_orbisk/listviews/market_ticker_filter_golden.xml"));
  EXPECT_EQ(MarketTickerCode(0), "1111.SI");
  EXPECT_EQ(MarketTickerCode(1), "1111.MY");
}

TEST(TickerInstance, TellsEveryTickerInOrder) {
  struct Listener : CMarketTickerListener {
    Listener(std::vector<int>& told, int n) : told(told), n(n) {}
    void on_settings_changed() override { told.push_back(n); }
    std::vector<int>& told;
    int n;
  };
  std::vector<int> told;
  Listener first(told, 1);
  {
    // Destroyed at the end of the block without an explicit detach; the notification after it may
    // reach only the first listener, which adds the final 1.
    Listener second(told, 2);
    MarketTickerInstance::instance().attach(&first);
    MarketTickerInstance::instance().attach(&second);
    MarketTickerInstance::instance().NotifyChanged();
  }
  MarketTickerInstance::instance().NotifyChanged();  // the second one left
  EXPECT_EQ(told, (std::vector<int>{1, 2, 1}));
  // The registry is process-wide while this listener is a local, so it leaves before the test
  // ends.
  MarketTickerInstance::instance().detach(&first);
}

}  // namespace
}  // namespace qv2
