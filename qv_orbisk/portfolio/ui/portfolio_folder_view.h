// The portfolio folder view: a watchlist opened as a portfolio. One grid row
// per counter of the watchlist, in its order, with the counter's live quote
// and its position from the folder's transactions (shares held, break-even,
// costs, proceeds, gains realised and not); the folder's totals in the
// summary row and in the gain/loss strip of the "Portfolio Summary" toolbar,
// in the portfolio's currency. Its view combo switches between "Quote View"
// (the grid alone) and "Portfolio View" (the summary row, with the focused
// counter's "Transaction History" and the "Capital Distribution" pie docked
// below the grid). The rows' logic lives in qv_orbisk/portfolio/
// portfolio_rows.h and transaction_history.h; this is the window.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/portfolio/portfolio_commands.h"
#include "qv_orbisk/portfolio/portfolio_rows.h"
#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"

class wxAuiToolBar;
class wxChoice;
class wxControl;

namespace qv::channels {
class CChannelManager;
}

namespace qv2 {

class CPorfitLostSimpleControl;
class CAllocationChartWnd;
class CTransactionHistoryWnd;

class CPortfolioFolderView : public CChannelListView,
                             public widget::ReportFocusedRowListener,
                             public widget::ReportMouseListener,
                             public widget::ReportMetricsListener {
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
  // The view combo on the "Portfolio Summary" toolbar and its modes.
  static constexpr int kViewCombo = 2823;
  static constexpr int kViewComboWidth = 98;  // at 96 dpi
  enum ViewMode : int { kQuoteView = 0, kPortfolioView = 1 };
  // The panes of "Portfolio View".
  static constexpr int kHistoryPane = 3733;
  static constexpr int kAllocationPane = 2833;
  static constexpr unsigned kHistoryFlags = 0x205;
  static constexpr unsigned kAllocationFlags = 0x204;
  // The layout every new portfolio view starts from ("&Remember Layout").
  static constexpr const char* kTemplateKind = "PortfolioChannelView";
  static constexpr const char* kDefaultTemplate = "Default";
  // The tab menu's entries (in the tab host's system command range).
  static constexpr int kToolBarsMenuItem = 0x7F20;
  static constexpr int kRememberLayoutItem = 0x7F21;
  static constexpr int kResetLayoutItem = 0x7F22;

  // The "Transaction History" pane's list (portfolio_panels.h).
  class InstrumentTransactionList;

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
  // Once the grid has rows and a width: scrolled sideways so that "Shares
  // Held" to "P/L, Unrealized" are in view (the columns far right of the
  // quotes in their order).
  void ShowPositionColumns();

  // 0 "Quote View", 1 "Portfolio View"; any other mode removes the panels
  // and is kept. The combo follows.
  void SetViewMode(int mode);
  int GetViewMode() const { return view_mode_; }
  // The view combo's choice.
  void OnViewComboExecute(int index);
  // The pie of the open positions by value again, when the pane is there.
  // Rows that change ask for it at the next paint tick.
  void RefreshAllocationChart();
  // The focused row's counter in the history pane, when it is there.
  void ShowFocusedTransactions();
  // Null outside "Portfolio View" (or before the pane made its window).
  InstrumentTransactionList* GetHistoryList() const;
  CAllocationChartWnd* GetAllocationChart() const;
  const PaneletPtr& GetHistoryPanel() const { return history_panel_; }
  const PaneletPtr& GetAllocationPanel() const { return allocation_panel_; }
  std::uint64_t GetAllocationRefreshes() const { return allocation_refreshes_; }
  wxChoice* GetViewCombo() const { return view_combo_; }

  // "ViewMode", the history pane's own settings in "TransHist", then the
  // list view's sections.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // The portfolio is the logged-in user's own: only then its toolbars show
  // and its menu offers the entries that change the list.
  bool IsOwnPortfolio() const;
  // The toolbars for the owner: re-shown as they were for the user's own
  // portfolio, all hidden for another user's.
  void ApplyToolBarOwnership();
  bool AreToolBarsVisible() const;
  // "&Tool Bars" on the tab menu: all four shown or all hidden.
  void ToggleToolBars();
  // "&Reset Layout": the "Default" layout forgotten, "Quote View", the first
  // three bars in one row and "Miscellaneous" hidden.
  void ResetLayout();
  // The row menu for the codes (selected rows; none off the rows).
  qv::channels::InstrumentMenu BuildContextMenu(const qv::channels::CodeList& codes,
                                                bool on_row) const;
  // Runs a command of the toolbars or the row menu on the codes.
  void ExecuteCommand(int id, const qv::channels::CodeList& codes);
  // The focused counter to another place of the list; the focus follows
  // once the grid has its new order.
  void MoveFocusedCounter(int command);
  // Each code in order until the user keeps one; true when all went.
  bool DeleteCounters(const qv::channels::CodeList& codes);
  // A counter copied or moved to the watchlist at `target` of the user's
  // watchlists, with its trading data; false when refused.
  bool CopyCounterTo(const std::string& code, int target, bool move);
  // The stock search dialog; the chosen counter joins the portfolio.
  void OnAddCounter();
  void AddChosenCounter(const qv::channels::CodeList& codes);
  // "Edit Notes": the focused counter's note in the notes dialog, saved
  // with the list on OK.
  void OnEditNotes();
  // "Related News", "Consensus Est." or "Allocation": the portfolio's page
  // on the portal in a browser window, one window per portfolio for the
  // three (a page replaces the one the portfolio showed).
  void OpenPortfolioWebPage(int command);
  // "Buy", "Sell", "Misc" or "Edit": the transaction editor on the
  // focused counter.
  void OnTransactionCommand(int command);
  // "Show all transactions": every counter's transactions in one list.
  void OnShowAllTransactions();
  // "Cash": the portfolio's cash account.
  void OnCash();
  // "News Alert": the alert dialog for the whole portfolio.
  void OnNewsAlert();
  // "Buy", "Sell" and "Edit" on the "Transaction" bar, or not.
  void ShowTransactionButtons(bool shown);
  // The grid's row of the record becomes the focused one.
  void FocusRecord(int index);
  // Every row's trend cleared.
  void ResetTrends();
  const portfolio_commands::Codes& GetMarkedCodes() const { return marked_codes_; }
  // What the rules know of a counter from the data cache and the rights.
  portfolio_commands::CounterFacts FactsOf(const std::string& code) const;
  // The state an update handler gives the command.
  portfolio_commands::CommandState CommandStateOf(int id) const;

  void BuildSystemMenu(wxMenu& menu) override;
  void OnSystemCommand(int command) override;
  bool OnCommand(int id) override;
  void on_focused_row_changed(int row) override;
  void on_cell_click(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }
  // A press on a row arms the drag of its code ("INSTCODE:"); with Alt held
  // the press and the drag reorder the counters instead, a red line over
  // the row where the counter would land. Reordering needs the list's own
  // order ("Pos", or no sort): under another sort the drop only focuses.
  void on_left_button_down(unsigned flags, widget::CellPoint point) override;
  void on_left_button_up(unsigned flags, widget::CellPoint point) override;
  void on_mouse_move(unsigned flags, widget::CellPoint point) override;
  // Marked counters' cells have the selection highlight's background.
  void on_item_metrics(int record, int column, int child,
                       widget::ReportItemMetrics& metrics) override;
  // The row where an Alt drag started (-1: none) and the body rectangle of
  // the row its red line stands over (empty: none).
  int GetDragSourceRow() const { return drag_source_row_; }
  const wxRect& GetDropMarker() const { return drop_marker_rect_; }
  const CodeDragStarter& GetDrag() const { return drag_; }

 protected:
  void SetupReport() override;
  void ReloadChannelContent() override;
  // The focus to the counter a move command took, once its row is there.
  void FocusMovedCounter();
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override;
  void RenumberRows() override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
  int pre_install_panes() override;
  bool post_install_panes() override;
  void attach(const std::string& code) override;

 private:
  // The folder's groups and currency from the watchlist, and the strip's captions.
  void ReadFolder();
  void BuildSummaryBar();
  // Toolbars "Transaction", "Portfolio Edit" and "Miscellaneous" after the
  // summary bar, in one row.
  void BuildToolBars();
  // The buttons whose state the rules give.
  void BindUpdateHandlers();
  wxControl* MakeViewCombo(wxAuiToolBar& bar);
  // The two panes of "Portfolio View", docked below the grid.
  void AddPortfolioPanels();
  void RemovePortfolioPanels();
  void ApplyDecimals(std::size_t row, const Instrument& record);
  // Each attached row observer takes the currency manager's new rates.
  void OnRatesChanged();

  TransactionStatisticsContainer statistics_;
  TradingLines trading_lines_;
  CPorfitLostSimpleControl* gain_loss_strip_ = nullptr;
  wxChoice* view_combo_ = nullptr;
  int view_mode_ = kQuoteView;
  PaneletPtr history_panel_;
  PaneletPtr allocation_panel_;
  bool allocation_stale_ = false;
  std::uint64_t allocation_refreshes_ = 0;
  std::shared_ptr<TransactionGrps> transaction_groups_;
  CurrencyPair currency_;
  // Rows changed since the strip was last given the totals.
  bool totals_stale_ = true;
  // Whether the grid was scrolled to the position columns once it had rows
  // and a width.
  bool position_columns_shown_ = false;
  std::uint64_t strip_refreshes_ = 0;
  int rates_listener_ = 0;
  Row scratch_;
  portfolio_commands::Codes marked_codes_;
  // The counter a move command took, until the server's list shows it there.
  std::string focus_after_reload_;
  int moved_to_ = -1;
  // A plain drag carries the pressed row's code out.
  CodeDragStarter drag_{*this, portfolio_rows::kCode};
  int drag_source_row_ = -1;
  wxRect drop_marker_rect_;
};

// The transaction editor of a counter's line for "Buy", "Sell", "Misc" or
// "Edit" (history mode), run modally.
void OpenTransactionEditor(int command, const std::string& code, std::shared_ptr<TradingLine> line,
                           std::shared_ptr<TransactionGrps> groups, const CurrencyPair& currency,
                           wxWindow* parent);

// Opens every watchlist (channel kind 1) of the channel manager in the
// portfolio folder view.
void RegisterPortfolioViews(qv::channels::CChannelManager& manager);

}  // namespace qv2
