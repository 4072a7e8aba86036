/*
 * Keeps an order book by level and turns it into grid rows, summary boxes, cell tints and click
 * orders. OnBook stores the new records along with what changed since the book before; Rebuild
 * then makes the rows in one of two layouts and refills the bid and ask totals. The box methods
 * read those totals, two of them together with the statistics set through SetStatisticField, so
 * they reflect the last Rebuild, not the last OnBook. ItemMetrics looks a row's level number up in
 * the current levels, which means rows have to be rebuilt after a new book before they are tinted.
 */
#include "qv_orbisk/widgets/market_depth_book.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/widgets/depth_items.h"

namespace widget {

namespace {

// Entries of the theme colour table. ItemMetrics resolves them through get_theme_color, while the
// box methods return them as plain numbers, so changing a value here also changes what the boxes
// report.
enum ThemeEntry {
  kText = 1,
  kTextBackground = 2,
  kUp = 5,
  kDown = 6,
  kBuyText = 11,
  kSellText = 12,
  kBuyBackground = 13,
  kSellBackground = 14,
  kRecent = 16,
};

// Sizes as a change#size cell holds them.
double CellSize(const CellValue& value) {
  double change = 0, size = 0;
  // A cell that does not parse counts as size 0.
  if (!parse_volume_change(value, change, size)) return 0;
  return size;
}

std::int64_t CellInt(const CellValue& value) {
  return cell_value_as_int64(value);
}

// `nothing` is the size cell of a side without a level.
void InitRow(MarketDepthBook::Row& row, double price, const CellValue& nothing) {
  // Rebuild reuses rows, so each column is reset first; otherwise a level number or price of the
  // last build would survive in cells the new row does not set. A level number left at 0 means
  // that side has no level in the row.
  row.assign(MarketDepthBook::kColumnCount, CellValue(std::int64_t{0}));
  row[MarketDepthBook::kBuyVol] = nothing;
  row[MarketDepthBook::kSellVol] = nothing;
  // Compact rows are made with price 0 and so hold kNoPrice here; their real prices are in the buy
  // and sell price cells.
  row[MarketDepthBook::kPrice] = is_zero(price) ? MarketDepthBook::kNoPrice : price;
}

}  // namespace

// Both layouts get the same twelve columns, so a row has the same cells in either one and only
// visibility and listing differ.
void MarketDepthBook::AddColumns(ReportCtrlBase& grid, bool compact, bool show_change,
                                 int price_decimals, int volume_decimals) {
  // kHidden starts invisible but stays in the header menu and chooser; kUnlisted is invisible and
  // left out of them as well.
  enum Shown { kShown, kHidden, kUnlisted };
  struct ColumnDef {
    int item;
    const char* caption;
    int width;
    bool sortable;
    Shown compact;
    Shown ladder;
  };
  // Columns are added in this order, which is not the order of the Item numbers: kBidOrders is 10
  // but comes fourth. Cells are found by item, so moving a line here leaves Rebuild untouched.
  static constexpr ColumnDef kColumns[] = {
      {kLevel, "Level", 30, true, kShown, kUnlisted},
      {kBidLevel, "Level", 30, false, kUnlisted, kShown},
      {kBuyBar, "Buy Bar", 50, false, kHidden, kHidden},
      {kBidOrders, "Num of Orders", 50, false, kHidden, kHidden},
      {kBuyVol, "Buy Vol", 75, false, kShown, kShown},
      {kBuyPrice, "Buy Price", 45, false, kShown, kUnlisted},
      {kPrice, "Price", 45, true, kUnlisted, kShown},
      {kSellPrice, "Sell Price", 45, false, kShown, kUnlisted},
      {kSellVol, "Sell Vol", 75, false, kShown, kShown},
      {kAskOrders, "Num of Orders", 50, false, kHidden, kHidden},
      {kSellBar, "Sell Bar", 50, false, kHidden, kHidden},
      {kAskLevel, "Level", 30, false, kUnlisted, kShown},
  };
  for (const ColumnDef& c : kColumns) {
    std::unique_ptr<CDyncReportItem> prototype;
    switch (c.item) {
      case kBuyBar:
      case kSellBar:
        prototype = std::make_unique<CPercentageVolRecordItem>(c.item == kBuyBar);
        break;
      case kBuyVol:
      case kSellVol:
        prototype = std::make_unique<CVolumnChangeItem>(false, show_change, volume_decimals);
        break;
      case kBuyPrice:
      case kPrice:
      case kSellPrice:
        prototype = std::make_unique<CPriceRecordItem>(price_decimals);
        break;
      default:
        prototype = std::make_unique<CBackgroundColorItem<CNumberRecordItem>>();
        break;
    }
    const Shown shown = compact ? c.compact : c.ladder;
    grid.AddColumn(ReportColumn(std::move(prototype), c.item, c.caption, c.width, true, -1,
                                c.sortable, shown == kShown, shown != kUnlisted),
                   kAlignRight, false);
  }
}

// Levels, totals and statistics of the former instrument stay until Clear and ResetStatistics are
// called.
void MarketDepthBook::SetInstrument(int market, int price_decimals, int volume_decimals) {
  market_ = market;
  price_decimals_ = price_decimals;
  volume_decimals_ = volume_decimals;
  // In these markets a zero price with a size at the first level is a market order. Elsewhere
  // Rebuild treats it as a level without a price.
  market_order_rows_ = market == 0 || market == 1;
}

// Statistics and rows already built are not touched. The next OnBook compares with an empty book,
// so nothing from before the call shows up as a change.
void MarketDepthBook::Clear() {
  levels_.clear();
  bid_volume_ = ask_volume_ = bid_value_ = ask_value_ = 0;
}

void MarketDepthBook::OnBook(Records::const_iterator first, Records::const_iterator last,
                             std::int64_t now) {
  const std::size_t n = static_cast<std::size_t>(std::distance(first, last));
  // The swap turns the current levels into the ones to compare with and reuses the older storage.
  // It has to come before levels_ is overwritten; the resize then gives levels deeper than the
  // last book a blank Level to compare with.
  previous_.swap(levels_);
  previous_.resize(n);
  levels_.assign(n, Level{});
  for (auto it = first; it != last; ++it) {
    const int d = it->level;
    // The number of records sets the depth, so valid levels run from 0 to n - 1. With two records,
    // level 1 is kept and level 2 is skipped.
    if (d < 0 || static_cast<std::size_t>(d) >= n) continue;
    const Level& old = previous_[static_cast<std::size_t>(d)];
    Level& level = levels_[static_cast<std::size_t>(d)];
    level.record = *it;
    // Works out one side's change against the same level of the last book. Sizes and prices are
    // compared exactly, without a tolerance.
    auto side = [now](double old_size, double old_price, double old_previous, double size,
                      double price, std::int64_t& change_time, double& previous) {
      // A side that was empty before gets no change time, so a level appearing for the first time
      // is not lit.
      if (old_size != size && old_size != 0) change_time = now;
      if (old_size == size) {
        // Three cases choose the size to compare with. An equal size keeps the earlier comparison,
        // even if the price moved. A new size at the same price compares with the old size.
        // Anything else compares with itself and shows no change. So 500 to 800 at 10.00 gives
        // +300, 800 at 10.01 still gives +300, and 900 at 10.02 gives 0.
        previous = old_previous;
      } else if (old_size != 0 && old_price == price) {
        previous = old_size;
      } else {
        previous = size;
      }
    };
    side(old.record.bid_size, old.record.bid_price, old.previous_bid_size, it->bid_size,
         it->bid_price, level.bid_change_time, level.previous_bid_size);
    side(old.record.ask_size, old.record.ask_price, old.previous_ask_size, it->ask_size,
         it->ask_price, level.ask_change_time, level.previous_ask_size);
  }
}

// `largest` runs over both sides together, so that buy and sell bars end up on one scale.
void MarketDepthBook::AddToTotals(bool bid, double price, double size, double& largest) {
  if (bid) {
    bid_volume_ += size;
    bid_value_ += price * size;
  } else {
    ask_volume_ += size;
    ask_value_ += price * size;
  }
  largest = std::max(largest, size);
}

// Works in three passes: collect the distinct prices and spot market orders, fill the rows of the
// chosen layout while adding up the totals, then scale the bars once the largest size is known.
// Levels beyond max_depth_ count neither in the rows nor in the totals.
void MarketDepthBook::Rebuild(std::vector<Row>& rows) {
  bid_volume_ = ask_volume_ = bid_value_ = ask_value_ = 0;
  const std::size_t n = std::min(levels_.size(), static_cast<std::size_t>(max_depth_));
  double largest = 0;
  bool bid_market_order = false;
  bool ask_market_order = false;
  prices_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const data_module::MarketDepthRecord& r = levels_[i].record;
    if (r.ask_size > 0) {
      // A market order is kept out of prices_ because it gets a row of its own; as a price of 0 it
      // would sort to the bottom of the ladder.
      if (market_order_rows_ && i == 0 && is_zero(r.ask_price)) {
        ask_market_order = true;
      } else {
        prices_.push_back(r.ask_price);
      }
    }
    if (r.bid_size > 0) {
      if (market_order_rows_ && i == 0 && is_zero(r.bid_price)) {
        bid_market_order = true;
      } else {
        prices_.push_back(r.bid_price);
      }
    }
  }
  std::sort(prices_.begin(), prices_.end());
  // unique only drops neighbours, hence the sort before it. A price quoted on both sides becomes
  // one row with both sizes.
  prices_.erase(std::unique(prices_.begin(), prices_.end()), prices_.end());

