#pragma once
// The monitor groups: for one subscription key a group sends one query,
// keeps the records of its replies and hands them to any number of monitors
// on the user-interface thread. Every monitor gets one complete set (kind 3)
// before any other notification; after that the group's notification policy
// decides how changes travel. Nothing here locks: replies, ticks and
// subscriptions all run on the user-interface thread, and weak pointers keep
// notifications away from monitors that died.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/datacache/query_pump.h"

namespace data_module {

// What the one-second tick refreshes.
class Refreshable {
 public:
  virtual ~Refreshable() = default;
  virtual void refresh() = 0;
};

// The kinds of notification a monitor receives.
enum NotificationKind : int {
  kNewRecords = 0,
  kRecordUpdated = 1,
  kRecordDeleted = 2,
  kCompleteSet = 3,
};

}  // namespace data_module

// The observer of one data kind. Groups and engines hold it only through
// weak pointers to its reference holder, released by its destructor.
template <class Key, class Record, class Container = std::deque<Record>>
class Monitor {
 public:
  using KeyType = Key;
  using RecordType = Record;
  using ContainerType = Container;
  using const_iterator = typename Container::const_iterator;

  struct ReferenceHolder {
    Monitor* monitor;
  };

  Monitor() : holder_(std::make_shared<ReferenceHolder>(ReferenceHolder{this})) {}
  // A copy is another monitor: its own holder, not registered.
  Monitor(const Monitor&) : Monitor() {}
  Monitor& operator=(const Monitor&) { return *this; }
  virtual ~Monitor() = default;

  // [first, last) and a NotificationKind.
  virtual void on_records(const_iterator first, const_iterator last, int kind) = 0;

  std::int64_t registration_id() const noexcept { return registration_id_; }
  void set_registration_id(std::int64_t id) noexcept { registration_id_ = id; }
  std::weak_ptr<ReferenceHolder> reference() const noexcept { return holder_; }

 private:
  std::int64_t registration_id_ = 0;
  std::shared_ptr<ReferenceHolder> holder_;
};

namespace data_module {

// The identity of a stored record: found through `same_identity(a, b)` next
// to the record type.
struct SameIdentity {
  template <class Record>
  bool operator()(const Record& a, const Record& b) const {
    return same_identity(a, b);
  }
};

// The value of the last occurrence of the field in a wire record (the one a
// parse keeps), or null.
inline const qv::FieldValue* last_field(const qv::Records::Record& wire, int field) {
  const qv::FieldValue* found = nullptr;
  for (const auto& [id, value] : wire.fields) {
    if (id == field) found = &value;
  }
  return found;
}

// The record a wire record is parsed onto: for an update (kind 1) the stored
// record of the seed's identity, so that fields the update leaves out keep
// their values; else the seed.
template <class Store, class Record>
Record stored_or_seed(Store& store, const qv::Records::Record& wire, Record seed) {
  if (wire.kind == 1) {
    const auto it = store.find(seed);
    if (store.holds(it)) return *it;
  }
  return seed;
}

// The same for a record known by the integer key field (`id`; 0 when the
// wire record has none).
template <class Store, class Record>
Record stored_or_keyed(Store& store, const qv::Records::Record& wire, int key_field,
                       Record fresh) {
  const qv::FieldValue* key = last_field(wire, key_field);
  fresh.id = key ? qv::field_value_to_int64(*key) : 0;
  return stored_or_seed(store, wire, std::move(fresh));
}

// The records in arrival order; an insert never looks for a duplicate.
template <class Record, class Identity = SameIdentity>
class InMemoryStorePolicy {
 public:
  static constexpr bool kSingleRecord = false;
  using Container = std::deque<Record>;

  typename Container::iterator find(const Record& record) {
    return std::find_if(records_.begin(), records_.end(),
                        [&](const Record& stored) { return Identity{}(stored, record); });
  }
  bool holds(typename Container::iterator it) const { return it != records_.end(); }
  void append(const Record& record) { records_.push_back(record); }
  void erase(typename Container::iterator it) { records_.erase(it); }
  void clear() { records_.clear(); }
  std::shared_ptr<const Container> snapshot() const {
    return std::make_shared<const Container>(records_);
  }
  const Container& records() const noexcept { return records_; }

 private:
  Container records_;
};

// The records in arrival order, as InMemoryStorePolicy keeps them, found
// through an index of their integer key (`KeyOf`, a member pointer) instead
// of a walk through all of them: for stores that take corrections of single
// records among thousands (a day's quote movements). The index holds each
// key's first position; a removal, rare, builds it again.
template <class Record, auto KeyOf, class Identity = SameIdentity>
class KeyIndexedStorePolicy {
 public:
  static constexpr bool kSingleRecord = false;
  using Container = std::deque<Record>;

