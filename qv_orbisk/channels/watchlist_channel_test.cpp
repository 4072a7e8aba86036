/*
 * Tests the watchlist code, the edits of a watchlist with what they write, the entry limit and the
 * single-field updates. The live tests start from one list held both in the stored folder and in a
 * channel, and edit the channel. They then compare the folder's text and the channel's values, and
 * where it matters what the listener, the alert hook and the warning box received. The helper
 * builds no container to copy writes back, so the channel shows what the edit itself changed.
 */
#include "qv_orbisk/channels/watchlist_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/datacache/field_template.h"

namespace qv::channels {
namespace {

using testing::HeardListener;
using testing::kAlice;
using Calls = std::vector<std::pair<char, std::int64_t>>;

TEST(WatchlistCode, TheFullIdWithAtLeastTwoDigits) {
  // -3 gets no zero because the minus sign counts towards the width of two.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {5, "*9WL05"},
      {0, "*9WL00"},
      {1234, "*9WL1234"},
      {2147483647, "*9WL2147483647"},       // the largest id of the old form
      {4294967301LL, "*9WL4294967301"},     // past 2^32: not folded onto id 5
      {2147483648LL, "*9WL2147483648"},     // past 2^31: not negative
      {-3, "*9WL-3"},
  };
  for (const auto& [id, code] : cases) EXPECT_EQ(make_watchlist_code(id), code) << id;
}

constexpr long long kId = 40;

class WatchlistWriteTest : public testing::WatchlistLiveTest {
 protected:
  // Watchlist 40 "Tech" with these entries, on the stand-in and in the
  // channel, as its container would have copied them.
  std::shared_ptr<WatchlistChannel> watchlist(const CodeList& codes) {
    WatchlistChannel::Notes notes;
    folder(kId, kAlice, "Tech", 1, data_module::expand_field_template(codes, notes));
    auto channel = std::make_shared<WatchlistChannel>(1, "SGD", make_watchlist_code(kId), "Tech",
                                                      kId, kAlice);
    channel->set_notes(notes);
    channel->set_contents(codes);
    return channel;
  }
};

TEST_F(WatchlistWriteTest, EachEditWritesTheEntryListOrNothing) {
  struct Case {
    const char* what;
    CodeList start;
    std::function<void(WatchlistChannel&)> edit;
    std::optional<std::string> written;  // the stored list; unset: nothing written
    CodeList contents;                   // the entries right after the edit
    // 'C' stands for CreateAlerts and 'D' for DeleteAlertsOf, each with the watchlist's id.
    Calls alert_calls;
  };
  const CodeList abc = {"A", "B", "C"};
  // Inserting and removing show in the channel's entries at once, while moving and clearing expect
  // the old entries beside a changed stored text. A note is stored in braces as Base64, so "x"
  // becomes {eA==}; codes with an empty note have no braces.
  const std::vector<Case> cases = {
      {"a listed code is not added again", abc, [](auto& w) { w.add_counter("B", "n"); },
       std::nullopt, abc, {}},
      {"inserting at the length appends", abc, [](auto& w) { w.insert_counter(3, "D", ""); },
       "<A><B><C><D>", {"A", "B", "C", "D"}, {{'C', kId}}},
      {"a note goes in Base64 behind its code", abc,
       [](auto& w) { w.insert_counter(0, "Z", "hi"); }, "<Z>{aGk=}<A><B><C>",
       {"Z", "A", "B", "C"}, {{'C', kId}}},
      {"a position past the end", abc, [](auto& w) { w.insert_counter(4, "D", ""); },
       std::nullopt, abc, {}},
      {"a code the list form cannot hold", abc, [](auto& w) { w.add_counter("X>Y", ""); },
       std::nullopt, abc, {}},
      {"moving 0 to 2 writes [B, C, A]; the entries wait for the server", abc,
       [](auto& w) { w.move_counter(0, 2); }, "<B><C><A>", abc, {}},
      {"a move out of range", abc, [](auto& w) { w.move_counter(0, 3); }, std::nullopt, abc, {}},
      {"removing a code re-creates the alerts", abc, [](auto& w) { w.remove_counter("B"); },
       "<A><C>", {"A", "C"}, {{'C', kId}}},
      {"removing the last code deletes the alerts", {"A"},
       [](auto& w) { w.remove_counter_at(0); }, "", {}, {{'D', kId}}},
      {"removing a code not listed", abc, [](auto& w) { w.remove_counter("Q"); }, std::nullopt,
       abc, {}},
      {"clearing writes an empty list", abc, [](auto& w) { w.clear_counters(); }, "", abc,
       {{'D', kId}}},
      {"a note of a listed code", abc, [](auto& w) { w.set_counter_note("B", "x"); },
       "<A><B>{eA==}<C>", abc, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto channel = watchlist(c.start);
    // Field 105 holds the stored list. Where a case writes nothing, the text must still equal this
    // copy.
    const std::string before = *folder_text(kId, 105);
    HeardListener heard;
    // Attaching already delivers the current list, so a refused edit leaves one list heard and a
    // written one makes two, the edit's at index 1.
    channel->attach(&heard);
    // The alert recorder belongs to the fixture and serves all cases, so calls from the case
    // before must not count here.
    alerts.calls.clear();
    c.edit(*channel);
    EXPECT_EQ(folder_text(kId, 105), c.written.value_or(before));
    EXPECT_EQ(channel->contents(), c.contents);
    // The listeners see what was written at once.
    if (c.written) {
      ASSERT_EQ(heard.lists.size(), 2u);
      CodeList told;
      WatchlistChannel::Notes ignored;
      told = data_module::parse_field_template(*c.written, ignored);
      EXPECT_EQ(heard.lists[1], told);
    } else {
      EXPECT_EQ(heard.lists.size(), 1u);
    }
    EXPECT_EQ(alerts.calls, c.alert_calls);
    // heard is destroyed before channel, so it is detached while both still exist.
    channel->detach(&heard);
  }
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(WatchlistWriteTest, TheEntryLimitWarnsWithTheCaptionAndWritesNothing) {
  struct Case {
    bool restricted;
    std::size_t limit;
  };
  // An unrestricted account may hold 80 entries and a restricted one 50.
  for (const Case c : {Case{false, 80}, Case{true, 50}}) {
    SCOPED_TRACE(c.limit);
    restrict_account(c.restricted);
    warnings.clear();
    CodeList full;
    // The codes are distinct and none is NEW.SI, so the refusal comes from the limit and not from
    // the duplicate check.
    for (std::size_t i = 0; i < c.limit; ++i) full.push_back("C" + std::to_string(i) + ".SI");
    auto channel = watchlist(full);
    const std::string before = *folder_text(kId, 105);
    channel->add_counter("NEW.SI", "");
    EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: Reach maximum " +
                                                  std::to_string(c.limit) +
                                                  " of available entries for 'Tech'."}));
    EXPECT_EQ(folder_text(kId, 105), before);
    EXPECT_EQ(channel->contents().size(), c.limit);

    // One below the limit still takes a code.
    channel->remove_counter_at(0);
    // With limit 80 the removal leaves 79 entries at once, without waiting for the server, and 79
    // < 80 lets the code in. The single warning counted next is the earlier one.
    channel->add_counter("NEW.SI", "");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(channel->contents().back(), "NEW.SI");
  }
}

