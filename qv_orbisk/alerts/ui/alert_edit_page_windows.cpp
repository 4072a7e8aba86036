/*
 * Puts stock, news and target-price alerts on screen for editing and turns the entries back into
 * alert records. Create loads a layout by id, looks up its controls and fails if a required one is
 * missing; LoadAlerts then reads the stored condition into a plain input record and shows it.
 * ValidateInput and CollectAlerts read the controls afresh and hand the record to the alert_edit
 * functions, which check it or build the conditions. The stock and news pages share a base whose
 * records, codes and names run in parallel and are replaced together when the counter search
 * reports a choice. The three pages hold the same time-window helper, which must be bound in
 * Create before it is read or shown.
 */
#include "qv_orbisk/alerts/ui/alert_edit_page_windows.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/settings_store.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/session/alert_settings.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

using data_module::Alert;
namespace ae = alert_edit;

// Looks through the page and its descendants. The result is null both when no window has the id
// and when the window found is of another class, so one null test by the caller covers a missing
// control and a wrong one.
template <class T>
T* Find(wxWindow& page, int id) {
  return dynamic_cast<T*>(page.FindWindow(id));
}

// Without a current bundle this is false, and the page's Create fails before it looks for a
// control.
bool LoadLayout(wxPanel& page, wxWindow* parent, int id) {
  const auto bundle = kit::ResourceBundle::Current();
  return bundle && bundle->LoadPanel(page, parent, id);
}

// Fetched anew at each call; nothing on these pages keeps an Instrument, only the short name or
// board lot taken from it.
Instrument InstrumentOf(const std::string& code) {
  return CDataMediator::instance().instrument_engine().get_instrument(code);
}

// The board lot of a code the store holds; 0 while its record has not come.
int BoardLotOf(const Instrument& instrument) {
  // A record with an empty code counts as not there. A negative lot is raised to 0, so callers
  // meet either 0 for unknown or a positive lot.
  return instrument.code.empty() ? 0 : std::max(instrument.board_lot, 0);
}

// The alert records hold UTF-8, so text leaves the controls through here and goes back through
// wxString::FromUTF8.
std::string Text(const wxTextCtrl* edit) { return edit->GetValue().utf8_string(); }

// The rights check of each code for the kind of alert, the manager's box
// shown when it fails.
ae::SubscriptionCheck Rights(CAlertManager* manager, int kind) {
  // The manager and kind are captured by value, as the returned check runs after this function has
  // ended. With no manager each code passes.
  return [manager, kind](const std::string& code) {
    return !manager || manager->CheckSubscription(kind, code);
  };
}

}  // namespace

// ---- Time windows ---------------------------------------------------------------

bool TimeWindowControls::Bind(wxWindow& page) {
  // The pointers are borrowed: the page owns the controls. All four must be found before the other
  // methods may run, since those use the pointers without testing them.
  use_[0] = Find<wxCheckBox>(page, kUse1);
  use_[1] = Find<wxCheckBox>(page, kUse2);
  edit_[0] = Find<wxTextCtrl>(page, ae::kTimeEdit1);
  edit_[1] = Find<wxTextCtrl>(page, ae::kTimeEdit2);
  // The test comes before the settings are read and handlers bound, so a failed Bind leaves the
  // controls as the layout made them.
  if (!use_[0] || !use_[1] || !edit_[0] || !edit_[1]) return false;
  // The windows the user set in the options start both entries.
  AlertSettings settings;
  try {
    auto px = kit::ApplicationSettings().OpenSection(AlertSettings::kSection, true);
    settings.Load(*px);
  } catch (const std::exception&) {
    // No settings (a test without a store): the defaults.
  }
  // ChangeValue, unlike SetValue, sends no text event, so filling the entries does not look like
  // typing by the user.
  edit_[0]->ChangeValue(FormatTriggerRange(settings.trigger_time1));
  edit_[1]->ChangeValue(FormatTriggerRange(settings.trigger_time2));
  for (wxCheckBox* box : use_)
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
  // Brings the entries into line with the boxes as the layout left them; the handlers above act
  // only on later clicks.
  UpdateEnabling();
  return true;
}

