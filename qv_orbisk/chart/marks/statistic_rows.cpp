/*
 * Turns the legend entries of the panes into the rows of the statistics table, and places the
 * window that shows them. The overload taking panes gathers their entries and hands them to the
 * one taking entries, which does the work. Each entry gives a single value or an open, high, low
 * and close block, or is left out when it has no output, no value label or no number. Number
 * formats come with the outputs, so each is checked before it is used for printing.
 */
#include "qv_orbisk/chart/marks/statistic_rows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

constexpr int kPriceLabel = attribute_object::kInstrumentName;
constexpr int kNoValueLabel = 0;
const char* const kDefaultFormat = "%.3f";

// A bar outside the series, such as -1 for no bar, gives the last value; an empty series gives
// NaN, which makes the caller leave the row out.
double value_at(const std::vector<double>& values, int bar) {
  if (bar >= 0 && static_cast<std::size_t>(bar) < values.size()) return values[bar];
  return values.empty() ? std::nan("") : values.back();
}

// A text the calculation attached to the output (the instrument's label of
// a price series).
std::string text_attribute(const FormulaData& o, int id) {
  const auto it = o.attributeObjects.find(id);
  if (it == o.attributeObjects.end()) return {};
  // The pointer form of any_cast yields null for another type instead of throwing, so a non-text
  // attribute reads as empty.
  const auto* text = std::any_cast<std::string>(&it->second);
  return text ? *text : std::string();
}

const std::vector<double>* series(const FormulaData& o, int id) {
  const auto it = o.attributeSeries.find(id);
  return it == o.attributeSeries.end() ? nullptr : &it->second;
}

// Price outputs drawn as a close line or mountain show one number like an indicator; the other
// stock styles get the four-value block.
bool is_single_value(const FormulaData& o) {
  return o.drawKind != kDrawStock || o.visualAttribute.stockStyle == kStockCloseLine ||
         o.visualAttribute.stockStyle == kStockMountain;
}

}  // namespace

std::string statistic_value_format(const std::string& format) {
  // One conversion, nothing else: a hostile "%s" or "%n" never reaches printf.
  std::size_t i = 0;
  const std::size_t n = format.size();
  if (n == 0 || format[i++] != '%') return kDefaultFormat;
  while (i < n && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
  // Two digits of width and precision at most: a number, not a page.
  const auto digits = [&] {
    std::size_t count = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(format[i]))) ++i, ++count;
    return count;
  };
  // A leading 0 was already taken as a flag, so "%08.3f" has width 8 here, while "%999f" has three
  // digits and falls back.
  if (digits() > 2) return kDefaultFormat;
  if (i < n && format[i] == '.') {
    ++i;
    if (digits() > 2) return kDefaultFormat;
  }
  // The conversion letter must be the last character. "%+08.3e" passes with flags "+0", width 8
  // and precision 3; "%.2fx" fails because a character follows, and "%lf" because l is no accepted
  // letter.
  if (i + 1 != n || std::string_view("feg").find(format[i]) == std::string_view::npos)
    return kDefaultFormat;
  return format;
}

std::string format_statistic_value(double value, const std::string& format) {
  char text[128];
  // snprintf cuts text that does not fit: 1e40 with "%.99f" needs 141 characters, of which 127 are
  // kept.
  const int written =
      std::snprintf(text, sizeof text, statistic_value_format(format).c_str(), value);
  return written < 0 ? std::string() : std::string(text);
}

std::vector<StatisticRow> statistic_rows(const std::vector<std::shared_ptr<FormulaPanel>>& panes,
                                         const ChartTheme& theme) {
  std::vector<std::deque<CaptionItem>> entries;
  entries.reserve(panes.size());
  for (const auto& pane : panes)
    if (pane) entries.push_back(pane->GetCaptionItems());
  return statistic_rows(entries, theme);
}

