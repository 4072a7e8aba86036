/*
 * Checks in which order observers are told about a change of code, by letting their hooks append
 * lines to a log and comparing the whole log with the expected one. A change enters through
 * attach_code() or detach_code() at one observer, and a relayer passes it on to the observers
 * linked to it. The adapter tests at the end replace the mediator with fake subscriptions that
 * write to one global log, which their fixture clears before each test. Observers hold their log
 * by reference, so each log is declared before them and outlives them.
 */
#include "qv_orbisk/common/attachable_observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "qv_orbisk/common/monitor_observer_adapter.h"

namespace {

using Log = std::vector<std::string>;

// Writes the hooks an observer gets, prefixed with its name.
template <class Base>
class Logging : public Base {
 public:
  Logging(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

 protected:
  // Logged here rather than in Recorder, so relayers and plain observers write the same lines and
  // one log shows how their hooks interleave.
  void on_before_attach(const std::string& code) override {
    log_.push_back(name_ + " before " + code);
  }
  void on_after_detach() override { log_.push_back(name_ + " after"); }

  std::string name_;
  // Shared by the observers of a test and not owned, so it has to outlive them.
  Log& log_;
};

// An observer that also writes its attach and detach calls.
class Recorder : public Logging<qv2::LinkableObserver> {
 public:
  using Logging::Logging;
  // Makes the next attach() throw after it has logged its line, as a view that cannot show the
  // code would.
  bool throw_on_attach = false;

