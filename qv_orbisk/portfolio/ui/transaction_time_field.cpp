/*
 * Replaces a date picker with a text field and converts between its text and a time in seconds.
 * Show remembers the time and writes its text, Read parses the text back, and RefusalText words
 * the message for a text that Read could not parse.
 */
#include "qv_orbisk/portfolio/ui/transaction_time_field.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/widgets/property_values.h"

namespace qv2 {
namespace {

// Market times read the market's wall clock through the UTC calendar.
std::string TimeText(std::int64_t time) {
  return widget::FormatItemDateTime(ole_date::from_time_t_utc(time));
}

}  // namespace

TransactionTimeField::TransactionTimeField(wxWindow* picker) {
  if (!picker || !picker->GetParent()) return;
  text_ = new wxTextCtrl(picker->GetParent(), picker->GetId(), wxEmptyString,
                         picker->GetPosition(), picker->GetSize());
  // Wide enough for the longest text of the form.
  const wxSize whole = text_->GetSizeFromTextSize(text_->GetTextExtent("28-Sep-2026 [12:00 PM]"));
  text_->SetMinSize(wxSize(std::max(whole.x, picker->GetMinSize().x), -1));
  text_->SetSize(wxSize(std::max(whole.x, picker->GetSize().x), picker->GetSize().y));
  // The sizer and the tab order both use the picker as their reference, so it is destroyed last.
  if (wxSizer* sizer = picker->GetContainingSizer()) sizer->Replace(picker, text_);
  text_->MoveAfterInTabOrder(picker);
  picker->Destroy();
}

void TransactionTimeField::Show(std::int64_t time) {
  shown_ = time;
  if (text_) text_->ChangeValue(wxString::FromUTF8(TimeText(time)));
}

std::optional<std::int64_t> TransactionTimeField::Read() const {
  if (!text_) return shown_;
  const std::string text = text_->GetValue().utf8_string();
  const std::optional<double> date = widget::ParseItemDateTime(text);
  if (!date) return std::nullopt;
  if (widget::FormatItemDateTime(*date) == TimeText(shown_)) return shown_;
  // Days since the epoch day become seconds: 1.5 days give 129600. Rounding absorbs the
  // floating-point error of the day fraction, which truncation could turn into a lost second.
  return std::llround((*date - static_cast<double>(ole_date::kUnixEpochDay)) * 86400.0);
}

std::string TransactionTimeField::RefusalText() const {
  const std::string text = text_ ? text_->GetValue().utf8_string() : std::string();
  return "\"Date\" takes a date and time as 5-Mar-2021 [02:30 PM]; \"" + text + "\" is not one.";
}

}  // namespace qv2
