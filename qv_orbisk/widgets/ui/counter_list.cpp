/*
 * Keeps a searchable list of counters: the scope, which is one market, all of them, a watchlist or
 * a channel, supplies the candidates, and the text in the search box selects among them. A change
 * of candidates or text ends in OnSearchTextChanged, which fills model_; the report listens to the
 * model and shows the rows, and the code column is fitted last. Scope names and opened counters go
 * out to the attached listeners. Watchlists, channels and the row menu come from hooks, each
 * tested before it is called.
 */
#include "qv_orbisk/widgets/ui/counter_list.h"

#include <algorithm>

#include <wx/dcclient.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace widget {
namespace {

data_module::InstrumentEngine& engine() { return CDataMediator::instance().instrument_engine(); }

SubjectSourceImpl<data_module::InstrumentListener>& store_listeners() {
  return static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(engine());
}

std::vector<CCounterList::Candidate> CandidatesOfMarket(int market) {
  std::vector<CCounterList::Candidate> candidates;
  for (const data_module::InstrumentEntry& e : engine().get_instruments_of_market(market))
    candidates.push_back({e.short_name, e.code, e.full_name});
  return candidates;
}

}  // namespace

// One set for the whole program, made on the first call; callers get a reference, so a hook set
// here applies to each list.
CounterListHooks& GetCounterListHooks() {
  static CounterListHooks hooks;
  return hooks;
}

CCounterList::CCounterList() = default;

// The channel goes first, so that it is not left following a list that is being taken down. The
// store is asked to detach only while listening_ holds, since it drops its listeners by itself
// once loading is complete.
CCounterList::~CCounterList() {
  channel_.reset();
  if (listening_) store_listeners().detach(this);
  model_.remove_listener(&report_);
}

bool CCounterList::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                          long style) {
  if (!wxWindow::Create(parent, id, pos, size, style | wxCLIP_CHILDREN)) return false;
  // Turns pixels at 96 dpi into points: 14 * 72 / 96 gives 10 in whole numbers.
  font_ = wxFont(wxFontInfo(FromDIP(14) * 72 / 96).FaceName("Arial"));
  if (!report_.Create(this, wxID_ANY)) return false;
  search_ = new wxTextCtrl(this, kSearchBox, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_PROCESS_ENTER);
  search_->SetFont(font_);
  button_ = new wxButton(this, kScopeButton, "Selection");
  button_->SetFont(font_);
  report_.SetKeepSelection(true);
  struct Column {
    Cell cell;
    const char* caption;
    int width;
    bool auto_size, sortable, visible, in_menu;
  };
  // Results In starts hidden and is kept out of the menu; it carries the heading by which
  // OnSearchTextChanged groups.
  static const Column kColumns[] = {{kCode, "Code", 20, true, true, true, true},
                                    {kShortName, "ShortName", 40, true, true, true, true},
                                    {kResultsIn, "Results In", 0, false, false, false, false}};
  for (const Column& c : kColumns) {
    report_.AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), c.cell, c.caption, c.width,
                                   c.auto_size, -1, c.sortable, c.visible, c.in_menu),
                      kAlignLeft, false);
  }
  if (kit::ReportControl* control = report_.GetControl()) {
    control->SetFitIntoView(true);
    // The shares the columns start with (each at least its caption).
    code_share_ = control->FindColumn(kCode)->width;
    name_share_ = control->FindColumn(kShortName)->width;
  }
  report_.SubjectSourceImpl<ReportCellEventListener>::attach(this);
  // The report has to be on the model before SetScopeMarket below fills it, or it would not hear
  // of the first rows.
  model_.add_listener(&report_);
  store_listeners().attach(this);
  listening_ = true;

  search_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnSearchTextChanged(); });
  // Enter and the up and down arrows end here. Other keys are skipped on to the text box, without
  // which nothing could be typed.
  search_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        // The first result: the best match.
        on_row_enter(0);
        return;
      case WXK_UP:
      case WXK_DOWN:
        if (kit::ReportControl* control = report_.GetControl()) control->GetBody()->SetFocus();
        return;
      default:
        event.Skip();
    }
  });
  button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnScopeButton(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    // The order counts: FitCodeColumn measures the grid that PlaceChildren has just resized.
    PlaceChildren();
    FitCodeColumn();
  });
  SetScopeMarket(kAllMarkets);
  PlaceChildren();
  return true;
}

