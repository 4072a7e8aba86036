/*
 * Works out what selling a position would bring at a ladder of prices around one market price, and
 * shows it in a window. Create builds the controls and subscribes the code; on_records takes the
 * first usable price as the base and hands over to Recalculate, the one path from the boxes
 * through position_ and table_ to the list. User edits take that same path. The list reports its
 * focused row back, which sets the alert button's label, and OnCreateAlert passes that row's price
 * to the AlertMaker.
 */
#include "qv_orbisk/listviews/price_spread_dlg.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>

#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/dialog_exchange.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {

// --- CPriceSpreadListCtrl ---

CPriceSpreadListCtrl::CPriceSpreadListCtrl() : ReportCtrl(kSettingsName) {}

// Ends the registration made in OnInitControl while model_, a member, still exists.
CPriceSpreadListCtrl::~CPriceSpreadListCtrl() { model_.remove_listener(this); }

bool CPriceSpreadListCtrl::OnInitControl() {
  struct ColumnDef {
    const char* caption;
    bool change;
    int decimals;
  };
  // The order is that of the PriceSpreadTable columns: LoadRows copies cells by index and
  // NotifyItemMetrics reads column 0 as the price. The loop below runs to
  // PriceSpreadTable::kColumns, so a column added there needs an entry here.
  static constexpr ColumnDef kColumns[] = {
      {"Sell Price", false, 3}, {"Sell Comm", false, 2}, {"Sell Value", false, 2},
      {"Sell Proceed", false, 2}, {"Gain", true, 2},     {"% Gain", true, 2},
  };
  for (int i = 0; i < PriceSpreadTable::kColumns; ++i) {
    const ColumnDef& c = kColumns[i];
    std::unique_ptr<widget::CDyncReportItem> item;
    if (c.change) item = std::make_unique<widget::CChangeRecordItem>(c.decimals);
    else item = std::make_unique<widget::CPriceRecordItem>(c.decimals);
    AddColumn(widget::ReportColumn(std::move(item), i, c.caption, 75, true, -1, true, true, true),
              widget::kAlignRight, false);
  }
  model_.add_listener(this);
  CaptureColumnLayout();
  LoadTemplateView(0, false);
  return true;
}

// Builds the whole row set first and replaces the model's rows in one call; a table of 0 rows
// empties the list.
void CPriceSpreadListCtrl::LoadRows(const PriceSpreadTable& table) {
  std::vector<widget::ReportDataModel::Row> rows(static_cast<std::size_t>(table.GetRowCount()));
  for (int r = 0; r < table.GetRowCount(); ++r) {
    auto& row = rows[static_cast<std::size_t>(r)];
    row.reserve(PriceSpreadTable::kColumns);
    for (int c = 0; c < PriceSpreadTable::kColumns; ++c) row.emplace_back(table.GetCell(r, c));
  }
  model_.set_rows(rows.begin(), rows.end(), false);
}

void CPriceSpreadListCtrl::NotifyItemMetrics(int record_index, int /*column_item_index*/,
                                             int /*child_index*/,
                                             widget::ReportItemMetrics& metrics) {
  if (record_index < 0 || static_cast<std::size_t>(record_index) >= model_.row_count()) return;
  // Prices are compared through is_zero of their difference, not with ==. A buy price beyond the
  // ends of the ladder colours no row.
  const double price = cell_value_as_double(model_.get_row(record_index)[0]);
  // The base price wins when the row is at both.
  if (is_zero(price - base_price_)) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kBasePriceColor);
  } else if (is_zero(price - buy_price_)) {
    metrics.has_background = true;
    metrics.background = get_theme_color(kBuyPriceColor);
  }
}

// --- CPriceSpreadDlg ---

CPriceSpreadDlg::CPriceSpreadDlg(std::string code, AlertMaker alerts)
    : alerts_(std::move(alerts)),
      position_(std::move(code), 0, 0, static_cast<std::int64_t>(std::time(nullptr))) {
  // Starting values until a price arrives: 10000 shares at 1.0. The rate is looked up by
  // position_.code because code has been moved from by now, and counts as 1.0 when none is known.
  position_.shares = kInitialQuantity;
  position_.price = 1.0;
  position_.exchange_rate = CCurrencyManager::instance().GetExchangeRate(position_.code).value_or(1.0);
  position_.fee = 0;
}

CPriceSpreadDlg::~CPriceSpreadDlg() { list_.detach(static_cast<widget::ReportFocusedRowListener*>(this)); }

// Nothing is written to the boxes here; the next Exchange(false) does that. A Recalculate before
// then would read the old box values back over the holding. Zero or negative shares leave the
// starting values in place.
void CPriceSpreadDlg::SetHolding(std::int64_t shares, double price, double commission) {
  if (shares <= 0) return;
  holding_ = true;
  position_.shares = shares;
  position_.price = price;
  // The ladder centres on the held price until the first market price replaces it.
  base_price_ = price;
  position_.fee = commission;
}