  std::size_t count = 0;
  const CellValue nothing = make_volume_change_text(0, 0, volume_decimals_);
  // The sizes of each row's sides, for the bars.
  row_sizes_.clear();
  // Hands out the next row, reusing an old one where there is one. The reference holds only until
  // the next call, since emplace_back may move the rows. row_sizes_ grows in step, so index i
  // means the same row in both.
  auto next_row = [&](double price) -> Row& {
    if (rows.size() <= count) rows.emplace_back();
    Row& row = rows[count++];
    InitRow(row, price, nothing);
    row_sizes_.push_back({0, 0});
    return row;
  };
  auto change_text = [this](double size, double previous) {
    return make_volume_change_text(size - previous, size, volume_decimals_);
  };
  // These two write to the newest row, so they must follow the next_row call they belong to.
  auto bid_size = [this](double size) { row_sizes_.back().bid = size; };
  auto ask_size = [this](double size) { row_sizes_.back().ask = size; };
  // For the compact price cells: a market order gets its marker, a size without a price gets
  // kNoPrice, and a side with neither keeps 0.
  auto shown_price = [](bool market_order, double price, double size) {
    if (market_order) return kMarketOrderPrice;
    if (is_zero(price) && size > 0) return kNoPrice;
    return price;
  };
  if (compact_) {
    for (std::size_t i = 0; i < n; ++i) {
      const Level& level = levels_[i];
      const data_module::MarketDepthRecord& r = level.record;
      const bool market_order = i == 0 && (bid_market_order || ask_market_order);
      // A level without a price on either side is skipped unless it holds a market order. Numbers
      // come from the level and not from the row, so a skipped level leaves a gap in the
      // numbering.
      if (is_zero(r.ask_price) && is_zero(r.bid_price) && !market_order) continue;
      Row& row = next_row(0);
      const auto number = static_cast<std::int64_t>(i + 1);
      row[kLevel] = number;
      row[kBidLevel] = number;
      row[kAskLevel] = number;
      row[kSellPrice] = shown_price(i == 0 && ask_market_order, r.ask_price, r.ask_size);
      row[kSellVol] = change_text(r.ask_size, level.previous_ask_size);
      ask_size(r.ask_size);
      row[kBuyPrice] = shown_price(i == 0 && bid_market_order, r.bid_price, r.bid_size);
      row[kBuyVol] = change_text(r.bid_size, level.previous_bid_size);
      bid_size(r.bid_size);
      row[kBidOrders] = std::int64_t{r.bid_orders};
      row[kAskOrders] = std::int64_t{r.ask_orders};
      AddToTotals(true, r.bid_price, r.bid_size, largest);
      AddToTotals(false, r.ask_price, r.ask_size, largest);
    }
  } else {
    // The market order to buy stands above every price, the one to sell
    // below; the prices fall from the top.
    if (bid_market_order) {
      // A market order at level 1 exists only if the first pass saw that level, so levels_[0] is
      // there.
      const data_module::MarketDepthRecord& r = levels_[0].record;
      Row& row = next_row(kMarketOrderPrice);
      row[kBuyVol] = make_volume_change_text(0, r.bid_size, volume_decimals_);
      bid_size(r.bid_size);
      row[kBidLevel] = std::int64_t{1};
      AddToTotals(true, kMarketOrderPrice, r.bid_size, largest);
    }
    // prices_ is ascending, so walking it backwards puts the highest price on top. Each price
    // searches all shown levels on both sides: bids 10.00 and 9.95 with asks 10.05 and 10.10 give
    // the rows 10.10, 10.05, 10.00, 9.95.
    for (auto p = prices_.rbegin(); p != prices_.rend(); ++p) {
      Row& row = next_row(*p);
      for (std::size_t i = 0; i < n; ++i) {
        const Level& level = levels_[i];
        const data_module::MarketDepthRecord& r = level.record;
        const auto number = static_cast<std::int64_t>(i + 1);
        // The last condition keeps a first-level market order, already given its own row, from
        // also matching a deeper level that has price 0.
        if (r.ask_size > 0 && is_zero(r.ask_price - *p) && !(i == 0 && ask_market_order)) {
          row[kSellPrice] = r.ask_price;
          row[kSellVol] = change_text(r.ask_size, level.previous_ask_size);
          ask_size(r.ask_size);
          row[kAskLevel] = number;
          row[kAskOrders] = std::int64_t{r.ask_orders};
          AddToTotals(false, r.ask_price, r.ask_size, largest);
        }
        if (r.bid_size > 0 && is_zero(r.bid_price - *p) && !(i == 0 && bid_market_order)) {
          row[kBuyPrice] = r.bid_price;
          row[kBuyVol] = change_text(r.bid_size, level.previous_bid_size);
          bid_size(r.bid_size);
          row[kBidLevel] = number;
          row[kBidOrders] = std::int64_t{r.bid_orders};
          AddToTotals(true, r.bid_price, r.bid_size, largest);
        }
      }
    }
    if (ask_market_order) {
      const data_module::MarketDepthRecord& r = levels_[0].record;
      Row& row = next_row(kMarketOrderPrice);
      row[kSellVol] = make_volume_change_text(0, r.ask_size, volume_decimals_);
      ask_size(r.ask_size);
      row[kAskLevel] = std::int64_t{1};
      AddToTotals(false, kMarketOrderPrice, r.ask_size, largest);
    }
  }
  // Drops what a longer earlier build left behind; rows never has fewer than `count` entries here.
  rows.resize(count);
  // With no size at all the bars are 0 and the division by zero is avoided. Otherwise the largest
  // size fills its bar: with 1000 as the largest, 500 gives 0.5 and 300 gives 0.3.
  const bool none = is_zero(largest);
  for (std::size_t i = 0; i < count; ++i) {
    rows[i][kBuyBar] = none ? 0.0 : row_sizes_[i].bid / largest;
    rows[i][kSellBar] = none ? 0.0 : row_sizes_[i].ask / largest;
  }
}

