#include "qv_orbisk/options/chart_options_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "kit/wx/colour_picker.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {

namespace {

// A theme's colour member and the picker that shows it.
struct ColourRow {
  int id;
  ArgbColor ChartTheme::*member;
};
constexpr ColourRow kColours[] = {
    {CChartOptions::kBackground, &ChartTheme::BackgroundColor},
    {CChartOptions::kAxis, &ChartTheme::AxisColor},
    {CChartOptions::kGrid, &ChartTheme::GridColor},
    {CChartOptions::kCrosshair, &ChartTheme::CrosshairColor},
    {CChartOptions::kLabel, &ChartTheme::LabelColor},
};

// A theme's switch and its check box.
struct SwitchRow {
  int id;
  int ChartTheme::*member;
};
constexpr SwitchRow kThemeSwitches[] = {
    {CChartOptions::kHideLabel, &ChartTheme::HideLabel},
    {CChartOptions::kHideValue, &ChartTheme::HideValue},
    {CChartOptions::kTruncate, &ChartTheme::TrucLableValue},
};

// The user's switches of this page and their check boxes.
struct OptionRow {
  int id;
  bool (OptionManagerImpl::*get)() const;
  void (OptionManagerImpl::*set)(int);
};
constexpr OptionRow kOptions[] = {
    {CChartOptions::kPromptTimer, &OptionManagerImpl::IsEnableChartPromptTimer,
     &OptionManagerImpl::SetEnableChartPromptTimer},
    {CChartOptions::kMergePreTrade, &OptionManagerImpl::IsMergePreTradeTiming,
     &OptionManagerImpl::SetMergePreTradeTiming},
    {CChartOptions::kMarriedDeal, &OptionManagerImpl::IsEnableMarriedDealDynamicChart,
     &OptionManagerImpl::SetEnableMarriedDealDynamicChart},
    {CChartOptions::kResetView, &OptionManagerImpl::IsEnableResetChartView,
     &OptionManagerImpl::SetEnableResetChartView},
    {CChartOptions::kIndicatorHighlight, &OptionManagerImpl::IsEnableIndicatorHighlight,
     &OptionManagerImpl::SetEnableIndicatorHighlight},
    {CChartOptions::kSyncCrosshair, &OptionManagerImpl::IsEnableSyncCrosshair,
     &OptionManagerImpl::SetEnableSyncCrosshair},
};

// Themes keep 0xAARRGGBB; the pickers show plain colours.
wxColour shown(ArgbColor argb) { return colorref_to_colour(argb_to_rgb(argb)); }
ArgbColor read(const kit::ColourPicker& picker) {
  return rgb_to_argb(colour_to_colorref(picker.GetColour()));
}

}  // namespace

