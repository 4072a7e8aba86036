// The pattern page's list on screen: the kit's grid showing a
// CheckBoxListModel, two named check boxes a row, without header or grid
// lines, on the dialog's face colour, a dotted frame round the focused cell.
// A click beside a name turns its check over, a click on the name only
// focuses it (its description shows), a double click turns it over too.
#pragma once

#include <memory>

#include "qv_orbisk/chart/marks/check_box_list_model.h"

class wxWindow;
class wxPoint;
namespace kit {
class ReportControl;
}

class CCheckBoxReportList {
 public:
  static constexpr int kControlId = 12005;

  // The model outlives the list.
  CCheckBoxReportList(wxWindow* parent, CheckBoxListModel& model);
  ~CCheckBoxReportList();
  CCheckBoxReportList(const CCheckBoxReportList&) = delete;
  CCheckBoxReportList& operator=(const CCheckBoxReportList&) = delete;

  kit::ReportControl* GetControl() const { return control_; }
  // Rows anew after the model's SetItems.
  void Reload();
  // Scrolls the focused cell into view (once the list has its size).
  void ShowFocused();
  // Whether a point of the body lies on the name of the cell (not on its
  // box or the room beside it).
  bool IsOnCaption(int row, int column, wxPoint bodyPoint) const;

 private:
  CheckBoxListModel& model_;
  kit::ReportControl* control_ = nullptr;
  struct Press;
  std::unique_ptr<Press> press_;
};