// Most statistics arrive under either of two field numbers and land in the same member; the last
// one received wins. Unknown fields are ignored.
void MarketDepthBook::SetStatisticField(int field, double value, int volume_unit) {
  switch (field) {
    case 41:
    case 171:
      trade_price_ = value;
      break;
    case 47:
    case 173:
      previous_close_ = value;
      break;
    case 70:
    case 178:
      change_ = value;
      break;
    case 82:
    case 179:
      high_ = value;
      break;
    case 83:
    case 180:
      low_ = value;
      break;
    case 90:
    case 174:
      pre_session_price_ = value;
      break;
    case 91:
      // The fraction is cut before dividing, not after, so 12500 with a unit of 1000 gives 12.5. A
      // unit below 1 counts as 1, which also keeps zero out of the division.
      pre_session_volume_ = std::trunc(value) / (volume_unit < 1 ? 1 : volume_unit);
      break;
    default:
      break;
  }
}

void MarketDepthBook::ResetStatistics() {
  pre_session_price_ = pre_session_volume_ = trade_price_ = 0;
  previous_close_ = change_ = high_ = low_ = 0;
}

std::vector<MarketDepthBook::Box> MarketDepthBook::SummaryBoxes(int bar_width,
                                                                bool side_backgrounds) const {
  std::vector<Box> boxes;
  const double b = bid_volume_;
  const double a = ask_volume_;
  // Returns before the ratio below would divide by an empty total.
  if (!(b + a > 0)) return boxes;
  const double diff = b - a;
  // Runs from -1, only asks, to 1, only bids. Bids of 1500 against asks of 500 give 1000 / 2000,
  // shown as 50.0%.
  const double ratio = diff / (b + a);
  const bool pre_session = !is_zero(pre_session_price_);
  const int cells = pre_session ? 3 : 2;
  const int w = bar_width / cells;
  const int ratio_text = is_zero(ratio) ? kText : ratio > 0 ? kBuyText : kSellText;
  const int ratio_back = is_zero(ratio) || !side_backgrounds ? kTextBackground
                         : ratio > 0                          ? kBuyBackground
                                                              : kSellBackground;
  if (pre_session) {
    Box box;
    box.text = format_number(pre_session_price_, price_decimals_, false, true) + " (" +
               format_number(pre_session_volume_, -1, false, true) + ")";
    box.width = w;
    // The colour compares with the last trade price, not with the previous close that the other
    // bars and cells use.
    const double d = pre_session_price_ - trade_price_;
    box.text_color = is_zero(d) ? kText : d > 0 ? kUp : kDown;
    boxes.push_back(std::move(box));
  }
  boxes.push_back({format_number(ratio * 100, 1, false, true) + "%", w, ratio_text, ratio_back});
  // The last box takes what integer division leaves over, so the widths add up to the bar: 200 in
  // three cells is 66, 66 and 68.
  boxes.push_back({format_number(std::fabs(diff), -1, false, true), bar_width - w * (cells - 1),
                   ratio_text, ratio_back});
  return boxes;
}