void CCounterList::PlaceChildren() {
  if (!search_ || !button_ || !report_.GetControl()) return;
  const wxSize client = GetClientSize();
  // The caption in the list's font and the button's margins.
  const wxSize text = button_->GetTextExtent(button_->GetLabel());
  const int bar = std::max(search_->GetBestSize().y, text.y + FromDIP(6));
  // With a caption 60 wide at normal scaling the button takes 60 + 1 + 10 + 16 = 87, and a client
  // width of 300 leaves 213 for the search box.
  const int bw = text.x + FromDIP(1) + FromDIP(10) + FromDIP(16);
  search_->SetSize(0, 0, std::max(0, client.x - bw), bar);
  button_->SetSize(std::max(0, client.x - bw), 0, bw, bar);
  report_.GetControl()->SetSize(0, bar, client.x, std::max(0, client.y - bar));
}

void CCounterList::NotifySelectionChanged(const std::string& name) {
  for_each([&](CounterListListener* listener) { listener->on_selection_changed(name); });
}

// A listener that comes late is told the present scope at once instead of waiting for the next
// change.
void CCounterList::on_attached(CounterListListener* listener) {
  listener->on_selection_changed(scope_name_);
}

// The name is set before the candidates because the search copies it into the Results In cell of
// each row. Listeners hear of the scope before the rows change.
void CCounterList::SetScopeMarket(int market) {
  scope_market_ = market;
  scope_name_ = market == kAllMarkets ? std::string(kAllCounters)
                                      : MarketSettings::instance().find_market(market).get_short_name();
  NotifySelectionChanged(scope_name_);
  SetCandidates(CandidatesOfMarket(market));
}

// scope_market_ keeps the market chosen before, and on_instruments_loaded compares with it to
// leave the channel again. The channel's own candidates arrive through OnChannelContentsChanged.
void CCounterList::SetChannelScope(const std::string& caption) {
  scope_name_ = caption;
  NotifySelectionChanged(caption);
  SetSearchText("");
}

void CCounterList::OnChannelContentsChanged(const std::vector<std::string>& codes) {
  std::vector<Candidate> candidates;
  candidates.reserve(codes.size());
  for (const std::string& code : codes) {
    // A code the store does not know is a candidate too, without names.
    const Instrument instrument = engine().get_instrument(code);
    const bool known = engine().has_instrument(code);
    candidates.push_back({known ? instrument.short_name : std::string(), code,
                          known ? instrument.full_name : std::string()});
  }
  SetCandidates(std::move(candidates));
}

void CCounterList::OnChannelCaptionChanged(const std::string& caption) {
  NotifySelectionChanged(caption);
}

// Both conditions can hold in one call: with all markets as the scope, the kAllMarkets message
// ends the listening and also refills the list.
void CCounterList::on_instruments_loaded(int market) {
  // The store forgets its listeners once every market is in.
  if (market == kAllMarkets) listening_ = false;
  if (market == scope_market_) {
    // A market's list came again: its instruments are the scope once more,
    // also while a channel was.
    channel_.reset();
    SetScopeMarket(scope_market_);
  }
}

void CCounterList::SetCandidates(std::vector<Candidate> candidates) {
  candidates_ = std::move(candidates);
  OnSearchTextChanged();
}

void CCounterList::SetSearchText(const std::string& text) {
  if (search_) search_->SetValue(wxString::FromUTF8(text));  // tells OnSearchTextChanged
}

std::string CCounterList::GetSearchText() const {
  return search_ ? search_->GetValue().utf8_string() : std::string();
}

// Short name and code are matched, the full name is not. Search gives back positions in the order
// of Add, which are positions in candidates as well. The cells of a row have to stand in the order
// of Cell.
std::vector<ReportDataModel::Row> CCounterList::SearchCandidates(
    const std::vector<Candidate>& candidates, const std::string& text,
    const std::string& results_in) {
  InstrumentMatcher matcher(2);
  matcher.Reserve(candidates.size());
  for (const Candidate& c : candidates) matcher.Add({c.short_name, c.code});
  std::vector<std::uint32_t> order;
  matcher.Search(text, order);
  std::vector<ReportDataModel::Row> rows;
  rows.reserve(order.size());
  for (std::uint32_t i : order)
    rows.push_back({candidates[i].code, candidates[i].short_name, results_in});
  return rows;
}