// Returns false as soon as a needed part is missing, and leaves the cleanup to the caller. The
// code is attached last, since on_records uses the combos and the list.
bool CPriceSpreadDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  // The ladder is as large as the layout's place for it, every column shown.
  if (!list_.CreateFromPlaceholder(kListPlaceholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
    return false;
  list_.SetKeepSelection(true);
  list_.attach(static_cast<widget::ReportFocusedRowListener*>(this));

  rows_combo_ = dynamic_cast<wxComboBox*>(FindWindow(kRowCountCombo));
  broker_combo_ = dynamic_cast<wxComboBox*>(FindWindow(kBrokerCombo));
  alert_button_ = dynamic_cast<wxButton*>(FindWindow(kAlertButton));
  if (!rows_combo_ || !broker_combo_ || !alert_button_) return false;
  // Disables the alert button and gives it its prompt; this needs alert_button_ to be set already.
  on_focused_row_changed(-1);
  // Fills the boxes before the handlers below are bound, so this first fill can neither end a
  // holding nor start a calculation.
  FillRowCountCombo();

  const std::string name =
      CDataMediator::instance().instrument_engine().get_instrument(position_.code).short_name;
  SetTitle(GetTitle() + " - " + wxString::FromUTF8(name.empty() ? position_.code : name));

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Recalculate(); }, kCalculateButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kCloseButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreateAlert(); }, kAlertButton);
  for (int id : {kQuantityEdit, kPriceEdit}) {
    if (wxWindow* edit = FindWindow(id)) {
      // A text change in the quantity or price box ends the holding, so the next calculation may
      // replace the commission by the broker's fee.
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        holding_ = false;
        e.Skip();
      });
      edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // Put off until the focus change is over, because Recalculate can bring up a message box
        // for a bad number.
        CallAfter([this] { Recalculate(); });
        e.Skip();
      });
    }
  }
  rows_combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Recalculate(); });
  rows_combo_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Recalculate(); });
  broker_combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Recalculate(); });

  // The first function turns true once a price has come and the ladder has rows; the second then
  // gives a text such as "price-spread: 16 rows around 2.000".
  probe_ = AddRoadProbe({"price-spread", [this] { return snapshot_ && list_.GetModel().row_count() > 0; },
                         [this] {
                           return "price-spread: " + std::to_string(list_.GetModel().row_count()) +
                                  " rows around " + format_number(base_price_, 3);
                         },
                         this});
  Layout();
  Fit();
  // The toolkit measures the broker box's margins whole only once it is on
  // the screen: the box is fitted to its names again then.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    // A new layout is made only when the fitting changed the minimum width.
    const int before = broker_combo_->GetMinSize().x;
    fit_choice_texts(*broker_combo_);
    if (broker_combo_->GetMinSize().x == before) return;
    Layout();
    Fit();
  });
  // The first record with a price gives the one snapshot.
  attach_code(position_.code);
  return true;
}

void CPriceSpreadDlg::FillRowCountCombo() {
  wxArrayString texts;
  texts.reserve(PriceSpreadTable::kMaxRows + 1);
  // Entries run from 0 up, so an entry's index is its row count; ChosenRowCount relies on that.
  for (int i = 0; i <= PriceSpreadTable::kMaxRows; ++i) texts.push_back(wxString::Format("%d", i));
  rows_combo_->Set(texts);
  rows_combo_->SetSelection(kInitialRows);
  FillBrokerCombo();
  Exchange(false);
}

void CPriceSpreadDlg::FillBrokerCombo() {
  const wxString remembered = broker_combo_->GetStringSelection();
  broker_combo_->Clear();
  broker_ids_.clear();
  // The remembered name wins, then the first broker with flag bit 0x2, then entry 0. With three
  // brokers of which the second is flagged, entry 1 is chosen, unless the third's name was
  // selected before, which gives entry 2.
  int chosen = -1, flagged = -1, index = 0;
  for (const auto& broker :
       BrokerManager::GetInstance().GetBrokersOfMarket(qv::market_of_instrument(position_.code))) {
    const wxString name = wxString::FromUTF8(broker->GetName());
    broker_combo_->Append(name);
    // Kept parallel to the combo: Recalculate uses the selected index here, so the entries must
    // stay in the order they were appended.
    broker_ids_.push_back(broker->GetId());
    if (!remembered.empty() && name == remembered) chosen = index;
    if (flagged < 0 && (broker->GetFlags() & 0x2) != 0) flagged = index;
    ++index;
  }
  if (chosen < 0) chosen = flagged >= 0 ? flagged : 0;
  if (broker_combo_->GetCount() > 0) broker_combo_->SetSelection(chosen);
  // A broker's whole name ("Lion City Securities") shows in the box.
  fit_choice_texts(*broker_combo_);
}

