#pragma once

#include <cstdint>

class wxWindow;

// One exchange between a dialog's controls and its values: loading fills the
// controls, saving reads them back. A failed field stops the saving and keeps
// the dialog open with that control focused.
class DialogExchange {
 public:
  DialogExchange(wxWindow& dialog, bool saving) : dialog_(dialog), saving_(saving) {}

  bool IsSaving() const { return saving_; }
  wxWindow& Dialog() const { return dialog_; }
  bool Failed() const { return failed_; }
  void Fail(wxWindow* control);

 private:
  wxWindow& dialog_;
  bool saving_;
  bool failed_ = false;
};

// Exchange an edit control's text with a number, shown with the grouped
// number format. A text that holds no number shows the "Error" box with
// string 61713 and fails the exchange.
bool ddx_number(DialogExchange& dx, int controlId, double& value, int precision);
bool ddx_int64_number(DialogExchange& dx, int controlId, std::int64_t& value);