ae::TimeWindows TimeWindowControls::Read() const {
  ae::TimeWindows windows;
  windows.first = use_[0]->GetValue();
  // Window 2 counts only under window 1, the same rule UpdateEnabling keeps on screen. Box 2
  // ticked with box 1 clear reads as neither window.
  windows.second = windows.first && use_[1]->GetValue();
  // The texts are read whether or not their box is ticked, so a record with first false may still
  // carry the default range. Users of the record must go by the flags.
  windows.first_text = Text(edit_[0]);
  windows.second_text = Text(edit_[1]);
  return windows;
}

void TimeWindowControls::Show(const ae::TimeWindows& windows) {
  use_[0]->SetValue(windows.first);
  use_[1]->SetValue(windows.second);
  // An unticked window's text is not written, which leaves the range from the settings in the
  // entry, ready for when the user ticks the box.
  if (windows.first) edit_[0]->ChangeValue(wxString::FromUTF8(windows.first_text));
  if (windows.second) edit_[1]->ChangeValue(wxString::FromUTF8(windows.second_text));
  // Also repairs a record with second set but first clear: box 2 was ticked above and is cleared
  // again here.
  UpdateEnabling();
}

void TimeWindowControls::UpdateEnabling() {
  const bool first = use_[0]->GetValue();
  // Window 2 only with window 1: unticking 1 clears 2.
  if (!first) use_[1]->SetValue(false);
  // Entry 2 needs both boxes. With box 1 ticked and box 2 clear, entry 1 and box 2 can be used
  // while entry 2 stays grey.
  edit_[0]->Enable(first);
  use_[1]->Enable(first);
  edit_[1]->Enable(first && use_[1]->GetValue());
}

// The page is attached before DoModal because choices arrive while the dialog runs. The dialog
// lives on the stack, so the observer link is needed only for the length of this call.
void RunCounterSearch(wxWindow* parent, CStockSearchObserver& page) {
  CStockSearchDlg dialog("Search counter", true, parent);
  dialog.attach(&page);
  dialog.DoModal();
}

// ---- Pages of chosen counters --------------------------------------------------------

CounterAlertPage::CounterAlertPage(CAlertEditDlg& dialog, const std::vector<Alert>& alerts,
                                   bool new_mode)
    : AlertEditDlgBase(dialog, new_mode), alerts_(alerts) {
  // Fills codes_ and names_ in step with alerts_, so one index means the same counter in all
  // three. An alert without a code gets an empty name and no lookup, which keeps the positions
  // matched.
  for (const Alert& alert : alerts_) {
    codes_.push_back(alert.code);
    names_.push_back(alert.code.empty() ? std::string() : InstrumentOf(alert.code).short_name);
  }
}

bool CounterAlertPage::BindCounters() {
  instruments_ = Find<wxStaticText>(*this, kInstruments);
  search_ = Find<wxButton>(*this, kSearch);
  if (!instruments_ || !search_) return false;
  // The search runs over the edit dialog, not over this page, and reports its choices to this
  // page's on_search_result.
  search_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCounterSearch(&dialog_, *this); });
  ShowInstruments();
  return true;
}

bool CounterAlertPage::TakeChosenCodes(const std::deque<std::string>& codes,
                                       std::int64_t folder_id) {
  // Tested before anything is cleared, so an empty choice keeps the records, codes and names as
  // they were.
  if (codes.empty()) return false;
  alerts_.clear();
  codes_.clear();
  names_.clear();
  for (const std::string& code : codes) {
    // The records are made from scratch, so conditions held by the earlier ones are not carried
    // over. The entries on the page are untouched, and CollectAlerts applies them to the new
    // records.
    Alert alert(code, 2, 1);
    alert.folder_id = folder_id;
    alerts_.push_back(std::move(alert));
    codes_.push_back(code);
    names_.push_back(InstrumentOf(code).short_name);
  }
  // The dialog gets the same list at once; otherwise its records and the page's would name
  // different counters until the next collection.
  dialog_.ReplaceAlerts(alerts_);
  ShowInstruments();
  return true;
}

