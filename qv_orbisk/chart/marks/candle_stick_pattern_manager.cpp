#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "kit/prop_exchange.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/formula/candle_frame.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

constexpr const char* kSection = "CandleStickPattern";

std::mutex& defaults_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A library call text that makes no formula is skipped (and logged).
std::shared_ptr<Formula> make_pattern(const std::string& callText) {
  try {
    if (auto formula = FormulaLibrary::instance().CreateFormulaOrThrow(callText)) return formula;
  } catch (const std::exception&) {
  }
  log_unknown_pattern(callText);
  return nullptr;
}

// A stored colour: a decimal number, negative ones wrapping to the same 32
// bits; anything else leaves the default.
ArgbColor color_of_text(const std::string& text, ArgbColor fallback) {
  if (text.empty()) return fallback;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT32_MIN ||
      value > static_cast<long long>(UINT32_MAX))
    return fallback;
  return static_cast<ArgbColor>(static_cast<std::uint32_t>(value));
}

void exchange_color(kit::PropExchange& px, const char* key, ArgbColor& color, ArgbColor fallback) {
  std::string text = std::to_string(color);
  px.Exchange(key, text, std::to_string(static_cast<std::int32_t>(fallback)));
  if (px.IsLoading()) color = color_of_text(text, fallback);
}

// The mark unit: a twelfth of the theme's font height, so that the marks
// grow with the labels' font.
float mark_unit(const ChartTheme& theme) {
  return static_cast<float>(std::abs(theme.Fonts.front()->GetFontHeight())) / 12;
}

bool valid(PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

ArgbColor framing_color(const ChartTheme& theme) {
  ArgbColor color = theme.LineColors.empty() ? theme.AxisColor : theme.LineColors.front();
  if ((color >> 24) > 200) color = (color & 0x00FFFFFF) | (200u << 24);
  return color;
}

}  // namespace

bool PatternColumn::IsEmpty() const { return !(width > FLT_EPSILON) || !(height > FLT_EPSILON); }

const std::vector<std::string>& CandleStickPatternManager::DefaultPatternNames() {
  static const std::vector<std::string> names = {
      "CSP_TASUKIGAP",     "CSP_3INSIDE",        "CSP_MEETINGLINES",    "CSP_MORNINGDOJISTAR",
      "CSP_MORNINGSTAR",   "CSP_PIERCING",       "CSP_BREAKAWAY",       "CSP_EVENINGDOJISTAR",
      "CSP_EVENINGSTAR",   "CSP_INNECK",         "CSP_STICKSANDWICH",   "CSP_3BLACKCROWS",
      "CSP_2BLACKGAPPING", "CSP_RISEFALLWINDOW", "CSP_ABANDONEDBABY",   "CSP_CONCEALBABYSWALL",
      "CSP_3OUTSIDE",      "CSP_UNIQUE3RIVER",   "CSP_IDENTICAL3CROWS", "CSP_RISEFALL3METHODS",
      "CSP_DOJISTAR",      "CSP_INVERTEDHAMMER"};
  return names;
}

CandleStickPatternManager::CandleStickPatternManager() { SetColors(CandlePatternColors{}); }

const CandlePatterns& CandleStickPatternManager::GetDefaultPatterns() {
  static CandlePatterns defaults;
  static bool made = false;
  {
    std::lock_guard lock(defaults_mutex());
    if (made) return defaults;
  }
  // Made outside the lock: the library takes its own, and a name it does
  // not know is logged under this one.
  CandlePatterns list;
  for (const std::string& name : DefaultPatternNames()) {
    try {
      if (auto formula = FormulaLibrary::instance().CreateFormulaOrThrow(name))
        list.push_back(std::move(formula));
    } catch (const std::exception&) {
    }
  }
  std::lock_guard lock(defaults_mutex());
  // A library not yet loaded gives none; the next call asks again.
  if (!made && !list.empty()) {
    defaults = std::move(list);
    made = true;
  }
  return defaults;
}

