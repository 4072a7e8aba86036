/*
 * Wraps a drop-down box so that picking a list item or pressing Enter reaches the owner window as
 * the same event. Both handlers pass their text to Send, which does nothing once the owner is
 * gone. The parent window owns the box, and the weak references turn null when either window is
 * destroyed.
 */
#include "qv_orbisk/trading/ui/trade_system_combo.h"

#include <wx/combobox.h>

#include "kit/wx/grid_combo_ctrl.h"

namespace trading {

CTradeSystemComboBox::~CTradeSystemComboBox() {
  // The box can outlive this object, and its handlers would then call into a dead one.
  if (box_) {
    box_->Unbind(wxEVT_COMBOBOX, &CTradeSystemComboBox::OnSelect, this);
    box_->Unbind(wxEVT_TEXT_ENTER, &CTradeSystemComboBox::OnEnter, this);
  }
}

bool CTradeSystemComboBox::CreateCombo(wxWindow* parent, int id, wxWindow* owner) {
  if (box_ || parent == nullptr) return false;
  auto* box = new wxComboBox();
  // Without wxTE_PROCESS_ENTER the box raises no wxEVT_TEXT_ENTER.
  if (!box->Create(parent, id, wxString(), wxDefaultPosition, parent->FromDIP(wxSize(200, -1)), 0,
                   nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER)) {
    delete box;
    return false;
  }
  box_ = box;
  owner_ = owner;
  box->Bind(wxEVT_COMBOBOX, &CTradeSystemComboBox::OnSelect, this);
  box->Bind(wxEVT_TEXT_ENTER, &CTradeSystemComboBox::OnEnter, this);
  return true;
}

void CTradeSystemComboBox::SetEditable(bool editable) {
  if (!box_) return;
  box_->SetEditable(editable);
  // A read-only box keeps the white of one that takes typing.
  box_->SetBackgroundColour(*wxWHITE);
}

bool CTradeSystemComboBox::IsEditable() const { return box_ && box_->IsEditable(); }

std::string CTradeSystemComboBox::GetText() const {
  return box_ ? box_->GetValue().utf8_string() : std::string();
}

void CTradeSystemComboBox::SetText(const std::string& text) {
  // ChangeValue, unlike SetValue, raises no text event.
  if (box_) box_->ChangeValue(wxString::FromUTF8(text));
}

void CTradeSystemComboBox::OnSelect(wxCommandEvent& event) {
  const int item = event.GetSelection();
  if (item >= 0 && box_) Send(box_->GetString(static_cast<unsigned>(item)).utf8_string());
  // Tested again because the owner's handler has run inside Send and may have destroyed the box.
  if (box_) box_->Dismiss();
}

void CTradeSystemComboBox::OnEnter(wxCommandEvent&) {
  if (!box_) return;
  Send(box_->GetValue().utf8_string());
  box_->Dismiss();
}

void CTradeSystemComboBox::Send(const std::string& text) {
  if (!owner_) return;
  kit::GridComboChoiceEvent event(kit::EVT_GRID_COMBO_CHOICE, box_ ? box_->GetId() : 0, name_,
                                  text);
  event.SetEventObject(box_.get());
  // Runs synchronously: the owner has handled the choice before Send returns.
  owner_->GetEventHandler()->ProcessEvent(event);
}

}  // namespace trading
