/*
 * Holds the wiring the options grids share: hearing the model's rows and the cell events, and
 * bringing the focus back to an edited row through a message the grid posts to itself.
 */
#include "qv_orbisk/options/options_list_ctrl.h"

#include <utility>

namespace widget {

COptionsListCtrl::COptionsListCtrl(std::string settings_name, ReportDataModel& rows,
                                   unsigned refocus_message)
    : ReportCtrl(std::move(settings_name)), rows_(rows), refocus_message_(refocus_message) {}

COptionsListCtrl::~COptionsListCtrl() {
  // The rows are held by reference, so they must outlive a grid that listens to them.
  if (listening_) rows_.remove_listener(this);
}

void COptionsListCtrl::ListenToRows(const char* label) {
  if (kit::ReportControl* grid = GetControl()) {
    grid->SetFitIntoView(true);
    grid->SetHeaderPermissions({false, false, false, false});
    grid->SetLabel(label);
  }
  if (kit::WindowMessageMap* messages = GetWindowBackend().Messages()) {
    messages->On(refocus_message_, [this](std::uintptr_t row, std::intptr_t) -> long {
      kit::ReportControl* grid = GetControl();
      // The row number may be out of date by the time the message arrives; with 3 rows left, row 3
      // is dropped.
      if (grid && row < static_cast<std::uintptr_t>(grid->GetRowCount()))
        grid->SetFocusedRow(static_cast<int>(row));
      return 0;
    });
  }
  rows_.add_listener(this);
  listening_ = true;
  attach(static_cast<ReportCellEventListener*>(this));
}

void COptionsListCtrl::RefocusRow(int row) {
  // A negative row would become a huge number in the unsigned cast.
  if (row >= 0) backend().PostMessage(refocus_message_, static_cast<std::uintptr_t>(row), 0);
}

}  // namespace widget
