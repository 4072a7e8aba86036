/*
 * Keeps the text inside a date picker in one fixed day-month-year form and converts between wx
 * dates and CalendarDate. The handlers bound in the constructor queue a rewrite after a date
 * change or loss of focus, while SetDate rewrites at once. The picker belongs to its window;
 * without one, reads give empty values and SetDate does nothing.
 */
#include "kit/wx/date_field.h"

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>

namespace kit {

namespace {

constexpr const char* kShownFormat = "%d-%m-%Y";

wxComboCtrl* TextPartOf(wxDatePickerCtrl& picker) {
  for (wxWindow* child : picker.GetChildren()) {
    if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) return combo;
  }
  return nullptr;
}

void ShowDate(wxDatePickerCtrl& picker) {
  wxComboCtrl* text = TextPartOf(picker);
  const wxDateTime date = picker.GetValue();
  // 5 March 2024 shows as "05-03-2024". An invalid date leaves the text as it is.
  if (text && date.IsValid()) text->SetText(date.Format(kShownFormat));
}

}  // namespace

DateField::DateField(wxDatePickerCtrl* picker) : picker_(picker) {
  if (!picker_) return;
  // The handlers capture the picker, not this, so they do not depend on how long the DateField
  // lives.
  wxDatePickerCtrl* shown = picker_;
  // The picker writes its locale's form after its own handlers have run:
  // the rewrite comes after them.
  picker_->Bind(wxEVT_DATE_CHANGED, [shown](wxDateEvent& event) {
    event.Skip();
    shown->CallAfter([shown] { ShowDate(*shown); });
  });
  if (wxComboCtrl* text = TextPartOf(*picker_)) {
    if (wxTextCtrl* edit = text->GetTextCtrl()) {
      edit->SetEditable(false);
      edit->Bind(wxEVT_KILL_FOCUS, [shown](wxFocusEvent& event) {
        event.Skip();
        shown->CallAfter([shown] { ShowDate(*shown); });
      });
    }
  }
  ShowDate(*picker_);
}

CalendarDate DateField::GetDate() const {
  if (!picker_) return {};
  const wxDateTime date = picker_->GetValue();
  if (!date.IsValid()) return {};
  // wx counts months from 0: March is 2 there and 3 here. SetDate takes the 1 off again.
  return {date.GetYear(), static_cast<int>(date.GetMonth()) + 1, static_cast<int>(date.GetDay())};
}

void DateField::SetDate(const CalendarDate& date) {
  if (!picker_) return;
  picker_->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date.day),
                               static_cast<wxDateTime::Month>(date.month - 1), date.year));
  // Setting the value from code raises no date-changed event, so the rewrite must be called here.
  ShowDate(*picker_);
}

std::string DateField::ShownText() const {
  if (!picker_) return {};
  wxComboCtrl* text = TextPartOf(*picker_);
  return text ? text->GetValue().utf8_string() : std::string();
}

}  // namespace kit
