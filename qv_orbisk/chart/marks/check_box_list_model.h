// What a list of named check boxes laid out two a row holds and does,
// without a window: the names row by row, each cell's check, the focused
// cell, and the user's clicks. The pattern page's list shows it on the kit's
// grid; its listeners hear when a name becomes focused and when checks
// change. User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"

class CheckBoxReportListener : public LinkableObject<0> {
 public:
  virtual ~CheckBoxReportListener() = default;
  virtual void OnItemFocused(const std::string& name) = 0;
  virtual void OnCheckChanged() = 0;
};

class CheckBoxListModel : public SubjectSourceImpl<CheckBoxReportListener> {
 public:
  static constexpr int kColumns = 2;

  // Two names a row, every named cell checked; then the name (or, when it
  // is empty, the first one) is focused and reported.
  void SetItems(const std::vector<std::string>& names, const std::string& focus);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  // Empty for a cell out of range and for the blank cell after an odd last
  // name.
  std::string GetName(int row, int column) const;
  bool IsChecked(int row, int column) const;
  // Named and checked cells, row by row, the left column first.
  std::vector<std::string> GetCheckedNames() const;

  // These change the checks without telling the listeners.
  void CheckAll();
  void UncheckAll();
  // Exactly the named cells whose name is one of these.
  void SetCheckedNames(const std::vector<std::string>& names);

  // Tells the listeners of the name, then frames the first cell of that
  // name, or none.
  void SetFocusedName(const std::string& name);
  std::pair<int, int> GetFocusedCell() const { return focused_; }
  void NotifyCheckChanged();

  // The user's click on a cell: off its caption the check turns over; the
  // cell's name is focused and the check change reported.
  void OnCellClick(int row, int column, bool onCaption);
  // A double click turns the check over and reports it.
  void OnCellDoubleClick(int row, int column);

  // Told of each row whose checks or focus changed, to redraw it.
  std::function<void(int row)> on_row_changed;

 private:
  struct Row {
    std::string names[kColumns];
    bool checked[kColumns] = {false, false};
  };
  bool Valid(int row, int column) const;
  void RowChanged(int row);

  std::vector<Row> rows_;
  std::pair<int, int> focused_{-1, -1};
};
