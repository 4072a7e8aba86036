// A small popup for one number: a caption, an edit box with spin buttons
// beside it and a line for a note. The spin buttons step the number in the
// box (never below 0); Enter hands the text to the owner, which takes it
// (the popup closes) or refuses it with a note that the popup shows, keeping
// the box open for another try. It closes when the user clicks elsewhere or
// presses Escape.
#pragma once

#include <functional>
#include <string>

#include <wx/popupwin.h>

class wxSpinButton;
class wxStaticText;
class wxTextCtrl;

namespace kit {

class NumberPopup : public wxPopupTransientWindow {
 public:
  // Given the text on Enter: true takes it; false refuses it, with the
  // reason in `note`.
  using Accept = std::function<bool(const std::string& text, std::string& note)>;

  NumberPopup(wxWindow* parent, const std::string& caption, const std::string& text, Accept accept);

  // Shows the popup with its top-left corner at a screen point.
  void ShowAt(wxPoint screen);

  std::string GetText() const;
  void SetText(const std::string& text);
  // What the spin buttons do: the box's number (0 when it holds none) plus
  // `delta`, or "0" when that is below 0.
  void Spin(int delta);
  // What Enter does; true when the owner took the text (the popup closes).
  bool Enter();
  // The note shown now (empty when none).
  std::string GetNote() const;
  wxTextCtrl* GetEdit() const { return edit_; }
  wxSpinButton* GetSpin() const { return spin_; }

 private:
  wxTextCtrl* edit_ = nullptr;
  wxSpinButton* spin_ = nullptr;
  wxStaticText* note_ = nullptr;
  Accept accept_;
};

}  // namespace kit
