// The news and transaction markers of a chart's price pane: per news source
// (or transaction kind) one band of small shapes over the bars that have
// items, in the source's colour; pointing at a shape opens a pop-out list of
// that bar's items. The markers read the chart's data provider, draw on the
// kit's canvas and leave the pop-out's window to a view the chart's windows
// give (marker_pop_out_views). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/window/chart_window_extras.h"

namespace data_module {
struct Transaction;
}

// One row of a pop-out list: the date and the text.
struct MarkerPopOutRow {
  std::string when;
  std::string text;
};

struct MarkerPopOutContent {
  std::vector<MarkerPopOutRow> rows;
  // The colour of the first column: that of the first item's source or kind.
  ArgbColor firstColor = 0xFF000000;
};

// The window of a pop-out list, a child of the chart's window.
class MarkerPopOutView {
 public:
  virtual ~MarkerPopOutView() = default;
  // Fills the list and shows it at the chart point (placed by
  // place_pop_out).
  virtual void Show(const MarkerPopOutContent& content, PointF point, const ChartTheme& theme) = 0;
  // Moves the list shown to another point without filling it again.
  virtual void Move(PointF point) = 0;
  virtual void Hide() = 0;
  // Told of a left click on row i.
  virtual void SetClickHandler(std::function<void(std::size_t row)> handler) = 0;
};

// How the markers make their pop-out's view, once per chart on first use;
// empty (the default): markers show no pop-out.
using MarkerPopOutFactory = std::function<std::unique_ptr<MarkerPopOutView>(ChartWindow& chart)>;
MarkerPopOutFactory& marker_pop_out_views();

// Where a pop-out of that size opens at the chart point: right of it, or to
// its left when it would reach the chart's right edge, never left of the
// chart; never wider than the chart.
RectF place_pop_out(PointF point, SizeF size, float chartWidth);

// The pop-out rows of a bar's news (at most five, titles cut to 100
// characters with "...", "%d %b" dates).
MarkerPopOutContent news_pop_out(const std::vector<DataProvider::NewsItemPtr>& items,
                                 const std::map<std::string, ArgbColor>& colors);
// The kind text of a transaction ("Buy=$1.230, Shares:1,000.000", ...).
std::string transaction_kind_text(const data_module::Transaction& t);
// The pop-out rows of a bar's transactions (at most five, "%d %b %H:%M"
// dates, the watchlist's name by `watchlistName`).
MarkerPopOutContent transaction_pop_out(
    const std::vector<DataProvider::TransactionPtr>& items, const std::map<int, ArgbColor>& colors,
    const std::function<std::string(std::int64_t)>& watchlistName);

// What both kinds of markers share: the bands by key, their colours, the
// hidden keys, the drawn markers' rectangles for the hit test, and the
// pop-out.
template <typename Key, typename ItemPtr>
class MarkerBands : public ChartEventMarkers {
 public:
  using Items = std::vector<ItemPtr>;
  struct Band {
    Key key;
    ArgbColor color = 0xFF000000;
    // Entry i: the items of bar i.
    std::vector<Items> bars;
  };
  // A marker drawn in the last drawing: where, and whose items.
  struct Placed {
    RectF rect;
    const Items* items = nullptr;
  };

  explicit MarkerBands(ChartWindow& chart) : chart_(chart) {}

  bool IsShown() const override { return shown_; }
  // Switched off, the markers take their pop-out with them: the chart no
  // longer hit-tests them, so nothing else would hide it.
  void Show(bool on) override {
    shown_ = on;
    if (!on) ShowPopOut({}, {}, ChartTheme());
  }
  ChartMarkerHits HitTest(PointF point) const override;
  void ShowPopOut(const ChartMarkerHits& markers, PointF point, const ChartTheme& theme) override;

  const std::vector<Band>& Bands() const { return *bands_; }
  const std::vector<Placed>& Drawn() const { return placed_; }
  // The colour a key was given; black for a key that has none.
  ArgbColor ColorOf(const Key& key) const {
    const auto it = colors_.find(key);
    return it == colors_.end() ? 0xFF000000 : it->second;
  }

 protected:
  // Rebuilds the bands from the provider's buckets: hidden keys left out,
  // each colour by the key's place among all keys.
  void Rebuild(std::map<Key, std::vector<Items>> buckets, std::size_t barCount,
               const std::vector<ArgbColor>& palette, const std::vector<Key>& hidden);
  virtual MarkerPopOutContent PopOutOf(const Items& items) const = 0;
  virtual void OnRowClicked(const Items& /*items*/, std::size_t /*row*/) {}

  ChartWindow& chart_;
  bool shown_ = false;
  std::map<Key, ArgbColor> colors_;
  // Shared with the hits handed out, which stay valid past a rebuild.
  std::shared_ptr<std::vector<Band>> bands_ = std::make_shared<std::vector<Band>>();
  std::vector<Placed> placed_;

 private:
  std::unique_ptr<MarkerPopOutView> view_;
  // The items the pop-out shows, kept alive with their bands.
  ChartMarkerHits shownHits_;
};

class ChartNewsMarkers : public MarkerBands<std::string, DataProvider::NewsItemPtr> {
 public:
  static constexpr const char* kInsiderTrades = "Insider Trades";
  // The marker size in pixels before scaling for the screen.
  static constexpr float kMarkerSize = 4;

  explicit ChartNewsMarkers(ChartWindow& chart) : MarkerBands(chart) {}

  void SetSources(const std::vector<std::string>& sources) override { hidden_ = sources; }
  void SetTypes(const std::vector<int>&) override {}
  ChartMarkerSettings GetSettings() const override;
  void Refresh(const std::shared_ptr<DataProvider>& provider, const ChartTheme& theme) override;
  void DrawMarkers(const FormulaPanel& main, PanePainter& painter,
                   const ChartTheme& theme) override;
  // "News": "Enable" and one "Source" entry (its "Name") per hidden source.
  void Serialize(kit::PropExchange& px, int mode) override;

 private:
  MarkerPopOutContent PopOutOf(const Items& items) const override;
  void OnRowClicked(const Items& items, std::size_t row) override;

  std::vector<std::string> hidden_;
  // Kept from frame to frame.
  std::vector<wxPoint> diamonds_;
};

class ChartTransactionMarkers : public MarkerBands<int, DataProvider::TransactionPtr> {
 public:
  // The name of a watchlist by its id; the channel tree's by default.
  using WatchlistNames = std::function<std::string(std::int64_t id)>;

  explicit ChartTransactionMarkers(ChartWindow& chart, WatchlistNames names = {});

  void SetSources(const std::vector<std::string>&) override {}
  void SetTypes(const std::vector<int>& types) override { hidden_ = types; }
  ChartMarkerSettings GetSettings() const override;
  void Refresh(const std::shared_ptr<DataProvider>& provider, const ChartTheme& theme) override;
  void DrawMarkers(const FormulaPanel& main, PanePainter& painter,
                   const ChartTheme& theme) override;
  // "OrderActivity": "Enable" and one "Source" entry (its "Type") per hidden
  // kind.
  void Serialize(kit::PropExchange& px, int mode) override;

 private:
  MarkerPopOutContent PopOutOf(const Items& items) const override;

  WatchlistNames names_;
  std::vector<int> hidden_;
  std::vector<wxRect> squares_;
};

// The marker size and the first band's top of a theme.
float marker_size(const ChartTheme& theme);
float first_band_top(const ChartTheme& theme);

// Makes the chart windows' pattern marks and news and transaction markers
// these.
void install_chart_markers();
