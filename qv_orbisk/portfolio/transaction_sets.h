// The transactions of a portfolio as observable sets. A set keeps its
// transactions in time order and tells its listeners of every change. A
// simple set lives in memory only (what-if figures, subsets, the edit
// dialogs); an asynchronous set mirrors the server's rows of one folder, or
// of one instrument within a folder, through the data cache: its writes go to
// the server and the set changes only when the store delivers the new state.
// Everything here runs on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/account_records.h"

class CDataMediator;

namespace qv::channels {
class WatchlistChannel;
}

using data_module::Transaction;
using data_module::TransactionGrp;

// The transaction kinds, as the records' `activity_type` holds them.
struct TransactionKind {
  enum : int {
    kBuy = 0,
    kSell = 1,
    kBonusIssue = 2,
    kDividend = 3,
    kAddShare = 4,
    kShareSplit = 5,
    kShareConsolidation = 6,
    kWithdraw = 7,
    kDeposit = 8,
    kNone = 99,
  };
};

// Kind to name, for the share kinds ("Buy" ... "Share Consolidation") and for
// the cash kinds ("Withdraw", "Deposit"); both hold 99 with an empty name.
const std::map<int, std::string>& TransactionKindNames();
const std::map<int, std::string>& CashKindNames();

class Transactions;

// Told when a set's contents changed, and once when attached. A listener can
// sit in a set's list and in other lists (a statistics container's) at once.
class TransactionsListener : public LinkableObject<1> {
 public:
  virtual ~TransactionsListener() = default;
  virtual void OnTransactionsChanged(Transactions& set) = 0;
};

class Transactions : public SubjectSourceImpl<TransactionsListener> {
 public:
  using Sequence = std::deque<Transaction>;

  // Brings the set to life: a simple set tells its listeners, an
  // asynchronous one subscribes (once).
  virtual void Start() = 0;
  virtual void RemoveAll() = 0;
  virtual void Insert(const Transaction& transaction) = 0;
  virtual void Erase(std::int64_t id) = 0;
  virtual void Replace(const Transaction& stored, const Transaction& edited) = 0;

  // The number of transactions (the listeners: listener_count).
  std::size_t size() const noexcept { return transactions_.size(); }
  std::size_t listener_count() const noexcept {
    return SubjectSourceImpl<TransactionsListener>::size();
  }
  bool empty() const noexcept { return transactions_.empty(); }
  // In time order; std::out_of_range at or past the end.
  const Transaction& GetAt(std::size_t index) const { return transactions_.at(index); }
  const Sequence& items() const noexcept { return transactions_; }

  // Inserts a transaction that can be stored; drops any other silently.
  void Add(const Transaction& transaction);
  void Remove(std::int64_t id) { Erase(id); }
  // Replaces the stored transaction of the same id; nothing for an invalid
  // or new transaction, or one not in the set.
  void Modify(const Transaction& transaction);
  void NotifyListeners();

 protected:
  // A new listener hears the current contents at once.
  void on_attached(TransactionsListener* listener) override;
  void sort_by_time();

  Sequence transactions_;
};

class SimpleTransactions : public Transactions {
 public:
  void Start() override { NotifyListeners(); }
  void RemoveAll() override;
  void Insert(const Transaction& transaction) override;
  // Erases the first transaction of the id; an id not in the set tells nobody.
  void Erase(std::int64_t id) override;
  // Overwrites the first transaction with the stored one's id; found or not,
  // the set is sorted and its listeners told.
  void Replace(const Transaction& stored, const Transaction& edited) override;
};

// A set kept in step with the server. Operations asked before the first
// delivery wait in a queue and run once it has arrived.
class AsyncTransactions : public Transactions, public TransactionMonitor {
 public:
  enum State : int { kNotStarted = 0, kWaiting = 1, kReady = 2 };

  AsyncTransactions() = default;
  AsyncTransactions(const AsyncTransactions&) = delete;
  AsyncTransactions& operator=(const AsyncTransactions&) = delete;
  // Unsubscribes; queued operations are dropped without running.
  ~AsyncTransactions() override;