bool CandleStickPatternManager::SamePatternList(const CandlePatterns& a, const CandlePatterns& b) {
  if (a.size() != b.size()) return false;
  std::multiset<std::string> texts;
  for (const auto& f : b) texts.insert(f->GetDescription());
  for (const auto& f : a) {
    const auto it = texts.find(f->GetDescription());
    if (it == texts.end()) return false;
    texts.erase(it);
  }
  return true;
}

CandlePatterns CandleStickPatternManager::GetPatterns() const {
  return patterns_.empty() ? GetDefaultPatterns() : patterns_;
}

void CandleStickPatternManager::SetPatterns(const CandlePatterns& patterns) {
  patterns_.clear();
  if (!SamePatternList(patterns, GetDefaultPatterns())) patterns_ = patterns;
}

void CandleStickPatternManager::Calculate(const std::shared_ptr<DataProvider>& provider) {
  outputs_.clear();
  owners_.clear();
  if (!provider) return;
  const CandlePatterns list = GetPatterns();
  for (const std::shared_ptr<Formula>& formula : list) {
    FormulaOutputs outputs;
    try {
      outputs = formula->Calculate(provider);
    } catch (const std::exception&) {
      // One failing pattern leaves the others marked.
      continue;
    }
    for (std::shared_ptr<FormulaData>& output : outputs) {
      if (!output) continue;
      owners_[output->name] = formula;
      outputs_.push_back(std::move(output));
    }
  }
}

std::shared_ptr<FormulaData> CandleStickPatternManager::FindPriceSeries(
    const FormulaPanel& main) const {
  const FormulaPanel::FormulaPtr formula = main.FindFormula(FormulaPanel::kMainFormulaName);
  if (!formula) return nullptr;
  const FormulaOutputs outputs = main.GetFormulaOutputs(formula);
  if (outputs.empty() || !outputs.front()) return nullptr;
  const std::shared_ptr<FormulaData>& price = outputs.front();
  const int style = price->visualAttribute.stockStyle;
  if (price->drawKind != kDrawStock ||
      (style != kStockOhlcBars && style != kStockCandle && style != kStockHollowCandle))
    return nullptr;
  if (!price->attributeSeries.count(FormulaData::kHighSeries) ||
      !price->attributeSeries.count(FormulaData::kLowSeries))
    return nullptr;
  return price;
}

bool CandleStickPatternManager::VisiblePoints(const FormulaPanel& main, int& first, int& count) {
  const std::shared_ptr<FormulaData> price = FindPriceSeries(main);
  if (!price) return false;
  first = main.GetFirstBar();
  count = main.GetBarShown();
  main.SeriesToPoints(price->attributeSeries.at(FormulaData::kLowSeries), first, count, true,
                      lows_);
  main.SeriesToPoints(price->attributeSeries.at(FormulaData::kHighSeries), first, count, true,
                      highs_);
  return true;
}

ArgbColor CandleStickPatternManager::ColorOf(double value) const {
  if (value == kIndecision) return colors_.Indecision;
  if (value == kBull) return colors_.Bull;
  return colors_.Bear;
}

