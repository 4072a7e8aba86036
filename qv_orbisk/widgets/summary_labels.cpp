/*
 * Turns an instrument record into the label texts of the summary views and says which labels share
 * a line. The caller gets the decimals from summary_price_decimals and passes them to
 * summary_values; the line functions return label indices into the same arrays.
 */
#include "qv_orbisk/widgets/summary_labels.h"

#include "qv_orbisk/common/number_format.h"

namespace widget {

const std::array<const char*, kSummaryLabelCount>& summary_captions() {
  static constexpr std::array<const char*, kSummaryLabelCount> kCaptions = {
      "Price:", "", "Vol:", "Buy:", "Sell:", "PE:", "Price/NAV:"};
  return kCaptions;
}

int summary_price_decimals(int market) { return market == 5 ? 4 : 3; }

std::string summary_queue_text(double price, double size, int decimals) {
  // With -1 for the decimals a size keeps the digits it has: 500 gives "500" and 0.25 gives
  // "0.25".
  const std::string volume = format_number(size, -1);
  if (size > 0 && is_zero(price)) return "MO (" + volume + ")";
  return format_number(price, decimals) + " (" + volume + ")";
}

void summary_values(const Instrument& record, int decimals, SummaryValues& out) {
  out.texts[kSummaryPrice] = format_number(record.last_price, decimals);
  // Emptied because the caller may reuse the same object for another record.
  out.texts[kSummaryChange].clear();
  out.change = record.change;
  out.texts[kSummaryVolume] = format_number(record.volume, -1);
  out.texts[kSummaryBuy] = summary_queue_text(record.bid_price, record.bid_size, decimals);
  out.texts[kSummarySell] = summary_queue_text(record.ask_price, record.ask_size, decimals);
  out.texts[kSummaryPe] = format_number(record.pe, decimals);
  out.texts[kSummaryPriceToNav] = format_number(record.price_to_nav, decimals);
}

SummaryLines summary_strip_lines() { return {{0, 1, 2, 3, 4, 5, 6}}; }

SummaryLines summary_quick_lines(int line_mode) {
  SummaryLines lines;
  // Lines come in this fixed order whichever bits are set: mode 5 gives the basic line, then the
  // fundamental one, and 0 gives none.
  if (line_mode & kSummaryBasicLine) lines.push_back({kSummaryPrice, kSummaryChange, kSummaryVolume});
  if (line_mode & kSummaryQueueLine) lines.push_back({kSummaryBuy, kSummarySell});
  if (line_mode & kSummaryFundamentalLine) lines.push_back({kSummaryPe, kSummaryPriceToNav});
  return lines;
}

SummaryLines summary_short_lines() {
  return {{kSummaryPrice, kSummaryChange, kSummaryVolume}, {kSummaryBuy, kSummarySell}};
}

}  // namespace widget
