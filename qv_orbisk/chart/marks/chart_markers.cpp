/*
 * Draws news items and account transactions as small coloured shapes in rows across the top of the
 * price pane, and lists the details of the marker under the pointer in a pop-out. Refresh takes
 * the provider's items, grouped by kind and then by bar, and Rebuild turns them into coloured
 * bands. DrawMarkers lays out the visible bars and records a rectangle for each marker, which
 * HitTest then searches, so hits exist only after a draw that follows the last Refresh. ShowPopOut
 * takes those hits and turns them into rows of text.
 */
#include "qv_orbisk/chart/marks/chart_markers.h"

#include <wx/gdicmn.h>

#include <algorithm>
#include <cmath>

#include "kit/prop_exchange.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/datacache/market_time.h"

namespace {

constexpr std::size_t kMaxRows = 5;
constexpr std::size_t kMaxTitle = 100;
// As many blanks as the hover prefix "- " has characters.
constexpr const char* kRowIndent = "  ";

// The alpha byte is the highest in ArgbColor but the last argument of wxColour: 0xFF102030 becomes
// red 16, green 32, blue 48, alpha 255.
wxColour colour_of(ArgbColor c) {
  return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

// The first `count` characters of UTF-8 text, never half a character.
std::string first_characters(const std::string& text, std::size_t count, bool& cut) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are not counted and no cut
    // can fall on one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The test fires at the start of the character after the last one wanted, so a text of exactly
    // `count` characters stays whole. With a count of 2, "ab" is uncut and "abc" becomes "ab".
    if (characters++ == count) {
      cut = true;
      return text.substr(0, i);
    }
  }
  cut = false;
  return text;
}

// Searching backwards from position 0 tries that one position, so a long text is not scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A news or transaction time (a market time) by a strftime pattern, as every
// market time shows; "-" when it has no calendar reading.
std::string market_time_text(std::int64_t time, const char* pattern) {
  const std::string text = data_module::format_market_time(time, pattern);
  return text.empty() ? "-" : text;
}

}  // namespace

// Returned by reference so that the caller can assign the factory. While it is empty, ShowPopOut
// shows nothing.
MarkerPopOutFactory& marker_pop_out_views() {
  static MarkerPopOutFactory factory;
  return factory;
}

// Puts the list to the right of the point, or to its left if it would reach the chart's right
// edge. With a chart 500 wide and a list 200 wide, a point at 400 gives x = 200. The left edge
// stops at 0, and a list wider than the chart is narrowed to it. The height and y are passed
// through unchanged.
RectF place_pop_out(PointF point, SizeF size, float chartWidth) {
  const float width = std::min(size.Width, std::max(chartWidth, 0.0f));
  float x = point.X;
  if (x + size.Width >= chartWidth) x = std::max(x - size.Width, 0.0f);
  return {x, point.Y, width, size.Height};
}

MarkerPopOutContent news_pop_out(const std::vector<DataProvider::NewsItemPtr>& items,
                                 const std::map<std::string, ArgbColor>& colors) {
  MarkerPopOutContent content;
  for (std::size_t i = 0; i < items.size() && content.rows.size() < kMaxRows; ++i) {
    const ChartNewsItem& item = *items[i];
    bool cut = false;
    // The two blanks of the indent count towards the limit, so a long title keeps 98 characters
    // before the dots.
    std::string text = first_characters(kRowIndent + item.title, kMaxTitle, cut);
    if (cut) text += "...";
    content.rows.push_back({market_time_text(item.time, "%d %b"), std::move(text)});
  }
  if (!items.empty()) {
    const auto it = colors.find(items.front()->type);
    if (it != colors.end()) content.firstColor = it->second;
  }
  return content;
}

// Price and shares appear for buy, sell and added shares; the other known kinds show the remark
// instead. An unknown kind gives an empty text, so its row ends after the colon.
std::string transaction_kind_text(const data_module::Transaction& t) {
  const std::string amounts = format_number(t.price, 3, false, true) + ", Shares:" +
                              format_number(static_cast<double>(t.shares), 3, false, true);
  switch (t.activity_type) {
    case 0:
      return "Buy=$" + amounts;
    case 1:
      return "Sell=$" + amounts;
    case 4:
      return "Add Share=$" + amounts;
    case 3:
      return "Dividend=$" + t.remark;
    case 2:
      return "Bonus Issue=" + t.remark;
    case 5:
      return "Share Split=" + t.remark;
    case 6:
      return "Share Consolidate=" + t.remark;
    default:
      return {};
  }
}

