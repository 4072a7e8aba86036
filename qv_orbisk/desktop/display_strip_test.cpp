/*
 * Drives the strip with sizes, unit widths and timer ticks supplied by hand. Strip builds a tape
 * from units of known widths, Ticks advances it, and Places lays it out and reads the left edges,
 * so a scroll path becomes a list of integers. Other tests compare menus as whole entry lists and
 * events through an observer that logs them as text. Rectangles follow from a layout, so the tests
 * call LayoutUnits before they read one or aim a click.
 */
#include "qv_orbisk/desktop/display_strip.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

// A unit of a set width that draws nothing.
class FixedUnit : public DisplayUnitBase {
 public:
  explicit FixedUnit(int kind) : DisplayUnitBase(kind) {}
  // As a draw that used `width` pixels.
  void Draw(int width) { SetDrawnWidth(width); }
  std::uint32_t colour = 0;
};

class EventLog : public CMessageObserver {
 public:
  void on_message(CMessageSubject*, int code, int x, int y) override {
    events.push_back(std::to_string(code) + ":" + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> events;
};

// Makes a FixedUnit for whatever kind is asked; the static casts to FixedUnit in the tests rest on
// that.
DisplayTape::UnitMaker Maker() {
  return [](int kind) { return std::make_shared<FixedUnit>(kind); };
}

// A strip of `widths` (text units), sized, scrolling in `direction`.
std::unique_ptr<DisplayTape> Strip(std::vector<int> widths, int width, int height = 20,
                                   int direction = kScrollToLeft, bool menu = false) {
  auto tape = std::make_unique<DisplayTape>(menu, Maker());
  tape->OnSize(width, height);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto unit = std::static_pointer_cast<FixedUnit>(
        tape->AddUnit({kDisplayPrice, "C" + std::to_string(i), kUnitInstrument, {}}));
    unit->Draw(widths[i]);
  }
  tape->SetScrollDirection(direction);
  return tape;
}

// False tells the strip that the cursor is elsewhere. Scrolling left, each tick adds one pixel to
// the offset, which wraps at the tape's length.
void Ticks(DisplayTape& tape, int n) {
  for (int i = 0; i < n; ++i) tape.OnTimer(false);
}

// Where each unit shows after the layout: its left edge, or nothing when hidden.
std::vector<std::optional<int>> Places(DisplayTape& tape) {
  tape.LayoutUnits();
  std::vector<std::optional<int>> places;
  for (const auto& unit : tape.units())
    places.push_back(unit->IsVisible() ? std::optional<int>(unit->GetRect().left) : std::nullopt);
  return places;
}

// Scrolling left, a unit's left edge is its start less the offset, taken round the tape. The
// single unit of 100 starts at 1: after 101 ticks it is at 1 - 101 = -100, its right edge at 0,
// and still counts as shown. One tick later, -101 is out on the left and comes back as -101 + 501
// = 400, touching the right edge.
TEST(DisplayTapeTest, UnitsRideACircularTapeAndCountAsShownWhileTheyTouchAnEdge) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    int window;
    int direction;
    int ticks;
    std::vector<std::optional<int>> places;
  };
  const std::optional<int> hidden;
  const Case cases[] = {
      // One unit of 100 in 400: the tape is 400 + 101 long.
      {"at the start", {100}, 400, kScrollToLeft, 0, {1}},
      {"moving left", {100}, 400, kScrollToLeft, 50, {-49}},
      {"touching the left edge", {100}, 400, kScrollToLeft, 101, {-100}},
      {"re-entering at the right edge", {100}, 400, kScrollToLeft, 102, {400}},
      {"back where it started after 501", {100}, 400, kScrollToLeft, 501, {1}},
      {"and again after 1002", {100}, 400, kScrollToLeft, 1002 + 50, {-49}},
      // 99 + gap in 400: a tape of 500; one step right is offset -1, the tape from 499.
      {"to the right, offset -1", {99}, 400, kScrollToRight, 1, {3}},
      {"to the right, one round", {99}, 400, kScrollToRight, 500, {2}},
      // Three units of 100 in 150: a tape of 304.
      {"the third beyond the right edge", {100, 100, 100}, 150, kScrollToLeft, 0, {1, 102, hidden}},
      {"the third touching the right edge", {100, 100, 100}, 150, kScrollToLeft, 53, {-52, 49, 150}},
      {"the first touching the left edge", {100, 100, 100}, 150, kScrollToLeft, 101,
       {-100, 1, 102}},
      {"the first gone", {100, 100, 100}, 150, kScrollToLeft, 102, {hidden, 0, 101}},
  };
  // In the tape of 304 the third unit starts at 203, so it takes 53 ticks to reach 203 - 53 = 150,
  // the window's right edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tape = Strip(c.widths, c.window, 20, c.direction);
    Ticks(*tape, c.ticks);
    EXPECT_EQ(Places(*tape), c.places);
  }
  // The offset stays within the tape however long the strip runs.
  auto tape = Strip({100}, 400);
  Ticks(*tape, 501 * 40 + 7);
  EXPECT_EQ(tape->offset(), 7);
  EXPECT_EQ(tape->TapeLength(), 501);
}

