// What a pane's caption line says at a bar: each indicator's call text and
// each visible output's name and value (open, high, low, close and change for
// price series), as the texts the overlay draws in order.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/formula_panel.h"

struct CaptionEntry {
  // Empty for a gap alone.
  std::string text;
  ArgbColor color = kNoArgbColor;
  // A formula's call text rather than an output's entry.
  bool formulaLabel = false;
  // Pixels the writing position moves past the text's width.
  float gapAfter = 0;
};

// The printf format of prices of a market: three decimals, four where prices
// are quoted in ten-thousandths.
std::string market_price_format(int market);
// The value in the format; empty for NaN.
std::string format_price(const std::string& format, double value);

// The caption entries of the pane at the bar, with the caption items they
// stand for when `items` is given.
std::vector<CaptionEntry> caption_entries(const FormulaPanel& pane, int bar, int market,
                                          std::deque<CaptionItem>* items = nullptr);
