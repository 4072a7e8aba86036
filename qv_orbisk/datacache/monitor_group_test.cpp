/*
 * Drives monitor groups, the engine and the key-indexed store through their public calls, with
 * hand-made replies in place of a live subscription. The usual path is to register a monitor under
 * a key, take that key's group from the engine, pass replies to its on_query_result, then compare
 * what the monitor heard with what the store holds. A registered monitor waits until
 * engine.refresh(), the tick, attaches it, so the place of refresh among the replies is part of
 * what a test checks. The last test runs without an engine and compares two stores after the same
 * random operations.
 */
#include "qv_orbisk/datacache/monitor_group.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/engine.h"

namespace data_module {
namespace {

struct Quote {
  std::string code;
  double price = 0;
};
// Price is left out on purpose: a message with A=9 has to find the stored A=1 and replace it, not
// stand beside it as a second record.
bool same_identity(const Quote& a, const Quote& b) { return a.code == b.code; }

using QuoteMonitor = Monitor<std::string, Quote>;

// Prices are cut to whole numbers, so tests use whole prices. An empty range gives an empty text,
// which is how a notification of an empty set becomes "3:".
std::string text_of(QuoteMonitor::const_iterator first, QuoteMonitor::const_iterator last) {
  std::string text;
  for (auto it = first; it != last; ++it) {
    if (!text.empty()) text += ",";
    text += it->code + "=" + std::to_string(static_cast<int>(it->price));
  }
  return text;
}

// Records "kind:code=price,..." of every notification.
class Recorder : public QuoteMonitor {
 public:
  void on_records(const_iterator first, const_iterator last, int kind) override {
    // The entry is added before the hook runs, so code in on_call already finds this notification
    // in seen.
    seen.push_back(std::to_string(kind) + ":" + text_of(first, last));
    if (on_call) on_call();
  }
  std::vector<std::string> seen;
  // Empty unless a test sets it; calling an empty std::function throws, hence the check in
  // on_records.
  std::function<void()> on_call;
};

// Fails on each call. The count goes up before the throw, so the failed call is counted too.
class Thrower : public QuoteMonitor {
 public:
  void on_records(const_iterator, const_iterator, int) override {
    ++calls;
    throw std::runtime_error("monitor failed");
  }
  int calls = 0;
};

// A group that sends nothing: the test hands it replies and counts how often
// its subscription starts and stops.
template <class Policy, int Replace>
class QuoteGroup : public MonitorGroup<QuoteMonitor, InMemoryStorePolicy<Quote>, Policy, Replace> {
 public:
  using Base = MonitorGroup<QuoteMonitor, InMemoryStorePolicy<Quote>, Policy, Replace>;
  explicit QuoteGroup(const std::string& key) : Base(key) {}

  // Reads the fields by id, in whatever order they come, and ignores other ids. It does not look
  // at the store, so a field absent from the message keeps the default of Quote, not the stored
  // value.
  Quote parse_record(const qv::Records::Record& wire) override {
    Quote quote;
    for (const auto& [id, value] : wire.fields) {
      if (id == 30) quote.code = qv::field_value_to_string(value);
      if (id == 41) quote.price = qv::field_value_to_double(value);
    }
    // Checked after the loop because the code is known for certain only once the fields have been
    // read. The exception stands for a failed parse, which the group has to survive.
    if (quote.code == "BAD") throw std::runtime_error("a record that does not parse");
    return quote;
  }

  // Lists the records in store order, so an expected text such as "A=1,B=1,Z=9" checks the order
  // as well as the content.
  std::string stored() const {
    return text_of(this->store().records().begin(), this->store().records().end());
  }

  int starts = 0;
  int stops = 0;

