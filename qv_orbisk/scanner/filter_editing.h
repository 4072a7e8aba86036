// What the filter scanner's condition panes compute, without windows: the
// range editor's labels and checked bounds, and the condition list over the
// scan's composite (adding, switching, deleting, greying).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/scanner/stock_filter.h"

// The kind of editor panel that shows a filter: the first that accepts it.
enum class FilterEditorKind { kRange, kSelection, kSearchText, kNone };
FilterEditorKind EditorKindFor(const CFilterBase* filter);
// The editor's caption: a blank and the filter's name, " Condition Editor"
// without a filter.
std::string EditorCaption(const CFilterBase* filter);
// The notice of the panel for filters nobody edits.
std::string NoneEditorNotice(const CFilterBase* filter);

// A bound as the user typed it: blanks around one decimal number, or nothing
// (no bound). "1.2.3", "12abc" and "abc" are no number.
std::optional<double> ParseBoundText(const std::string& text, bool& empty);

// The texts of the range editor, loaded from a range filter and applied back.
struct RangeEditState {
  std::string lower;
  std::string upper;
  std::string lower_posfix;
  std::string upper_posfix;
  bool invert = false;

  static RangeEditState Load(const CRangeFilter& filter);
  std::string LowerLabel() const { return invert ? "Min. (<=)" : "Min. (>=)"; }
  std::string UpperLabel() const { return invert ? "Max. (>=)" : "Max. (<=)"; }
  // Inverting needs both bounds.
  bool CanInvert() const { return !lower.empty() && !upper.empty(); }
  // Writes the texts into the filter: an empty text clears its bound. A text
  // that is no number is refused: the filter keeps all its old values and
  // the message names the condition.
  std::optional<std::string> Apply(CRangeFilter& filter) const;
};

// The conditions of one scan: the rows of the filter list are the children
// of the composite, changed in place.
class FilterListModel {
 public:
  void SetFilter(std::shared_ptr<CCompositeFilter> filter) { filter_ = std::move(filter); }
  const std::shared_ptr<CCompositeFilter>& GetFilter() const { return filter_; }
  int RowCount() const { return filter_ ? static_cast<int>(filter_->size()) : 0; }
  // Empty for a row that holds no filter.
  FilterPtr GetFilterAt(int row) const;
  // Position of the filter (by identity), -1 when not listed.
  int RowOf(const CFilterBase* filter) const;

  // A picked condition: a copy is appended, switched on when valid, unless
  // the same condition is listed already. True when it was appended.
  bool AddCondition(const FilterPtr& condition);
  // A click on the Active box: on switches off; off switches on only a valid
  // condition. The new state, or nothing for a row without a filter.
  std::optional<bool> ToggleActive(int row);
  // Removes the filters of the rows, never the first condition.
  void DeleteRows(const std::vector<int>& rows);
  // Drawn in grey: switched off or incomplete.
  bool IsGreyed(int row) const;

 private:
  std::shared_ptr<CCompositeFilter> filter_;
};