MarkerPopOutContent transaction_pop_out(
    const std::vector<DataProvider::TransactionPtr>& items, const std::map<int, ArgbColor>& colors,
    const std::function<std::string(std::int64_t)>& watchlistName) {
  MarkerPopOutContent content;
  for (std::size_t i = 0; i < items.size() && content.rows.size() < kMaxRows; ++i) {
    const data_module::Transaction& t = *items[i];
    // A zero folder_id or an empty lookup function skips the lookup, and the row then starts with
    // the colon after its indent.
    const std::string name = watchlistName && t.folder_id ? watchlistName(t.folder_id) : "";
    content.rows.push_back({market_time_text(t.time, "%d %b %H:%M"),
                            kRowIndent + name + ": " + transaction_kind_text(t)});
  }
  if (!items.empty()) {
    const auto it = colors.find(items.front()->activity_type);
    if (it != colors.end()) content.firstColor = it->second;
  }
  return content;
}

// The scale is worked out at the first call and kept for the life of the process.
float marker_size(const ChartTheme&) {
  // Whole steps of the screen's scale keep the shapes on whole pixels.
  static const float scale = [] {
    const wxSize ppi = wxGetDisplayPPI();
    // 96 pixels per inch counts as scale 1: 120 gives 1.25 and rounds to 1, 144 gives 1.5 and
    // rounds to 2. Lower or unusable readings fall back to 1.
    return ppi.y > 0 ? std::max(1.0f, std::round(static_cast<float>(ppi.y) / 96.0f)) : 1.0f;
  }();
  return ChartNewsMarkers::kMarkerSize * scale;
}

// Just below the price pane's legend line.
float first_band_top(const ChartTheme& theme) { return theme.RowHeight - 1; }

// ---- the bands both markers share

template <typename Key, typename ItemPtr>
void MarkerBands<Key, ItemPtr>::Rebuild(std::map<Key, std::vector<Items>> buckets,
                                        std::size_t barCount, const std::vector<ArgbColor>& palette,
                                        const std::vector<Key>& hidden) {
  // The hits handed out keep the old bands; these are new.
  auto bands = std::make_shared<std::vector<Band>>();
  bands->reserve(buckets.size());
  std::size_t position = 0;
  for (auto& [key, bars] : buckets) {
    // Hidden keys use up a position too, so hiding one kind does not recolour the rest. With keys
    // A, B and C and B hidden, C still takes palette entry 2.
    const std::size_t p = position++;
    if (std::find(hidden.begin(), hidden.end(), key) != hidden.end()) continue;
    const ArgbColor color = palette.empty() ? 0xFF000000 : palette[p % palette.size()];
    colors_[key] = color;
    // Lists past the last bar are dropped. A shorter vector is left as it is, and DrawMarkers
    // stops at its end.
    if (bars.size() > barCount) bars.resize(barCount);
    bands->push_back({key, color, std::move(bars)});
  }
  bands_ = std::move(bands);
  // These rectangles point into the old bands. If they stayed, HitTest would pair their pointers
  // with ownership of the new bands, and the lists could be freed while still in use.
  placed_.clear();
}

// The hit points at one bar's list but shares ownership of the whole set of bands, so it stays
// valid after a later Rebuild. The right and bottom edges are outside, so a point on the border of
// two touching bands belongs to the lower one. Where rectangles overlap, the one drawn first wins.
template <typename Key, typename ItemPtr>
ChartMarkerHits MarkerBands<Key, ItemPtr>::HitTest(PointF point) const {
  for (const Placed& placed : placed_) {
    const RectF& r = placed.rect;
    if (point.X >= r.X && point.X < r.X + r.Width && point.Y >= r.Y && point.Y < r.Y + r.Height)
      return {std::shared_ptr<const void>(bands_, placed.items)};
  }
  return {};
}