std::vector<StatisticRow> statistic_rows(const std::vector<std::deque<CaptionItem>>& panes,
                                         const ChartTheme& theme) {
  std::vector<StatisticRow> rows;
  bool firstEntry = true;
  for (const std::deque<CaptionItem>& items : panes) {
    std::shared_ptr<Formula> lastFormula;
    for (std::size_t position = 0; position < items.size(); ++position) {
      const CaptionItem& item = items[position];
      // The time row comes only from the very first entry of all panes, even if that entry then
      // gives no value row.
      if (firstEntry && !item.timeText.empty())
        rows.push_back({false, false, theme.AxisColor, item.timeText, {}});
      firstEntry = false;
      if (!item.output) continue;
      const FormulaData& o = *item.output;
      if (o.visualAttribute.valueMode == kNoValueLabel) continue;
      const bool separator = position == 0;
      const ArgbColor color = item.color;
      const auto formatIt = o.visualAttribute.textAttributes.find(VisualAttribute::kValueFormat);
      const std::string format =
          formatIt == o.visualAttribute.textAttributes.end() ? "" : formatIt->second;
      if (is_single_value(o)) {
        const double value = value_at(o.values, item.bar);
        if (std::isnan(value)) continue;
        const std::string text = format_statistic_value(value, format);
        if (o.drawKind == kDrawStock) {
          rows.push_back({true, separator, color, text_attribute(o, kPriceLabel), text});
        } else if (item.formula && item.formula == lastFormula) {
          rows.push_back({false, false, color, o.name, text});
        } else {
          // Remembered only once a value is shown, so an output skipped for NaN does not cost the
          // next output of the same formula its heading.
          lastFormula = item.formula;
          const std::string shortName = item.formula ? item.formula->GetName() : std::string();
          if (o.name.empty()) {
            rows.push_back({true, separator, color, shortName, text});
          } else {
            // A named output puts the formula's name on a row without a value; further outputs of
            // that formula in the pane are listed below it.
            rows.push_back({true, separator, color, shortName, {}});
            rows.push_back({false, false, color, o.name, text});
          }
        }
        continue;
      }
      const std::vector<double>* opens = series(o, FormulaData::kOpenSeries);
      const std::vector<double>* highs = series(o, FormulaData::kHighSeries);
      const std::vector<double>* lows = series(o, FormulaData::kLowSeries);
      const std::vector<double>& closes = o.values;
      if (!opens || !highs || !lows) continue;
      // The shortest series sets the limit, so the bar is either valid in all four or in none of
      // them.
      const int count =
          static_cast<int>(std::min({opens->size(), highs->size(), lows->size(), closes.size()}));
      double values[4];
      const std::vector<double>* all[4] = {opens, highs, lows, &closes};
      for (int k = 0; k < 4; ++k) {
        if (item.bar >= 0 && item.bar < count)
          values[k] = (*all[k])[static_cast<std::size_t>(item.bar)];
        else
          values[k] = count > 0 ? all[k]->back() : std::nan("");
      }
      // One missing value drops the whole block, heading included.
      if (std::any_of(std::begin(values), std::end(values), [](double v) { return std::isnan(v); }))
        continue;
      rows.push_back({true, separator, color, text_attribute(o, kPriceLabel), {}});
      const char* names[4] = {"Open", "High", "Low", "Close"};
      for (int k = 0; k < 4; ++k)
        rows.push_back({false, false, color, names[k], format_statistic_value(values[k], format)});
    }
  }
  return rows;
}

RectF place_statistic_window(PointF cursor, SizeF size, const RectF& client, float gap) {
  // The left and top edges belong to the chart, the right and bottom ones do not.
  const bool inside = cursor.X >= client.X && cursor.X < client.X + client.Width &&
                      cursor.Y >= client.Y && cursor.Y < client.Y + client.Height;
  if (!inside) return {0, 0, 0, 0};
  const float right = client.X + client.Width, bottom = client.Y + client.Height;
  // Touching the edge already flips: in a chart 800 wide, a window of 100 at cursor 695 reaches
  // 800 and moves to 595, while at 694 it stays at 699. The gap is not applied on the flipped
  // side.
  const float x = cursor.X + gap + size.Width >= right ? cursor.X - size.Width : cursor.X + gap;
  const float y = cursor.Y + gap + size.Height >= bottom ? cursor.Y - size.Height : cursor.Y + gap;
  return {x, y, size.Width, size.Height};
}
