// What the stock summary views show of an instrument record: the seven
// label values, the price decimals of a market and which labels go on which
// line of each view. The window half lives with the views.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/instrument.h"

namespace widget {

// The labels of a summary view, in their order.
enum SummaryLabel : int {
  kSummaryPrice = 0,
  kSummaryChange = 1,
  kSummaryVolume = 2,
  kSummaryBuy = 3,
  kSummarySell = 4,
  kSummaryPe = 5,
  kSummaryPriceToNav = 6,
  kSummaryLabelCount = 7,
};

// The captions given to the labels ("Price:", ...; the change has none).
const std::array<const char*, kSummaryLabelCount>& summary_captions();

// The price decimals of a market: the integer part of log10 of its price
// scale, 10000 for market 5 and 1000 for every other market.
int summary_price_decimals(int market);

// The value texts of a record (the change label formats its own value).
struct SummaryValues {
  std::array<std::string, kSummaryLabelCount> texts;
  double change = 0;
};
void summary_values(const Instrument& record, int decimals, SummaryValues& out);
// "MO (size)" for a market order (price zero, size above zero), else
// "price (size)".
std::string summary_queue_text(double price, double size, int decimals);

// The line bits of the quick view's line mode.
enum SummaryLineBit : int {
  kSummaryBasicLine = 1,
  kSummaryQueueLine = 2,
  kSummaryFundamentalLine = 4,
};
inline constexpr int kDefaultSummaryLineMode = kSummaryBasicLine | kSummaryQueueLine;

using SummaryLines = std::vector<std::vector<int>>;
// The fact sheet's strip: every label on one line.
SummaryLines summary_strip_lines();
// The quick view: basic (price, change, volume), queue (buy, sell) and
// fundamental (PE, price/NAV) lines, as their bits are set.
SummaryLines summary_quick_lines(int line_mode);
// The info line: the basic and the queue lines.
SummaryLines summary_short_lines();

}  // namespace widget
