/*
 * Checks the summary texts and line layouts by exact strings and label numbers, so a change in the
 * rounding, the grouping of digits or the label order shows up here.
 */
#include "qv_orbisk/widgets/summary_labels.h"

#include <gtest/gtest.h>

namespace widget {
namespace {

TEST(SummaryLabelsTest, ValuesOfARecord) {
  Instrument record;
  record.last_price = 12.5;
  record.change = -0.25;
  record.volume = 1234567.5;
  record.bid_price = 0;
  record.bid_size = 500;  // a market order
  record.ask_price = 12.6;
  // A size below one must keep its fraction and not be rounded to 0.
  record.ask_size = 0.25;
  record.pe = 15.123456;
  record.price_to_nav = 0;
  struct Case {
    int market;
    const char* price;
    const char* sell;
    const char* pe;
  };
  // Market 5 has four decimals; 0 and 2 stand for the rest with three. The PE follows them too:
  // 15.123456 becomes 15.1235 or 15.123.
  for (const Case& c : {Case{5, "12.5000", "12.6000 (0.25)", "15.1235"},
                        Case{0, "12.500", "12.600 (0.25)", "15.123"},
                        Case{2, "12.500", "12.600 (0.25)", "15.123"}}) {
    SCOPED_TRACE(c.market);
    SummaryValues values;
    summary_values(record, summary_price_decimals(c.market), values);
    EXPECT_EQ(values.texts[kSummaryPrice], c.price);
    EXPECT_EQ(values.change, -0.25);
    EXPECT_EQ(values.texts[kSummaryVolume], "1,234,567.5");
    EXPECT_EQ(values.texts[kSummaryBuy], "MO (500)");
    EXPECT_EQ(values.texts[kSummarySell], c.sell);
    EXPECT_EQ(values.texts[kSummaryPe], c.pe);
  }
}

TEST(SummaryLabelsTest, QueueWithoutOrdersShowsTheZeros) {
  // Zero price alone does not make a market order; the size must be above zero.
  EXPECT_EQ(summary_queue_text(0, 0, 3), "0.000 (0)");
  EXPECT_EQ(summary_queue_text(0, 1500, 3), "MO (1,500)");
  EXPECT_EQ(summary_queue_text(1.005, 2, 4), "1.0050 (2)");
}

TEST(SummaryLabelsTest, LinesOfEachView) {
  EXPECT_EQ(summary_quick_lines(kDefaultSummaryLineMode), (SummaryLines{{0, 1, 2}, {3, 4}}));
  // 7 is 1 + 2 + 4, all three line bits.
  EXPECT_EQ(summary_quick_lines(7), (SummaryLines{{0, 1, 2}, {3, 4}, {5, 6}}));
  EXPECT_EQ(summary_quick_lines(4), (SummaryLines{{5, 6}}));
  EXPECT_TRUE(summary_quick_lines(0).empty());
  EXPECT_EQ(summary_short_lines(), (SummaryLines{{0, 1, 2}, {3, 4}}));
  EXPECT_EQ(summary_strip_lines(), (SummaryLines{{0, 1, 2, 3, 4, 5, 6}}));
}

}  // namespace
}  // namespace widget
