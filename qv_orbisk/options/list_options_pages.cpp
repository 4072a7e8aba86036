/*
 * Three pages of the options sheet each join a grid to a model, and a set of helpers works the
 * open sheet as a user would. CGridOptionsPage places the grid and keeps a note line, where the
 * pages show the result of an edit. Currency rates and volume colours take effect at once, while
 * the markets are handed to their settings in OnApply. WorkGridPages turns words of text into
 * clicks and entries, GridPagesShown tells whether the grids have caught up with their models, and
 * DescribeGridPages puts the resulting state into one line.
 */
#include "qv_orbisk/options/list_options_pages.h"

#include <algorithm>
#include <sstream>
#include <variant>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/options/portfolio_options_page.h"
#include "qv_orbisk/widgets/cell_value.h"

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

// The constructor finds or makes the note line, so note_ is never null here. An empty text means
// that nothing was refused, which type_band relies on.
std::string CGridOptionsPage::GetNote() const { return note_->GetLabel().utf8_string(); }

// Takes the place of the layout's placeholder, or creates the grid with a size of its own when the
// layout has none. On false the pages return from their constructors at once, so nothing is bound
// to a grid that does not exist.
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
  // A control that no sizer holds yet goes in first, above the note, and takes the spare height.
  // One that already took over a placeholder's slot is left there.
  if (!control->GetContainingSizer() && GetSizer()) {
    GetSizer()->Insert(0, control, 1, wxEXPAND | wxALL, FromDIP(12));
  }
  Layout();
  return true;
}

// The wrap width is the client width less 24, the 12 on either side of a note line made above: 440
// gives 416. The floor of 200 serves a page that has no proper size yet.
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
  // No SetModified here: the model has already stored a taken rate in the manager, so nothing is
  // left for OnApply.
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
  // Unlike a currency rate, a taken edit has to mark the sheet, since the settings get the markets
  // only in OnApply.
  list_.on_edit_result = [this](bool taken) {
    ShowNote(taken ? std::string() : MarketOptionsModel::kUnitNote);
    if (taken) SetModified();
  };
  if (wxWindow* defaults = FindWindow(kDefaultsButton))
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefaults(); });
  model_.Populate();
}

// The body runs before the members are destroyed, so list_ still exists. The cast matches the one
// used to attach, so both calls pass the same listener pointer.
CMarketOptions::~CMarketOptions() {
  list_.detach(static_cast<widget::ReportCellEventListener*>(this));
}

// Changes the model only; the settings follow in OnApply. The note is cleared because a refused
// entry it spoke of is gone with the old rows.
void CMarketOptions::OnDefaults() {
  model_.RestoreDefaults(settings_.get_default_markets());
  ShowNote({});
  SetModified();
}

// Ticks do not come through on_edit_result, so they mark the sheet here. A row below 0 is no row.
void CMarketOptions::on_cell_check(int row, int column) {
  if (row >= 0 && column == MarketOptionsModel::kActive) SetModified();
}

void CMarketOptions::OnApply() { model_.Apply(settings_); }

// --- CVolumeDistributeOptions ---