  typename Container::iterator find(const Record& record) {
    const auto found = index_.find(record.*KeyOf);
    if (found == index_.end()) return records_.end();
    const auto it = records_.begin() + static_cast<std::ptrdiff_t>(found->second);
    if (Identity{}(*it, record)) return it;
    // The key's first record is another one (of another code): records of
    // the same identity share the key, so the first of them comes later.
    return std::find_if(it, records_.end(),
                        [&](const Record& stored) { return Identity{}(stored, record); });
  }
  bool holds(typename Container::iterator it) const { return it != records_.end(); }
  void append(const Record& record) {
    records_.push_back(record);
    index_.try_emplace(record.*KeyOf, records_.size() - 1);
  }
  void erase(typename Container::iterator it) {
    records_.erase(it);
    index_.clear();
    for (std::size_t i = 0; i < records_.size(); ++i) index_.try_emplace(records_[i].*KeyOf, i);
  }
  void clear() {
    records_.clear();
    index_.clear();
  }
  std::shared_ptr<const Container> snapshot() const {
    return std::make_shared<const Container>(records_);
  }
  const Container& records() const noexcept { return records_; }

 private:
  using Key = std::remove_cvref_t<decltype(std::declval<const Record&>().*KeyOf)>;
  Container records_;
  std::unordered_map<Key, std::size_t> index_;
};

// Exactly one record and whether it is valid. Never emptied; a delete only
// makes it invalid.
template <class Record>
class InMemorySingleRecordStorePolicy {
 public:
  static constexpr bool kSingleRecord = true;
  using Container = std::deque<Record>;

  explicit InMemorySingleRecordStorePolicy(Record record = Record()) : record_(std::move(record)) {}

  Record& record() noexcept { return record_; }
  const Record& record() const noexcept { return record_; }
  bool valid() const noexcept { return valid_; }
  void set_valid(bool valid) noexcept { valid_ = valid; }
  std::shared_ptr<const Container> snapshot() const {
    return valid_ ? std::make_shared<const Container>(1, record_)
                  : std::make_shared<const Container>();
  }

 private:
  Record record_;
  bool valid_ = false;
};

// Inserts go out as one batch at the end of a message; an update or delete
// marks the store changed, so the message ends with the whole store.
struct BatchNotificationPolicy {};
// Inserts are batched; each update and delete is delivered at once.
struct SaparateNotificationPolicy {};
// Every change marks the store changed: monitors always get the whole store.
struct FullSnapShotNotificationPolicy {};
// Like the full snapshot; an update of a record not stored appends it.
struct InstrumentQueryNotificationPolicy {};

// The subscription state shared by every group: the key it runs on and
// whether it runs at all.
template <class Key>
class AttachableSubscriptionObserver {
 public:
  virtual ~AttachableSubscriptionObserver() = default;

  // Runs the subscription for `key`; nothing when it already runs on it.
  void attach(const Key& key) {
    if (!detached_ && key == current_key_) return;
    if (!detached_) {
      stop();
      on_detach();
      detached_ = true;
    }
    on_attach(key);
    start(key);
    detached_ = false;
    current_key_ = key;
  }

  bool detached() const noexcept { return detached_; }
  const Key& current_key() const noexcept { return current_key_; }

 protected:
  virtual void start(const Key& key) = 0;
  virtual void stop() = 0;
  virtual void on_attach(const Key&) {}
  virtual void on_detach() {}
  void set_detached() noexcept { detached_ = true; }