void CandleStickPatternManager::DrawMarks(PanePainter& painter, const ChartTheme& theme,
                                          const FormulaPanel& main) {
  // Only the columns of the last drawing hold marks; they keep their
  // lists' room from frame to frame.
  for (int col = drawnFirst_; col < drawnEnd_ && col < static_cast<int>(columns_.size()); ++col) {
    PatternColumn& column = columns_[static_cast<std::size_t>(col)];
    column.marks.clear();
    column.x = column.y = column.width = column.height = 0;
    column.above = false;
  }
  drawnFirst_ = drawnEnd_ = 0;
  if (theme.Fonts.empty() || !theme.Fonts.front()) {
    columns_.clear();
    return;
  }
  const std::shared_ptr<FormulaData> price = FindPriceSeries(main);
  int first = 0, count = 0;
  if (!price || !VisiblePoints(main, first, count)) {
    columns_.clear();
    return;
  }
  columns_.resize(price->values.size());
  drawnFirst_ = std::max(first, 0);
  drawnEnd_ = std::min(first + count, static_cast<int>(columns_.size()));
  const std::size_t points = std::min(lows_.size(), highs_.size());
  const RectF plot = main.GetPlotRect();
  kit::Canvas& canvas = painter.Canvas();
  canvas.Clip(to_pixel(plot));

  const float unit = mark_unit(theme);
  const float m5 = 5 * unit, m20 = 20 * unit;
  float widest = 0;
  const int end = first + count;
  // Where a block `height` high starts, above or below the bar of point k:
  // its pointer 30 units above the high or 20 below the low.
  const auto startY = [&](bool above, std::size_t k, float height) {
    return above ? highs_[k].Y - m20 - height - m5 - m5 : lows_[k].Y + m20;
  };

  // Collect: each output's labels into the columns of the bars it marks.
  for (const std::shared_ptr<FormulaData>& output : outputs_) {
    const SizeF size = painter.MeasureText(output->name);
    const float w = size.Width, h = size.Height;
    widest = std::max(widest, w);
    // An output that does not say how many bars its pattern spans is a
    // one-bar pattern.
    const int barCount = std::max(1, candle::candle_count_of(*output));
    const int last =
        std::min({end, static_cast<int>(output->values.size()), static_cast<int>(columns_.size())});
    for (int i = std::max(first, 0); i < last; ++i) {
      const double v = output->values[static_cast<std::size_t>(i)];
      // Zero marks nothing, and neither does a bar the pattern could not
      // judge (NaN in the warm-up bars).
      if (std::isnan(v) || std::fabs(v) < 1e-8) continue;
      const std::size_t k = static_cast<std::size_t>(i - first);
      if (k >= points || !valid(lows_[k]) || !valid(highs_[k])) continue;
      PatternColumn& column = columns_[static_cast<std::size_t>(i)];
      const bool wasEmpty = column.marks.empty();
      column.marks.push_back({output->name, v, RectF{0, 0, w, h}, barCount, i});
      if (wasEmpty) {
        column.above =
            std::fabs(highs_[k].Y - plot.Y) > std::fabs(lows_[k].Y - (plot.Y + plot.Height));
        column.y = startY(column.above, k, h);
        column.x = lows_[k].X - w * 0.5f;
      } else {
        if (column.above) column.y -= h;
        column.x = std::min(column.x, lows_[k].X - w * 0.5f);
      }
      column.width = std::max(column.width, w);
      column.height += h;
    }
  }

  const int lastColumn = std::min(end, static_cast<int>(columns_.size()));
  // Keeps a block clear of the bars under it.
  const auto clearOfBars = [&](PatternColumn& c) {
    const int a = std::max(main.XToIndex(c.x) - first, 0);
    const int b = main.XToIndex(c.x + c.width) - first;
    for (int k = a; k <= b && static_cast<std::size_t>(k) < points; ++k) {
      const PointF hi = highs_[static_cast<std::size_t>(k)],
                   lo = lows_[static_cast<std::size_t>(k)];
      if (c.above) {
        if (valid(hi) && c.y + c.height >= hi.Y) c.y = hi.Y - c.height - m5;
      } else if (valid(lo) && lo.Y >= c.y) {
        c.y = lo.Y + m5;
      }
    }
  };
  for (int col = std::max(first, 0); col < lastColumn; ++col) {
    PatternColumn& c = columns_[static_cast<std::size_t>(col)];
    if (c.marks.empty()) continue;
    // Inside the plot sideways too: the block of a bar at its edge moves
    // off its centre rather than past the edge.
    c.x = std::max(plot.X, std::min(c.x, plot.X + plot.Width - c.width));
    clearOfBars(c);
  }

  // The labels are drawn ten units beyond the block, away from the bar (the
  // pointer takes that room next to the bar): the block stays that far
  // inside the plot, so that no label is cut at its edge.
  const float ceiling = plot.Y + 2 * m5;
  const float floor = plot.Y + plot.Height - 2 * m5;
  // Place each block clear of those to its left, and draw it.
  for (int col = std::max(first, 0); col < lastColumn; ++col) {
    PatternColumn& c = columns_[static_cast<std::size_t>(col)];
    const std::size_t k = static_cast<std::size_t>(col - first);
    if (c.marks.empty() || k >= points) continue;
    if (!LayoutColumn(columns_, first, col, widest, m20, ceiling, floor)) {
      // No room on its side within the plot: the other side of the bar,
      // and failing that the plot's edge, over whatever lies there.
      const bool above = c.above;
      const float y = c.y;
      c.above = !above;
      c.y = startY(c.above, k, c.height);
      clearOfBars(c);
      if (!LayoutColumn(columns_, first, col, widest, m20, ceiling, floor)) {
        c.above = above;
        c.y = above ? std::max(y, ceiling) : std::min(y, floor - c.height);
      }
    }
    float cursor = c.above ? c.y + c.height : c.y;
    bool pointer = true;
    for (PatternObj& mark : c.marks) {
      const ArgbColor color = ColorOf(mark.value);
      if (pointer) {
        pointer = false;
        canvas.SetPen(argb_to_colour(color), 1);
        canvas.SetNoBrush();
        std::array<wxPoint, 3> triangle;
        if (c.above) {
          const float x = highs_[k].X;
          triangle = {to_pixel(PointF{x - m5, cursor - m5}), to_pixel(PointF{x + m5, cursor - m5}),
                      to_pixel(PointF{x, cursor})};
          cursor -= 2 * m5;
        } else {
          const float x = lows_[k].X;
          triangle = {to_pixel(PointF{x, cursor}), to_pixel(PointF{x - m5, cursor + m5}),
                      to_pixel(PointF{x + m5, cursor + m5})};
          cursor += 2 * m5;
        }
        canvas.Polygons(triangle, 3);
      }
      const float textWidth = mark.rect.Width, h = mark.rect.Height;
      mark.rect = RectF{c.x, c.above ? cursor - h : cursor, c.width, h};
      painter.DrawText(mark.name, {c.x + (c.width - textWidth) / 2, mark.rect.Y}, color);
      cursor += c.above ? -h : h;
    }
  }
  canvas.ResetClip();
}