TEST(DisplayTapeTest, TheGapFollowsTheHeightAndAnEmptyStripShowsNothing) {
  // The expected gaps fit one pixel for each full 20 of height, but at least 1: 19 gives 1, 40
  // gives 2 and 60 gives 3.
  for (const auto& [height, gap] : {std::pair{19, 1}, {40, 2}, {60, 3}}) {
    auto tape = Strip({50, 70}, 400, height);
    EXPECT_EQ(tape->gap(), gap) << height;
    EXPECT_EQ(tape->GetTotalWidth(), gap + 50 + gap + 70 + gap) << height;
    EXPECT_EQ(tape->GetMaxUnitWidth(), 70 + gap) << height;
    for (const auto& unit : tape->units()) EXPECT_EQ(unit->height(), height);
  }
  auto empty = Strip({}, 400);
  EXPECT_EQ(empty->GetTotalWidth(), 0);
  EXPECT_EQ(empty->GetMaxUnitWidth(), 0);
  EXPECT_EQ(empty->GetPreferredWidth(), 0);
  EXPECT_EQ(empty->TapeLength(), 0);
  int bars = 0;
  empty->ForEachSeparator([&](int, int) { ++bars; });
  EXPECT_EQ(bars, 0);
  EXPECT_EQ(Strip({30}, 400)->GetPreferredWidth(1.5), 15);
  // Separators: left of the first when it shows, right of every shown unit.
  auto tape = Strip({100, 100, 100}, 150);
  tape->LayoutUnits();
  std::vector<int> at;
  // The units start at 1, 102 and 203. Bars come at 0, at 1 + 100 = 101 and at 102 + 100 = 202;
  // the last lies beyond the window of 150 because its unit shows in part, while the hidden third
  // adds none.
  tape->ForEachSeparator([&](int x, int width) {
    EXPECT_EQ(width, 1);
    at.push_back(x);
  });
  EXPECT_EQ(at, (std::vector<int>{0, 101, 202}));
}

TEST(DisplayTapeTest, TheCursorOrThePauseHoldsTheTapeAndStoppingResetsIt) {
  auto tape = Strip({100}, 400);
  std::vector<int> timer;
  // Installed after Strip has set the direction, so the list holds just the intervals asked for
  // from here on.
  tape->SetTimerControl([&](int interval) { timer.push_back(interval); });
  Ticks(*tape, 10);
  EXPECT_FALSE(tape->OnTimer(true));  // the cursor rests on the strip
  tape->SetScrollPaused(1);
  EXPECT_FALSE(tape->OnTimer(false));
  EXPECT_EQ(tape->offset(), 10);
  tape->SetScrollPaused(0);
  EXPECT_TRUE(tape->OnTimer(false));
  EXPECT_EQ(tape->offset(), 11);
  tape->SetScrollSpeed(DisplayTape::kSlow);  // restarts the timer, keeps the place
  EXPECT_EQ(tape->offset(), 11);
  tape->SetScrollDirection(kScrollStopped);
  // The speed change gives 0 and then 50, a stop and a new start; stopping the scrolling gives the
  // last 0.
  EXPECT_EQ(timer, (std::vector<int>{0, 50, 0}));
  EXPECT_EQ(tape->offset(), 0);
  EXPECT_EQ(tape->GetPreferredWidth(), 102);
  tape->SetScrollDirection(kScrollToRight);
  EXPECT_EQ(timer.back(), 50);
}

