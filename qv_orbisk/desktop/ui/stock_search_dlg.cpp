/*
 * Lets the user find instruments by market and typed text and hands the chosen codes to observers.
 * The market box and the search field set the filters of the list control, which brings its rows
 * up to date at once; choices made in the list or by the buttons go out through NotifySelection.
 * Create has to succeed before the dialog is shown, since it loads the controls, places the list
 * and binds the events. stay_open_ decides between a picker that closes after one choice and a
 * window that takes choices until it is closed. The last function gives the stock caption such a
 * picker.
 */
#include "qv_orbisk/desktop/ui/stock_search_dlg.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "kit/wx/profile_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/stock_caption.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

// Attaching and detaching both go through here, so the list leaves the same subject it joined.
SubjectSourceImpl<data_module::InstrumentListener>& store_listeners() {
  return static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(
      CDataMediator::instance().instrument_engine());
}

// The program's settings, when they are open (a test may run without).
kit::ProfileStore* application_store() {
  // The dialog's destructor calls this too, and an exception leaving a destructor would end the
  // program; null makes it skip the saving instead.
  try {
    return &kit::ProfileStore::Application();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

}  // namespace

CStockNameListCtrl::CStockNameListCtrl() : widget::ReportCtrl(kSettingsName) {}

CStockNameListCtrl::~CStockNameListCtrl() {
  // listening_ is false when the control was never set up or when the store has already dropped
  // its listeners, and then there is nothing to detach from.
  if (listening_) store_listeners().detach(this);
  model_.remove_listener(this);
}

bool CStockNameListCtrl::OnInitControl() {
  struct Column {
    StockNameList::Cell cell;
    const char* caption;
    int width;
  };
  static const Column kColumns[] = {{StockNameList::kMarket, "Market", 60},
                                    {StockNameList::kShortName, "Short Name", 110},
                                    {StockNameList::kFullName, "Full Name", 180},
                                    {StockNameList::kCode, "Code", 70}};
  for (const Column& c : kColumns) {
    AddColumn(widget::ReportColumn(std::make_unique<widget::CTextRecordItem>(), c.cell, c.caption,
                                   c.width, true, -1, true, true, true),
              widget::kAlignLeft, false);
  }
  CaptureColumnLayout();
  SetKeepSelection(true);
  model_.add_listener(this);
  // Keeps a second initialisation from attaching the list twice.
  if (!listening_) {
    store_listeners().attach(this);
    listening_ = true;
  }
  // Comes last, when the columns and the model's listener are in place to receive the rows.
  SetMarketFilter(StockNameList::kAllMarkets);
  return true;
}

void CStockNameListCtrl::ShowRows() {
  // A filter may be set before the control exists: list_ keeps it, and there is nothing to draw
  // yet.
  if (!GetControl()) return;
  // Applies the queued changes now, so the rows already match the filter when the caller reads or
  // selects them.
  if (GetQueuedChangeCount() > 0) OnApplyDataChanges();
}

void CStockNameListCtrl::SetMarketFilter(int market) {
  list_.SetMarketFilter(market);
  ShowRows();
}

void CStockNameListCtrl::SetFilterText(const std::string& text) {
  list_.SetFilterText(text);
  ShowRows();
}

void CStockNameListCtrl::Refilter() {
  list_.Refilter();
  ShowRows();
}

std::deque<std::string> CStockNameListCtrl::GetChosenCodes() const {
  return list_.ChosenCodes(GetSelectedRowIndices());
}

void CStockNameListCtrl::ClearSelection() {
  GetWindowBackend().ClearSelection();
  // Position -1 is no row, so the focus does not stay behind on a row that is no longer selected.
  GetWindowBackend().SetFocusedRowPosition(-1);
}

// Only news of the market now filtered on refills the list. With the filter on all markets, single
// markets arriving change nothing until the closing call for all of them.
void CStockNameListCtrl::on_instruments_loaded(int market) {
  // The store forgets its listeners once every market is in.
  if (market == StockNameList::kAllMarkets) listening_ = false;
  // A market chosen before its instruments came fills itself when they do.
  if (market == list_.GetMarketFilter()) SetMarketFilter(market);
}

// Only keeps the settings; the window itself is made by Create.
CStockSearchDlg::CStockSearchDlg(std::string title, bool stay_open, wxWindow* parent)
    : title_(std::move(title)), stay_open_(stay_open), parent_(parent) {}

CStockSearchDlg::~CStockSearchDlg() {
  // Without a control, as after a failed Create, there is no layout to save, and the stored one
  // stays as it is.
  if (list_.GetControl()) {
    if (kit::ProfileStore* store = application_store()) {
      kit::ProfilePropExchange px(*store, CStockNameListCtrl::kSettingsName, false);
      list_.DoPropExchange(px, 0);
    }
  }
}

bool CStockSearchDlg::Create() {
  const auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent_, kDialogResource)) return false;
  edit_ = dynamic_cast<wxTextCtrl*>(FindWindow(kSearchEdit));
  combo_ = dynamic_cast<wxChoice*>(FindWindow(kMarketCombo));
  add_ = dynamic_cast<wxButton*>(FindWindow(kAddButton));
  ok_ = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
  if (!edit_ || !combo_ || !add_ || !ok_) return false;
  // Needs edit_ for the tab order, so it follows the check of the controls. It returns nothing; a
  // failure shows as a missing control on the next line.
  PlaceList();
  if (!list_.GetControl()) return false;
  list_.widget::ReportCtrlBase::attach(static_cast<widget::ReportCellEventListener*>(this));
  if (kit::ProfileStore* store = application_store()) {
    // On a first run there is no section yet, and the columns keep the widths set in
    // OnInitControl.
    if (store->HasSection(CStockNameListCtrl::kSettingsName)) {
      kit::ProfilePropExchange px(*store, CStockNameListCtrl::kSettingsName, true);
      list_.DoPropExchange(px, 0);
    }
  }

  add_->Show(stay_open_);
  ok_->SetLabel(stay_open_ ? "Close" : "OK");
  SetTitle(wxString::FromUTF8(title_));
  FillMarkets();

  edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { list_.SetFilterText(edit_->GetValue().utf8_string()); });
  edit_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Other keys are skipped so that the field handles them itself; without that, typing would
    // stop working.
    if (key != WXK_UP && key != WXK_DOWN) {
      event.Skip();
      return;
    }
    // The arrows go to the list: the user walks the results from the edit.
    if (kit::ReportControl* control = list_.GetControl()) control->GetBody()->SetFocus();
  });
  combo_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnMarketChosen(); });
  add_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  Layout();
  GetSizer() ? GetSizer()->SetSizeHints(this) : void();
  CentreOnParent();
  edit_->SetFocus();
  // The functions capture this, so the registration held in probe_ must not outlive the dialog.
  // The probe counts as ready once the dialog is visible and the list has rows.
  RoadProbe probe{"stock-search", [this] { return IsShown() && list_.GetModel().row_count() > 0; },
                  [this] { return RoadReport(); }, this};
  probe.type = [this](const std::string& text) { return RoadType(text); };
  probe_ = AddRoadProbe(std::move(probe));
  return true;
}

