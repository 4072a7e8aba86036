/*
 * Checks the summary texts and the gain/loss figures with plain records, needing no window or
 * fixture. The tables run the same groups through different algorithm numbers, so a wrong choice
 * of group shows in the figures, and the sums sit on both sides of the caption limit.
 */
#include "qv_orbisk/desktop/market_summary.h"

#include <gtest/gtest.h>

namespace qv2 {
namespace {

TEST(MarketSummaryTextsTest, ValueInBillionsVolumeInMillionsAndTheCounts) {
  data_module::MarketSummaryRecord record;
  record.value = 4'500'000'000;
  // 123456789 / 10^6 is 123.456789, which rounds to 123.5 at one decimal.
  record.volume = 123'456'789;
  record.gainers = 0;
  record.losers = 12;
  record.unchanged = 7;
  const MarketSummaryTexts texts = market_summary_texts(record);
  EXPECT_EQ(texts.value, "4.5B");
  EXPECT_EQ(texts.volume, "123.5M");
  EXPECT_EQ(texts.gainers, "0");
  EXPECT_EQ(texts.losers, "12");
  EXPECT_EQ(texts.unchanged, "7");
  EXPECT_EQ(market_summary_texts({}).value, "0.0B");
  EXPECT_DOUBLE_EQ(index_change_percent(3, 300), 1.0);
  EXPECT_EQ(index_change_percent(3, 0), 0);
  // Not zero, but below the 1e-8 under which a close counts as missing.
  EXPECT_EQ(index_change_percent(3, 1e-9), 0);
}

TEST(GainLossFiguresTest, TheAlgorithmPicksTheGroupsAndLargeSumsGetTheShortCaption) {
  // The values stand in the order cost, proceeds, gain. Added to the realised group they give a
  // gain of -100000 + 500 = -99500 and a cost of 601000.
  const GainLossGroup open{600'000, 500'000, -100'000};
  const GainLossGroup realised{1'000, 1'500, 500};
  struct Case {
    int algorithm;
    GainLossGroup open, realised;
    double gain, cost, proceeds;
    const char* caption;
  } cases[] = {
      {1, open, {}, -100'000, 600'000, 500'000, "G/L(SGD):"},
      {1, {300'000, 250'000, -50'000}, {}, -50'000, 300'000, 250'000, "Gain/Loss(SGD):"},
      {1, open, realised, -99'500, 601'000, 501'500, "G/L(SGD):"},
      {2, open, realised, 500, 1'000, 1'500, "Gain/Loss(SGD):"},
      {0, open, realised, -100'000, 600'000, 500'000, "G/L(SGD):"},
      // Exactly 999999 keeps the long caption; one more does not.
      {0, {499'999, 500'000, 0}, {}, 0, 499'999, 500'000, "Gain/Loss(SGD):"},
      {0, {500'000, 500'000, 0}, {}, 0, 500'000, 500'000, "G/L(SGD):"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const GainLossFigures figures = gain_loss_figures(c.algorithm, c.open, c.realised, "SGD");
    EXPECT_EQ(figures.gain, c.gain);
    EXPECT_EQ(figures.cost, c.cost);
    EXPECT_EQ(figures.proceeds, c.proceeds);
    EXPECT_EQ(figures.gain_caption, c.caption);
    EXPECT_EQ(figures.cost_caption, "Cost(SGD):");
    EXPECT_EQ(figures.proceeds_caption, "Proceeds(SGD):");
    EXPECT_FALSE(figures.unconverted);
  }
}

TEST(GainLossFiguresTest, AnUnconvertedGroupGivesNoProceedsOrGain) {
  const GainLossGroup open{1'000, 900, -100, /*unconverted=*/true};
  const GainLossGroup realised{500, 600, 100};
  struct Case {
    int algorithm;
    bool unconverted;
    double cost;
  } cases[] = {{0, true, 1'000}, {1, true, 1'500}, {2, false, 500}};
  // The flag of the open group matters only where that group is used: algorithm 1 adds the costs
  // to 1000 + 500 = 1500 but loses gain and proceeds, while algorithm 2 reads the realised group
  // alone and stays converted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const GainLossFigures figures = gain_loss_figures(c.algorithm, open, realised, "USD");
    EXPECT_EQ(figures.unconverted, c.unconverted);
    EXPECT_EQ(figures.cost, c.cost);  // the cost is known in any case
    if (c.unconverted) {
      EXPECT_EQ(figures.gain, 0);
      EXPECT_EQ(figures.proceeds, 0);
    }
  }
}

}  // namespace
}  // namespace qv2
