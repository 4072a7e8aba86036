/*
 * Holds the arithmetic behind the analytic charts, apart from any drawing: layout, axis steps,
 * label choice and pie geometry, with the wording of the insights pane. Trades are tallied by
 * value band, either into buy and sell buckets or into rows by price. Both tallies keep their
 * trades, so new thresholds can recount them from the start. Band colours and default thresholds
 * come from a settings source that the program may replace.
 */
#include "qv_orbisk/widgets/analytic_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qv_orbisk/common/number_format.h"

namespace widget {

// Below either limit the title and label strips shrink to nothing and the plot takes their space.
bool has_room_for_labels(const ChartRect& client) {
  return client.height() >= 85 && client.width() >= 100;
}

// Cuts the inner area into title, plot and label strips that share their edges. A client of
// 0,0,400,300 with no title and 40 pixels for y labels gives a plot of 45,3,380,282, with the x
// labels below it down to 297 and the y labels from 5 to 45.
BasicChartLayout layout_basic_chart(const ChartRect& client, bool has_title, int y_label_width,
                                    int inner_right) {
  BasicChartLayout l;
  const bool room = has_room_for_labels(client);
  // A negative inner_right asks for the default margin of 20 pixels.
  l.inner = {client.left + 5, client.top + 3, inner_right >= 0 ? inner_right : client.right - 20,
             client.bottom - 3};
  l.title = {l.inner.left, l.inner.top, l.inner.right, l.inner.top};
  // The title strip grows with the chart, and a small chart's (a pane beside
  // a chart) stays high enough that its text reads.
  if (has_title && room)
    l.title.bottom = l.inner.top + std::max(kLeastTitleHeight, 7 * l.inner.height() / 100);
  l.body = {l.inner.left, l.title.bottom, l.inner.right, l.inner.bottom};
  const int plot_bottom = room ? l.body.bottom - 15 : l.body.bottom;
  const int plot_left = room ? l.body.left + y_label_width : l.body.left;
  l.plot = {plot_left, l.title.bottom, l.body.right, plot_bottom};
  l.x_labels = {plot_left, plot_bottom, l.body.right, l.body.bottom};
  l.y_labels = {l.body.left, l.title.bottom, plot_left, plot_bottom};
  return l;
}

// Starts with a step above the maximum and refines it while the labels still have twice their
// width each. For a maximum of 350, a strip of 200 and labels of 20 the step goes 1000, 500, 200,
// 100, 50, which gives 7 intervals and an axis end of 350.
double compute_value_axis(double maximum, double strip_width, double label_width, int& intervals) {
  // Written as a negated test so that NaN is caught along with zero and negative values.
  if (!(maximum > 0) || !std::isfinite(maximum)) {
    intervals = 1;
    return 1.0;
  }
  double step = std::pow(10.0, std::floor(std::log10(maximum)) + 1);
  // Dividing by these in turn keeps the steps round: 10, 5, 2, 1 within each decade.
  static constexpr double kDivisors[] = {2, 2.5, 2};
  // A label never narrower than one pixel, so that the walk ends.
  const double cx = std::max(label_width, 1.0);
  for (int i = 0; strip_width > (maximum / step) * cx * 2 && i < 400; ++i) step /= kDivisors[i % 3];
  // The small allowance keeps a rounding error in an exact quotient from adding an empty interval.
  intervals = std::max(1, static_cast<int>(std::ceil(maximum / step - 1e-6)));
  return intervals * step;
}

// Each position is computed from the start and cut only at the end, so errors do not add up: 10
// pixels in 4 intervals give 0, 2, 5, 7, 10.
int x_label_position(int strip_left, int plot_width, int intervals, int i) {
  const double step = static_cast<double>(plot_width) / std::max(intervals, 1);
  return strip_left + static_cast<int>(i * step);
}

// Takes labels from left to right and skips one that would come within 10 pixels of the last one
// kept. Five labels 30 wide over 100 pixels keep 0, 2 and 4. There must be one width per tick,
// which is one more than the intervals; otherwise nothing is shown.
std::vector<int> visible_x_labels(int strip_left, int plot_width, int intervals,
                                  const std::vector<int>& widths) {
  std::vector<int> shown;
  if (widths.empty() || intervals < 1 || static_cast<int>(widths.size()) != intervals + 1)
    return shown;
  int last_right = 0;
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
    const int x = x_label_position(strip_left, plot_width, intervals, i);
    const int left = x - widths[i] / 2;
    if (!shown.empty() && left <= last_right + 10) continue;
    shown.push_back(i);
    last_right = x + widths[i] / 2;
  }
  return shown;
}

