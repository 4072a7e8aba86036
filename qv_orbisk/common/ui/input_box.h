#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

// Asks for one line of text in a small modal dialog laid out from the sizes
// of its texts. Results: 1 for OK, 2 for cancel.
class CInputBox {
 public:
  enum Control { kIcon = 1, kPrompt = 2, kEdit = 3, kOk = 4, kCancel = 5 };

  // refuseEmpty 1: OK with an empty text beeps and keeps the dialog open.
  explicit CInputBox(std::string text = {}, int refuseEmpty = 0);

  int ShowDialog(const std::string& caption, const std::string& prompt, wxWindow* parent);
  const std::string& GetText() const { return text_; }

 private:
  std::string text_;
  bool refuseEmpty_;
};

// Shows a message with "&OK" and "&Cancel" and presses OK by itself when the
// seconds have passed, counting down on the OK button. Results: 1 for OK (also
// when the time ran out), 2 for cancel.
class CCountDownMessageDlg {
 public:
  enum Control { kIcon = 1, kMessage = 2, kOk = 3, kCancel = 4 };
  static constexpr unsigned kCountDownTimer = 100;

  CCountDownMessageDlg(std::string caption, std::string message, int seconds);

  int ShowDialog(wxWindow* parent);

 private:
  int seconds_;
  std::string message_;
  std::string caption_;
};
