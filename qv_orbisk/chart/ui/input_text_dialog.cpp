/*
 * Asks for a text drawing's text and look, and turns the controls into a TextEntry. The
 * constructor fills the controls from the entry given, and a change of face, size or colour runs
 * Preview, which restyles the text box from GetEntry. The caller reads the same GetEntry after OK,
 * so the preview and the result come from one place. The open dialog and the way of showing it are
 * kept once for the process, in function statics.
 */
#include "qv_orbisk/chart/ui/input_text_dialog.h"

#include <cmath>

#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

// The weak reference turns null by itself when the dialog is destroyed, so Current never returns a
// dead one.
wxWeakRef<CInputTextDlg>& current_dialog() {
  static wxWeakRef<CInputTextDlg> dialog;
  return dialog;
}

CInputTextDlg::Shower& shower() {
  static CInputTextDlg::Shower show;
  return show;
}

// Multiplies as double, so a large product can't overflow int, and rounds to nearest with halves
// away from zero: 10 * 72 / 96 is 7.5 and gives 8. A zero divisor gives 0.
int mul_div(int a, int b, int c) {
  return c == 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Only suggestions: the size box is editable, so GetEntry must cope with whatever is typed.
const char* const kSizes[] = {"8", "10", "12", "14", "18", "24", "36"};

}  // namespace

// 16 pixels at 96 dpi show as 16 * 72 / 96 = 12.
int CInputTextDlg::SizeOfHeight(int pixelHeight, int dpi) { return mul_div(pixelHeight, 72, dpi); }
// A size of 12 at 144 dpi gives 12 * 144 / 96 = 18 pixels.
int CInputTextDlg::HeightOfSize(int size, int dpi) { return mul_div(size, dpi, 96); }

CInputTextDlg* CInputTextDlg::Current() { return current_dialog().get(); }
// Setting an empty function brings ShowModal back.
void CInputTextDlg::SetShower(Shower show) { shower() = std::move(show); }
int CInputTextDlg::ShowEntry(CInputTextDlg& dialog) {
  return shower() ? shower()(dialog) : dialog.ShowModal();
}

CInputTextDlg::CInputTextDlg(wxWindow* parent, const TextEntry& initial)
    : wxDialog(parent, kResource, "Text", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  current_dialog() = this;
  // On Windows a plain text control ignores SetStyle, so the preview needs the rich one.
  text_ = new wxTextCtrl(this, kTextId, wxString::FromUTF8(initial.Text), wxDefaultPosition,
                         FromDIP(wxSize(320, 110)), wxTE_MULTILINE | wxTE_RICH2);
  note_ = new wxStaticText(this, wxID_ANY, kEmptyTextNote);
  note_->SetForegroundColour(wxColour(176, 0, 0));
  // A hidden window takes no room in its sizer, so the dialog is fitted without the note. Each
  // later Show or Hide needs a Layout, and the room then comes from the text box, the only part
  // that stretches vertically.
  note_->Hide();

  wxArrayString faces = wxFontEnumerator::GetFacenames();
  faces.Sort();
  // A missing or invalid font falls back to Arial at size 12.
  const wxFont* given = initial.Font && initial.Font->IsOk() ? initial.Font.get() : nullptr;
  const wxString face = given ? given->GetFaceName() : wxString("Arial");
  face_ = new wxComboBox(this, kFaceId, face, wxDefaultPosition, FromDIP(wxSize(180, -1)), faces,
                         wxCB_READONLY | wxCB_SORT);
  if (face_->FindString(face) == wxNOT_FOUND) face_->SetValue(face);
  wxArrayString sizes;
  for (const char* s : kSizes) sizes.Add(s);
  const int size = given ? SizeOfHeight(given->GetPixelSize().y, Dpi()) : 12;
  size_ = new wxComboBox(this, kSizeId, wxString::Format("%d", size), wxDefaultPosition,
                         FromDIP(wxSize(80, -1)), sizes);
  // Drops the alpha byte: 0xFF3366CC becomes red 0x33, green 0x66, blue 0xCC.
  const std::uint32_t rgb = initial.Color & 0xFFFFFF;
  colour_ = new wxColourPickerCtrl(this, kColourId,
                                   wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));

  auto* controls = new wxBoxSizer(wxHORIZONTAL);
  controls->Add(face_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  controls->Add(size_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  controls->Add(colour_, 0, wxALIGN_CENTER_VERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(text_, 1, wxEXPAND | wxALL, FromDIP(8));
  top->Add(note_, 0, wxLEFT | wxRIGHT, FromDIP(8));
  top->Add(controls, 0, wxEXPAND | wxALL, FromDIP(8));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(top);
  ok->SetDefault();

  // Bound once the controls exist and hold their first values, so no event can run Preview on a
  // half-built dialog.
  const auto preview = [this](wxCommandEvent&) { Preview(); };
  face_->Bind(wxEVT_COMBOBOX, preview);
  size_->Bind(wxEVT_COMBOBOX, preview);
  size_->Bind(wxEVT_TEXT, preview);
  colour_->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) { Preview(); });
  text_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    if (!text_->IsEmpty() && note_->IsShown()) {
      note_->Hide();
      Layout();
    }
  });
  // Takes the place of wxDialog's own OK handling, which would close without looking at the text.
  // Cancel keeps the default.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
  Preview();
  text_->SetFocus();
}

