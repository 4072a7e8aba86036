/*
 * Builds a transient drop-down out of real controls stacked in one column, and keeps at most one
 * registered as current through a file-level pointer. The owner creates it with new, adds entries,
 * separators or a number box, then calls ShowAt, which lays out what was added. Choosing an entry
 * closes the popup and sends a menu command to the target window, while number edits go through
 * the owner's callback and leave it open. Every way of closing ends in OnDismiss, which schedules
 * the deletion.
 */
#include "kit/wx/control_popup.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace kit {

namespace {
ControlPopup* g_current = nullptr;
}  // namespace

ControlPopup::ControlPopup(wxWindow* target)
    : wxPopupTransientWindow(target, wxBORDER_SIMPLE), target_(target) {
  // Closing the earlier popup clears the pointer, so this must come before the new one is stored.
  if (g_current) g_current->Close();
  g_current = this;
  panel_ = new wxPanel(this);
  column_ = new wxBoxSizer(wxVERTICAL);
}

ControlPopup::~ControlPopup() {
  // Deletion is deferred, so a newer popup may already be current; its registration must survive
  // this destructor.
  if (g_current == this) g_current = nullptr;
}

ControlPopup* ControlPopup::Current() { return g_current; }

void ControlPopup::AddEntry(int command, const std::string& caption, bool checked, bool enabled) {
  // A check mark before a chosen entry; the others keep their text in line.
  const wxString text = wxString::FromUTF8((checked ? "\u2713 " : "    ") + caption);
  // The command doubles as the window id, which is how ChooseEntry finds the button.
  auto* button = new wxButton(panel_, command, text, wxDefaultPosition, wxDefaultSize,
                              wxBU_LEFT | wxBU_EXACTFIT | wxBORDER_NONE);
  button->Enable(enabled);
  button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { ChooseEntry(command); });
  column_->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(2));
}

void ControlPopup::AddSeparator() {
  column_->Add(new wxStaticLine(panel_), 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(2));
}

void ControlPopup::AddNumberBox(int id, const std::string& caption, const std::string& text,
                                NumberChange change) {
  change_ = std::move(change);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(panel_, wxID_ANY, wxString::FromUTF8("    " + caption)), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
  number_ = new wxTextCtrl(panel_, id, wxString::FromUTF8(text), wxDefaultPosition,
                           FromDIP(wxSize(100, -1)), wxTE_PROCESS_ENTER);
  number_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EnterNumber(); });
  spin_ = new wxSpinButton(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The box keeps the number: the buttons only say which way.
  spin_->SetRange(-1, 1);
  spin_->SetValue(0);
  spin_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& event) {
    // The veto keeps the spin value at 0, so both directions stay within the range for the next
    // click.
    event.Veto();
    SpinNumber(+1);
  });
  spin_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& event) {
    event.Veto();
    SpinNumber(-1);
  });
  row->Add(number_, 1, wxALIGN_CENTER_VERTICAL);
  row->Add(spin_, 0, wxEXPAND);
  column_->Add(row, 0, wxEXPAND | wxALL, FromDIP(2));
}

void ControlPopup::EnterNumber() {
  // ChangeValue, unlike SetValue, sends no text event for the callback's answer.
  if (number_ && change_) number_->ChangeValue(wxString::FromUTF8(change_(number_->GetValue().utf8_string(), 0)));
}

void ControlPopup::SpinNumber(int step) {
  if (number_ && change_)
    number_->ChangeValue(wxString::FromUTF8(change_(number_->GetValue().utf8_string(), step)));
}

bool ControlPopup::ChooseEntry(int command) {
  auto* button = dynamic_cast<wxButton*>(panel_->FindWindow(command));
  if (!button || !button->IsEnabled() || button == static_cast<wxWindow*>(number_)) return false;
  // The weak reference turns null if the target is destroyed while the popup closes.
  wxWeakRef<wxWindow> target(target_);
  Close();
  if (target) {
    wxCommandEvent choice(wxEVT_MENU, command);
    choice.SetEventObject(target.get());
    target->ProcessWindowEvent(choice);
  }
  return true;
}

void ControlPopup::ShowAt(const wxPoint& screen) {
  panel_->SetSizerAndFit(column_);
  SetClientSize(panel_->GetSize());
  Position(screen, wxSize(0, 0));
  Popup(number_ ? static_cast<wxWindow*>(number_) : nullptr);
}

void ControlPopup::Close() {
  // Dismiss only hides the window, so the cleanup is called explicitly; closing_ makes a repeat
  // harmless.
  Dismiss();
  OnDismiss();
}

void ControlPopup::OnDismiss() {
  if (closing_) return;
  closing_ = true;
  if (g_current == this) g_current = nullptr;
  // Deletion waits for the event loop, as a button's handler may still be running in this object.
  CallAfter([this] { Destroy(); });
}

}  // namespace kit
