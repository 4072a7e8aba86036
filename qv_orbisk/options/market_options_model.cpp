#include "qv_orbisk/options/market_options_model.h"

#include <cctype>

namespace qv2 {

MarketOptionsModel::MarketOptionsModel(std::vector<MarketInfo> markets)
    : markets_(std::move(markets)) {}

void MarketOptionsModel::Populate() {
  std::vector<widget::ReportDataModel::Row> rows;
  for (const MarketInfo& market : markets_) {
    if (market.get_id() == kHiddenMarket) continue;
    widget::ReportDataModel::Row row(kCellCount);
    row[kActive] = market.is_active() == 1;
    row[kMarketId] = static_cast<std::int64_t>(market.get_id());
    row[kMarket] = market.get_short_name();
    row[kUnit] = std::to_string(market.get_unit());
    rows.push_back(std::move(row));
  }
  rows_.set_rows(rows.begin(), rows.end(), true);
}

MarketInfo* MarketOptionsModel::EntryOfRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.row_count()) return nullptr;
  // The rows are the copy in its order with the hidden entry left out,
  // wherever that entry stands.
  int shown = 0;
  for (MarketInfo& market : markets_) {
    if (market.get_id() == kHiddenMarket) continue;
    if (shown++ == row) return &market;
  }
  return nullptr;
}

bool MarketOptionsModel::Toggle(int row, int column) {
  MarketInfo* market = column == kActive ? EntryOfRow(row) : nullptr;
  if (!market) return false;
  market->set_active(market->is_active() == 1 ? 0 : 1);
  widget::ReportDataModel::Row cells = rows_.get_row(static_cast<std::size_t>(row));
  cells[kActive] = market->is_active() == 1;
  rows_.update_row(static_cast<std::size_t>(row), cells, 0, kCellCount);
  return true;
}

int MarketOptionsModel::ParseUnit(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  long long value = 0;
  bool digits = false;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    digits = true;
    value = value * 10 + (text[at] - '0');
    if (value > kLargestUnit) return 0;  // also keeps the sum from overflowing
  }
  if (!digits || value < 1) return 0;
  // A number of another form ("2.5", "1e400") is no whole number, though it
  // starts like one; other letters after the digits are let go ("250x").
  if (at < text.size() && (text[at] == '.' || text[at] == 'e' || text[at] == 'E')) return 0;
  return static_cast<int>(value);
}

bool MarketOptionsModel::EditCell(int row, int column, std::string_view text) {
  MarketInfo* market = column == kUnit ? EntryOfRow(row) : nullptr;
  if (!market) return false;
  const int unit = ParseUnit(text);
  if (unit > 0) market->set_unit(unit);
  // The row shows what the copy holds: the new unit, or the old one again.
  widget::ReportDataModel::Row cells = rows_.get_row(static_cast<std::size_t>(row));
  cells[kUnit] = std::to_string(market->get_unit());
  rows_.update_row(static_cast<std::size_t>(row), cells, 0, kCellCount);
  return unit > 0;
}

void MarketOptionsModel::RestoreDefaults(std::vector<MarketInfo> defaults) {
  markets_ = std::move(defaults);
  Populate();
}

}  // namespace qv2
