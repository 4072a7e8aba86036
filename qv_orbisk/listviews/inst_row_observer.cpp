/*
 * Turns instrument records into the cells of a list row. on_records has FillInstrumentCells write
 * a single record into the observer's cells_ and hands that row by reference to the callback.
 * UpdateDerivedCells reads the last, change and pre-session cells, so it belongs after the
 * filling; on_records does not call it and leaves that to the receiver. Restart readies a detached
 * observer for a new starting row.
 */
#include "qv_orbisk/listviews/inst_row_observer.h"

#include <cstdio>
#include <ctime>
#include <iterator>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

using widget::CellValue;
using Row = widget::ReportDataModel::Row;

// A quote with a volume but no price is a market order.
double QuotePrice(double price, double volume) {
  return MarkedPrice(price, volume, widget::kMarketOrderPrice);
}

}  // namespace

void FillInstrumentCells(const Instrument& r, bool end_of_day, widget::PriceVolumeInfo& scratch,
                         Row& cells) {
  cells[kRemarksCell] = r.status;
  cells[kLastCell] = r.last_price;
  cells[kOpenCell] = r.open_price;
  cells[kPrevCloseCell] = r.prev_close;
  SetLastTradeCell(r.updated_time, end_of_day, cells[kLastTradedCell]);
  cells[kHighCell] = r.high_price;
  cells[kLowCell] = r.low_price;
  cells[kVolumeCell] = r.volume;
  cells[kTurnoverCell] = r.turnover;
  cells[kBuyCell] = QuotePrice(r.bid_price, r.bid_size);
  cells[kBuyVolumeCell] = r.bid_size;
  cells[kSellCell] = QuotePrice(r.ask_price, r.ask_size);
  cells[kSellVolumeCell] = r.ask_size;
  scratch.price = r.pre_session_price;
  scratch.volume = r.pre_session_volume;
  // The cell gets a copy of scratch. Only price and volume are set here; the value field is worked
  // out later by UpdateDerivedCells.
  cells[kPreSessionCell] = scratch;
  {
    char lot[16];
    std::snprintf(lot, sizeof lot, "%d", static_cast<int>(r.board_lot));
    // A cell that already holds text is assigned in place, which can reuse its storage; one of
    // another type is replaced by a string.
    if (auto* text = std::get_if<std::string>(&cells[kBoardLotCell]))
      text->assign(lot);
    else
      cells[kBoardLotCell] = std::string(lot);
  }
  cells[kMarketCapCell] = r.market_cap;
  // Shown in millions: 2,500,000,000 shares become 2500.0. The conversion to double comes first,
  // so fractions of a million are kept.
  cells[kIssuedSharesCell] = static_cast<double>(r.issued_shares) / 1000000.0;
  cells[kEpsCell] = r.eps;
  cells[kRollingEpsCell] = r.rolling_eps;
  cells[kPeCell] = r.pe;
  cells[kRollingPeCell] = r.rolling_pe;
  cells[kNavCell] = r.nav;
  cells[kPriceNavCell] = r.price_to_nav;
  cells[kDividendCell] = r.dividend;
  cells[kDividendYieldCell] = r.dividend_yield;
  cells[kPriceRevenueCell] = r.price_to_sales;
  cells[kRevenueGrowthCell] = r.revenue_growth;
  cells[kNetMarginCell] = r.net_earning_margin;
  cells[kNetGrowthCell] = r.net_earning_growth;
  cells[kRoaCell] = r.roa;
  cells[kRoeCell] = r.roe;
  cells[kCurrentRatioCell] = r.current_ratio;
  cells[kPriceCashCell] = r.price_to_cash;
  cells[kCashNavCell] = r.cash_to_nav;
  cells[kBeta75Cell] = r.beta_75d;
  cells[kBeta500Cell] = r.beta_500d;
  cells[kExercisePriceCell] = r.exercise_price;
  cells[kExpiryCell] = widget::CTime(r.expiry_date);
  cells[kGearingCell] = r.gearing;
  cells[kHigh52Cell] = r.week52_high;
  cells[kLow52Cell] = r.week52_low;
  // A ratio without a denominator keeps the value it had.
  if (r.week52_high > 0) cells[kHighRatioCell] = r.last_price / r.week52_high;
  // A last price of 45 over a low of 30 gives 1.5.
  if (r.week52_low > 0) cells[kLowRatioCell] = r.last_price / r.week52_low;
  cells[kChangeCell] = r.change;
  cells[kChangePercentCell] = PercentChange(r.last_price, r.change);
  cells[kRssVolumeCell] = r.short_sell_volume;
  cells[kRssValueCell] = r.short_sell_value;
}

void UpdateDerivedCells(Row& cells) {
  const double last = widget::cell_value_as_double(cells[kLastCell]);
  widget::PriceVolumeInfo pre = widget::cell_value_as_price_volume(cells[kPreSessionCell]);
  const double change = widget::cell_value_as_double(cells[kChangeCell]);
  // The difference counts only when both prices are there: 10.5 before the session against a last
  // price of 10.0 gives 0.5. With either at zero it is 0.0, so a missing price does not appear as
  // a move of the full amount.
  pre.value = is_zero(pre.price) || is_zero(last) ? 0.0 : pre.price - last;
  cells[kPreSessionCell] = pre;
  cells[kArrowCell] = std::int64_t{change > 0 ? 1 : change < 0 ? 3 : 0};
}

void InstRowObserver::Restart(const Row& cells) {
  // A row of another size is taken over whole, since the old cells cannot be matched to it by
  // index.
  if (cells_.size() != cells.size()) {
    cells_ = cells;
  } else {
    // Both ratio cells are among these because a record without a positive 52-week high or low
    // leaves them unwritten, and the old run's ratio would otherwise show through.
    for (const int cell : kRowOwnedCells) {
      const auto at = static_cast<std::size_t>(cell);
      if (at < cells.size()) cells_[at] = cells[at];
    }
  }
  // The scratch value outlives single records, so it is cleared to carry nothing over from the
  // earlier run.
  pre_session_ = {};
}

void InstRowObserver::on_records(const_iterator first, const_iterator last, int kind) {
  // Deletions, empty ranges and batches of several records leave the row as it was and do not
  // reach the callback.
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  const Instrument& record = *first;
  FillInstrumentCells(record, IsEndOfDayMarket(code()), pre_session_, cells_);
  // Without a callback the row is still kept up to date and can be read through cells().
  if (callback_) callback_(code(), cells_);
}

}  // namespace qv2