std::vector<MarketDepthBook::Box> MarketDepthBook::DepthStatisticBoxes(
    int bar_width, bool side_backgrounds) const {
  std::vector<Box> boxes;
  if (!(bid_volume_ > 0 || ask_volume_ > 0)) return boxes;
  // The outer boxes are a quarter wide and the inner ones fill up to the middle, so rounding never
  // opens a gap: a bar of 402 splits into 100, 101, 101 and 100.
  const int q = bar_width / 4;
  const int half = bar_width / 2;
  const int bid_back = side_backgrounds ? kBuyBackground : kTextBackground;
  const int ask_back = side_backgrounds ? kSellBackground : kTextBackground;
  const bool no_bid = is_zero(bid_volume_);
  const bool no_ask = is_zero(ask_volume_);
  boxes.push_back(
      {no_bid ? "-" : format_number(bid_volume_, -1, false, true), q, kBuyText, bid_back});
  // The average price is value over volume; the dash for an empty side also avoids dividing by
  // zero.
  boxes.push_back({no_bid ? "-" : format_number(bid_value_ / bid_volume_, 3, false, true),
                   half - q, kBuyText, bid_back});
  boxes.push_back({no_ask ? "-" : format_number(ask_value_ / ask_volume_, 3, false, true),
                   (bar_width - q) - half, kSellText, ask_back});
  boxes.push_back(
      {no_ask ? "-" : format_number(ask_volume_, -1, false, true), q, kSellText, ask_back});
  return boxes;
}