CVolumeDistributeOptions::CVolumeDistributeOptions(COptionsPropShts& sheet,
                                                   CVolumeDistributeManager& manager)
    : CGridOptionsPage(sheet, "Volume Distribution", kLayout), model_(manager) {
  // Eight pickers, a session and a band colour for each of four indexes. They are placed before
  // the grid, so they work even when PlaceGrid fails.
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
  // A button the layout lacks is passed over. The handler copies the member pointer, as the table
  // is gone once the constructor returns.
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

// The note is set even when empty, which clears the one from an earlier outcome. It comes before
// the box, so it can be read while the box is open.
void CVolumeDistributeOptions::Show(const VolumeDistributeOptionsModel::Outcome& outcome) {
  ShowNote(outcome.note);
  if (!outcome.box.empty())
    kit::MessageBox(outcome.box, kit::kErrorCaption, wxOK | wxICON_ERROR, this);
}

// The choices are refreshed after the model has changed, and also after a refusal.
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

// --- road runs ---

namespace {

// The first page that casts to Page wins. The index is written only when one is found, so callers
// must test the page before using it.
template <class Page>
Page* find_page(const std::vector<COptionsPage*>& pages, std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (auto* page = dynamic_cast<Page*>(pages[i])) {
      if (index) *index = i;
      return page;
    }
  }
  return nullptr;
}

// Compares the number of records, not their contents, and is false while the grid has no control.
bool grid_shows(const widget::ReportCtrl& grid, const widget::ReportDataModel& rows) {
  const kit::ReportControl* control = grid.GetControl();
  return control && control->GetDataRecords().size() == rows.row_count();
}

// The page of that kind shown as the user clicks its tab; null when the
// sheet has none.
template <class Page>
Page* show_page(COptionsPropShts& sheet, const std::vector<COptionsPage*>& pages) {
  std::size_t index = 0;
  Page* page = find_page<Page>(pages, &index);
  // The position in pages serves as the tab's index, so pages must be in the order of the sheet's
  // tabs.
  if (page) sheet.GetBookCtrl()->SetSelection(index);
  return page;
}

bool tick_market(COptionsPropShts& sheet, const std::vector<COptionsPage*>& pages,
                 const std::string& name, bool active) {
  auto* page = show_page<CMarketOptions>(sheet, pages);
  if (!page) return false;
  const widget::ReportDataModel& rows = page->Model().Rows();
  for (std::size_t r = 0; r < rows.row_count(); ++r) {
    const widget::ReportDataModel::Row& row = rows.get_row(r);
    if (widget::cell_value_as_text(row[MarketOptionsModel::kMarket]) != name) continue;
    // ToggleCheck flips whatever is there, so a market already as wanted must be left alone:
    // asking "off" of one that is off would turn it on.
    if (std::get<bool>(row[MarketOptionsModel::kActive]) == active) return true;
    return page->List().GetControl()->ToggleCheck(static_cast<int>(r), MarketOptionsModel::kActive);
  }
  return false;
}

// The switch of that id on whichever page holds it, its page shown, clicked
// to `on` as a user clicks it.
bool click_switch(COptionsPropShts& sheet, const std::vector<COptionsPage*>& pages, int id,
                  bool on) {
  for (std::size_t index = 0; index < pages.size(); ++index) {
    auto* box = dynamic_cast<wxCheckBox*>(pages[index]->FindWindow(id));
    if (!box) continue;
    sheet.GetBookCtrl()->SetSelection(index);
    // A user could not click a disabled box either, so the step fails even if the box already has
    // the wanted value.
    if (!box->IsEnabled()) return false;
    if (box->GetValue() == on) return true;
    // SetValue sends no event, so the click is made by hand below. Without it the page's handler
    // would not run and the sheet would not be marked as modified.
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(on);
    box->GetEventHandler()->ProcessEvent(click);
    return true;
  }
  return false;
}

// The ids of the switches that are off, on every page.
void switches_off(wxWindow& window, std::string& line) {
  for (wxWindow* child : window.GetChildren()) {
    if (auto* box = dynamic_cast<wxCheckBox*>(child); box && !box->GetValue()) {
      line += (line.empty() ? "" : ", ") + std::to_string(box->GetId());
    }
    // Goes down into every child, so boxes nested in panels are found too, and line gathers the
    // ids of all levels.
    switches_off(*child, line);
  }
}

// Types into the first value cell of the currency's row, going through the grid's own editor so
// that the page's checks apply. A code without a row gives false.
bool type_band(COptionsPropShts& sheet, const std::vector<COptionsPage*>& pages,
               const std::string& code, const std::string& value) {
  auto* page = show_page<CVolumeDistributeOptions>(sheet, pages);
  if (!page) return false;
  const widget::ReportDataModel& rows = page->Model().Rows();
  kit::ReportControl& grid = *page->List().GetControl();
  for (std::size_t r = 0; r < rows.row_count(); ++r) {
    const auto& row = rows.get_row(r);
    if (widget::cell_value_as_text(row[VolumeDistributeOptionsModel::kCurrency]) != code) continue;
    const int shown = static_cast<int>(r);
    grid.SetFocusedRow(shown);
    if (!grid.EditCell(shown, VolumeDistributeOptionsModel::kValue1)) return false;
    auto* box = dynamic_cast<wxTextCtrl*>(grid.GetEditor());
    if (!box) return false;
    box->SetValue(wxString::FromUTF8(value));
    grid.CommitEdit();
    // The commit itself reports nothing here; a refusal shows as text in the page's note.
    return page->GetNote().empty();
  }
  return false;
}

}  // namespace

