/*
 * Drives the ticker's contents without windows: two strips hold plain units, and the watchlists
 * are built by hand in the channel repository. The tests select a unit, choose a list or load a
 * section as the bar would, then compare the strips as short "code:mode" strings. The repository
 * is one instance for the whole process, so a test that needs watchlists builds its own and the
 * teardown empties it. List numbers run one ahead of the fixture's vector: list 2 is
 * watchlists[1].
 */
#include "qv_orbisk/desktop/ticker_contents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/watchlist_container.h"

namespace qv2 {
namespace {

using qv::channels::ChannelObject;
using qv::channels::ChannelRepository;
using qv::channels::SubscribableChannel;

DisplayTape::UnitMaker Maker() {
  return [](int kind) { return std::make_shared<DisplayUnitBase>(kind); };
}

// "code:mode" of each unit, in strip order.
std::vector<std::string> Units(const DisplayTape& strip) {
  std::vector<std::string> units;
  for (const auto& unit : strip.units())
    units.push_back(unit->GetCode() + ":" + std::to_string(unit->GetDisplayMode()));
  return units;
}

std::vector<std::string> Labels(const std::vector<StripMenuEntry>& menu) {
  std::vector<std::string> labels;
  for (const StripMenuEntry& entry : menu)
    labels.push_back(entry.id || !entry.items.empty() ? entry.label : "-");
  return labels;
}

// Searches depth-first, so an entry inside "Load" or "Size" is found by its id alone. The pointer
// refers into `menu`, which must outlive it; null when no entry has the id.
const StripMenuEntry* Entry(const std::vector<StripMenuEntry>& menu, int id) {
  for (const StripMenuEntry& entry : menu) {
    if (entry.id == id) return &entry;
    if (const StripMenuEntry* inner = Entry(entry.items, id)) return inner;
  }
  return nullptr;
}

class TickerContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pinned.SetScrollDirection(kScrollStopped);
    scrolling.SetScrollDirection(kScrollToLeft);
    contents.SetStrips(&pinned, &scrolling);
  }
  // Without this, a container left by one test would still be found by the next, and the check for
  // a missing container would depend on the order of the tests.
  void TearDown() override { ChannelRepository::instance().clear(); }

  // "WATCHLISTS.ALL" with one watchlist per list of codes.
  void Watchlists(const std::vector<std::vector<std::string>>& lists) {
    auto container =
        std::make_shared<ChannelObject>(qv::channels::kWatchlistContainerCode, "Portfolio");
    for (std::size_t i = 0; i < lists.size(); ++i) {
      // For i = 0 the code is "*9WL0" and the caption "List 1": the caption carries the number by
      // which ChooseList knows the watchlist.
      auto watchlist = std::make_shared<SubscribableChannel>("*9WL" + std::to_string(i),
                                                             "List " + std::to_string(i + 1));
      watchlist->set_contents({lists[i].begin(), lists[i].end()});
      watchlists.push_back(watchlist);
      container->push_back(watchlist);
    }
    ChannelRepository::instance().add_root(container);
  }
  // Right-clicks a unit of the strip.
  void Select(DisplayTape& strip, std::size_t index) {
    contents.SetCurrentStrip(&strip);
    // No window lays the units out here, so they get rectangles 90 wide, one every 100 pixels.
    // Index 1 spans 100 to 190, and the point (105, 5) falls inside it.
    for (std::size_t i = 0; i < strip.GetUnitCount(); ++i)
      strip.GetUnit(i)->SetRect({static_cast<int>(i) * 100, 0, static_cast<int>(i) * 100 + 90, 20});
    strip.SelectUnitAt(static_cast<int>(index) * 100 + 5, 5);
  }

  // The contents keep bare pointers to both strips. Members are destroyed in reverse order of
  // declaration, so declaring the strips first keeps them alive until the contents are gone.
  DisplayTape pinned{true, Maker()};
  DisplayTape scrolling{true, Maker()};
  TickerContents contents;
  std::vector<std::shared_ptr<SubscribableChannel>> watchlists;
};