std::vector<MarketDepthBook::Box> MarketDepthBook::TradeStatisticBoxes(
    int bar_width, const std::function<int(const std::string&)>& text_width, int padding) const {
  std::vector<Box> boxes;
  if (!(bid_volume_ > 0 || ask_volume_ > 0)) return boxes;
  const std::string change_text = format_signed_number(change_, price_decimals_);
  // High and low share equally what the change text and padding leave. With a bar of 300, a text
  // of 30 and padding of 20, each gets 125 and the change box 50. If the text does not fit, h is 0
  // and the change box takes the whole bar.
  const int h = std::max(0, (bar_width - text_width(change_text) - padding) / 2);
  auto against_close = [this](double v) {
    const double d = v - previous_close_;
    return is_zero(d) ? kText : d > 0 ? kUp : kDown;
  };
  auto figure = [this](double v) {
    return is_zero(v) ? std::string("-") : format_number(v, price_decimals_, false, true);
  };
  boxes.push_back({is_zero(change_) ? std::string("-") : change_text, bar_width - 2 * h,
                   is_zero(change_) ? kText : change_ > 0 ? kUp : kDown, kTextBackground});
  boxes.push_back({"H: " + figure(high_), h, against_close(high_), kTextBackground});
  boxes.push_back({"L: " + figure(low_), h, against_close(low_), kTextBackground});
  return boxes;
}