// When the scope yields no row, the same text is searched in all markets and the rows are grouped
// by Results In; a later match inside the scope removes the grouping. So a counter of another
// market is found without changing the scope.
void CCounterList::OnSearchTextChanged() {
  const std::string text = GetSearchText();
  std::vector<ReportDataModel::Row> rows = SearchCandidates(candidates_, text, scope_name_);
  kit::ReportControl* control = report_.GetControl();
  std::vector<int> groups;
  if (rows.empty()) {
    // Nothing in the scope: every market, under the heading "All Counters".
    rows = SearchCandidates(CandidatesOfMarket(kAllMarkets), text, kAllCounters);
    groups = {kResultsIn};
  }
  if (control && control->GetGroupOrder() != groups) control->SetGroupOrder(groups);
  model_.set_rows(rows.begin(), rows.end(), false);
  // Shown at once, and regrouped even when the rows are the same ones.
  if (control) {
    if (report_.GetQueuedChangeCount() > 0) report_.OnApplyDataChanges();
    report_.Populate();
  }
  FitCodeColumn();
}

void CCounterList::FitCodeColumn() {
  kit::ReportControl* control = report_.GetControl();
  if (!control) return;
  const int room = control->ToDIP(control->GetBody()->GetClientSize().x);
  // The longest codes by their length; only those few are measured.
  std::vector<std::string> longest;
  for (std::size_t i = 0; i < model_.row_count(); ++i) {
    std::string code = cell_value_as_text(model_.get_row(i)[kCode]);
    // Holds at most four codes, longest first. With lengths 6, 6, 5 and 4, a new code of 5 pushes
    // out the 4, while another of 4 is passed over.
    if (longest.size() < 4 || code.size() > longest.back().size()) {
      longest.push_back(std::move(code));
      std::sort(longest.begin(), longest.end(),
                [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
      if (longest.size() > 4) longest.pop_back();
    }
  }
  wxClientDC dc(control->GetBody());
  dc.SetFont(control->GetGridFont());
  int widest = 0;
  for (const std::string& code : longest)
    widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(code)).x);
  // A cell's indents on both sides, and a little air.
  const int needed = control->ToDIP(widest) + 12;
  // The columns keep their starting shares unless a code would be cut; the
  // names then take the rest.
  int code = code_share_;
  int name = name_share_;
  // Asks, multiplied out, whether the code's share of the room is too small. With shares 20 and 40
  // and room 300 the code has 100: needing 90 changes nothing, needing 130 gives 130 and 170, and
  // needing 250 is held to 180 with 120 for the name.
  if (room > 0 && needed * (code_share_ + name_share_) > room * code_share_) {
    // The names keep two fifths, so that a very long code (an index's)
    // does not push them out of view.
    code = std::min(needed, room * 3 / 5);
    name = std::max(room - code, code_share_);
  }
  if (control->FindColumn(kCode)->width != code || control->FindColumn(kShortName)->width != name) {
    control->SetColumnWidth(kCode, code);
    control->SetColumnWidth(kShortName, name);
  }
}

// A row that does not exist, such as row 0 when Enter is pressed on an empty list, gives an empty
// code, which the callers take as nothing to do.
std::string CCounterList::CodeOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return {};
  return cell_value_as_text(model_.get_row(static_cast<std::size_t>(row))[kCode]);
}

// A counter opens only with access to its market; for SI and MY the MD bit is enough as well.
void CCounterList::OpenCounter(const std::string& code) {
  if (code.empty()) return;
  const int market = static_cast<int>(qv::market_of_instrument(code));
  const UserPrivileges& rights = UserPrivileges::instance();
  if (!rights.CanAccessMarket(market) &&
      !((market == qv::SI || market == qv::MY) && rights.HasMarketBit0(qv::MD)))
    return;
  for_each([&](CounterListListener* listener) { listener->on_counter_selected(code); });
}

void CCounterList::on_cell_double_click(int row, int) { OpenCounter(CodeOfRow(row)); }

