// A date entry over a date picker of a dialog's layout that shows its date
// as "dd-MM-yyyy" whatever the locale: the picker's own text follows the
// locale, so it is rewritten after every change and the text itself is not
// typed in (the calendar chooses).
#pragma once

#include <string>

class wxDatePickerCtrl;

namespace kit {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

class DateField {
 public:
  explicit DateField(wxDatePickerCtrl* picker = nullptr);

  wxDatePickerCtrl* Picker() const { return picker_; }
  CalendarDate GetDate() const;
  void SetDate(const CalendarDate& date);
  // The text the field shows.
  std::string ShownText() const;

 private:
  wxDatePickerCtrl* picker_;
};

}  // namespace kit