std::vector<MarketDepthBook::LevelChoice> MarketDepthBook::LevelChoices(int allowed) const {
  std::vector<LevelChoice> choices;
  if (allowed <= 3) return choices;
  for (int i = 0; i < 7; ++i) {
    const int f = kLevelChoices[i];
    // The choices ascend, so the first one above the limit ends the list.
    if (f > allowed) break;
    choices.push_back({kFirstLevelCommand + i, f, f == max_depth_});
  }
  // A depth at or beyond what the user may see checks the deepest choice.
  if (!choices.empty() && max_depth_ >= allowed) choices.back().checked = true;
  return choices;
}

std::string MarketDepthBook::LevelCaption(int levels) {
  char text[32];
  // The width of 2 pads one-digit depths with a space, so the numbers line up.
  std::snprintf(text, sizeof text, "%2d Level Depth", levels);
  return text;
}

void MarketDepthBook::ItemMetrics(const Row& row, int item, std::int64_t now,
                                  ReportItemMetrics& metrics, bool side_backgrounds) const {
  if (row.size() < static_cast<std::size_t>(kColumnCount)) return;
  // Overrides the side tint of a size cell for kLitSeconds after its change. `number` counts from
  // 1 as the rows do, and a row whose level is no longer in the book is left alone.
  auto lit = [&](std::int64_t number, bool bid) {
    if (number < 1 || static_cast<std::size_t>(number) > levels_.size()) return;
    const Level& level = levels_[static_cast<std::size_t>(number - 1)];
    const std::int64_t changed = bid ? level.bid_change_time : level.ask_change_time;
    // A time of 0 means no change was noted. A change at 101 is lit at 102 and no longer at 103.
    if (changed == 0 || now - changed >= kLitSeconds) return;
    const double size = bid ? level.record.bid_size : level.record.ask_size;
    const double previous = bid ? level.previous_bid_size : level.previous_ask_size;
    // When price and size change together OnBook notes a time but no difference, so there is no
    // direction to colour.
    if (size == previous) return;
    metrics.has_background = true;
    metrics.background = lighten_color(get_theme_color(size > previous ? kUp : kDown), 20);
  };
  switch (item) {
    case kBidLevel:
    case kBuyBar:
    case kBuyVol:
    case kBidOrders:
    case kAskLevel:
    case kSellBar:
    case kSellVol:
    case kAskOrders: {
      const bool bid = item == kBidLevel || item == kBuyBar || item == kBuyVol ||
                       item == kBidOrders;
      const std::int64_t number = CellInt(row[bid ? kBidLevel : kAskLevel]);
      // A ladder row without a level on this side gets no tint.
      if (number <= 0) return;
      if (side_backgrounds) {
        metrics.has_background = true;
        metrics.background = get_theme_color(bid ? kBuyBackground : kSellBackground);
      }
      // Has to come after the side tint, which would otherwise cover the lit colour.
      if (item == kBuyVol || item == kSellVol) lit(number, bid);
      return;
    }
    case kBuyPrice:
    case kPrice:
    case kSellPrice: {
      const double a = cell_value_as_double(row[static_cast<std::size_t>(item)]);
      bool counts = true;
      if (item != kPrice) {
        // Only compact rows set kLevel. There a price without a size keeps the plain text colour;
        // in the ladder the number is 0 and the check is passed over.
        const std::int64_t number = CellInt(row[kLevel]);
        if (number >= 1 && static_cast<std::size_t>(number) <= levels_.size()) {
          const auto& r = levels_[static_cast<std::size_t>(number - 1)].record;
          counts = (item == kBuyPrice ? r.bid_size : r.ask_size) > 0;
        }
      }
      // Market orders and priceless volumes have no direction.
      const bool marker = a >= kMarketOrderPrice;
      metrics.has_text_color = true;
      metrics.text_color = get_theme_color(!marker && counts && a > previous_close_   ? kUp
                                           : !marker && counts && a < previous_close_ ? kDown
                                                                                      : kText);
      if (!is_zero(pre_session_price_) && is_zero(a - pre_session_price_)) {
        metrics.has_background = true;
        metrics.background = get_theme_color(kRecent);
      }
      return;
    }
    default:
      return;
  }
}

