/*
 * Builds the options sheet from a table of pages and runs it modally. ShowOptionsDialog has the
 * mask turned into table rows, lets the row's maker create the page, adds the pages as tabs in
 * table order and waits for the sheet to end. The two broker pages share a base that owns the list
 * control and the button row; the full broker page adds its own buttons to that row afterwards.
 * User actions there go straight to the list control, and the page is then marked as modified.
 */
#include "qv_orbisk/options/options_pages.h"

#include <memory>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/options/alert_options_page.h"
#include "qv_orbisk/options/appearance_options_page.h"
#include "qv_orbisk/options/color_setting_dlg.h"
#include "qv_orbisk/options/general_options_page.h"
#include "qv_orbisk/options/list_options_pages.h"
#include "qv_orbisk/options/login_options_page.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {

// --- COptionsPage ---

COptionsPage::COptionsPage(COptionsPropShts& sheet, const char* title)
    : COptionsPropPage(sheet), title_(title) {}

COptionsPage::COptionsPage(COptionsPropShts& sheet, const char* title, int layout)
    : title_(title) {
  auto bundle = kit::ResourceBundle::Current();
  // The base was constructed without the sheet here, so the window is still to be created: by
  // LoadPanel from the layout, or by Create as an empty panel when there is no bundle or the
  // layout can't be loaded.
  if (!bundle || !bundle->LoadPanel(*this, sheet.GetBookCtrl(), layout)) Create(sheet.GetBookCtrl());
}

kit::ColourPicker* COptionsPage::PlaceColourPicker(int id, const wxColour& colour,
                                                  const wxColour& default_colour) {
  // The layout holds a named place for the picker, not a control.
  wxWindow* placeholder = FindWindow(wxString(std::to_string(id) + "_container"));
  if (!placeholder) return nullptr;
  // The picker gets the placeholder's own parent, because the windows a sizer lays out have to be
  // children of the same window.
  auto* picker = new kit::ColourPicker(placeholder->GetParent(), id, colour, default_colour);
  // Replace has to come before Destroy: a destroyed window leaves its sizer, and the slot meant
  // for the picker would go with it.
  if (wxSizer* sizer = placeholder->GetContainingSizer()) sizer->Replace(placeholder, picker);
  placeholder->Destroy();
  return picker;
}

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
  // From here on the page hears the list's ticks and double-clicks; the destructor takes it off
  // again.
  list_.SetKeepSelection(true);
  list_.attach(static_cast<widget::ReportCellEventListener*>(this));
  // What Cancel puts back.
  list_.RememberDefaultBrokers();
  buttons_ = new wxBoxSizer(wxHORIZONTAL);
  // The spacer is item 0 of the row and pushes the buttons to the right. CBrokerOptions inserts
  // its Add button at index 1, so the spacer must stay first.
  buttons_->AddStretchSpacer();
  auto* edit = new wxButton(this, kEditButton, "Edit...");
  buttons_->Add(edit, 0, wxLEFT, FromDIP(6));
  top->Add(buttons_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizer(top);
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit(); });
}

CBrokerListPage::~CBrokerListPage() {
  // The list is a member and is destroyed only after this body, so the page detaches while both
  // are still whole.
  list_.detach(static_cast<widget::ReportCellEventListener*>(this));
}

void CBrokerListPage::Edit() {
  list_.EditSelectedBroker();
  SetModified();
}

void CBrokerListPage::on_cell_double_click(int row, int /*column*/) {
  // The row only tells whether a broker row was hit; the edit itself works on the list's selected
  // broker.
  if (row >= 0) Edit();
}

void CBrokerListPage::on_cell_check(int row, int column) {
  // Nothing is stored here: a tick in the default column only marks the page as modified.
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
  // The base constructor has already set the sizer, so the buttons added since then need a new
  // layout.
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
    // A menu closed without a choice gives wxID_NONE.
    if (chosen != wxID_NONE) OnAddChoice(chosen);
  });
  remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    List().RemoveSelectedBroker();
    SetModified();
  });
  List().attach(static_cast<widget::ReportFocusedRowListener*>(this));
  // Gives the button its first state; later ones come with the focus changes.
  UpdateRemoveButton();
}

