#include "qv_orbisk/chart/ui/symbol_list_task_panel.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CSymbolListTaskPanel::CSymbolListTaskPanel(wxWindow* parent, wxWindowID id, Pick pick)
    : wxPanel(parent, id), pick_(std::move(pick)) {
  caption_ = new wxStaticText(this, wxID_ANY, wxString());
  wxFont bold = caption_->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  caption_->SetFont(bold);
  list_ = new widget::CCounterList();
  list_->Create(this, wxID_ANY, wxDefaultPosition, wxSize(120, 300));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(caption_, 0, wxEXPAND | wxALL, 4);
  sizer->Add(list_, 1, wxEXPAND);
  SetSizer(sizer);
  // The list tells its scope at once, which captions the group.
  list_->attach(this);
}

CSymbolListTaskPanel::~CSymbolListTaskPanel() {
  if (list_) list_->detach(this);
}

std::string CSymbolListTaskPanel::GetGroupCaption() const {
  return caption_->GetLabel().utf8_string();
}

void CSymbolListTaskPanel::on_counter_selected(const std::string& code) {
  if (pick_) pick_(code);
}

void CSymbolListTaskPanel::on_selection_changed(const std::string& scope_name) {
  caption_->SetLabel(wxString::FromUTF8(scope_name));
  Layout();
}
