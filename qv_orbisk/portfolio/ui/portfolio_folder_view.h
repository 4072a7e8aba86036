// The portfolio folder view: a watchlist opened as a portfolio. One grid row
// per counter of the watchlist, in its order, with the counter's live quote
// and its position from the folder's transactions (shares held, break-even,
// costs, proceeds, gains realised and not); the folder's totals in the
// summary row and in the gain/loss strip of the "Portfolio Summary" toolbar,
// in the portfolio's currency. The rows' logic lives in
// qv_orbisk/portfolio/portfolio_rows.h; this is the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/portfolio/portfolio_rows.h"
#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"

namespace qv::channels {
class CChannelManager;
}

namespace qv2 {

class CPorfitLostSimpleControl;

class CPortfolioFolderView : public CChannelListView, public widget::ReportFocusedRowListener {
 public:
  static constexpr const char* kSettingsName = "PortfolioFolderView";
  // Toolbar "Portfolio Summary" and its gain/loss strip.
  static constexpr int kSummaryBar = 101;
  static constexpr int kGainLossStrip = 2822;
  static constexpr int kTradeIcon = 1124;
  static constexpr int kClearTrendsCommand = 3115;
  // The grid also redraws on its own every five seconds.
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(5000);
  // The super tooltip text of the strip.
  static constexpr int kStripTooltip = 6;

  // The row observers are the portfolio rows' observers.
  using InstRowObserver = PortfolioRowObserver;
  using TradingLines = std::map<std::string, std::shared_ptr<TradingLine>>;

  explicit CPortfolioFolderView(kit::MdiTabHost& host);
  ~CPortfolioFolderView() override;

  // The folder's totals: every attached row observer is one of its children.
  TransactionStatisticsContainer& GetStatistics() { return statistics_; }
  const CurrencyPair& GetCurrency() const { return currency_; }
  const TradingLines& GetTradingLines() const { return trading_lines_; }
  const std::shared_ptr<TransactionGrps>& GetTransactionGroups() const {
    return transaction_groups_;
  }
  CPorfitLostSimpleControl* GetGainLossStrip() const { return gain_loss_strip_; }
  // How many times the strip was given the totals.
  std::uint64_t GetStripRefreshes() const { return strip_refreshes_; }
  // The row of the code that an observer finished last, with the grid's
  // position and note kept, or nothing.
  const widget::ReportDataModel::Row* RowOfCode(const std::string& code);

  // What every row observer calls after each change of its counter.
  void UpdatePortfolioRow(const std::string& code, Row& cells);
  // The value function of the summary row.
  void FillSummaryRow(std::vector<widget::CellValue>& cells);
  // The strip shows the folder's figures in the portfolio currency.
  void RefreshGainLossStrip();

  bool OnCommand(int id) override;
  void on_focused_row_changed(int row) override;
  void on_cell_click(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }

 protected:
  void SetupReport() override;
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code) override;
  void RenumberRows() override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
  int pre_install_panes() override;
  void attach(const std::string& code) override;

 private:
  // The folder's groups and currency from the watchlist, and the strip's captions.
  void ReadFolder();
  void BuildSummaryBar();
  void ApplyDecimals(std::size_t row, const Instrument& record);
  // Each attached row observer takes the currency manager's new rates.
  void OnRatesChanged();

  TransactionStatisticsContainer statistics_;
  TradingLines trading_lines_;
  CPorfitLostSimpleControl* gain_loss_strip_ = nullptr;
  std::shared_ptr<TransactionGrps> transaction_groups_;
  CurrencyPair currency_;
  // Rows changed since the strip was last given the totals.
  bool totals_stale_ = true;
  std::uint64_t strip_refreshes_ = 0;
  int rates_listener_ = 0;
  Row scratch_;
};

// Opens every watchlist (channel kind 1) of the channel manager in the
// portfolio folder view.
void RegisterPortfolioViews(qv::channels::CChannelManager& manager);

}  // namespace qv2
