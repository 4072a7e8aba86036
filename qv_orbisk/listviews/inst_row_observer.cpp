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
  return !is_zero(volume) && is_zero(price) ? widget::kMarketOrderPrice : price;
}

}  // namespace

bool IsEndOfDayMarket(const std::string& code) {
  const int market = qv::market_of_instrument(code);
  const UserPrivileges& rights = UserPrivileges::instance();
  return rights.HasMarketBit2(market) || rights.HasMarketBit4(market);
}

void AppendLastTradeText(std::int64_t market_time, bool end_of_day, std::string& out) {
  // The data cache keeps market times so that the local breakdown reads the
  // market's wall clock in any zone of the machine (the time cells of the
  // grid read them the same way).
  const auto t = static_cast<std::time_t>(market_time);
  std::tm parts{};
  if (!localtime_r(&t, &parts) || parts.tm_year + 1900 < 1980) return;
  char buffer[128];
  const std::size_t n =
      std::strftime(buffer, sizeof buffer, end_of_day ? "%d/%m/%y" : "%H:%M:%S %d/%m/%y", &parts);
  out.append(buffer, n);
}

void SetLastTradeCell(std::int64_t market_time, bool end_of_day, CellValue& cell) {
  // Built in the cell's own storage when it already holds a text.
  std::string* text = std::get_if<std::string>(&cell);
  if (!text) text = &cell.emplace<std::string>();
  text->assign(end_of_day ? "EOD " : "");
  AppendLastTradeText(market_time, end_of_day, *text);
}

double PercentChange(double last, double change) {
  const double before = last - change;
  if (is_zero(change) || is_zero(before)) return 0.0;
  return change / before * 100.0;
}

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
  cells[kPreSessionCell] = scratch;
  {
    char lot[16];
    std::snprintf(lot, sizeof lot, "%d", static_cast<int>(r.board_lot));
    if (auto* text = std::get_if<std::string>(&cells[kBoardLotCell]))
      text->assign(lot);
    else
      cells[kBoardLotCell] = std::string(lot);
  }
  cells[kMarketCapCell] = r.market_cap;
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
  pre.value = is_zero(pre.price) || is_zero(last) ? 0.0 : pre.price - last;
  cells[kPreSessionCell] = pre;
  cells[kArrowCell] = std::int64_t{change > 0 ? 1 : change < 0 ? 3 : 0};
}

void UpdateTrend(const Row& old_cells, Row& cells, TrendCells at) {
  const double prev_last = widget::cell_value_as_double(old_cells[at.last]);
  const double prev_volume = widget::cell_value_as_double(old_cells[at.volume]);
  const double last = widget::cell_value_as_double(cells[at.last]);
  const double volume = widget::cell_value_as_double(cells[at.volume]);
  const std::string& old_trend = widget::cell_value_text_ref(old_cells[at.trend]);
  std::string* trend = std::get_if<std::string>(&cells[at.trend]);
  if (!trend) trend = &cells[at.trend].emplace<std::string>();
  if (trend != &old_trend) *trend = old_trend;
  if (is_zero(prev_volume) || is_zero(volume - prev_volume) || is_zero(prev_last)) return;
  trend->push_back(last > prev_last ? 'U' : last < prev_last ? 'D' : '-');
  // The grid shows only the newest characters; the cell keeps no more.
  if (trend->size() > kTrendLength) trend->erase(0, trend->size() - kTrendLength);
}

void ClearModelTrends(widget::ReportDataModel& model, int trend_cell, Row& scratch) {
  const auto cell = static_cast<std::size_t>(trend_cell);
  for (std::size_t i = 0; i < model.row_count(); ++i) {
    const CellValue& trend = model.get_row(i)[cell];
    if (widget::cell_value_text_ref(trend).empty()) continue;  // nothing to clear
    scratch = model.get_row(i);
    scratch[cell] = std::string();
    model.update_row(i, scratch, 0, model.column_count());
  }
}

std::size_t RenumberModelRows(widget::ReportDataModel& model, int number_cell) {
  const std::size_t count = model.row_count();
  for (std::size_t i = 0; i < count; ++i)
    model.set_cell(i, number_cell, widget::CellValue(static_cast<std::int64_t>(i + 1)));
  return count;
}

void InstRowObserver::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  const Instrument& record = *first;
  FillInstrumentCells(record, IsEndOfDayMarket(code()), pre_session_, cells_);
  if (callback_) callback_(code(), cells_);
}

}  // namespace qv2
