/*
 * Turns "HHMM" digits into a wxTimePickerCtrl's time and back, checking the range in both
 * directions and answering false or nothing when there is no picker.
 */
#include "kit/wx/time_edit.h"

#include <wx/dateevt.h>
#include <wx/timectrl.h>

#include <cstdio>

namespace kit {

TimeEdit::TimeEdit(wxTimePickerCtrl* picker) : picker_(picker) {}

bool TimeEdit::SetDigits(std::string_view hhmm) {
  if (!picker_ || hhmm.size() != 4) return false;
  for (char c : hhmm)
    if (c < '0' || c > '9') return false;
  // "1260" gives hour 12 and minute 60 and is refused below, before the picker is touched.
  const int hour = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
  const int minute = (hhmm[2] - '0') * 10 + (hhmm[3] - '0');
  if (hour > 23 || minute > 59) return false;
  return picker_->SetTime(hour, minute, 0);
}

std::optional<std::string> TimeEdit::GetDigits() const {
  if (!picker_ || !picker_->GetValue().IsValid()) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (!picker_->GetTime(&hour, &minute, &second)) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  char digits[5];
  std::snprintf(digits, sizeof digits, "%02d%02d", hour, minute);
  return std::string(digits);
}

void TimeEdit::OnChanged(std::function<void()> changed) {
  if (!picker_) return;
  picker_->Bind(wxEVT_TIME_CHANGED, [changed = std::move(changed)](wxDateEvent& event) {
    // Skip lets other handlers of the same event run too.
    event.Skip();
    if (changed) changed();
  });
}

}  // namespace kit
