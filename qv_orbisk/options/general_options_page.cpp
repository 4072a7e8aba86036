/*
 * Two tables tie control ids to getters and setters of the user options, and the page walks them
 * to fill its controls and to store them again. The constructor reads the options into the
 * controls and marks the sheet modified when the user changes one. CanApply checks the number
 * entries without storing anything; OnApply then reads the same windows again and writes them
 * through the setters. No copy of the values is kept in between, so the controls themselves hold
 * the pending edit.
 */
#include "qv_orbisk/options/general_options_page.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/session/market_ticker_listeners.h"
#include "qv_orbisk/session/user_options.h"

namespace qv2 {
namespace {

// The getter gives a bool but the setter takes an int, so OnApply passes 1 or 0.
struct Switch {
  int id;
  bool (OptionManagerImpl::*get)() const;
  void (OptionManagerImpl::*set)(int);
};

// The constructor and OnApply both walk this table, so a further check box needs only a row here
// and its control in the layout. A row whose id the layout lacks is skipped in both places.
constexpr Switch kSwitches[] = {
    {2196, &OptionManagerImpl::IsShowTSSeparately, &OptionManagerImpl::SetShowTSSeparately},
    {COptionsGeneral::kAppDataFolder, &OptionManagerImpl::IsEnableAppDataFolder,
     &OptionManagerImpl::SetEnableAppDataFolder},
    {2199, &OptionManagerImpl::IsEnableTSSummaryBar, &OptionManagerImpl::SetEnableTSSummaryBar},
    {2200, &OptionManagerImpl::IsEnableTSStatisticBar, &OptionManagerImpl::SetEnableTSStatisticBar},
    {2198, &OptionManagerImpl::IsEnableTSBkgndCol, &OptionManagerImpl::SetEnableTSBkgndCol},
    {2214, &OptionManagerImpl::IsEnableMarketDepthSummaryBar,
     &OptionManagerImpl::SetEnableMarketDepthSummaryBar},
    {2203, &OptionManagerImpl::IsEnableMarketDepthStatisticBar,
     &OptionManagerImpl::SetEnableMarketDepthStatisticBar},
    {2255, &OptionManagerImpl::IsEnableMarketDepthTradeStatisticBar,
     &OptionManagerImpl::SetEnableMarketDepthTradeStatisticBar},
    {1334, &OptionManagerImpl::IsEnableMarketDepthQueueMovement,
     &OptionManagerImpl::SetEnableMarketDepthQueueMovement},
    {2209, &OptionManagerImpl::IsEnableMarktDepthCompactMode,
     &OptionManagerImpl::SetEnableMarktDepthCompactMode},
    {2201, &OptionManagerImpl::IsEnableMarktDepthBkgndCol,
     &OptionManagerImpl::SetEnableMarktDepthBkgndCol},
    {2202, &OptionManagerImpl::IsEnableTemplateSync, &OptionManagerImpl::SetEnableTemplateSync},
    {1335, &OptionManagerImpl::IsShowAllQuotemovement, &OptionManagerImpl::SetShowAllQuotemovement},
};

struct Number {
  int id;
  const char* name;
  // Used for showing only: 50000 with 0 decimals reads "50,000" and 100 with 1 decimal reads
  // "100.0".
  int decimals;
  double (OptionManagerImpl::*get)() const;
  void (OptionManagerImpl::*set)(double);
};

// CanApply checks the rows in this order, so with two bad entries the message names the earlier
// row.
constexpr Number kNumbers[] = {
    {COptionsGeneral::kSignificantValue, "Significant Value", 0,
     &OptionManagerImpl::GetSignificantValue, &OptionManagerImpl::SetSignificantValue},
    {COptionsGeneral::kSignificantVolume, "Significant Volume", 1,
     &OptionManagerImpl::GetSignificantVolume, &OptionManagerImpl::SetSignificantVolume},
    {COptionsGeneral::kSignificantPrice, "Significant Price", 3,
     &OptionManagerImpl::GetSignificantPrice, &OptionManagerImpl::SetSignificantPrice},
    {COptionsGeneral::kSignificantMaxPrice, "Significant Max Price", 3,
     &OptionManagerImpl::GetSignificantMaxPrice, &OptionManagerImpl::SetSignificantMaxPrice},
};

// The whole entry as a number (grouping commas allowed), nothing after it.
bool read_number(const wxString& entry, double& out) {
  const std::string text = entry.Strip(wxString::both).utf8_string();
  if (text.empty()) return false;
  for (const char c : text) {
    // parse_number takes a leading number and ignores what follows, so "12abc" would pass as 12
    // without this test. It also keeps out "1e5" and "inf".
    if (!(c >= '0' && c <= '9') && c != '.' && c != ',' && c != '-' && c != '+') return false;
  }
  return parse_number(text, out);
}

}  // namespace

COptionsGeneral::COptionsGeneral(COptionsPropShts& sheet) : COptionsPage(sheet, "General", kLayout) {
  const OptionManagerImpl& options = OptionManagerImpl::instance();
  for (const Switch& s : kSwitches) {
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(s.id));
    if (!box) continue;
    box->SetValue((options.*s.get)());
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      e.Skip();
      SetModified();
    });
  }
  // OnApply stores this box even while it is disabled, which writes back the value loaded here.
  if (wxWindow* folder = FindWindow(kAppDataFolder)) folder->Enable(options.IsRuntimeFlag());
  for (const Number& n : kNumbers) {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(n.id));
    if (!edit) continue;
    // ChangeValue sends no wxEVT_TEXT, so filling the field is not taken for a user's edit.
    edit->ChangeValue(wxString::FromUTF8(format_number((options.*n.get)(), n.decimals)));
    edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
      e.Skip();
      SetModified();
    });
  }
  if (auto* depth = dynamic_cast<wxChoice*>(FindWindow(kDepthLevels))) {
    // A stored value that is none of the choices selects none, and is kept.
    depth->SetSelection(depth->FindString(std::to_string(options.GetDefaultMarketDepthLevels())));
    depth->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      e.Skip();
      SetModified();
    });
  }
}

