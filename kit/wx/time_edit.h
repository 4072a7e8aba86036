// A time of day entry over a time picker of a dialog's layout, set and read
// as the four digits "HHMM" in which settings keep times. The picker holds
// only times of the day: what is no time from 00:00 to 23:59 is refused, and
// the seconds it shows are not part of the value.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class wxTimePickerCtrl;

namespace kit {

class TimeEdit {
 public:
  explicit TimeEdit(wxTimePickerCtrl* picker = nullptr);

  wxTimePickerCtrl* Picker() const { return picker_; }
  // Four digits of a time from 0000 to 2359: true and shown; anything else
  // false, the picker unchanged.
  bool SetDigits(std::string_view hhmm);
  // The shown time as four digits; none while the picker holds no time.
  std::optional<std::string> GetDigits() const;
  // Called after each change the user makes.
  void OnChanged(std::function<void()> changed);

 private:
  wxTimePickerCtrl* picker_;
};

}  // namespace kit