// Uses the current layout to find the price cell, so the row must come from a Rebuild in that same
// layout.
std::optional<MarketDepthBook::Order> MarketDepthBook::OrderFromCell(const Row& row,
                                                                     int item) const {
  if (row.size() < static_cast<std::size_t>(kColumnCount)) return std::nullopt;
  int price_item = 0;
  int quantity_item = -1;
  std::string side;
  switch (item) {
    case kBuyVol:
      // Ladder rows take the price from kPrice, because a market order row leaves its buy and sell
      // price cells at 0.
      price_item = compact_ ? kBuyPrice : kPrice;
      quantity_item = kBuyVol;
      side = "Buy";
      break;
    case kBuyPrice:
      price_item = kBuyPrice;
      side = "Buy";
      break;
    case kPrice:
      price_item = kPrice;
      break;
    case kSellPrice:
      price_item = kSellPrice;
      side = "Sell";
      break;
    case kSellVol:
      price_item = compact_ ? kSellPrice : kPrice;
      quantity_item = kSellVol;
      side = "Sell";
      break;
    default:
      return std::nullopt;
  }
  Order order;
  order.price = cell_value_as_double(row[static_cast<std::size_t>(price_item)]);
  // Only the shared price column leaves the side open. A row whose price is also a bid buys, even
  // if an ask stands there too; a market order row is told apart by its bid level.
  if (side.empty()) {
    const bool bid_here = is_zero(cell_value_as_double(row[kBuyPrice]) - order.price) ||
                          (order.price == kMarketOrderPrice && CellInt(row[kBidLevel]) > 0);
    side = bid_here ? "Buy" : "Sell";
  }
  order.side = side;
  // Market orders and priceless levels order at price 0.
  if (is_zero(order.price - kNoPrice) || is_zero(order.price - kMarketOrderPrice)) {
    order.price = 0;
  }
  // A click on a price asks for 1, a click on a size for the whole size shown there.
  order.quantity = quantity_item < 0 ? 1.0 : CellSize(row[static_cast<std::size_t>(quantity_item)]);
  return order;
}

}  // namespace widget