// Reads the boxes into the members when saving, otherwise writes the members into the boxes.
bool CPriceSpreadDlg::Exchange(bool saving) {
  DialogExchange dx(*this, saving);
  ddx_number(dx, kPriceEdit, position_.price, 3);
  ddx_int64_number(dx, kQuantityEdit, position_.shares);
  ddx_number(dx, kFeeEdit, position_.fee, 2);
  ddx_number(dx, kTotalEdit, total_, 2);
  return !dx.Failed();
}

int CPriceSpreadDlg::ChosenRowCount() const {
  const int selection = rows_combo_->GetSelection();
  if (selection != wxNOT_FOUND) return selection;
  // A typed count: its leading number, kept within the table.
  long typed = 0;
  // Text that does not convert as a whole counts as 0 rows. "5000" is cut to the table's maximum
  // and "-3" becomes 0.
  if (!rows_combo_->GetValue().ToLong(&typed)) typed = 0;
  return static_cast<int>(std::clamp<long>(typed, 0, PriceSpreadTable::kMaxRows));
}

bool CPriceSpreadDlg::Recalculate() {
  // On failure the table and the rows stay as they were.
  if (!rows_combo_ || !Exchange(true)) return false;
  table_.SetRowCount(ChosenRowCount());
  // No selection is -1 and becomes entry 0; with an empty broker list that finds no id, and broker
  // stays null.
  const int entry = std::max(broker_combo_->GetSelection(), 0);
  BrokerManager::BrokerPtr broker;
  // By its id: two brokers may share a name, each with its own fees.
  if (entry < static_cast<int>(broker_ids_.size()))
    broker = BrokerManager::GetInstance().FindBrokerById(broker_ids_[static_cast<std::size_t>(entry)]);
  // 10000 shares at 2.0 with a rate of 1.0 make 20000.
  const double amount =
      static_cast<double>(position_.shares) * position_.price * position_.exchange_rate;
  // A holding keeps its commission; without a broker the fee read from the box stays.
  if (broker && !holding_) position_.fee = broker->CalculateFee(amount);
  total_ = amount + position_.fee;
  table_.Compute(position_, base_price_, broker);
  // Both marked prices are set before the rows are loaded, so that NotifyItemMetrics colours the
  // new rows by the new prices.
  list_.SetBuyPrice(position_.price);
  list_.SetBasePrice(base_price_);
  list_.LoadRows(table_);
  list_.OnApplyDataChanges();
  Exchange(false);
  return true;
}

void CPriceSpreadDlg::on_records(const_iterator first, const_iterator last, int kind) {
  // Records may still come between the snapshot and the detaching.
  if (snapshot_ || kind == 2 || std::distance(first, last) != 1) return;
  const double last_done = first->last_price;
  // A zero price is no snapshot: the window goes on waiting for the next record.
  if (is_zero(last_done)) return;
  base_price_ = last_done;
  snapshot_ = true;
  if (!holding_) position_.price = last_done;
  // Has to come before Recalculate, which reads the price back from its box and would otherwise
  // restore the old one.
  Exchange(false);
  Recalculate();
  // One snapshot: the window stops following the market.
  CallAfter([this] {
    // Runs after on_records has returned, so the subscription is not dropped in the middle of a
    // notification; the window may have been detached in the meantime.
    if (!is_detached()) detach_code();
  });
}

void CPriceSpreadDlg::on_focused_row_changed(int row) {
  if (!alert_button_) return;
  alert_button_->Enable(row >= 0);
  if (row < 0 || row >= table_.GetRowCount()) {
    alert_button_->SetLabel("Select Row to Create Alert");
    return;
  }
  // Only a negative gain is a loss; a gain of exactly 0 is labelled as take profit, as in
  // OnCreateAlert.
  const bool loss = table_.GetCell(row, PriceSpreadTable::kGain) < 0;
  alert_button_->SetLabel(wxString::FromUTF8((loss ? "Stop Loss at " : "Take Profit at ") +
                                             format_number(table_.GetCell(row, 0), 3)));
}

void CPriceSpreadDlg::OnCreateAlert() {
  const int row = list_.GetFocusedRowIndex();
  if (row < 0 || row >= table_.GetRowCount()) return;
  if (!alerts_) return;
  const double price = table_.GetCell(row, PriceSpreadTable::kSellPrice);
  // A result of exactly 0 is no loss.
  if (table_.GetCell(row, PriceSpreadTable::kGain) < 0)
    alerts_({true, position_.code, price, "Stop Loss Alert"});
  else
    alerts_({false, position_.code, price, "Take Profit Alert"});
}

CPriceSpreadDlg* show_price_spread_dialog(const std::string& code, wxWindow* parent,
                                          CPriceSpreadDlg::AlertMaker alerts) {
  auto* dialog = new CPriceSpreadDlg(code, std::move(alerts));
  if (!dialog->Create(parent)) {
    // Once the native window exists, the toolkit has to destroy it; before that, the object is
    // deleted directly. On success the caller gets a pointer it does not own.
    if (dialog->GetHandle()) dialog->Destroy();
    else delete dialog;
    return nullptr;
  }
  dialog->Show();
  return dialog;
}

}  // namespace qv2
