// The two panels the portfolio folder view docks below its grid in
// "Portfolio View": "Transaction History", the focused counter's
// transactions in the folder, and "Capital Distribution", the pie of the
// open positions by market value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/window.h>

#include "kit/prop_exchange.h"
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"
#include "qv_orbisk/portfolio/ui/transaction_list_ctrl.h"
#include "qv_orbisk/widgets/ui/pie_chart_ctrl.h"

namespace qv2 {

// The history list of one counter of the folder, with the counter's
// transaction commands in its menu.
class CPortfolioFolderView::InstrumentTransactionList : public CQvTransactionListCtrl {
 public:
  // The counter's transaction commands; they stay disabled until the
  // transaction editor is there to open.
  static constexpr int kBuy = 3149;
  static constexpr int kSell = 3084;
  static constexpr int kMisc = 3098;
  static constexpr int kEdit = 3139;

  // Shows the counter's transactions (an empty code and no line: none). The
  // summary rows, the rates and the "Exch Rate" column follow a code only:
  // without one they stay as they were.
  void SetInstrument(const std::string& code, std::shared_ptr<TradingLine> line,
                     std::shared_ptr<TransactionGrps> groups, CurrencyPair currency);
  const std::string& GetCode() const { return code_; }
  const std::shared_ptr<TradingLine>& GetLine() const { return line_; }

  void BuildContextMenu(qv::channels::InstrumentMenu& menu,
                        const std::vector<int>& selection) override;
  void OnContextMenuCommand(int command, const std::vector<int>& selection) override;

 private:
  std::string code_;
  std::shared_ptr<TradingLine> line_;
  std::shared_ptr<TransactionGrps> groups_;
  CurrencyPair currency_;
};

// The window of the "Transaction History" pane: the list, filling it.
class CTransactionHistoryWnd : public wxWindow {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  CPortfolioFolderView::InstrumentTransactionList& list() { return list_; }
  // The list's grid settings.
  void DoPropExchange(kit::PropExchange& px, int mode) { list_.DoPropExchange(px, mode); }

 private:
  CPortfolioFolderView::InstrumentTransactionList list_;
};

// The window of the "Capital Distribution" pane.
class CAllocationChartWnd : public CPieChartCtrl {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return CPieChartCtrl::Create(style, wxRect(pos, size), parent, id);
  }
};

}  // namespace qv2
