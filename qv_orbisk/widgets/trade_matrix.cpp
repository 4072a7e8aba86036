/*
 * Adds trades up by price and keeps a row model in step with the sums. OnData finds or inserts
 * each trade's level in a vector sorted by ascending key, lets Accumulate add the volume and notes
 * the key as touched or added. Apply then carries just those levels into the model, whose rows run
 * the other way, highest price first. BuildRow makes the cells for the rows and the summary, and
 * IsMarked reads them back. Successive deliveries should pass the same model, because the small
 * updates assume it shows the levels from before the batch.
 */
#include "qv_orbisk/widgets/trade_matrix.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/common/number_format.h"

namespace widget {

namespace {

// Goes into the price cell of key 0 in place of a price; prices that round to that key, such as
// 0.00004, get it too.
constexpr double kZeroPriceMarker = 899999999.0;

// The total takes every trade, whatever its type, because BuildRow derives the others as what the
// named types leave of it. A new case here therefore needs its field subtracted there.
void Accumulate(TradeMatrix::PriceLevel& level, const data_module::TimeSalesRecord& trade) {
  ++level.trades;
  level.total += trade.volume;
  switch (trade.type) {
    case 1:
      level.sell_down += trade.volume;
      break;
    case 2:
      level.buy_up += trade.volume;
      break;
    case 3:
    case 15:
      level.mid += trade.volume;
      break;
    case 4:
      level.pre_open += trade.volume;
      break;
    case 5:
      level.pre_close += trade.volume;
      break;
    case 6:
      level.unknown += trade.volume;
      break;
    case 14:
      level.trade_cancel += trade.volume;
      break;
    default:
      break;  // counted in the total: the others
  }
}

}  // namespace

std::int64_t TradeMatrix::PriceKey(double price) {
  // The product of a decimal price and 10000 lands a hair off the half it
  // stands for (1.23005 * 10000 is 12300.4999...); a nudge far below a key
  // step puts it back before rounding half away from zero.
  const double scaled = price * 10000.0;
  // The nudge takes the sign of the price, so negative prices mirror positive ones: -1.23005 gives
  // -12301.
  return static_cast<std::int64_t>(std::llround(scaled + std::copysign(1e-6, scaled)));
}

void TradeMatrix::AddColumns(ReportCtrlBase& grid, int price_decimals, int volume_decimals,
                             int market) {
  struct ColumnDef {
    const char* caption;
    int width;
  };
  // The position in this table is also the Item value and the cell index in a row, so its order
  // must match the enum and BuildRow.
  static constexpr ColumnDef kColumns[kColumnCount] = {
      {"Price", 75},     {"Sell Down", 55},    {"Buy Up", 50},  {"Total", 55},
      {"Trades", 50},    {"Mid", 50},          {"Unknown", 55}, {"Pre Open", 55},
      {"Pre Close", 55}, {"Trade Cancel", 75}, {"Others", 60},
  };
  for (int item = 0; item < kColumnCount; ++item) {
    std::unique_ptr<CDyncReportItem> prototype;
    if (item == kPrice) {
      prototype = std::make_unique<CPriceRecordItem>(price_decimals);
    } else if (item == kTrades) {
      prototype = std::make_unique<CNumberRecordItem>();
    } else {
      prototype = std::make_unique<CVolumnRecordItem>(volume_decimals);
    }
    std::string caption = kColumns[item].caption;
    if (item == kMid && market == 5) caption = "SL";
    grid.AddColumn(ReportColumn(std::move(prototype), item, caption, kColumns[item].width, true, -1,
                                item == kPrice, true, true),
                   kAlignRight, item != kPrice);
  }
}

// Levels and model are emptied together, which keeps the row count Apply checks in agreement. The
// mark mode stays as it was set.
void TradeMatrix::Reset(ReportDataModel& model) {
  levels_.clear();
  model.clear();
  largest_ = 0;
  last_price_ = 0;
}

void TradeMatrix::OnData(Trades::const_iterator first, Trades::const_iterator last, int kind,
                         ReportDataModel& model) {
  if (kind == kUpdated || kind == kDeleted) return;
  if (kind == kComplete) Reset(model);
  touched_.clear();
  added_.clear();
  for (auto it = first; it != last; ++it) {
    const std::int64_t key = PriceKey(it->price);
    auto at = std::lower_bound(levels_.begin(), levels_.end(), key,
                               [](const PriceLevel& l, std::int64_t k) { return l.key < k; });
    if (at == levels_.end() || at->key != key) {
      // A new price goes where it belongs: the levels stay in order without
      // sorting them all again.
      PriceLevel level;
      level.key = key;
      // The insertion may move the vector's storage, so the iterator is taken anew before
      // Accumulate uses it.
      at = levels_.insert(at, level);
      // Keys are noted, not positions, since a later insertion in the same batch shifts the
      // positions.
      added_.push_back(key);
    } else {
      touched_.push_back(key);
    }
    Accumulate(*at, *it);
    // Grows until the next Reset and drops fractions: a total of 1500.7 is kept as 1500. IsMarked
    // cuts its cell the same way, so the two can match.
    largest_ = static_cast<std::int32_t>(std::max(static_cast<double>(largest_), at->total));
    last_price_ = it->price;
  }
  Apply(model);
}

ReportDataModel::Row TradeMatrix::BuildRow(const PriceLevel& l) {
  // With a total of 1000, 300 sold, 500 bought and 100 mid, the others are 100.
  const double others = l.total - l.sell_down - l.buy_up - l.mid - l.unknown - l.pre_open -
                        l.pre_close - l.trade_cancel;
  return {l.key == 0 ? kZeroPriceMarker : static_cast<double>(l.key) / 10000.0,
          l.sell_down,
          l.buy_up,
          l.total,
          l.trades,
          l.mid,
          l.unknown,
          l.pre_open,
          l.pre_close,
          l.trade_cancel,
          others};
}

void TradeMatrix::Apply(ReportDataModel& model) {
  const std::size_t n = levels_.size();
  // The model shows the levels that were there before the batch, highest
  // first: the batch's new levels go in where they stand and the levels it
  // touched are updated; nothing else changes. A model out of step (not
  // ours to expect, but cheap to mend) gets every row anew.
  if (model.row_count() + added_.size() != n) {
    fresh_.clear();
    fresh_.reserve(n);
    for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) fresh_.push_back(BuildRow(*it));
    model.set_rows(fresh_.begin(), fresh_.end(), false);
    return;
  }
  // The order of the values matters: a price that is new and then traded again in the batch is in
  // both lists, and the larger value keeps it an insertion.
  enum : std::uint8_t { kSame = 0, kTouched = 1, kAdded = 2 };
  state_.assign(n, kSame);
  auto mark = [this](const std::vector<std::int64_t>& keys, std::uint8_t what) {
    for (const std::int64_t key : keys) {
      const auto at =
          std::lower_bound(levels_.begin(), levels_.end(), key,
                           [](const PriceLevel& l, std::int64_t k) { return l.key < k; });
      // The search needs no check for a miss: each key was found or inserted during this delivery,
      // and no level has been removed since.
      auto& s = state_[static_cast<std::size_t>(at - levels_.begin())];
      s = std::max(s, what);
    }
  };
  mark(touched_, kTouched);
  mark(added_, kAdded);
  // Works from the top row down, so rows above d are already final. With 300 and 100 shown and 200
  // added, the insertion at 1 moves 100 to row 2, where the loop meets it next.
  for (std::size_t d = 0; d < n; ++d) {
    const std::size_t i = n - 1 - d;
    if (state_[i] == kAdded) {
      model.insert_row(d, BuildRow(levels_[i]));
    } else if (state_[i] == kTouched) {
      model.update_row(d, BuildRow(levels_[i]), 0, kColumnCount);
    }
  }
}

