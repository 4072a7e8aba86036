// The rows of a portfolio folder, without a window: the 50 cells of one
// counter, the observer that keeps them live (the counter's quote from the
// data cache, its position from its transactions in the folder), what the
// view finishes in a row (direction, pre-session difference, trend, the kept
// position and note), the folder's summary row and the default layout.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/data_mediator.h"  // the instrument subscription
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/widgets/column_layout.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2::portfolio_rows {

// The cells of a portfolio row; the grid column of item n shows cell n.
enum Cell : int {
  kArrow = 0,
  kPos = 1,
  kCode = 2,
  kName = 3,
  kRemark = 4,
  kTrend = 5,
  kLast = 6,
  kOpen = 7,
  kPrevClose = 8,
  kChange = 9,
  kChangePercent = 10,
  kVolume = 11,
  kBuyVolume = 12,
  kBuy = 13,
  kSell = 14,
  kSellVolume = 15,
  kHigh = 16,
  kLow = 17,
  kTrade = 18,
  kMarketCap = 19,
  kPe = 20,
  kPriceNav = 21,
  kDividendYield = 22,
  kHigh52 = 23,
  kHighRatio = 24,
  kLow52 = 25,
  kLowRatio = 26,
  kSharesHeld = 27,
  kBreakeven = 28,
  kOpenCost = 29,
  kOpenValue = 30,
  kOpenGainPercent = 31,
  kOpenGain = 32,
  kRealisedGainPercent = 33,
  kRealisedGain = 34,
  kLastTraded = 35,
  kNotes = 36,
  kTurnover = 37,
  kRealisedCost = 38,
  kRealisedValue = 39,
  kPreSession = 40,
  kSettlement = 41,
  kOpenInterest = 42,
  kBoardLot = 43,
  kBoard = 44,
  kSector = 45,
  kFullName = 46,
  kChart = 47,
  kRssVolume = 48,
  kRssValue = 49,
  kCellCount = 50,
};

using Row = widget::ReportDataModel::Row;

// The first cells of a counter: every cell the 64-bit 0, then the code, the
// name and the note.
Row InitialRow(const std::string& code, const std::string& name, const std::string& note);

// What the view finishes in a row an observer hands it, against the row as
// the grid holds it (`current`): the position and the note stay the grid's,
// the direction follows the change (1 up, 3 down, 0 none), the pre-session
// cell gets its difference to the last-done price, and a trade (the volume
// moved) appends its trend letter. Cells are written only when they differ.
void FinishRow(const Row& current, Row& cells);

// The decimals of the counter's prices: those of its market's price scale,
// 4 for a six-decimal instrument whatever its market.
int PriceDecimals(const Instrument& record);

// The position cells of the summary row from the folder's totals (no
// break-even price). Cells are written only when they differ.
void FillSummaryRow(TransactionStatistics& totals, Row& cells);

// The layout a new view starts with: "Trade" only with a featured broker.
widget::ColumnLayout DefaultLayout(bool featured_broker);

}  // namespace qv2::portfolio_rows

namespace qv2 {

// Follows one counter of a portfolio folder: its instrument record in the data
// cache fills the quote cells, the counter's transactions in the folder the
// position cells, and after every change the whole row goes to the updater.
// While attached it is one of the folder's statistics, so the totals count it.
// The rates it values with are those of the currency manager, recorded at the
// attach and again whenever the manager's rates change.
class PortfolioRowObserver : public CodeObserverAdapter<InstrumentMonitor>,
                             public CustomTransactionStatistics {
 public:
  using Row = portfolio_rows::Row;
  using RowUpdater = std::function<void(const std::string& code, Row& cells)>;
  // The "Chart" cell keeps this many of the newest prices unless told.
  static constexpr std::size_t kDefaultChartPoints = 120;

  // `currencies`: where the rates come from (the program's manager when null).
  PortfolioRowObserver(std::shared_ptr<Transactions> trading_line, RowUpdater row_updater,
                       Row cells, TransactionStatisticsContainer* folder_statistics,
                       CurrencyPair currency, const CCurrencyManager* currencies = nullptr);
  ~PortfolioRowObserver() override;
  PortfolioRowObserver(const PortfolioRowObserver&) = delete;
  PortfolioRowObserver& operator=(const PortfolioRowObserver&) = delete;

  // A single record that is not a deletion fills the quote cells; then the
  // position cells are recomputed and the row goes to the updater.
  void on_records(const_iterator first, const_iterator last, int kind) override;
  void OnTransactionsChanged(Transactions& set) override;
  // The currency manager's rates changed: a rate of this counter that moved
  // (or came, or went) is recorded as a new point and the row recomputed.
  void OnRatesChanged();
  // Recomputes the position cells and hands the row to the updater.
  void RecomputePositionCells();

  const Row& cells() const noexcept { return cells_; }
  const std::string& counter() const noexcept { return AttachableObserver::code(); }
  const std::shared_ptr<Transactions>& trading_line() const noexcept { return trading_line_; }
  void SetChartPoints(std::size_t points) { chart_points_ = points > 0 ? points : 1; }

 protected:
  void attach(const std::string& code) override;
  void detach() override;

 private:
  // Records the counter's two rates when they differ from those recorded;
  // true when one did.
  bool RecordRates(const std::string& code, bool always);
  void AppendChartPrice(double price);
  const CCurrencyManager& currencies() const;

  RowUpdater row_updater_;
  Row cells_;
  TransactionStatisticsContainer* folder_statistics_;
  std::shared_ptr<Transactions> trading_line_;
  widget::PriceVolumeInfo pre_session_;
  double last_price_ = 0;
  CurrencyPair currency_;
  const CCurrencyManager* currencies_;
  std::size_t chart_points_ = kDefaultChartPoints;
  std::size_t chart_count_ = 0;  // prices in the "Chart" cell
  std::optional<double> exchange_rate_;
  std::optional<double> market_rate_;
  bool attached_ = false;
  bool listening_ = false;  // to the trading line
};

}  // namespace qv2