// Splits the day into four parts, 0 to 3. Each limit belongs to the earlier part: 11:00:00 gives 0
// and 11:00:01 gives 1.
int day_half_of(std::int64_t market_time) {
  std::int64_t second = market_time % 86400;
  // The remainder of a negative time is negative in C++; adding a day turns -1 into 86399.
  if (second < 0) second += 86400;
  if (second < 11 * 3600 + 1) return 0;
  if (second < 13 * 3600 + 1) return 1;
  if (second < 15 * 3600 + 1) return 2;
  return 3;
}

// Cuts instead of rounding: 1999 becomes "1K" and 1500000 becomes "1M".
std::string format_threshold_caption(double value) {
  char text[32];
  if (value >= 1000000)
    std::snprintf(text, sizeof text, "%dM", static_cast<int>(value / 1000000));
  else if (value >= 1000)
    std::snprintf(text, sizeof text, "%dK", static_cast<int>(value / 1000));
  else
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

// The thresholds must ascend. A value equal to one belongs to the band above it, so 15000 against
// 15000, 50000, 150000 is band 1.
int value_band_of(double value, const std::array<double, 3>& t) {
  if (value < t[0]) return 0;
  if (value < t[1]) return 1;
  if (value < t[2]) return 2;
  return 3;
}

namespace {

// The captions stand in the order of value_band_of's results, so a band number indexes both.
std::array<std::string, 4> captions_of(const std::array<double, 3>& t) {
  const std::string a = format_threshold_caption(t[0]), b = format_threshold_caption(t[1]),
                    c = format_threshold_caption(t[2]);
  return {"<" + a, a + "~" + b, b + "~" + c, ">" + c};
}

// Any count other than three is refused and leaves `out` as it was.
bool take_thresholds(const std::vector<double>& values, std::array<double, 3>& out) {
  if (values.size() != 3) return false;
  out = {values[0], values[1], values[2]};
  return true;
}

}  // namespace

// The captions are made from thresholds_, which must therefore be declared before captions_ in the
// class, as members are initialised in that order.
VolumeDistribution::VolumeDistribution() : captions_(captions_of(thresholds_)) { ResetBuckets(); }

bool VolumeDistribution::SetThresholds(const std::vector<double>& values) {
  if (!take_thresholds(values, thresholds_)) return false;
  captions_ = captions_of(thresholds_);
  ResetBuckets();
  // A trade's band depends on the thresholds, so the totals cannot be adjusted in place and are
  // counted again from the stored trades.
  for (const auto& trade : stored_) Accumulate(trade);
  return true;
}

void VolumeDistribution::Clear() {
  stored_.clear();
  ResetBuckets();
}

void VolumeDistribution::ResetBuckets() {
  // Buckets come in pairs, one pair per band: buy up at the even index, sell down at the odd one.
  // Accumulate relies on this order.
  for (std::size_t i = 0; i < buckets_.size(); ++i) buckets_[i] = {i % 2 == 1, 0, {}};
}

// A sell-down trade worth 60000 with thresholds 15000, 50000, 150000 falls in band 2 and so in
// bucket 5. Its volume is added, not its value. Trades of other types change nothing, not even the
// last time.
void VolumeDistribution::Accumulate(const data_module::TimeSalesRecord& trade) {
  if (trade.type != kSellDownTrade && trade.type != kBuyUpTrade) return;
  const int band = value_band_of(trade.value, thresholds_);
  VolDistBucket& bucket = buckets_[2 * band + (trade.type == kSellDownTrade ? 1 : 0)];
  bucket.segments[day_half_of(trade.time)] += trade.volume;
  bucket.total += trade.volume;
  last_time_ = trade.time;
}

double VolumeDistribution::max_total() const {
  double m = 0;
  for (const auto& b : buckets_) m = std::max(m, b.total);
  return m;
}

namespace insights {

namespace {
constexpr int kMarketMY = 1, kMarketMD = 5, kMarketJK = 8;
}

const char* const kDisclaimer =
    "*These insights are purely for educational purposes. You must independently research and "
    "verify any information that you wish to rely upon.";

InsightMetrics metrics_for_size(int width, int height) {
  // The pane's texts grow with its area from their sizes at 394 x 397, and
  // stop shrinking where they would no longer read.
  const double k = std::sqrt(std::max(0.0, static_cast<double>(width) * height) / 156348.0);
  const auto at_least = [k](int size, int least) {
    return std::max(least, static_cast<int>(size * k));
  };
  return {at_least(20, 14), at_least(16, 12), at_least(13, 11), at_least(70, 36)};
}

// Bounds in ascending order: the texts below call t[0] to t[2] retail, and t[2] upward big
// players.
std::array<double, 4> thresholds_for_market(int market) {
  if (market == kMarketJK) return {1000000, 50000000, 150000000, 300000000};
  return {1000, 15000, 50000, 150000};
}

std::string currency_prefix(int market) {
  if (market == kMarketMY || market == kMarketMD) return "RM";
  if (market == kMarketJK) return "Rp";
  return "$";
}

// Whole units only, cut and not rounded: 1500 gives "1K", and an amount under 1000 gives "0K".
std::string format_amount(double amount) {
  const auto a = static_cast<std::int64_t>(amount);
  if (a >= 1000000000) return std::to_string(a / 1000000000) + "B";
  if (a < 1000000) return std::to_string(a / 1000) + "K";
  return std::to_string(a / 1000000) + "M";
}

std::string sentiment_text(int code) {
  switch (code) {
    case 1:
      return "Positive market sentiment. The buy up (BU) volume is greater than 150% of the sell "
             "down (SD) volume.";
    case 2:
      return "Neutral market sentiment. The buy up (BU) volume falls between 50% to 150% of the "
             "sell down (SD) volume.";
    case 3:
      return "Negative market sentiment. The sell down (SD) volume is greater than 150% of the buy "
             "up (BU) volume.";
    default:
      return "There are not enough meaningful transactions for the day.";
  }
}

// The short form of sentiment_text; the two must keep the same meaning for each code.
std::string sentiment_headline(int code) {
  switch (code) {
    case 1: return "Positive market sentiment.";
    case 2: return "Neutral market sentiment.";
    case 3: return "Negative market sentiment.";
    default: return "There are not enough meaningful transactions for the day.";
  }
}

std::string big_player_text(int market, const std::array<double, 4>& t) {
  const std::string p = currency_prefix(market);
  return "Big players are Institutional Investors / Asset Management firms / High Networth "
         "Individuals with per transaction value more than " +
         p + format_amount(t[3]) + " and between " + p + format_amount(t[2]) + " - " + p +
         format_amount(t[3]) + ".";
}

std::string retail_text(int market, const std::array<double, 4>& t) {
  const std::string p = currency_prefix(market);
  return "Retail investors are investors with per transaction value between " + p +
         format_amount(t[1]) + " - " + p + format_amount(t[2]) + " and between " + p +
         format_amount(t[0]) + " - " + p + format_amount(t[1]) + ".";
}

}  // namespace insights

// Adding half before the cast rounds to the nearest key, away from zero for both signs: 1.235 at
// scale 1000 gives 1235. Whole keys let equal prices meet in one row despite floating-point noise.
std::int32_t price_key_of(double price, double scale) {
  return static_cast<std::int32_t>(price > 0 ? price * scale + 0.5 : price * scale - 0.5);
}

bool TsmRows::SetThresholds(const std::vector<double>& values) {
  if (!take_thresholds(values, thresholds_)) return false;
  rows_.clear();
  for (const auto& trade : stored_) Accumulate(trade);
  return true;
}

void TsmRows::SetAscending(bool ascending) {
  // Without this check, setting the same order twice would reverse the rows and break the search.
  if (ascending == ascending_) return;
  ascending_ = ascending;
  // Reversing a strictly ordered list gives the other order.
  std::reverse(rows_.begin(), rows_.end());
}

void TsmRows::Clear() {
  rows_.clear();
  stored_.clear();
}

// The comparison must follow the direction of the list. The result is the key's row or the place
// to insert it, which is the row count when it belongs at the end.
std::size_t TsmRows::lower_bound(std::int32_t key) const {
  auto it = ascending_ ? std::lower_bound(rows_.begin(), rows_.end(), key,
                                          [](const TsmPriceRow& r, std::int32_t k) { return r.key < k; })
                       : std::lower_bound(rows_.begin(), rows_.end(), key,
                                          [](const TsmPriceRow& r, std::int32_t k) { return r.key > k; });
  return static_cast<std::size_t>(it - rows_.begin());
}

void TsmRows::Accumulate(const data_module::TimeSalesRecord& trade) {
  // A trade without a price has no row: it would show as a "0.000" price.
  if ((trade.type != kSellDownTrade && trade.type != kBuyUpTrade) || !trade.priced()) return;
  const std::int32_t key = price_key_of(trade.price, scale_);
  const std::size_t at = lower_bound(key);
  // Inserting at the found place keeps the keys unique and in order, which the next search depends
  // on.
  if (at == rows_.size() || rows_[at].key != key) {
    TsmPriceRow row;
    row.key = key;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
  }
  // Taken only after the insertion, which may move the rows in memory.
  TsmPriceRow& row = rows_[at];
  const int band = value_band_of(trade.value, thresholds_);
  (trade.type == kSellDownTrade ? row.sell_down : row.buy_up)[band] += trade.volume;
}

// The longest single side of any row, not the sum of buy and sell; 0 without rows.
double TsmRows::max_total() const {
  double m = 0;
  for (const auto& r : rows_) m = std::max({m, r.buy_total(), r.sell_total()});
  return m;
}

// Brings an angle into one turn: -90 becomes 270 and 450 becomes 90.
double fold_angle(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  return a;
}

// Zero degrees is at the top and angles run clockwise, hence the sine for x and the subtracted
// cosine for y, which grows downwards. In a 100 by 100 square at the origin, 90 degrees gives
// 100,50, or 80,50 on the inner circle. The radius comes from the height alone, so the rectangle
// should be square.
PiePoint point_on_circle(const ChartRect& pie, double degrees, bool inner) {
  const double a = fold_angle(degrees) * 3.1415926535 / 180;
  double r = pie.height() * 0.5;
  if (inner) r = r * 3 / 5;
  return {static_cast<int>((pie.left + pie.right) * 0.5 + std::sin(a) * r + 0.5),
          static_cast<int>((pie.top + pie.bottom) * 0.5 - std::cos(a) * r + 0.5)};
}

// The largest square below twice the title height, centred across and resting on the bottom. A
// client of 0,0,300,200 with a title of 20 gives 70,40,230,200.
ChartRect pie_rect(const ChartRect& client, int title_height) {
  ChartRect r = client;
  if (title_height > 0) r.top += 2 * title_height;
  const int s = std::max(0, std::min(r.height(), r.width()));
  const int left = client.left + (client.width() - s) / 2;
  return {left, client.bottom - s, left + s, client.bottom};
}

namespace {

// Stands in until the program sets a source. Its values are fixed, so there is no change to tell
// listeners of and attaching does nothing.
class DefaultVolumeSettings : public VolumeSettingsSource {
 public:
  std::vector<double> Thresholds(const std::string&) const override { return {15000, 50000, 150000}; }
  std::uint32_t HalfColor(int half) const override {
    static constexpr std::uint32_t kColors[] = {0x00B48246, 0x0071B33C, 0x0000A5FF, 0x008B008B};
    return kColors[std::clamp(half, 0, 3)];
  }
  std::uint32_t BandColor(int band) const override { return HalfColor(band); }
  void Attach(CColorPickerListener*) override {}
  void Detach(CColorPickerListener*) override {}
};

VolumeSettingsSource* g_volume_settings = nullptr;

}  // namespace

// The pointer is kept, not owned: the source must outlive its use here, or be replaced by null
// first, which brings the defaults back.
void SetVolumeSettingsSource(VolumeSettingsSource* source) { g_volume_settings = source; }

VolumeSettingsSource& GetVolumeSettingsSource() {
  static DefaultVolumeSettings defaults;
  return g_volume_settings ? *g_volume_settings : defaults;
}

}  // namespace widget