TEST_F(TickerContentsTest, PinningAndRemovingDecideWhenTheHintShows) {
  EXPECT_TRUE(contents.HintShown()) << "an empty bar shows the hint";
  contents.AddCodes({"A.SI", "B.SI"});
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"A.SI:1", "B.SI:1"}));
  EXPECT_FALSE(contents.HintShown());

  // The chart mode sets B apart from the default Price, so "B.SI:3" below shows that the mode
  // moved along with the unit.
  scrolling.GetUnit(1)->SetDisplayMode(kDisplayChart);
  Select(scrolling, 1);
  contents.TogglePin();
  // A is still unit 0 and now the only one; pinned second, it lands behind B.
  Select(scrolling, 0);
  contents.TogglePin();
  EXPECT_TRUE(scrolling.IsEmpty());
  EXPECT_EQ(Units(pinned), (std::vector<std::string>{"B.SI:3", "A.SI:1"})) << "appended, mode kept";
  EXPECT_FALSE(contents.HintShown()) << "the pinned units still show";

  Select(pinned, 0);
  contents.TogglePin();
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"B.SI:3"}));
  Select(pinned, 0);
  contents.RemoveSelected();
  Select(scrolling, 0);
  contents.RemoveSelected();
  EXPECT_TRUE(contents.HintShown());
  // Nothing selected: nothing moves.
  contents.TogglePin();
  contents.RemoveSelected();
}

TEST_F(TickerContentsTest, AWatchlistIsFollowedAndItsArrangementComesBack) {
  Watchlists({{"X.SI"}, {"P.SI", "Q.SI", "R.SI"}, {"Z.SI"}});
  contents.AddCodes({"OWN.SI"});

  contents.ChooseList(2);
  EXPECT_EQ(contents.last_viewed(), 2);
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"P.SI:1", "Q.SI:1", "R.SI:1"}));
  EXPECT_EQ(contents.lists()[0].scrolling, (std::vector<DisplayUnitSpec>{{1, "OWN.SI", 0, {}}}))
      << "the own list was stored before the watchlist showed";

  // Pin Q, chart R; the watchlist gains S and loses P.
  Select(scrolling, 1);
  contents.TogglePin();
  // With Q pinned, the scrolling strip holds P and R, so index 1 is now R.
  scrolling.GetUnit(1)->SetDisplayMode(kDisplayChart);
  // The change reaches the contents through their listener: P goes, S is appended as Price, and
  // the pinned Q stays where it is without gaining a second unit.
  watchlists[1]->set_contents({"Q.SI", "R.SI", "S.SI"});
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"R.SI:3", "S.SI:1"}));
  EXPECT_EQ(Units(pinned), (std::vector<std::string>{"Q.SI:1"}));

  // "TickerList" stores the watchlist's arrangement and brings list 0 back.
  contents.ChooseList(0);
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"OWN.SI:1"}));
  EXPECT_TRUE(pinned.IsEmpty());
  EXPECT_EQ(watchlists[1]->listener_count(), 0u) << "list 0 no longer follows the watchlist";
  EXPECT_EQ(contents.lists()[2].pinned, (std::vector<DisplayUnitSpec>{{1, "Q.SI", 0, {}}}));

  // Back to the watchlist, which meanwhile gained T: the pin and the chart
  // return, the new code joins the scrolling strip as Price.
  watchlists[1]->set_contents({"Q.SI", "R.SI", "S.SI", "T.SI"});
  // T was added while nobody listened and the stored arrangement knows only Q, R and S, so it has
  // to come from the watchlist's own codes when following starts again.
  contents.ChooseList(2);
  EXPECT_EQ(Units(pinned), (std::vector<std::string>{"Q.SI:1"}));
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"R.SI:3", "S.SI:1", "T.SI:1"}));

  // Another watchlist: the first one's codes leave first.
  contents.ChooseList(3);
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"Z.SI:1"}));
  EXPECT_TRUE(pinned.IsEmpty());
  EXPECT_EQ(watchlists[1]->listener_count(), 0u);
  EXPECT_EQ(watchlists[2]->listener_count(), 1u);
  // The table grows to the highest index asked for, so choosing list 3 gives four entries although
  // list 1 was never shown.
  EXPECT_EQ(contents.lists().size(), 4u) << "lists 0 to 3";
  EXPECT_TRUE(contents.lists()[1].pinned.empty() && contents.lists()[1].scrolling.empty());
}

TEST_F(TickerContentsTest, AMissingContainerOrWatchlistLeavesTheStripsEmpty) {
  contents.AddCodes({"OWN.SI"});
  // The own list is stored before the watchlist is looked for, which is why OWN.SI can come back
  // at the end.
  contents.ChooseList(1);
  EXPECT_TRUE(contents.HintShown()) << "no watchlist container";
  Watchlists({{"X.SI"}});
  contents.ChooseList(5);
  EXPECT_TRUE(contents.HintShown()) << "no fifth watchlist";
  EXPECT_EQ(contents.followed(), nullptr);
  contents.ChooseList(0);
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"OWN.SI:1"}));

  // Strips whose windows could not be made take nothing and break nothing.
  TickerContents bare;
  bare.SetStrips(nullptr, nullptr);
  bare.AddCodes({"A.SI"});
  bare.TogglePin();
  bare.ChooseList(1);
  bare.ChooseList(0);
  EXPECT_TRUE(bare.HintShown());
  EXPECT_FALSE(bare.BuildMenu({}).empty());
}

