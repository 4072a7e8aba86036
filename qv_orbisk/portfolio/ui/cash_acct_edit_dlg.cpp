/*
 * Edits the deposits and withdrawals of a cash account through one shared transaction set. The
 * dialog, the movement list and the summary row each listen to that set: user actions change the
 * set, and its notifications rebuild the rows and the button states. The entry fields work on
 * editor_, a private copy that reaches the set only on submit. SetAccount comes before Create when
 * the title is to name the portfolio, because Create writes the title. The statistics object is
 * held by reference and must outlive the dialog.
 */
#include "qv_orbisk/portfolio/ui/cash_acct_edit_dlg.h"

#include <cstdint>
#include <ctime>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ui/dialog_exchange.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/portfolio/ui/transaction_edit_dlg.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace qv2 {
namespace te = transaction_entry;
using widget::CellValue;
using widget::ReportColumn;

namespace {

// The "Activity" of a cash movement: its kind as "Withdraw" in red, "Deposit"
// in green, "Unknown" in black.
class CCashTypeItem : public widget::CTextRecordItem {
 public:
  // The cell carries the numeric kind; the text and colour are looked up here, so value_ holds the
  // caption and not the number.
  void SetValue(const CellValue& value) override {
    const te::CashKindLook look = te::LookOfCashKind(widget::cell_value_as_int64(value));
    value_ = look.text;
    SetTextColor(look.colour);
  }
  std::unique_ptr<widget::CDyncReportItem> Clone() const override {
    return std::make_unique<CCashTypeItem>(*this);
  }
};

// A figure of the cash account: 0 is a balance, shown as 0.00.
class CAmountItem : public widget::CPriceRecordItem {
 public:
  CAmountItem() : CPriceRecordItem(2) {}
  std::string GetCaption() const override { return format_number(value_, 2); }
  std::unique_ptr<widget::CDyncReportItem> Clone() const override {
    return std::make_unique<CAmountItem>(*this);
  }
};

}  // namespace

// --- CCashTransactionListCtrl ---

CCashTransactionListCtrl::CCashTransactionListCtrl()
    : ReportCtrl(kSettingsName), model_(kCellCount) {}

// The set is shared and may outlive this control, so the listener is taken off before the control
// goes.
CCashTransactionListCtrl::~CCashTransactionListCtrl() {
  if (set_) set_->detach(static_cast<TransactionsListener*>(this));
  model_.remove_listener(this);
}

bool CCashTransactionListCtrl::OnInitControl() {
  using Item = std::unique_ptr<widget::CDyncReportItem>;
  // Columns are not added in the order of the cells: each names its cell by the Cell index, so
  // Date comes first here although it reads cell 1. Reordering the enum therefore means changing
  // the rows built in OnTransactionsChanged as well.
  AddColumn(ReportColumn(Item(new widget::CTimeRecordItem("%d/%m/%y %H:%M")), kDate, "Date", 80,
                         true, -1, true, true, true),
            widget::kAlignCenter, false);
  // The id is kept but never shown nor offered.
  AddColumn(ReportColumn(Item(new widget::CDynGeneralItem<std::int64_t>()), kId, "TID", 60, true,
                         -1, false, false, false),
            widget::kAlignCenter, false);
  AddColumn(ReportColumn(Item(new CCashTypeItem()), kActivity, "Activity", 50, true, -1, true, true,
                         true),
            widget::kAlignCenter, false);
  AddColumn(
      ReportColumn(Item(new CAmountItem()), kAmount, "Amount", 50, true, -1, true, true, true),
      widget::kAlignRight, true);
  AddColumn(ReportColumn(Item(new widget::CCheckBoxRecordItem(false)), kValidated, "Validated", 40,
                         true, -1, false, true, true),
            widget::kAlignCenter, false);
  AddColumn(ReportColumn(Item(new widget::CTextRecordItem()), kNotes, "Notes", 100, true, -1, false,
                         true, true),
            widget::kAlignLeft, false);
  model_.add_listener(this);
  if (kit::ReportControl* control = GetControl()) {
    control->SetSortOrder({{kDate, false}});
    control->SetFitIntoView(true);
  }
  AddSummaryRow(
      te::kCashSummaryCaption,
      [this](std::vector<CellValue>& cells) {
        // The lambda reads set_ each time it is called, so the total follows SetTransactions
        // without a new summary row. Without a set the amount is 0.0. The resize makes sure that
        // the cell at kAmount exists before it is written.
        if (cells.size() < kCellCount) cells.resize(kCellCount);
        cells[kAmount] = set_ ? te::NetDeposits(*set_) : 0.0;
      },
      0);
  ShowSummaryRow(true);
  widget::ReportCtrlBase::attach(static_cast<widget::ReportCellEventListener*>(this));
  widget::ReportCtrlBase::attach(static_cast<widget::ReportMouseListener*>(this));
  CaptureColumnLayout();
  LoadTemplateView(0, false);
  return true;
}

