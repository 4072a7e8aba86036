// The transaction edit dialog: one counter's transactions in one portfolio,
// with the counter's live quote, its transaction list and summary rows, the
// common fields (date, kind, notes) and the entry form of the kind. In entry
// mode the user adds transactions of a kind; in history mode a click on a
// row loads that transaction to change or remove it. Writes go through the
// counter's set (the server for a trading line); the list follows the set.
// The transaction list dialog shows any set, with export and print.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/portfolio/ui/transaction_list_ctrl.h"
#include "qv_orbisk/portfolio/ui/transaction_time_field.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"

class CStockSummaryViewBase;
class wxChoice;

namespace qv2 {

class TransactionDlgBase;

class TransactionEditDlg : public wxDialog,
                           public widget::ReportFocusedRowListener,
                           public widget::ReportCellEventListener {
 public:
  static constexpr int kResource = 1276;
  static constexpr int kDate = 2007;
  static constexpr int kKind = 2004;
  static constexpr int kNotes = 2051;
  static constexpr int kName = 2010;
  static constexpr int kQuoteStrip = 2018;
  static constexpr int kListPlaceholder = 3018;
  static constexpr int kEntryArea = 2005;
  static constexpr int kSubmit = 2165;
  static constexpr int kClear = 2089;
  static constexpr int kRemove = 3118;
  static constexpr int kExport = 3113;
  static constexpr int kPrint = 3092;
  enum Mode : int { kEntryMode = 0, kHistoryMode = 1 };

  TransactionEditDlg(std::shared_ptr<TransactionGrps> groups, CurrencyPair currency, int kind,
                     int mode);
  ~TransactionEditDlg() override;

  // The counter and its set; the set starts (its first delivery comes
  // later) and the counter's name is read from the data cache. Without a
  // code or a set the name is empty.
  void SetCounter(const std::string& code, std::shared_ptr<Transactions> set);
  // Makes the window from its layout; false when the bundle has none.
  bool Create(wxWindow* parent);

  // The kind chosen in the combo box.
  void OnKindChange();
  // "Insert" or "Update": false when nothing was stored.
  bool OnSubmit();
  // "Clear": a new transaction of the same kind.
  void OnClear();
  void OnRemove();
  // The list to a CSV file, or printed, titled as the dialog.
  void OnExport();
  void OnPrint();
  // The entry form of the editor's kind made again and every control set.
  void RebuildEntry();

  void on_focused_row_changed(int row) override;
  void on_cell_click(int row, int column) override;

  const Transaction& GetEditor() const { return editor_; }
  TransactionDlgBase* GetEntryDialog() const { return entry_; }
  CQvTransactionListCtrl& GetList() { return list_; }
  CStockSummaryViewBase* GetQuoteStrip() const { return strip_; }
  const std::string& GetInstrumentName() const { return name_; }
  int GetMode() const { return mode_; }
  // The user's exported file, in place of the save dialog (tests).
  void SetExportFile(std::string path) { export_file_ = std::move(path); }

 private:
  void LoadControls();
  // False when the date does not read (the rest is still taken).
  bool SaveControls();
  void Reset();

  Transaction editor_;
  std::shared_ptr<Transactions> set_;
  std::shared_ptr<TransactionGrps> groups_;
  CurrencyPair currency_;
  int mode_;
  std::string name_;
  TransactionDlgBase* entry_ = nullptr;
  CQvTransactionListCtrl list_;
  CStockSummaryViewBase* strip_ = nullptr;
  wxChoice* kinds_ = nullptr;
  TransactionTimeField date_;
  std::string export_file_;
};

class TransactionListDialog : public wxDialog {
 public:
  static constexpr int kResource = 1286;
  static constexpr int kListPlaceholder = 2049;
  static constexpr int kExport = 2116;
  static constexpr int kPrint = 2072;
  static constexpr int kIcon = 1227;

  TransactionListDialog(std::shared_ptr<Transactions> set, std::shared_ptr<TransactionGrps> groups,
                        CurrencyPair currency, std::string title);
  ~TransactionListDialog() override;

  bool Create(wxWindow* parent);
  void OnExport();
  void OnPrint();

  CQvTransactionListCtrl& GetList() { return list_; }
  void SetExportFile(std::string path) { export_file_ = std::move(path); }

 private:
  std::shared_ptr<Transactions> set_;
  std::shared_ptr<TransactionGrps> groups_;
  CurrencyPair currency_;
  std::string title_;
  CQvTransactionListCtrl list_;
  std::string export_file_;
};


// The list exported to a CSV file (the save dialog unless a path is given)
// or printed, titled `title`.
void ExportTransactionList(widget::ReportCtrl& list, const std::string& title,
                           const std::string& path);

}  // namespace qv2