TEST_F(TickerContentsTest, TheMenuFollowsTheListAndTheBarsState) {
  Watchlists({{"X.SI"}, {"Y.SI"}});
  contents.AddCodes({"A.SI"});
  Select(scrolling, 0);
  // Kept in a named variable because Entry returns pointers into it. Size 1 stands for Medium and
  // size 3, used further down, for Super Large.
  const auto own = contents.BuildMenu({1, kEdgeFloating, false, true});
  EXPECT_EQ(Labels(own),
            (std::vector<std::string>{"Pin", "Remove", "-", "Add", "Display Mode", "Scroll Speed",
                                      "Scroll Direction", "-", "Load", "Size", "Dock to Top",
                                      "Dock to Bottom", "Floating", "-", "Autohide",
                                      "Always on Top", "-", "Restore to FullScreen", "Exit"}));
  const StripMenuEntry* load = Entry(own, TickerContents::kLoadMenu);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(Labels(load->items), (std::vector<std::string>{"TickerList", "List 1", "List 2"}));
  EXPECT_TRUE(load->items[0].checked);
  // Item 0 is "TickerList", so item 2 is the second watchlist, counted from 0: 28000 + 1.
  EXPECT_EQ(load->items[2].id, 28001);
  EXPECT_TRUE(Entry(own, TickerContents::kMediumSize)->checked);
  EXPECT_TRUE(Entry(own, TickerContents::kFloating)->checked);
  EXPECT_FALSE(Entry(own, TickerContents::kAutohide)->enabled) << "greyed while floating";
  EXPECT_TRUE(Entry(own, TickerContents::kAlwaysOnTop)->enabled);

  const auto docked = contents.BuildMenu({3, kEdgeTop, true, true});
  EXPECT_TRUE(Entry(docked, TickerContents::kSuperLarge)->checked);
  EXPECT_TRUE(Entry(docked, TickerContents::kDockTop)->checked);
  EXPECT_TRUE(Entry(docked, TickerContents::kAutohide)->enabled);
  EXPECT_TRUE(Entry(docked, TickerContents::kAutohide)->checked);
  EXPECT_FALSE(Entry(docked, TickerContents::kAlwaysOnTop)->enabled) << "greyed under autohide";

  // Following a watchlist: no "Add" or "Remove", "Pin" stays.
  contents.ChooseList(2);
  Select(scrolling, 0);
  // Empty braces give the bar's default state: size 1, floating, no autohide, always on top.
  const auto following = contents.BuildMenu({});
  EXPECT_EQ(Entry(following, DisplayTape::kAdd), nullptr);
  EXPECT_EQ(Entry(following, DisplayTape::kRemove), nullptr);
  EXPECT_NE(Entry(following, DisplayTape::kPin), nullptr);
  EXPECT_TRUE(Entry(following, 28001)->checked);
  EXPECT_FALSE(Entry(following, TickerContents::kTickerList)->checked);
}

TEST_F(TickerContentsTest, TheFilesListsComeBackWithTheirPinsAndModes) {
  Watchlists({{"W.SI", "V.SI", "NEW.SI"}});
  TickerSection section;
  section.lists.resize(2);
  section.lists[0] = {{{kDisplayFundamental, "P0.SI", kUnitInstrument, {}}}, {{1, "S0.SI", 0, {}}}};
  // The watchlist runs W, V, NEW, but the saved arrangement decides places and modes: V pinned as
  // a chart, W scrolling with mode 2. Only NEW, absent from the section, joins at the end as
  // Price.
  section.lists[1] = {{{kDisplayChart, "V.SI", 0, {}}}, {{kDisplayFundamental, "W.SI", 0, {}}}};
  section.last_viewed = 1;
  contents.Load(section);
  EXPECT_EQ(Units(pinned), (std::vector<std::string>{"V.SI:3"}));
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"W.SI:2", "NEW.SI:1"}));
  contents.ChooseList(0);
  EXPECT_EQ(Units(pinned), (std::vector<std::string>{"P0.SI:2"}));
  EXPECT_EQ(Units(scrolling), (std::vector<std::string>{"S0.SI:1"}));
}

}  // namespace
}  // namespace qv2
