#include "qv_orbisk/channels/watchlist_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/watchlist_test_fixture.h"

namespace qv::channels {
namespace {

using testing::HeardListener;
using testing::kAlice;
using testing::kMaster;

class WatchlistContainerTest : public testing::WatchlistLiveTest {
 protected:
  // Reads the codes from the children themselves. The container's contents() is a separate list
  // that has to be refilled after a sort, so the tests compare both with the same expected order.
  static CodeList child_codes(const ChannelObject& container) {
    CodeList codes;
    for (const ChannelPtr& child : container) codes.push_back(child->code());
    return codes;
  }
  std::shared_ptr<WatchlistChannel> child(WatchlistContainerChannel& container,
                                          const std::string& code) {
    // Null when the code is missing or belongs to a channel of another class. Tests that
    // dereference the result at once have waited for that child first.
    return std::dynamic_pointer_cast<WatchlistChannel>(container.find_channel(code));
  }
  // New watchlists are looked up by caption because create_watchlist() takes no id, so a test
  // can't know the code of the new child beforehand.
  bool has_child_named(const WatchlistContainerChannel& container, const std::string& name) {
    return std::any_of(container.begin(), container.end(),
                       [&](const ChannelPtr& c) { return c->caption() == name; });
  }
};

TEST_F(WatchlistContainerTest, CompleteSetsBuildAndPruneTheChildrenAndTheLastDeletionReCreates) {
  // Positions run against the ids: 7 sits at position 2 and 12 at position 1. A container that
  // kept id or arrival order would list *9WL07 first and fail below.
  folder(7, kAlice, "Banks", 2, "<D05.SI>");
  folder(12, kAlice, "Tech", 1, "<U11.SI><O39.SI>");
  WatchlistContainerChannel container(kWatchlistContainerCode, "Portfolio");
  EXPECT_EQ(container.state(), WatchlistContainerChannel::waiting);
  HeardListener heard;
  container.attach(&heard);  // the (empty) list of a waiting container
  ASSERT_TRUE(settle([&] { return container.size() == 2; }));
  EXPECT_EQ(container.state(), WatchlistContainerChannel::ready);
  EXPECT_EQ(child_codes(container), (CodeList{"*9WL12", "*9WL07"}));  // by position
  EXPECT_EQ(container.contents(), (CodeList{"*9WL12", "*9WL07"}));
  // Two records came in, but the listeners are told of the children once for the whole set.
  EXPECT_EQ(heard.children_changed, 1);
  EXPECT_EQ(heard.lists.size(), 1u);  // the children's codes are not told as contents
  auto tech = child(container, "*9WL12");
  ASSERT_TRUE(tech);
  EXPECT_EQ(tech->caption(), "Tech");
  EXPECT_EQ(tech->contents(), (CodeList{"U11.SI", "O39.SI"}));
  EXPECT_EQ(tech->get_id(), 12);
  EXPECT_EQ(tech->get_owner_id(), kAlice);
  EXPECT_EQ(tech->get_currency(), "SGD");
  EXPECT_EQ(tech->get_email_format(), "html");
  EXPECT_EQ(tech->get_kind(), kWatchlistKind);

  // The last listener leaves: unsubscribed, children kept. The next attach
  // subscribes again and its complete set drops 7 without a word.
  auto banks = child(container, "*9WL07");
  // The local pointer `banks` keeps this channel alive after the container drops it, so its
  // listener can still show that no removal was told.
  HeardListener banks_heard;
  banks->attach(&banks_heard);
  container.detach(&heard);
  EXPECT_EQ(container.state(), WatchlistContainerChannel::idle);
  EXPECT_EQ(container.size(), 2u);
  // The container is idle here, so no deletion notice reaches it. Only the complete set that
  // follows the next attach can show that 7 is gone.
  ASSERT_TRUE(server_->remove_record(peers::kFolderDomain, qv::FieldValue(7LL)));
  container.attach(&heard);
  ASSERT_TRUE(settle([&] { return container.size() == 1; }));
  EXPECT_EQ(child_codes(container), (CodeList{"*9WL12"}));
  EXPECT_EQ(container.contents(), (CodeList{"*9WL12"}));  // listed again, though unchanged
  EXPECT_EQ(heard.children_changed, 1);
  EXPECT_EQ(banks_heard.removed, 0);

  // A deletion notice: told to the child, the children re-sorted and told,
  // and the empty container asks for "My Watchlist".
  HeardListener tech_heard;
  // As with `banks`, the local pointer keeps the channel valid after its removal, which the detach
  // at the end of the test needs.
  tech->attach(&tech_heard);
  ASSERT_TRUE(server_->remove_record(peers::kFolderDomain, qv::FieldValue(12LL)));
  ASSERT_TRUE(settle([&] { return tech_heard.removed == 1; }));
  EXPECT_EQ(heard.children_changed, 2);
  // A second wait is needed: the request for the default watchlist has to reach the server and
  // come back as a record before the child exists.
  ASSERT_TRUE(settle([&] { return has_child_named(container, kDefaultWatchlistName); }));
  EXPECT_EQ(folder_names(), (std::vector<std::string>{kDefaultWatchlistName}));
  const auto mine = rows_of(peers::kFolderDomain, kAlice);
  ASSERT_EQ(mine.size(), 1u);
  // The fields are those folder() writes: 248 the currency, 242 the email format, 249 the
  // position.
  EXPECT_EQ(*peers::find_field(mine[0], 248), qv::FieldValue(std::string("S")));
  EXPECT_EQ(*peers::find_field(mine[0], 242), qv::FieldValue(std::string("no")));
  EXPECT_EQ(*peers::find_field(mine[0], 249), qv::FieldValue(0LL));
  tech->detach(&tech_heard);
  banks->detach(&banks_heard);
  container.detach(&heard);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WatchlistContainerTest, AnUpdateRefreshesItsChildOnlyAndANoteReadsBackUnchanged) {
  folder(7, kAlice, "Banks", 2, "<D05.SI>");
  folder(12, kAlice, "Tech", 1, "<U11.SI>");
  WatchlistContainerChannel container(kWatchlistContainerCode, "Portfolio");
  HeardListener heard;
  container.attach(&heard);
  ASSERT_TRUE(settle([&] { return container.size() == 2; }));
  auto tech = child(container, "*9WL12");
  HeardListener tech_heard;
  tech->attach(&tech_heard);

  // Entries only: caption and contents told, the container hears nothing.
  const std::string note = "buy <below> 1.20 {or} </Note>";
  // The note contains the characters that delimit codes and notes in the folder's content text.
  // Stored unencoded, it would break the parsing of the entries when the record returns.
  tech->set_counter_note("U11.SI", note);
  ASSERT_TRUE(settle([&] { return tech_heard.captions.size() == 1; }));
  EXPECT_EQ(tech_heard.captions[0], "Tech");
  EXPECT_EQ(tech->get_counter_note("U11.SI"), note);
  EXPECT_EQ(tech->contents(), (CodeList{"U11.SI"}));
  // Only the growth from here on matters, so the number of lists told so far is taken as the base.
  const std::size_t told = tech_heard.lists.size();
  tech->add_counter("Z74.SI", "{}<>");
  ASSERT_TRUE(settle([&] { return tech_heard.captions.size() == 2; }));
  EXPECT_EQ(tech->contents(), (CodeList{"U11.SI", "Z74.SI"}));
  EXPECT_EQ(tech->get_counter_note("Z74.SI"), "{}<>");
  EXPECT_EQ(tech->get_counter_note("U11.SI"), note);
  EXPECT_EQ(tech_heard.lists.size(), told + 1);  // the write; the server's copy equals it
  EXPECT_EQ(heard.children_changed, 1);

  // A move is seen by the listeners at once and in the entries once back.
  tech->move_counter(0, 1);
  EXPECT_EQ(tech->contents(), (CodeList{"U11.SI", "Z74.SI"}));
  ASSERT_TRUE(settle([&] { return tech->contents() == CodeList{"Z74.SI", "U11.SI"}; }));

  // A changed position does not re-sort by itself.
  tech->save_position(9);
  // The fourth telling: the note, the added code, the move and the position each come back as one
  // record, and each record tells the caption once.
  ASSERT_TRUE(settle([&] { return tech_heard.captions.size() == 4; }));
  // Tech now has position 9 and Banks 2, yet the old order stands until sort_watchlists() is
  // called.
  EXPECT_EQ(child_codes(container), (CodeList{"*9WL12", "*9WL07"}));
  EXPECT_EQ(heard.children_changed, 1);
  container.sort_watchlists();
  EXPECT_EQ(child_codes(container), (CodeList{"*9WL07", "*9WL12"}));
  EXPECT_EQ(container.contents(), (CodeList{"*9WL07", "*9WL12"}));
  EXPECT_EQ(heard.children_changed, 2);
  tech->detach(&tech_heard);
  container.detach(&heard);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WatchlistContainerTest, RequestsBeforeTheFirstDataAreSentOnceAfterIt) {
  folder(7, kAlice, "Banks", 2);
  folder(8, kAlice, "Old", 3);
  WatchlistContainerChannel container(kWatchlistContainerCode, "Portfolio");
  // No data have arrived yet, so this request and the deletion below are queued.
  container.create_watchlist("Early", "USD", "plain", 4);
  // Built by hand because the container has no children yet. It is not the object the container
  // will later mirror for folder 8, so the deletion has to work by id.
  auto old = std::make_shared<WatchlistChannel>(3, "SGD", "*9WL08", "Old", 8, kAlice);
  container.delete_watchlist(old);
  container.delete_watchlist(nullptr);
  // Two, not three: the null watchlist is ignored and takes no place in the queue.
  EXPECT_EQ(container.pending_count(), 2u);
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"Banks", "Old"}));  // nothing sent yet

  ASSERT_TRUE(settle([&] { return has_child_named(container, "Early"); }));
  ASSERT_TRUE(settle([&] { return !has_child_named(container, "Old"); }));
  EXPECT_EQ(container.pending_count(), 0u);
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"Banks", "Early"}));
  // The alerts of folder 8 are deleted exactly once, although the request waited in the queue.
  EXPECT_EQ(alerts.calls, (std::vector<std::pair<char, std::int64_t>>{{'D', 8}}));
  EXPECT_EQ(child_codes(container).size(), 2u);
  EXPECT_EQ(container.contents().back(), child_codes(container).back());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WatchlistContainerTest, TheWatchlistLimitWarnsAndSendsNothing) {
  struct Case {
    bool restricted;
    long long folders;
  };
  // Each case fills the account exactly to its limit, 30 watchlists normally and 1 when
  // restricted, so one more is the first to be refused.
  for (const Case c : {Case{false, 30}, Case{true, 1}}) {
    SCOPED_TRACE(c.folders);
    restrict_account(c.restricted);
    // Both cases share one fixture, and the exact comparison below would otherwise see the first
    // case's warning again.
    warnings.clear();
    for (long long id = 1; id <= c.folders; ++id) folder(id, kAlice, "W" + std::to_string(id), id);
    WatchlistContainerChannel container(kWatchlistContainerCode, "Portfolio");
    // With the data in, the request below is no longer queued but answered at once, so the warning
    // is expected without another settle().
    ASSERT_TRUE(settle([&] { return container.size() == static_cast<std::size_t>(c.folders); }));
    container.create_watchlist("One more", "S", "no", 99);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"Warning: Reach maximum number of available watchlist."}));
    EXPECT_EQ(folder_names().size(), static_cast<std::size_t>(c.folders));
    // Without this the second case would start with 30 folders instead of 1, and its wait for a
    // single child would fail.
    for (long long id = 1; id <= c.folders; ++id)
      server_->remove_record(peers::kFolderDomain, qv::FieldValue(id));
  }
}