// For polling after the sheet opens: a single grid that lags behind its model makes the answer
// false. Pages of other kinds do not count, and an empty list is true.
bool GridPagesShown(const std::vector<COptionsPage*>& pages) {
  for (COptionsPage* page : pages) {
    if (auto* p = dynamic_cast<CCurrencyOptions*>(page); p && !grid_shows(p->List(), p->Model().Rows()))
      return false;
    if (auto* p = dynamic_cast<CMarketOptions*>(page); p && !grid_shows(p->List(), p->Model().Rows()))
      return false;
    if (auto* p = dynamic_cast<CVolumeDistributeOptions*>(page);
        p && !grid_shows(p->List(), p->Model().Rows()))
      return false;
    // The transaction groups once read (or known unread).
    if (auto* p = dynamic_cast<CPortfolioOptions*>(page);
        p && (p->Model().GetState() == PortfolioGroupsModel::State::kLoading ||
              !grid_shows(p->List(), p->Model().Rows())))
      return false;
  }
  return true;
}

// The parts start with "; " so that the result can be added to a line, as in "; markets off: none;
// bands changed: none; boxes off: 2196". The first two appear only when their page is in the
// sheet, the last in any case.
std::string DescribeGridPages(const std::vector<COptionsPage*>& pages) {
  std::string line;
  if (auto* markets = find_page<CMarketOptions>(pages)) {
    std::string off;
    for (const MarketInfo& market : markets->Model().Markets()) {
      // Only the value 1 counts as on, so any other state is listed as off. The hidden market is
      // left out.
      if (market.get_id() == MarketOptionsModel::kHiddenMarket || market.is_active() == 1) continue;
      off += (off.empty() ? "" : ", ") + market.get_short_name();
    }
    line += "; markets off: " + (off.empty() ? std::string("none") : off);
  }
  if (find_page<CVolumeDistributeOptions>(pages)) {
    const CVolumeDistributeManager& bands = CVolumeDistributeManager::instance();
    const std::deque<VolumeDistributeItem> built_in = bands.DefaultItems();
    std::string changed;
    for (const VolumeDistributeItem& item : bands.GetItems()) {
      // Whole items are compared, so an edited band and an added currency both count as changed.
      if (std::find(built_in.begin(), built_in.end(), item) != built_in.end()) continue;
      changed += (changed.empty() ? "" : ", ") + item.GetCurrency().second + " " +
                 format_number(item.Value1(), 0) + "/" + format_number(item.Value2(), 0) + "/" +
                 format_number(item.Value3(), 0);
    }
    line += "; bands changed: " + (changed.empty() ? std::string("none") : changed);
  }
  std::string off;
  for (COptionsPage* page : pages) switches_off(*page, off);
  line += "; boxes off: " + (off.empty() ? std::string("none") : off);
  return line;
}

// Takes words such as "2196=on ABC=off USD=5000": the first clicks a switch by id, the second
// ticks a market by name, the third types a band value. It stops at the first word that fails, and
// the steps before it stay done.
bool WorkGridPages(COptionsPropShts& sheet, const std::vector<COptionsPage*>& pages,
                   const std::string& text) {
  std::istringstream words(text);
  std::string word;
  bool any = false;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    // Refuses a word without "=", with no name ("=on") or with no value ("2196=").
    if (equals == std::string::npos || equals == 0 || equals + 1 == word.size()) return false;
    const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
    const bool tick = value == "off" || value == "on";
    // Six digits at most, so std::stoi cannot overflow. "1234567=on" is therefore looked up as a
    // market name.
    const bool numbered =
        name.size() <= 6 && name.find_first_not_of("0123456789") == std::string::npos;
    const bool done = tick && numbered ? click_switch(sheet, pages, std::stoi(name), value == "on")
                      : tick           ? tick_market(sheet, pages, name, value == "on")
                                       : type_band(sheet, pages, name, value);
    if (!done) return false;
    any = true;
  }
  // False for a blank text, where no step was done.
  return any;
}

}  // namespace qv2
