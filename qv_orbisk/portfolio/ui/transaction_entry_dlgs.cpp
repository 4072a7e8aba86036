/*
 * Turns a stored transaction into editable controls for its kind, and the controls back into a
 * transaction. CreateEntryDialog picks the form class and loads its window; ShowTransaction then
 * sets the groups, portfolio currency and counter and fills the controls, and FillTransaction
 * reads them back. Create has to come first, because it sets up the group combo that FillGroupList
 * and SelectedGroupId work on. Each FillTransaction keeps one order: read the fields, check them,
 * resolve the group, and only then write to the caller's transaction, so a refusal leaves that
 * transaction as it was. The time to wait for a new group and the pump used meanwhile are shared
 * by all forms.
 */
#include "qv_orbisk/portfolio/ui/transaction_entry_dlgs.h"

#include <algorithm>
#include <charconv>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/portfolio/broker_manager.h"

namespace qv2 {
namespace te = transaction_entry;
namespace {

// Kept in a function-local static and handed out by reference, so SetGroupWait changes the wait
// for every form, open ones included.
std::chrono::milliseconds& GroupWait() {
  static std::chrono::milliseconds wait{5000};
  return wait;
}

TransactionDlgBase::WaitPump& Pump() {
  static TransactionDlgBase::WaitPump pump;
  return pump;
}

// One turn of the wait in SelectedGroupId. It has to let events through, or the group's id could
// not arrive while the loop runs. DispatchTimeout returns after 50 ms even when nothing happens,
// so the caller gets to look at its deadline again.
void PumpEvents() {
  if (Pump()) {
    Pump()();
    return;
  }
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(50);
}

wxTextCtrl* EditOf(wxWindow& form, int id) {
  return dynamic_cast<wxTextCtrl*>(form.FindWindow(id));
}

}  // namespace

// --- TransactionDlgBase ---

bool TransactionDlgBase::Create(wxWindow* parent) {
  // Without a current bundle or a layout for resource_ the form is unusable and false goes back to
  // CreateEntryDialog, which disposes of it.
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadPanel(*this, parent, resource_)) return false;
  // Set after loading, so that the host finds the form under the same id whichever kind's layout
  // was loaded.
  SetId(kControlId);
  groups_combo_ = kit::ItemDataCombo(dynamic_cast<wxComboBox*>(FindWindow(kGroupCombo)));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewGroup(); }, kNewGroupButton);
  return true;
}

void TransactionDlgBase::SetGroupWait(std::chrono::milliseconds wait) { GroupWait() = wait; }

// Handing back the previous pump lets a caller put it in place again afterwards.
TransactionDlgBase::WaitPump TransactionDlgBase::SetGroupWaitPump(WaitPump pump) {
  WaitPump previous = std::move(Pump());
  Pump() = std::move(pump);
  return previous;
}

std::string TransactionDlgBase::GroupNotConfirmed(const std::string& name) {
  return "The transaction group \"" + name +
         "\" has not been confirmed by the server yet. The transaction was not stored; please "
         "try again in a moment.";
}

void TransactionDlgBase::FillGroupList(std::int64_t group_id) {
  if (!groups_combo_) return;
  // Read before Clear, which drops the selection.
  const int remembered = groups_combo_.GetSelection();
  groups_combo_.Clear();
  // The empty entry must stay at index 0: SelectedGroupId takes index 0 as no group, and the real
  // names start at 1.
  groups_combo_.Append("", "");
  if (groups_)
    for (const TransactionGrp& group : groups_->groups())
      groups_combo_.Append(group.name, group.name);
  // Names made here that have no id yet are missing from groups_, so they are added by hand. Once
  // the id is known the name is already in the loop above, and the test keeps it from being listed
  // twice.
  for (const std::string& name : made_here_) {
    if (!groups_ || groups_->FindGroupId(name) == 0) groups_combo_.Append(name, name);
  }
  // The earlier choice is kept only if its index still exists after the refill: with 3 entries, a
  // remembered 2 stays and a remembered 3 falls back to the empty entry. The group of group_id,
  // when it has a name and is found, goes before both.
  int chosen = remembered > 0 && remembered < groups_combo_.GetCount() ? remembered : 0;
  const std::string name = groups_ ? groups_->GetGroupName(group_id) : std::string();
  if (!name.empty()) {
    const int found = groups_combo_.FindPrefix(name, 1);
    if (found >= 0) chosen = found;
  }
  groups_combo_.SetSelection(chosen);
}

