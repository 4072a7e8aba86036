#include "qv_orbisk/listviews/options_pages.h"

#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/listviews/color_setting_dlg.h"
#include "qv_orbisk/session/appearance_manager.h"

namespace qv2 {

// --- COptionsPage ---

COptionsPage::COptionsPage(COptionsPropShts& sheet, const char* title)
    : wxPanel(sheet.GetBookCtrl()), sheet_(sheet), title_(title) {}

void COptionsPage::SetModified() { sheet_.SetModified(true); }

// --- the broker pages ---

CBrokerListPage::CBrokerListPage(COptionsPropShts& sheet, const char* title, int mode,
                                 BrokerManager* manager)
    : COptionsPage(sheet, title), list_(mode, manager) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  list_.Create(this, kListId, wxDefaultPosition, FromDIP(wxSize(420, 260)),
               wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
  if (kit::ReportControl* control = list_.GetControl()) {
    control->SetHideSelectionWhenUnfocused(false);
    top->Add(control, 1, wxEXPAND | wxALL, FromDIP(8));
  }
  list_.SetKeepSelection(true);
  list_.attach(static_cast<widget::ReportCellEventListener*>(this));
  // What Cancel puts back.
  list_.RememberDefaultBrokers();
  buttons_ = new wxBoxSizer(wxHORIZONTAL);
  buttons_->AddStretchSpacer();
  auto* edit = new wxButton(this, kEditButton, "Edit...");
  buttons_->Add(edit, 0, wxLEFT, FromDIP(6));
  top->Add(buttons_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizer(top);
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit(); });
}

CBrokerListPage::~CBrokerListPage() {
  list_.detach(static_cast<widget::ReportCellEventListener*>(this));
}

void CBrokerListPage::Edit() {
  list_.EditSelectedBroker();
  SetModified();
}

void CBrokerListPage::on_cell_double_click(int row, int /*column*/) {
  if (row >= 0) Edit();
}

void CBrokerListPage::on_cell_check(int row, int column) {
  if (row >= 0 && column == widget::CBrokerListCtrl::kDefault) SetModified();
}

CFeaturedBrokerOptions::CFeaturedBrokerOptions(COptionsPropShts& sheet, BrokerManager* manager)
    : CBrokerListPage(sheet, "Featured Brokers", widget::CBrokerListCtrl::kFeaturedBrokers,
                      manager) {}

CBrokerOptions::CBrokerOptions(COptionsPropShts& sheet, BrokerManager* manager)
    : CBrokerListPage(sheet, "Broker Settings", widget::CBrokerListCtrl::kAllBrokers, manager) {
  auto* add = new wxButton(this, kAddButton, "Add...");
  remove_ = new wxButton(this, kRemoveButton, "Remove");
  // Add, Edit, Remove from the left of the row's stretch.
  Buttons()->Insert(1, add, 0, wxLEFT, FromDIP(6));
  Buttons()->Add(remove_, 0, wxLEFT, FromDIP(6));
  Layout();
  add->Bind(wxEVT_BUTTON, [this, add](wxCommandEvent&) {
    wxMenu menu;
    menu.Append(kAddSingaporeItem, "Singapore Brokerage");
    menu.Append(kAddMalaysiaItem, "Malaysia Brokerage");
    menu.Append(kAddOverseasItem, "Overseas Brokerage");
    int chosen = 0;
    if (track_menu) {
      chosen = track_menu(menu);
    } else {
      // At the button's top right, as the menu of a split button opens.
      const wxRect r = add->GetRect();
      chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(r.GetRight(), r.GetTop()));
    }
    if (chosen != wxID_NONE) OnAddChoice(chosen);
  });
  remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    List().RemoveSelectedBroker();
    SetModified();
  });
  List().attach(static_cast<widget::ReportFocusedRowListener*>(this));
  UpdateRemoveButton();
}

CBrokerOptions::~CBrokerOptions() {
  List().detach(static_cast<widget::ReportFocusedRowListener*>(this));
}

void CBrokerOptions::OnAddChoice(int item) {
  int kind = 0;
  switch (item) {
    case kAddSingaporeItem: kind = BrokerManager::kAddSingapore; break;
    case kAddMalaysiaItem: kind = BrokerManager::kAddMalaysia; break;
    case kAddOverseasItem: kind = BrokerManager::kAddOverseas; break;
    default: return;
  }
  List().AddBroker(kind);
  SetModified();
}

