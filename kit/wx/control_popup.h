// A drop-down that hosts controls, for toolbar popups a menu cannot hold:
// command entries (a click sends the command as a menu choice to the window
// that opened it and closes the drop-down), separators, and a number box with
// spin buttons whose entries and clicks go to its owner, which answers the
// text the box shows. It owns itself and goes when it is dismissed.
#pragma once

#include <functional>
#include <string>

#include <wx/popupwin.h>

class wxSizer;
class wxSpinButton;
class wxTextCtrl;

namespace kit {

class ControlPopup : public wxPopupTransientWindow {
 public:
  // The text typed (step 0, on Enter) or the text and a spin click (+1 or
  // -1); returns the text to show.
  using NumberChange = std::function<std::string(const std::string& text, int step)>;

  // `target` receives the entries' commands.
  explicit ControlPopup(wxWindow* target);
  ~ControlPopup() override;

  void AddEntry(int command, const std::string& caption, bool checked = false,
                bool enabled = true);
  void AddSeparator();
  void AddNumberBox(int id, const std::string& caption, const std::string& text,
                    NumberChange change);
  // Lays the controls out and shows the drop-down below-left at the screen
  // point.
  void ShowAt(const wxPoint& screen);

  // The one open now (null: none), for tests and pictures.
  static ControlPopup* Current();
  wxTextCtrl* NumberText() const { return number_; }
  wxSpinButton* NumberSpin() const { return spin_; }
  // As the user's Enter in the number box and click on its spin buttons.
  void EnterNumber();
  void SpinNumber(int step);
  // A click on the entry of the command; false when there is none.
  bool ChooseEntry(int command);
  void Close();

 private:
  void OnDismiss() override;

  wxWindow* target_;
  wxWindow* panel_;
  wxSizer* column_;
  wxTextCtrl* number_ = nullptr;
  wxSpinButton* spin_ = nullptr;
  NumberChange change_;
  bool closing_ = false;
};

}  // namespace kit
