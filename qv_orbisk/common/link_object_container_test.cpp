/*
 * Puts subjects and their listener lists through attaching, detaching, destruction and nested
 * notification. Each notified listener writes its name to a log and then runs an optional action,
 * through which a test changes the list in the middle of a walk. Subjects record their attach and
 * detach hooks separately, so the tests can check who was called, which hooks ran and what the
 * list holds afterwards. The typed tests cover both link kinds; the last two tests look at moving,
 * joining and copying.
 */
#include "qv_orbisk/common/link_object_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What every listener of these tests writes: its name, in call order.
using Log = std::vector<std::string>;

// A listener interface of each link kind, with one operation.
template <int N>
struct Listener : LinkableObject<N> {
  Listener(std::string n, Log& l) : name(std::move(n)), log(l) {}
  virtual ~Listener() = default;
  // The name is logged first and nothing follows the action, because the action may destroy this
  // listener.
  virtual void on_event() {
    log.push_back(name);
    if (action) action();
  }
  std::string name;
  Log& log;
  std::function<void()> action;  // run during the listener's notification
};

template <int N>
struct Subject : SubjectSourceImpl<Listener<N>> {
  void notify() {
    this->for_each([](Listener<N>* l) { l->on_event(); });
  }
  // Walks the list without calling on_event, so reading the names writes nothing to the log and
  // starts no action.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    this->for_each([&out](Listener<N>* l) { out.push_back(l->name); });
    return out;
  }
  void on_attached(Listener<N>* l) override { hooks.push_back("attached " + l->name); }
  // Reads the name, so a listener passed to detach must still be alive, even when it is in no
  // list.
  void on_detached(Listener<N>* l) override { hooks.push_back("detached " + l->name); }
  Log hooks;
};

template <class T>
class ObserverListTest : public ::testing::Test {
 protected:
  static constexpr int kKind = T::value;
  using L = Listener<kKind>;
  using S = Subject<kKind>;
  Log log;
};

using Kinds = ::testing::Types<std::integral_constant<int, 0>, std::integral_constant<int, 1>>;
// Runs every typed test once per kind, so each must hold both for the node embedded in the
// listener and for nodes allocated per list.
TYPED_TEST_SUITE(ObserverListTest, Kinds);

TYPED_TEST(ObserverListTest, ListenersAreKeptInAttachOrderOnceEach) {
  typename TestFixture::S s;
  typename TestFixture::L a("a", this->log), b("b", this->log), c("c", this->log);
  s.attach(&a);
  s.attach(&b);
  s.attach(&c);
  s.attach(&a);  // moves to the end, hook called again
  EXPECT_EQ(s.names(), (Log{"b", "c", "a"}));
  EXPECT_EQ(s.size(), 3u);
  s.detach(&c);
  s.detach(&c);  // not in the list any more: the hook still runs
  EXPECT_EQ(s.names(), (Log{"b", "a"}));
  EXPECT_EQ(s.hooks, (Log{"attached a", "attached b", "attached c", "attached a", "detached c",
                          "detached c"}));
}

TYPED_TEST(ObserverListTest, LinkedFirstComesFirstAndAWalkInProgressPassesItBy) {
  typename TestFixture::S s;
  typename TestFixture::L a("a", this->log), b("b", this->log), c("c", this->log);
  s.link_first(&a);
  s.link_first(&b);
  s.link_first(&a);  // already in: moves to the front, not in twice
  EXPECT_EQ(s.names(), (Log{"a", "b"}));
  // Put at the front during a walk, c waits for the next one.
  a.action = [&] { s.link_first(&c); };
  // When a is called the walk already holds b as its next node, so c, linked in front of a, is not
  // reached.
  s.notify();
  EXPECT_EQ(this->log, (Log{"a", "b"}));
  a.action = nullptr;
  EXPECT_EQ(s.names(), (Log{"c", "a", "b"}));
}