 protected:
  qv::Query make_query(const std::string&) override { return qv::Query(qv::ALL_MARKETS); }
  // Counts and then hands on to the base, so the group's real start still takes place; stop works
  // the same way.
  void start(const std::string& key) override {
    ++starts;
    Base::start(key);
  }
  void stop() override {
    ++stops;
    Base::stop();
  }
};

// Uses the same two field ids that parse_record reads; change them together.
qv::Records::Record wire(int action, const std::string& code, double price) {
  qv::Records::Record record;
  record.kind = action;
  record.fields = {{qv::FieldID(30), code}, {qv::FieldID(41), price}};
  return record;
}

// Wraps the records in a result whose first two flags stay the same throughout; a test varies just
// the success flag.
qv::AsyncQueryResult reply(std::vector<qv::Records::Record> records, bool success = true) {
  auto list = std::make_shared<qv::Records>();
  for (auto& record : records) list->items.push_back(std::move(record));
  return qv::AsyncQueryResult(true, false, success, std::move(list));
}

// ---------------------------------------------------------------------------
// One message of one record after a first snapshot of A=1, B=1: what the
// attached monitor hears and what the store holds afterwards.

struct PolicyRow {
  // The rows use 0 for an insert, 1 for an update and 2 for a removal; 7 is an action the batch
  // policy ignores.
  int action;
  const char* code;  // "A" is stored, "Z" is not
  // An empty list means no notification at all, which differs from {"3:"}, a notification of an
  // empty set.
  std::vector<std::string> heard;
  const char* stored;
};

// Each row gets a new engine, group and monitor, so no row depends on the one before. A failed
// ASSERT leaves this helper but not the calling test, and the trace tells which policy and row it
// was.
template <class Policy, int Replace>
void run_policy_rows(const char* policy, const std::vector<PolicyRow>& rows) {
  for (const PolicyRow& row : rows) {
    SCOPED_TRACE(std::string(policy) + " action " + std::to_string(row.action) + " " + row.code);
    Engine<QuoteGroup<Policy, Replace>> engine;
    Recorder monitor;
    ASSERT_TRUE(engine.register_monitor("key", monitor));
    auto* group = engine.find_group("key");
    ASSERT_NE(group, nullptr);
    engine.refresh();  // tick before the first snapshot: monitor moves to attached
    group->on_query_result(reply({wire(0, "A", 1), wire(0, "B", 1)}));
    ASSERT_EQ(monitor.seen, std::vector<std::string>{"3:A=1,B=1"});
    // Drops the first snapshot, so the comparison below covers just the message under test.
    monitor.seen.clear();
    // The price 9 differs from the stored 1, so the expected texts show whether a record came from
    // the message or from the store.
    group->on_query_result(reply({wire(row.action, row.code, 9)}));
    EXPECT_EQ(monitor.seen, row.heard);
    EXPECT_EQ(group->stored(), row.stored);
  }
}

TEST(MonitorGroupMessage, ARecordThatDoesNotParseIsSkippedAndTheRestIsAppliedAndTold) {
  Engine<QuoteGroup<BatchNotificationPolicy, 0>> engine;
  Recorder monitor;
  ASSERT_TRUE(engine.register_monitor("key", monitor));
  auto* group = engine.find_group("key");
  ASSERT_NE(group, nullptr);
  engine.refresh();
  // The bad record sits between two good ones, so the test shows that parsing goes on after the
  // failure.
  group->on_query_result(reply({wire(0, "A", 1), wire(0, "BAD", 2), wire(0, "B", 3)}));
  EXPECT_EQ(monitor.seen, std::vector<std::string>{"3:A=1,B=3"});
  monitor.seen.clear();
  // Also in a later message: the batch before and after the bad record is told.
  group->on_query_result(reply({wire(0, "C", 4), wire(1, "BAD", 5), wire(0, "D", 6)}));
  EXPECT_EQ(monitor.seen, std::vector<std::string>{"0:C=4,D=6"});
  EXPECT_EQ(group->stored(), "A=1,B=3,C=4,D=6");
}

TEST(MonitorGroupPolicy, EachActionOnAStoredOrUnknownRecordNotifiesAsThePolicySays) {
  // An insert tells just the new record, as kind 0. Updating or removing a stored record tells the
  // whole remaining set, as kind 3. An update or removal of the unknown Z, like action 7, tells
  // nothing and leaves the store as it was.
  run_policy_rows<BatchNotificationPolicy, 0>("batch", {
                                                           {0, "Z", {"0:Z=9"}, "A=1,B=1,Z=9"},
                                                           {1, "A", {"3:A=9,B=1"}, "A=9,B=1"},
                                                           {1, "Z", {}, "A=1,B=1"},
                                                           {2, "A", {"3:B=1"}, "B=1"},
                                                           {2, "Z", {}, "A=1,B=1"},
                                                           {7, "A", {}, "A=1,B=1"},
                                                       });
  // Here the kind follows the action and just the affected record is told. A removal tells the
  // record as it came in the message, so the monitor hears A=9 although the store held A=1.
  run_policy_rows<SaparateNotificationPolicy, 0>("separate", {
                                                                 {0, "Z", {"0:Z=9"}, "A=1,B=1,Z=9"},
                                                                 {1, "A", {"1:A=9"}, "A=9,B=1"},
                                                                 {1, "Z", {}, "A=1,B=1"},
                                                                 {2, "A", {"2:A=9"}, "B=1"},
                                                                 {2, "Z", {}, "A=1,B=1"},
                                                             });
  // Replace 1: every reply is the whole result, so nothing is stored before it.
  run_policy_rows<SaparateNotificationPolicy, 1>(
      "separate replace",
      {{0, "Z", {"0:Z=9"}, "Z=9"}, {1, "A", {"1:A=9"}, "A=9"}, {2, "A", {}, ""}});
  // Even an insert tells the complete set, as kind 3, where the batch policy would send Z alone.
  run_policy_rows<FullSnapShotNotificationPolicy, 0>("full",
                                                     {
                                                         {0, "Z", {"3:A=1,B=1,Z=9"}, "A=1,B=1,Z=9"},
                                                         {1, "A", {"3:A=9,B=1"}, "A=9,B=1"},
                                                         {1, "Z", {}, "A=1,B=1"},
                                                         {2, "A", {"3:B=1"}, "B=1"},
                                                         {2, "Z", {}, "A=1,B=1"},
                                                     });
  // The reply starts from an emptied store, so A=1 and B=1 are gone. The update of A is therefore
  // stored like an insert, while the removal finds nothing, tells nothing and leaves the store
  // empty.
  run_policy_rows<InstrumentQueryNotificationPolicy, 1>(
      "query", {{0, "Z", {"3:Z=9"}, "Z=9"}, {1, "A", {"3:A=9"}, "A=9"}, {2, "A", {}, ""}});
  // With Replace 0 the instrument-query policy still appends an unknown update.
  run_policy_rows<InstrumentQueryNotificationPolicy, 0>(
      "query keep",
      {{1, "Z", {"3:A=1,B=1,Z=9"}, "A=1,B=1,Z=9"}, {1, "A", {"3:A=9,B=1"}, "A=9,B=1"}});
}

TEST(MonitorGroupPolicy, UpdatesGoOutDuringTheMessageAndInsertsAtItsEnd) {
  Engine<QuoteGroup<SaparateNotificationPolicy, 0>> engine;
  Recorder monitor;
  engine.register_monitor("key", monitor);
  auto* group = engine.find_group("key");
  engine.refresh();
  group->on_query_result(reply({wire(0, "A", 1)}));
  monitor.seen.clear();
  // The update stands between two inserts. It is told while the message is being worked through,
  // whereas C and D are gathered into one notification at the end, so A=2 is heard before C=3
  // although C came first.
  group->on_query_result(reply({wire(0, "C", 3), wire(1, "A", 2), wire(0, "D", 4)}));
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(monitor.seen, (std::vector<std::string>{"1:A=2", "0:C=3,D=4"}));
}

TEST(MonitorGroupPolicy, RepliesThatFailedOrCameAfterTheStopChangeNothing) {
  Engine<QuoteGroup<BatchNotificationPolicy, 0>> engine;
  Recorder monitor;
  engine.register_monitor("key", monitor);
  auto* group = engine.find_group("key");
  engine.refresh();
  group->on_query_result(reply({wire(0, "A", 1)}));
  group->on_query_result(reply({wire(0, "B", 1)}, false));
  // Reports success but carries no record list; it must be ignored like the failed reply, not
  // taken as an empty set.
  group->on_query_result(qv::AsyncQueryResult(true, false, true, nullptr));
  // This was the last monitor, so the group stops. The engine keeps the group, so the pointer
  // stays usable, and the store still holds A=1.
  engine.unsubscribe(monitor);
  group->on_query_result(reply({wire(0, "C", 1)}));
  EXPECT_EQ(group->stored(), "A=1");
  EXPECT_EQ(monitor.seen, std::vector<std::string>{"3:A=1"});
}

TEST(MonitorGroupPolicy, AnEmptyFirstReplyIsAnEmptyCompleteSet) {
  Engine<QuoteGroup<BatchNotificationPolicy, 0>> engine;
  Recorder monitor;
  engine.register_monitor("key", monitor);
  engine.refresh();
  engine.find_group("key")->on_query_result(reply({}));
  EXPECT_EQ(monitor.seen, std::vector<std::string>{"3:"});
}

// ---------------------------------------------------------------------------
// Monitors joining, dying and failing.

using BatchEngine = Engine<QuoteGroup<BatchNotificationPolicy, 0>>;

TEST(MonitorGroupJoin, EveryMonitorHearsOneCompleteSetFirstWhicheverOfTickAndReplyComesFirst) {
  struct Order {
    const char* name;
    bool tick_first;
  };
  // With the reply first, the tick serves both monitors from the store; with the tick first, the
  // reply itself serves them. Both paths must end in the same two notifications.
  for (const Order order : {Order{"reply first", false}, Order{"tick first", true}}) {
    SCOPED_TRACE(order.name);
    BatchEngine engine;
    Recorder first;
    Recorder second;
    engine.register_monitor("key", first);
    engine.register_monitor("key", second);
    auto* group = engine.find_group("key");
    EXPECT_EQ(group->starts, 1);  // one subscription for both
    if (order.tick_first) engine.refresh();
    group->on_query_result(reply({wire(0, "A", 1)}));
    if (!order.tick_first) {
      EXPECT_TRUE(first.seen.empty());  // not attached yet: served at the tick
      engine.refresh();
    }
    group->on_query_result(reply({wire(0, "B", 2)}));
    const std::vector<std::string> expected = {"3:A=1", "0:B=2"};
    EXPECT_EQ(first.seen, expected);
    EXPECT_EQ(second.seen, expected);
  }
}

TEST(MonitorGroupJoin, AMonitorJoiningARunningGroupIsServedFromTheStoreAtTheNextTick) {
  BatchEngine engine;
  Recorder early;
  engine.register_monitor("key", early);
  auto* group = engine.find_group("key");
  engine.refresh();
  group->on_query_result(reply({wire(0, "A", 1), wire(0, "B", 2)}));
  Recorder late;
  engine.register_monitor("key", late);
  // Arrives while late is still waiting: it does not hear this insert, but finds C in the complete
  // set at the tick.
  group->on_query_result(reply({wire(0, "C", 3)}));
  EXPECT_TRUE(late.seen.empty());
  engine.refresh();
  group->on_query_result(reply({wire(0, "D", 4)}));
  EXPECT_EQ(late.seen, (std::vector<std::string>{"3:A=1,B=2,C=3", "0:D=4"}));
  EXPECT_EQ(group->starts, 1);
  // The first set, C and D make three: the tick that serves late does not repeat the set to a
  // monitor already attached.
  EXPECT_EQ(early.seen.size(), 3u);
}

TEST(MonitorGroupJoin, AMonitorSubscribingFromItsHandlerIsServedAtTheTickAfter) {
  BatchEngine engine;
  Recorder first;
  Recorder joiner;
  engine.register_monitor("key", first);
  auto* group = engine.find_group("key");
  first.on_call = [&] {
    // An id of 0 means not registered. Without this check a later notification would register
    // joiner again and give it a new id.
    if (joiner.registration_id() == 0) engine.register_monitor("key", joiner);
  };
  engine.refresh();
  group->on_query_result(reply({wire(0, "A", 1)}));
  EXPECT_TRUE(joiner.seen.empty());
  engine.refresh();
  EXPECT_EQ(joiner.seen, std::vector<std::string>{"3:A=1"});
}

TEST(MonitorGroupFailure, DeadAndThrowingMonitorsAreDroppedAndTheLastOneStopsTheGroup) {
  struct Row {
    const char* name;
    bool throws;
  };
  for (const Row row : {Row{"destroyed", false}, Row{"throwing", true}}) {
    SCOPED_TRACE(row.name);
    BatchEngine engine;
    Recorder survivor;
    auto thrower = std::make_unique<Thrower>();
    auto dying = std::make_unique<Recorder>();
    // The cast gives both branches the common base type; Thrower and Recorder have no conversion
    // to each other.
    QuoteMonitor& bad = row.throws ? static_cast<QuoteMonitor&>(*thrower) : *dying;
    // Registered ahead of the survivor, so the test also shows that a bad monitor does not keep
    // the next one from being told.
    engine.register_monitor("key", bad);
    engine.register_monitor("key", survivor);
    auto* group = engine.find_group("key");
    engine.refresh();
    // Destroyed after the tick has attached it and without unsubscribing, so the group has to
    // notice at the next notification. From here on bad refers to a dead object and must not be
    // used.
    if (!row.throws) dying.reset();
    group->on_query_result(reply({wire(0, "A", 1)}));
    EXPECT_EQ(survivor.seen, std::vector<std::string>{"3:A=1"});
    EXPECT_EQ(group->attached_monitors().size(), 1u);
    group->on_query_result(reply({wire(0, "B", 1)}));
    if (row.throws) {
      EXPECT_EQ(thrower->calls, 1);  // removed at the first failure
    }
    EXPECT_EQ(group->stops, 0);
    engine.unsubscribe(survivor);
    EXPECT_EQ(group->stops, 1);
  }
  // The only monitor dies: the next notification finds it gone and stops.
  BatchEngine engine;
  auto only = std::make_unique<Recorder>();
  engine.register_monitor("key", *only);
  auto* group = engine.find_group("key");
  engine.refresh();
  only.reset();
  group->on_query_result(reply({wire(0, "A", 1)}));
  EXPECT_EQ(group->stops, 1);
  EXPECT_TRUE(group->detached());
}

// ---------------------------------------------------------------------------
// The engine: registration, groups per key, connection status.

TEST(EngineRegistration, IdsCountPerEngineAndAMovedMonitorLeavesItsOldGroup) {
  BatchEngine engine;
  BatchEngine other;
  Recorder a;
  Recorder b;
  Recorder c;
  engine.register_monitor("one", a);
  engine.register_monitor("one", b);
  other.register_monitor("one", c);
  EXPECT_EQ(a.registration_id(), 1);
  EXPECT_EQ(b.registration_id(), 2);
  EXPECT_EQ(c.registration_id(), 1);
  engine.register_monitor("two", a);  // moves
  // A move is a new registration: the monitor gets the next id, 3, and gives up its 1.
  EXPECT_EQ(a.registration_id(), 3);
  EXPECT_EQ(engine.find_group("one")->stops, 0);  // b still watches "one"
  engine.unsubscribe(b);
  EXPECT_EQ(engine.find_group("one")->stops, 1);
  EXPECT_EQ(b.registration_id(), 0);
  engine.unsubscribe(b);  // id 0: nothing
  // The stopped group is kept and reused.
  auto* one = engine.find_group("one");
  engine.register_monitor("one", b);
  EXPECT_EQ(engine.find_group("one"), one);
  EXPECT_EQ(one->starts, 2);
  // The two are a under "two" and b under "one"; registrations that were moved or ended do not
  // count.
  EXPECT_EQ(engine.registration_count(), 2u);
}

TEST(EngineStatus, LoginsRestartOfflineGroupsAndALossOnlyMarksThemOffline) {
  BatchEngine engine;
  Recorder monitor;
  engine.register_monitor("watched", monitor);  // disconnected: starts, offline
  Recorder passer;
  // Leaves a group that has been started and stopped once and has no monitors when the login
  // comes.
  engine.register_monitor("empty", passer);
  engine.unsubscribe(passer);
  auto* watched = engine.find_group("watched");
  auto* empty = engine.find_group("empty");
  EXPECT_EQ(watched->starts, 1);
  EXPECT_FALSE(watched->online());

  engine.on_status_connected();
  EXPECT_EQ(watched->starts, 2);  // stopped and started again
  EXPECT_EQ(watched->stops, 1);
  EXPECT_TRUE(watched->online());
  EXPECT_TRUE(empty->online());
  EXPECT_EQ(empty->starts, 1);  // no monitors: only online

  engine.on_status_connected();  // already online: nothing restarts
  EXPECT_EQ(watched->starts, 2);
  engine.refresh();  // the login queued every group: the monitor is attached now

  watched->on_query_result(reply({wire(0, "A", 1)}));
  engine.on_status_disconnected();
  EXPECT_FALSE(watched->online());
  EXPECT_EQ(watched->stops, 1);                        // nothing stopped
  watched->on_query_result(reply({wire(0, "B", 1)}));  // still running

  engine.on_status_connected();
  EXPECT_EQ(watched->starts, 3);
  EXPECT_TRUE(watched->awaiting_first_snapshot());
  watched->on_query_result(reply({wire(0, "C", 1)}));  // the new first snapshot
  // After the second login no tick is needed: the monitor is still attached and hears the new
  // complete set straight from the reply. That set replaces A and B instead of adding to them.
  EXPECT_EQ(monitor.seen, (std::vector<std::string>{"3:A=1", "0:B=1", "3:C=1"}));
  EXPECT_EQ(watched->stored(), "C=1");
}

TEST(EngineStatus, ANewGroupWhileConnectedIsOnlineAndAwaitsItsFirstSnapshot) {
  BatchEngine engine;
  engine.on_status_connected();
  Recorder monitor;
  engine.register_monitor("key", monitor);
  auto* group = engine.find_group("key");
  EXPECT_TRUE(group->online());
  EXPECT_TRUE(group->awaiting_first_snapshot());
  // Being online from the outset, the group needs no restart, unlike one created before the login.
  EXPECT_EQ(group->starts, 1);
}

// ---------------------------------------------------------------------------
// The store found through its key index answers every look-up as the walk
// through the records does, whatever came before: duplicates of a key,
// entries of another code under the same key, corrections through the found
// entry, removals anywhere (first, last, the first of a key's duplicates) and
// clears.

struct Entry {
  std::int64_t id = 0;
  std::string code;
  // Holds the step number, so two entries of the same identity can be told apart.
  int value = 0;
  // Compares value too, unlike same_identity, so comparing whole stores also catches a correction
  // made to the wrong duplicate.
  friend bool operator==(const Entry&, const Entry&) = default;
};
bool same_identity(const Entry& a, const Entry& b) { return a.code == b.code && a.id == b.id; }

TEST(KeyIndexedStore, FindsWhatTheWalkFindsThroughAppendsCorrectionsRemovalsAndClears) {
  InMemoryStorePolicy<Entry> walked;
  // The index key is the id alone while identity also needs the code, so A and B with the same id
  // share a key and the look-up must still tell them apart.
  KeyIndexedStorePolicy<Entry, &Entry::id> indexed;
  const char* codes[] = {"A", "B"};
  // A fixed pseudo-random sequence: the same run every time.
  std::uint32_t seed = 12345;
  // The unsigned arithmetic wraps by definition, so the sequence is the same on each platform. The
  // upper 16 bits are used because the low bits of such a generator repeat quickly. The first call
  // gives seed 3554416254, whose upper half is 54236, so next(40) returns 36. The bound must not
  // be 0.
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  // Turns an iterator into an offset, since iterators of two different stores cannot be compared.
  // The result is -1 when nothing was found.
  auto position = [](auto& store, const Entry& probe) {
    const auto it = store.find(probe);
    return store.holds(it) ? static_cast<long>(it - store.records().begin()) : -1L;
  };
  for (int step = 0; step < 4000; ++step) {
    // Braces evaluate from left to right, so the id is drawn before the code; that order is part
    // of the repeatable sequence.
    const Entry probe{static_cast<std::int64_t>(next(40)), codes[next(2)], step};
    const std::uint32_t action = next(100);
    SCOPED_TRACE("step " + std::to_string(step) + " action " + std::to_string(action));
    // Out of 100 draws, 55 append, 20 correct, 22 remove and 3 clear. Appends outnumber removals,
    // so the store grows between clears, and with just 80 identities it soon holds duplicates.
    if (action < 55) {
      walked.append(probe);
      indexed.append(probe);
    } else if (action < 75) {
      // A correction through the found entry.
      const auto a = walked.find(probe);
      const auto b = indexed.find(probe);
      ASSERT_EQ(walked.holds(a), indexed.holds(b));
      // The probe has the same identity as the entry it overwrites, so the id stays the same and
      // the index remains valid.
      if (walked.holds(a)) *a = *b = probe;
    } else if (action < 97) {
      // A removal: of the probe's entry, or of the first entry of the
      // identity of the first or the last record.
      auto remove = [&](auto& store, int which) {
        // front() and back() are undefined on an empty store.
        if (store.records().empty()) return;
        // The look-up yields the first entry of an identity, so asking for the last record may
        // remove an earlier duplicate of it.
        auto it = which == 0 ? store.find(probe)
                  : which == 1
                      ? store.find(store.records().front())
                      : store.find(store.records().back());
        if (store.holds(it)) store.erase(it);
      };
      // Drawn once, outside the lambda, so both stores carry out the same removal and the sequence
      // advances by one step.
      const int which = static_cast<int>(next(3));
      remove(walked, which);
      remove(indexed, which);
    } else {
      walked.clear();
      indexed.clear();
    }
    ASSERT_EQ(indexed.records(), walked.records());
    // Goes through all 80 possible identities, including those not stored, where both look-ups
    // must give -1.
    for (std::int64_t id = 0; id < 40; ++id) {
      for (const char* code : codes) {
        const Entry look{id, code, 0};
        ASSERT_EQ(position(indexed, look), position(walked, look)) << code << id;
      }
    }
  }
}

}  // namespace
}  // namespace data_module
