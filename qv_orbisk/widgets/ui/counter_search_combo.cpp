#include "qv_orbisk/widgets/ui/counter_search_combo.h"

#include <wx/menu.h>

#include "kit/wx/report_control.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {

CCounterSearchCombo::CCounterSearchCombo() = default;

CCounterSearchCombo::~CCounterSearchCombo() {
  // The drop-down's grid is the popup list's window, and the list goes
  // before the combo's base: the grid goes first.
  popup_.SetNoticeHandler({});
  DestroyDropDown();
}

bool CCounterSearchCombo::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style) {
  auto make_grid = [this](wxWindow* drop_down) -> kit::ReportControl* {
    if (!popup_.Create(drop_down, wxID_ANY)) return nullptr;
    if (!popup_.Init()) return nullptr;
    return popup_.GetControl();
  };
  if (!kit::GridComboCtrl::Create(parent, id, pos, size, style, make_grid, kPopupWidth))
    return false;
  SetOwnerWindow(parent);
  if (kit::ReportControl* grid = popup_.GetControl()) {
    grid->SetHideSelectionWhenUnfocused(false);
    grid->SetMultipleSelection(false);
    SetFont(grid->GetGridFont());
  }
  popup_.SetNoticeHandler([this](int notice) {
    if (notice == CPopupReportCtrl::kClickNotice) CallAfter(&CCounterSearchCombo::OnChoose);
  });
  hooks().text_changed = [this](const std::string& text) { OnTextChanged(text); };
  hooks().choose = [this] { OnChoose(); };
  hooks().moved = [this](int) { OnMoved(); };
  hooks().opened = [this] { OnOpened(); };
  hooks().focus_lost = [this] { OnFocusLost(); };
  return true;
}

void CCounterSearchCombo::ShowText(const std::string& text) {
  // Setting the text the box holds would move the caret under the user's
  // typing.
  if (GetText() != text) SetText(text);
  popup_.SelectShortName(text);
}

void CCounterSearchCombo::OnTextChanged(const std::string& text) {
  if (text.empty()) {
    Close();
    SetText("");
    popup_.SetFilterText("");
    return;
  }
  Open();
  popup_.SetFilterText(text);
}

void CCounterSearchCombo::OnOpened() {
  const std::string text = GetText();
  if (text.empty()) return;
  ShowText(text);
  CaretToEnd();
}

void CCounterSearchCombo::OnMoved() {
  popup_.ApplyPendingChanges();
  SetText(popup_.GetFocusedShortName());
  SelectAllText();
}

void CCounterSearchCombo::OnChoose() {
  // What the user sees is what is chosen: queued rows are shown first.
  popup_.ApplyPendingChanges();
  const std::string text = GetText();
  if (!IsOpen()) {
    // With the drop-down closed, whatever row it last pointed at is not on
    // screen: only an instrument of exactly the typed short name is chosen.
    if (popup_.GetControl()) popup_.GetControl()->ClearSelection();
    popup_.SetFilterText("");
    popup_.ApplyPendingChanges();
    if (!text.empty()) popup_.SelectShortName(text);
  }
  const std::string name = popup_.GetFocusedShortName();
  const std::string code = popup_.GetFocusedCode();
  Close();
  popup_.SetFilterText("");
  if (name.empty() || code.empty()) return;
  SetText(name);
  SelectAllText();
  SendChoice(kChoiceKind, code);
}

void CCounterSearchCombo::OnFocusLost() {
  Close();
  popup_.SetFilterText("");
}

namespace {
constexpr const char* kAllCaption = "All";
}  // namespace

std::vector<SearchMarketEntry> SearchMarketMenu(const std::string& caption) {
  std::vector<SearchMarketEntry> entries = {
      {SearchMarketEntry::kAll, kAllCaption, caption == kAllCaption}, {}};
  for (const MarketInfo& market : MarketSettings::instance().get_active_markets()) {
    if (!UserPrivileges::GetMarketDataBit(market.get_id())) continue;
    const std::string name = market.get_short_name();
    entries.push_back({SearchMarketEntry::kFirstMarket + market.get_id(), name, name == caption});
  }
  return entries;
}

std::optional<SearchMarketChoice> SearchMarketOf(int id) {
  if (id == SearchMarketEntry::kAll) return SearchMarketChoice{id, kAllCaption, CPopupReportCtrl::kAllMarkets};
  const int market = id - SearchMarketEntry::kFirstMarket;
  if (market < 0 || market > CPopupReportCtrl::kAllMarkets) return std::nullopt;
  return SearchMarketChoice{id, MarketSettings::instance().find_market(market).get_short_name(),
                            market};
}

std::optional<SearchMarketChoice> TrackSearchMarketMenu(const std::string& caption,
                                                       const SearchMarketTracker& track) {
  // The toolkit takes menu ids below 0x7fff only: the entries are numbered
  // in the menu, and the choice is turned back into its entry.
  constexpr int kFirstItem = wxID_HIGHEST + 1;
  const std::vector<SearchMarketEntry> entries = SearchMarketMenu(caption);
  wxMenu menu;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == 0) {
      menu.AppendSeparator();
      continue;
    }
    // A market's short name is no mnemonic.
    wxString text = wxString::FromUTF8(entries[i].caption);
    text.Replace("&", "&&");
    menu.AppendCheckItem(kFirstItem + static_cast<int>(i), text)->Check(entries[i].checked);
  }
  const int chosen = track(menu);
  const int item = chosen == wxID_NONE ? -1 : chosen - kFirstItem;
  if (item < 0 || item >= static_cast<int>(entries.size())) return std::nullopt;
  return SearchMarketOf(entries[item].id);
}

}  // namespace qv2
