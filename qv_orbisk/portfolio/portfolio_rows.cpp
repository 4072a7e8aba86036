/*
 * Builds and maintains one grid row per counter of a portfolio folder. A quote record, a change in
 * the transactions or a moved exchange rate enters the observer, which updates its own row,
 * recomputes the position figures from its statistics base and hands the row to the updater.
 * FinishRow then completes that row against what the grid shows. Cells are mostly written through
 * Put, which skips equal values. Attaching must set the code and record the rates before anything
 * is computed, and the folder totals count an observer between attach and detach.
 */
#include "qv_orbisk/portfolio/portfolio_rows.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/widgets/quote_cells.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2::portfolio_rows {
namespace {

using widget::CellValue;

// Writes the value only when the cell holds another (a text cell keeps its
// storage).
void Put(Row& cells, int cell, double value) {
  // The index is not range-checked, so the row must already hold kCellCount cells; InitialRow and
  // the observer's constructor both provide that.
  CellValue& at = cells[static_cast<std::size_t>(cell)];
  // A cell holding another type fails this test and is overwritten, so the initial integer 0
  // becomes the double 0.0 on the first write. A NaN never equals itself and is written again each
  // time.
  if (const double* held = std::get_if<double>(&at); held && *held == value) return;
  at = value;
}
void Put(Row& cells, int cell, std::int64_t value) {
  CellValue& at = cells[static_cast<std::size_t>(cell)];
  if (const auto* held = std::get_if<std::int64_t>(&at); held && *held == value) return;
  at = value;
}
void Put(Row& cells, int cell, const std::string& value) {
  CellValue& at = cells[static_cast<std::size_t>(cell)];
  if (auto* held = std::get_if<std::string>(&at)) {
    if (*held != value) held->assign(value);
    return;
  }
  at = value;
}

}  // namespace

Row InitialRow(const std::string& code, const std::string& name, const std::string& note) {
  Row row(kCellCount, CellValue(std::int64_t{0}));
  row[kCode] = code;
  row[kName] = name;
  row[kNotes] = note;
  return row;
}

// The row must be finished before it replaces the one in the grid, because the position, the note
// and the trend are worked out from the grid's older values.
void FinishRow(const Row& current, Row& cells) {
  if (!widget::cell_value_equals(cells[kPos], current[kPos])) cells[kPos] = current[kPos];
  if (!widget::cell_value_equals(cells[kNotes], current[kNotes])) cells[kNotes] = current[kNotes];
  const double change = widget::cell_value_as_double(cells[kChange]);
  // A NaN change fails both comparisons and gives 0, no direction.
  Put(cells, kArrow, std::int64_t{change > 0 ? 1 : change < 0 ? 3 : 0});
  // A last-done cell holding the zero-price marker is a price of 0 here.
  double last = widget::cell_value_as_double(cells[kLast]);
  if (last == widget::kNoPriceMarker) last = 0;
  widget::PriceVolumeInfo pre = widget::cell_value_as_price_volume(cells[kPreSession]);
  // With either price missing there is nothing to compare: 10.2 before the session against a last
  // of 10 gives 0.2, but against a last of 0 it gives 0, not 10.2.
  const double difference = is_zero(pre.price) || is_zero(last) ? 0.0 : pre.price - last;
  // The type is tested as well as the number, so that the cell ends up as a price-volume value
  // even when the difference is 0 and nothing was there before.
  if (pre.value != difference ||
      !std::holds_alternative<widget::PriceVolumeInfo>(cells[kPreSession])) {
    pre.value = difference;
    cells[kPreSession] = pre;
  }
  UpdateTrend(current, cells, TrendCells{kLast, kVolume, kTrend});
}

int PriceDecimals(const Instrument& record) {
  if (record.uses_six_decimals()) return 4;
  const double scale = market_price_scale(qv::market_of_instrument(record.code));
  // The scale is a power of ten turned into a digit count: 1000 gives 3. The small addend keeps a
  // logarithm that comes out just under a whole number, such as 2.9999999999, from being cut to 2.
  // Without a positive scale the answer is 3.
  return scale > 0 ? static_cast<int>(std::log10(scale) + 1e-9) : 3;
}

