/*
 * Builds a popup around one text box, whose text is the only place the number is kept. The spin
 * button and the arrow keys both go through Spin, which reads the text, steps it and writes it
 * back. Enter hands the text to accept_, whose answer decides between closing and staying open
 * with a note.
 */
#include "kit/wx/number_popup.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace kit {

namespace {

// The leading number of the text as a C library reads it; 0 for none.
long long LeadingNumber(const std::string& text) {
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would be taken for this
  // call's.
  errno = 0;
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  return errno == ERANGE ? (n < 0 ? LLONG_MIN : LLONG_MAX) : n;
}

}  // namespace

NumberPopup::NumberPopup(wxWindow* parent, const std::string& caption, const std::string& text,
                         Accept accept)
    : wxPopupTransientWindow(parent, wxBORDER_SIMPLE), accept_(std::move(accept)) {
  auto* panel = new wxPanel(this);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(caption)), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  edit_ = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                         FromDIP(wxSize(70, -1)), wxTE_PROCESS_ENTER | wxTE_RIGHT);
  row->Add(edit_, 0, wxALIGN_CENTER_VERTICAL);
  spin_ = new wxSpinButton(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The button only reports the direction: the box holds the number.
  spin_->SetRange(-1000000, 1000000);
  row->Add(spin_, 0, wxEXPAND);
  note_ = new wxStaticText(panel, wxID_ANY, wxString());
  note_->SetForegroundColour(wxColour(176, 0, 0));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxALL, FromDIP(6));
  column->Add(note_, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));
  // Hidden before the sizer is fitted, so the popup opens without room for a note; Enter fits it
  // again.
  note_->Hide();
  panel->SetSizer(column);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(outer);

  spin_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { Spin(1); });
  spin_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { Spin(-1); });
  edit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Enter(); });
  // The hook sees keys before the text box does. Escape and the arrows stop here; the rest must be
  // skipped on or typing would not work.
  edit_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) {
      Dismiss();
      return;
    }
    if (e.GetKeyCode() == WXK_UP || e.GetKeyCode() == WXK_DOWN) {
      Spin(e.GetKeyCode() == WXK_UP ? 1 : -1);
      return;
    }
    e.Skip();
  });
}

void NumberPopup::ShowAt(wxPoint screen) {
  Position(screen, wxSize(0, 0));
  Popup(edit_);
  edit_->SetFocus();
  edit_->SelectAll();
}

std::string NumberPopup::GetText() const { return edit_->GetValue().utf8_string(); }

void NumberPopup::SetText(const std::string& text) { edit_->ChangeValue(wxString::FromUTF8(text)); }

void NumberPopup::Spin(int delta) {
  const long long n = LeadingNumber(GetText());
  // Stays -1 when the step would pass LLONG_MIN, so the last line writes "0".
  long long sum = -1;
  // Tested before adding, because signed overflow is undefined.
  if (delta > 0 && n > LLONG_MAX - delta) {
    sum = LLONG_MAX;
  } else if (delta >= 0 || n >= LLONG_MIN - delta) {
    sum = n + delta;
  }
  // "5abc" stepped up gives "6", and "0" stepped down gives -1 and so stays "0".
  SetText(sum >= 0 ? std::to_string(sum) : "0");
}

bool NumberPopup::Enter() {
  std::string note;
  // With no accept_ any text is taken.
  if (accept_ && !accept_(GetText(), note)) {
    note_->SetLabel(wxString::FromUTF8(note));
    note_->Show(!note.empty());
    GetSizer()->Fit(this);
    Layout();
    edit_->SetFocus();
    edit_->SelectAll();
    return false;
  }
  note_->Hide();
  // Enter can run while the popup is not shown, and then there is nothing to dismiss.
  if (IsShown()) Dismiss();
  return true;
}

std::string NumberPopup::GetNote() const {
  // Hiding the note leaves its old label in place, so visibility decides.
  return note_->IsShown() ? note_->GetLabel().utf8_string() : std::string();
}

}  // namespace kit
