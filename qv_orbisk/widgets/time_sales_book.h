// What the time and sales list decides, without a window: the trades it
// shows (newest first, the sub-trades of a trade as its children with their
// own running totals), its buy and sell bookkeeping, the tints of its cells,
// the texts and boxes of its two summary bars, the threshold captions of its
// "Mark..." menu and when the statistic bar asks its query again. The window
// (ui/time_sales_list_ctrl.h) draws what this decides.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"

namespace widget {

class TimeSalesBook {
 public:
  // Item indices of the trade rows.
  enum Item { kTime = 0, kDate = 1, kType = 2, kPrice = 3, kVolume = 4, kTotal = 5 };
  static constexpr int kItemCount = 6;
  static constexpr int kDefaultThreshold = 1000;
  // The thresholds of the four "Mark..." entries (commands 39346 to 39349).
  static constexpr int kMarkThresholds[4] = {20, 50, 100, 500};
  // A trade at most this many seconds old counts as recent.
  static constexpr std::int64_t kRecentSeconds = 19;
  static constexpr int kStatisticRetries = 10;
  // The notification kinds of the data cache.
  enum Kind { kBatch = 0, kUpdated = 1, kDeleted = 2, kComplete = 3 };
  using Trades = std::deque<data_module::TimeSalesRecord>;

  // The six columns, Date first (hidden), then Time, Type, Price, Vol, Total.
  static void AddColumns(ReportCtrlBase& grid);

  // The instrument followed: its market, shares per volume unit (below 1
  // counts as 1) and display decimals.
  void SetInstrument(int market, int volume_unit, int price_decimals, int volume_decimals);
  int market() const { return market_; }
  int volume_unit() const { return volume_unit_; }
  int price_decimals() const { return price_decimals_; }

  // A delivery of the data cache: a complete set empties `rows` first and
  // keeps only the last four trades of a Hong Kong set; a batch adds its
  // trades on top, the newest first. Updates and deletions change nothing.
  // Returns whether rows were added or removed.
  bool OnData(Trades::const_iterator first, Trades::const_iterator last, int kind,
              ReportRecordBackend& rows);
  // Empties the bookkeeping of the trades shown (not the running total or
  // the statistic values).
  void Reset();

  // The tint of a cell (record position, item, child index or -1) at `now`
  // (the market's time): significant or recent trades their row colour, the
  // price cell by the trade's direction against the trade below it.
  void ItemMetrics(ReportRecordBackend& rows, int record, int item, int child, std::int64_t now,
                   ReportItemMetrics& metrics) const;

  // --- the bookkeeping ---
  double buy_volume() const { return buy_; }
  double sell_volume() const { return sell_; }
  double average_price() const { return average_; }
  double cumulative_volume() const { return cumulative_; }
  bool has_sub_trades() const { return has_sub_trades_; }
  void clear_sub_trades() { has_sub_trades_ = false; }

  // --- the threshold and its menu ---
  int threshold() const { return threshold_; }
  void set_threshold(int threshold) { threshold_ = threshold < 0 ? 0 : threshold; }
  // "Greater Than 20 Shares", or with a volume unit of 1000 "Greater Than
  // 20 (x 1000) Shares".
  static std::string MarkCaption(int threshold, int volume_unit);
  // The entry (0..3) whose threshold is the current one, -1 for none.
  int CheckedMark() const;
  // What the "Greater Than" box starts with: "1000" while an entry is
  // checked, else the threshold.
  std::string ThresholdEditText() const;
  // A typed threshold: a whole number (a negative one counts as 0, a huge
  // one as the largest); nothing for any other text.
  static std::optional<int> ParseThreshold(const std::string& text);
  static constexpr const char* kThresholdNote = "Type a whole number of shares.";

  // --- the bars below the rows ---
  struct Box {
    std::string text;
    int width = 0;
    int text_color = 1;  // appearance colour entries
    int background_color = 2;
  };
  // Buy box, sell box, average box; the first two split what the average
  // text and the least text width leave by the buy and sell shares.
  std::vector<Box> TradeSummaryBoxes(int bar_width,
                                     const std::function<int(const std::string&)>& text_width,
                                     int least_text_width, bool coloured_backgrounds) const;
  // Change box, high box, low box.
  std::vector<Box> StatisticBoxes(int bar_width,
                                  const std::function<int(const std::string&)>& text_width,
                                  int least_text_width) const;
  // Field 82 the session high, 83 the low, 70 the change, 47 the reference
  // price; other fields are not the bar's.
  void SetStatisticField(int field, double value);
  double change() const { return change_; }
  double session_high() const { return high_; }
  double session_low() const { return low_; }
  double reference_price() const { return reference_; }
  // Whether the statistic query is to be asked again because change, high
  // and low are still zero; counts the retry (at most 10 in the list's
  // life).
  bool TakeStatisticRetry();
  int statistic_retries() const { return retries_; }

 private:
  std::unique_ptr<ReportRecord> MakeRecord(std::int64_t time, std::int64_t type, double price,
                                           double volume, double total) const;
  static double ItemDouble(const ReportRecord& record, int item);

  int threshold_ = kDefaultThreshold;
  double buy_ = 0;
  double sell_ = 0;
  double average_ = 0;
  double cumulative_ = 0;
  double change_ = 0;
  double high_ = 0;
  double low_ = 0;
  double reference_ = 0;
  int volume_unit_ = 1;
  int market_ = 0;
  int volume_decimals_ = -1;
  int price_decimals_ = 3;
  bool has_sub_trades_ = false;
  int retries_ = 0;
  std::vector<std::unique_ptr<ReportRecord>> batch_;  // kept for its storage
};

}  // namespace widget