// Builds one line, for example: stock search Change counter: markets All, SG; "dbs" 2 rows, chosen
// D05.SI. The null checks let it run before Create has found the controls.
std::string CStockSearchDlg::RoadReport() const {
  std::string line = "stock search " + title_ + ": markets";
  for (unsigned i = 0; combo_ && i < combo_->GetCount(); ++i)
    line += (i ? ", " : " ") + combo_->GetString(i).utf8_string();
  line += "; ";
  const std::string typed = edit_ ? edit_->GetValue().utf8_string() : std::string();
  if (!typed.empty()) line += "\"" + typed + "\" ";
  line += std::to_string(list_.GetModel().row_count()) + " rows";
  const std::deque<std::string> chosen = list_.GetChosenCodes();
  for (std::size_t i = 0; i < chosen.size(); ++i) line += (i ? ", " : ", chosen ") + chosen[i];
  for (std::size_t i = 0; i < road_added_.size(); ++i)
    line += (i ? ", " : ", added ") + road_added_[i];
  return line;
}

bool CStockSearchDlg::RoadType(const std::string& text) {
  kit::ReportControl* control = list_.GetControl();
  if (!edit_ || !control) return false;
  // Typed into the search field, then Down twice: the first takes the user
  // from the field to the list, the second onto the best-ranked row.
  edit_->SetFocus();
  // SetValue sends a text event, as typing does, so the list is filtered before the first Down
  // arrives.
  edit_->SetValue(wxString::FromUTF8(text));
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = WXK_DOWN;
  down.SetEventObject(edit_);
  edit_->GetEventHandler()->ProcessEvent(down);
  // The same event is aimed at the list's body, because ProcessEvent goes to the handler it is
  // called on and does not follow the focus.
  down.SetEventObject(control->GetBody());
  control->GetBody()->GetEventHandler()->ProcessEvent(down);
  const std::deque<std::string> chosen = list_.GetChosenCodes();
  if (chosen.empty()) return false;
  // A dialog that stays open hands the row over as its Add does.
  if (stay_open_) {
    // The codes were copied beforehand because OnAdd clears the selection; RoadReport lists them
    // later as added.
    road_added_.insert(road_added_.end(), chosen.begin(), chosen.end());
    OnAdd();
  }
  return true;
}

