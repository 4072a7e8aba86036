// The web screener's result list on a report grid: one row an instrument of
// the screen's answer, its remark, last price and volume kept live by one
// subscription a row on the market's data server, up to twenty attribute
// columns titled from the screener configuration. A double click, Enter or
// Space links the row's instrument to the other windows; a right click opens
// the instrument menu for the selected rows; a press starts a drag of the
// code. Export writes the shown columns as CSV; Print prints them.
#pragma once

#include <string>
#include <vector>

#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/scanner/screener_results.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class ScreenerConfig;

class CMarketScannerView : public widget::ReportCtrl,
                           public widget::ReportCellEventListener,
                           public widget::ReportMouseListener,
                           public data_module::QVQueryCallback {
 public:
  static constexpr unsigned kFillFinished = 6750;

  CMarketScannerView();
  ~CMarketScannerView() override;

  bool OnInitControl() override;

  // Empties the list and ends every row's subscription.
  void ResetResults();
  // Appends the rows of one answer and subscribes their live fields in the market.
  void ShowResults(const std::vector<ScreenResultRow>& rows, int market,
                   const ScreenerConfig& config);
  bool IsEmpty() const { return results_.Empty(); }
  // CSV of the shown columns into a file the user picks (the title its default name).
  bool ExportToCsv(const std::string& title);
  void PrintReport(const std::string& title);

  // A reply of one row's subscription.
  void OnQuoteResult(const qv::AsyncQueryResult& result);

  const widget::ReportDataModel& Model() const { return model_; }
  const ScreenerResults& Results() const { return results_; }
  // The subscriptions kept (one a row since the last reset).
  std::size_t SubscriptionCount() const { return subscriptions_.size(); }

  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }
  void on_cell_right_click(int row, int column) override;
  void on_left_button_down(unsigned flags, widget::CellPoint point) override;

 private:
  void SubscribeQuote(int market, const std::string& code);
  void UnsubscribeQuotes();
  void ShowColumns();
  // Every shown column as wide as its widest text (message 6750, after a fill).
  void FitColumns();
  std::string CodeOfRow(int row) const;

  ScreenerResults results_;
  std::vector<qv::Query> subscriptions_;
  widget::ReportDataModel model_{ScreenerResults::kCells};
};