TEST_F(WatchlistContainerTest, AnIdPastTwoToTheThirtySecondKeepsItsFullCode) {
  // 4294967301, whose low 32 bits are 5, the id of the other folder. Cut to 32 bits, both ids
  // would give the code *9WL05.
  const long long big = (1LL << 32) + 5;
  folder(5, kAlice, "Small", 1);
  folder(big, kAlice, "Big", 2, "<A.SI>");
  WatchlistContainerChannel container(kWatchlistContainerCode, "Portfolio");
  ASSERT_TRUE(settle([&] { return container.size() == 2; }));
  EXPECT_EQ(child_codes(container), (CodeList{"*9WL05", "*9WL4294967301"}));
  // Writes address the whole id.
  child(container, "*9WL4294967301")->rename_watchlist("Bigger");
  // An id shortened on the way out would rename "Small" instead, hence the check of both rows.
  EXPECT_EQ(folder_text(big, 104), "Bigger");
  EXPECT_EQ(folder_text(5, 104), "Small");
}

TEST_F(WatchlistContainerTest, TheMasterContainerShowsTheMastersFoldersAndCreatesNone) {
  // The stand-in hides other owners' folders; the master's are shared here.
  server_->set_user_owner_checks(false);
  {
    MasterWatchlistContainerChannel master(kMasterWatchlistContainerCode, "Master Portfolio");
    EXPECT_EQ(master.make_request().kind, 2);
    EXPECT_EQ(master.make_request().code, kMasterWatchlistContainerCode);
    // Waits for the state and not for a size, since the size is 0 both before and after the empty
    // set arrives.
    ASSERT_TRUE(settle([&] { return master.state() == WatchlistContainerChannel::ready; }));
    EXPECT_TRUE(master.empty());
    // folder_names() makes a round trip first, so a default watchlist requested by mistake would
    // have arrived by now, under alice here or under the master in the next check.
    EXPECT_TRUE(folder_names().empty());
    EXPECT_TRUE(rows_of(peers::kFolderDomain, kMaster).empty());
  }
  // One folder for each owner: with the owner checks off, the single child below shows that the
  // request itself selects the master's folders.
  folder(60, kMaster, "Picks", 1, "<D05.SI>");
  folder(61, kAlice, "Mine", 1);
  MasterWatchlistContainerChannel master(kMasterWatchlistContainerCode, "Master Portfolio");
  ASSERT_TRUE(settle([&] { return master.size() == 1; }));
  EXPECT_EQ(child_codes(master), (CodeList{"*9WL60"}));
  EXPECT_EQ(child(master, "*9WL60")->get_owner_id(), kMaster);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace qv::channels