void CounterAlertPage::ShowInstruments() {
  instruments_->SetLabel(wxString::FromUTF8(ae::instruments_text(codes_, names_)));
}

// ---- Stock page ------------------------------------------------------------------------

CStockAlertEditDlg::CStockAlertEditDlg(CAlertEditDlg& dialog, const std::vector<Alert>& alerts,
                                       bool new_mode)
    : CounterAlertPage(dialog, alerts, new_mode) {
  // The base constructor has already filled codes_, so the lots can be taken from it. They keep
  // the same order, with 0 for an alert that has no code yet.
  for (const std::string& code : codes_)
    board_lots_.push_back(code.empty() ? 0 : BoardLotOf(InstrumentOf(code)));
}

bool CStockAlertEditDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kLayout)) return false;
  for (int r = 0; r < 2; ++r) {
    operator_[r] = Find<wxChoice>(*this, kOperator[r]);
    field_[r] = Find<wxChoice>(*this, kField[r]);
    value_[r] = Find<wxTextCtrl>(*this, kValue[r]);
    if (!operator_[r] || !field_[r] || !value_[r]) return false;
    // The items are added in table order and their positions carry meaning: ReadInput stores the
    // comparison's position itself and uses the field's position as an index into kStockFields.
    // Sorting or inserting items here alone would change what a selection means.
    for (const char* item : ae::kComparisonItems) operator_[r]->Append(item);
    operator_[r]->SetSelection(0);
    for (const ae::StockField& field : ae::kStockFields) field_[r]->Append(field.item);
    field_[r]->SetSelection(0);
    // The layout's width clipped " = or greater than ".
    fit_choice_texts(*operator_[r]);
    fit_choice_texts(*field_[r]);
  }
  second_ = Find<wxCheckBox>(*this, kSecondRow);
  // BindCounters comes before search_ is used below, as it is what finds that button.
  if (!second_ || !BindCounters() || !windows_.Bind(*this)) return false;
  // Counters are chosen only for new alerts still missing one.
  const bool all_coded =
      std::none_of(codes_.begin(), codes_.end(), [](const std::string& c) { return c.empty(); });
  // For codes "A" and "" on a new alert the button shows, because one counter is still missing.
  // With "A" and "B", or with a stored alert, it is hidden.
  search_->Show(new_mode_ && !all_coded);
  second_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSecondRow(); });
  return true;
}

int CStockAlertEditDlg::LoadAlerts() {
  if (alerts_.empty()) return 0;
  // Starts from what the controls hold, so an entry that the loader does not set keeps its present
  // value, such as the window ranges Bind put in from the settings.
  ae::StockPageInput input = ReadInput();
  // The first alert stands for the whole list: its condition fills the page, read with its own
  // board lot and price decimals.
  ae::load_stock_alert(alerts_.front().condition, board_lots_.front(),
                       ae::price_decimals_of(alerts_.front().code), input);
  ShowInput(input);
  return 0;
}

ae::StockPageInput CStockAlertEditDlg::ReadInput() const {
  ae::StockPageInput input;
  for (int r = 0; r < 2; ++r) {
    ae::StockRow& row = input.rows[static_cast<std::size_t>(r)];
    const int field = field_[r]->GetSelection();
    // No selection is reported as -1, which must not index the table; the field then becomes 0.
    row.field = field >= 0 ? ae::kStockFields[static_cast<std::size_t>(field)].field : 0;
    // No selection, -1, is raised to 0, which is the first comparison in the list.
    row.comparison = std::max(operator_[r]->GetSelection(), 0);
    row.value = Text(value_[r]);
  }
  // Taken from the flag, not the box; OnSecondRow and ShowInput keep the two in step.
  input.second_row = second_row_;
  input.windows = windows_.Read();
  return input;
}

