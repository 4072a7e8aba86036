/*
 * Hosts the instrument list as the panel's one group and passes its two notifications on: a picked
 * code goes to the owner's callback, a new scope becomes the group's caption. The group must exist
 * before the panel attaches itself, as attaching reports the scope at once.
 */
#include "qv_orbisk/chart/ui/symbol_list_task_panel.h"

#include "qv_orbisk/widgets/ui/task_panels.h"

CSymbolListTaskPanel::CSymbolListTaskPanel(wxWindow* parent, wxWindowID id, Pick pick)
    : kit::TaskPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN),
      pick_(std::move(pick)) {
  list_ = new widget::CCounterList();
  list_->Create(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(120, 300)));
  AddGroup(kListGroup, std::string(), list_);
  SetGroupFixed(FindGroup(kListGroup), true);
  SetTheme(std::make_unique<CQVTaskPanelToolboxTheme>());
  Bind(wxEVT_SIZE, &CSymbolListTaskPanel::OnSize, this);
  // The list tells its scope at once, which captions the group.
  list_->attach(this);
}

CSymbolListTaskPanel::~CSymbolListTaskPanel() {
  // The list is a child window and is destroyed later, by the base class, so it must forget this
  // listener first.
  if (list_) list_->detach(this);
}

std::string CSymbolListTaskPanel::GetGroupCaption() const {
  return kit::TaskPanel::GetGroupCaption(FindGroup(kListGroup));
}

void CSymbolListTaskPanel::OnSize(wxSizeEvent& event) {
  // The list takes all the panel's height under its caption.
  const int group = FindGroup(kListGroup);
  const int height = GetClientSize().y - GetMarginsHeight();
  // A panel smaller than its margins leaves no height to give, and the group keeps its size.
  if (group >= 0 && height > 0) SetGroupClientHeight(group, height);
  event.Skip();
}

void CSymbolListTaskPanel::on_counter_selected(const std::string& code) {
  if (pick_) pick_(code);
}

void CSymbolListTaskPanel::on_selection_changed(const std::string& scope_name) {
  const int group = FindGroup(kListGroup);
  if (group >= 0) SetGroupCaption(group, scope_name);
}