 private:
  Key current_key_{};
  bool detached_ = true;
};

// Turns a key into a query and takes the replies.
template <class Key>
class SubscriptionQVQueryAdapter : public AttachableSubscriptionObserver<Key>,
                                   public QVQueryCallback {
 public:
  bool active() const noexcept { return active_; }
  const qv::Query& current_query() const noexcept { return query_; }

  // A reply of the current query: applied when it succeeded, carries records
  // and the group still runs; anything else is dropped. A record that does
  // not parse is skipped (and logged): the rest of the message still applies
  // and is told.
  void on_query_result(const qv::AsyncQueryResult& result) {
    if (!result.success || !result.records || !active_) return;
    clear_batch();
    std::size_t skipped = 0;
    std::string reason;
    for (const auto& record : *result.records) {
      try {
        on_record(record);
      } catch (const std::exception& e) {
        if (skipped++ == 0) reason = e.what();
      }
    }
    flush();
    if (skipped != 0) log_skipped_records("monitor group", skipped, reason);
  }

 protected:
  void start(const Key& key) override {
    // The last cancel's node, kept for the next one (see stop()).
    if (query_.kind() == qv::Query::kUnsubscribe) spare_node_ = query_.nodes().front();
    fill_query(key, query_);
    active_ = true;
    if (query_.nodes().empty()) return;  // e.g. a market that is not active
    // Replies of a subscription this group has since stopped may still be
    // on their way; only the current one's count (a late message of the old
    // one would otherwise be taken for the new first snapshot).
    const std::uint64_t generation = ++generation_;
    query(query_, [this, generation](qv::AsyncQueryResult result) {
      if (generation == generation_) on_query_result(result);
    });
  }

  void stop() override {
    active_ = false;
    ++generation_;
    if (query_.kind() != 1 || query_.nodes().empty()) return;
    query_.unsubscribe(spare_node_);
    send(query_);
  }

  virtual qv::Query make_query(const Key& key) = 0;
  // The subscription of the key written over `query` (the last one, now an
  // unsubscribe): a group that subscribes its key again and again (a code
  // that comes and goes with each scan) can reuse its storage and nodes.
  virtual void fill_query(const Key& key, qv::Query& query) { query = make_query(key); }
  virtual void on_record(const qv::Records::Record& record) = 0;
  virtual void flush() = 0;
  virtual void clear_batch() = 0;

 private:
  qv::Query query_{qv::ALL_MARKETS};
  // The node of the last cancel while the subscription runs: a code that
  // comes and goes with each scan cancels on the same node each time, when
  // nobody else holds it any more.
  qv::detail::OpNodePtr spare_node_;
  bool active_ = false;
  std::uint64_t generation_ = 0;
};

// The group of one key: store, monitors, and the policy that turns each
// record of a reply into notifications. `Replace` 1: every reply is a
// complete result (the store is emptied before each one, and an update of a
// record not stored appends it).
//
// Instantiated once: each group's header declares its MonitorGroup and
// Engine specialisations `extern template` and the group's own source file
// instantiates them. The data mediator's header holds every engine, and a
// hundred files include it; without that each of them would instantiate the
// whole framework for every group again (seconds of compiling a file).
template <class M, class Store, class Notification, int Replace>
class MonitorGroup : public SubscriptionQVQueryAdapter<typename M::KeyType>, public Refreshable {
 public:
  using MonitorType = M;
  using Key = typename M::KeyType;
  using Record = typename M::RecordType;
  using Records = std::deque<Record>;
  using Holder = typename M::ReferenceHolder;
  using MonitorRef = std::weak_ptr<Holder>;
  using MonitorList = std::deque<MonitorRef>;

  static_assert(Replace == 0 || Replace == 1);

  explicit MonitorGroup(Key key, Store store = Store())
      : store_(std::move(store)), key_(std::move(key)) {}

  // Stops a running subscription; nobody is told.
  ~MonitorGroup() override {
    attached_.clear();
    newly_attached_.clear();
    if (!this->detached()) {
      SubscriptionQVQueryAdapter<Key>::stop();
      this->set_detached();
    }
  }

  const Key& key() const noexcept { return key_; }
  Store& store() noexcept { return store_; }
  const Store& store() const noexcept { return store_; }
  const MonitorList& attached_monitors() const noexcept { return attached_; }
  MonitorList& newly_attached_monitors() noexcept { return newly_attached_; }
  bool has_monitors() const noexcept { return !attached_.empty() || !newly_attached_.empty(); }
  bool online() const noexcept { return online_; }
  void set_online(bool online) noexcept { online_ = online; }
  bool awaiting_first_snapshot() const noexcept { return awaiting_first_; }
  void set_awaiting_first_snapshot(bool awaiting) noexcept { awaiting_first_ = awaiting; }

  // Hands the store to the monitors that joined since the last tick, unless
  // the first snapshot is still to come (it reaches them then).
  void refresh() override {
    if (newly_attached_.empty()) return;
    auto snapshot = store_.snapshot();
    MonitorList taken;
    taken.swap(newly_attached_);
    attached_.insert(attached_.end(), taken.begin(), taken.end());
    if (!awaiting_first_) notify_monitors(taken, *snapshot, kCompleteSet);
  }

  // Each monitor of a copy of `list` in turn (so that monitors may subscribe
  // or unsubscribe from their handler); one that died or throws is removed.
  void notify_monitors(const MonitorList& list, const Records& records, int kind) {
    const MonitorList copy = list;
    for (const auto& entry : copy) {
      if (!deliver(entry, records, kind)) remove_monitor(entry, true);
    }
  }

  bool deliver(const MonitorRef& entry, const Records& records, int kind) {
    const auto holder = entry.lock();
    if (!holder) return false;
    try {
      holder->monitor->on_records(records.begin(), records.end(), kind);
    } catch (...) {
      return false;  // a failing monitor is dropped like a dead one, unreported
    }
    return true;
  }

