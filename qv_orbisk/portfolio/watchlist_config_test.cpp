/*
 * Checks the dialogs' decisions at two levels. The plain tests run tables of cases through the
 * name check and through Move, with no server. The fixture tests put folders on a test server,
 * open the watchlist container over them, edit through an organiser and read the server's rows
 * back after Apply. Since changes arrive with a delay, the fixture waits for an expected state
 * before comparing. Each round of edits begins with a new Load, because Apply does not refresh the
 * organiser's rows.
 */
#include "qv_orbisk/portfolio/watchlist_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"

namespace qv2 {
namespace {

using qv::channels::ChannelRepository;
using qv::channels::WatchlistContainerChannel;
using qv::channels::testing::kAlice;

TEST(NewPortfolioChecks, TheNameComesFirstThenTheLimit) {
  struct Case {
    std::string name;
    int count, limit;
    std::string refusal;
  };
  // Reaching the limit is enough for a refusal: 30 of 30 and 1 of 1 fail, while 29 of 30 passes.
  // The list of taken names keeps its empty default, so the duplicate rule plays no part here.
  const std::vector<Case> cases = {
      {"", 30, 30, kEmptyPortfolioNameText},  // the name before the limit
      {"  \t", 0, 30, kEmptyPortfolioNameText},
      {"Tech", 30, 30, kWatchlistLimitText},
      {"Tech", 1, 1, kWatchlistLimitText},
      {"A<b>", 0, 30, qv::channels::kBadWatchlistNameText},
      {" Tech ", 29, 30, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckNewPortfolio(c.name, c.count, c.limit), c.refusal) << "'" << c.name << "'";
  // The letter stored for a chosen code: an unknown code falls back to "S".
  EXPECT_EQ(NewPortfolioCurrency("SGD"), "S");
  EXPECT_EQ(NewPortfolioCurrency("USD"), "U");
  EXPECT_EQ(NewPortfolioCurrency("XYZ"), "S");
  EXPECT_EQ(NewPortfolioCurrency(""), "S");
  EXPECT_EQ(NewPortfolioCurrencies(CCurrencyManager()).front(), "SGD");
}

TEST(WatchlistOrganizerMoves, MovesStayInsideTheRowsAndNeedAFocus) {
  struct Case {
    int focused;
    bool relative;
    int direction;
    int focus_after;
    std::string order;
  };
  // A refused move must return -1 and also leave the order untouched. Row 0 sent all the way up is
  // refused because its target is itself, and -1 and 5 because they lie outside the five rows.
  const std::vector<Case> cases = {
      {2, false, -1, 0, "31245"},  // the third of five to the top
      {2, false, 1, 4, "12453"},   {2, true, -1, 1, "13245"},
      {2, true, 1, 3, "12435"},    {0, true, -1, -1, "12345"},  // up on the first row
      {4, true, 1, -1, "12345"},                                // down on the last
      {0, false, -1, -1, "12345"}, {-1, true, 1, -1, "12345"},  // no focused row
      {5, true, -1, -1, "12345"},
  };
  for (const Case& c : cases) {
    WatchlistOrganizer organizer;
    // AddNew inserts at the top, so feeding the digits backwards leaves the rows reading 12345.
    for (char n : std::string("54321")) organizer.AddNew(std::string(1, n), "S");
    EXPECT_EQ(organizer.Move(c.focused, c.relative, c.direction), c.focus_after) << c.focused;
    std::string order;
    for (const PortfolioRecord& record : organizer.Records()) order += record.name;
    EXPECT_EQ(order, c.order) << c.focused << " " << c.relative << " " << c.direction;
  }
  // With no rows even index 0 is invalid, so Move returns before it uses a last index of -1.
  WatchlistOrganizer empty;
  EXPECT_EQ(empty.Move(0, false, 1), -1);
}

class WatchlistOrganizerTest : public portfolio_testing::PortfolioLiveTest {
 protected:
  // The repository is shared by the whole process, so the container that open() registers has to
  // be cleared before the next test.
  void TearDown() override {
    ChannelRepository::instance().clear();
    portfolio_testing::PortfolioLiveTest::TearDown();
  }

  // A folder of alice's with its own email setting.
  void put_folder(long long id, const std::string& name, long long position,
                  const std::string& email = "html") {
    // stored() reads fields 104, 249 and 242 back as name, position and email, so the two helpers
    // must agree on these numbers.
    server_->upsert_record(peers::kFolderDomain, {{20, id},
                                                  {209, kAlice},
                                                  {104, name},
                                                  {105, std::string()},
                                                  {248, std::string("SGD")},
                                                  {249, position},
                                                  {242, email}});
  }
  // The container in the repository, once it holds `count` watchlists.
  std::shared_ptr<WatchlistContainerChannel> open(std::size_t count) {
    // Registering the container under this code is what lets CountWatchlists and Apply reach its
    // watchlists through the repository. The size must equal the count exactly; otherwise the
    // result is null and the caller's ASSERT_TRUE ends the test.
    auto container = std::make_shared<WatchlistContainerChannel>(
        qv::channels::kWatchlistContainerCode, "Portfolio");
    ChannelRepository::instance().add_root(container);
    if (!settle([&] { return container->size() == count; })) return nullptr;
    return container;
  }
  // Each of alice's folders on the stand-in as "name:position:email", in
  // position order, once `done` holds for them.
  std::vector<std::string> stored(
      const std::function<bool(const std::vector<std::string>&)>& done) {
    // The rows live outside the waiting loop, so when the expected state never comes, the last
    // reading is still returned and the failed comparison shows it.
    std::vector<std::string> rows;
    settle([&] {
      round_trip();
      std::vector<std::pair<long long, std::string>> sorted;
      for (const auto& row : rows_of(peers::kFolderDomain, kAlice)) {
        auto text = [&](int field) {
          const qv::FieldValue* value = peers::find_field(row, field);
          return value ? qv::field_value_to_string(*value) : std::string();
        };
        // The position is sorted as a number, so 10 comes after 2. Each folder needs a numeric
        // position, as std::stoll throws on empty text.
        sorted.emplace_back(std::stoll(text(249)), text(104) + ":" + text(249) + ":" + text(242));
      }
      std::sort(sorted.begin(), sorted.end());
      // The condition can run several times, and each reading must replace the one before it.
      rows.clear();
      for (auto& [position, text] : sorted) rows.push_back(text);
      return done(rows);
    });
    return rows;
  }
};

TEST_F(WatchlistOrganizerTest, OkWithoutChangesWritesOnlyThePositions) {
  put_folder(7, "Banks", 10);
  put_folder(8, "Tech", 20, "weekly");  // a setting that is none of the choices
  put_folder(9, "REITs", 30, "plain");
  auto container = open(3);
  ASSERT_TRUE(container);
  WatchlistOrganizer organizer;
  organizer.Load(*container);
  ASSERT_EQ(organizer.Records().size(), 3u);
  EXPECT_EQ(organizer.Records()[1], (PortfolioRecord{"Tech", "weekly", "SGD", "*9WL08"}));
  EXPECT_EQ(WatchlistOrganizer::EmailCaption("weekly"), "no");
  EXPECT_EQ(WatchlistOrganizer::EmailCaption("plain"), "plain");

  // Positions 10, 20 and 30 become 1, 2 and 3. The "weekly" setting survives because the row holds
  // the stored value, not the "no" that EmailCaption would show, so Apply sees nothing to save.
  organizer.Apply(*container);
  const std::vector<std::string> want = {"Banks:1:html", "Tech:2:weekly", "REITs:3:plain"};
  EXPECT_EQ(stored([&](const auto& rows) { return rows == want; }), want);
  EXPECT_TRUE(warnings.empty());

  // Chosen by the user, the setting is written; a blank rename keeps the name.
  organizer.Load(*container);
  // Both refused edits must leave their rows unchanged: Banks keeps its name, and "weekly" cannot
  // be chosen even though it is the value already stored.
  EXPECT_FALSE(organizer.Rename(0, "   "));
  EXPECT_FALSE(organizer.SetEmail(1, "weekly"));
  EXPECT_TRUE(organizer.SetEmail(1, "html"));
  EXPECT_TRUE(organizer.Rename(2, "Trusts"));
  organizer.Apply(*container);
  const std::vector<std::string> changed = {"Banks:1:html", "Tech:2:html", "Trusts:3:plain"};
  EXPECT_EQ(stored([&](const auto& rows) { return rows == changed; }), changed);
}

TEST_F(WatchlistOrganizerTest, MovedCreatedAndDeletedRowsReachTheServerOnOkOnly) {
  for (long long id = 1; id <= 5; ++id) put_folder(id, "W" + std::to_string(id), id);
  auto container = open(5);
  ASSERT_TRUE(container);
  WatchlistOrganizer organizer;
  organizer.Load(*container);
  // The third row goes to the top and W1 and W2 move down one, which gives W3, W1, W2, W4, W5.
  EXPECT_EQ(organizer.Move(2, false, -1), 0);
  organizer.Apply(*container);
  const std::vector<std::string> moved = {"W3:1:html", "W1:2:html", "W2:3:html", "W4:4:html",
                                          "W5:5:html"};
  EXPECT_EQ(stored([&](const auto& rows) { return rows == moved; }), moved);
  // Load reads the local container, not the server, so the new order must have arrived there
  // before the next round starts.
  ASSERT_TRUE(settle([&] { return container->front()->caption() == "W3"; }));

  // A deleted row with Cancel: the working copy is dropped, nothing is sent.
  organizer.Load(*container);
  organizer.Remove({0, 4});
  EXPECT_EQ(organizer.Records().size(), 3u);
  EXPECT_EQ(stored([&](const auto& rows) { return rows == moved; }), moved);

  // A new row at the top is created at position 1; a deleted row goes.
  organizer.Load(*container);
  // The rows are now Fresh, W3, W1, W2, W4, W5, so W5 has moved from index 4 to 5, the index
  // removed below.
  organizer.AddNew("Fresh", NewPortfolioCurrency("USD"));
  EXPECT_EQ(organizer.Records()[0], (PortfolioRecord{"Fresh", "no", "U", ""}));
  organizer.Remove({5});  // W5
  organizer.Apply(*container);
  const std::vector<std::string> created = {"Fresh:1:no", "W3:2:html", "W1:3:html", "W2:4:html",
                                            "W4:5:html"};
  EXPECT_EQ(stored([&](const auto& rows) { return rows == created; }), created);
  // One watchlist is added and one deleted, so the size is 5 before and after; the first caption
  // is what shows that the change has arrived.
  ASSERT_TRUE(
      settle([&] { return container->size() == 5 && container->front()->caption() == "Fresh"; }));
  const auto fresh = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(container->front());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->get_currency(), "U");
}

TEST_F(WatchlistOrganizerTest, ARestrictedAccountsOneWatchlistIsItsLimit) {
  restrict_account(true);
  put_folder(1, "Only", 1);
  // The returned pointer is dropped here, but the repository still holds the container, so the
  // count below finds it.
  ASSERT_TRUE(open(1));
  EXPECT_EQ(CountWatchlists(), 1);
  EXPECT_EQ(CheckNewPortfolio("", CountWatchlists(), UserPrivileges::instance().GetMaxWatchlists()),
            kEmptyPortfolioNameText);
  EXPECT_EQ(
      CheckNewPortfolio("Two", CountWatchlists(), UserPrivileges::instance().GetMaxWatchlists()),
      kWatchlistLimitText);
  // With the restriction lifted, the same name and the same count of 1 pass, which shows that the
  // limit alone caused the refusal.
  restrict_account(false);
  EXPECT_EQ(
      CheckNewPortfolio("Two", CountWatchlists(), UserPrivileges::instance().GetMaxWatchlists()),
      "");
}

}  // namespace
}  // namespace qv2
