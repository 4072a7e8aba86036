/*
 * Keeps sets of transactions in time order and tells their listeners whenever the contents change.
 * A simple set edits its own vector; an asynchronous one subscribes through the channel mediator,
 * sends its edits to the transaction engine and takes rows in through on_records. Work that needs
 * the loaded rows waits in a queue until the first delivery makes the set ready. The folder and
 * counter sets differ in the condition they supply, which serves both the subscription and the
 * removal of all rows. Transaction groups follow the same pattern with their own subscription.
 */
#include "qv_orbisk/portfolio/transaction_sets.h"

#include <algorithm>
#include <utility>

#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/datacache/account_statements.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace {

using qv::channels::channel_mediator;
namespace wire = data_module::wire;

// Rows are inserted in the order given; a kind already present keeps its name.
std::map<int, std::string> make_names(std::initializer_list<std::pair<int, const char*>> rows) {
  std::map<int, std::string> names;
  for (const auto& [kind, name] : rows) names.emplace(kind, name);
  return names;
}

// The == is overloaded on expressions: it builds a condition to hand on and compares nothing here.
qv::ExprPtr folder_condition(const std::string& tag) {
  return qv::make_field_expr(wire::TagList) == qv::make_code_expr(tag);
}

}  // namespace

const std::map<int, std::string>& TransactionKindNames() {
  // Built on the first call and kept for the life of the program, so callers may hold on to the
  // returned reference.
  static const std::map<int, std::string> names = make_names({{TransactionKind::kBuy, "Buy"},
                                                              {TransactionKind::kSell, "Sell"},
                                                              {TransactionKind::kBonusIssue, "Bonus Issue"},
                                                              {TransactionKind::kDividend, "Dividend"},
                                                              {TransactionKind::kAddShare, "Add Share"},
                                                              {TransactionKind::kShareSplit, "Share Split"},
                                                              {TransactionKind::kShareConsolidation, "Share Consolidation"},
                                                              {TransactionKind::kNone, ""}});
  return names;
}

const std::map<int, std::string>& CashKindNames() {
  static const std::map<int, std::string> names =
      make_names({{TransactionKind::kDeposit, "Deposit"}, {TransactionKind::kWithdraw, "Withdraw"}, {TransactionKind::kNone, ""}});
  return names;
}

// ---- Transactions ----------------------------------------------------------------

void Transactions::Add(const Transaction& transaction) {
  // An invalid transaction is dropped without any sign to the caller, and the listeners are not
  // told.
  if (transaction.is_valid()) Insert(transaction);
}

void Transactions::Modify(const Transaction& transaction) {
  // A new transaction has no stored counterpart to replace, so it is turned away before the
  // search.
  if (!transaction.is_valid() || transaction.is_new()) return;
  const auto it = std::find_if(transactions_.begin(), transactions_.end(),
                               [&](const Transaction& t) { return t.id == transaction.id; });
  if (it == transactions_.end()) return;
  const Transaction stored = *it;  // Replace may change the sequence
  // Both versions are passed on because the sets need different things: the simple one looks up
  // the stored id, while the asynchronous one gives the engine the old and the new transaction.
  Replace(stored, transaction);
}

void Transactions::NotifyListeners() {
  // Listeners receive the whole set and no description of what changed, so each has to work out
  // its figures from the full sequence.
  for_each([this](TransactionsListener* listener) { listener->OnTransactionsChanged(*this); });
}

void Transactions::on_attached(TransactionsListener* listener) {
  // A listener attached late gets the current contents straight away and need not wait for the
  // next change. For an asynchronous set that has not loaded yet, this first call shows an empty
  // sequence.
  listener->OnTransactionsChanged(*this);
}

void Transactions::sort_by_time() {
  // Stable, so that transactions of one time keep their order from one sort
  // to the next and a view does not shuffle them on every change.
  std::stable_sort(transactions_.begin(), transactions_.end(), data_module::transaction_earlier);
}

// ---- SimpleTransactions --------------------------------------------------------------

void SimpleTransactions::RemoveAll() {
  transactions_.clear();
  NotifyListeners();
}

void SimpleTransactions::Insert(const Transaction& transaction) {
  transactions_.push_back(transaction);
  // The new row was appended last and the sort is stable, so it ends up behind the existing rows
  // of the same time.
  sort_by_time();
  NotifyListeners();
}