void CStockAlertEditDlg::ShowInput(const ae::StockPageInput& input) {
  for (int r = 0; r < 2; ++r) {
    const ae::StockRow& row = input.rows[static_cast<std::size_t>(r)];
    // Turns the field's code back into its position in kStockFields, the reverse of ReadInput. A
    // code not in the table leaves wxNOT_FOUND, which clears the selection.
    int field = wxNOT_FOUND;
    for (std::size_t n = 0; n < ae::kStockFields.size(); ++n)
      if (ae::kStockFields[n].field == row.field) field = static_cast<int>(n);
    field_[r]->SetSelection(field);
    operator_[r]->SetSelection(row.comparison);
    value_[r]->ChangeValue(wxString::FromUTF8(row.value));
  }
  second_row_ = input.second_row;
  // SetValue on a check box sends no event, so OnSecondRow does not run and flip the flag just
  // set.
  second_->SetValue(second_row_);
  for (wxWindow* control : {static_cast<wxWindow*>(operator_[1]), static_cast<wxWindow*>(field_[1]),
                            static_cast<wxWindow*>(value_[1])})
    control->Show(second_row_);
  windows_.Show(input.windows);
  // Hiding or showing the second row changes the room needed, so the controls are placed again.
  Layout();
}

void CStockAlertEditDlg::OnSecondRow() {
  // Flips the flag on each click instead of reading the box. That works as long as whoever sets
  // the box by code also sets second_row_, as ShowInput does.
  second_row_ = !second_row_;
  for (wxWindow* control : {static_cast<wxWindow*>(operator_[1]), static_cast<wxWindow*>(field_[1]),
                            static_cast<wxWindow*>(value_[1])})
    control->Show(second_row_);
  Layout();
}

std::vector<Alert>& CStockAlertEditDlg::CollectAlerts(std::vector<Alert>& out) {
  // The conditions are built in the page's own records and then copied out, so alerts_ and the
  // caller's list agree afterwards. board_lots_ must still match alerts_ in length and order.
  ae::collect_stock_alerts(ReadInput(), board_lots_, alerts_);
  out = alerts_;
  return out;
}

bool CStockAlertEditDlg::ValidateInput() {
  // The same ReadInput feeds this check and CollectAlerts, so what is judged is what would be
  // stored, provided the controls do not change in between.
  return Accepts(ae::check_stock_input(ReadInput(), alerts_, board_lots_,
                                       Rights(dialog_.Manager(), CAlertManager::kStockAlert)));
}

void CStockAlertEditDlg::on_search_result(const std::deque<std::string>& codes) {
  // Stock alerts belong to no watchlist, hence folder id 0. With no codes this returns early and
  // the lots stay matched to the unchanged records.
  if (!TakeChosenCodes(codes, 0)) return;
  // Rebuilt from the new codes_, because the lots are matched to the records by position; the
  // former lots would belong to other counters.
  board_lots_.clear();
  for (const std::string& code : codes_) board_lots_.push_back(BoardLotOf(InstrumentOf(code)));
}

bool CStockAlertEditDlg::RoadType(const std::string& text) {
  value_[0]->SetFocus();
  value_[0]->ChangeValue(wxString::FromUTF8(text));
  return true;
}

// Covers the first row only. Field, comparison and value are joined with no spaces added, so any
// gaps come from the item texts.
std::string CStockAlertEditDlg::RoadReport() const {
  const ae::StockPageInput input = ReadInput();
  return instruments_->GetLabel().utf8_string() + ": " +
         field_[0]->GetStringSelection().utf8_string() +
         operator_[0]->GetStringSelection().utf8_string() + input.rows[0].value;
}