void FillSummaryRow(TransactionStatistics& totals, Row& cells) {
  static const TimeRange whole = make_whole_time_range();
  // Copied: each read may compute again and move the other.
  const StatisticsGroup open = totals.GetOpenPosition(whole);
  const StatisticsGroup realised = totals.GetRealized(whole);
  Put(cells, kRealisedGain, realised.gain);
  // The ratio is a fraction and the cell a percentage: 0.25 is stored as 25.
  Put(cells, kRealisedGainPercent, realised.gain_ratio * 100);
  Put(cells, kSharesHeld, open.shares);
  Put(cells, kOpenCost, open.cost);
  Put(cells, kOpenValue, open.value);
  Put(cells, kOpenGain, open.gain);
  Put(cells, kOpenGainPercent, open.gain_ratio * 100);
  Put(cells, kRealisedCost, realised.cost);
  Put(cells, kRealisedValue, realised.value);
}

widget::ColumnLayout DefaultLayout(bool featured_broker) {
  // The third number is the sort field; the position column alone has a nonzero one, so a new view
  // starts ordered by it.
  widget::ColumnLayout layout = {
      {12, kArrow, 0},
      {35, kPos, -1},
      {100, kName, 0},
      {120, kChart, 0},
      {30, kRemark, 0},
      {80, kTrend, 0},
      {100, kPreSession, 0},
      {45, kBoardLot, 0},
      {55, kLast, 0},
      {55, kChange, 0},
      {55, kChangePercent, 0},
      {60, kVolume, 0},
      {80, kTurnover, 0},
      {50, kBuyVolume, 0},
      {50, kBuy, 0},
      {50, kSell, 0},
      {50, kSellVolume, 0},
      {50, kHigh, 0},
      {50, kLow, 0},
      {70, kMarketCap, 0},
      {60, kPe, 0},
      {60, kPriceNav, 0},
      {70, kDividendYield, 0},
      {70, kHigh52, 0},
      {70, kHighRatio, 0},
      {70, kLow52, 0},
      {70, kLowRatio, 0},
      {70, kSharesHeld, 0},
      {60, kBreakeven, 0},
      {80, kOpenCost, 0},
      {80, kOpenValue, 0},
      {80, kOpenGainPercent, 0},
      {80, kOpenGain, 0},
      {80, kRealisedGainPercent, 0},
      {80, kRealisedGain, 0},
  };
  // Added before the last two entries, so the notes stay the final column with or without it.
  if (featured_broker) layout.push_back({20, kTrade, 0});
  layout.push_back({120, kLastTraded, 0});
  layout.push_back({80, kNotes, 0});
  return layout;
}

}  // namespace qv2::portfolio_rows

