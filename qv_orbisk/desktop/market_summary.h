// The market summary bar's and the gain/loss strip's figures as text,
// headless: what the labels of qv_orbisk/desktop/ui/market_summary_bar.h show.
#pragma once

#include <string>

#include "qv_orbisk/datacache/cache_records.h"

namespace qv2 {

struct MarketSummaryTexts {
  std::string value;   // "4.5B": billions, one decimal
  std::string volume;  // "123.5M": millions, one decimal
  std::string gainers, losers, unchanged;
};
MarketSummaryTexts market_summary_texts(const data_module::MarketSummaryRecord& record);

// The index's change in percent of the previous close; 0 without a close.
double index_change_percent(double change, double previous_close);

// One result group of a portfolio's statistics as the strip reads it.
struct GainLossGroup {
  double cost = 0;
  double proceeds = 0;  // the market value of the open position
  double gain = 0;
  // A rate the proceeds need is not known: proceeds and gain are not figures.
  bool unconverted = false;
};
struct GainLossFigures {
  double gain = 0, cost = 0, proceeds = 0;
  // The proceeds and the gain are unknown (shown "-"), not zero.
  bool unconverted = false;
  // The captions: "Gain/Loss(SGD):" or, for large sums, "G/L(SGD):".
  std::string gain_caption, cost_caption, proceeds_caption;
};
// "PorfolioBarAlgo": 1 open and realised together, 2 realised only, else open.
GainLossFigures gain_loss_figures(int algorithm, const GainLossGroup& open,
                                  const GainLossGroup& realised, const std::string& currency);

}  // namespace qv2