void CBrokerOptions::on_focused_row_changed(int /*row*/) { UpdateRemoveButton(); }

void CBrokerOptions::UpdateRemoveButton() {
  if (remove_) remove_->Enable(List().CanRemoveSelectedBroker());
}

// --- the appearance page ---

CAppearanceOptions::CAppearanceOptions(COptionsPropShts& sheet)
    : COptionsPage(sheet, "Appearance") {
  for (int n = 0; n < kThemeColorCount; ++n) snapshot_[static_cast<std::size_t>(n)] = get_theme_color(n);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY,
                            "Colours of the lists, prices, trades and chart backgrounds:"),
           0, wxALIGN_CENTER_VERTICAL);
  auto* colours = new wxButton(this, kColorsButton, "Colours...");
  row->Add(colours, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(8));
  top->Add(row, 0, wxALL, FromDIP(12));
  SetSizer(top);
  colours->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnColors(); });
}

void CAppearanceOptions::OnColors() {
  CColorSettingDlg dialog(this);
  if (dialog.ShowModal() != wxID_OK) return;
  CAppearanceManagerImpl::instance().RefreshAllWindows();
  changed_ = true;
  SetModified();
}

void CAppearanceOptions::OnApply() {
  if (!changed_) return;
  // Kept at once: a later crash or kill loses no colour the user confirmed.
  CAppearanceManagerImpl::instance().Save();
  for (int n = 0; n < kThemeColorCount; ++n) snapshot_[static_cast<std::size_t>(n)] = get_theme_color(n);
  changed_ = false;
}

void CAppearanceOptions::OnCancel() {
  if (!changed_) return;
  for (int n = 0; n < kThemeColorCount; ++n) get_theme_color(n) = snapshot_[static_cast<std::size_t>(n)];
  CAppearanceManagerImpl::instance().RefreshAllWindows();
  changed_ = false;
}

// --- the sheet ---

bool ShowOptionsDialog(unsigned mask, bool interactive, wxWindow* parent, BrokerManager* manager) {
  if (!interactive) return true;
  if (mask == 0) mask = options_page::kDefaultMask;
  COptionsPropShts sheet("Options", parent);
  std::vector<COptionsPage*> pages;
  if (mask & options_page::kFeaturedBroker)
    pages.push_back(new CFeaturedBrokerOptions(sheet, manager));
  if (mask & options_page::kBroker) pages.push_back(new CBrokerOptions(sheet, manager));
  if (mask & options_page::kAppearance) pages.push_back(new CAppearanceOptions(sheet));
  if (pages.empty()) return true;
  wxBookCtrlBase* book = sheet.GetBookCtrl();
  for (COptionsPage* page : pages) book->AddPage(page, page->GetTitle());
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [book, &pages](wxBookCtrlEvent& e) {
    e.Skip();
    const int n = e.GetSelection();
    if (n >= 0 && static_cast<std::size_t>(n) < pages.size())
      pages[static_cast<std::size_t>(n)]->OnSetActive();
    (void)book;
  });
  auto apply = [&pages] {
    for (COptionsPage* page : pages) page->OnApply();
  };
  sheet.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
    apply();
    sheet.SetModified(false);
  }, wxID_APPLY);
  // A road run waits for the first broker page's rows.
  CBrokerListPage* brokers = nullptr;
  for (COptionsPage* page : pages) {
    if (!brokers) brokers = dynamic_cast<CBrokerListPage*>(page);
  }
  const RoadProbeRegistration probe = AddRoadProbe(
      {"options",
       [&sheet, brokers] {
         if (!sheet.IsShown()) return false;
         const kit::ReportControl* c = brokers ? brokers->List().GetControl() : nullptr;
         return !c || !c->GetDataRecords().empty();
       },
       [&pages, brokers] {
         std::string line = "options:";
         for (COptionsPage* page : pages) line += std::string(" \"") + page->GetTitle() + "\"";
         if (brokers) {
           const kit::ReportControl& c = *brokers->List().GetControl();
           int groups = 0;
           for (int r = 0; r < c.GetRowCount(); ++r) groups += c.IsGroupByRow(r);
           line += "; " + std::to_string(c.GetDataRecords().size()) + " brokers in " +
                   std::to_string(groups) + " groups";
         }
         return line;
       },
       &sheet});
  const bool ok = sheet.ShowModal() == wxID_OK;
  if (ok) {
    apply();
  } else {
    for (COptionsPage* page : pages) page->OnCancel();
  }
  return ok;
}

}  // namespace qv2
