/*
 * Edits a manager's thresholds per currency and mirrors them as grid rows. Adds, removes and cell
 * edits copy the manager's items, alter the copy, hand it back with SetItems and then call
 * Populate, so the rows follow the manager. The list of free currencies is adjusted in step with
 * those changes and recomputed only by the constructor and RestoreDefaults, so the manager's items
 * have to be in place before the model is built.
 */
#include "qv_orbisk/options/volume_distribute_options_model.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/common/number_format.h"

namespace qv2 {

using Model = VolumeDistributeOptionsModel;

Model::VolumeDistributeOptionsModel(CVolumeDistributeManager& manager) : manager_(manager) {
  ComputeAvailable();
}

void Model::ComputeAvailable() {
  available_.clear();
  const std::vector<CurrencyPair> listed = manager_.GetItemCurrencies();
  for (const CurrencyPair& pair : CCurrencyManager::GetCurrencyTable()) {
    // Pairs are matched on first alone; second is the code shown in the grid.
    const bool has_item = std::any_of(listed.begin(), listed.end(), [&](const CurrencyPair& item) {
      return item.first == pair.first;
    });
    if (!has_item) available_.push_back(pair);
  }
}

std::vector<std::string> Model::CurrencyChoices() const {
  std::vector<std::string> codes;
  for (const CurrencyPair& pair : available_) codes.push_back(pair.second);
  return codes;
}

void Model::Populate() {
  std::vector<widget::ReportDataModel::Row> rows;
  for (const VolumeDistributeItem& item : manager_.GetItems()) {
    widget::ReportDataModel::Row row(kCellCount);
    row[kCurrency] = item.GetCurrency().second;
    row[kValue1] = item.Value1();
    row[kValue2] = item.Value2();
    row[kValue3] = item.Value3();
    rows.push_back(std::move(row));
  }
  rows_.set_rows(rows.begin(), rows.end(), true);
}

Model::Outcome Model::AddCurrency() {
  if (available_.empty()) return {false, kNoCurrencyLeft, ""};
  std::deque<VolumeDistributeItem> items = manager_.GetItems();
  // The default thresholds whatever the currency (IDR's larger ones come
  // only with the built-in rows).
  items.emplace_back(available_.front(), VolumeDistributeItem::kDefaultValue1,
                     VolumeDistributeItem::kDefaultValue2, VolumeDistributeItem::kDefaultValue3);
  available_.erase(available_.begin());
  manager_.SetItems(std::move(items));
  Populate();
  return {true, "", ""};
}

Model::Outcome Model::RemoveCurrency(int row) {
  if (row < 0) return {};
  if (row < kProtectedRows) return {false, kProtectedRow, ""};
  std::deque<VolumeDistributeItem> items = manager_.GetItems();
  if (static_cast<std::size_t>(row) >= items.size()) return {};
  // Read before the erase destroys the item. The pair goes to the end, so AddCurrency reaches it
  // after the currencies already waiting.
  available_.push_back(items[static_cast<std::size_t>(row)].GetCurrency());
  items.erase(items.begin() + row);
  manager_.SetItems(std::move(items));
  Populate();
  return {true, "", ""};
}

void Model::RestoreDefaults() {
  manager_.SetItems(manager_.DefaultItems());
  // Has to follow SetItems, because it derives the free currencies from the items the manager
  // holds now.
  ComputeAvailable();
  Populate();
  manager_.NotifyListeners(CColorPickerListener::kThresholdsChanged);
}

double Model::ParseThreshold(std::string_view text) {
  // The grid shows thresholds grouped ("150,000"): an edit of the shown
  // text keeps its commas, which are no end of the number.
  double value = 0.0;
  if (!parse_number(text, value)) return 0.0;
  // Zero doubles as the refusal value, which EditCell can test for because no valid threshold is
  // zero.
  return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

Model::Outcome Model::EditCell(int row, int column, std::string_view text) {
  std::deque<VolumeDistributeItem> items = manager_.GetItems();
  if (row < 0 || static_cast<std::size_t>(row) >= items.size() || column < kCurrency ||
      column > kValue3)
    return {};
  VolumeDistributeItem& item = items[static_cast<std::size_t>(row)];
  Outcome outcome;
  if (column == kCurrency && !text.empty()) {
    const auto found = std::find_if(available_.begin(), available_.end(),
                                    [&](const CurrencyPair& pair) { return pair.second == text; });
    if (!IsCurrencyEditable(row) || found == available_.end()) {
      outcome.note = kCurrencyNote;
    } else {
      // A copy, because the erase below invalidates found. Changing CAD to GBP takes GBP out of
      // the list and puts CAD at its end, so the list keeps its size.
      const CurrencyPair chosen = *found;
      available_.erase(found);
      available_.push_back(item.GetCurrency());
      item = VolumeDistributeItem(chosen, item.Value1(), item.Value2(), item.Value3());
      outcome.changed = true;
    }
  } else {
    const double v = ParseThreshold(text);
    double value1 = item.Value1(), value2 = item.Value2(), value3 = item.Value3();
    // Tested before v, so that an emptied currency cell gets the currency note and not the
    // threshold one.
    if (column == kCurrency) {
      outcome.note = kCurrencyNote;  // an emptied currency cell
    } else if (v <= 0.0) {
      outcome.note = kValueNote;
    } else if (column == kValue1) {
      // The comparison is strict: with 15000, 50000 and 150000 in the row, a Value1 of 50000 is
      // refused and 49999 is taken. The two thresholds not edited carry over from the item.
      if (v < value2) value1 = v; else outcome.box = kValue1Order;
    } else if (column == kValue2) {
      if (value1 < v && v < value3) value2 = v; else outcome.box = kValue2Order;
    } else {
      if (v > value2) value3 = v; else outcome.box = kValue3Order;
    }
    if (outcome.box.empty() && outcome.note.empty()) {
      item = VolumeDistributeItem(item.GetCurrency(), value1, value2, value3);
      outcome.changed = true;
    }
  }
  manager_.SetItems(std::move(items));
  // The row shows what the manager holds: the new value, or the old one again.
  Populate();
  manager_.NotifyListeners(CColorPickerListener::kThresholdsChanged);
  return outcome;
}

// Both getters return references, so the assignment changes the stored colour itself. The index is
// passed on as given, so the caller has to keep it within 0 to 3.
void Model::SetColour(bool trade_summary, int index, VolumeColor colour) {
  (trade_summary ? get_trade_summary_color(index) : get_volume_color(index)) = colour;
  manager_.NotifyListeners(CColorPickerListener::kColorsChanged);
}

}  // namespace qv2
