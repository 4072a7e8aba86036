#include "qv_orbisk/options/list_options_pages.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/common/ui/theme_colors.h"

namespace qv2 {

// --- CGridOptionsPage ---

CGridOptionsPage::CGridOptionsPage(COptionsPropShts& sheet, const char* title, int layout)
    : COptionsPage(sheet, title, layout) {
  note_ = dynamic_cast<wxStaticText*>(FindWindow(kNote));
  if (!note_) {
    // A layout without its note line: the note goes under everything.
    note_ = new wxStaticText(this, kNote, "");
    note_->SetForegroundColour(wxColour(0xCC, 0, 0));
    if (!GetSizer()) SetSizer(new wxBoxSizer(wxVERTICAL));
    GetSizer()->Add(note_, 0, wxEXPAND | wxALL, FromDIP(12));
  }
}

std::string CGridOptionsPage::GetNote() const { return note_->GetLabel().utf8_string(); }

bool CGridOptionsPage::PlaceGrid(widget::COptionsListCtrl& grid, int placeholder) {
  const bool placed = FindWindow(placeholder)
                          ? grid.CreateFromPlaceholder(placeholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL)
                          : grid.Create(this, placeholder, wxDefaultPosition, FromDIP(wxSize(440, 260)),
                                        wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
  if (!placed) return false;
  kit::ReportControl* control = grid.GetControl();
  // The row of the last edit stays marked while a button has the focus.
  control->SetHideSelectionWhenUnfocused(false);
  grid.SetKeepSelection(true);
  if (!control->GetContainingSizer() && GetSizer()) {
    GetSizer()->Insert(0, control, 1, wxEXPAND | wxALL, FromDIP(12));
  }
  Layout();
  return true;
}

void CGridOptionsPage::ShowNote(const std::string& text) {
  if (note_->GetLabel().utf8_string() == text) return;
  note_->SetLabel(wxString::FromUTF8(text));
  // The label wraps within the page's width.
  note_->Wrap(std::max(GetClientSize().x - FromDIP(24), FromDIP(200)));
  Layout();
}

// --- CCurrencyOptions ---

CCurrencyOptions::CCurrencyOptions(COptionsPropShts& sheet, CCurrencyManager& manager)
    : CGridOptionsPage(sheet, "Currency", kLayout), model_(manager) {
  if (!PlaceGrid(list_, kGrid)) return;
  list_.on_edit_result = [this](bool taken) {
    ShowNote(taken ? std::string() : CurrencyOptionsModel::kRateNote);
  };
  model_.Populate();
}

// --- CMarketOptions ---

CMarketOptions::CMarketOptions(COptionsPropShts& sheet, MarketSettings& settings)
    : CGridOptionsPage(sheet, "Markets", kLayout), settings_(settings), model_(settings.get_markets()) {
  if (!PlaceGrid(list_, kGrid)) return;
  list_.attach(static_cast<widget::ReportCellEventListener*>(this));
  list_.on_edit_result = [this](bool taken) {
    ShowNote(taken ? std::string() : MarketOptionsModel::kUnitNote);
    if (taken) SetModified();
  };
  if (wxWindow* defaults = FindWindow(kDefaultsButton))
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefaults(); });
  model_.Populate();
}

CMarketOptions::~CMarketOptions() {
  list_.detach(static_cast<widget::ReportCellEventListener*>(this));
}

void CMarketOptions::OnDefaults() {
  model_.RestoreDefaults(settings_.get_default_markets());
  ShowNote({});
  SetModified();
}

void CMarketOptions::on_cell_check(int row, int column) {
  if (row >= 0 && column == MarketOptionsModel::kActive) SetModified();
}

void CMarketOptions::OnApply() { model_.Apply(settings_); }

// --- CVolumeDistributeOptions ---

CVolumeDistributeOptions::CVolumeDistributeOptions(COptionsPropShts& sheet,
                                                   CVolumeDistributeManager& manager)
    : CGridOptionsPage(sheet, "Volume Distribution", kLayout), model_(manager) {
  for (int i = 0; i < 4; ++i) {
    for (const bool band : {false, true}) {
      const int id = band ? kBandColours[i] : kSessionColours[i];
      const VolumeColor now = band ? get_trade_summary_color(i) : get_volume_color(i);
      const VolumeColor built_in = band ? get_default_trade_summary_color(i) : get_default_volume_color(i);
      kit::ColourPicker* picker =
          PlaceColourPicker(id, colorref_to_colour(now), colorref_to_colour(built_in));
      if (!picker) continue;
      // The displays take a colour as soon as it is chosen.
      picker->on_changed = [this, band, i](const wxColour& colour) {
        model_.SetColour(band, i, colour_to_colorref(colour));
      };
    }
  }
  if (!PlaceGrid(list_, kGrid)) return;
  list_.on_outcome = [this](const VolumeDistributeOptionsModel::Outcome& outcome) { Show(outcome); };
  const struct {
    int id;
    void (CVolumeDistributeOptions::*act)();
  } buttons[] = {{kAddButton, &CVolumeDistributeOptions::OnAddCurrency},
                 {kRemoveButton, &CVolumeDistributeOptions::OnRemoveCurrency},
                 {kRestoreButton, &CVolumeDistributeOptions::OnRestoreDefaults}};
  for (const auto& b : buttons) {
    if (wxWindow* button = FindWindow(b.id))
      button->Bind(wxEVT_BUTTON, [this, act = b.act](wxCommandEvent&) { (this->*act)(); });
  }
  model_.Populate();
  Layout();
}

kit::ColourPicker* CVolumeDistributeOptions::Picker(int id) const {
  return dynamic_cast<kit::ColourPicker*>(FindWindow(id));
}

void CVolumeDistributeOptions::Show(const VolumeDistributeOptionsModel::Outcome& outcome) {
  ShowNote(outcome.note);
  if (!outcome.box.empty())
    kit::MessageBox(outcome.box, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
}

void CVolumeDistributeOptions::OnAddCurrency() {
  Show(model_.AddCurrency());
  list_.RefreshChoices();
}

void CVolumeDistributeOptions::OnRemoveCurrency() {
  // The row the user sees marked: the grid keeps the selection while the
  // button has the focus.
  Show(model_.RemoveCurrency(list_.GetFocusedRowIndex()));
  list_.RefreshChoices();
}

void CVolumeDistributeOptions::OnRestoreDefaults() {
  model_.RestoreDefaults();
  ShowNote({});
  list_.RefreshChoices();
}

}  // namespace qv2