 protected:
  void attach(const std::string& code) override {
    log_.push_back(name_ + " attach " + code);
    if (throw_on_attach) throw std::runtime_error("cannot show " + code);
  }
  // Reads code() during the call: the expected "o detach A.SI" lines hold only if the old code is
  // still in place while detach() runs.
  void detach() override { log_.push_back(name_ + " detach " + code()); }
};

using RecordingRelayer = Logging<qv2::AttachEventRelayer>;

// A type of its own, because an empty string is already a step with another meaning:
// attach_code("") keeps the old code, while this one drops it.
struct Detach {};  // a detach_code() step

// Runs each row on a fresh observer. Going from A.SI to B.SI has to finish the old code first
// (detach, after) before the new one starts (before, attach), while a repeated or empty code adds
// no lines at all.
TEST(AttachableObserver, CodeChangesCallTheHooksOnlyWhenTheCodeChanges) {
  struct Case {
    const char* what;
    std::vector<std::variant<std::string, Detach>> steps;
    Log calls;
    std::string code;  // shown at the end; empty when detached
  };
  const std::vector<Case> cases = {
      {"first code", {"A.SI"}, {"o before A.SI", "o attach A.SI"}, "A.SI"},
      {"same code twice", {"A.SI", "A.SI"}, {"o before A.SI", "o attach A.SI"}, "A.SI"},
      {"empty code keeps the old one", {"A.SI", ""}, {"o before A.SI", "o attach A.SI"}, "A.SI"},
      {"empty code on a detached observer", {""}, {}, ""},
      {"another code",
       {"A.SI", "B.SI"},
       {"o before A.SI", "o attach A.SI", "o detach A.SI", "o after", "o before B.SI",
        "o attach B.SI"},
       "B.SI"},
      {"detach",
       {"A.SI", Detach{}},
       {"o before A.SI", "o attach A.SI", "o detach A.SI", "o after"},
       ""},
      {"detach while detached", {Detach{}, Detach{}}, {}, ""},
      {"same code after a detach",
       {"A.SI", Detach{}, "A.SI"},
       {"o before A.SI", "o attach A.SI", "o detach A.SI", "o after", "o before A.SI",
        "o attach A.SI"},
       "A.SI"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Log log;
    Recorder o("o", log);
    for (const auto& step : tc.steps) {
      // get_if gives null when the step holds a Detach, which selects the other branch.
      if (auto* code = std::get_if<std::string>(&step))
        o.attach_code(*code);
      else
        o.detach_code();
    }
    EXPECT_EQ(log, tc.calls);
    EXPECT_EQ(o.code(), tc.code);
    // Being detached and having an empty code must agree, so a row needs only its final code to
    // describe both.
    EXPECT_EQ(o.is_detached(), tc.code.empty());
  }
}

// A.SI is already gone when attaching B.SI throws, so the observer ends with no code rather than
// with either of the two. That matters for the retry: had B.SI been kept, the second
// attach_code("B.SI") would count as the same code and be ignored.
TEST(AttachableObserver, FailedAttachLeavesTheObserverDetached) {
  Log log;
  Recorder o("o", log);
  o.attach_code("A.SI");
  o.throw_on_attach = true;
  EXPECT_THROW(o.attach_code("B.SI"), std::runtime_error);
  EXPECT_TRUE(o.is_detached());
  EXPECT_EQ(o.code(), "");
  o.throw_on_attach = false;
  o.attach_code("B.SI");
  EXPECT_EQ(o.code(), "B.SI");
}

TEST(AttachableObserver, OwnCodeAsArgumentIsSafe) {
  Log log;
  Recorder a("a", log), b("b", log);
  a.attach_code("A.SI");
  b.attach_code("B.SI");
  // Moves b from B.SI to A.SI, so the call after it hands a a code equal to the one it already
  // has.
  b.attach_code(a.code());
  a.attach_code(b.code());  // the same code: nothing happens
  EXPECT_EQ(b.code(), "A.SI");
  EXPECT_EQ(a.code(), "A.SI");
}

// The links form a tree: frame holds a, inner and c in that order, and inner holds b. A relayer's
// own before hook runs ahead of its linked observers, and an observer below inner is served before
// the next one in frame's list.
TEST(AttachEventRelayer, CodeChangeReachesLinkedObserversDepthFirstInLinkOrder) {
  Log log;
  RecordingRelayer frame("frame", log), inner("inner", log);
  Recorder a("a", log), b("b", log), c("c", log);
  frame.attach(&a);
  frame.attach(&inner);
  inner.attach(&b);
  frame.attach(&c);
  frame.attach_code("X.SI");
  EXPECT_EQ(log, (Log{"frame before X.SI", "a before X.SI", "a attach X.SI", "inner before X.SI",
                      "b before X.SI", "b attach X.SI", "c before X.SI", "c attach X.SI"}));
  // Leaves only the lines of the second change in the log.
  log.clear();
  frame.attach_code("Y.SI");
  // The whole tree lets go of X.SI before any observer hears of Y.SI. On the way out a relayer's
  // after hook follows those of its linked observers, so "frame after" closes the first half; on
  // the way in its before hook precedes theirs.
  EXPECT_EQ(log, (Log{"a detach X.SI", "a after", "b detach X.SI", "b after", "inner after",
                      "c detach X.SI", "c after", "frame after", "frame before Y.SI",
                      "a before Y.SI", "a attach Y.SI", "inner before Y.SI", "b before Y.SI",
                      "b attach Y.SI", "c before Y.SI", "c attach Y.SI"}));
  // inner's own walk served b, in both directions, before c of the outer list.
  for (auto* o : std::initializer_list<qv2::AttachableObserver*>{&frame, &inner, &a, &b, &c})
    EXPECT_EQ(o->code(), "Y.SI");
}

// Linking hands over the relayer's current code at once: early is linked while there is none and
// stays detached, late is linked under X.SI and shows it without a further attach_code().
TEST(AttachEventRelayer, NewlyLinkedObserverShowsTheRelayersCodeWhenItHasOne) {
  Log log;
  RecordingRelayer relayer("r", log);
  Recorder early("early", log), late("late", log);
  relayer.attach(&early);
  EXPECT_TRUE(early.is_detached());  // a detached relayer hands over nothing
  relayer.attach_code("X.SI");
  relayer.attach(&late);
  EXPECT_EQ(late.code(), "X.SI");
  // Unlinking does not change what an observer shows.
  relayer.detach(&late);
  // Reaches early alone, since late has been unlinked and keeps X.SI.
  relayer.attach_code("Y.SI");
  EXPECT_EQ(late.code(), "X.SI");
  EXPECT_EQ(early.code(), "Y.SI");
}

TEST(AttachEventRelayer, DestroyedRelayerLeavesObserversShowingTheirCodes) {
  Log log;
  Recorder a("a", log);
  auto outer = std::make_unique<RecordingRelayer>("outer", log);
  {
    // Ends with the inner scope, before both outer and a, so the test sees a relayer vanish from
    // the middle of a chain.
    RecordingRelayer relayer("r", log);
    outer->attach(&relayer);
    relayer.attach(&a);
    relayer.attach_code("X.SI");
  }
  EXPECT_EQ(a.code(), "X.SI");
  EXPECT_TRUE(outer->empty());  // the relayer left the list it was linked into
  // With the relayer gone, nothing links outer to a any more, so Y.SI must not arrive there.
  outer->attach_code("Y.SI");
  EXPECT_EQ(a.code(), "X.SI");
}

// r1 and r2 are linked to each other, so a walk that starts at r1 comes back to it. The second
// code is needed to send the detach calls round the loop as well, because the first one starts
// from detached observers. The test checks the final codes and leaves the order of calls open.
TEST(AttachEventRelayer, CycleOfLinksEndsInsteadOfRecursing) {
  Log log;
  RecordingRelayer r1("r1", log), r2("r2", log);
  Recorder a("a", log);
  r1.attach(&r2);
  r2.attach(&r1);
  r2.attach(&a);
  r1.attach_code("X.SI");
  r1.attach_code("Y.SI");
  EXPECT_EQ(r1.code(), "Y.SI");
  EXPECT_EQ(r2.code(), "Y.SI");
  EXPECT_EQ(a.code(), "Y.SI");
}

// A stand-in for a data-cache monitor, and the mediator calls it is bound to.
struct FakeMonitor {
  explicit FakeMonitor(int i) : id(i) {}
  virtual ~FakeMonitor() = default;
  int id;
};
// Distinct types, because the monitor type selects the MonitorSubscription specialization and with
// it the form of subscribe().
struct SingletonMonitor : FakeMonitor {
  using FakeMonitor::FakeMonitor;
};
struct MarketMonitor : FakeMonitor {
  using FakeMonitor::FakeMonitor;
};

// Global because the static subscribe functions below have no object that could carry a log.
Log g_mediator;  // what the fake mediator was asked

}  // namespace

// Placed outside the unnamed namespace, as a specialization has to be declared in a namespace that
// encloses its template. It must also come before the first adapter that uses it for this monitor
// type.
template <>
struct MonitorSubscription<FakeMonitor> {
  static void subscribe(const std::string& code, FakeMonitor& m) {
    g_mediator.push_back("subscribe " + code + " " + std::to_string(m.id));
  }
  static void unsubscribe(FakeMonitor& m) {
    g_mediator.push_back("unsubscribe " + std::to_string(m.id));
  }
};

template <>
struct MonitorSubscription<SingletonMonitor> {
  static void subscribe(SingletonMonitor& m) {
    g_mediator.push_back("subscribe singleton " + std::to_string(m.id));
  }
  static void unsubscribe(SingletonMonitor& m) {
    g_mediator.push_back("unsubscribe " + std::to_string(m.id));
  }
};

template <>
struct MonitorSubscription<MarketMonitor> {
  // The market is logged as its number, followed by the monitor's id: "subscribe market 1 3" is
  // market 1 for monitor 3.
  static void subscribe(qv::Market market, MarketMonitor& m) {
    g_mediator.push_back("subscribe market " + std::to_string(market) + " " + std::to_string(m.id));
  }
  static void unsubscribe(MarketMonitor& m) {
    g_mediator.push_back("unsubscribe " + std::to_string(m.id));
  }
};

namespace {

class MonitorAdapterTest : public ::testing::Test {
 protected:
  // The log outlives a single test, so lines of an earlier one would otherwise show up in the next
  // comparison.
  void SetUp() override { g_mediator.clear(); }
};

// The same kind of code string leads to three different keys: the code itself, nothing, or the
// market taken from it. Changing byCode from D05.SI to O39.SI unsubscribes monitor 1 before
// subscribing it again.
TEST_F(MonitorAdapterTest, EachAdapterKindSubscribesItsKey) {
  {
    CodeObserverAdapter<FakeMonitor> byCode(1);
    SingletonObserveraAdapter<SingletonMonitor> single(2);
    MarketObserveraAdapter<MarketMonitor> byMarket(3);
    byCode.attach_code("D05.SI");
    single.attach_code("D05.SI");
    byMarket.attach_code("1155.MY");
    byCode.attach_code("O39.SI");
    // byMarket is detached by hand, so its destructor adds no second "unsubscribe 3". The other
    // two are destroyed in reverse order of declaration, which puts monitor 2 before monitor 1.
    byMarket.detach_code();
  }
  EXPECT_EQ(g_mediator, (Log{"subscribe D05.SI 1", "subscribe singleton 2", "subscribe market 1 3",
                             "unsubscribe 1", "subscribe O39.SI 1", "unsubscribe 3",
                             // destroyed while attached: the last two unsubscribe themselves
                             "unsubscribe 2", "unsubscribe 1"}));
}

// When the base destructor unsubscribes, the View part is already destroyed, so a virtual call no
// longer reaches View's override and "view hook" stays out of the log. The destroyed view also
// leaves the source's list.
TEST_F(MonitorAdapterTest, DestroyedAttachedAdapterUnsubscribesWithoutDerivedHooks) {
  struct View : CodeObserverAdapter<FakeMonitor> {
    View() : CodeObserverAdapter<FakeMonitor>(7) {}
    void on_after_detach() override { g_mediator.push_back("view hook"); }
  };
  qv2::AttachEventSource source;
  {
    View view;
    source.attach(&view);
    view.attach_code("A.SI");
  }
  EXPECT_EQ(g_mediator, (Log{"subscribe A.SI 7", "unsubscribe 7"}));
  EXPECT_TRUE(source.empty());
}

// Unlike the adapters, a plain observer ends without a detach line, so a derived class that needs
// one has to detach itself before it is destroyed.
TEST_F(MonitorAdapterTest, DestroyedPlainObserverIsNotDetached) {
  Log log;
  {
    Recorder o("o", log);
    o.attach_code("A.SI");
  }
  EXPECT_EQ(log, (Log{"o before A.SI", "o attach A.SI"}));
}

}  // namespace