// The hits carry untyped pointers that are cast back to this class's Items, so they must come from
// the HitTest of the same kind of marker.
template <typename Key, typename ItemPtr>
void MarkerBands<Key, ItemPtr>::ShowPopOut(const ChartMarkerHits& markers, PointF point,
                                           const ChartTheme& theme) {
  if (markers.empty()) {
    // Hide is called once on leaving a marker, not for every pointer move over empty space.
    if (view_ && !shownHits_.empty()) view_->Hide();
    shownHits_.clear();
    return;
  }
  if (!view_) {
    const MarkerPopOutFactory& make = marker_pop_out_views();
    if (!make) return;
    view_ = make(chart_);
    if (!view_) return;
    // The handler holds a bare `this`, so the view must not call it after this object is gone.
    view_->SetClickHandler([this](std::size_t row) {
      if (shownHits_.empty()) return;
      // Held while the listeners run: they may move the pointer off it.
      const ChartMarkerHits hits = shownHits_;
      OnRowClicked(*static_cast<const Items*>(hits.front().get()), row);
    });
  }
  // Over the same marker the list only follows the pointer.
  if (!shownHits_.empty() && shownHits_.front().get() == markers.front().get()) {
    // The comparison is by address. After a Refresh the same bar has a new list, and as shownHits_
    // keeps the old one alive the addresses differ, so the content is shown afresh.
    view_->Move(point);
    return;
  }
  shownHits_ = markers;
  view_->Show(PopOutOf(*static_cast<const Items*>(markers.front().get())), point, theme);
}

// ---- news

ChartMarkerSettings ChartNewsMarkers::GetSettings() const {
  ChartMarkerSettings settings;
  settings.Shown = shown_;
  // Sources carries the names that are hidden, not those on display.
  settings.Sources = hidden_;
  return settings;
}

void ChartNewsMarkers::Refresh(const std::shared_ptr<DataProvider>& provider,
                               const ChartTheme& theme) {
  if (!provider) {
    // An empty rebuild still leaves a valid, empty set of bands for DrawMarkers to walk.
    Rebuild({}, 0, theme.MarkerColors, hidden_);
    return;
  }
  Rebuild(provider->GetNews(), provider->BarCount(), theme.MarkerColors, hidden_);
}