TEST_F(WatchlistWriteTest, NameFormatAndPositionAreWrittenToTheirFields) {
  auto channel = watchlist({"A"});
  HeardListener heard;
  channel->attach(&heard);
  channel->rename_watchlist("Banks");
  channel->save_email_format("plain");
  // 2 to the power of 40 does not fit in 32 bits, so a narrowed position would show.
  channel->save_position(1LL << 40);
  EXPECT_EQ(folder_text(kId, 104), "Banks");
  EXPECT_EQ(folder_text(kId, 242), "plain");
  EXPECT_EQ(folder_text(kId, 249), std::to_string(1LL << 40));
  EXPECT_EQ(heard.captions, (std::vector<std::string>{"Banks"}));
  EXPECT_EQ(channel->caption(), "Banks");
  EXPECT_EQ(channel->get_email_format(), "plain");
  EXPECT_EQ(channel->get_position(), 1LL << 40);

  // Reading a missing note records an empty one; the list is then written
  // with that code bare, as before.
  EXPECT_EQ(channel->get_counter_note("A"), "");
  EXPECT_EQ(channel->notes().count("A"), 1u);
  channel->add_counter("B", "");
  EXPECT_EQ(folder_text(kId, 105), "<A><B>");
  EXPECT_EQ(channel->find_counter("B"), 1);
  // An absent code gives the length, which is 2 now that B is listed.
  EXPECT_EQ(channel->find_counter("Q"), 2);
  channel->detach(&heard);
}

}  // namespace
}  // namespace qv::channels