CChartOptions::CChartOptions(COptionsPropShts& sheet) : COptionsPage(sheet, "Chart", kLayout) {
  const OptionManagerImpl& options = OptionManagerImpl::instance();
  for (const ColourRow& c : kColours) {
    if (kit::ColourPicker* picker = PlaceColourPicker(c.id, *wxBLACK, *wxBLACK)) {
      picker->on_changed = [this](const wxColour&) {
        StoreSelectedTheme();
        SetModified();
      };
    }
  }
  for (const SwitchRow& s : kThemeSwitches) {
    if (wxWindow* box = FindWindow(s.id)) {
      box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        StoreSelectedTheme();
        SetModified();
      });
    }
  }
  for (const OptionRow& o : kOptions) Check(o.id, (options.*o.get)());
  studies_ = options.GetChartStudiesOption();
  index_ = options.GetMktSummaryIndexOption();
  for (int i = 0; i < 3; ++i) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(kStudies[i]))) {
      radio->SetValue(studies_ == i);
      radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
        studies_ = i;
        UpdateStudiesEnabling();
        SetModified();
      });
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(kIndex[i]))) {
      radio->SetValue(index_ == i);
      // The index choice also shows the theme as the page now holds it.
      radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
        index_ = i;
        StoreSelectedTheme();
        SetModified();
      });
    }
  }
  // A stored choice no button stands for selects none of them.
  if (index_ < 0 || index_ > 2) {
    if (auto* none = dynamic_cast<wxRadioButton*>(FindWindow(kNoIndex))) none->SetValue(true);
  }
  if (wxWindow* none = FindWindow(kNoIndex)) none->Hide();
  if (auto* seconds = dynamic_cast<wxTextCtrl*>(FindWindow(kPromptSeconds)))
    seconds->ChangeValue(std::to_string(options.GetChartPromptTimer()));
  if (wxWindow* timer = FindWindow(kPromptTimer)) {
    timer->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      UpdateStudiesEnabling();
      SetModified();
    });
  }
  list_ = dynamic_cast<wxListBox*>(FindWindow(kThemeList));
  if (list_) list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnThemeSelChange(); });
  if (wxWindow* font = FindWindow(kFontButton))
    font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseFont(); });
  if (wxWindow* reset = FindWindow(kResetButton))
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetTheme(); });
  FillThemeList();

  const UserPrivileges& rights = UserPrivileges::instance();
  const bool scripts = rights.HasCustomScriptPrivilege();
  for (const int id : kStudies) {
    if (wxWindow* radio = FindWindow(id)) radio->Enable(scripts);
  }
  UpdateStudiesEnabling();
  // The third index is market 8's.
  if (wxWindow* jci = FindWindow(kIndex[2])) jci->Show(rights.CanAccessMarket(8));
}

bool CChartOptions::Checked(int id) const {
  const auto* box = dynamic_cast<const wxCheckBox*>(FindWindow(id));
  return box && box->GetValue();
}

void CChartOptions::Check(int id, bool on) {
  if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(id))) box->SetValue(on);
}

void CChartOptions::UpdateStudiesEnabling() {
  const bool scripts = UserPrivileges::instance().HasCustomScriptPrivilege();
  const bool asks = scripts && studies_ == 0;
  if (wxWindow* timer = FindWindow(kPromptTimer)) timer->Enable(asks);
  if (wxWindow* seconds = FindWindow(kPromptSeconds)) seconds->Enable(asks && Checked(kPromptTimer));
}

void CChartOptions::FillThemeList() {
  if (!list_) return;
  list_->Clear();
  ChartThemeDatabase& database = ChartThemeDatabase::instance();
  const std::vector<std::string> names = database.GetThemeNames();
  for (const std::string& name : names) {
    list_->Append(wxString::FromUTF8(name));
    auto built_in = std::make_shared<ChartTheme>();
    built_in->InitFromName(name);
    defaults_[name] = built_in;
    loaded_[name] = database.load_chart_theme(name);
    unsaved_[name] = !database.HasSavedTheme(name);
  }
  if (names.empty()) return;
  list_->SetSelection(0);
  ShowTheme(*loaded_[names.front()]);
  ShowDefaultColors(*defaults_[names.front()]);
}

std::string CChartOptions::GetSelectedThemeName() const {
  if (!list_ || list_->GetSelection() == wxNOT_FOUND) return {};
  return list_->GetStringSelection().utf8_string();
}

std::shared_ptr<ChartTheme> CChartOptions::LoadedTheme(const std::string& name) const {
  const auto it = loaded_.find(name);
  return it == loaded_.end() ? nullptr : it->second;
}

std::shared_ptr<ChartTheme> CChartOptions::ChangedTheme(const std::string& name) const {
  const auto it = changed_.find(name);
  return it == changed_.end() ? nullptr : it->second;
}

void CChartOptions::ShowTheme(const ChartTheme& theme) {
  for (const ColourRow& c : kColours) {
    if (auto* picker = dynamic_cast<kit::ColourPicker*>(FindWindow(c.id)))
      picker->SetColour(shown(theme.*c.member));
  }
  for (const SwitchRow& s : kThemeSwitches) Check(s.id, theme.*s.member == 1);
  font_ = theme.GetLogFont();
}