TYPED_TEST(ObserverListTest, DestroyedListenerLeavesItsList) {
  typename TestFixture::S s;
  typename TestFixture::L a("a", this->log), c("c", this->log);
  s.attach(&a);
  {
    typename TestFixture::L b("b", this->log);
    s.attach(&b);
    s.attach(&c);
  }
  s.notify();
  EXPECT_EQ(this->log, (Log{"a", "c"}));
  EXPECT_EQ(s.size(), 2u);
}

TYPED_TEST(ObserverListTest, DestroyedSubjectLeavesItsListenersUsable) {
  typename TestFixture::L a("a", this->log);
  auto first = std::make_unique<typename TestFixture::S>();
  first->attach(&a);
  // The destructor unlinks a. For the second subject, kind 0 then reuses its own node, while kind
  // 1 releases the old node and allocates another.
  first.reset();  // calls no listener
  EXPECT_TRUE(this->log.empty());
  typename TestFixture::S second;
  second.attach(&a);
  second.notify();
  EXPECT_EQ(this->log, (Log{"a"}));
}

TYPED_TEST(ObserverListTest, ThrowingListenerEndsTheWalkAndLeavesTheListIntact) {
  typename TestFixture::S s;
  typename TestFixture::L a("a", this->log), b("b", this->log), c("c", this->log);
  for (auto* l : {&a, &b, &c}) s.attach(l);
  b.action = [] { throw std::runtime_error("listener failed"); };
  // The exception unwinds for_each: its scope removes the walk record and its end mark unlinks
  // itself, so the next notify finds neither.
  EXPECT_THROW(s.notify(), std::runtime_error);
  EXPECT_EQ(this->log, (Log{"a", "b"}));
  b.action = nullptr;
  this->log.clear();
  s.notify();
  EXPECT_EQ(this->log, (Log{"a", "b", "c"}));
  EXPECT_EQ(s.size(), 3u);
}