// ---- News page -------------------------------------------------------------------------

CNewsAlertEditDlg::CNewsAlertEditDlg(CAlertEditDlg& dialog, const std::vector<Alert>& alerts,
                                     bool new_mode)
    : CounterAlertPage(dialog, alerts, new_mode) {}

bool CNewsAlertEditDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kLayout)) return false;
  // The position in sources_ is the position in the input record and in kNewsBoxKeys, so kSources
  // must keep that order.
  for (std::size_t s = 0; s < 4; ++s) {
    sources_[s] = Find<wxCheckBox>(*this, kSources[s]);
    if (!sources_[s]) return false;
  }
  by_keyword_ = Find<wxCheckBox>(*this, kByKeyword);
  keywords_ = Find<wxTextCtrl>(*this, kKeywords);
  in_headline_ = Find<wxCheckBox>(*this, kInHeadline);
  in_body_ = Find<wxCheckBox>(*this, kInBody);
  by_symbol_ = Find<wxCheckBox>(*this, kBySymbol);
  by_counters_ = Find<wxRadioButton>(*this, kByCounters);
  by_watchlist_ = Find<wxRadioButton>(*this, kByWatchlist);
  watchlists_ = Find<wxChoice>(*this, kWatchlists);
  auto* market_news = Find<wxCheckBox>(*this, kMarketNews);
  if (!by_keyword_ || !keywords_ || !in_headline_ || !in_body_ || !by_symbol_ || !by_counters_ ||
      !by_watchlist_ || !watchlists_ || !market_news || !BindCounters())
    return false;

  // The page must be given at least one record: the first one decides how the symbol part is set
  // up.
  const Alert& first = alerts_.front();
  // A stored alert and a watchlist alert keep what they are tied to.
  if (!new_mode_ || first.folder_id != 0) {
    search_->Hide();
    by_symbol_->SetValue(!first.code.empty() || first.folder_id != 0);
    (first.folder_id != 0 ? by_watchlist_ : by_counters_)->SetValue(true);
    // UpdateEnabling does not touch this box, so it stays disabled for the life of the page.
    by_symbol_->Disable();
    watchlists_->Disable();
  } else {
    by_symbol_->SetValue(!first.code.empty());
  }
  // The names must be in the list before the selection below, as SetStringSelection can only pick
  // an item already there.
  for (const std::string& name : qv::channels::list_watchlist_names())
    watchlists_->Append(wxString::FromUTF8(name));
  if (first.folder_id != 0)
    watchlists_->SetStringSelection(
        wxString::FromUTF8(qv::channels::get_watchlist_name(first.folder_id)));
  market_news->Enable(UserPrivileges::instance().CanViewMarket(0));

  for (wxCheckBox* box : {by_keyword_, by_symbol_})
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
  for (wxRadioButton* radio : {by_counters_, by_watchlist_})
    radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateEnabling(); });
  // The values set above sent no events, so the dependent controls are brought into line once by
  // hand.
  UpdateEnabling();
  return true;
}

// Gives the alert_edit functions their watchlist access as three callbacks: name to id, id to
// condition, and whether an id's list is empty. The manager pointer is copied into the second, so
// that one may be used only while the manager lives; with no manager it yields a null expression.
ae::NewsWatchlists CNewsAlertEditDlg::Watchlists() const {
  CAlertManager* manager = dialog_.Manager();
  return {[](const std::string& name) { return qv::channels::find_watchlist_id(name); },
          [manager](std::int64_t id) {
            return manager ? manager->BuildWatchlistCondition(id) : qv::ExprPtr();
          },
          [](std::int64_t id) { return qv::channels::is_watchlist_empty(id); }};
}

