// The stock search's result list without a window: the instruments of one
// market (or of all, 2046) as the instrument store holds them, the typed
// filter, and the rows the grid shows for it. The rows are ranked by the
// instrument searches' one matcher over short name, full name and code:
// exact matches first (the latest found first), then those that begin with
// the text, then the rest in store order; an empty filter lists every
// instrument in store order. The window half (ui/stock_search_dlg.h) puts
// the rows on a grid.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/widgets/instrument_matcher.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

class StockNameList {
 public:
  static constexpr int kAllMarkets = 2046;
  // The grid's columns, by item index.
  enum Cell : int { kMarket = 0, kShortName = 1, kFullName = 2, kCode = 3, kCellCount = 4 };

  explicit StockNameList(widget::ReportDataModel& model) : model_(model) {}

  // The market's instruments from the instrument store, then Refilter. The
  // matcher's folded fields and each row's market name are prepared here,
  // once a market, not once a keystroke.
  void SetMarketFilter(int market);
  // The same with the instruments given (what the store would return).
  void SetInstruments(int market, std::vector<data_module::InstrumentEntry> instruments);
  int GetMarketFilter() const { return market_; }
  std::size_t InstrumentCount() const { return instruments_.size(); }

  // The text kept lower-cased, then Refilter.
  void SetFilterText(const std::string& text);
  const std::string& GetFilterText() const { return filter_; }
  // The rows for the filter replace the model's rows.
  void Refilter();

  // The code a model row shows; empty past the rows.
  std::string CodeOfRow(int row) const;
  // What a choice delivers: the one row's code when the list holds exactly
  // one row, selected or not; otherwise the codes of `selected` (model row
  // indices in the grid's order), those past the rows skipped.
  std::deque<std::string> ChosenCodes(const std::vector<int>& selected) const;

 private:
  widget::ReportDataModel& model_;
  int market_ = kAllMarkets;
  std::string filter_;
  std::vector<data_module::InstrumentEntry> instruments_;
  std::vector<std::string> market_names_;  // one an instrument
  widget::InstrumentMatcher matcher_{3};
  // Scratch of the last pass, kept for its storage.
  std::vector<std::uint32_t> order_;
  std::vector<widget::ReportDataModel::Row> rows_;
};

}  // namespace qv2