// Rows and row_index_ are emptied together, so no row of the old set can be looked up in the new
// one. The new rows are built in OnTransactionsChanged, when the set notifies. Passing null just
// leaves the list empty.
void CCashTransactionListCtrl::SetTransactions(std::shared_ptr<Transactions> set) {
  model_.clear();
  row_index_.clear();
  if (set_) set_->detach(static_cast<TransactionsListener*>(this));
  set_ = std::move(set);
  if (set_) set_->attach(static_cast<TransactionsListener*>(this));
}

// Goes from row to set index through row_index_. The second bound check covers a set that has
// shrunk since the rows were built. The pointer refers to the set's own element, so it should be
// used before the set is changed.
const Transaction* CCashTransactionListCtrl::TransactionOfRow(int row) const {
  if (!set_ || row < 0 || static_cast<std::size_t>(row) >= row_index_.size()) return nullptr;
  const std::size_t at = row_index_[static_cast<std::size_t>(row)];
  return at < set_->size() ? &set_->GetAt(at) : nullptr;
}

// Rebuilds the rows from scratch, ignoring a set that is not the one shown. Other activity kinds
// are skipped, so row numbers and set indexes can differ: for a deposit, a buy and a withdrawal,
// row_index_ becomes {0, 2}, and TransactionOfRow(1) returns the element at index 2.
void CCashTransactionListCtrl::OnTransactionsChanged(Transactions& set) {
  if (&set != set_.get()) return;
  std::vector<widget::ReportDataModel::Row> rows;
  row_index_.clear();
  for (std::size_t i = 0; i < set.size(); ++i) {
    const Transaction& t = set.GetAt(i);
    if (t.activity_type != TransactionKind::kDeposit &&
        t.activity_type != TransactionKind::kWithdraw)
      continue;
    row_index_.push_back(i);
    // The values must stand in the order of the Cell enum: id, date, activity, amount, validated,
    // notes.
    rows.push_back({CellValue(t.id), CellValue(widget::CTime(t.time)),
                    CellValue(static_cast<std::int64_t>(t.activity_type)), CellValue(t.price),
                    CellValue(t.enabled != 0), CellValue(t.note)});
  }
  model_.set_rows(rows.begin(), rows.end(), false);
}

void CCashTransactionListCtrl::on_cell_check(int row, int column) {
  if (column != kValidated || !set_) return;
  const Transaction* t = TransactionOfRow(row);
  if (!t) return;
  // The set's element is const here, so a copy is flipped and handed to Modify under the same id.
  // Any non-zero enabled value turns into 0, and 0 turns into 1.
  Transaction flipped = *t;
  flipped.enabled = t->enabled != 0 ? 0 : 1;
  set_->Modify(flipped);
}

void CCashTransactionListCtrl::on_left_button_up(unsigned /*flags*/, widget::CellPoint point) {
  if (IsPointOffRows(point)) Populate();
}

