/*
 * Connects the condition panes to the filters of a scan. RangeEditState::Load turns a range filter
 * into editable texts, and Apply checks both texts before it writes either of them back.
 * FilterListModel changes the composite it was given in place, so other holders of that composite
 * see the changes too. Rows are plain indices into it and shift when a condition is removed.
 */
#include "qv_orbisk/scanner/filter_editing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

// A failed cast and a null filter both give null, so null and composites fall through to kNone.
FilterEditorKind EditorKindFor(const CFilterBase* filter) {
  if (dynamic_cast<const CRangeFilter*>(filter)) return FilterEditorKind::kRange;
  if (dynamic_cast<const CSelectionFilter*>(filter)) return FilterEditorKind::kSelection;
  if (dynamic_cast<const CStringFilter*>(filter)) return FilterEditorKind::kSearchText;
  return FilterEditorKind::kNone;
}

std::string EditorCaption(const CFilterBase* filter) {
  return filter ? " " + filter->GetName() : " Condition Editor";
}

// Meant for the kNone panel only: it answers "Not Editable" for any filter, even a range.
std::string NoneEditorNotice(const CFilterBase* filter) {
  return filter ? "Not Editable" : "No Condition Selected";
}

// Has three outcomes: `empty` set and no value for a blank text, `empty` cleared and no value for
// a malformed one, otherwise the number.
std::optional<double> ParseBoundText(const std::string& text, bool& empty) {
  const auto first = text.find_first_not_of(" \t");
  empty = first == std::string::npos;
  if (empty) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  const std::string number = text.substr(first, last - first + 1);
  // Digits, one point and a leading sign only: no exponents, hex or names.
  bool point = false;
  // Needed because "-", "." and "+." pass the loop without holding a number.
  bool digit = false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if ((c == '-' || c == '+') && i == 0) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // A second point also ends up here, since `point` is already set; that is how "1.2.3" is
    // refused.
    if (c < '0' || c > '9') return std::nullopt;
    digit = true;
  }
  if (!digit) return std::nullopt;
  // strtod sets errno on a range error but never resets it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

RangeEditState RangeEditState::Load(const CRangeFilter& filter) {
  RangeEditState state;
  state.invert = filter.IsInvertRange();
  state.lower = filter.GetLowerBound().GetValueText();
  state.upper = filter.GetUpperBound().GetValueText();
  state.lower_posfix = filter.GetLowerBound().GetPosfix();
  state.upper_posfix = filter.GetUpperBound().GetPosfix();
  return state;
}

// An empty result means success; a value is the error message.
std::optional<std::string> RangeEditState::Apply(CRangeFilter& filter) const {
  bool lower_empty = false;
  bool upper_empty = false;
  const auto low = ParseBoundText(lower, lower_empty);
  const auto up = ParseBoundText(upper, upper_empty);
  const auto refuse = [&](const std::string& text) {
    return "\"" + text + "\" is no number: the bound of \"" + filter.GetName() +
           "\" stays as it was.";
  };
  // Both checks come before the first write, so a bad upper text cannot leave a changed lower
  // bound behind.
  if (!lower_empty && !low) return refuse(lower);
  if (!upper_empty && !up) return refuse(upper);
  // Passes on the text, not the parsed number, because SetValueText applies the filter's scale.
  if (lower_empty)
    filter.GetLowerBound().ClearValue();
  else
    filter.GetLowerBound().SetValueText(lower);
  if (upper_empty)
    filter.GetUpperBound().ClearValue();
  else
    filter.GetUpperBound().SetValueText(upper);
  filter.SetInvertRange(invert);
  return std::nullopt;
}

FilterPtr FilterListModel::GetFilterAt(int row) const {
  if (!filter_ || row < 0 || row >= RowCount()) return {};
  return (*filter_)[static_cast<std::size_t>(row)];
}

int FilterListModel::RowOf(const CFilterBase* filter) const {
  if (!filter_ || !filter) return -1;
  for (std::size_t i = 0; i < filter_->size(); ++i)
    if ((*filter_)[i].get() == filter) return static_cast<int>(i);
  return -1;
}

// Compares and stores a clone, so switching it on leaves the offered object untouched.
bool FilterListModel::AddCondition(const FilterPtr& condition) {
  if (!filter_ || !condition) return false;
  FilterPtr copy = condition->Clone();
  for (const auto& child : *filter_)
    if (child && child->IsSameCondition(*copy)) return false;
  if (copy->IsValid()) copy->SetActive(true);
  filter_->push_back(std::move(copy));
  return true;
}

std::optional<bool> FilterListModel::ToggleActive(int row) {
  const FilterPtr filter = GetFilterAt(row);
  if (!filter) return std::nullopt;
  const bool state = filter->IsActive() ? false : filter->IsValid();
  filter->SetActive(state);
  return state;
}

// Turns rows into pointers first, because erasing row 1 would make the old row 2 the new row 1.
void FilterListModel::DeleteRows(const std::vector<int>& rows) {
  if (!filter_) return;
  std::vector<const CFilterBase*> doomed;
  for (int row : rows)
    if (const FilterPtr f = GetFilterAt(row)) doomed.push_back(f.get());
  for (const CFilterBase* f : doomed) {
    const int at = RowOf(f);
    // Skips row 0 as well as -1, which RowOf returns when a row was listed twice and is already
    // gone.
    if (at > 0) filter_->erase(filter_->begin() + at);
  }
}

bool FilterListModel::IsGreyed(int row) const {
  const FilterPtr filter = GetFilterAt(row);
  return !filter || !filter->IsActive() || !filter->IsValid();
}
