// What the small analytic charts decide, without a window: the value axis of
// the basic chart and its rectangles, which x labels fit, the volume
// distribution's buckets by value band and half of the trading day, the
// market insights' texts, the matrix chart's price rows and the pie's
// geometry. Sizes are device pixels at 96 dpi.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/market_data_records.h"

class CColorPickerListener;

namespace widget {

struct ChartRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ChartRect&) const = default;
};

// The rectangles of a basic chart over its client rectangle.
struct BasicChartLayout {
  ChartRect inner, title, body, plot, x_labels, y_labels;
};

// Label strips need a client at least 85 high and 100 wide.
bool has_room_for_labels(const ChartRect& client);
// `inner_right` replaces the inner rectangle's right edge (client right - 20)
// when not negative; `y_label_width` is the band captions' width.
// The least height of a chart's title strip, in pixels, where there is one.
inline constexpr int kLeastTitleHeight = 13;
BasicChartLayout layout_basic_chart(const ChartRect& client, bool has_title, int y_label_width,
                                    int inner_right = -1);

// The value axis for `maximum`: 1-2-5 steps times powers of ten, going down
// from the power of ten above the maximum while the strip is wider than twice
// the labels (`label_width` each) at that step. The interval count goes to
// `intervals` (at least 1); returns the axis maximum.
double compute_value_axis(double maximum, double strip_width, double label_width, int& intervals);

// The x labels drawn from left to right: none unless there are intervals + 1
// labels; a label is skipped (with its tick) unless it starts more than 10
// pixels right of the last drawn one. `widths` are the labels' text widths;
// label i is centred on strip_left + i * plot_width / intervals.
std::vector<int> visible_x_labels(int strip_left, int plot_width, int intervals,
                                  const std::vector<int>& widths);
// The x of label i's centre.
int x_label_position(int strip_left, int plot_width, int intervals, int i);

// The half of the trading day a trade falls in, by the market's wall-clock
// time the trade times are kept in: 0 up to 11:00:00, 1 up to 13:00:00, 2 up
// to 15:00:00, else 3.
int day_half_of(std::int64_t market_time);

// "15K", "1M", "500": whole thousands from 1,000, whole millions from
// 1,000,000, else the whole number.
std::string format_threshold_caption(double value);

// Which band of trade value: 0 below value1, 1 below value2, 2 below value3,
// else 3.
int value_band_of(double value, const std::array<double, 3>& thresholds);

// The trade types that count: sell-down 1 and buy-up 2.
inline constexpr std::int32_t kSellDownTrade = 1;
inline constexpr std::int32_t kBuyUpTrade = 2;

struct VolDistBucket {
  bool sell_down = false;
  double total = 0;
  std::array<double, 4> segments{};
};

// The eight buckets of the volume distribution: 2b buy-up and 2b + 1
// sell-down for value band b, fed by every trade of the day and rebuilt from
// the stored trades when the thresholds change.
class VolumeDistribution {
 public:
  VolumeDistribution();

  // Takes exactly three thresholds, sets the band captions (bottom band
  // first) and rebuilds; any other count keeps the previous ones (false).
  bool SetThresholds(const std::vector<double>& values);
  const std::array<double, 3>& thresholds() const { return thresholds_; }
  const std::array<std::string, 4>& captions() const { return captions_; }

  // A delivery of the trade feed (kind 0 new, 1 updated, 2 deleted, 3 the
  // complete set); true when at least one record came.
  template <class It>
  bool OnRecords(It first, It last, int kind) {
    if (kind == 1 || kind == 2) return false;
    if (kind == 3) Clear();
    const bool any = first != last;
    Append(first, last);
    return any;
  }
  // Forgets every trade.
  void Clear();

  const std::array<VolDistBucket, 8>& buckets() const { return buckets_; }
  // The largest bucket total, negatives counted as 0.
  double max_total() const;
  std::int64_t last_time() const { return last_time_; }
  std::size_t stored_count() const { return stored_.size(); }
  template <class It>
  void Append(It first, It last) {
    for (; first != last; ++first) {
      stored_.push_back(*first);
      Accumulate(stored_.back());
    }
  }

 private:
  void ResetBuckets();
  void Accumulate(const data_module::TimeSalesRecord& trade);

  std::array<VolDistBucket, 8> buckets_{};
  std::array<double, 3> thresholds_{15000, 50000, 150000};
  std::array<std::string, 4> captions_;
  std::vector<data_module::TimeSalesRecord> stored_;
  std::int64_t last_time_ = 0;
};

