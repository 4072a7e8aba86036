#pragma once

#include <cstdint>
#include <optional>
#include <string>

class wxTextCtrl;
class wxWindow;

namespace qv2 {

// A transaction's date and time as one text field in the place of the
// layout's date picker, shown and typed as "5-Mar-2021 [02:30 PM]" in the
// market's time, the same whatever the desktop's locale or zone.
class TransactionTimeField {
 public:
  TransactionTimeField() = default;
  // Puts the text field in the picker's place (its id, size and place in the
  // layout); an empty field without a picker.
  explicit TransactionTimeField(wxWindow* picker);
  wxTextCtrl* Text() const { return text_; }
  void Show(std::int64_t time);
  // The time typed: the one shown while its text is unchanged (its seconds
  // kept); none for a text that does not read as a date and time.
  std::optional<std::int64_t> Read() const;
  // Why the typed text was refused, naming the field.
  std::string RefusalText() const;

 private:
  wxTextCtrl* text_ = nullptr;
  std::int64_t shown_ = 0;
};

}  // namespace qv2