TYPED_TEST(ObserverListTest, ListenersMayChangeTheListDuringANotification) {
  using L = typename TestFixture::L;
  using S = typename TestFixture::S;
  struct Case {
    const char* what;
    std::function<void(S& s, std::unique_ptr<L>& a, std::unique_ptr<L>& b, std::unique_ptr<L>& c,
                       L& d)>
        action;  // run by b during its notification
    Log called;
    Log after;  // the list after the walk
  };
  // While b runs, the walk's next node is c and the end mark stands behind c. Removing c moves the
  // walk on to the end mark, so only a and b are called. Whatever is attached now lands behind the
  // end mark: d has to wait for the next walk, and b, attached again, is not called twice but ends
  // up after c.
  const std::vector<Case> cases = {
      {"detaches itself",
       [](S& s, auto&, auto& b, auto&, L&) { s.detach(b.get()); },
       {"a", "b", "c"},
       {"a", "c"}},
      {"detaches the next",
       [](S& s, auto&, auto&, auto& c, L&) { s.detach(c.get()); },
       {"a", "b"},
       {"a", "b"}},
      {"detaches the one before",
       [](S& s, auto& a, auto&, auto&, L&) { s.detach(a.get()); },
       {"a", "b", "c"},
       {"b", "c"}},
      {"destroys itself",
       [](S&, auto&, auto& b, auto&, L&) { b.reset(); },
       {"a", "b", "c"},
       {"a", "c"}},
      {"destroys the next",
       [](S&, auto&, auto&, auto& c, L&) { c.reset(); },
       {"a", "b"},
       {"a", "b"}},
      {"attaches a new one",
       [](S& s, auto&, auto&, auto&, L& d) { s.attach(&d); },
       {"a", "b", "c"},
       {"a", "b", "c", "d"}},
      {"attaches itself again",
       [](S& s, auto&, auto& b, auto&, L&) { s.attach(b.get()); },
       {"a", "b", "c"},
       {"a", "c", "b"}},
      {"empties the list", [](S& s, auto&, auto&, auto&, L&) { s.unlink_all(); }, {"a", "b"}, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Log log;
    S s;
    auto a = std::make_unique<L>("a", log);
    auto b = std::make_unique<L>("b", log);
    auto c = std::make_unique<L>("c", log);
    L d("d", log);
    for (auto* l : {a.get(), b.get(), c.get()}) s.attach(l);
    L* bp = b.get();
    bp->action = [&] { tc.action(s, a, b, c, d); };
    s.notify();
    EXPECT_EQ(log, tc.called);
    if (b) b->action = nullptr;
    EXPECT_EQ(s.names(), tc.after);
  }
}

// The subject's destructor marks the walk dead through unlink_all, so for_each returns right after
// b's call without reading the destroyed list, and c is not called.
TYPED_TEST(ObserverListTest, SubjectDestroyedByItsOwnListenerEndsTheWalk) {
  using L = typename TestFixture::L;
  auto s = std::make_unique<typename TestFixture::S>();
  L a("a", this->log), b("b", this->log), c("c", this->log);
  for (auto* l : {&a, &b, &c}) s->attach(l);
  b.action = [&s] { s.reset(); };
  s->notify();
  EXPECT_EQ(this->log, (Log{"a", "b"}));
}

TYPED_TEST(ObserverListTest, NestedNotificationsEachReachEveryListener) {
  using L = typename TestFixture::L;
  typename TestFixture::S s;
  L a("a", this->log), b("b", this->log);
  s.attach(&a);
  s.attach(&b);
  bool nested = false;
  // The flag stops the recursion. The outer walk calls a, the inner one calls a and b, and then
  // the outer one goes on to b: a, a, b, b.
  a.action = [&] {
    if (nested) return;
    nested = true;
    s.notify();
  };
  s.notify();
  EXPECT_EQ(this->log, (Log{"a", "a", "b", "b"}));
}

TYPED_TEST(ObserverListTest, ListenerDestroyedInANestedNotificationIsSkippedByBothWalks) {
  using L = typename TestFixture::L;
  typename TestFixture::S s;
  L a("a", this->log), c("c", this->log);
  auto b = std::make_unique<L>("b", this->log);
  for (auto* l : {&a, b.get(), &c}) s.attach(l);
  int depth = 0;
  // The second call of a, made by the inner walk, destroys b while both walks hold it as their
  // next node. Unlinking b moves both on to c, so each walk logs a and c.
  a.action = [&] {
    if (++depth == 1)
      s.notify();  // both walks are to call b next
    else
      b.reset();
  };
  s.notify();
  EXPECT_EQ(this->log, (Log{"a", "a", "c", "c"}));
}

TEST(ObserverListLinkKinds, SingleListListenerMovesWhileMultiListListenerJoinsBoth) {
  Log log;
  Subject<0> first0, second0;
  Listener<0> single("single", log);
  first0.attach(&single);
  // Kind 0 has a single node, which link takes out of first0 directly, so first0's detach and its
  // hook do not run.
  second0.attach(&single);
  EXPECT_TRUE(first0.empty());
  EXPECT_EQ(first0.hooks, (Log{"attached single"}));  // no "detached": it moved
  EXPECT_EQ(second0.names(), (Log{"single"}));

  Subject<1> first1, second1;
  Listener<1> multi("multi", log);
  first1.attach(&multi);
  second1.attach(&multi);
  EXPECT_EQ(first1.names(), (Log{"multi"}));
  EXPECT_EQ(second1.names(), (Log{"multi"}));
  // Leaving and joining again many times keeps one node per list.
  for (int i = 0; i < 100; ++i) {
    // Detaching leaves an unlinked node with the listener; the next attach releases it before
    // adding a new one.
    first1.detach(&multi);
    first1.attach(&multi);
  }
  EXPECT_EQ(first1.size(), 1u);
}

TEST(ObserverListLinkKinds, CopiedListenerIsInNoList) {
  Log log;
  Subject<0> s0;
  Listener<0> a0("a", log);
  s0.attach(&a0);
  Listener<0> copy0(a0);
  EXPECT_EQ(s0.size(), 1u);
  EXPECT_FALSE(s0.contains(&copy0));

  Subject<1> s1;
  Listener<1> a1("a", log);
  s1.attach(&a1);
  // The nodes are not copied, so a1 stays the sole owner of its node in s1.
  Listener<1> copy1(a1);
  EXPECT_FALSE(s1.contains(&copy1));
  EXPECT_TRUE(s1.contains(&a1));
}

}  // namespace