// --- CCashTransactionSummaryCtrl ---

CCashTransactionSummaryCtrl::CCashTransactionSummaryCtrl(TransactionStatistics& statistics)
    : ReportCtrl(kSettingsName), statistics_(statistics), model_(3) {}

CCashTransactionSummaryCtrl::~CCashTransactionSummaryCtrl() {
  if (set_) set_->detach(static_cast<TransactionsListener*>(this));
  model_.remove_listener(this);
}

bool CCashTransactionSummaryCtrl::OnInitControl() {
  static const char* const kCaptions[] = {"Cash Position", "Unrealized Proceeds", "Total"};
  for (int i = 0; i < 3; ++i)
    AddColumn(ReportColumn(std::make_unique<CAmountItem>(), i, kCaptions[i], 50, true, -1, true,
                           true, true),
              widget::kAlignLeft, false);
  model_.add_listener(this);
  if (kit::ReportControl* control = GetControl()) control->SetFitIntoView(true);
  CaptureColumnLayout();
  return true;
}

void CCashTransactionSummaryCtrl::SetTransactions(std::shared_ptr<Transactions> set) {
  model_.clear();
  if (set_) set_->detach(static_cast<TransactionsListener*>(this));
  set_ = std::move(set);
  if (set_) set_->attach(static_cast<TransactionsListener*>(this));
}

// Works out the three figures afresh on each notification from the shown set and keeps them in
// summary_, which SummaryText reads later. The single row's cells follow the order of kCaptions.
void CCashTransactionSummaryCtrl::OnTransactionsChanged(Transactions& set) {
  if (&set != set_.get()) return;
  summary_ = te::SummaryOf(te::NetDeposits(set), statistics_);
  std::vector<widget::ReportDataModel::Row> rows{{CellValue(summary_.cash_position),
                                                  CellValue(summary_.unrealised),
                                                  CellValue(summary_.total)}};
  model_.set_rows(rows.begin(), rows.end(), false);
}

// --- CashAcctEditDlg ---

CashAcctEditDlg::CashAcctEditDlg(TransactionStatistics& statistics)
    : statistics_(statistics),
      editor_("", TransactionKind::kNone, 0, data_module::home_market_now()),
      summary_(statistics) {}

// The dialog is registered with the list and with the shared set, so it takes itself off both
// while list_ and summary_ are still alive. Giving the two controls a null set then makes them
// detach as well.
CashAcctEditDlg::~CashAcctEditDlg() {
  static_cast<widget::ReportCtrl&>(list_).detach(
      static_cast<widget::ReportFocusedRowListener*>(this));
  static_cast<widget::ReportCtrl&>(list_).detach(
      static_cast<widget::ReportCellEventListener*>(this));
  if (set_) set_->detach(static_cast<TransactionsListener*>(this));
  list_.SetTransactions(nullptr);
  summary_.SetTransactions(nullptr);
}

void CashAcctEditDlg::SetAccount(const std::string& code, std::shared_ptr<Transactions> set) {
  editor_.code = code;
  set_ = std::move(set);
  if (auto* line = dynamic_cast<TradingLine*>(set_.get()); line && line->folder())
    editor_.folder_id = line->folder()->get_id();
  // Before the window exists the set is only stored, and Create does the attaching. Once there is
  // a window, the new set is attached here and handed to both controls.
  if (GetHandle()) {
    if (set_) set_->attach(static_cast<TransactionsListener*>(this));
    list_.SetTransactions(set_);
    summary_.SetTransactions(set_);
    Refresh();
  }
}

// Only an AsyncTransactions has a loading state. Any other set counts as loaded at once, and no
// set counts as not loaded.
bool CashAcctEditDlg::IsLoaded() const {
  const auto* async = dynamic_cast<const AsyncTransactions*>(set_.get());
  return set_ && (!async || async->state() == AsyncTransactions::kReady);
}

