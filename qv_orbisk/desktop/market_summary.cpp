/*
 * Formats market totals and works out the figures and captions of the gain/loss strip. The
 * functions keep no state; gain_loss_figures first picks or adds the groups, then clears what is
 * unknown, and only then chooses the caption from the remaining sums.
 */
#include "qv_orbisk/desktop/market_summary.h"

#include <cmath>
#include <cstdio>

namespace qv2 {
namespace {

std::string one_decimal(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s", value, unit);
  return text;
}

}  // namespace

MarketSummaryTexts market_summary_texts(const data_module::MarketSummaryRecord& record) {
  MarketSummaryTexts texts;
  // Billions are billions: the value is divided by 10^9 and says so.
  texts.value = one_decimal(record.value / 1e9, "B");
  texts.volume = one_decimal(static_cast<double>(record.volume) / 1e6, "M");
  texts.gainers = std::to_string(record.gainers);
  texts.losers = std::to_string(record.losers);
  texts.unchanged = std::to_string(record.unchanged);
  return texts;
}

double index_change_percent(double change, double previous_close) {
  // A close this near to 0 counts as none, which avoids a division by zero; otherwise 3 on 300
  // gives 1 percent.
  return std::fabs(previous_close) < 1e-8 ? 0 : change / previous_close * 100;
}

GainLossFigures gain_loss_figures(int algorithm, const GainLossGroup& open,
                                  const GainLossGroup& realised, const std::string& currency) {
  GainLossFigures figures;
  if (algorithm == 1) {
    figures.gain = open.gain + realised.gain;
    figures.cost = open.cost + realised.cost;
    figures.proceeds = open.proceeds + realised.proceeds;
    figures.unconverted = open.unconverted || realised.unconverted;
  } else if (algorithm == 2) {
    figures.gain = realised.gain;
    figures.cost = realised.cost;
    figures.proceeds = realised.proceeds;
    figures.unconverted = realised.unconverted;
  } else {
    figures.gain = open.gain;
    figures.cost = open.cost;
    figures.proceeds = open.proceeds;
    figures.unconverted = open.unconverted;
  }
  // The cost needs no rate and stays. Clearing comes before the size test, so unknown amounts do
  // not shorten the caption.
  if (figures.unconverted) figures.gain = figures.proceeds = 0;
  // The gain counts by its absolute value, so a loss of 100000 adds to the sum instead of lowering
  // it.
  const bool large = std::fabs(figures.gain) + figures.cost + figures.proceeds > 999999;
  figures.gain_caption = (large ? "G/L(" : "Gain/Loss(") + currency + "):";
  figures.cost_caption = "Cost(" + currency + "):";
  figures.proceeds_caption = "Proceeds(" + currency + "):";
  return figures;
}

}  // namespace qv2