bool CandleStickPatternManager::LayoutColumn(std::vector<PatternColumn>& columns, int first,
                                             int col, float widest, float margin, float ceiling,
                                             float floor) {
  if (col < 0 || static_cast<std::size_t>(col) >= columns.size()) return false;
  PatternColumn& c = columns[static_cast<std::size_t>(col)];
  struct Gap {
    float bottom, top;  // screen y: bottom > top
  };
  // The user-interface thread lays out every frame: the lists keep their
  // room.
  thread_local std::vector<Gap> gaps, next;
  gaps.clear();
  const float hgt = c.height;
  // The block moves away from its bar only, up to the plot's edge.
  const Gap start = c.above ? Gap{c.y + hgt, ceiling} : Gap{floor, c.y};
  if (start.bottom - start.top < hgt) return false;
  gaps.push_back(start);
  for (int j = col - 1; j >= std::max(first, 0) && !gaps.empty(); --j) {
    const PatternColumn& o = columns[static_cast<std::size_t>(j)];
    if (o.IsEmpty()) continue;
    const float left = o.x - margin, top = o.y - margin, width = o.width + 2 * margin;
    const float bottom = top + o.height + 2 * margin;
    if (c.x > left + widest) break;
    if (c.x > left + width || top > gaps.back().bottom || gaps.front().top > bottom) continue;
    next.clear();
    for (const Gap& g : gaps) {
      if (top >= g.bottom || bottom <= g.top) {
        next.push_back(g);  // the block lies below or above the gap
      } else if (top > g.top && bottom < g.bottom) {
        if (top - g.top > hgt) next.push_back({top, g.top});
        if (g.bottom - bottom > hgt) next.push_back({g.bottom, bottom});
      } else if (top > g.top) {
        if (top - g.top > hgt) next.push_back({top, g.top});
      } else if (bottom < g.bottom) {
        if (g.bottom - bottom > hgt) next.push_back({g.bottom, bottom});
      }
      // Otherwise the block covers the whole gap, which goes.
    }
    std::swap(gaps, next);
  }
  // Without a plot edge the unbounded gap always stays: its open end lies
  // beyond any block.
  if (gaps.empty()) return false;
  c.y = c.above ? gaps.back().bottom - hgt : gaps.front().top;
  return true;
}