bool CashAcctEditDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  if (const wxImage icon = bundle->Picture(kIcon); icon.IsOk()) {
    wxIcon big;
    big.CopyFromBitmap(wxBitmap(icon));
    SetIcon(big);
  }
  if (auto* line = dynamic_cast<TradingLine*>(set_.get()); line && line->folder())
    SetTitle(wxString::FromUTF8(te::kCashTitle + line->folder()->caption()));
  kinds_ = dynamic_cast<wxChoice*>(FindWindow(kKind));
  date_ = TransactionTimeField(FindWindow(kDate));
  if (!kinds_ || !date_.Text()) return false;
  // The client data is the kind itself, cast through intptr_t, and not a pointer to an object.
  // RefreshStates, OnSubmit and OnKindChange cast it back the same way, so the four places must
  // change together.
  for (const te::KindEntry& entry : te::CashKinds())
    kinds_->Append(wxString::FromUTF8(entry.name),
                   reinterpret_cast<void*>(static_cast<std::intptr_t>(entry.kind)));
  if (!list_.CreateFromPlaceholder(kListPlaceholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL) ||
      !summary_.CreateFromPlaceholder(kSummaryPlaceholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
    return false;
  list_.SetKeepSelection(true);
  list_.SetTransactions(set_);
  // The dialog has several listener bases, and the cast picks the one being registered. The
  // destructor detaches the same two.
  static_cast<widget::ReportCtrl&>(list_).attach(
      static_cast<widget::ReportFocusedRowListener*>(this));
  static_cast<widget::ReportCtrl&>(list_).attach(
      static_cast<widget::ReportCellEventListener*>(this));
  summary_.SetTransactions(set_);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnKindChange(); }, kKind);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnSubmit(); }, kSubmit);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kRemove);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnBalance(); }, kBalance);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, kExport);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); }, kPrint);
  // The balance button follows the set's deliveries.
  if (set_) set_->attach(static_cast<TransactionsListener*>(this));
  Refresh();
  Fit();
  SetMinSize(GetSize());
  CentreOnParent();
  return true;
}

void CashAcctEditDlg::LoadControls() {
  date_.Show(editor_.time);
  if (auto* notes = dynamic_cast<wxTextCtrl*>(FindWindow(kNotes)))
    notes->ChangeValue(wxString::FromUTF8(editor_.note));
  // The false flag means from the variable to the control; OnSubmit passes true for the way back.
  DialogExchange dx(*this, false);
  ddx_number(dx, kAmount, editor_.price, 2);
}

// Takes the date and notes into editor_. An unreadable date leaves the previous time in place and
// gives false, though the notes are still stored. The amount is not read here; OnSubmit does that
// itself.
bool CashAcctEditDlg::SaveControls() {
  const std::optional<std::int64_t> time = date_.Read();
  if (time) editor_.time = *time;
  if (auto* notes = dynamic_cast<wxTextCtrl*>(FindWindow(kNotes)))
    editor_.note = notes->GetValue().utf8_string();
  return time.has_value();
}

void CashAcctEditDlg::OnTransactionsChanged(Transactions& /*set*/) {
  // Only the states are refreshed, not the fields, so a notification that arrives while the user
  // types does not overwrite the entry.
  if (GetHandle()) RefreshStates();
}

void CashAcctEditDlg::Refresh() {
  LoadControls();
  RefreshStates();
}