// The market insights' words.
namespace insights {
// The insight pane's text heights (section titles, sentences, the closing
// note) and its pictures' width, in pixels, for a pane of that size.
struct InsightMetrics {
  int title = 0;
  int body = 0;
  int note = 0;
  int icon = 0;
};
InsightMetrics metrics_for_size(int width, int height);
std::array<double, 4> thresholds_for_market(int market);
std::string currency_prefix(int market);
std::string format_amount(double amount);
std::string sentiment_text(int code);
std::string sentiment_headline(int code);
std::string big_player_text(int market, const std::array<double, 4>& t);
std::string retail_text(int market, const std::array<double, 4>& t);
extern const char* const kDisclaimer;
}  // namespace insights

struct TsmPriceRow {
  std::int32_t key = 0;
  std::array<double, 4> buy_up{};
  std::array<double, 4> sell_down{};
  double buy_total() const { return buy_up[0] + buy_up[1] + buy_up[2] + buy_up[3]; }
  double sell_total() const { return sell_down[0] + sell_down[1] + sell_down[2] + sell_down[3]; }
};

// The price key: price times the scale, rounded half away from zero.
std::int32_t price_key_of(double price, double scale);

// The matrix chart's rows, one per traded price, kept in the current order:
// a trade at a new price is inserted at its place, found by bisection.
class TsmRows {
 public:
  void SetScale(double scale) { scale_ = scale; }
  double scale() const { return scale_; }
  // Takes exactly three thresholds and rebuilds from the stored trades.
  bool SetThresholds(const std::vector<double>& values);
  // Re-sorts the rows when the order changes.
  void SetAscending(bool ascending);
  bool ascending() const { return ascending_; }
  template <class It>
  bool OnRecords(It first, It last, int kind) {
    if (kind == 1 || kind == 2) return false;
    if (kind == 3) Clear();
    const bool any = first != last;
    Append(first, last);
    return any;
  }
  template <class It>
  void Append(It first, It last) {
    for (; first != last; ++first) {
      stored_.push_back(*first);
      Accumulate(stored_.back());
    }
  }
  void Clear();
  const std::vector<TsmPriceRow>& rows() const { return rows_; }
  double max_total() const;
  // Where a lookup or an insert lands in the current order.
  std::size_t lower_bound(std::int32_t key) const;
  std::size_t stored_count() const { return stored_.size(); }

 private:
  void Accumulate(const data_module::TimeSalesRecord& trade);

  std::vector<TsmPriceRow> rows_;
  std::vector<data_module::TimeSalesRecord> stored_;
  std::array<double, 3> thresholds_{15000, 50000, 150000};
  double scale_ = 1000.0;
  bool ascending_ = true;
};

// The pie's geometry: angle 0 at the top, growing clockwise.
struct PiePoint {
  int x = 0, y = 0;
  bool operator==(const PiePoint&) const = default;
};
double fold_angle(double degrees);
PiePoint point_on_circle(const ChartRect& pie, double degrees, bool inner);
// The pie's square: under twice the title's height when there is a title,
// as large as fits, bottom on the client bottom, centred across.
ChartRect pie_rect(const ChartRect& client, int title_height);
// The percentage goes on a slice only when pie width times sweep passes 2000.
inline bool pie_shows_percentage(int pie_width, double sweep) { return pie_width * sweep > 2000; }
// The top of legend row k for a label font h high.
inline int pie_legend_top(int k, int h) { return (h + 2) * k; }

// Where the charts read the volume-distribution settings: the thresholds of
// an instrument's currency, the colours of the day halves and of the value
// bands, and the listeners told when they change. The program hands its
// settings manager over at start; without one the charts take the default
// thresholds and colours.
class VolumeSettingsSource {
 public:
  virtual ~VolumeSettingsSource() = default;
  virtual std::vector<double> Thresholds(const std::string& code) const = 0;
  virtual std::uint32_t HalfColor(int half) const = 0;  // 0x00BBGGRR
  virtual std::uint32_t BandColor(int band) const = 0;
  virtual void Attach(CColorPickerListener* listener) = 0;
  virtual void Detach(CColorPickerListener* listener) = 0;
};
void SetVolumeSettingsSource(VolumeSettingsSource* source);
// The source set, else one of defaults that tells nobody.
VolumeSettingsSource& GetVolumeSettingsSource();

}  // namespace widget