  void Start() override;
  // Deletes every stored transaction of the set's condition on the server and
  // empties the set at once.
  void RemoveAll() override;
  // Inserted on the server under the folder's tag; it arrives with the next
  // delivery.
  void Insert(const Transaction& transaction) override;
  // Before the first delivery the deletion waits for it.
  void Erase(std::int64_t id) override;
  void Replace(const Transaction& stored, const Transaction& edited) override;

  // The store's delivery: a complete set replaces the contents, new records
  // are added, other kinds are ignored (the store sends changes as complete
  // sets). Then queued operations run and the listeners are told.
  void on_records(const_iterator first, const_iterator last, int kind) override;

  // Runs the operation now when ready; otherwise queues it, starting the
  // subscription when it was not started.
  void Enqueue(std::function<void()> operation);

  // The rows of the server that belong to the set.
  virtual qv::ExprPtr MakeCondition() const = 0;
  // "<id>" of the folder.
  virtual std::string GetFolderTag() const = 0;

  State state() const noexcept { return state_; }

 private:
  State state_ = kNotStarted;
  std::deque<std::function<void()>> pending_;
  CDataMediator* subscribed_to_ = nullptr;  // the mediator Start subscribed through
};

// Every transaction of one folder.
class FolderTransactionHistory : public AsyncTransactions {
 public:
  explicit FolderTransactionHistory(std::shared_ptr<qv::channels::WatchlistChannel> folder);

  qv::ExprPtr MakeCondition() const override;
  std::string GetFolderTag() const override;
  const std::shared_ptr<qv::channels::WatchlistChannel>& folder() const noexcept { return folder_; }

 private:
  std::shared_ptr<qv::channels::WatchlistChannel> folder_;
};

// The transactions of one instrument code within one folder.
class TradingLine : public AsyncTransactions {
 public:
  TradingLine(std::shared_ptr<qv::channels::WatchlistChannel> folder, std::string code);

  qv::ExprPtr MakeCondition() const override;
  std::string GetFolderTag() const override;
  const std::string& code() const noexcept { return code_; }
  const std::shared_ptr<qv::channels::WatchlistChannel>& folder() const noexcept { return folder_; }

  // Inserts every transaction of `self` into `target`, a line of the same
  // code in another folder (nothing otherwise); MoveTo then empties `self`.
  // Before `self`'s first delivery the call waits for it, holding both lines.
  static void CopyTo(const std::shared_ptr<TradingLine>& self,
                     const std::shared_ptr<TradingLine>& target);
  static void MoveTo(const std::shared_ptr<TradingLine>& self,
                     const std::shared_ptr<TradingLine>& target);

 private:
  static void Transfer(const std::shared_ptr<TradingLine>& self,
                       const std::shared_ptr<TradingLine>& target, bool move);

  std::shared_ptr<qv::channels::WatchlistChannel> folder_;
  std::string code_;
};

// The transaction groups of one folder, in delivery order. Subscribed from
// construction; its users read it when they need it (no listeners).
class TransactionGrps : public TransactionGrpMonitor {
 public:
  using Groups = std::deque<TransactionGrp>;

  explicit TransactionGrps(std::int64_t folder_id);
  TransactionGrps(const TransactionGrps&) = delete;
  TransactionGrps& operator=(const TransactionGrps&) = delete;
  ~TransactionGrps() override;

  void on_records(const_iterator first, const_iterator last, int kind) override;

  // Writes: the groups change when the server's rows come back.
  void AddGroup(const std::string& name);
  void RenameGroup(const TransactionGrp& group);
  void DeleteGroup(std::int64_t id);

  std::int64_t GetFolderId() const noexcept { return folder_id_; }
  // The id of the first group of the name (case-sensitive); 0 for an empty
  // name or none.
  std::int64_t FindGroupId(const std::string& name) const;
  // The name of the first group of the id; empty when none.
  std::string GetGroupName(std::int64_t id) const;
  const Groups& groups() const noexcept { return groups_; }

 private:
  Groups groups_;
  std::int64_t folder_id_;
  CDataMediator* subscribed_to_;
};
