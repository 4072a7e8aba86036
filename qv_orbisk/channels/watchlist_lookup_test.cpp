#include "qv_orbisk/channels/watchlist_lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/data_server/instrument_lists.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/datacache/field_template.h"
#include "qv_orbisk/session/user_options.h"

namespace qv::channels {
namespace {

using testing::kAlice;

// Alice's watchlists, mirrored by "WATCHLISTS.ALL" in the repository: by
// position Tech (12: the first two instruments, the first with a note),
// Banks (7: empty), Dup (20: empty) and Dup (21: the third and the first).
// Codes chosen for a watchlist go to its top. Questions are answered from
// `answer` and recorded.
class WatchlistLookupTest : public testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    peers::add_instrument_lists(*server_, {{"SI", 3, 0}});
    // The merge question takes the instrument's short name from this engine, so the names are
    // loaded before any question can come up.
    ASSERT_TRUE(mediator_.instrument_engine().load_market_names(qv::SI));
    saved_insert_last_ = OptionManagerImpl::instance().IsInsertAsLastEntry();
    // With the option off, added codes go to the top, the order the move cases expect.
    OptionManagerImpl::instance().SetInsertAsLastEntry(0);
    previous_question_ = set_question_box([this](const std::string& text,
                                                 const std::string& caption) {
      questions.push_back(caption + ": " + text);
      return answer;
    });
  }
  void TearDown() override {
    // The installed box captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    set_question_box(std::move(previous_question_));
    OptionManagerImpl::instance().SetInsertAsLastEntry(saved_insert_last_ ? 1 : 0);
    // The repository would otherwise keep the container, which still has heard_ attached, beyond
    // the life of this fixture.
    ChannelRepository::instance().clear();
    WatchlistLiveTest::TearDown();
  }

  static std::string si(std::size_t n) { return peers::generated_instrument_code("SI", n); }

  // The container of the four watchlists, live and in the repository.
  std::shared_ptr<WatchlistContainerChannel> load_watchlists() {
    // The braces hold the note of the code before them; the note test reads this one back as "hi".
    folder(12, kAlice, "Tech", 1, "<" + si(1) + ">{aGk=}<" + si(2) + ">");
    folder(7, kAlice, "Banks", 2);
    folder(20, kAlice, "Dup", 3);
    folder(21, kAlice, "Dup", 4, "<" + si(3) + "><" + si(1) + ">");
    auto container = std::make_shared<WatchlistContainerChannel>(kWatchlistContainerCode, "Portfolio");
    // The listener is a member and not a local because the container lives on in the repository
    // after this function returns.
    container->attach(&heard_);
    // EXPECT and not ASSERT: a fatal assertion can be used only in a function that returns void.
    EXPECT_TRUE(settle([&] { return container->size() == 4; }));
    ChannelRepository::instance().add_root(container);
    return container;
  }
  std::shared_ptr<WatchlistChannel> watchlist(std::int64_t id) {
    auto container = ChannelRepository::instance().find_watchlist_container(kWatchlistContainerCode);
    return container ? container->find_watchlist(id) : nullptr;
  }

  // The codes of the stand-in's folder, in order.
  CodeList folder_codes(std::int64_t id) {
    // Only the codes matter here, so the parsed notes are dropped. folder_text() makes a round
    // trip first, so writes already sent are included.
    WatchlistChannel::Notes notes;
    return data_module::parse_field_template(folder_text(id, 105).value_or(""), notes);
  }

  std::vector<std::string> questions;
  bool answer = true;

 private:
  bool saved_insert_last_ = false;
  testing::HeardListener heard_;
  QuestionBoxFunction previous_question_;
};

TEST_F(WatchlistLookupTest, LookUpsByCaptionAndIdAnswerForTheFirstMatchOrAsWhenNoneMatches) {
  // Without the container, and with a channel of another class in its place.
  for (bool impostor : {false, true}) {
    SCOPED_TRACE(impostor);
    ChannelRepository::instance().clear();
    if (impostor)
      ChannelRepository::instance().add_root(
          std::make_shared<ChannelObject>(kWatchlistContainerCode, "Portfolio"));
    EXPECT_EQ(ChannelRepository::instance().find_watchlist_container(kWatchlistContainerCode),
              nullptr);
    EXPECT_EQ(find_watchlist_id("Tech"), 0);
    EXPECT_EQ(get_watchlist_name(12), "");
    EXPECT_TRUE(list_watchlist_names().empty());
    EXPECT_TRUE(is_watchlist_empty(12));
  }

  ChannelRepository::instance().clear();
  load_watchlists();
  EXPECT_EQ(list_watchlist_names(), (std::vector<std::string>{"Tech", "Banks", "Dup", "Dup"}));
  struct Case {
    std::string caption;
    std::int64_t id;
  };
  // "Dup" belongs to 20 and 21, and 20 wins by its lower position. "tech" and "Tech " show that
  // case and spaces count.
  for (const Case& c : std::vector<Case>{{"Tech", 12}, {"Dup", 20}, {"tech", 0}, {"Tech ", 0},
                                         {"", 0}}) {
    EXPECT_EQ(find_watchlist_id(c.caption), c.id) << c.caption;
  }
  struct IdCase {
    std::int64_t id;
    std::string name;
    bool empty;
  };
  // By id the second "Dup" (21) can be reached, which its caption never finds. The unknown ids 99
  // and 0 give no name and count as empty.
  for (const IdCase& c : std::vector<IdCase>{
           {12, "Tech", false}, {7, "Banks", true}, {21, "Dup", false}, {99, "", true}, {0, "", true}}) {
    EXPECT_EQ(get_watchlist_name(c.id), c.name) << c.id;
    EXPECT_EQ(is_watchlist_empty(c.id), c.empty) << c.id;
  }
}