void TransactionDlgBase::OnNewGroup() {
  std::optional<std::string> name;
  if (group_name_source_) {
    name = group_name_source_();
  } else {
    CInputBox box;
    if (box.ShowDialog(kGroupsTitle, kGroupsPrompt, this) == 1) name = box.GetText();
  }
  // No value means the input was cancelled, as opposed to a blank name, which is dropped further
  // down.
  if (!name) return;
  std::string trimmed = *name;
  // For "  Tech " the first erase leaves "Tech " and the second cuts from index 4. For a name of
  // blanks only, the first search gives npos and the erase empties the string; the second search
  // then gives npos too, and npos + 1 wraps to 0, which is a valid position in an empty string.
  trimmed.erase(0, trimmed.find_first_not_of(" \t"));
  trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
  if (trimmed.empty() || !groups_combo_) return;
  // Remembered so that SelectedGroupId can tell a group still on its way to the server, which is
  // worth waiting for, from a name that simply has no id.
  made_here_.push_back(trimmed);
  groups_combo_.SetSelection(groups_combo_.Append(trimmed, trimmed));
  if (groups_) groups_->AddGroup(trimmed);
}

// True with id 0 is a valid answer: nothing or the empty entry is selected, there are no groups,
// or a name not made in this form has no id. Only a name from made_here_ without an id goes on to
// the wait, and only the end of that wait gives false.
bool TransactionDlgBase::SelectedGroupId(std::int64_t& id) {
  id = 0;
  const int selection = groups_combo_ ? groups_combo_.GetSelection() : -1;
  if (selection <= 0 || !groups_) return true;
  const std::string name = groups_combo_.GetItemText(selection);
  id = groups_->FindGroupId(name);
  if (id != 0 || std::find(made_here_.begin(), made_here_.end(), name) == made_here_.end())
    return true;
  // A group made here moments ago: its id comes with the server's answer.
  // The form waits for it rather than file the transaction under no group.
  wxWindowDisabler disabler(wxGetTopLevelParent(this));
  wxBusyCursor busy;
  // The steady clock keeps the wait's length right when the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + GroupWait();
  // The id is looked up after each pump and the deadline tested before the next, so an answer that
  // comes in during the last pump still counts.
  while (id == 0 && std::chrono::steady_clock::now() < deadline) {
    PumpEvents();
    id = groups_->FindGroupId(name);
  }
  if (id != 0) return true;
  return Refuse(GroupNotConfirmed(name));
}

// Edits are written with ChangeValue, which sends no wxEVT_TEXT. With SetValue, the fee and totals
// the forms write themselves would come back through the handlers as if the user had typed them.
void TransactionDlgBase::SetText(int id, const std::string& text) {
  if (auto* label = dynamic_cast<wxStaticText*>(FindWindow(id)))
    label->SetLabel(wxString::FromUTF8(text));
  else if (auto* edit = EditOf(*this, id))
    edit->ChangeValue(wxString::FromUTF8(text));
}

// The const_cast is there because EditOf takes a non-const window; nothing is changed. An id that
// is neither an edit nor a label gives an empty string.
std::string TransactionDlgBase::TextOf(int id) const {
  auto* self = const_cast<TransactionDlgBase*>(this);
  if (auto* edit = EditOf(*self, id)) return edit->GetValue().utf8_string();
  if (auto* label = dynamic_cast<wxStaticText*>(self->FindWindow(id)))
    return label->GetLabel().utf8_string();
  return {};
}

// The constant false lets a check end in "return Refuse(...)".
bool TransactionDlgBase::Refuse(const std::string& message) {
  kit::MessageBox(message, kit::kWarningCaption, wxOK | wxICON_QUESTION, this);
  return false;
}

// --- CBuySellDlg ---

CBuySellDlg::~CBuySellDlg() {
  // A price request may still be attached when the form closes. It is ended here, while the object
  // is still a whole CBuySellDlg and on_records can be called on it.
  if (!is_detached()) detach_code();
}

