// The drop-down list of the instrument search box: the cached instruments of
// one market (all markets by default) whose short name, full name or code
// hold the typed text, the best matches first. The row the user points at,
// clicks or reaches with the arrow keys goes back to the search box, which
// turns it into the chosen instrument. It follows the instrument store's
// reloads of its market.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/widgets/instrument_matcher.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace qv2 {

class CPopupReportCtrl : public widget::ReportCtrl,
                         public widget::ReportFocusedRowListener,
                         public widget::ReportMouseListener,
                         public data_module::InstrumentListener {
 public:
  // The cells of a row.
  enum Cell { kMarket = 0, kShortName = 1, kFullName = 2, kCode = 3, kCellCount = 4 };
  // What the owner hears: a row was clicked; Up or Down moved the focus.
  static constexpr int kClickNotice = 1;
  static constexpr int kMoveNotice = 0x100;
  static constexpr int kAllMarkets = 2046;

  CPopupReportCtrl();
  ~CPopupReportCtrl() override;

  // Once the window exists: the columns, the store's notices, every market.
  bool SetupColumns();
  bool Init() { return SetupColumns(); }

  // Reloads the entries of the market (2046 all) and rebuilds the rows.
  void SetMarketFilter(int market);
  int GetMarketFilter() const { return market_; }
  // The typed text: kept in lower case; the rows are rebuilt and, for a
  // text, the first row is to be focused once the grid shows it.
  void SetSearchText(const std::string& text);
  void SetFilterText(const std::string& text) { SetSearchText(text); }
  const std::string& GetSearchText() const { return search_text_; }
  // Focuses the first row whose short name equals the text ignoring case
  // (now, or once the grid has the row).
  void SelectByShortName(const std::string& text);
  void SelectShortName(const std::string& text) { SelectByShortName(text); }
  // The focused row's code and short name; empty without one.
  std::string GetFocusedCode() const;
  std::string GetFocusedShortName() const;
  int GetPendingRow() const { return pending_row_; }
  const widget::ReportDataModel& GetModel() const { return model_; }

  // Applies queued row changes now (the grid shows a new text's rows at
  // once; this is for changes that came through the model's queue).
  void ApplyPendingChanges();

  // Where the owner hears the notices (the combo, in place of its window).
  void SetNoticeHandler(std::function<void(int notice)> handler) { notice_ = std::move(handler); }

  void on_instruments_loaded(int market) override;
  void on_focused_row_changed(int row) override;
  void on_mouse_move(unsigned flags, widget::CellPoint point) override;
  void on_left_button_down(unsigned flags, widget::CellPoint point) override;

  void Populate() override;

 private:
  void RebuildRows();
  // Focuses the grid row showing model row `index`; false when it has none.
  bool FocusModelRow(int index);
  void Notify(int notice);

  std::vector<data_module::InstrumentEntry> entries_;
  // Each entry's cells, made once a load so a keystroke only copies them.
  std::vector<widget::ReportDataModel::Row> entry_rows_;
  widget::InstrumentMatcher matcher_{3};
  std::vector<std::uint32_t> order_;
  // The entries' records while the grid does not show them, and the entries
  // it shows, in its order.
  std::vector<std::unique_ptr<widget::ReportRecord>> pool_;
  std::vector<std::uint32_t> shown_;
  std::string search_text_;
  widget::ReportDataModel model_{kCellCount};
  int market_ = kAllMarkets;
  int pending_row_ = -1;
  bool listening_ = false;
  std::function<void(int)> notice_;
};

}  // namespace qv2
