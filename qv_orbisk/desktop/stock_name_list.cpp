/*
 * Holds one market's instruments and turns the typed filter into the rows of the grid's model. The
 * instruments, the matcher's entries and the market names run in parallel under one index, and the
 * matcher answers a search with such indices in display order. A change of market or text ends in
 * Refilter, which copies the cells for those indices into the model; choices are then read back
 * from the model's rows.
 */
#include "qv_orbisk/desktop/stock_name_list.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace qv2 {

void StockNameList::SetMarketFilter(int market) {
  SetInstruments(market, CDataMediator::instance().instrument_engine().get_instruments_of_market(market));
}

void StockNameList::SetInstruments(int market, std::vector<data_module::InstrumentEntry> instruments) {
  market_ = market;
  instruments_ = std::move(instruments);
  // Refilled in the order of instruments_, because the indices Search returns are used on
  // instruments_ and market_names_ alike.
  matcher_.Clear();
  matcher_.Reserve(instruments_.size());
  market_names_.clear();
  market_names_.reserve(instruments_.size());
  // One look-up in the market table a market, not one an instrument.
  std::unordered_map<int, std::string> names;
  for (const data_module::InstrumentEntry& e : instruments_) {
    matcher_.Add({e.short_name, e.full_name, e.code});
    // Taken from each code rather than from `market`, since one list can span several markets.
    const int id = static_cast<int>(qv::market_of_instrument(e.code));
    auto it = names.find(id);
    if (it == names.end())
      it = names.emplace(id, MarketSettings::instance().find_market(id).get_short_name()).first;
    market_names_.push_back(it->second);
  }
  Refilter();
}

void StockNameList::SetFilterText(const std::string& text) {
  filter_ = text;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes outside ASCII can have as plain char.
  std::transform(filter_.begin(), filter_.end(), filter_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Refilter();
}

void StockNameList::Refilter() {
  matcher_.Search(filter_, order_);
  rows_.resize(order_.size());
  for (std::size_t r = 0; r < order_.size(); ++r) {
    const std::uint32_t i = order_[r];
    const data_module::InstrumentEntry& e = instruments_[i];
    widget::ReportDataModel::Row& row = rows_[r];
    row.resize(kCellCount);
    row[kMarket] = market_names_[i];
    row[kShortName] = e.short_name;
    row[kFullName] = e.full_name;
    row[kCode] = e.code;
  }
  model_.set_rows(rows_.begin(), rows_.end(), false);
}

std::string StockNameList::CodeOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return {};
  return widget::cell_value_as_text(model_.get_row(static_cast<std::size_t>(row))[kCode]);
}

std::deque<std::string> StockNameList::ChosenCodes(const std::vector<int>& selected) const {
  std::deque<std::string> codes;
  if (model_.row_count() == 1) {
    codes.push_back(CodeOfRow(0));
    return codes;
  }
  // The given order is kept: with four rows, {3, 0, 7, -1} delivers the codes of rows 3 and 0.
  for (int row : selected) {
    if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) continue;
    codes.push_back(CodeOfRow(row));
  }
  return codes;
}

}  // namespace qv2