bool CBuySellDlg::ShowTransaction(const Transaction& transaction,
                                  std::shared_ptr<TransactionGrps> groups,
                                  const CurrencyPair& portfolio) {
  // The form edits this copy. The caller's transaction is not touched until FillTransaction has
  // passed every check.
  transaction_ = transaction;
  counter_ = transaction.code;
  groups_ = std::move(groups);
  portfolio_ = portfolio;
  brokers_ = kit::ItemDataCombo(dynamic_cast<wxComboBox*>(FindWindow(kBroker)));
  FillGroupList(transaction_.group_id);
  FillBrokerList();

  const CCurrencyManager& currencies = CCurrencyManager::instance();
  const CurrencyPair own = currencies.GetCurrencyOf(counter_);
  // The rate matters only when the counter trades in another currency than the portfolio's. The
  // flag also decides whether the rate edit is read and whether InputOf passes it on, so a hidden
  // edit never affects the figures.
  rate_shown_ = own.first != portfolio_.first;
  for (int id : {kRate, kRateLabel})
    if (wxWindow* w = FindWindow(id)) w->Show(rate_shown_);
  // Only a new transaction takes the current rate, or 1.0 when none is known. A stored one keeps
  // the rate it was entered with.
  if (transaction_.is_new() && rate_shown_)
    transaction_.exchange_rate = currencies.GetRate(own.first, portfolio_.first).value_or(1.0);

  if (brokers_ && transaction_.broker_id != 0) {
    const std::string broker = BrokerManager::GetInstance().GetBrokerName(transaction_.broker_id);
    const int found = broker.empty() ? -1 : brokers_.FindPrefix(broker, 1);
    if (found >= 0) brokers_.SetSelection(found);
  }
  SetText(kPriceLabel, "Price (" + own.second + "):");
  SetText(kRateLabel, "Exchange rate to " + portfolio_.second + ":");
  // The doubled ampersand shows as one; a single one in a label would mark a shortcut letter.
  SetText(kFeeLabel, "Commission && Fee (" + portfolio_.second + "):");
  SetText(kTotalLabel, "Total Cost (" + portfolio_.second + "):");

  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { Recalculate(); }, kShares);
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { Recalculate(); }, kPrice);
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { Recalculate(); }, kRate);
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { OnCommissionEdited(); }, kFee);
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { ToggleManualFee(); }, kManualFee);
  Bind(
      wxEVT_COMBOBOX, [this](wxCommandEvent&) { Recalculate(); }, kBroker);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { FetchLastDone(); }, kLastDone);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrokerSettings(); }, kBrokerSettings);
  // The edits must be filled before Recalculate, which reads price, shares and rate back from them
  // and would otherwise overwrite transaction_ with whatever they held before.
  LoadControls();
  Recalculate();
  Layout();
  return true;
}

void CBuySellDlg::LoadControls() {
  DialogExchange dx(*this, false);
  ddx_int64_number(dx, kShares, transaction_.shares);
  ddx_number(dx, kPrice, transaction_.price, 3);
  ddx_number(dx, kFee, transaction_.fee, 2);
  ddx_number(dx, kRate, transaction_.exchange_rate, 4);
}

std::shared_ptr<CBrokerBase> CBuySellDlg::SelectedBroker() const {
  if (!brokers_ || brokers_.GetSelection() < 0) return nullptr;
  // By the id the entry keeps: two brokers may share a name, each with its
  // own fees.
  std::int64_t id = 0;
  const std::string data = brokers_.GetItemData(brokers_.GetSelection());
  // The whole text has to be a number: "12" gives broker 12, while "" and "12a" give null. The ids
  // are written by FillBrokerList with std::to_string.
  const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), id);
  if (error != std::errc() || end != data.data() + data.size()) return nullptr;
  return BrokerManager::GetInstance().FindBrokerById(id);
}

void CBuySellDlg::FillBrokerList() {
  if (!brokers_) return;
  const int remembered = brokers_.GetSelection();
  brokers_.Clear();
  // Runs parallel to the combo's entries, flags[i] belonging to entry i, because BrokerSelection
  // answers with an index into the combo. Every Append needs its push_back.
  std::vector<int> flags;
  for (const auto& broker : BrokerManager::GetInstance().GetBrokersOfMarket(
           static_cast<int>(qv::market_of_instrument(counter_)))) {
    brokers_.Append(broker->GetName(), std::to_string(broker->GetId()));
    flags.push_back(broker->GetFlags());
  }
  const int chosen = te::BrokerSelection(remembered, flags);
  if (chosen >= 0) brokers_.SetSelection(chosen);
}

