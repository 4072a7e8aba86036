/*
 * Checks the channel tree, its listener notifications and the content diff by building small
 * channels in memory and comparing what recording listeners heard with literal expected logs. Most
 * tests load a channel quietly, attach a listener, clear the log that attaching has already
 * filled, make one change, then compare. Content listeners keep their own copy of the last list,
 * so their results depend on the notifications before as well as on the current one. The net-code
 * calculation is also compared with a slower reference over repeatable pseudo-random lists. The
 * last test drives market folder creation from privilege bit strings.
 */
#include "qv_orbisk/channels/channel_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

// Records every call it receives, one line each.
class RecordingListener : public ChannelListener {
 public:
  void on_contents_changed(const CodeList& codes) override {
    // Each code is followed by a comma, so {"A", "B"} becomes "contents:A,B,". An empty list still
    // leaves the line "contents:", which tells a notification with no codes from no notification
    // at all.
    std::string line = "contents:";
    for (const auto& c : codes) line += c + ",";
    calls.push_back(line);
    // The call is logged before the hook runs, so it stays on record even when the hook detaches
    // this listener. The test for an empty hook is needed because calling an empty std::function
    // throws.
    if (on_contents) on_contents();
  }
  void on_caption_changed(const std::string& caption) override {
    calls.push_back("caption:" + caption);
  }
  void on_channel_removed() override { calls.push_back("removed"); }
  void on_children_changed() override { calls.push_back("children"); }

  std::vector<std::string> calls;
  // Optional action run inside the contents notification; tests use it to note the calling order
  // or to change the channel while it is still notifying.
  std::function<void()> on_contents;
};

// Makes the protected detach hook visible to the tests as a counter.
class CountingChannel : public SubscribableChannel {
 public:
  using SubscribableChannel::SubscribableChannel;
  // Goes up when a listener is detached directly and when it leaves by attaching to another
  // channel. Attaching again to the same channel is expected to leave it unchanged.
  int detached = 0;

 protected:
  void on_detached(ChannelListener*) override { ++detached; }
};

std::shared_ptr<SubscribableChannel> make_channel(const std::string& code,
                                                  CodeList contents = {}) {
  auto c = std::make_shared<SubscribableChannel>(code, code + " caption");
  // The qualified call picks the base version instead of the virtual override, so the entries are
  // stored without the comparison and notification of the subscribable class.
  c->ChannelObject::set_contents(contents);
  return c;
}