void ChartNewsMarkers::DrawMarkers(const FormulaPanel& main, PanePainter& painter,
                                   const ChartTheme& theme) {
  placed_.clear();
  // placed_ is already empty here, so a theme without fonts gives neither shapes nor hits.
  if (theme.Fonts.empty()) return;
  kit::Canvas& canvas = painter.Canvas();
  canvas.Clip(to_pixel(main.GetPlotRect()));
  canvas.SetNoPen();
  const float s = marker_size(theme);
  const int first = std::max(main.GetFirstBar(), 0);
  // Counted from the unclamped first bar: with a first bar of -3 and 10 bars shown, end is 7 and
  // bars 0 to 6 are drawn.
  const int end = main.GetFirstBar() + main.GetBarShown();
  const ArgbColor purchase = theme.InsiderColors.size() > 0 ? theme.InsiderColors[0] : 0xFF000000;
  const ArgbColor sale = theme.InsiderColors.size() > 1 ? theme.InsiderColors[1] : 0xFF000000;
  const ArgbColor buyback = theme.InsiderColors.size() > 2 ? theme.InsiderColors[2] : 0xFF000000;
  float y = first_band_top(theme);
  for (const Band& band : *bands_) {
    const int last = std::min(end, static_cast<int>(band.bars.size()));
    bool placedOne = false;
    diamonds_.clear();
    // Captures y by reference, so it follows the current band. For x = 100, y = 20 and s = 5 the
    // corners before pixel conversion are (100,20), (95,25), (100,30) and (105,25).
    const auto diamond = [&](float x) {
      const wxPoint points[] = {to_pixel(PointF{x, y}), to_pixel(PointF{x - s, y + s}),
                                to_pixel(PointF{x, y + 2 * s}), to_pixel(PointF{x + s, y + s})};
      return std::vector<wxPoint>(std::begin(points), std::end(points));
    };
    for (int i = first; i < last; ++i) {
      const Items& items = band.bars[static_cast<std::size_t>(i)];
      if (items.empty()) continue;
      const float x = main.IndexToX(i);
      // The first item decides for the whole list. Ordinary diamonds are collected and filled
      // together after the loop; insider trades are drawn at once, as their colour varies from bar
      // to bar.
      if (!qv2::equal_ignoring_case(items.front()->type, kInsiderTrades)) {
        const std::vector<wxPoint> d = diamond(x);
        diamonds_.insert(diamonds_.end(), d.begin(), d.end());
      } else {
        bool bought = false, sold = false, buyBack = false;
        for (const auto& item : items) {
          // Unlike the type above, the title prefixes are matched with their case.
          bought |= starts_with(item->title, "Purchase");
          sold |= starts_with(item->title, "Sold");
          buyBack |= starts_with(item->title, "Company Share Buyback");
        }
        // A buyback outranks the rest. Purchases and sales on one bar share a diamond that runs
        // from one colour to the other, purchases alone give a triangle pointing up, and sales
        // alone one pointing down.
        if (buyBack) {
          canvas.SetBrush(colour_of(buyback));
          canvas.Polygon(diamond(x));
        } else if (bought && sold) {
          canvas.SetGradientBrush(to_pixel(PointF{x, y}), to_pixel(PointF{x, y + 2 * s}),
                                  colour_of(purchase), colour_of(sale));
          canvas.Polygon(diamond(x));
        } else if (bought) {
          canvas.SetBrush(colour_of(purchase));
          canvas.Polygon({to_pixel(PointF{x, y}), to_pixel(PointF{x - s, y + 2 * s}),
                          to_pixel(PointF{x + s, y + 2 * s})});
        } else if (sold) {
          canvas.SetBrush(colour_of(sale));
          canvas.Polygon({to_pixel(PointF{x, y + 2 * s}), to_pixel(PointF{x - s, y}),
                          to_pixel(PointF{x + s, y})});
        }
      }
      // Also a marker without a shape answers the pointer.
      placed_.push_back({{x - s, y, 2 * s, 2 * s}, &items});
      placedOne = true;
    }
    if (!diamonds_.empty()) {
      canvas.SetBrush(colour_of(band.color));
      canvas.Polygons(diamonds_, 4);
    }
    // A band with nothing in view takes no row, so the bands below move up and may shift as the
    // chart scrolls.
    if (placedOne) y += 2 * s;
  }
  canvas.ResetClip();
}

void ChartNewsMarkers::Serialize(kit::PropExchange& px, int /*mode*/) {
  const auto section = px.GetSection("News");
  section->Exchange("Enable", shown_, false);
  kit::PropEnumerator sources = section->GetEnumerator("Source");
  if (px.IsStoring()) {
    sources.Begin(hidden_.size());
    for (std::size_t i = 0; i < hidden_.size(); ++i) {
      const auto item = sources.Item(i);
      item->Exchange("Name", hidden_[i]);
      // An entry in the list is what marks a source as hidden; loading takes every Name and does
      // not read this value.
      bool visible = false;
      item->Exchange("Visibility", visible, false);
    }
    return;
  }
  // Loading replaces the list, but the bands keep their old selection until the next Refresh.
  hidden_.clear();
  const std::size_t count = sources.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    sources.Item(i)->Exchange("Name", name);
    hidden_.push_back(std::move(name));
  }
}

MarkerPopOutContent ChartNewsMarkers::PopOutOf(const Items& items) const {
  return news_pop_out(items, colors_);
}

void ChartNewsMarkers::OnRowClicked(const Items& items, std::size_t row) {
  // Rows are built from the first item onwards without skipping, so a row number is also an index
  // into items.
  if (row < items.size()) chart_.OnNewsSelected(items[row]);
}

// ---- transactions

ChartTransactionMarkers::ChartTransactionMarkers(ChartWindow& chart, WatchlistNames names)
    : MarkerBands(chart),
      names_(names ? std::move(names) : WatchlistNames(qv::channels::get_watchlist_name)) {}

ChartMarkerSettings ChartTransactionMarkers::GetSettings() const {
  ChartMarkerSettings settings;
  settings.Shown = shown_;
  settings.Types = hidden_;
  return settings;
}