// Built from transaction_, not from the edits, so the callers must bring transaction_ up to date
// first. The fee source, broker or manual fee, is left for them to set. A currency rate that is
// not known counts as 1.0.
te::BuySellInput CBuySellDlg::InputOf() const {
  const CCurrencyManager& currencies = CCurrencyManager::instance();
  te::BuySellInput in;
  in.kind = transaction_.activity_type;
  in.shares = transaction_.shares;
  in.price = transaction_.price;
  in.market_rate = currencies.GetExchangeRate(counter_).value_or(1.0);
  in.portfolio_rate = currencies.GetMarketCurrencyRate(counter_, portfolio_.first).value_or(1.0);
  if (rate_shown_) in.shown_rate = transaction_.exchange_rate;
  return in;
}

// Runs on each keystroke, so it takes the leading number of each edit and shows no message for
// half-typed input. Everything is computed afresh from the edits and written to transaction_,
// which keeps it in step with the screen.
void CBuySellDlg::Recalculate() {
  transaction_.price = te::LeadingNumber(TextOf(kPrice));
  transaction_.shares = te::LeadingInteger(TextOf(kShares));
  if (rate_shown_) transaction_.exchange_rate = te::LeadingNumber(TextOf(kRate));
  te::BuySellInput in = InputOf();
  // Declared outside the branch because in.broker is a plain pointer: this holds the broker until
  // ComputeBuySell is done.
  BrokerManager::BrokerPtr broker;
  if (manual_fee_) {
    in.manual_fee = te::LeadingNumber(TextOf(kFee));
  } else if (brokers_ && brokers_.GetSelection() >= 0) {
    broker = SelectedBroker();
    in.broker = broker.get();
  }
  figures_ = te::ComputeBuySell(in);
  transaction_.fee = figures_.commission;
  ShowFigures(true);
}

void CBuySellDlg::OnCommissionEdited() {
  // In broker mode the fee is an output of the form, so a change to its text must not be read as
  // input.
  if (!manual_fee_) return;
  te::BuySellInput in = InputOf();
  in.manual_fee = te::LeadingNumber(TextOf(kFee));
  figures_ = te::ComputeBuySell(in);
  transaction_.fee = figures_.commission;
  // False leaves the fee edit alone, as the user is typing in it.
  ShowFigures(false);
}

void CBuySellDlg::ShowFigures(bool fee_too) {
  // A manual fee is never rewritten, not even on a full recalculation. On switching to manual the
  // last computed commission therefore stays in the edit as the starting value: if the broker's
  // fee was 12.5, Recalculate reads that 12.5 back as the manual fee.
  if (fee_too && !manual_fee_) SetText(kFee, format_number(figures_.commission, 2));
  if (auto* fee = EditOf(*this, kFee)) fee->SetEditable(manual_fee_);
  SetText(kTotal, format_number(figures_.total, 2));
  if (wxWindow* w = FindWindow(kBroker)) w->Enable(!manual_fee_);
  if (wxWindow* w = FindWindow(kBrokerSettings)) w->Enable(!manual_fee_);
}

void CBuySellDlg::ToggleManualFee() {
  // The flag leads and the check box follows, so a call without a click works as well. SetValue
  // sends no checkbox event, so this does not toggle itself again.
  manual_fee_ = !manual_fee_;
  if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kManualFee))) box->SetValue(manual_fee_);
  Recalculate();
}

void CBuySellDlg::FetchLastDone() {
  if (counter_.empty()) return;
  // A second press while the first is still waiting ends the old request before attaching again.
  if (!is_detached()) detach_code();
  attach_code(counter_);
}

void CBuySellDlg::on_records(const_iterator first, const_iterator last, int kind) {
  // A delivery that does not bring exactly one record with a last price is passed over and the
  // form stays attached, waiting for the next.
  if (kind == 2 || std::distance(first, last) != 1 || is_zero(first->last_price)) return;
  transaction_.price = first->last_price;
  // The price has to reach its edit before Recalculate, which would otherwise read the old text
  // and overwrite the fetched price. The other edits are rewritten from transaction_ too.
  LoadControls();
  Recalculate();
  // One press gives one price.
  CallAfter([this] {
    if (!is_detached()) detach_code();
  });
}

void CBuySellDlg::OnBrokerSettings() {
  if (brokers_ && brokers_.GetSelection() >= 0) {
    if (auto broker = SelectedBroker()) BrokerManager::GetInstance().SaveBroker(true, broker->GetId());
  }
  // Filled again even if no broker was selected, since names and entries may have changed; the fee
  // is then worked out with the current settings.
  FillBrokerList();
  Recalculate();
}

