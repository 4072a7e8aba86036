/*
 * Moves text between a resource-built window and a form object, which holds the checks and the
 * conversions. The constructor gathers names; Create must then succeed before the window is shown,
 * since it makes the window and binds OK. InstallBrokerSettingDialog registers the function that
 * opens the dialog for a broker.
 */
#include "qv_orbisk/portfolio/ui/broker_setting_dlg.h"

#include <wx/app.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/broker_manager.h"

namespace qv2 {

namespace {

constexpr int kInfoIcon = 1250;

wxTextCtrl* EditOf(wxWindow& dialog, int control) {
  return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(control));
}

}  // namespace

CBrokerSettingDlg::CBrokerSettingDlg(CBrokerBase& broker) : form_(broker) {
  std::vector<std::string> taken;
  for (const auto& [id, other] : BrokerManager::GetInstance().GetBrokerMap()) {
    // The edited broker is left out by address and also by id, so another object with the same id
    // does not make the broker's own name count as taken.
    if (other && other.get() != &broker && other->GetId() != broker.GetId())
      taken.push_back(other->GetName());
  }
  form_.SetTakenNames(std::move(taken));
}

bool CBrokerSettingDlg::Create(wxWindow* parent) {
  if (!form_.Resource()) return false;
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, form_.Resource())) return false;
  // ChangeValue, unlike SetValue, sends no text event while the fields are filled. A field without
  // an edit control in this layout is skipped.
  for (const BrokerSettingForm::Field& field : form_.Fields())
    if (wxTextCtrl* edit = EditOf(*this, field.control))
      edit->ChangeValue(wxString::FromUTF8(form_.Text(field.control)));
  // The information button fills its place in the layout.
  if (wxWindow* place = FindWindow(BrokerSettingForm::kInfoButton)) {
    if (create_legend_button(*place, info_button_, place->GetClientRect(), kInfoIcon,
                             form_.TooltipType()))
      info_button_.SetId(kInfoButtonId);
  }
  if (wxTextCtrl* name = EditOf(*this, BrokerSettingForm::kName)) name->Enable(!form_.NameLocked());
  Bind(wxEVT_BUTTON, &CBrokerSettingDlg::OnOK, this, wxID_OK);
  Fit();
  CentreOnParent();
  return true;
}

void CBrokerSettingDlg::OnOK(wxCommandEvent&) {
  // The form pulls each entry through this callback; a control that the layout lacks reads as an
  // empty string.
  const auto refusal = form_.Apply([this](int control) {
    wxTextCtrl* edit = EditOf(*this, control);
    return edit ? edit->GetValue().utf8_string() : std::string();
  });
  if (refusal) {
    kit::MessageBox(refusal->message, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
    if (wxTextCtrl* edit = EditOf(*this, refusal->control)) {
      edit->SetFocus();
      edit->SelectAll();
    }
    return;
  }
  // Shown without its modal loop (a test drives the window itself), it
  // only keeps the answer.
  if (IsModal())
    EndModal(wxID_OK);
  else
    SetReturnCode(wxID_OK);
}

void InstallBrokerSettingDialog() {
  SetBrokerSettingDialog([](CBrokerBase& broker) {
    // Over the window the user works in: the buy/sell dialog or the options.
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* parent = focus ? wxGetTopLevelParent(focus) : nullptr;
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    CBrokerSettingDlg dialog(broker);
    // A failed Create skips ShowModal and gives false, the same answer as a cancelled dialog.
    return dialog.Create(parent) && dialog.ShowModal() == wxID_OK;
  });
}

}  // namespace qv2