// Derives captions, visibility and enabling from the set, the editor and the trading cash. It
// leaves the date, notes and amount text alone, so it can run at any time after Create.
void CashAcctEditDlg::RefreshStates() {
  const double trading = te::TradingCash(statistics_);
  const te::CashControls c = te::CashControlsOf(
      set_ != nullptr, editor_.is_new(), editor_.activity_type, !set_ || set_->empty(), trading);
  const auto enable = [this](int id, bool on) {
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
  };
  const auto show = [this](int id, bool on) {
    if (wxWindow* w = FindWindow(id)) w->Show(on);
  };
  enable(kRemove, c.remove_enabled);
  show(kRemove, set_ ? c.remove_shown : true);
  enable(kDate, c.fields_enabled);
  enable(kKind, c.fields_enabled);
  enable(kNotes, c.entry_enabled);
  enable(kAmount, c.entry_enabled);
  // Submit stays enabled without a set, where OnSubmit answers with a message instead of storing.
  enable(kSubmit, set_ ? c.entry_enabled : true);
  // The balance needs the whole set: not before its first delivery.
  show(kBalance, c.balance_shown && IsLoaded());
  if (auto* submit = dynamic_cast<wxButton*>(FindWindow(kSubmit)))
    submit->SetLabel(wxString::FromUTF8(c.submit_caption));
  if (auto* prompt = dynamic_cast<wxStaticText*>(FindWindow(kPrompt)))
    prompt->SetLabel(wxString::FromUTF8(c.prompt));
  if (kinds_) {
    // Finds the entry by its stored kind and not by position. If no entry matches, the selection
    // stays as it was.
    for (unsigned i = 0; i < kinds_->GetCount(); ++i)
      if (static_cast<int>(reinterpret_cast<std::intptr_t>(kinds_->GetClientData(i))) ==
          editor_.activity_type)
        kinds_->SetSelection(static_cast<int>(i));
  }
  // Showing or hiding buttons and changing captions alters the space they need, so the sizers are
  // run again.
  Layout();
}

// Starts a new entry but keeps the given kind, so that several movements of one kind can be
// entered in a row. The new entry is built from the old editor_ before replacing it.
void CashAcctEditDlg::Reset(int kind) {
  Transaction fresh = te::FreshTransaction(editor_, data_module::home_market_now());
  fresh.activity_type = kind;
  editor_ = fresh;
  Refresh();
}