TEST(ChannelRepositoryTest, LookupsAreByteExactAndFollowKeyOrder) {
  // A local repository, not the process-wide instance, so these roots cannot reach other tests.
  ChannelRepository repo;
  auto root = std::make_shared<ChannelObject>("CH_ROOT.ALL", "Channels");
  auto market = std::make_shared<ChannelObject>("SGX_EXCH.SI", "SGX");
  auto list = std::make_shared<ChannelObject>("_TOP_A_COUNTERS.SI", "Top");
  auto shared_in_root = std::make_shared<ChannelObject>("SAME", "in root");
  market->push_back(list);
  root->push_back(market);
  root->push_back(shared_in_root);
  auto search = std::make_shared<ChannelObject>("QuickSearchResult.ALL", "Search");
  auto shared_in_search = std::make_shared<ChannelObject>("SAME", "in search");
  search->push_back(shared_in_search);
  // The search root goes in first on purpose: the hit for "SAME" below must come from key order,
  // and insertion order would give the other channel.
  repo.add_root(search);
  repo.add_root(root);
  // The empty pointer must add no entry, hence the two roots expected next.
  repo.add_root(nullptr);
  EXPECT_EQ(repo.roots().size(), 2u);

  const struct {
    const char* code;
    ChannelPtr expected;
  } cases[] = {
      {"CH_ROOT.ALL", root},
      {"ch_root.all", nullptr},
      {"QuickSearchResult.ALL", search},
      {"_TOP_A_COUNTERS.SI", list},
      {"_TOP_A_COUNTERS.si", nullptr},
      {"SAME", shared_in_root},  // "CH_ROOT.ALL" sorts before "QuickSearchResult.ALL"
      {"", nullptr},
      {"NOWHERE.ALL", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(repo.find_channel(c.code), c.expected) << c.code;

  // A root with the same code replaces the old one.
  auto new_root = std::make_shared<ChannelObject>("CH_ROOT.ALL", "Channels again");
  // The replacement has no children, so "SAME" is no longer found under this key and the lookup
  // goes on to the search root.
  repo.add_root(new_root);
  EXPECT_EQ(repo.find_channel("CH_ROOT.ALL"), new_root);
  EXPECT_EQ(repo.find_channel("SAME"), shared_in_search);
}

TEST(ChannelRepositoryTest, InstanceIsOnePerProcess) {
  EXPECT_EQ(&ChannelRepository::instance(), &ChannelRepository::instance());
}

TEST(SubscribableChannelTest, ContentChangesNotifyOnlyWhenTheListDiffers) {
  // Each row gives the entries before, one change and the exact calls it may cause. Setting an
  // equal list is silent, while clearing an empty one still tells; set_caption is silent, while
  // rename tells.
  const struct {
    const char* name;
    CodeList before;
    std::function<void(SubscribableChannel&)> change;
    std::vector<std::string> calls;
  } cases[] = {
      {"equal list", {"A", "B"}, [](auto& c) { c.set_contents({"A", "B"}); }, {}},
      {"reordered", {"A", "B"}, [](auto& c) { c.set_contents({"B", "A"}); }, {"contents:B,A,"}},
      {"shorter", {"A", "B"}, [](auto& c) { c.set_contents({"A"}); }, {"contents:A,"}},
      {"clear empty", {}, [](auto& c) { c.clear_contents(); }, {"contents:"}},
      {"clear", {"A"}, [](auto& c) { c.clear_contents(); }, {"contents:"}},
      {"add duplicate", {"A"}, [](auto& c) { c.add_code("A"); }, {"contents:A,A,"}},
      {"rename", {}, [](auto& c) { c.rename("New"); }, {"caption:New"}},
      {"caption alone", {}, [](auto& c) { c.set_caption("Quiet"); }, {}},
      {"removed", {}, [](auto& c) { c.notify_channel_removed(); }, {"removed"}},
      {"children", {}, [](auto& c) { c.notify_children_changed(); }, {"children"}},
  };
  for (const auto& c : cases) {
    auto channel = make_channel("X", c.before);
    RecordingListener l;
    channel->attach(&l);
    // Attaching has already sent the current list; dropping that line leaves just the calls of the
    // change under test.
    l.calls.clear();
    c.change(*channel);
    EXPECT_EQ(l.calls, c.calls) << c.name;
  }
}

TEST(SubscribableChannelTest, AttachSendsTheListAndMovesTheListener) {
  auto a = std::make_shared<CountingChannel>("A.ALL", "A");
  auto b = std::make_shared<CountingChannel>("B.ALL", "B");
  a->ChannelObject::set_contents({"X"});
  b->ChannelObject::set_contents({"Y"});
  RecordingListener first, second;
  a->attach(&first);
  a->attach(&second);
  // Attaching again moves the listener to the end and sends the list once more.
  a->attach(&first);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"contents:X,", "contents:X,"}));
  first.calls.clear();
  second.calls.clear();
  std::vector<const ChannelListener*> order;
  // The hooks are set after attaching, so the order holds the calls of the next change alone and
  // none from the attachments.
  first.on_contents = [&] { order.push_back(&first); };
  second.on_contents = [&] { order.push_back(&second); };
  a->set_contents({"Z"});
  EXPECT_EQ(order, (std::vector<const ChannelListener*>{&second, &first}));

  // Attaching to B detaches it from A first, so A may end what it does for
  // its listeners.
  b->attach(&first);
  EXPECT_FALSE(a->contains(&first));
  EXPECT_TRUE(b->contains(&first));
  EXPECT_EQ(a->listener_count(), 1u);
  // One, not two: the earlier second attach to the same channel did not count as a detach, and
  // only the move to the other channel did.
  EXPECT_EQ(a->detached, 1);
  EXPECT_EQ(first.calls.back(), "contents:Y,");
  b->detach(&first);
  EXPECT_EQ(b->detached, 1);
  EXPECT_FALSE(b->contains(&first));
  // A channel that goes leaves its listeners free to attach elsewhere.
  b->attach(&second);
  EXPECT_EQ(a->detached, 2);
  // This pointer is the sole owner, so the channel is destroyed with a listener still on it. The
  // attach that follows would go through the listener's stored channel pointer, which therefore
  // must not still name the destroyed channel.
  b.reset();
  a->attach(&second);
  EXPECT_TRUE(a->contains(&second));
}