void SimpleTransactions::Erase(std::int64_t id) {
  const auto it = std::find_if(transactions_.begin(), transactions_.end(),
                               [&](const Transaction& t) { return t.id == id; });
  if (it == transactions_.end()) return;
  // Taking a row out cannot disturb the order of the rest, so no sort is needed here.
  transactions_.erase(it);
  NotifyListeners();
}

void SimpleTransactions::Replace(const Transaction& stored, const Transaction& edited) {
  const auto it = std::find_if(transactions_.begin(), transactions_.end(),
                               [&](const Transaction& t) { return t.id == stored.id; });
  if (it != transactions_.end()) *it = edited;
  // The edit may have changed the time, and with it the row's place in the sequence.
  sort_by_time();
  NotifyListeners();
}

// ---- AsyncTransactions -----------------------------------------------------------------

AsyncTransactions::~AsyncTransactions() {
  // Work still waiting is dropped without being run, since it needs rows that will no longer
  // arrive.
  pending_.clear();
  // The pointer is null when the set was never started. Otherwise the subscription refers to this
  // object and has to end before it is gone.
  if (subscribed_to_) subscribed_to_->unsubscribe_transaction(*this);
}

void AsyncTransactions::Start() {
  // Further calls do nothing, so a set subscribes at most once. The condition comes from the
  // derived class, so this must not be called from the constructor of AsyncTransactions.
  if (state_ != kNotStarted) return;
  // Set before subscribing, so that a delivery made within the subscribe call would leave the set
  // ready and not be overwritten with the waiting state.
  state_ = kWaiting;
  subscribed_to_ = &channel_mediator();
  subscribed_to_->subscribe_transaction(data_module::TransactionSubscription{MakeCondition()},
                                           *this);
}

void AsyncTransactions::on_records(const_iterator first, const_iterator last, int kind) {
  // A complete set replaces the rows and new records are added to them. Any other kind returns
  // early: it does not make the set ready, run the queue or reach the listeners.
  if (kind == data_module::kCompleteSet) {
    transactions_.assign(first, last);
  } else if (kind == data_module::kNewRecords) {
    transactions_.insert(transactions_.end(), first, last);
  } else {
    return;
  }
  sort_by_time();
  // Has to come before the queue runs: a queued Erase calls Erase again, which in any other state
  // would only queue itself once more.
  state_ = kReady;
  // The queue is taken first: an operation that queues again (it cannot, the
  // set is ready now) or writes does not disturb the walk.
  std::deque<std::function<void()>> queued;
  queued.swap(pending_);
  // The operations stay in the local queue until the function returns. What they hold, such as the
  // shared pointers of a waiting transfer, therefore lives on through the notification below.
  for (auto& operation : queued) operation();
  // Listeners hear every delivery, also one that ran queued operations:
  // otherwise a set whose queued work brings no further delivery (a copy
  // into another folder) would leave its listeners on the empty set.
  NotifyListeners();
}

void AsyncTransactions::Enqueue(std::function<void()> operation) {
  // A ready set runs the operation before returning; otherwise it runs later, from within
  // on_records. Callers must not count on either.
  if (state_ == kReady) {
    operation();
    return;
  }
  pending_.push_back(std::move(operation));
  // The operation is queued before the set starts, so that even a delivery made within Start would
  // find it.
  if (state_ == kNotStarted) Start();
}

void AsyncTransactions::RemoveAll() {
  // The engine gets the same condition as the subscription, so one call covers all the rows of the
  // set without listing their ids.
  channel_mediator().transaction_engine().delete_transaction(MakeCondition());
  state_ = kReady;
  transactions_.clear();
  NotifyListeners();
}

void AsyncTransactions::Insert(const Transaction& transaction) {
  // The rows held here are not touched and no listener is told; the new row enters through
  // on_records. The set need not be loaded for this, which lets a transfer write into a target
  // that was never started.
  channel_mediator().transaction_engine().insert_transaction(transaction, GetFolderTag());
}

void AsyncTransactions::Erase(std::int64_t id) {
  if (state_ == kReady) {
    channel_mediator().transaction_engine().delete_transactions(id);
  } else {
    // Until the rows have arrived the removal waits in the queue, and queuing it also starts a set
    // that was not started.
    Enqueue([this, id] { Erase(id); });
  }
}

void AsyncTransactions::Replace(const Transaction& stored, const Transaction& edited) {
  channel_mediator().transaction_engine().update_transaction(stored, edited);
}

// ---- FolderTransactionHistory and TradingLine ---------------------------------------------

FolderTransactionHistory::FolderTransactionHistory(
    std::shared_ptr<qv::channels::WatchlistChannel> folder)
    : folder_(std::move(folder)) {}