bool CBuySellDlg::FillTransaction(Transaction& transaction) {
  DialogExchange dx(*this, true);
  // This copy only serves to check the edits: the exchange reports a field that holds no number,
  // which Recalculate would pass over. The values stored come from Recalculate below, which also
  // works out the fee.
  Transaction read = transaction_;
  ddx_int64_number(dx, kShares, read.shares);
  ddx_number(dx, kPrice, read.price, 3);
  if (rate_shown_) ddx_number(dx, kRate, read.exchange_rate, 4);
  if (manual_fee_) ddx_number(dx, kFee, read.fee, 2);
  if (dx.Failed()) return false;
  Recalculate();
  if (auto problem = te::CheckBuySell(transaction_.price, transaction_.shares, transaction_.fee,
                                      transaction_.exchange_rate))
    return Refuse(*problem);
  std::int64_t group = 0;
  // Comes after the checks because it may wait for the server, and before the first write because
  // it may still refuse.
  if (!SelectedGroupId(group)) return false;
  // Also done with a manual fee, when the combo is disabled but keeps its selection. Without a
  // broker the transaction keeps the broker id it came with.
  if (brokers_ && brokers_.GetSelection() >= 0) {
    if (auto broker = SelectedBroker()) transaction.broker_id = broker->GetId();
  }
  transaction.price = transaction_.price;
  transaction.shares = transaction_.shares;
  transaction.fee = transaction_.fee;
  transaction.exchange_rate = transaction_.exchange_rate;
  transaction.group_id = group;
  return true;
}

// --- CAddShareDlg ---

bool CAddShareDlg::ShowTransaction(const Transaction& transaction,
                                   std::shared_ptr<TransactionGrps> groups,
                                   const CurrencyPair& portfolio) {
  counter_ = transaction.code;
  groups_ = std::move(groups);
  portfolio_ = portfolio;
  shares_ = transaction.shares;
  price_ = transaction.price;
  FillGroupList(transaction.group_id);
  SetText(kTotalLabel, "Total (" + portfolio_.second + "):");
  SetText(kPriceLabel,
          "Price (" + CCurrencyManager::instance().GetCurrencyOf(counter_).second + "):");
  // The edits come first, as RecomputeTotal reads its numbers from them and not from shares_ and
  // price_.
  Exchange(false);
  RecomputeTotal();
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { RecomputeTotal(); }, kShares);
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { RecomputeTotal(); }, kPrice);
  return true;
}

// One field list for both directions: false writes the members to the edits, true reads them back.
bool CAddShareDlg::Exchange(bool saving) {
  DialogExchange dx(*this, saving);
  ddx_int64_number(dx, kShares, shares_);
  ddx_number(dx, kPrice, price_, 3);
  return !dx.Failed();
}

// 200 shares at 1.25 show a total of 250. The members are left alone; they change only when
// FillTransaction reads the edits.
void CAddShareDlg::RecomputeTotal() {
  // While the user types no box pops up: the total reads the edits as they
  // stand.
  const double total =
      static_cast<double>(te::LeadingInteger(TextOf(kShares))) * te::LeadingNumber(TextOf(kPrice));
  SetText(kTotal, format_number(total, 2));
}

bool CAddShareDlg::FillTransaction(Transaction& transaction) {
  if (!Exchange(true)) return false;
  if (auto problem = te::CheckAddShare(shares_)) return Refuse(*problem);
  std::int64_t group = 0;
  if (!SelectedGroupId(group)) return false;
  transaction.shares = shares_;
  transaction.price = price_;
  transaction.group_id = group;
  return true;
}

// --- CBonusIssueDlg ---

bool CBonusIssueDlg::ShowTransaction(const Transaction& transaction,
                                     std::shared_ptr<TransactionGrps> groups,
                                     const CurrencyPair& portfolio) {
  counter_ = transaction.code;
  groups_ = std::move(groups);
  portfolio_ = portfolio;
  // The two numbers of a bonus issue are kept in the transaction's remark, not in its shares and
  // price. BonusRemark writes what this reads, so the two must agree on the format.
  te::ReadBonusRemark(transaction.remark, bonus_, held_);
  FillGroupList(transaction.group_id);
  DialogExchange dx(*this, false);
  ddx_number(dx, kBonus, bonus_, 2);
  ddx_number(dx, kHeld, held_, 2);
  return true;
}