TEST(SubscribableChannelTest, ListenersMayDetachOrChangeTheListDuringANotification) {
  auto channel = make_channel("X");
  RecordingListener one, two, three;
  channel->attach(&one);
  channel->attach(&two);
  channel->attach(&three);
  // Set only after all three are attached; set earlier, the hook would already run on the list
  // sent by attach and take this listener off before the change under test.
  two.on_contents = [&] {
    channel->detach(&two);
    // Later listeners still receive the list this notification began with.
    channel->ChannelObject::set_contents({"CHANGED"});
  };
  one.calls.clear();
  two.calls.clear();
  three.calls.clear();
  channel->set_contents({"A"});
  EXPECT_EQ(one.calls, (std::vector<std::string>{"contents:A,"}));
  EXPECT_EQ(two.calls, (std::vector<std::string>{"contents:A,"}));
  EXPECT_EQ(three.calls, (std::vector<std::string>{"contents:A,"}));
  // The first and third remain; only the second took itself off.
  EXPECT_EQ(channel->listener_count(), 2u);
}

// Keeps per-code calls and change lists in two separate logs. The per-code calls arrive through
// the default run handlers, and the change lists through the default on_contents_diff_of, so this
// class exercises those defaults.
class RecordingContentListener : public ChannelContentListener {
 public:
  void on_code_added(const std::string& code) override { calls.push_back("+" + code); }
  void on_code_removed(const std::string& code) override { calls.push_back("-" + code); }
  void on_contents_diff(const std::vector<ContentChange>& c) override { diffs.push_back(c); }

  std::vector<std::string> calls;
  std::vector<std::vector<ContentChange>> diffs;
};

