// The transaction history list: the transactions of one set, a row each,
// newest first, under one group row per transaction group whose caption
// shows the group's unrealised and realised proceeds at the instrument's
// live price, with the three summary rows of the counter's statistics. From
// its context menu the user removes, validates and invalidates transactions
// or removes them all; a click in a row's "Validated" box flips that
// transaction. Writes go to the set (the server for a trading line); the
// list changes when the set delivers. The rows' logic lives in
// qv_orbisk/portfolio/transaction_history.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/data_mediator.h"  // the instrument subscription
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/transaction_history.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class CQvTransactionListCtrl : public widget::ReportCtrl,
                               public widget::ReportCellEventListener,
                               public widget::ReportMouseListener,
                               public TransactionsListener,
                               public CodeObserverAdapter<InstrumentMonitor> {
 public:
  static constexpr const char* kSettingsName = "TransactionHistoryList";
  static constexpr const char* kTitle = "Transaction History";
  static constexpr int kIcon = 1123;

  CQvTransactionListCtrl();
  ~CQvTransactionListCtrl() override;

  bool OnInitControl() override;

  // Shows another set (null: none), with the folder's groups and the
  // display currency.
  void SetTransactions(std::shared_ptr<Transactions> set, std::shared_ptr<TransactionGrps> groups,
                       CurrencyPair currency);
  // The instrument of the transactions: the summary rows, the live price and
  // the rates. An empty code hides the summary rows.
  void SetCode(const std::string& code);
  void ShowExchRateColumn(bool show) { ShowColumn(qv2::transaction_history::kRate, show); }
  void ShowGainLostColumn(bool show) { ShowColumn(qv2::transaction_history::kGainLost, show); }

  const std::shared_ptr<Transactions>& GetTransactions() const { return set_; }
  const widget::ReportDataModel& GetModel() const { return model_; }
  CustomTransactionStatistics& GetStatistics() { return statistics_; }
  // The rate recorded for the counter by SetCode (nothing without one).
  const std::optional<double>& GetSummaryRate() const { return summary_rate_; }
  // How many times the rows were repopulated for new group captions.
  std::uint64_t GetCaptionPopulates() const { return caption_populates_; }

  // The menu for the selected data indices, and its command on them.
  virtual void BuildContextMenu(qv::channels::InstrumentMenu& menu,
                                const std::vector<int>& selection);
  virtual void OnContextMenuCommand(int command, const std::vector<int>& selection);
  static void AddMenuItem(qv::channels::InstrumentMenu& menu, const std::string& caption,
                          bool begins_group, int id);

  // Rebuilds the rows.
  void OnTransactionsChanged(Transactions& set) override;
  void on_cell_right_click(int row, int column) override;
  // A tick in a row's "Validated" box (a click, or Space on the row).
  void on_cell_check(int row, int column) override;
  void on_left_button_up(unsigned flags, widget::CellPoint point) override;
  // The instrument's quote: a new price re-captions the groups.
  void on_records(const_iterator first, const_iterator last, int kind) override;

 private:
  void ShowColumn(int item, bool show);
  // The groups' captions at the price; the group cells that changed are
  // written, and the rows regroup at the next paint tick.
  void UpdateGroupCaptions(double price);
  void DetachSet();
  bool MayViewMarketOf(const std::string& code) const;

  widget::ReportDataModel model_;
  std::shared_ptr<Transactions> set_;
  CustomTransactionStatistics statistics_;
  std::optional<double> summary_rate_;
  std::shared_ptr<TransactionGrps> groups_;
  CurrencyPair currency_;
  // The group name of each row (of the transaction at its position).
  std::vector<std::string> row_groups_;
  qv2::transaction_history::GroupCaptions captions_;
  bool regroup_pending_ = false;
  // Without a saved view of the user's, the first rows widen the columns
  // whose text varies (dates with their time, kind names, brokers) to show
  // them whole.
  bool fit_first_rows_ = false;
  std::uint64_t caption_populates_ = 0;
  qv2::transaction_history::Row scratch_;
};