ae::NewsPageInput CNewsAlertEditDlg::ReadInput() const {
  ae::NewsPageInput input;
  for (std::size_t s = 0; s < 4; ++s) input.sources[s] = sources_[s]->GetValue();
  input.in_headline = in_headline_->GetValue();
  input.in_body = in_body_->GetValue();
  input.by_symbol = by_symbol_->GetValue();
  input.by_keyword = by_keyword_->GetValue();
  // 1 stands for the watchlist and 0 for the counters. It is filled in even when by_symbol is off,
  // so by_symbol has to be looked at first.
  input.symbol_source = by_watchlist_->GetValue() ? 1 : 0;
  input.keywords = Text(keywords_);
  input.watchlist = watchlists_->GetSelection() == wxNOT_FOUND
                        ? std::string()
                        : watchlists_->GetStringSelection().utf8_string();
  return input;
}

// The symbol box, the radio buttons and the watchlist are left alone: Create set them from the
// record's code and folder id, not from its condition.
void CNewsAlertEditDlg::ShowInput(const ae::NewsPageInput& input) {
  for (std::size_t s = 0; s < 4; ++s) sources_[s]->SetValue(input.sources[s]);
  in_headline_->SetValue(input.in_headline);
  in_body_->SetValue(input.in_body);
  by_keyword_->SetValue(input.by_keyword);
  keywords_->ChangeValue(wxString::FromUTF8(input.keywords));
  UpdateEnabling();
}

void CNewsAlertEditDlg::UpdateEnabling() {
  const bool keyword = by_keyword_->GetValue();
  // Create does not require the label, so it is looked up here and skipped when the layout has
  // none.
  for (wxWindow* control :
       {static_cast<wxWindow*>(FindWindow(kKeywordLabel)), static_cast<wxWindow*>(keywords_),
        static_cast<wxWindow*>(in_headline_), static_cast<wxWindow*>(in_body_)})
    if (control) control->Enable(keyword);
  const bool symbol = by_symbol_->GetValue();
  // Worked out at each call and not stored, since TakeChosenCodes can replace the records this
  // depends on.
  const bool free_choice = new_mode_ && alerts_.front().folder_id == 0;
  by_counters_->Enable(free_choice && symbol);
  by_watchlist_->Enable(free_choice && symbol);
  // The search serves only the counters choice, so it goes grey when the watchlist is picked or
  // the symbol box is clear.
  search_->Enable(symbol && by_counters_->GetValue());
  watchlists_->Enable(free_choice && symbol && by_watchlist_->GetValue());
}

int CNewsAlertEditDlg::LoadAlerts() {
  // The symbol part already set by Create goes in with the rest, and load_news_alert then works on
  // that record.
  ae::NewsPageInput input = ReadInput();
  ae::load_news_alert(alerts_.front().condition, input);
  ShowInput(input);
  return 0;
}

std::vector<Alert>& CNewsAlertEditDlg::CollectAlerts(std::vector<Alert>& out) {
  // Unlike the stock page, the codes are passed beside the records, together with the callbacks
  // that resolve a watchlist by name.
  ae::collect_news_alerts(ReadInput(), codes_, Watchlists(), alerts_);
  out = alerts_;
  return out;
}

bool CNewsAlertEditDlg::ValidateInput() {
  return Accepts(ae::check_news_input(ReadInput(), codes_, Watchlists(),
                                      Rights(dialog_.Manager(), CAlertManager::kNewsAlert)));
}

void CNewsAlertEditDlg::on_search_result(const std::deque<std::string>& codes) {
  // The watchlist picked stays the records' own.
  TakeChosenCodes(codes, qv::channels::find_watchlist_id(ReadInput().watchlist));
}