CBrokerOptions::~CBrokerOptions() {
  // This runs before the base destructor, while the list the base owns still exists. The base
  // detaches its own cell listener separately.
  List().detach(static_cast<widget::ReportFocusedRowListener*>(this));
}

void CBrokerOptions::OnAddChoice(int item) {
  int kind = 0;
  switch (item) {
    case kAddSingaporeItem: kind = BrokerManager::kAddSingapore; break;
    case kAddMalaysiaItem: kind = BrokerManager::kAddMalaysia; break;
    case kAddOverseasItem: kind = BrokerManager::kAddOverseas; break;
    // Any other id leaves before a broker is added or the page is marked.
    default: return;
  }
  List().AddBroker(kind);
  SetModified();
}

// The row is not used, since the list is asked directly about its selected broker.
void CBrokerOptions::on_focused_row_changed(int /*row*/) { UpdateRemoveButton(); }

void CBrokerOptions::UpdateRemoveButton() {
  if (remove_) remove_->Enable(List().CanRemoveSelectedBroker());
}

// --- the sheet ---

namespace {

// An instance is a plain function with the signature of OptionsPageRow::make, so the table can
// hold its address. These pages take nothing from the context.
template <class Page>
COptionsPage* make_page(COptionsPropShts& sheet, const OptionsPageContext&) {
  return new Page(sheet);
}
template <class Page>
COptionsPage* make_broker_page(COptionsPropShts& sheet, const OptionsPageContext& context) {
  return new Page(sheet, context.brokers);
}
COptionsPage* make_login_page(COptionsPropShts& sheet, const OptionsPageContext& context) {
  return new CUserOptions(sheet, context);
}
bool currency_allowed() { return UserPrivileges::AllowsCurrencyOptions(); }

}  // namespace

const std::array<OptionsPageRow, 11>& OptionsPageTable() {
  using namespace options_page;
  // The array is static because OptionsPagesOf hands out pointers into it. Its order is the order
  // of the tabs, not that of the bits: login (0x1) is followed by the featured brokers (0x400).
  // Chart and portfolio keep their rows without a maker.
  static const std::array<OptionsPageRow, 11> table{{
      {kLogin, "login", &make_login_page, nullptr},
      {kFeaturedBroker, "featured brokers", &make_broker_page<CFeaturedBrokerOptions>, nullptr},
      {kBroker, "brokers", &make_broker_page<CBrokerOptions>, nullptr},
      {kAlert, "alert", &make_page<CAlertOptions>, nullptr},
      {kAppearance, "appearance", &make_page<CAppearanceOptions>, nullptr},
      {kGeneral, "general", &make_page<COptionsGeneral>, nullptr},
      {kCurrency, "currency", &make_page<CCurrencyOptions>, &currency_allowed},
      {kChart, "chart", nullptr, nullptr},
      {kPortfolio, "portfolio", nullptr, nullptr},
      {kMarket, "market", &make_page<CMarketOptions>, nullptr},
      {kVolumeDistribution, "volume distribution", &make_page<CVolumeDistributeOptions>, nullptr},
  }};
  return table;
}

std::vector<const OptionsPageRow*> OptionsPagesOf(unsigned mask) {
  // Mask 0 becomes 0x39F9, which matches ten of the eleven rows. Chart and portfolio then drop out
  // for want of a maker, leaving eight pages, or seven when the account is refused the currency
  // page.
  if (mask == 0) mask = options_page::kDefaultMask;
  std::vector<const OptionsPageRow*> rows;
  for (const OptionsPageRow& row : OptionsPageTable()) {
    if ((mask & row.bit) == 0 || !row.make) continue;
    // Asked anew at each call, so a change in the account's rights counts the next time the sheet
    // is opened.
    if (row.allowed && !row.allowed()) continue;
    rows.push_back(&row);
  }
  return rows;
}