// The date, amount, set and validity are checked in this order, and the first failure returns
// before the set is touched. By then editor_ may already hold some of the typed values. After a
// successful store the editor is reset to a new entry, so a second press does not modify the same
// movement again.
bool CashAcctEditDlg::OnSubmit() {
  // A date that does not read stops the store at its field.
  if (!SaveControls()) {
    kit::MessageBox(date_.RefusalText(), kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    if (date_.Text()) date_.Text()->SetFocus();
    return false;
  }
  {
    DialogExchange dx(*this, true);
    if (!ddx_number(dx, kAmount, editor_.price, 2) || dx.Failed()) return false;
  }
  if (kinds_ && kinds_->GetSelection() != wxNOT_FOUND)
    editor_.activity_type = static_cast<int>(reinterpret_cast<std::intptr_t>(
        kinds_->GetClientData(static_cast<unsigned>(kinds_->GetSelection()))));
  if (!set_) {
    kit::MessageBox(te::kInvalidStatus, kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    return false;
  }
  if (!editor_.is_valid()) {
    kit::MessageBox(te::kInvalidData, kit::kWarningCaption, wxOK | wxICON_QUESTION, this);
    return false;
  }
  if (editor_.is_new())
    set_->Add(editor_);
  else
    set_->Modify(editor_);
  Reset(editor_.activity_type);
  return true;
}

void CashAcctEditDlg::OnRemove() {
  // The movement being edited comes first; with a new entry in the editor, the list's focused row
  // is used. An id of 0 means nothing was found: no question is asked and the editor is just
  // reset. Answering No returns before the reset and so keeps the entry.
  std::int64_t id = 0;
  if (!editor_.is_new()) {
    id = editor_.id;
  } else if (const Transaction* t = list_.TransactionOfRow(list_.GetFocusedRowIndex())) {
    id = t->id;
  }
  if (id > 0 && set_) {
    if (kit::MessageBox(te::kRemoveQuestion, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION,
                        this) != wxID_YES)
      return;
    set_->Remove(id);
  }
  Reset(editor_.activity_type);
}

void CashAcctEditDlg::OnBalance() {
  if (!set_) return;
  // The movement is computed from editor_ and the trading cash. Text typed into the fields is not
  // read first, and the reset then replaces it.
  set_->Add(te::BalanceMovement(editor_, te::TradingCash(statistics_)));
  Reset(editor_.activity_type);
}

void CashAcctEditDlg::OnKindChange() {
  if (!kinds_ || kinds_->GetCount() == 0) return;
  // GetSelection gives -1 when nothing is chosen, and max turns that into entry 0; the count check
  // above guarantees that this entry exists.
  const int at = std::max(kinds_->GetSelection(), 0);
  // Must come before Refresh, which rewrites the fields from editor_ and would otherwise lose
  // typed notes and date. The result is ignored, so an unreadable date goes back to the last good
  // time without a message.
  SaveControls();
  editor_.activity_type = static_cast<int>(
      reinterpret_cast<std::intptr_t>(kinds_->GetClientData(static_cast<unsigned>(at))));
  Refresh();
}

void CashAcctEditDlg::OnExport() {
  ExportTransactionList(list_, GetTitle().utf8_string(), export_file_);
}

void CashAcctEditDlg::OnPrint() {
  if (list_.GetControl()) widget::CReportCtrlPrinter(list_).Print(GetTitle().utf8_string());
}

// The row argument only tells whether a row has focus; the movement itself is looked up by the
// list's own focused index. editor_ receives a copy, so typing does not change the set until
// OnSubmit.
void CashAcctEditDlg::on_focused_row_changed(int row) {
  if (row < 0) {
    editor_ = te::FreshTransaction(editor_, data_module::home_market_now(), false);
  } else if (const Transaction* t = list_.TransactionOfRow(list_.GetFocusedRowIndex())) {
    editor_ = *t;
  }
  Refresh();
}

void CashAcctEditDlg::on_cell_right_click(int /*row*/, int /*column*/) {
  kit::ReportControl* control = list_.GetControl();
  if (!set_ || !control) return;
  const std::vector<int> selected = list_.GetSelectedRowIndices();
  qv::channels::InstrumentMenu menu;
  // The items depend on how many rows are selected and how many exist. Their ids are the commands
  // that OnMenuCommand switches on.
  for (const te::CashMenuItem& item :
       te::CashMenuItems(true, selected.size(), list_.GetModel().row_count())) {
    qv::channels::InstrumentMenuEntry entry;
    entry.id = item.id;
    entry.caption = item.text;
    entry.begin_group = item.begins_group;
    menu.push_back(entry);
  }
  if (menu.empty()) return;
  OnMenuCommand(ChooseMenuCommand(*control, menu));
}

void CashAcctEditDlg::OnMenuCommand(int command) {
  if (!set_) return;
  switch (command) {
    case te::kInsertNewCommand:
      editor_ = te::FreshTransaction(editor_, data_module::home_market_now(), false);
      break;
    case te::kRemoveCommand:
      for (int row : list_.GetSelectedRowIndices())
        if (const Transaction* t = list_.TransactionOfRow(row)) set_->Remove(t->id);
      break;
    case te::kRemoveAllCommand:
      // Only a Yes empties the set, but Refresh below runs after either answer.
      if (kit::MessageBox(te::kRemoveAllQuestion, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION,
                          this) == wxID_YES)
        set_->RemoveAll();
      break;
    default:
      // An unknown command leaves before Refresh, so text typed into the fields stays.
      return;
  }
  Refresh();
}

std::string CashAcctEditDlg::SummaryText(int which) const {
  const te::CashSummary& s = const_cast<CashAcctEditDlg*>(this)->summary_.GetSummary();
  // Any value other than 0 or 1 gives the total. The figures are those of the summary control's
  // last notification and are not recomputed here.
  const double value = which == 0 ? s.cash_position : which == 1 ? s.unrealised : s.total;
  return format_number(value, 2);
}

}  // namespace qv2