std::string FolderTransactionHistory::GetFolderTag() const {
  // Without a folder the tag is that of id 0.
  return data_module::folder_tag_text(folder_ ? folder_->get_id() : 0);
}

qv::ExprPtr FolderTransactionHistory::MakeCondition() const {
  return folder_condition(GetFolderTag());
}

TradingLine::TradingLine(std::shared_ptr<qv::channels::WatchlistChannel> folder, std::string code)
    : folder_(std::move(folder)), code_(std::move(code)) {}

std::string TradingLine::GetFolderTag() const {
  return data_module::folder_tag_text(folder_ ? folder_->get_id() : 0);
}

qv::ExprPtr TradingLine::MakeCondition() const {
  // Narrows the folder to one counter. Since RemoveAll uses this condition too, it deletes only
  // this counter's rows here, while FolderTransactionHistory clears the whole folder.
  return folder_condition(GetFolderTag()) &&
         (qv::make_field_expr(wire::InstCode) == qv::make_code_expr(code_));
}

void TradingLine::CopyTo(const std::shared_ptr<TradingLine>& self,
                         const std::shared_ptr<TradingLine>& target) {
  Transfer(self, target, false);
}

void TradingLine::MoveTo(const std::shared_ptr<TradingLine>& self,
                         const std::shared_ptr<TradingLine>& target) {
  Transfer(self, target, true);
}

void TradingLine::Transfer(const std::shared_ptr<TradingLine>& self,
                           const std::shared_ptr<TradingLine>& target, bool move) {
  if (!self || !target) return;
  // Within one folder, a copy would double every row, and a move would then delete the copies
  // along with the originals, since both match the same condition.
  if (self->GetFolderTag() == target->GetFolderTag()) return;  // not into its own folder
  if (self->code_ != target->code_) return;
  if (self->state() != kReady) {
    // Before the first delivery items() is still empty, so a move made now would copy nothing and
    // then delete everything. The captured pointers keep both lines alive until the rows arrive
    // and the transfer runs again from the top.
    self->Enqueue([self, target, move] { Transfer(self, target, move); });
    return;
  }
  const Sequence copies = self->items();  // the target may be this line's set's neighbour
  for (const Transaction& t : copies) target->Add(t);
  // The rows are removed only after every one has been handed to the target.
  if (move) self->RemoveAll();
}

// ---- TransactionGrps ------------------------------------------------------------------------

TransactionGrps::TransactionGrps(std::int64_t folder_id)
    : folder_id_(folder_id), subscribed_to_(&channel_mediator()) {
  // The subscription begins with the object, with no separate start as for the transactions. It
  // matches the folder by its number, where they match a text tag.
  subscribed_to_->subscribe_transaction_grp(
      data_module::TransactionSubscription{qv::make_field_expr(wire::FolderID) ==
                                           qv::make_int64_expr(folder_id)},
      *this);
}

// The data cache would drop a dead monitor by itself; unsubscribing lets the
// server subscription go as soon as nobody needs it.
TransactionGrps::~TransactionGrps() { subscribed_to_->unsubscribe_transaction_grp(*this); }

void TransactionGrps::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kCompleteSet) {
    groups_.assign(first, last);
  } else if (kind == data_module::kNewRecords) {
    groups_.insert(groups_.end(), first, last);
  }
}

void TransactionGrps::AddGroup(const std::string& name) {
  // The list held here is not changed; FindGroupId finds the new name only once on_records has
  // brought the group.
  channel_mediator().transaction_grp_engine().insert_transaction_group(
      TransactionGrp(name, folder_id_, 0));
}

void TransactionGrps::RenameGroup(const TransactionGrp& group) {
  channel_mediator().transaction_grp_engine().update_transaction_group(group);
}

void TransactionGrps::DeleteGroup(std::int64_t id) {
  channel_mediator().transaction_grp_engine().delete_transaction_group(id);
}

std::int64_t TransactionGrps::FindGroupId(const std::string& name) const {
  // An empty name means no group, so it gives 0 without a search and can never match a group that
  // has no name.
  if (name.empty()) return 0;
  for (const TransactionGrp& group : groups_) {
    if (group.name == name) return group.id;
  }
  return 0;
}

std::string TransactionGrps::GetGroupName(std::int64_t id) const {
  for (const TransactionGrp& group : groups_) {
    if (group.id == id) return group.name;
  }
  // An unknown id gives an empty text and no error; transaction_history::GroupName shows such rows
  // under "Default".
  return {};
}