bool ShowOptionsDialog(unsigned mask, bool interactive, wxWindow* parent, BrokerManager* manager) {
  OptionsPageContext context;
  // The context's no_keyring stays empty, which stands for a keyring being present.
  context.brokers = manager;
  return ShowOptionsDialog(mask, interactive, parent, context);
}

bool ShowOptionsDialog(unsigned mask, bool interactive, wxWindow* parent,
                       const OptionsPageContext& context) {
  if (!interactive) return true;
  const std::vector<const OptionsPageRow*> rows = OptionsPagesOf(mask);
  // A mask of 0x100 alone ends here, as the chart row has no maker.
  if (rows.empty()) return true;
  COptionsPropShts sheet("Options", parent);
  std::vector<COptionsPage*> pages;
  // The sheet must exist first, since the makers take it. pages[i] comes from rows[i] and becomes
  // tab i, which the tab lookup below relies on. The vector only refers to the pages and deletes
  // none.
  for (const OptionsPageRow* row : rows) pages.push_back(row->make(sheet, context));
  for (COptionsPage* page : pages) sheet.AddPage(page, page->GetTitle());
  // A road run waits for the first broker page's rows.
  CBrokerListPage* brokers = nullptr;
  for (COptionsPage* page : pages) {
    // The cast gives null for other pages. With both broker pages in the mask the featured one is
    // taken, as it comes first in the table.
    if (!brokers) brokers = dynamic_cast<CBrokerListPage*>(page);
  }
  // The callbacks refer to sheet, rows and pages in this function, so they must not run after it
  // returns; probe is declared after those three and is therefore destroyed before them.
  const RoadProbeRegistration probe = AddRoadProbe(
      {"options",
       [&sheet, &pages, brokers] {
         if (!sheet.IsShown() || !GridPagesShown(pages)) return false;
         const kit::ReportControl* c = brokers ? brokers->List().GetControl() : nullptr;
         // Without a broker page, or a grid in it, there are no broker rows to wait for.
         return !c || !c->GetDataRecords().empty();
       },
       [&pages, brokers] {
         // With only the featured page, 5 brokers and 2 groups, the line starts: options:
         // "Featured Brokers"; 5 brokers in 2 groups.
         std::string line = "options:";
         for (COptionsPage* page : pages) line += std::string(" \"") + page->GetTitle() + "\"";
         if (brokers) {
           const kit::ReportControl& c = *brokers->List().GetControl();
           int groups = 0;
           // Group headings are grid rows too, so they are counted over the grid's rows, while the
           // brokers are counted from the data records.
           for (int r = 0; r < c.GetRowCount(); ++r) groups += c.IsGroupByRow(r);
           line += "; " + std::to_string(c.GetDataRecords().size()) + " brokers in " +
                   std::to_string(groups) + " groups";
         }
         return line + DescribeGridPages(pages);
       },
       &sheet,
       // A page's bit: its tab clicked.
       [&sheet, &rows](int bit) {
         // With the mask 0x1040 the rows are brokers and market, so bit 0x1000 is found at index 1
         // and selects the second tab. A bit whose page is not in the sheet gives false.
         for (std::size_t i = 0; i < rows.size(); ++i) {
           if (rows[i]->bit != static_cast<unsigned>(bit)) continue;
           sheet.GetBookCtrl()->SetSelection(i);
           return true;
         }
         return false;
       },
       false,
       [&sheet, &pages](const std::string& text) { return WorkGridPages(sheet, pages, text); }});
  // The sheet tells its pages of OK, Apply and Cancel.
  const bool ok = sheet.ShowModal() == wxID_OK;
  return ok;
}

}  // namespace qv2