bool CBonusIssueDlg::FillTransaction(Transaction& transaction) {
  DialogExchange dx(*this, true);
  ddx_number(dx, kBonus, bonus_, 2);
  // Skipped after a failure, so one store attempt does not complain about both fields.
  if (!dx.Failed()) ddx_number(dx, kHeld, held_, 2);
  if (dx.Failed()) return false;
  if (auto problem = te::CheckBonusIssue(bonus_, held_)) return Refuse(*problem);
  std::int64_t group = 0;
  if (!SelectedGroupId(group)) return false;
  transaction.remark = te::BonusRemark(bonus_, held_);
  transaction.group_id = group;
  return true;
}

// --- CDividendDlg ---

bool CDividendDlg::ShowTransaction(const Transaction& transaction,
                                   std::shared_ptr<TransactionGrps> groups,
                                   const CurrencyPair& portfolio) {
  counter_ = transaction.code;
  groups_ = std::move(groups);
  portfolio_ = portfolio;
  // A dividend's total also lives in the remark, written by DividendRemark.
  total_ = te::ReadDividendRemark(transaction.remark);
  FillGroupList(transaction.group_id);
  SetText(kTotalLabel, "Total (" + portfolio_.second + "):");
  DialogExchange dx(*this, false);
  ddx_number(dx, kTotal, total_, 3);
  return true;
}

bool CDividendDlg::FillTransaction(Transaction& transaction) {
  DialogExchange dx(*this, true);
  if (!ddx_number(dx, kTotal, total_, 3) || dx.Failed()) return false;
  if (auto problem = te::CheckDividend(total_)) return Refuse(*problem);
  std::int64_t group = 0;
  if (!SelectedGroupId(group)) return false;
  transaction.remark = te::DividendRemark(total_);
  transaction.group_id = group;
  return true;
}

// --- CShareAdjustmentDlg ---

bool CShareAdjustmentDlg::ShowTransaction(const Transaction& transaction,
                                          std::shared_ptr<TransactionGrps> groups,
                                          const CurrencyPair& portfolio) {
  counter_ = transaction.code;
  groups_ = std::move(groups);
  portfolio_ = portfolio;
  // Split and consolidation share this form, and CheckShareAdjustment needs the kind to judge the
  // old and new counts.
  kind_ = transaction.activity_type;
  te::ReadAdjustmentRemark(transaction.remark, old_, new_);
  FillGroupList(transaction.group_id);
  DialogExchange dx(*this, false);
  ddx_int64_number(dx, kOld, old_);
  ddx_int64_number(dx, kNew, new_);
  return true;
}

bool CShareAdjustmentDlg::FillTransaction(Transaction& transaction) {
  DialogExchange dx(*this, true);
  ddx_int64_number(dx, kOld, old_);
  if (!dx.Failed()) ddx_int64_number(dx, kNew, new_);
  if (dx.Failed()) return false;
  if (auto problem = te::CheckShareAdjustment(kind_, old_, new_)) return Refuse(*problem);
  std::int64_t group = 0;
  if (!SelectedGroupId(group)) return false;
  transaction.remark = te::AdjustmentRemark(old_, new_);
  transaction.group_id = group;
  return true;
}

TransactionDlgBase* CreateEntryDialog(int kind, wxWindow* parent) {
  TransactionDlgBase* form = nullptr;
  // Every EntryForm value needs its case here: there is no default, and form is used below without
  // a null test.
  switch (te::FormOfKind(kind)) {
    case te::EntryForm::kBuySell:
      form = new CBuySellDlg;
      break;
    case te::EntryForm::kBonusIssue:
      form = new CBonusIssueDlg;
      break;
    case te::EntryForm::kDividend:
      form = new CDividendDlg;
      break;
    case te::EntryForm::kAddShare:
      form = new CAddShareDlg;
      break;
    case te::EntryForm::kShareAdjustment:
      form = new CShareAdjustmentDlg;
      break;
    case te::EntryForm::kNone:
      return nullptr;
  }
  // Once created, the window belongs to its parent, which deletes it; the caller must not.
  if (form->Create(parent)) return form;
  // If loading failed after the native window was made, wxWidgets has to take it down through
  // Destroy. Without a handle there is no window to destroy and the object is simply deleted.
  if (form->GetHandle())
    form->Destroy();
  else
    delete form;
  return nullptr;
}

}  // namespace qv2