TEST(ChannelContentListenerTest, DiffAgainstKeptABC) {
  using C = ContentChange;
  // For {"A", "C"} against A, B, C, position 1 gives a removal of B and an addition of C, and the
  // tail gives a removal of C. The two entries for C cancel, so the only code call is "-B". Where
  // both kinds occur, additions are told before removals, as in "+X", "-A".
  const struct {
    CodeList next;
    std::vector<std::string> calls;
    std::vector<ContentChange> changes;
  } cases[] = {
      {{"A", "C", "B"}, {}, {{C::kSwapped, "", 1, 2}}},
      {{"B", "C", "A"},
       {},
       {{C::kRemoved, "A", 0, 0},
        {C::kAdded, "B", 0, 0},
        {C::kRemoved, "B", 1, 0},
        {C::kAdded, "C", 1, 0},
        {C::kRemoved, "C", 2, 0},
        {C::kAdded, "A", 2, 0}}},
      {{"A", "C"}, {"-B"}, {{C::kRemoved, "B", 1, 0}, {C::kAdded, "C", 1, 0}, {C::kRemoved, "C", 2, 0}}},
      {{"A", "B", "C", "D"}, {"+D"}, {{C::kAdded, "D", 3, 0}}},
      {{"X", "B", "C"}, {"+X", "-A"}, {{C::kRemoved, "A", 0, 0}, {C::kAdded, "X", 0, 0}}},
      {{"A", "B", "C"}, {}, {}},
      {{}, {"-A", "-B", "-C"}, {{C::kRemoved, "A", 0, 0}, {C::kRemoved, "B", 0, 0}, {C::kRemoved, "C", 0, 0}}},
      // A duplicate that moves cancels only one of its removals.
      {{"C", "C", "A", "B"}, {"+C"}, {{C::kRemoved, "A", 0, 0}, {C::kAdded, "C", 0, 0},
                                       {C::kRemoved, "B", 1, 0}, {C::kAdded, "C", 1, 0},
                                       {C::kRemoved, "C", 2, 0}, {C::kAdded, "A", 2, 0},
                                       {C::kAdded, "B", 3, 0}}},
  };
  for (const auto& c : cases) {
    auto channel = make_channel("X", {"A", "B", "C"});
    RecordingContentListener l;
    channel->attach(&l);
    l.calls.clear();
    l.diffs.clear();
    // Sends the new list straight to the listener without storing it in the channel: the diff is
    // made against the listener's own kept list, here A, B, C from the attach.
    channel->notify_contents_changed(c.next);
    EXPECT_EQ(l.calls, c.calls) << c.next.size();
    // Exactly one change list is told per notification, even for an equal list, where it is empty.
    // The assertion also guards the indexing that follows.
    ASSERT_EQ(l.diffs.size(), 1u);
    EXPECT_EQ(l.diffs[0], c.changes) << c.next.size();
    EXPECT_EQ(l.kept_codes(), c.next);
  }
}

// The net codes of a change list, the slow way: each addition cancels the
// earliest removal of its code not yet cancelled, wherever it stands.
void NetOfChangeList(const std::vector<ContentChange>& changes, std::vector<std::string>& added,
                     std::vector<std::string>& removed) {
  // Pointers into the change list, in its order; a null marks a removal already cancelled. They
  // are valid only while the caller's list is unchanged.
  std::vector<const ContentChange*> removals;
  for (const ContentChange& c : changes)
    if (c.kind == ContentChange::kRemoved) removals.push_back(&c);
  added.clear();
  // All removals are gathered before this pass because an addition may cancel a later one. For A,
  // B, C to B, C, A, the addition of B at position 0 cancels the removal of B at position 1. A
  // swap entry is neither kind and adds nothing.
  for (const ContentChange& c : changes) {
    if (c.kind != ContentChange::kAdded) continue;
    auto match = std::find_if(removals.begin(), removals.end(),
                              [&](const ContentChange* r) { return r && r->code == c.code; });
    if (match != removals.end())
      *match = nullptr;
    else
      added.push_back(c.code);
  }
  removed.clear();
  for (const ContentChange* r : removals)
    if (r) removed.push_back(r->code);
}