  void remove_monitor(const MonitorRef& entry, bool stop_when_empty) {
    if (!entry.expired()) {
      if (!erase_first(newly_attached_, entry)) erase_first(attached_, entry);
    } else {
      purge_dead_monitors();
    }
    if (stop_when_empty && !has_monitors() && !this->detached()) {
      this->stop();
      this->on_detach();
      this->set_detached();
    }
  }

  void purge_dead_monitors() {
    const auto dead = [](const MonitorRef& entry) { return entry.expired(); };
    attached_.erase(std::remove_if(attached_.begin(), attached_.end(), dead), attached_.end());
    newly_attached_.erase(std::remove_if(newly_attached_.begin(), newly_attached_.end(), dead),
                          newly_attached_.end());
  }

  // After a (re)connection: a group that is not online starts again on its
  // own key when it has monitors; either way it awaits its first snapshot.
  void restart() {
    if (online_) return;
    if (has_monitors()) {
      if (!this->detached()) {
        this->stop();
        this->on_detach();
        this->set_detached();
      }
      awaiting_first_ = true;
      this->attach(key_);
    } else {
      awaiting_first_ = true;
    }
    online_ = true;
  }

  virtual Record parse_record(const qv::Records::Record& wire) = 0;

 protected:
  void on_record(const qv::Records::Record& wire) override {
    const int action = wire.kind;
    if (action < 0 || action > 2) return;
    Record r = parse_record(wire);
    if constexpr (Store::kSingleRecord) {
      apply_single(action, r);
    } else {
      apply(action, r);
    }
  }

  void flush() override {
    if (changed_) {
      auto snapshot = store_.snapshot();
      notify_monitors(attached_, *snapshot, kCompleteSet);
    } else if (awaiting_first_) {
      notify_monitors(attached_, batch_, kCompleteSet);
    } else if (!batch_.empty()) {
      notify_monitors(attached_, batch_, kNewRecords);
    }
    awaiting_first_ = false;
    batch_.clear();
  }

  void clear_batch() override {
    if constexpr (!Store::kSingleRecord) {
      if (Replace == 1 || awaiting_first_) store_.clear();
    }
    changed_ = false;
    batch_.clear();
  }

 private:
  static constexpr bool kSeparate = std::is_same_v<Notification, SaparateNotificationPolicy>;
  static constexpr bool kAppendUnknownUpdate =
      Replace == 1 || std::is_same_v<Notification, InstrumentQueryNotificationPolicy>;

  // (The constraints keep an explicit instantiation to the one that fits
  // the store.)
  void apply(int action, const Record& r)
    requires(!Store::kSingleRecord)
  {
    if (action == 0) {
      store_.append(r);
      batch_.push_back(r);
      if constexpr (!kSeparate && !std::is_same_v<Notification, BatchNotificationPolicy>) {
        changed_ = true;
      }
      return;
    }
    const auto it = store_.find(r);
    if (!store_.holds(it)) {
      if (action == 1 && kAppendUnknownUpdate) {
        store_.append(r);
        changed_or_notify(r, kRecordUpdated);
      }
      return;
    }
    if (action == 1) {
      *it = r;
    } else {
      store_.erase(it);
    }
    changed_or_notify(r, action == 1 ? kRecordUpdated : kRecordDeleted);
  }

  void changed_or_notify(const Record& r, int kind) {
    if constexpr (kSeparate) {
      const Records one(1, r);
      notify_monitors(attached_, one, kind);
    } else {
      changed_ = true;
    }
  }

  void apply_single(int action, const Record& r)
    requires(Store::kSingleRecord)
  {
    if (action == 0) {
      store_.record() = r;
      store_.set_valid(true);
      batch_.push_back(r);
    } else if (action == 1) {
      if (!store_.valid()) return;
      store_.record() = r;
      const Records one(1, r);
      notify_monitors(attached_, one, kRecordUpdated);
    } else {
      store_.set_valid(false);
    }
  }

  // The first entry of the monitor `monitor` refers to, told by the holder
  // both share (no entry is locked for it).
  static bool erase_first(MonitorList& list, const MonitorRef& monitor) {
    const auto same = [&monitor](const MonitorRef& entry) {
      return !entry.owner_before(monitor) && !monitor.owner_before(entry);
    };
    // Most groups have one monitor (one row of one list).
    if (list.size() == 1) {
      if (!same(list.front())) return false;
      list.pop_back();
      return true;
    }
    const auto it = std::find_if(list.begin(), list.end(), same);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  }

  Store store_;
  Key key_;
  MonitorList attached_;
  MonitorList newly_attached_;
  bool changed_ = false;
  bool awaiting_first_ = false;
  Records batch_;
  bool online_ = false;
};

}  // namespace data_module
