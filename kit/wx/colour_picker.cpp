/*
 * Asks for a colour through one replaceable chooser, and builds the picker panel around the
 * toolkit's colour button. ChooseColour runs the installed function, or the modal dialog when none
 * is installed. In the panel, a choice in the colour button and a press of the default button that
 * alters the colour both end in Changed, which passes the current colour to on_changed. SetColour
 * and SetDefaultColour tell nobody.
 */
#include "kit/wx/colour_picker.h"

#include <utility>

#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/colordlg.h>
#include <wx/sizer.h>

namespace kit {

namespace {

// A function-local static is built on first use, so it is ready even for calls made during static
// initialisation.
ColourChooser& Chooser() {
  static ColourChooser chooser;
  return chooser;
}

std::optional<wxColour> DialogChoice(wxWindow* parent, const wxColour& initial) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(initial);
  wxColourDialog dialog(parent, &data);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetColourData().GetColour();
}

// The default entry's face: a swatch of the default colour.
wxBitmap Swatch(const wxColour& colour, int side) {
  wxImage image(side, side);
  // Grey fills the whole square, then the colour covers all but a one-pixel rim: with side 12 the
  // inner square is 10 by 10.
  image.SetRGB(wxRect(0, 0, side, side), 112, 112, 112);
  image.SetRGB(wxRect(1, 1, side - 2, side - 2), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

}  // namespace

std::optional<wxColour> ChooseColour(wxWindow* parent, const wxColour& initial) {
  if (Chooser()) return Chooser()(parent, initial);
  return DialogChoice(parent, initial);
}

ColourChooser SetColourChooser(ColourChooser chooser) {
  return std::exchange(Chooser(), std::move(chooser));
}

ColourPicker::ColourPicker(wxWindow* parent, wxWindowID id, const wxColour& colour,
                           const wxColour& default_colour)
    : wxPanel(parent, id), default_(default_colour) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  picker_ = new wxColourPickerCtrl(this, wxID_ANY, colour);
  picker_->SetToolTip("Choose a colour");
  row->Add(picker_, 1, wxALIGN_CENTER_VERTICAL);
  default_button_ = new wxButton(this, wxID_ANY, "Default", wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT);
  row->Add(default_button_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));
  // Must come after default_button_ is created, since it sets that button's bitmap and tooltip.
  SetDefaultColour(default_colour);
  SetSizer(row);
  picker_->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) { Changed(); });
  default_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseDefault(); });
}

wxColour ColourPicker::GetColour() const { return picker_->GetColour(); }

void ColourPicker::SetColour(const wxColour& colour) { picker_->SetColour(colour); }

void ColourPicker::SetDefaultColour(const wxColour& colour) {
  default_ = colour;
  default_button_->SetBitmap(Swatch(colour, FromDIP(12)));
  default_button_->SetToolTip(wxString::Format("Default colour (%s)",
                                               colour.GetAsString(wxC2S_HTML_SYNTAX)));
}

void ColourPicker::ChooseDefault() {
  if (picker_->GetColour() == default_) return;
  // Setting the control's colour from code sends no event, so Changed is called by hand.
  picker_->SetColour(default_);
  Changed();
}

void ColourPicker::Changed() {
  if (on_changed) on_changed(picker_->GetColour());
}

}  // namespace kit