// 96 DIPs make one inch, so scaling 96 gives the window's dots per inch: 144 at 150%.
int CInputTextDlg::Dpi() const { return FromDIP(96); }

void CInputTextDlg::Preview() {
  const TextEntry entry = GetEntry();
  wxTextAttr style(
      wxColour((entry.Color >> 16) & 0xFF, (entry.Color >> 8) & 0xFF, entry.Color & 0xFF));
  style.SetFont(*entry.Font);
  // A light text (the chart's background is often dark) is previewed on black.
  const bool light =
      ((entry.Color >> 16) & 0xFF) * 3 + ((entry.Color >> 8) & 0xFF) * 6 + (entry.Color & 0xFF) >
      10 * 180;
  // The weights 3, 6 and 1 add up to 10, so a colour is light when its weighted mean is above 180.
  // Yellow gives 255 * 3 + 255 * 6 = 2295, over 1800, and gets black; pure red gives 765 and gets
  // white.
  text_->SetBackgroundColour(light ? *wxBLACK : *wxWHITE);
  style.SetBackgroundColour(text_->GetBackgroundColour());
  // The default style serves text typed from now on, SetStyle the text already there; both are
  // needed for one look.
  text_->SetDefaultStyle(style);
  text_->SetStyle(0, text_->GetLastPosition(), style);
  text_->SetFocus();
}

TextEntry CInputTextDlg::GetEntry() const {
  TextEntry entry;
  entry.Text = text_->GetValue().utf8_string();
  // atoi gives 0 for an empty or non-numeric box, which becomes 1; "14.5" counts as 14.
  const int size = std::max(1, std::atoi(size_->GetValue().utf8_string().c_str()));
  wxFont font(wxSize(0, HeightOfSize(size, Dpi())), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
              wxFONTWEIGHT_NORMAL, false, face_->GetValue());
  entry.Font = std::make_shared<const wxFont>(font);
  const wxColour colour = colour_->GetColour();
  entry.Color = 0xFF000000u | (static_cast<std::uint32_t>(colour.Red()) << 16) |
                (static_cast<std::uint32_t>(colour.Green()) << 8) | colour.Blue();
  return entry;
}

bool CInputTextDlg::IsNoteShown() const { return note_->IsShown(); }

// Only a box with no characters counts as empty; spaces alone pass as a text.
void CInputTextDlg::PressOk() {
  if (text_->IsEmpty()) {
    note_->Show();
    Layout();
    text_->SetFocus();
    return;
  }
  // EndModal is valid only while the dialog runs modally. When a shower has shown it another way,
  // the return code is set and the dialog merely hides, its controls still readable.
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    SetReturnCode(wxID_OK);
    Hide();
  }
}

void install_text_entry_dialog() {
  set_text_entry_function([](const TextEntry& initial) -> std::optional<TextEntry> {
    CInputTextDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, initial);
    // Anything but wxID_OK gives no entry. A shower must therefore return the code itself, as its
    // result is what is compared here.
    if (CInputTextDlg::ShowEntry(dialog) != wxID_OK) return std::nullopt;
    return dialog.GetEntry();
  });
}