bool CNewsAlertEditDlg::RoadType(const std::string& text) {
  const std::string prefix = "watchlist=";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // "watchlist=Tech" matches and the name is what follows its 10 characters, "Tech"; "my
  // watchlist=Tech" is taken as keywords.
  if (text.rfind(prefix, 0) == 0) {
    // Both are disabled when the alert is stored or already tied to a watchlist; such an alert
    // refuses a new one.
    if (!by_watchlist_->IsEnabled() && !by_symbol_->IsEnabled()) return false;
    by_symbol_->SetValue(true);
    by_watchlist_->SetValue(true);
    // The ticks set by code send no events, so the enabling is refreshed here.
    UpdateEnabling();
    // An unknown name gives false, but the symbol box and watchlist button set above stay set.
    if (!watchlists_->SetStringSelection(wxString::FromUTF8(text.substr(prefix.size()))))
      return false;
    sources_[2]->SetValue(true);
    return true;
  }
  by_keyword_->SetValue(true);
  in_headline_->SetValue(true);
  UpdateEnabling();
  keywords_->SetFocus();
  keywords_->ChangeValue(wxString::FromUTF8(text));
  return true;
}

// With no source ticked and the keyword "ipo" this gives: sources none, keywords "ipo". The
// watchlist or counters part appears only when the symbol box is ticked.
std::string CNewsAlertEditDlg::RoadReport() const {
  const ae::NewsPageInput input = ReadInput();
  std::string sources;
  for (std::size_t s = 0; s < 4; ++s)
    if (input.sources[s])
      sources += (sources.empty() ? "" : ",") + std::string(ae::kNewsBoxKeys[s]);
  return "sources " + (sources.empty() ? std::string("none") : sources) +
         (input.by_symbol
              ? (input.symbol_source == 1 ? ", watchlist \"" + input.watchlist + "\""
                                          : ", counters " + instruments_->GetLabel().utf8_string())
              : std::string()) +
         (input.by_keyword ? ", keywords \"" + input.keywords + "\"" : std::string());
}

// ---- Target-price page ------------------------------------------------------------------

CTargetListCtrl::CTargetListCtrl(widget::ReportDataModel& model)
    : widget::ReportCtrl("ReportCtrlBase"), model_(model) {}

// The column ids are also the cell positions in a model row, so they must agree with the rows
// LoadAlerts builds. The list starts listening to the model once its columns exist.
bool CTargetListCtrl::OnInitControl() {
  using widget::ReportColumn;
  AddColumn(ReportColumn(std::make_unique<widget::CCheckBoxRecordItem>(false), kTicked, "", 40,
                         true, -1, false),
            widget::kAlignCenter, false);
  AddColumn(ReportColumn(std::make_unique<widget::CTextRecordItem>(), kName, "Name", 150, true, -1,
                         false),
            widget::kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<widget::CTextRecordItem>(), kDescription, "Description",
                         300, true, -1, false),
            widget::kAlignLeft, false);
  model_.add_listener(this);
  return true;
}

CTargetPriceAlertEditDlg::CTargetPriceAlertEditDlg(CAlertEditDlg& dialog, const Alert& alert,
                                                   bool new_mode)
    : AlertEditDlgBase(dialog, new_mode), alert_(alert), code_(alert.code) {}

// The list listens to the model, and both are members of this page. The link is cut here, before
// either is destroyed.
CTargetPriceAlertEditDlg::~CTargetPriceAlertEditDlg() { model_.remove_listener(&list_); }

bool CTargetPriceAlertEditDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kLayout)) return false;
  if (!list_.CreateFromPlaceholder(kTargetsPlaceholder, this, wxBORDER_SUNKEN | wxTAB_TRAVERSAL))
    return false;
  // The grid takes its own id after being created in the placeholder's position, so it can be
  // found as kTargets.
  list_.GetControl()->SetId(kTargets);
  // Cell events come to on_cell_check through this link. The qualified call and the cast name
  // exactly which base and listener type are meant.
  list_.widget::ReportCtrlBase::attach(static_cast<widget::ReportCellEventListener*>(this));
  // The targets of a stored alert cannot be ticked or cleared; only its time windows remain open
  // to change.
  if (!new_mode_) list_.GetControl()->Disable();
  return windows_.Bind(*this);
}