// The codes that came and went, found from the two lists, are those of
// their change list, in the same order: for the lists of the cases above
// and for pairs of lists of a few codes with repeats, moved, dropped and
// added anywhere (a code listed more often, or where it stands in both).
TEST(ChannelContentListenerTest, NetCodesOfTheListsAreThoseOfTheirChangeList) {
  // Order matters as well as count. For B, C, X to X, Y, X, the last X stands in place and makes
  // no entry, so the added codes are X, Y and not Y, X.
  std::vector<std::pair<CodeList, CodeList>> pairs = {
      {{}, {}},
      {{}, {"A", "A"}},
      {{"A", "B"}, {}},
      {{"A", "B", "C"}, {"A", "C", "B"}},
      {{"B", "C", "X"}, {"X", "Y", "X"}},
      {{"A", "X", "B", "X"}, {"X", "A", "X", "X", "C"}},
      {{"A", "B", "C", "D"}, {"C", "D", "E", "F"}},
  };
  // Lists of up to seven codes of four: every kind of repeat and move.
  unsigned seed = 7;
  // The fixed seed yields the same pairs on every run, and unsigned arithmetic wraps without
  // undefined behaviour. The shift drops the low bits, which repeat quickly in such a generator.
  // With a 32-bit unsigned, the first value is 52332, so the first list gets 52332 % 8 = 4 codes.
  const auto next_random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 400; ++i) {
    std::pair<CodeList, CodeList> lists;
    for (CodeList* list : {&lists.first, &lists.second}) {
      const unsigned size = next_random() % 8;
      for (unsigned j = 0; j < size; ++j)
        list->push_back(std::string(1, char('A' + next_random() % 4)));
    }
    pairs.push_back(std::move(lists));
  }
  std::vector<std::string> added;
  std::vector<std::string> removed;
  std::vector<std::string> expected_added;
  std::vector<std::string> expected_removed;
  for (const auto& [kept, next] : pairs) {
    std::string trace;
    for (const auto& code : kept) trace += code;
    trace += " -> ";
    for (const auto& code : next) trace += code;
    SCOPED_TRACE(trace);
    NetOfChangeList(diff_contents(kept, next), expected_added, expected_removed);
    // Old content must be replaced, not appended to. The removed list likewise still holds the
    // previous pair's result when the call is made.
    added = {"stale"};
    net_changes(kept, next, added, removed);
    EXPECT_EQ(added, expected_added);
    EXPECT_EQ(removed, expected_removed);
  }
}

// A listener that takes runs: each change's codes come as one run of each
// kind, in list order, before the change (the number is of the changes told
// so far); no code comes alone.
TEST(ChannelContentListenerTest, AListenerOfRunsGetsEachChangesCodesAtOnce) {
  // Overrides the run handlers without calling the base, so the per-code handlers are never
  // reached and the inherited call log must stay empty.
  struct RunListener : RecordingContentListener {
    void on_codes_added(const std::vector<std::string>& codes) override {
      runs.push_back("+" + Joined(codes) + std::to_string(diffs.size()));
    }
    void on_codes_removed(const std::vector<std::string>& codes) override {
      runs.push_back("-" + Joined(codes) + std::to_string(diffs.size()));
    }
    static std::string Joined(const std::vector<std::string>& codes) {
      std::string text;
      for (const auto& code : codes) text += code;
      return text;
    }
    std::vector<std::string> runs;
  };
  auto channel = make_channel("X", {"A", "B", "C"});
  RunListener l;
  channel->attach(&l);
  channel->notify_contents_changed({"D", "B", "E", "F"});
  channel->notify_contents_changed({"D", "B", "E", "F", "G"});
  channel->notify_contents_changed({"G", "D", "B"});
  // The attach comes before any change list, hence "+ABC0". The step to D, B, E, F leaves B in
  // place and gives "+DEF1" and "-AC1". The last step only moves G, D and B, leaving "-EF3". A
  // kind with no codes makes no call: there is no removal run numbered 2.
  EXPECT_EQ(l.runs, (std::vector<std::string>{"+ABC0", "+DEF1", "-AC1", "+G2", "-EF3"}));
  EXPECT_TRUE(l.calls.empty());
}

TEST(ChannelContentListenerTest, ChannelRemovalReportsEveryKeptCode) {
  auto channel = make_channel("X", {"A", "B"});
  RecordingContentListener l;
  channel->attach(&l);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"+A", "+B"}));
  l.calls.clear();
  l.diffs.clear();
  channel->notify_channel_removed();
  EXPECT_EQ(l.calls, (std::vector<std::string>{"-A", "-B"}));
  ASSERT_EQ(l.diffs.size(), 1u);
  // The change list is that of going from A, B to an empty list: two removals.
  EXPECT_EQ(l.diffs[0].size(), 2u);
  EXPECT_TRUE(l.kept_codes().empty());
}

