// Choosing colours: the toolkit's colour dialog behind one call, and a
// picker control (a colour button that opens it) with an entry beside it
// that puts back the picker's default colour.
#pragma once

#include <functional>
#include <optional>

#include <wx/colour.h>
#include <wx/panel.h>

class wxButton;
class wxColourPickerCtrl;

namespace kit {

// The colour dialog over `parent`, starting at `initial`; nothing for
// Cancel. Every colour the program asks the user for goes through it; a
// test puts in its own answer with SetColourChooser.
std::optional<wxColour> ChooseColour(wxWindow* parent, const wxColour& initial);
using ColourChooser = std::function<std::optional<wxColour>(wxWindow*, const wxColour&)>;
// Replaces the dialog (an empty function: the real one again); returns the
// one in place.
ColourChooser SetColourChooser(ColourChooser chooser);

class ColourPicker : public wxPanel {
 public:
  ColourPicker(wxWindow* parent, wxWindowID id, const wxColour& colour,
               const wxColour& default_colour);

  wxColour GetColour() const;
  void SetColour(const wxColour& colour);
  const wxColour& GetDefaultColour() const { return default_; }
  void SetDefaultColour(const wxColour& colour);
  // The default entry: the default colour becomes the picker's.
  void ChooseDefault();
  // The user changed the colour (the dialog or the default entry).
  std::function<void(const wxColour&)> on_changed;

  wxColourPickerCtrl* GetPickerCtrl() const { return picker_; }
  wxButton* GetDefaultButton() const { return default_button_; }

 private:
  void Changed();
  wxColourPickerCtrl* picker_ = nullptr;
  wxButton* default_button_ = nullptr;
  wxColour default_;
};

}  // namespace kit