namespace qv2 {

using namespace portfolio_rows;

namespace {

const TimeRange& WholeRange() {
  static const TimeRange whole = make_whole_time_range();
  return whole;
}

// Two absent rates are the same, while an absent and a present one differ, so a rate that arrives
// or disappears counts as a change. Present rates are compared exactly, without a tolerance.
bool SameRate(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace

// Stores its arguments and subscribes to nothing; attach() does that. The folder statistics and
// the currency manager are held as plain pointers and must stay alive while the observer can still
// use them, which for the statistics includes the destructor.
PortfolioRowObserver::PortfolioRowObserver(std::shared_ptr<Transactions> trading_line,
                                           RowUpdater row_updater, Row cells,
                                           TransactionStatisticsContainer* folder_statistics,
                                           CurrencyPair currency,
                                           const CCurrencyManager* currencies)
    : CustomTransactionStatistics(nullptr),
      row_updater_(std::move(row_updater)),
      cells_(std::move(cells)),
      folder_statistics_(folder_statistics),
      trading_line_(std::move(trading_line)),
      currency_(std::move(currency)),
      currencies_(currencies) {
  if (cells_.size() < kCellCount) cells_.resize(kCellCount, CellValue(std::int64_t{0}));
}

// The detach() reached from here is still this class's own, so the folder statistics drop the
// pointer to this object before its members are destroyed.
PortfolioRowObserver::~PortfolioRowObserver() {
  if (!is_detached()) {
    try {
      detach_code();
    } catch (...) {
      // A destructor cannot report; the adapter unsubscribes what is left.
    }
  }
  // The trading line is left here and not in detach(), as the subscription outlasts a detach.
  if (listening_ && trading_line_) trading_line_->detach(this);
}

const CCurrencyManager& PortfolioRowObserver::currencies() const {
  return currencies_ ? *currencies_ : CCurrencyManager::instance();
}

// Each of the three endings below leads to a recomputation, so the updater receives a row even
// when no quote has come yet.
void PortfolioRowObserver::attach(const std::string& code) {
  last_price_ = 0;
  // The code and the rates come before the first computation: a foreign
  // counter computed without them would show its figures one to one.
  SetCode(code);
  // Forced, so a new attachment starts with a point for both rates even if they equal the
  // remembered ones or are absent.
  RecordRates(code, /*always=*/true);
  CodeObserverAdapter<InstrumentMonitor>::attach(code);
  attached_ = true;
  if (folder_statistics_) folder_statistics_->AddStatistics(this);
  if (!trading_line_) return RecomputePositionCells();
  // Attached before: the line already knows this listener, and subscribing again would make it
  // report each change twice.
  if (listening_) return RecomputePositionCells();
  // Set ahead of the call, so that the destructor still withdraws the listener if attaching
  // throws.
  listening_ = true;
  trading_line_->attach(this);  // tells the contents at once: the row is pushed
}

// The flag falls first, which makes OnRatesChanged() do nothing from here on. listening_ stays
// set, for the next attach() to see.
void PortfolioRowObserver::detach() {
  attached_ = false;
  if (folder_statistics_) folder_statistics_->RemoveStatistics(this);
  CodeObserverAdapter<InstrumentMonitor>::detach();
}

bool PortfolioRowObserver::RecordRates(const std::string& code, bool always) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const OptionalRate exchange = currencies().GetExchangeRate(code);
  const OptionalRate market = currencies().GetMarketCurrencyRate(code, currency_.first);
  bool recorded = false;
  // The two rates are judged separately, so a move in one adds no point to the other's series.
  // Both points of one call share the same time in seconds.
  if (always || !SameRate(exchange, exchange_rate_)) {
    AddExchangeRatePoint(now, exchange);
    exchange_rate_ = exchange;
    recorded = true;
  }
  if (always || !SameRate(market, market_rate_)) {
    AddMarketRatePoint(now, market);
    market_rate_ = market;
    recorded = true;
  }
  return recorded;
}

void PortfolioRowObserver::OnRatesChanged() {
  if (!attached_) return;
  // Both base classes have a code(), so the call must name the one it means.
  if (RecordRates(TransactionStatistics::code(), /*always=*/false)) RecomputePositionCells();
}

void PortfolioRowObserver::OnTransactionsChanged(Transactions& set) {
  TransactionStatistics::OnTransactionsChanged(set);
  RecomputePositionCells();
}

// Groups are held by reference and a later read may move an earlier one, so the realised figures
// are copied into cells before the open position is requested.
void PortfolioRowObserver::RecomputePositionCells() {
  const TimeRange& whole = WholeRange();
  const StatisticsGroup& realised = GetRealized(whole);
  Put(cells_, kRealisedGain, realised.gain);
  Put(cells_, kRealisedGainPercent, realised.gain_ratio * 100);
  Put(cells_, kRealisedCost, realised.cost);
  Put(cells_, kRealisedValue, realised.value);
  const StatisticsGroup& open = GetOpenPosition(whole);
  Put(cells_, kSharesHeld, open.shares);
  Put(cells_, kOpenCost, open.cost);
  Put(cells_, kOpenValue, open.value);
  Put(cells_, kOpenGain, open.gain);
  Put(cells_, kOpenGainPercent, open.gain_ratio * 100);
  Put(cells_, kBreakeven, GetBreakevenPrice(whole.to));
  // The updater gets the observer's own row, not a copy: whatever it changes there remains for the
  // next update.
  if (row_updater_) row_updater_(TransactionStatistics::code(), cells_);
}

void PortfolioRowObserver::AppendChartPrice(double price) {
  std::string* text = std::get_if<std::string>(&cells_[kChart]);
  // The cell starts as an integer, so the first price turns it into an empty text and restarts the
  // count.
  if (!text) {
    text = &cells_[kChart].emplace<std::string>();
    chart_count_ = 0;
  }
  char buffer[48];
  const int n = std::snprintf(buffer, sizeof buffer, "%.3f;", price);
  if (n > 0) text->append(buffer, static_cast<std::size_t>(n));
  ++chart_count_;
  // Only the newest prices stay: the chart slides instead of growing all day.
  while (chart_count_ > chart_points_) {
    // Each price ends in a semicolon, so erasing through the first one drops the oldest: with a
    // limit of 2, "1.000;2.000;3.000;" becomes "2.000;3.000;". The loop also catches up when the
    // limit was lowered by more than one.
    const std::size_t end = text->find(';');
    if (end == std::string::npos) break;
    text->erase(0, end + 1);
    --chart_count_;
  }
}

void PortfolioRowObserver::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  const Instrument& r = *first;
  const bool end_of_day = IsEndOfDayMarket(r.code);
  {
    // "-" for a time before 1980 or one that cannot be broken down.
    std::string* text = std::get_if<std::string>(&cells_[kLastTraded]);
    if (!text) text = &cells_[kLastTraded].emplace<std::string>();
    text->assign(end_of_day ? "EOD " : "");
    // Measured after the prefix, so a missing time reads "EOD -" in an end-of-day market and "-"
    // elsewhere.
    const std::size_t before = text->size();
    AppendLastTradeText(r.updated_time, end_of_day, *text);
    if (text->size() == before) text->push_back('-');
  }
  Put(cells_, kRemark, r.status);
  Put(cells_, kLast, MarkedPrice(r.last_price, r.volume, widget::kNoPriceMarker));
  Put(cells_, kOpen, MarkedPrice(r.open_price, r.volume, widget::kNoPriceMarker));
  Put(cells_, kPrevClose, r.prev_close);
  Put(cells_, kVolume, r.volume);
  Put(cells_, kTurnover, r.turnover);
  Put(cells_, kHigh, MarkedPrice(r.high_price, r.volume, widget::kNoPriceMarker));
  Put(cells_, kLow, MarkedPrice(r.low_price, r.volume, widget::kNoPriceMarker));
  // Bid and ask are marked by their own size instead of the traded volume: a size of 500 with
  // price 0 stands for a market order.
  Put(cells_, kBuy, MarkedPrice(r.bid_price, r.bid_size, widget::kMarketOrderPrice));
  Put(cells_, kBuyVolume, r.bid_size);
  Put(cells_, kSell, MarkedPrice(r.ask_price, r.ask_size, widget::kMarketOrderPrice));
  Put(cells_, kSellVolume, r.ask_size);
  if (pre_session_.price != r.pre_session_price || pre_session_.volume != r.pre_session_volume ||
      !std::holds_alternative<widget::PriceVolumeInfo>(cells_[kPreSession])) {
    // Read back from the cell first, because the difference the view stored there must survive
    // while price and volume are replaced.
    pre_session_ = widget::cell_value_as_price_volume(cells_[kPreSession]);
    pre_session_.price = r.pre_session_price;
    pre_session_.volume = r.pre_session_volume;
    cells_[kPreSession] = pre_session_;
  }
  {
    char lot[16];
    std::snprintf(lot, sizeof lot, "%d", static_cast<int>(r.board_lot));
    Put(cells_, kBoardLot, std::string(lot));
  }
  Put(cells_, kMarketCap, r.market_cap);
  Put(cells_, kPe, r.pe);
  Put(cells_, kPriceNav, r.price_to_nav);
  Put(cells_, kDividendYield, r.dividend_yield);
  Put(cells_, kHigh52, r.week52_high);
  Put(cells_, kLow52, r.week52_low);
  // A ratio without a denominator keeps the value it had.
  if (r.week52_high > 0) Put(cells_, kHighRatio, r.last_price / r.week52_high);
  if (r.week52_low > 0) Put(cells_, kLowRatio, r.last_price / r.week52_low);
  Put(cells_, kChange, r.change);
  Put(cells_, kChangePercent, PercentChange(r.last_price, r.change));
  Put(cells_, kSettlement, r.settlement_price);
  Put(cells_, kOpenInterest, r.open_interest);
  Put(cells_, kBoard, r.board);
  Put(cells_, kSector, r.sector);
  Put(cells_, kFullName, r.full_name);
  Put(cells_, kRssVolume, r.short_sell_volume);
  Put(cells_, kRssValue, r.short_sell_value);
  // The chart takes each priced record, repeated prices included, whereas the statistics below get
  // a point only when the price moves.
  if (!is_zero(r.last_price)) AppendChartPrice(r.last_price);
  // An unordered comparison (a NaN price) counts as a change.
  if (!(r.last_price == last_price_)) {
    last_price_ = r.last_price;
    AddPricePoint(r.updated_time, r.last_price);
  }
  // Must come last: the position is valued with the price point just added, and one record gives
  // one push of the complete row.
  RecomputePositionCells();
}

}  // namespace qv2