void TradeMatrix::SummaryValues(std::vector<CellValue>& cells) const {
  PriceLevel sum;
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
    sum.trades += it->trades;
    sum.buy_up += it->buy_up;
    sum.sell_down += it->sell_down;
    sum.mid += it->mid;
    sum.unknown += it->unknown;
    sum.pre_open += it->pre_open;
    sum.pre_close += it->pre_close;
    sum.trade_cancel += it->trade_cancel;
    sum.total += it->total;
  }
  // Taking the others from the summed columns gives the same as adding up each level's others.
  ReportDataModel::Row row = BuildRow(sum);
  // Fills as many cells as the caller provides, up to a full row, and leaves the price cell
  // untouched.
  for (std::size_t i = 0; i < cells.size() && i < row.size(); ++i) {
    if (i != kPrice) cells[i] = row[i];
  }
}

bool TradeMatrix::IsMarked(const ReportDataModel& model, int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model.row_count()) return false;
  const ReportDataModel::Row& r = model.rows()[static_cast<std::size_t>(row)];
  if (mark_mode_ == kMarkLastDone) return is_zero(cell_value_as_double(r[kPrice]) - last_price_);
  if (mark_mode_ == kMarkSignificant) {
    // Levels whose whole-number totals tie are all marked.
    return static_cast<std::int32_t>(cell_value_as_double(r[kTotal])) == largest_;
  }
  return false;
}

}  // namespace widget