bool COptionsGeneral::CanApply() {
  for (const Number& n : kNumbers) {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(n.id));
    double value = 0;
    // A field the layout lacks cannot be wrong; OnApply passes over it by the same test.
    if (!edit || read_number(edit->GetValue(), value)) continue;
    kit::MessageBox(std::string("Please enter a number for ") + n.name + ".", kit::kWarningCaption,
                    wxOK | wxICON_WARNING, this);
    edit->SetFocus();
    return false;
  }
  return true;
}

void COptionsGeneral::OnApply() {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  for (const Switch& s : kSwitches) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(s.id))) (options.*s.set)(box->GetValue() ? 1 : 0);
  }
  // One flag for all rows, so two changed numbers still lead to a single notice. It is sent after
  // the setters have run, when listeners can read the new values.
  bool significant_changed = false;
  for (const Number& n : kNumbers) {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(n.id));
    double value = 0;
    if (!edit || !read_number(edit->GetValue(), value)) continue;
    // Compared before the setter runs, as afterwards the difference would be zero. A stored 50000
    // against "75,000" differs by 25000 and sets the flag; an untouched "50,000" does not.
    if (!is_zero(value - (options.*n.get)())) significant_changed = true;
    (options.*n.set)(value);
  }
  if (auto* depth = dynamic_cast<wxChoice*>(FindWindow(kDepthLevels))) {
    const int chosen = depth->GetSelection();
    // With nothing selected the stored depth stays: a 12 that the choices lack is not overwritten.
    if (chosen != wxNOT_FOUND) {
      unsigned long levels = 0;
      if (depth->GetString(static_cast<unsigned>(chosen)).ToULong(&levels))
        options.SetDefaultMarketDepthLevels(static_cast<unsigned>(levels));
    }
  }
  // The lists mark significant trades afresh.
  if (significant_changed) MarketTickerInstance::instance().NotifyChanged();
}

}  // namespace qv2
