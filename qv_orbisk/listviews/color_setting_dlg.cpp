/*
 * Lets the user edit the shared colour table through 21 pickers laid out from one list of entries.
 * The index into `Entries()` is also the index into `pickers_`, which is how building, loading and
 * saving find the matching table entry. Pickers are filled from the table when the dialog is made
 * and after a reset; their colours go into the table when OK is pressed.
 */
#include "qv_orbisk/listviews/color_setting_dlg.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kit/wx/colour_picker.h"
#include "qv_orbisk/common/ui/theme_colors.h"

namespace qv2 {

namespace {

// The entries of the list colours end here; the chart's follow.
constexpr std::size_t kListEntries = 18;

}  // namespace

// The order of the entries is the order on the screen. The first `kListEntries` of them belong to
// the list section, so an entry added there must raise that count as well as `kEntryCount`.
// Control ids must stay unique because `Picker` returns the first match.
const std::array<CColorSettingDlg::Entry, CColorSettingDlg::kEntryCount>&
CColorSettingDlg::Entries() {
  static const std::array<Entry, kEntryCount> entries = {{
      {2174, 1, "color_text", "Text"},
      {2237, 2, "bk_color_text", "Text background"},
      {2180, 3, "bk_color_even", "Even rows"},
      {2178, 4, "bk_color_odd", "Odd rows"},
      {2181, 5, "color_price_up", "Price up"},
      {2182, 6, "color_price_down", "Price down"},
      {2179, 7, "color_price_no_change", "Price unchanged"},
      {2242, 8, "bk_color_price_up", "Price up background"},
      {2243, 9, "bk_color_price_down", "Price down background"},
      {2240, 10, "bk_color_price_no_change", "Price unchanged background"},
      {2183, 11, "color_buy_up", "Buy"},
      {2176, 12, "color_sell_down", "Sell"},
      {2244, 13, "bk_color_buy_up", "Buy background"},
      {2238, 14, "bk_color_sell_down", "Sell background"},
      {2175, 15, "bk_color_significant", "Significant trade"},
      {2177, 16, "bk_color_recently_changed", "Recently changed"},
      {2173, 17, "bk_color_volume_changed", "Volume changed"},
      {2239, 18, "bk_color_selection", "Selection"},
      {2241, 19, "bk_color_chart", "Chart background"},
      {2245, 20, "bk_color_chart_odd", "Chart odd band"},
      {2246, 21, "bk_color_chart_even", "Chart even band"},
  }};
  return entries;
}

CColorSettingDlg::CColorSettingDlg(wxWindow* parent)
    : wxDialog(parent, kResource, "Colour Settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // One grid of two caption-and-picker pairs a row, both sections in it, so
  // that the chart's pickers line up with the lists'.
  auto* grid = new wxGridBagSizer(FromDIP(4), FromDIP(12));
  int row = 0;
  // Puts a heading across the four grid columns at the current row and moves on to the next; the
  // first heading needs no gap above it.
  auto section = [&](int id, const char* text) {
    auto* label = new wxStaticText(this, id, text);
    label->SetFont(label->GetFont().Bold());
    grid->Add(label, wxGBPosition(row, 0), wxGBSpan(1, 4), wxTOP, row == 0 ? 0 : FromDIP(10));
    ++row;
  };
  section(kListLabel, "List colours");
  int column = 0;
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    // Ends a half-filled row before the second heading. With 18 list entries the rows come out
    // even: the first heading is row 0, the pairs fill rows 1 to 9, and the chart heading takes
    // row 10.
    if (i == kListEntries) {
      if (column != 0) ++row;
      column = 0;
      section(kChartLabel, "Chart colours");
    }
    const Entry& e = Entries()[i];
    grid->Add(new wxStaticText(this, wxID_ANY, e.caption), wxGBPosition(row, column),
              wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    auto* picker = new kit::ColourPicker(this, e.control,
                                         colorref_to_colour(get_theme_color(e.table_entry)),
                                         colorref_to_colour(get_default_theme_color(e.table_entry)));
    picker->SetMinSize(FromDIP(wxSize(130, -1)));
    grid->Add(picker, wxGBPosition(row, column + 1), wxDefaultSpan, wxEXPAND);
    pickers_[i] = picker;
    // A pair takes two grid columns, so `column` alternates between 0 and 2, and the row moves on
    // after the second pair.
    column = column == 0 ? 2 : 0;
    if (column == 0) ++row;
  }
  grid->AddGrowableCol(1);
  grid->AddGrowableCol(3);
  top->Add(grid, 0, wxEXPAND | wxALL, FromDIP(10));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* reset = new wxButton(this, kResetButton, "Reset to Defaults");
  buttons->Add(reset, 0);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK), 0, wxLEFT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxLEFT, FromDIP(6));
  top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizerAndFit(top);
  CentreOnParent();
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetColors(); });
  probe_ = AddRoadProbe({"color-settings", [this] { return IsShown(); },
                         [] {
                           return "colour settings: " + std::to_string(kEntryCount) +
                                  " colours of the table";
                         },
                         this});
  // This handler does not skip the event, so the dialog's standard OK handling does not run and
  // `OnOK` has to end the dialog itself.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

kit::ColourPicker* CColorSettingDlg::Picker(int control) const {
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    if (Entries()[i].control == control) return pickers_[i];
  }
  return nullptr;
}

void CColorSettingDlg::LoadPickers() {
  for (std::size_t i = 0; i < kEntryCount; ++i)
    pickers_[i]->SetColour(colorref_to_colour(get_theme_color(Entries()[i].table_entry)));
}

void CColorSettingDlg::OnOK() {
  // `get_theme_color` gives a reference to the table's entry, so the assignment changes the table
  // itself.
  for (std::size_t i = 0; i < kEntryCount; ++i)
    get_theme_color(Entries()[i].table_entry) = colour_to_colorref(pickers_[i]->GetColour());
  EndModal(wxID_OK);
}

void CColorSettingDlg::OnResetColors() {
  // The table must be reset first, because the pickers are read back from it.
  reset_theme_colors();
  LoadPickers();
}

}  // namespace qv2