// An owner that stops following a channel: every kept code leaves, the
// channel itself is untouched, and the next channel's codes all come as new.
TEST(ChannelContentListenerTest, ClearingReportsEveryKeptCodeOnceAndStartsAfresh) {
  auto channel = make_channel("X", {"A", "B", "A"});
  RecordingContentListener l;
  l.clear_contents();  // nothing kept yet: no call
  EXPECT_TRUE(l.calls.empty());
  // Clearing with nothing kept still tells one change list, an empty one.
  ASSERT_EQ(l.diffs.size(), 1u);
  EXPECT_TRUE(l.diffs[0].empty());
  channel->attach(&l);
  l.calls.clear();
  l.diffs.clear();
  channel->detach(&l);
  l.clear_contents();
  // Reported per entry and not per distinct code, so the repeated A leaves twice.
  EXPECT_EQ(l.calls, (std::vector<std::string>{"-A", "-B", "-A"}));
  EXPECT_TRUE(l.kept_codes().empty());
  EXPECT_EQ(channel->contents(), (CodeList{"A", "B", "A"}));
  l.calls.clear();
  l.clear_contents();  // twice: nothing more
  EXPECT_TRUE(l.calls.empty());
  // Shares B with the channel followed before. Had the old list A, B, A still been kept, B would
  // count as moved and "+B" would be missing.
  auto other = make_channel("Y", {"B", "C"});
  other->attach(&l);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"+B", "+C"}));
}

// Builds a 128-character string of zeros with ones at the given positions, which must lie from 0
// to 127 because the indexing is unchecked.
std::string bits(std::initializer_list<int> on) {
  std::string text(128, '0');
  for (int b : on) text[b] = '1';
  return text;
}

TEST(MarketChannelTest, FolderCodesCaptionsAndPrefixes) {
  EXPECT_EQ(make_market_channel_code(0, "_TOP_A_COUNTERS"), "_TOP_A_COUNTERS.SI");
  // The caption depends on both the bit and the market: bit 0 gives market 0 a plain caption but
  // market 3 the delayed suffix.
  const struct {
    const char* name;
    int id;
    std::string data;
    const char* caption;  // nullptr: no folder
  } cases[] = {
      {"real time", 0, bits({0}), "SGX"},
      {"end of day", 0, bits({4}), "SGX (EOD)"},
      {"delayed bit", 0, bits({2}), "SGX (EOD)"},
      {"delayed", 0, bits({16}), "SGX (Delayed)"},
      {"no access", 0, bits({}), nullptr},
      {"unknown market", 2047, bits({0}), nullptr},
      {"market 3 in real time", 3, bits({0}), "SGX (Delayed)"},
  };
  for (const auto& c : cases) {
    // Built anew for each row so that no privilege carries over; the options come first and so
    // outlive the privileges made from them.
    OptionManagerImpl options;
    UserPrivileges privileges(options);
    privileges.SetPrivileges("", c.data, "");
    ChannelObject parent("SGX_EXCH.ALL", "Parent");
    std::vector<ChannelPtr> folders;
    std::vector<std::string> prefixes;
    MarketInfo market(c.id, "SGX", "Singapore", "SI", "SGX_EXCH", 1000, 1);
    add_market_channel(parent, folders, prefixes, market, privileges);
    // Without a folder all three outputs must stay empty, since an entry in only one of them would
    // put folders and prefixes out of step.
    if (!c.caption) {
      EXPECT_TRUE(parent.empty()) << c.name;
      EXPECT_TRUE(folders.empty()) << c.name;
      EXPECT_TRUE(prefixes.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(parent.size(), 1u) << c.name;
    EXPECT_EQ(parent[0]->caption(), c.caption) << c.name;
    EXPECT_EQ(parent[0]->code(), make_market_channel_code(c.id, "SGX_EXCH")) << c.name;
    EXPECT_EQ(parent[0]->get_kind(), kFolderKind);
    ASSERT_EQ(folders.size(), 1u);
    // The same object must be in both lists, not an equal copy: this compares the pointers.
    EXPECT_EQ(folders[0], parent[0]);
    EXPECT_EQ(prefixes, (std::vector<std::string>{"[SI] "})) << c.name;
  }
}

}  // namespace
}  // namespace qv::channels