TEST_F(WatchlistLookupTest, AMoveAsksOnceWhenTheDestinationHoldsTheCodeAndNeverLeavesTwoCopies) {
  // The code stands in both places because the short name of a generated instrument equals its
  // code here.
  const std::string held = "Warning: The destination folder already have " + si(1) + "(" +
                           si(1) + "). Continue to merge trading data?";
  struct Case {
    const char* what;
    std::int64_t source;
    std::int64_t destination;
    std::string code;
    bool silent;
    // False in each case that expects no question, so one asked by mistake would also turn the
    // result to false.
    bool answer;
    bool between;  // move_counter_between_watchlists, else only the add
    bool result;
    std::vector<std::string> questions;
    CodeList source_after;
    CodeList destination_after;
  };
  // At the start 12 holds codes 1 and 2, 21 holds 3 and 1, and 7 is empty. In the first case 21
  // lacks code 2, so it goes on top, giving 2, 3, 1, and 12 keeps 1. In the Yes case 12 already
  // holds code 1, so it stays at 1, 2 without a second copy while 21 keeps only 3.
  const std::vector<Case> cases = {
      {"a code the destination lacks goes to its top and leaves the source", 12, 21, si(2), false,
       false, true, true, {}, {si(1)}, {si(2), si(3), si(1)}},
      {"only the add keeps the source as it was", 12, 21, si(2), false, false, false, true, {},
       {si(1), si(2)}, {si(2), si(3), si(1)}},
      {"into an empty watchlist", 21, 7, si(3), false, false, true, true, {}, {si(1)}, {si(3)}},
      {"held, Yes: one copy stays in the destination, the source loses it", 21, 12, si(1), false,
       true, true, true, {held}, {si(3)}, {si(1), si(2)}},
      {"held, No: nothing changes", 21, 12, si(1), false, false, true, false, {held},
       {si(3), si(1)}, {si(1), si(2)}},
      {"held and silent: no question", 21, 12, si(1), true, false, true, true, {}, {si(3)},
       {si(1), si(2)}},
      {"within one watchlist, Yes keeps the code", 12, 12, si(1), false, true, true, true, {held},
       {si(1), si(2)}, {si(1), si(2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts anew: the old container is dropped and load_watchlists() writes the rows
    // back to their first content.
    ChannelRepository::instance().clear();
    load_watchlists();
    auto source = watchlist(c.source);
    auto destination = watchlist(c.destination);
    ASSERT_TRUE(source && destination);
    questions.clear();
    answer = c.answer;
    const bool moved =
        c.between ? move_counter_between_watchlists(c.code, *source, *destination, c.silent)
                  : move_counter_to_watchlist(c.code, *source, *destination, c.silent);
    EXPECT_EQ(moved, c.result);
    EXPECT_EQ(questions, c.questions);
    // Compared without settle(), so the additions and removals have to show in the channels as
    // soon as the move returns.
    EXPECT_EQ(source->contents(), c.source_after);
    EXPECT_EQ(destination->contents(), c.destination_after);
    // What the stand-in keeps agrees with the entries.
    EXPECT_EQ(folder_codes(c.source), c.source_after);
    EXPECT_EQ(folder_codes(c.destination), c.destination_after);
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(WatchlistLookupTest, AMoveCarriesTheNoteAndAFullDestinationRefusesIt) {
  load_watchlists();
  auto tech = watchlist(12);
  auto banks = watchlist(7);
  ASSERT_TRUE(move_counter_between_watchlists(si(1), *tech, *banks, false));
  EXPECT_EQ(banks->notes().at(si(1)), "hi");
  EXPECT_EQ(*folder_text(7, 105), "<" + si(1) + ">{aGk=}");

  // Banks at the entry limit (80) refuses; the source keeps the code.
  CodeList full;
  for (int i = 0; i < 80; ++i) full.push_back("C" + std::to_string(i) + ".SI");
  // This replaces the entries, including the code moved before. None of the 80 equals si(2), so no
  // question comes up and the refusal is due to the limit alone.
  banks->set_contents(full);
  EXPECT_FALSE(move_counter_between_watchlists(si(2), *tech, *banks, false));
  EXPECT_EQ(tech->contents(), (CodeList{si(2)}));
  EXPECT_EQ(banks->contents().size(), 80u);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"Warning: Reach maximum 80 of available entries for 'Banks'."}));
  EXPECT_TRUE(questions.empty());
}

TEST(QuestionBox, WithoutABoxTheAnswerIsNo) {
  // A null function counts as no box, so the call below takes the branch that logs the text and
  // answers No.
  const QuestionBoxFunction previous = set_question_box(nullptr);
  EXPECT_FALSE(ask_question_box("Continue?", "Warning"));
  set_question_box(previous);
}

}  // namespace
}  // namespace qv::channels
