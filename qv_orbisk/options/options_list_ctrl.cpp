#include "qv_orbisk/options/options_list_ctrl.h"

#include <utility>

namespace widget {

COptionsListCtrl::COptionsListCtrl(std::string settings_name, ReportDataModel& rows)
    : ReportCtrl(std::move(settings_name)), rows_(rows) {}

COptionsListCtrl::~COptionsListCtrl() {
  if (listening_) rows_.remove_listener(this);
}

void COptionsListCtrl::ListenToRows(const char* label) {
  if (kit::ReportControl* grid = GetControl()) {
    grid->SetFitIntoView(true);
    grid->SetHeaderPermissions({false, false, false, false});
    grid->SetLabel(label);
  }
  rows_.add_listener(this);
  listening_ = true;
  attach(static_cast<ReportCellEventListener*>(this));
}

}  // namespace widget
