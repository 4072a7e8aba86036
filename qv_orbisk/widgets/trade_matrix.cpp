#include "qv_orbisk/widgets/trade_matrix.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/common/number_format.h"

namespace widget {

namespace {

constexpr double kZeroPriceMarker = 899999999.0;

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
  return static_cast<std::int64_t>(std::llround(scaled + std::copysign(1e-6, scaled)));
}

void TradeMatrix::AddColumns(ReportCtrlBase& grid, int price_decimals, int volume_decimals,
                             int market) {
  struct Spec {
    const char* caption;
    int width;
  };
  static constexpr Spec kColumns[kColumnCount] = {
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
  for (auto it = first; it != last; ++it) {
    const std::int64_t key = PriceKey(it->price);
    auto at = std::lower_bound(levels_.begin(), levels_.end(), key,
                               [](const PriceLevel& l, std::int64_t k) { return l.key < k; });
    if (at == levels_.end() || at->key != key) {
      // A new price goes where it belongs: the levels stay in order without
      // sorting them all again.
      PriceLevel level;
      level.key = key;
      at = levels_.insert(at, level);
    }
    Accumulate(*at, *it);
    largest_ = static_cast<std::int32_t>(std::max(static_cast<double>(largest_), at->total));
    last_price_ = it->price;
  }
  Apply(model);
}

ReportDataModel::Row TradeMatrix::BuildRow(const PriceLevel& l) {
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
  fresh_.clear();
  fresh_.reserve(levels_.size());
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) fresh_.push_back(BuildRow(*it));
  // The model holds a leading part of the same prices in the same order, or
  // prices the levels have not (after a change of mind): then all anew.
  const std::vector<ReportDataModel::Row>& old = model.rows();
  std::size_t o = 0;
  bool merge = old.size() <= fresh_.size();
  for (std::size_t f = 0; merge && f < fresh_.size() && o < old.size(); ++f) {
    if (cell_value_equals(old[o][kPrice], fresh_[f][kPrice])) ++o;
  }
  merge = merge && o == old.size();
  if (!merge) {
    model.set_rows(fresh_.begin(), fresh_.end(), false);
    return;
  }
  for (std::size_t f = 0; f < fresh_.size(); ++f) {
    if (f >= model.row_count() || !cell_value_equals(model.rows()[f][kPrice], fresh_[f][kPrice])) {
      model.insert_row(f, fresh_[f]);
    } else if (!ReportDataModel::rows_equal(model.rows()[f], fresh_[f])) {
      model.update_row(f, fresh_[f], 0, kColumnCount);
    }
  }
}

bool TradeMatrix::IsMarked(const ReportDataModel& model, int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model.row_count()) return false;
  const ReportDataModel::Row& r = model.rows()[static_cast<std::size_t>(row)];
  if (mark_mode_ == kMarkLastDone) return is_zero(cell_value_as_double(r[kPrice]) - last_price_);
  if (mark_mode_ == kMarkSignificant) {
    return static_cast<std::int32_t>(cell_value_as_double(r[kTotal])) == largest_;
  }
  return false;
}

}  // namespace widget
