/*
 * Lays names out two to a row and keeps a check per cell and one focused cell. Setters and clicks
 * change the rows and report each changed row through RowChanged, so a view can redraw just that
 * row. Listeners are a second channel: they hear of focus from SetFocusedName and of checks from
 * NotifyCheckChanged, which the click methods call and the bulk setters do not.
 */
#include "qv_orbisk/chart/marks/check_box_list_model.h"

#include <algorithm>

// Five names make three rows, the last with a blank, unchecked right cell. With no names at all,
// listeners are told of an empty name and nothing is focused.
void CheckBoxListModel::SetItems(const std::vector<std::string>& names, const std::string& focus) {
  rows_.clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % kColumns == 0) rows_.emplace_back();
    Row& row = rows_.back();
    row.names[i % kColumns] = names[i];
    row.checked[i % kColumns] = true;
  }
  for (int r = 0; r < GetRowCount(); ++r) RowChanged(r);
  SetFocusedName(!focus.empty() ? focus : GetName(0, 0));
}

bool CheckBoxListModel::Valid(int row, int column) const {
  return row >= 0 && row < GetRowCount() && column >= 0 && column < kColumns;
}

std::string CheckBoxListModel::GetName(int row, int column) const {
  return Valid(row, column) ? rows_[static_cast<std::size_t>(row)].names[column] : std::string();
}

bool CheckBoxListModel::IsChecked(int row, int column) const {
  return Valid(row, column) && rows_[static_cast<std::size_t>(row)].checked[column];
}

std::vector<std::string> CheckBoxListModel::GetCheckedNames() const {
  std::vector<std::string> names;
  for (const Row& row : rows_)
    for (int c = 0; c < kColumns; ++c)
      if (row.checked[c] && !row.names[c].empty()) names.push_back(row.names[c]);
  return names;
}

void CheckBoxListModel::CheckAll() {
  for (int r = 0; r < GetRowCount(); ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    // This also ticks the blank cell after an odd last name, which GetCheckedNames then leaves
    // out.
    row.checked[0] = row.checked[1] = true;
    RowChanged(r);
  }
}

void CheckBoxListModel::UncheckAll() {
  for (int r = 0; r < GetRowCount(); ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    row.checked[0] = row.checked[1] = false;
    RowChanged(r);
  }
}

void CheckBoxListModel::SetCheckedNames(const std::vector<std::string>& names) {
  for (int r = 0; r < GetRowCount(); ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    for (int c = 0; c < kColumns; ++c) {
      const std::string& name = row.names[c];
      row.checked[c] = !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
    }
    RowChanged(r);
  }
}

void CheckBoxListModel::SetFocusedName(const std::string& name) {
  // Listeners are called before the search, so GetFocusedCell still gives the old cell during the
  // call.
  for_each([&](CheckBoxReportListener* l) { l->OnItemFocused(name); });
  const int before = focused_.first;
  focused_ = {-1, -1};
  for (int r = 0; r < GetRowCount() && focused_.first < 0; ++r)
    for (int c = 0; c < kColumns && focused_.first < 0; ++c)
      if (!name.empty() && rows_[static_cast<std::size_t>(r)].names[c] == name) focused_ = {r, c};
  // Both the row losing the frame and the row gaining it are redrawn, but only once when they are
  // the same.
  if (before >= 0) RowChanged(before);
  if (focused_.first >= 0 && focused_.first != before) RowChanged(focused_.first);
}

void CheckBoxListModel::NotifyCheckChanged() {
  for_each([](CheckBoxReportListener* l) { l->OnCheckChanged(); });
}

// A click on a blank cell passes on an empty name and so clears the focus.
void CheckBoxListModel::OnCellClick(int row, int column, bool onCaption) {
  SetFocusedName(GetName(row, column));
  // A cell without a name has no box to tick.
  if (onCaption || GetName(row, column).empty()) return;
  rows_[static_cast<std::size_t>(row)].checked[column] ^= true;
  RowChanged(row);
  NotifyCheckChanged();
}

void CheckBoxListModel::OnCellDoubleClick(int row, int column) {
  if (GetName(row, column).empty()) return;
  rows_[static_cast<std::size_t>(row)].checked[column] ^= true;
  RowChanged(row);
  NotifyCheckChanged();
}

void CheckBoxListModel::RowChanged(int row) {
  if (on_row_changed) on_row_changed(row);
}
