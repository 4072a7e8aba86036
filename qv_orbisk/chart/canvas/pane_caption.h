// What a pane's caption line says at a bar: each indicator's call text and
// each visible output's name and value (open, high, low, close and change for
// price series), as the texts the overlay draws in order.
#pragma once

#include <deque>
#include <functional>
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

// A caption text at its place on the pane.
struct PlacedCaptionText {
  std::string text;
  PointF at;
  float width = 0;
  ArgbColor color = kNoArgbColor;
};

// Where the entries' texts go, from the caption area's top left, one after
// the other. With `wrap` a text that would pass the plot's right edge starts
// a new line at the plot's left edge; one wider than the whole line (the
// price entry of a narrow pane) goes on there word by word, so that its end
// reads too. Without `wrap` the texts run on past the edge.
std::vector<PlacedCaptionText> place_caption_texts(
    const std::vector<CaptionEntry>& entries, const RectF& caption, const RectF& plot, bool wrap,
    const std::function<SizeF(const std::string&)>& measure);
