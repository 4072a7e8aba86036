/*
 * Moves a counter's note between a string and the edit of a dialog loaded from resources; Create
 * fills the edit, and TransferDataFromWindow has to run before notes() gives the edited text.
 */
#include "qv_orbisk/portfolio/ui/notes_dlg.h"

#include <wx/textctrl.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace qv2 {

bool CNotesDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  const Instrument& record = CDataMediator::instance().instrument_engine().find_instrument(code_);
  SetTitle(wxString::FromUTF8("Edit Notes for " + record.short_name));
  TransferDataToWindow();
  Fit();
  CentreOnParent();
  return true;
}

bool CNotesDlg::TransferDataToWindow() {
  auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kNotesEdit));
  if (!edit) return false;
  // ChangeValue sets the text without sending a text-changed event, as SetValue would.
  edit->ChangeValue(wxString::FromUTF8(notes_));
  return true;
}

bool CNotesDlg::TransferDataFromWindow() {
  auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kNotesEdit));
  if (!edit) return false;
  notes_ = edit->GetValue().utf8_string();
  return true;
}

}  // namespace qv2