void CChartOptions::ShowDefaultColors(const ChartTheme& theme) {
  for (const ColourRow& c : kColours) {
    if (auto* picker = dynamic_cast<kit::ColourPicker*>(FindWindow(c.id)))
      picker->SetDefaultColour(shown(theme.*c.member));
  }
}

void CChartOptions::ReadThemeFromControls(ChartTheme& theme) const {
  for (const ColourRow& c : kColours) {
    if (const auto* picker = dynamic_cast<const kit::ColourPicker*>(FindWindow(c.id)))
      theme.*c.member = read(*picker);
  }
  for (const SwitchRow& s : kThemeSwitches) theme.*s.member = Checked(s.id) ? 1 : 0;
  theme.SetLogFont(font_);
}

void CChartOptions::OnThemeSelChange() {
  const std::string name = GetSelectedThemeName();
  std::shared_ptr<ChartTheme> theme = ChangedTheme(name);
  if (!theme) theme = LoadedTheme(name);
  if (!theme) return;
  ShowTheme(*theme);
  if (const auto it = defaults_.find(name); it != defaults_.end()) ShowDefaultColors(*it->second);
}

void CChartOptions::StoreSelectedTheme() {
  const std::string name = GetSelectedThemeName();
  const std::shared_ptr<ChartTheme> loaded = LoadedTheme(name);
  if (!loaded) return;
  // Each store starts from the theme as loaded: the copy is the loaded theme
  // with the page's values, whatever was stored before.
  auto copy = std::make_shared<ChartTheme>(*loaded);
  ReadThemeFromControls(*copy);
  changed_[name] = copy;
  ChartThemeDatabase::instance().SaveTheme(name, copy);
}

void CChartOptions::OnResetTheme() {
  const std::string name = GetSelectedThemeName();
  const std::shared_ptr<ChartTheme> loaded = LoadedTheme(name);
  if (!loaded) return;
  // The reference theme's colours; the font and switches stay as loaded.
  auto copy = std::make_shared<ChartTheme>(*loaded);
  copy->InitFromName(copy->RefThemeName);
  ShowTheme(*copy);
  changed_[name] = copy;
  ChartThemeDatabase::instance().SaveTheme(name, copy);
  SetModified();
}

void CChartOptions::OnChooseFont() {
  CAutoFont font(font_);
  if (!font.ChooseFont(nullptr, this)) return;
  font_ = font.GetLogFont();
  StoreSelectedTheme();
  SetModified();
}

void CChartOptions::OnApply() {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  options.SetChartStudiesOption(studies_);
  options.SetMktSummaryIndexOption(index_);
  long seconds = options.GetChartPromptTimer();
  if (const auto* edit = dynamic_cast<const wxTextCtrl*>(FindWindow(kPromptSeconds))) {
    long typed = 0;
    if (edit->GetValue().Strip(wxString::both).ToLong(&typed)) seconds = typed;
  }
  options.SetChartPromptTimer(static_cast<int>(seconds));
  for (const OptionRow& o : kOptions) {
    if (o.id == kPromptTimer) (options.*o.set)(Checked(o.id) ? 1 : 0);
  }
  options.SetEnableIndexDynamicChart(options.IsAlwaysTrue() ? 1 : 0);
  for (const OptionRow& o : kOptions) {
    if (o.id != kPromptTimer) (options.*o.set)(Checked(o.id) ? 1 : 0);
  }
}

void CChartOptions::OnCancel() {
  ChartThemeDatabase& database = ChartThemeDatabase::instance();
  for (const auto& [name, copy] : changed_) {
    // A theme the store did not hold goes again, rather than staying saved
    // with the built-in values it was loaded with.
    if (unsaved_[name]) {
      database.RemoveTheme(name);
    } else if (const std::shared_ptr<ChartTheme> loaded = LoadedTheme(name)) {
      database.SaveTheme(name, loaded);
    }
  }
  changed_.clear();
}

}  // namespace qv2