int CTargetPriceAlertEditDlg::LoadAlerts() {
  const ae::TargetContent content = ae::read_targets(alert_.condition);
  std::vector<widget::ReportDataModel::Row> rows;
  for (const ae::PriceTarget& target : content.targets) {
    // Targets start ticked, and rows follow the order of the targets in the condition, which
    // Ticked and CollectAlerts depend on.
    rows.push_back({true, InstrumentOf(target.code).short_name, ae::target_description(target)});
  }
  model_.set_rows(rows.begin(), rows.end(), false);
  // A condition without windows leaves the boxes and ranges as Bind set them.
  if (content.windows.first || content.windows.second) windows_.Show(content.windows);
  return 0;
}

// Gives one flag a row in model order. The flags carry no code or price, so they mean something
// only beside the targets of alert_.condition in the same order.
std::vector<bool> CTargetPriceAlertEditDlg::Ticked() const {
  std::vector<bool> ticked;
  for (const widget::ReportDataModel::Row& row : model_.rows())
    ticked.push_back(widget::cell_value_as_bool(row[CTargetListCtrl::kTicked]));
  return ticked;
}

void CTargetPriceAlertEditDlg::on_cell_check(int row, int column) {
  // The negative test comes before the cast, where -1 would turn into a huge row number.
  if (column != CTargetListCtrl::kTicked || row < 0 ||
      static_cast<std::size_t>(row) >= model_.row_count())
    return;
  // Works on a copy and hands it back through update_row, so the change passes through the model
  // and not behind its back. The column range given runs from 0 to 1, the tick cell.
  widget::ReportDataModel::Row changed = model_.get_row(static_cast<std::size_t>(row));
  changed[CTargetListCtrl::kTicked] =
      !widget::cell_value_as_bool(changed[CTargetListCtrl::kTicked]);
  model_.update_row(static_cast<std::size_t>(row), changed, CTargetListCtrl::kTicked,
                    CTargetListCtrl::kTicked + 1);
}

std::vector<Alert>& CTargetPriceAlertEditDlg::CollectAlerts(std::vector<Alert>& out) {
  // Starts from the condition the page was opened with; the ticks select among its targets and the
  // windows come from the controls.
  out = ae::collect_target_alerts(alert_.condition, Ticked(), windows_.Read());
  return out;
}

bool CTargetPriceAlertEditDlg::ValidateInput() {
  return Accepts(
      ae::check_target_input(code_, windows_.Read(), Ticked(),
                             Rights(dialog_.Manager(), CAlertManager::kTargetPriceAlert)));
}

bool CTargetPriceAlertEditDlg::RoadType(const std::string& text) {
  ae::TimeWindows windows = windows_.Read();
  // Show writes an entry's text only for a ticked window, so without this the typed range would
  // not reach the screen. Window 2 goes back as it was read.
  windows.first = true;
  // Typed as digits ("09001200") it shows as the user reads it.
  const std::optional<std::string> digits = ParseTriggerRange(text);
  // Text that does not parse as a range is shown as typed, leaving ValidateInput to judge it.
  windows.first_text = digits ? FormatTriggerRange(*digits) : text;
  windows_.Show(windows);
  return true;
}

// For two rows with the second cleared the line reads "2 target(s)", then name, description and
// [x] for the first, and the same with [ ] for the second.
std::string CTargetPriceAlertEditDlg::RoadReport() const {
  std::string line = std::to_string(model_.row_count()) + " target(s)";
  for (const widget::ReportDataModel::Row& row : model_.rows()) {
    line += ", " + widget::cell_value_as_text(row[CTargetListCtrl::kName]) + " " +
            widget::cell_value_as_text(row[CTargetListCtrl::kDescription]) +
            (widget::cell_value_as_bool(row[CTargetListCtrl::kTicked]) ? " [x]" : " [ ]");
  }
  return line;
}

}  // namespace qv2
