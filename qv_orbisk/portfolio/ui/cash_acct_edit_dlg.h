// A portfolio's cash account: its deposits and withdrawals, kept as
// transactions of the pseudo counter "CASH.ALL" in the portfolio's folder.
// The dialog lists the movements with their validated total, shows the cash
// position beside the portfolio's value, enters, edits, validates and
// removes movements, and can balance the cash the trades spent or brought
// in with one movement. The figures are qv_orbisk/portfolio/
// transaction_entry.h's.
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>

#include "qv_orbisk/portfolio/transaction_entry.h"
#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/portfolio/ui/transaction_time_field.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class TransactionStatistics;
class wxChoice;

namespace qv2 {

// The movements of the cash set, a row each, newest first, with the
// validated total in "Summary (Total)"; a click in "Validated" flips it.
class CCashTransactionListCtrl : public widget::ReportCtrl,
                                 public widget::ReportCellEventListener,
                                 public widget::ReportMouseListener,
                                 public TransactionsListener {
 public:
  static constexpr const char* kSettingsName = "CashTransactionHistoryList";
  enum Cell : int { kId = 0, kDate = 1, kActivity = 2, kAmount = 3, kValidated = 4, kNotes = 5 };
  static constexpr int kCellCount = 6;

  CCashTransactionListCtrl();
  ~CCashTransactionListCtrl() override;

  bool OnInitControl() override;
  // Shows another set (null: none).
  void SetTransactions(std::shared_ptr<Transactions> set);
  const widget::ReportDataModel& GetModel() const { return model_; }
  // The set's transaction of a row of the model; null for none.
  const Transaction* TransactionOfRow(int row) const;

  void OnTransactionsChanged(Transactions& set) override;
  void on_cell_check(int row, int column) override;
  void on_left_button_up(unsigned flags, widget::CellPoint point) override;

 private:
  widget::ReportDataModel model_;
  std::shared_ptr<Transactions> set_;
  // The set's index of each row's movement.
  std::vector<std::size_t> row_index_;
};

// One row: the cash position, the open position's value and their total.
class CCashTransactionSummaryCtrl : public widget::ReportCtrl, public TransactionsListener {
 public:
  static constexpr const char* kSettingsName = "CashTransactionSummaryList";

  explicit CCashTransactionSummaryCtrl(TransactionStatistics& statistics);
  ~CCashTransactionSummaryCtrl() override;

  bool OnInitControl() override;
  void SetTransactions(std::shared_ptr<Transactions> set);
  const widget::ReportDataModel& GetModel() const { return model_; }
  const transaction_entry::CashSummary& GetSummary() const { return summary_; }

  void OnTransactionsChanged(Transactions& set) override;

 private:
  TransactionStatistics& statistics_;
  widget::ReportDataModel model_;
  std::shared_ptr<Transactions> set_;
  transaction_entry::CashSummary summary_;
};

class CashAcctEditDlg : public wxDialog,
                        public widget::ReportFocusedRowListener,
                        public widget::ReportCellEventListener,
                        public TransactionsListener {
 public:
  static constexpr int kResource = 1314;
  static constexpr int kDate = 2007;
  static constexpr int kKind = 2004;
  static constexpr int kAmount = 2227;
  static constexpr int kNotes = 2051;
  static constexpr int kPrompt = 2029;
  static constexpr int kSubmit = 2165;
  static constexpr int kRemove = 3118;
  static constexpr int kBalance = 3161;
  static constexpr int kExport = 3113;
  static constexpr int kPrint = 3092;
  static constexpr int kListPlaceholder = 3147;
  static constexpr int kSummaryPlaceholder = 3148;
  static constexpr int kIcon = 1265;

  explicit CashAcctEditDlg(TransactionStatistics& statistics);
  ~CashAcctEditDlg() override;

  // The pseudo counter's code and its set (started by the caller); the
  // title names the set's portfolio.
  void SetAccount(const std::string& code, std::shared_ptr<Transactions> set);
  bool Create(wxWindow* parent);

  bool OnSubmit();
  void OnRemove();
  void OnBalance();
  void OnKindChange();
  void OnExport();
  void OnPrint();
  // The list's menu command on its selection.
  void OnMenuCommand(int command);
  // The controls from the editor, then their states.
  void Refresh();
  // What is enabled and shown, and the balance button.
  void RefreshStates();

  void OnTransactionsChanged(Transactions& set) override;
  void on_focused_row_changed(int row) override;
  void on_cell_right_click(int row, int column) override;

  // The set's first delivery has come.
  bool IsLoaded() const;
  const Transaction& GetEditor() const { return editor_; }
  CCashTransactionListCtrl& GetList() { return list_; }
  CCashTransactionSummaryCtrl& GetSummary() { return summary_; }
  // A summary figure as shown: 0 cash position, 1 unrealised, 2 total.
  std::string SummaryText(int which) const;
  void SetExportFile(std::string path) { export_file_ = std::move(path); }

 private:
  void LoadControls();
  // False when the date does not read (the rest is still taken).
  bool SaveControls();
  void Reset(int kind);

  TransactionStatistics& statistics_;
  std::shared_ptr<Transactions> set_;
  Transaction editor_;
  CCashTransactionListCtrl list_;
  CCashTransactionSummaryCtrl summary_;
  wxChoice* kinds_ = nullptr;
  TransactionTimeField date_;
  std::string export_file_;
};

}  // namespace qv2
