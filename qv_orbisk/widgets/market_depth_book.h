// What the market depth list decides, without a window: the levels of the
// last book with the time and size of each side's last change, the rows of
// both layouts (one row per level, or one row per price falling from the
// top with market orders above and below), the totals and statistics its
// three bars show, the boxes of those bars, the level menu, the tint of a
// cell and the order a click on a cell asks for. The window
// (ui/market_depth_list_ctrl.h) draws what this decides.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace widget {

class MarketDepthBook {
 public:
  enum Item {
    kLevel = 0,
    kBidLevel = 1,
    kBuyBar = 2,
    kBuyVol = 3,
    kBuyPrice = 4,
    kPrice = 5,
    kSellPrice = 6,
    kSellVol = 7,
    kSellBar = 8,
    kAskLevel = 9,
    kBidOrders = 10,
    kAskOrders = 11,
  };
  static constexpr int kColumnCount = 12;
  static constexpr double kMarketOrderPrice = ::widget::kMarketOrderPrice;
  static constexpr double kNoPrice = kNoPriceMarker;
  // A changed size stays lit this many seconds.
  static constexpr std::int64_t kLitSeconds = 2;
  // The level choices of the menu, commands 19338 on.
  static constexpr int kLevelChoices[7] = {1, 3, 5, 8, 10, 15, 20};
  static constexpr int kFirstLevelCommand = 19338;

  struct Level {
    data_module::MarketDepthRecord record;
    std::int64_t bid_change_time = 0;
    std::int64_t ask_change_time = 0;
    double previous_bid_size = 0;
    double previous_ask_size = 0;
  };
  using Records = std::deque<data_module::MarketDepthRecord>;
  using Row = ReportDataModel::Row;

  // The columns of a layout, with their visibility and whether the header
  // menu and chooser list them.
  static void AddColumns(ReportCtrlBase& grid, bool compact, bool show_change, int price_decimals,
                         int volume_decimals);

  // The instrument followed. Market-order rows are for markets 0 and 1.
  void SetInstrument(int market, int price_decimals, int volume_decimals);
  int market() const { return market_; }
  int price_decimals() const { return price_decimals_; }
  int volume_decimals() const { return volume_decimals_; }
  bool market_order_rows() const { return market_order_rows_; }

  // A complete book at `now` (whole seconds): replaces the levels, keeping
  // each side's last change made at an unchanged price. Records with a
  // level outside the book are left out.
  void OnBook(Records::const_iterator first, Records::const_iterator last, std::int64_t now);
  // Empties the book (the totals too).
  void Clear();
  const std::vector<Level>& levels() const { return levels_; }

  // The rows of the layout from the levels shown; recomputes the totals.
  void Rebuild(std::vector<Row>& rows);
  bool compact() const { return compact_; }
  void set_compact(bool compact) { compact_ = compact; }
  int max_depth() const { return max_depth_; }
  void set_max_depth(int depth) { max_depth_ = depth < 1 ? 1 : depth; }

  double bid_volume() const { return bid_volume_; }
  double ask_volume() const { return ask_volume_; }
  double bid_value() const { return bid_value_; }
  double ask_value() const { return ask_value_; }

  // --- statistics of the day ---
  // The fields of the statistic query (plain or six-decimal market-5 ones);
  // a pre-session volume is divided by the volume unit.
  void SetStatisticField(int field, double value, int volume_unit);
  // Every statistic back to 0, as for an instrument whose values have not
  // come yet.
  void ResetStatistics();
  double pre_session_price() const { return pre_session_price_; }
  double pre_session_volume() const { return pre_session_volume_; }
  double trade_price() const { return trade_price_; }
  double previous_close() const { return previous_close_; }
  double change() const { return change_; }
  double session_high() const { return high_; }
  double session_low() const { return low_; }

  // --- the bars below the rows ---
  struct Box {
    std::string text;
    int width = 0;
    int text_color = 1;  // appearance colour entries
    int background_color = 2;
  };
  // Pre-session box (only with a pre-session price), ratio box, difference
  // box; none for an empty book.
  std::vector<Box> SummaryBoxes(int bar_width, bool side_backgrounds) const;
  // Bid volume, bid average, ask average, ask volume.
  std::vector<Box> DepthStatisticBoxes(int bar_width, bool side_backgrounds) const;
  // Change (just wide enough for its text plus `padding`), high, low.
  std::vector<Box> TradeStatisticBoxes(int bar_width,
                                       const std::function<int(const std::string&)>& text_width,
                                       int padding) const;

  // --- the level menu ---
  struct LevelChoice {
    int command;
    int levels;
    bool checked;
  };
  // The choices up to what the user may see (`allowed`); none when at most
  // 3 are allowed.
  std::vector<LevelChoice> LevelChoices(int allowed) const;
  static std::string LevelCaption(int levels);

  // --- cells ---
  // The tint of a cell of `row` at `now`.
  void ItemMetrics(const Row& row, int item, std::int64_t now, ReportItemMetrics& metrics,
                   bool side_backgrounds) const;
  struct Order {
    std::string side;
    double price = 0;
    double quantity = 0;
  };
  // The order a click on `item` of `row` starts; none for cells that start
  // none.
  std::optional<Order> OrderFromCell(const Row& row, int item) const;

 private:
  void AddToTotals(bool bid, double price, double size, double& largest);

  std::vector<Level> levels_;
  std::vector<Level> previous_;  // kept for its storage
  std::vector<double> prices_;   // likewise
  struct Sizes {
    double bid = 0;
    double ask = 0;
  };
  std::vector<Sizes> row_sizes_;  // likewise
  int market_ = -1;
  int price_decimals_ = 3;
  int volume_decimals_ = -1;
  int max_depth_ = 10;
  bool compact_ = false;
  bool market_order_rows_ = false;
  double bid_volume_ = 0;
  double ask_volume_ = 0;
  double bid_value_ = 0;
  double ask_value_ = 0;
  double pre_session_price_ = 0;
  double pre_session_volume_ = 0;
  double trade_price_ = 0;
  double previous_close_ = 0;
  double change_ = 0;
  double high_ = 0;
  double low_ = 0;
};

}  // namespace widget
