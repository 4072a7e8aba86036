#include "qv_orbisk/options/currency_options_model.h"

#include <cmath>
#include <cstdio>

#include "qv_orbisk/common/number_format.h"

namespace qv2 {

void CurrencyOptionsModel::Populate() {
  const std::string home = CCurrencyManager::GetDefaultCurrency().first;
  const std::deque<ExchangeRateItem>& rates = manager_.GetStoredRates();
  std::vector<widget::ReportDataModel::Row> rows;
  entries_.clear();
  for (std::size_t i = 0; i < rates.size(); ++i) {
    const ExchangeRateItem& item = rates[i];
    if (is_zero(item.rate) || item.from.first == home) continue;
    widget::ReportDataModel::Row row(kCellCount);
    row[kFrom] = item.from.second;
    row[kTo] = item.to.second;
    row[kRate] = item.rate;
    rows.push_back(std::move(row));
    entries_.push_back(i);
  }
  rows_.set_rows(rows.begin(), rows.end(), true);
}

std::size_t CurrencyOptionsModel::EntryOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return std::string::npos;
  return entries_[static_cast<std::size_t>(row)];
}

double CurrencyOptionsModel::ParseRate(std::string_view text) {
  // A rate shown grouped ("1,234.5000") is read with its commas.
  double value = 0.0;
  if (!parse_number(text, value)) return 0.0;
  // A rate the zero test calls zero would be hidden at once, and the server's
  // rates skip it too.
  return std::isfinite(value) && value > 0.0 && !is_zero(value) ? value : 0.0;
}

std::string CurrencyOptionsModel::ShownRate(double rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", rate);
  return text;
}

bool CurrencyOptionsModel::EditCell(int row, int column, std::string_view text) {
  const std::size_t entry = column == kRate ? EntryOfRow(row) : std::string::npos;
  if (entry == std::string::npos) return false;
  const double rate = ParseRate(text);
  if (rate > 0.0) manager_.OverrideRate(entry, rate);
  // The rows show what the manager holds: the new rate, or the old one again.
  Populate();
  return rate > 0.0;
}

}  // namespace qv2