TEST(DisplayTapeTest, TheContextMenuOffersTheUnitsTheModesAndTheScrolling) {
  using E = StripMenuEntry;
  // Builds the expected mode submenu: 1 to 3 picks the checked entry, and 0 checks none, as when
  // the units' modes differ.
  auto modes = [](int checked) {
    return E{0, "Display Mode", false,
             {{3033, "Price", checked == 1, {}}, {3034, "Fundamental", checked == 2, {}},
              {3035, "Chart", checked == 3, {}}}};
  };
  const E scrolling[] = {
      {0, "Scroll Speed", false, {{3023, "Slow", false, {}}, {3024, "Medium", true, {}},
                                  {3025, "Fast", false, {}}}},
      {0, "Scroll Direction", false, {{3027, "to Left", true, {}}, {3026, "to Right", false, {}}}}};
  std::vector<E> menu;
  EXPECT_FALSE(Strip({40}, 400)->BuildContextMenu(menu));  // a strip without items
  EXPECT_TRUE(menu.empty());

  auto tape = Strip({40, 40}, 400, 20, kScrollToLeft, true);
  tape->SetDisplayModeAll(kDisplayFundamental);
  ASSERT_TRUE(tape->BuildContextMenu(menu));
  EXPECT_EQ(menu, (std::vector<E>{{3039, "Add", false, {}}, modes(2), scrolling[0], scrolling[1], {}}));
  // A unit chosen with the right button; mixed modes check none; stopped:
  // "Pin" checked and no scrolling.
  tape->units()[1]->SetDisplayMode(kDisplayChart);
  tape->SetScrollDirection(kScrollStopped);
  tape->OnSize(400, 20);
  tape->LayoutUnits();
  // The last two numbers are the place within the strip. The units span 1 to 41 and 42 to 82, so 5
  // selects the first and brings "Pin" and "Remove" into the menu, while 300 further down hits
  // neither.
  tape->OnContextMenu(900, 700, 5, 5);
  ASSERT_EQ(tape->GetSelectedUnit(), tape->units()[0]);
  menu.clear();
  ASSERT_TRUE(tape->BuildContextMenu(menu));
  EXPECT_EQ(menu, (std::vector<E>{{3036, "Pin", true, {}}, {3028, "Remove", false, {}}, {},
                                  {3039, "Add", false, {}}, modes(0), {}}));
  // Away from the units nothing is selected.
  tape->OnContextMenu(900, 700, 300, 5);
  EXPECT_EQ(tape->GetSelectedUnit(), nullptr);
}

TEST(DisplayTapeTest, TheStripPassesInputAndItsUnitsEventsToItsOwner) {
  auto tape = Strip({100, 100}, 400);
  EventLog owner;
  tape->attach(&owner);
  tape->LayoutUnits();
  // The units span 1 to 101 and 102 to 202, so the press at 150 hits the second and the release at
  // 20 lies over the first.
  tape->OnLButtonDown(150, 4);
  EXPECT_EQ(tape->GetSelectedUnit(), tape->units()[1]);
  tape->OnLButtonUp(20, 4);  // the selection stays
  EXPECT_EQ(tape->GetSelectedUnit(), tape->units()[1]);
  tape->OnMouseMove(1, 2, true, false);
  tape->OnMouseMove(3, 4, false, true);
  tape->OnMouseMove(5, 6, false, false);  // another button or a modifier: nothing
  // Paused on purpose: the check below shows that opening the context menu lifts the pause.
  tape->SetScrollPaused(1);
  tape->OnContextMenu(800, 600, 20, 4);
  EXPECT_EQ(tape->scroll_paused(), 0);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"3:150,4", "4:20,4", "6:1,2", "7:3,4", "0:800,600"}));
  // A unit's new width is a layout change; its other events select it.
  owner.events.clear();
  auto first = std::static_pointer_cast<FixedUnit>(tape->units()[0]);
  first->Draw(120);
  first->Draw(120);  // unchanged: nothing
  first->notify(kLButtonDblClk, 7, 8);
  EXPECT_EQ(tape->GetSelectedUnit(), first);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"2:0,0", "5:7,8"}));
  // Removing a unit that is not in the strip still tells a layout change.
  owner.events.clear();
  // Three removals give two events, as the null one is ignored. The last also clears the
  // selection, which the double click had put on that unit.
  tape->RemoveUnit(std::make_shared<FixedUnit>(kUnitText));
  tape->RemoveUnit(nullptr);
  tape->RemoveUnit(first);
  EXPECT_EQ(tape->GetSelectedUnit(), nullptr);
  EXPECT_EQ(tape->GetUnitCount(), 1u);
  first->Draw(10);  // a removed unit no longer reaches the strip
  EXPECT_EQ(owner.events, (std::vector<std::string>{"2:0,0", "2:0,0"}));
  Ticks(*tape, 5);
  tape->RemoveAllUnits();
  EXPECT_EQ(tape->offset(), 0);
  EXPECT_TRUE(tape->IsEmpty());
}