std::shared_ptr<Formula> CandleStickPatternManager::HitTest(PointF point) {
  for (int col = drawnFirst_; col < drawnEnd_ && col < static_cast<int>(columns_.size()); ++col) {
    for (const PatternObj& mark : columns_[static_cast<std::size_t>(col)].marks) {
      const RectF& r = mark.rect;
      if (r.X <= point.X && point.X < r.X + r.Width && r.Y <= point.Y && point.Y < r.Y + r.Height) {
        hit_ = std::make_shared<PatternObj>(mark);
        const auto owner = owners_.find(mark.name);
        if (owner != owners_.end()) return owner->second;
      }
    }
  }
  hit_.reset();
  return nullptr;
}

void CandleStickPatternManager::DrawHighlight(PanePainter& painter, const ChartTheme& theme,
                                              const FormulaPanel& main) {
  if (!hit_ || theme.Fonts.empty() || !theme.Fonts.front()) return;
  int first = 0, count = 0;
  if (!VisiblePoints(main, first, count) || count <= 0) return;
  const int last = hit_->barIndex - first;
  const int start = last - hit_->barCount + 1;
  if (start < 0) return;
  const std::size_t points = std::min(lows_.size(), highs_.size());
  float left = FLT_MAX, top = FLT_MAX, bottom = -FLT_MAX;
  for (int k = start; k <= last && static_cast<std::size_t>(k) < points; ++k) {
    const PointF lo = lows_[static_cast<std::size_t>(k)], hi = highs_[static_cast<std::size_t>(k)];
    if (!valid(lo) || !valid(hi)) continue;
    left = std::min(left, lo.X);
    top = std::min(top, hi.Y);
    bottom = std::max(bottom, lo.Y);
  }
  if (left == FLT_MAX) return;
  const float u10 = mark_unit(theme) * 10;
  // One bar's step on the pane's own time axis.
  const float step =
      count > 1 ? main.IndexToX(first + 1) - main.IndexToX(first) : main.GetPlotRect().Width;
  kit::Canvas& canvas = painter.Canvas();
  canvas.Clip(to_pixel(main.GetPlotRect()));
  canvas.SetPen(argb_to_colour(framing_color(theme)), 1);
  canvas.SetNoBrush();
  // On a dense chart a bar is a pixel or two: the frame stays as wide as a
  // label's pointer, so that it shows beside the crosshair.
  const float bars = step * static_cast<float>(hit_->barCount);
  const float width = std::max(bars, u10);
  const float centre = left - step / 2 + bars / 2;
  canvas.Rectangle(to_pixel(RectF{centre - width / 2, top - u10, width, bottom - top + 2 * u10}));
  canvas.ResetClip();
}

void CandleStickPatternManager::Serialize(kit::PropExchange& px, int /*mode*/) {
  const auto section = px.GetSection(kSection);
  section->Exchange("Enable", enabled_, false);
  kit::PropEnumerator items = section->GetEnumerator("Formula");
  if (px.IsStoring()) {
    // The defaults are stored as no list, so a chart follows them as they
    // change; an earlier list is emptied, not left behind.
    const bool defaults = SamePatternList(patterns_, GetDefaultPatterns());
    const std::size_t n = defaults ? 0 : patterns_.size();
    items.Begin(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::string name = patterns_[i]->GetDescription();
      items.Item(i)->Exchange("Name", name);
    }
  } else {
    patterns_.clear();
    const std::size_t n = items.Begin();
    for (std::size_t i = 0; i < n; ++i) {
      std::string name;
      items.Item(i)->Exchange("Name", name);
      if (name.empty()) continue;
      if (auto formula = make_pattern(name)) patterns_.push_back(std::move(formula));
    }
  }
  const CandlePatternColors defaults;
  exchange_color(px, "BullColor", colors_.Bull, defaults.Bull);
  exchange_color(px, "BearColor", colors_.Bear, defaults.Bear);
  exchange_color(px, "IndecisionColor", colors_.Indecision, defaults.Indecision);
}