void CCounterList::on_row_enter(int row) { OpenCounter(CodeOfRow(row)); }

void CCounterList::on_cell_right_click(int row, int) {
  const std::string code = CodeOfRow(row);
  if (code.empty()) return;
  if (const auto& menu = GetCounterListHooks().row_menu) menu(*this, code);
}

// Id 0 marks a heading. A sub of 1 places the entry under Markets, 2 under Channels, and none in
// the menu itself. Watchlist and channel ids are a base plus the position in the hook's list, so
// they hold only while that list keeps its order.
std::vector<CCounterList::ScopeEntry> CCounterList::ScopeMenu() const {
  std::vector<ScopeEntry> menu;
  const CounterListHooks& hooks = GetCounterListHooks();
  const std::vector<std::string> watchlists = hooks.watchlists ? hooks.watchlists() : std::vector<std::string>();
  for (std::size_t i = 0; i < watchlists.size(); ++i)
    menu.push_back({kWatchlistBase + static_cast<int>(i), watchlists[i]});
  menu.push_back({0, "Markets", false, 1});
  menu.push_back({kAllCountersCommand, kAllCounters, scope_name_ == kAllCounters, 1});
  for (const MarketInfo& market : MarketSettings::instance().get_active_markets()) {
    if (!UserPrivileges::GetMarketDataBit(market.get_id())) continue;
    const std::string name = market.get_short_name();
    menu.push_back({kMarketBase + market.get_id(), name, name == scope_name_, 1});
  }
  menu.push_back({0, "Channels", false, 2});
  const std::vector<std::string> channels = hooks.channels ? hooks.channels() : std::vector<std::string>();
  for (std::size_t i = 0; i < channels.size(); ++i)
    menu.push_back({kChannelBase + static_cast<int>(i), channels[i], false, 2});
  return menu;
}

// The old channel is let go before the new scope begins. The range of the id tells the kind, and
// taking off the base gives back the market id or list position. follow gets 0 for a watchlist and
// 1 for a channel; its result stays in channel_ until the next choice.
void CCounterList::ChooseScope(int id) {
  if (id <= 0) return;
  channel_.reset();
  if (id == kAllCountersCommand) {
    SetScopeMarket(kAllMarkets);
  } else if (id >= kMarketBase && id <= kMarketBase + kAllMarkets) {
    SetScopeMarket(id - kMarketBase);
  } else if (id >= kWatchlistBase && id < kAllCountersCommand) {
    if (const auto& follow = GetCounterListHooks().follow) channel_ = follow(*this, 0, id - kWatchlistBase);
  } else if (id >= kChannelBase) {
    if (const auto& follow = GetCounterListHooks().follow) channel_ = follow(*this, 1, id - kChannelBase);
  }
}

void CCounterList::OnScopeButton() {
  // The toolkit takes menu ids below 0x7fff only: entries are numbered in
  // the menu and turned back into their ids.
  const std::vector<ScopeEntry> entries = ScopeMenu();
  // Headings are left out of the menu but keep their number, so an item's id less kFirstItem is
  // its index in entries. A menu closed without a choice returns a negative id, which fails the
  // range test at the end.
  constexpr int kFirstItem = wxID_HIGHEST + 1;
  wxMenu menu;
  wxMenu* markets = new wxMenu;
  wxMenu* channels = new wxMenu;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ScopeEntry& e = entries[i];
    if (e.id == 0) continue;
    wxMenu& target = e.sub == 1 ? *markets : e.sub == 2 ? *channels : menu;
    const wxString caption = wxString::FromUTF8(e.caption);
    wxMenuItem* item = target.AppendCheckItem(kFirstItem + static_cast<int>(i), caption);
    item->Check(e.checked);
  }
  if (menu.GetMenuItemCount() > 0) menu.AppendSeparator();
  menu.AppendSubMenu(markets, "Markets");
  menu.AppendSeparator();
  menu.AppendSubMenu(channels, "Channels");
  const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(GetClientSize().x, 0)) - kFirstItem;
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < entries.size()) ChooseScope(entries[chosen].id);
}

void CCounterList::refresh() {
  report_.RefreshAppearance();
  if (search_) search_->SetFont(ReportCtrl::GetReportFont());
}

}  // namespace widget