void ChartTransactionMarkers::Refresh(const std::shared_ptr<DataProvider>& provider,
                                      const ChartTheme& theme) {
  if (!provider) {
    Rebuild({}, 0, theme.MarkerColors, hidden_);
    return;
  }
  Rebuild(provider->GetTransactions(), provider->BarCount(), theme.MarkerColors, hidden_);
}

void ChartTransactionMarkers::DrawMarkers(const FormulaPanel& main, PanePainter& painter,
                                          const ChartTheme& theme) {
  placed_.clear();
  if (theme.Fonts.empty()) return;
  kit::Canvas& canvas = painter.Canvas();
  canvas.Clip(to_pixel(main.GetPlotRect()));
  const float s = marker_size(theme);
  const int first = std::max(main.GetFirstBar(), 0);
  const int end = main.GetFirstBar() + main.GetBarShown();
  float y = first_band_top(theme);
  for (const Band& band : *bands_) {
    const int last = std::min(end, static_cast<int>(band.bars.size()));
    squares_.clear();
    for (int i = first; i < last; ++i) {
      const Items& items = band.bars[static_cast<std::size_t>(i)];
      if (items.empty()) continue;
      // The square is centred on the bar and 1.5 s wide, while rows are 2 s apart. With s = 4 and
      // x = 100 it spans 97 to 103, with a gap of 2 before the next row.
      const RectF square{main.IndexToX(i) - 0.75f * s, y, 1.5f * s, 1.5f * s};
      squares_.push_back(to_pixel(square));
      placed_.push_back({square, &items});
    }
    if (squares_.empty()) continue;
    canvas.FillRects(squares_, colour_of(band.color));
    y += 2 * s;
  }
  canvas.ResetClip();
}

void ChartTransactionMarkers::Serialize(kit::PropExchange& px, int /*mode*/) {
  const auto section = px.GetSection("OrderActivity");
  section->Exchange("Enable", shown_, false);
  kit::PropEnumerator kinds = section->GetEnumerator("Source");
  if (px.IsStoring()) {
    kinds.Begin(hidden_.size());
    for (std::size_t i = 0; i < hidden_.size(); ++i) {
      const auto item = kinds.Item(i);
      item->Exchange("Type", hidden_[i]);
      bool visible = false;
      item->Exchange("Visibility", visible, false);
    }
    return;
  }
  hidden_.clear();
  const std::size_t count = kinds.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    int type = 0;
    kinds.Item(i)->Exchange("Type", type);
    hidden_.push_back(type);
  }
  // Charts saved before these markers existed kept them in "Transaction",
  // the hidden kinds as "Type" entries of a "Value".
  if (section->HasValue("Enable")) return;
  // Reached only if the current section has no "Enable". The hidden kinds found here are added to
  // the list that was cleared above.
  const auto earlier = px.GetSection("Transaction");
  if (!earlier->HasValue("Enable")) return;
  earlier->Exchange("Enable", shown_, false);
  kit::PropEnumerator types = earlier->GetEnumerator("Type");
  const std::size_t earlierCount = types.Begin();
  for (std::size_t i = 0; i < earlierCount; ++i) {
    int type = 0;
    types.Item(i)->Exchange("Value", type);
    hidden_.push_back(type);
  }
}

MarkerPopOutContent ChartTransactionMarkers::PopOutOf(const Items& items) const {
  return transaction_pop_out(items, colors_, names_);
}

// The template's members are defined in this source file, so other files can link only against the
// pairs instantiated here. A new kind of marker needs its own line.
template class MarkerBands<std::string, DataProvider::NewsItemPtr>;
template class MarkerBands<int, DataProvider::TransactionPtr>;

// Each factory returns a new object that the caller owns. Calling this again just assigns
// equivalent factories.
void install_chart_markers() {
  ChartWindowExtraFactories& make = chart_window_extra_factories();
  make.patterns = [] { return std::make_unique<CandleStickPatternManager>(); };
  make.news = [](ChartWindow& chart) { return std::make_unique<ChartNewsMarkers>(chart); };
  make.transactions = [](ChartWindow& chart) {
    return std::make_unique<ChartTransactionMarkers>(chart);
  };
}