void CStockSearchDlg::PlaceList() {
  // In the placeholder's place in its sizer: the dialog still lays out when
  // it grows.
  if (!list_.CreateFromPlaceholder(kListPlaceholder, this, wxBORDER_SUNKEN | wxTAB_TRAVERSAL))
    return;
  kit::ReportControl* control = list_.GetControl();
  // After the edit in the tab order.
  control->MoveAfterInTabOrder(edit_);
}

void CStockSearchDlg::FillMarkets() {
  combo_->Clear();
  // Each entry carries its market id in the client data pointer itself, so nothing is allocated or
  // freed. OnMarketChosen casts it back.
  combo_->Append("All", reinterpret_cast<void*>(static_cast<std::intptr_t>(kAllMarkets)));
  const UserPrivileges& rights = UserPrivileges::instance();
  for (const MarketInfo& market : MarketSettings::instance().get_active_markets()) {
    // Markets the user has no data rights for are left out, so the box cannot offer them.
    if (!rights.HasMarketDataAccess(market.get_id())) continue;
    combo_->Append(wxString::FromUTF8(market.get_short_name()),
                   reinterpret_cast<void*>(static_cast<std::intptr_t>(market.get_id())));
  }
  combo_->SetSelection(0);
}

void CStockSearchDlg::OnMarketChosen() {
  // With no selection the index is -1 and becomes 0, the "All" entry. The next line covers an
  // empty box, where even 0 is out of range.
  const int entry = std::max(0, combo_->GetSelection());
  if (static_cast<unsigned>(entry) >= combo_->GetCount()) return;
  list_.SetMarketFilter(static_cast<int>(reinterpret_cast<std::intptr_t>(combo_->GetClientData(entry))));
}

bool CStockSearchDlg::NotifySelection() {
  const std::deque<std::string> codes = list_.GetChosenCodes();
  // The codes are copied first, since clearing empties the selection they are read from. Observers
  // are called last and not at all without a choice, and the result tells which it was.
  list_.ClearSelection();
  if (codes.empty()) return false;
  for_each([&](CStockSearchObserver* observer) { observer->on_search_result(codes); });
  return true;
}

void CStockSearchDlg::End() {
  ended_ = true;
  // EndModal is only valid while a modal loop runs; a dialog shown modeless is hidden with the
  // same return code.
  if (IsModal()) {
    EndModal(wxID_OK);
  } else {
    SetReturnCode(wxID_OK);
    Hide();
  }
}

void CStockSearchDlg::Choose() {
  // The result is ignored: a dialog that does not stay open ends even if nothing was selected.
  NotifySelection();
  if (!stay_open_) End();
}

void CStockSearchDlg::on_cell_double_click(int, int) { Choose(); }

void CStockSearchDlg::on_row_enter(int) { Choose(); }

void CStockSearchDlg::OnAdd() {
  // After a successful Add the user can type the next search at once; with nothing chosen the
  // focus stays where it is.
  if (NotifySelection()) edit_->SetFocus();
}

void CStockSearchDlg::OnOK() {
  // In a dialog that stays open this button reads "Close", so a row still selected is not handed
  // over.
  if (!stay_open_) NotifySelection();
  End();
}

int CStockSearchDlg::DoModal() {
  if (!Create()) return wxID_CANCEL;
  return ShowModal();
}

void InstallStockSearch() {
  CStockCaption::SetSearchDialog([](wxWindow& parent) -> std::string {
    struct First : CStockSearchObserver {
      std::string code;
      void on_search_result(const std::deque<std::string>& codes) override {
        // Keeps one code even if several rows were selected: D05.SI and O39.SI give D05.SI. After
        // a cancel it stays empty, and the caller gets an empty string.
        if (code.empty() && !codes.empty()) code = codes.front();
      }
    } first;
    CStockSearchDlg dialog("Change counter", false, wxGetTopLevelParent(&parent));
    // first is declared before the dialog and so outlives it, which the raw pointer requires.
    dialog.attach(&first);
    dialog.DoModal();
    return first.code;
  });
}

}  // namespace qv2