TEST(DisplayTapeTest, TheChannelStripKeepsOneUnitPerCode) {
  ChannelUnits strip(Maker());
  // The size comes before there are units; those made later still take the strip's height, as the
  // check for 20 shows.
  strip.OnSize(431, 20);
  strip.on_contents_changed({"A.SI", "B.SI"});
  strip.on_code_added("A.SI");  // shown already
  strip.on_code_removed("Z.SI");  // never shown
  ASSERT_EQ(strip.GetUnitCount(), 2u);
  EXPECT_EQ(strip.GetUnit(0)->GetCode(), "A.SI");
  EXPECT_EQ(strip.GetUnit(0)->GetKind(), kUnitInstrument);
  EXPECT_EQ(strip.GetUnit(0)->GetDisplayMode(), kDisplayPrice);
  EXPECT_EQ(strip.GetUnit(0)->height(), 20);
  strip.on_contents_changed({"B.SI", "C.SI"});
  ASSERT_EQ(strip.GetUnitCount(), 2u);
  EXPECT_EQ(strip.GetUnit(0)->GetCode(), "B.SI");
  EXPECT_EQ(strip.GetUnit(1)->GetCode(), "C.SI");
  strip.clear_contents();
  EXPECT_TRUE(strip.IsEmpty());
}

// Makes an in-memory store the application's settings for the length of a test. The registered
// pointer leads to a member of the fixture, so TearDown clears it before that member is destroyed.
class AnnouncementStripTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    kit::SetApplicationSettings(&settings_);
  }
  void TearDown() override {
    kit::SetApplicationSettings(nullptr);
    TempHomeTest::TearDown();
  }
  kit::MemorySettingsStore settings_;
};

TEST_F(AnnouncementStripTest, HeadlinesAndPicturesOpenTheirAnnouncementWhenClicked) {
  CAnnouncementManagerImpl manager(false);
  AnnouncementUnits strip(Maker());
  strip.OnSize(600, 20);
  std::vector<std::int64_t> opened;
  strip.show = [&](std::int64_t id) { opened.push_back(id); };
  strip.set_text_colour = [](DisplayUnitBase& unit, std::uint32_t colour) {
    static_cast<FixedUnit&>(unit).colour = colour;
  };
  manager.attach(&strip);
  auto record = [](std::int64_t id, int privilege, std::string content = {}) {
    AnnouncementRecord r(id, privilege);
    r.headline = "headline " + std::to_string(id);
    r.content = std::move(content);
    return r;
  };
  for (const AnnouncementRecord& r :
       {record(1, 1), record(2, 2), record(3, 9), record(4, 10), record(5, 3, "https://a.b/p.png")})
    manager.StoreAnnouncement(r);
  ASSERT_EQ(strip.GetUnitCount(), 5u);
  // Privilege 1 gets the first colour, 2 and 9 share the second and 10 gets the third. The
  // picture's 0 is also the value a FixedUnit starts with.
  const std::uint32_t colours[] = {0x00C8C8A0, 0x0000A5FF, 0x0000A5FF, 0x000000FF, 0};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<FixedUnit&>(*strip.GetUnit(i)).colour, colours[i]) << i;
  EXPECT_EQ(strip.GetUnit(0)->GetKind(), kUnitText);
  EXPECT_EQ(strip.GetUnit(0)->GetText(), "headline 1");
  EXPECT_EQ(strip.GetUnit(4)->GetKind(), kUnitPicture);
  EXPECT_EQ(strip.GetUnit(4)->GetText(), "https://a.b/p.png");
  EXPECT_EQ(strip.GetUnit(4)->GetCode(), "");

  // The same id again without a removal: a second unit; only the newer opens it.
  manager.StoreAnnouncement(record(2, 2));
  ASSERT_EQ(strip.GetUnitCount(), 6u);
  // Known widths make the clicks exact: six units of 90 with gaps of 1 start at 1, 92, 183, 274,
  // 365 and 456 and end at 546, so 599 meets none.
  for (const auto& unit : strip.units()) static_cast<FixedUnit&>(*unit).Draw(90);
  strip.LayoutUnits();
  auto click = [&](std::size_t index) {
    const UnitRect& rect = strip.GetUnit(index)->GetRect();
    strip.OnLButtonUp(rect.left + 5, 5);
  };
  // Index 1 is the older unit of id 2 and opens nothing, index 5 opens 2 and index 0 opens 1,
  // hence the order 2, 1.
  click(1);
  click(5);
  click(0);
  strip.OnLButtonUp(599, 5);  // past the units
  EXPECT_EQ(opened, (std::vector<std::int64_t>{2, 1}));
  // A removed announcement's unit goes.
  manager.EraseAnnouncement(record(1, 1));
  EXPECT_EQ(strip.GetUnitCount(), 5u);
  // The strip is declared after the manager and so destroyed before it; detaching keeps the
  // manager from holding a dead observer.
  manager.detach(&strip);
}

}  // namespace
}  // namespace qv2
