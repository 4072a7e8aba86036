/*
 * Checks which panels each frame creates, how they are docked and linked, and what survives a save
 * and reload, using a fake docking manager in place of real windows. A preset test creates a
 * frame, flattens its panes into Row values and compares them with a literal table, so a changed
 * flag, side, neighbour, tab group or link shows up as a differing row. The grid tests do the same
 * with one CellRow per cell. No test hands the RecordingFactory to a frame; it is declared before
 * create() so that it is in place when the frame asks for its panels. Feature rights and settings
 * are likewise set by scoped objects that must outlive the calls depending on them.
 */
#include "qv_orbisk/panels/panelet_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/panels/panel_test_fixture.h"
#include "qv_orbisk/panels/recording_frames.h"
#include "qv_orbisk/session/template_store.h"

namespace {

using namespace frames_test;
using kit::DockDirection;

// One panel of a frame as the fake manager holds it.
struct Row {
  int type;
  unsigned flags;  // as the factory was asked
  DockDirection direction;
  // The value -1 means no neighbour or no tab group; type_of_pane in rows_of returns the same
  // value for a pane id that belongs to no panel.
  int docked_beside = -1;  // the neighbour's type
  int tabbed_onto = -1;    // the tab group's type
  bool follows_caption = false;
  // Rows are compared field by field inside vectors, so the order of the panels counts as well as
  // their contents.
  bool operator==(const Row&) const = default;
};

// Lets gtest print a mismatched row in readable form. Flags appear in hex as in the tables, and
// std::dec is put back because the base setting stays on the stream.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.type << ", 0x" << std::hex << r.flags << std::dec << ", "
            << static_cast<int>(r.direction) << ", " << r.docked_beside << ", " << r.tabbed_onto
            << ", " << r.follows_caption << "}";
}

// Both casts go across to an interface the panel may not implement, and a cast of null gives null,
// so a missing caption or a panel that cannot be linked counts as not linked.
bool is_linked(Panelet* source, Panelet* target) {
  auto* subject = dynamic_cast<qv2::AttachEventSource*>(source);
  auto* observer = dynamic_cast<qv2::LinkableObserver*>(target);
  return subject && observer && subject->contains(observer);
}

// Joins three sources by panel: the frame's own list gives the order and type, the fake manager
// gives the docking, and the factory gives the flags it was asked for, which need not be the flags
// passed to AddPanelet.
template <class F>
std::vector<Row> rows_of(TestFrame<F>& frame, const RecordingFactory& factory) {
  std::vector<Row> rows;
  // Pane ids become panel types so that the tables do not depend on the order in which ids were
  // handed out.
  auto type_of_pane = [&](int id) {
    PaneletPtr p = frame.get_panelet(id);
    return p ? p->get_type() : -1;
  };
  // This is null in a frame without a type 0 panel, such as the configurable preset; is_linked
  // then reports false for each row.
  PaneletPtr caption = frame.FindPaneletByType(0);
  for (const PaneletPtr& p : frame.panelets()) {
    const auto* pane = frame.fake().Find(p->get_pane_id());
    // made and requests are read as parallel lists, so the request at the index of a panel holds
    // its flags. A panel that did not come from this factory keeps 0.
    unsigned asked = 0;
    for (std::size_t i = 0; i < factory.made.size(); ++i)
      if (factory.made[i] == p) asked = factory.requests[i].second;
    rows.push_back({p->get_type(), asked, pane->direction, type_of_pane(pane->neighbour),
                    type_of_pane(pane->tab_group), is_linked(caption.get(), p.get())});
  }
  return rows;
}

// Runs one preset from an empty frame to the finished layout. The four booleans are, in order, bar
// visible, bar closeable, frame locked, and frame linked back to its caption.
template <class F>
void expect_preset(const char* name, const std::vector<Row>& expected, bool bar, bool closeable,
                   bool locked, bool caption_linked) {
  SCOPED_TRACE(name);
  RecordingFactory factory;
  TestFrame<F> frame;
  // A failed ASSERT leaves just this helper, so the calling test still goes on to its next preset.
  ASSERT_TRUE(frame.create());
  EXPECT_EQ(rows_of(frame, factory), expected);
  EXPECT_EQ(frame.IsPaneletsBarVisible(), bar);
  EXPECT_EQ(frame.IsConfigBarCloseable(), closeable);
  EXPECT_EQ((frame.get_style() & PaneletContainer::kLockedStyle) != 0, locked);
  EXPECT_TRUE(frame.fake().client_hidden());
  // The condition also holds for GeneralStockFrame itself. For other frames the block is discarded
  // at compile time, so they need not have toggle_bound, and caption_linked has no effect on them.
  if constexpr (std::is_base_of_v<GeneralStockFrame, F>) {
    PaneletPtr caption = frame.FindPaneletByType(0);
    ASSERT_TRUE(caption);
    EXPECT_TRUE(frame.toggle_bound());
    // The caption hands its code to the frame.
    EXPECT_TRUE(dynamic_cast<qv2::AttachEventSource*>(caption.get())
                    ->contains(static_cast<qv2::LinkableObserver*>(&frame)));
    // This is the opposite direction to the check above. Only the plain stock preset expects it,
    // which makes its frame and caption link to each other.
    EXPECT_EQ(frame.contains(dynamic_cast<qv2::LinkableObserver*>(caption.get())), caption_linked);
  }
}

constexpr DockDirection kB = DockDirection::Bottom;
constexpr DockDirection kT = DockDirection::Top;
constexpr DockDirection kR = DockDirection::Right;

// Each row reads type, requested flags, side, neighbour's type, tab group's type, follows caption.
// In the chart preset {4, 0x100A, kB, -1, 3, true} is a type 4 panel at the bottom with no
// neighbour, tabbed onto the type 3 panel and following the caption.
TEST(PaneletFrames, PresetLayoutsTable) {
  expect_preset<ConfigurableFrame>("configurable", {{25, 0x2000, kB}}, true, true, false, false);
  expect_preset<GeneralStockFrame>("general stock", {{0, 0x2000, kB}, {24, 0x2, kB, -1, -1, true}},
                                   true, false, false, false);
  expect_preset<CStockFrame>("stock",
                             {{0, 0x200A, kB},
                              {1, 0xA, kB, -1, -1, true},
                              {3, 0x2, kB, -1, -1, true},
                              {5, 0x2, kB, -1, -1, true},
                              {6, 0x2, kB, -1, -1, true}},
                             true, false, false, true);
  expect_preset<CChartFrame>("chart",
                             {{0, 0x3000, kT},
                              {2, 0x100A, kB, 0, -1, true},
                              {3, 0x100A, kB, -1, -1, true},
                              {4, 0x100A, kB, -1, 3, true},
                              {6, 0x100A, kB, -1, 3, true},
                              {5, 0x100A, kB, -1, 3, true}},
                             false, false, true, false);
  {
    // Feature 10 has to be in force while the frame is created, as it decides the layout: a type
    // 31 panel goes below the caption and type 3 docks to its right. The block ends before the
    // next case so that the right does not carry over.
    ScopedFeatures charts({10}, 0);
    expect_preset<CPowerChartFrame>("power chart, custom scripts",
                                    {{0, 0x200A, kB},
                                     {31, 0x2, kB, 0, -1, true},
                                     {3, 0x2, kR, 31, -1, true},
                                     {5, 0x2, kB, 3, -1, true},
                                     {6, 0x2, kB, 5, -1, true}},
                                    false, false, false, false);
  }
  // Without feature 10 there is no type 31 panel. Type 3 moves up below the caption, type 5 docks
  // to the right of it, and a type 11 panel is added below type 6.
  expect_preset<CPowerChartFrame>("power chart",
                                  {{0, 0x200A, kB},
                                   {3, 0x2, kB, 0, -1, true},
                                   {5, 0x2, kR, 3, -1, true},
                                   {6, 0x2, kB, 5, -1, true},
                                   {11, 0x2, kB, 6, -1, true}},
                                  false, false, false, false);
}

TEST(PaneletFrames, ChartFramesFailWhenAPanelIsNotMade) {
  RecordingFactory factory;
  // Type 5 belongs to all three presets tried here, so one refusal reaches each of them.
  factory.refused = {5};
  TestFrame<CChartFrame> chart;
  EXPECT_FALSE(chart.create());
  TestFrame<CPowerChartFrame> power;
  EXPECT_FALSE(power.create());
  // A stock frame makes what it can.
  TestFrame<CStockFrame> stock;
  EXPECT_TRUE(stock.create());
  // The stock preset has five panels, and 5 - 1 refused = 4.
  EXPECT_EQ(stock.size(), 4u);
}

TEST(PaneletFrames, StockFrameHoldsOneOfEachTypeButCharts) {
  RecordingFactory factory;
  TestFrame<CStockFrame> frame;
  ASSERT_TRUE(frame.create());
  // Type 3 is already part of the preset, so a second one is refused, while types 7 and 31 below
  // are each accepted twice.
  EXPECT_FALSE(frame.AddPanelet(3, 0, 3));
  for (int type : {7, 7, 31, 31}) EXPECT_TRUE(frame.AddPanelet(type, 0, 3)) << type;
  EXPECT_EQ(frame.CountPaneletsOfType(7), 2);
  EXPECT_EQ(frame.CountPaneletsOfType(31), 2);
  EXPECT_FALSE(frame.RemovePanelet(12));
  // Five preset panels plus the four added make 9; the refused add and the failed removal change
  // nothing.
  EXPECT_EQ(frame.size(), 9u);
  // A drop target flag is cleared and the no-hide flag set.
  PaneletPtr depth = frame.AddPanelet(12, Panelet::kDropTarget, 3);
  ASSERT_TRUE(depth);
  // The request is checked rather than the panel, since it shows the flags after the frame has
  // altered them: kDropTarget went in and kNoHideable alone came out.
  EXPECT_EQ(factory.requests.back(), std::make_pair(12, unsigned{Panelet::kNoHideable}));
}

// Types 24 and 25 are placeholders that hold an otherwise empty frame until a panel is added
// successfully.
TEST(PaneletFrames, WizardsLeaveWithTheFirstPanelAdded) {
  RecordingFactory factory;
  TestFrame<GeneralStockFrame> stock;
  ASSERT_TRUE(stock.create());
  EXPECT_EQ(stock.size(), 2u);
  EXPECT_TRUE(stock.FindPaneletByType(24));
  ASSERT_TRUE(stock.AddPanelet(3, 0, 3));
  EXPECT_FALSE(stock.FindPaneletByType(24));
  // The count stays at 2 because the new type 3 panel takes the place of type 24; the caption
  // remains.
  EXPECT_EQ(stock.size(), 2u);

  TestFrame<ConfigurableFrame> general;
  ASSERT_TRUE(general.create());
  // This frame refuses a type 0 panel. A refused add must leave the placeholder alone, or the
  // frame would end up empty.
  EXPECT_EQ(general.AddPanelet(0, 0, 3), nullptr);
  EXPECT_TRUE(general.FindPaneletByType(25));
  ASSERT_TRUE(general.AddPanelet(3, 0, 3));
  EXPECT_FALSE(general.FindPaneletByType(25));
  // The panel was asked for with flags 0, yet the factory sees kDropTarget: this frame adds the
  // flag that a stock frame clears.
  EXPECT_EQ(factory.requests.back(), std::make_pair(3, unsigned{Panelet::kDropTarget}));
  // A general frame takes any number of a type.
  EXPECT_TRUE(general.AddPanelet(3, 0, 3));
}

TEST(PaneletFrames, ACodeTypedInTheCaptionReachesEachPanelAndTheFrameOnce) {
  RecordingFactory factory;
  TestFrame<CStockFrame> frame;
  ASSERT_TRUE(frame.create());
  auto caption = std::dynamic_pointer_cast<RecordingCaption>(frame.FindPaneletByType(0));
  ASSERT_TRUE(caption);
  // The pair frame -> caption -> frame stands: the frame relays nothing.
  EXPECT_TRUE(frame.contains(caption.get()));
  EXPECT_TRUE(caption->contains(static_cast<qv2::LinkableObserver*>(&frame)));
  // Frame and caption are already linked both ways here, and linking the caption again still
  // reports success instead of being refused as a cycle.
  EXPECT_TRUE(frame.LinkPanelet(caption));
  PaneletPtr listing = frame.AddPanelet(34, 0, 0);
  ASSERT_TRUE(listing);
  EXPECT_TRUE(is_linked(caption.get(), listing.get()));
  // The preset panels are linked to the caption too, but followed lists just the type 34 panel.
  EXPECT_EQ(caption->followed, std::vector<Panelet*>{listing.get()});

  caption->attach_code("D05.SG");
  // A count of 1 shows that the code does not come back to the caption through the two-way link
  // with the frame. The loop below makes the same check on the panels, where a second delivery
  // would give 2.
  EXPECT_EQ(caption->attaches, 1);
  for (const PaneletPtr& p : frame.panelets()) {
    if (auto* panel = dynamic_cast<RecordingPanel*>(p.get())) {
      EXPECT_EQ(panel->attaches, 1) << p->get_type();
      EXPECT_EQ(panel->code(), "D05.SG");
    }
  }
  EXPECT_EQ(frame.code(), "D05.SG");
  EXPECT_EQ(frame.current_code(), "D05.SG");
  // A code given to the frame stays there.
  frame.attach_code("Z74.SG");
  // The caption keeps the old code although the frame is linked to it, because a stock frame does
  // not pass on what it receives.
  EXPECT_EQ(caption->code(), "D05.SG");
  EXPECT_EQ(frame.current_code(), "Z74.SG");
}

TEST(PaneletFrames, RealCyclesAreStillRefused) {
  RecordingFactory factory;
  TestFrame<ConfigurableFrame> frame;
  ASSERT_TRUE(frame.create());
  auto a = std::make_shared<panels_test::CodePanelet>(1);
  auto b = std::make_shared<panels_test::CodePanelet>(2);
  frame.add_panelet(a);
  frame.add_panelet(b);
  // a now feeds b, so the reverse link on the next line would close a loop in which a code could
  // travel endlessly.
  EXPECT_TRUE(link_panelets(a, b));
  EXPECT_FALSE(link_panelets(b, a));
  // A general frame relays: linking into it from a panel it relays to is refused.
  EXPECT_TRUE(frame.LinkPanelet(a));
  auto source = std::make_shared<panels_test::CodePanelet>(3);
  // A plain panel has nothing to link, so the frame refuses it, while an unconnected code panel is
  // accepted.
  EXPECT_FALSE(frame.LinkPanelet(std::make_shared<panels_test::PlainPanelet>()));
  EXPECT_TRUE(frame.LinkPanelet(source));
}

TEST(PaneletFrames, CurrentCodeAcrossTemplates) {
  RecordingFactory factory;
  TestFrame<CStockFrame> frame;
  ASSERT_TRUE(frame.create());
  // With no code set yet, restoring must leave the caption empty.
  frame.RestoreCurrentCode();  // nothing to restore
  EXPECT_EQ(frame.GetCaptionObserver()->code(), "");
  frame.GetCaptionObserver()->attach_code("A17U.SG");

  // The bar is shown on purpose before saving, so that the hidden state found in the stored
  // template cannot simply be the frame's state at that moment.
  frame.ShowPaneletsBar(true);
  auto stored = std::make_shared<kit::PropNode>();
  {
    // The second argument is false for writing and true for reading. The writing exchange is
    // closed before the same node is opened for reading.
    kit::MemoryPropExchange px(stored, false);
    frame.DoPropExchange(px, SerializableUI::kTemplateMode);
  }
  // The variable starts as true, so the false expected below has to come from the stored node.
  bool shown = true;
  kit::MemoryPropExchange(stored, true).Exchange("ShowConfigBar", shown, true);
  EXPECT_FALSE(shown);

  kit::MemoryPropExchange px(stored, true);
  frame.DoPropExchange(px, SerializableUI::kTemplateMode);
  // The caption is fetched again after loading, so the checks hold even if loading has replaced
  // the panel object.
  qv2::LinkableObserver* caption = frame.GetCaptionObserver();
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->code(), "A17U.SG");
  // The code has to reach each panel, not just the caption, after the template is loaded.
  for (const PaneletPtr& p : frame.panelets())
    EXPECT_EQ(dynamic_cast<qv2::AttachableObserver*>(p.get())->code(), "A17U.SG") << p->get_type();
  EXPECT_FALSE(frame.IsPaneletsBarVisible());
  EXPECT_TRUE(frame.toggle_bound());
}

// A type 8 frame is saved inside one container and loaded into a second one. It comes back as type
// 15 with the same panels, links and code, but no longer as a CStockFrame.
TEST(PaneletFrames, ASavedStockFrameComesBackAsAGeneralStockFrame) {
  RecordingFactory factory;
  auto stored = std::make_shared<kit::PropNode>();
  {
    panels_test::TestContainer main;
    // The fixed pane id is what lets the reloaded frame be found in the second container.
    PaneletPtr frame = factory.create_panelet(8, 0x202, 109002);
    main.add_panelet(frame);
    auto* stock = dynamic_cast<CStockFrame*>(frame.get());
    ASSERT_TRUE(stock);
    stock->GetCaptionObserver()->attach_code("C6L.SG");
    kit::MemoryPropExchange px(stored, false);
    main.DoPropExchange(px, 0);
  }
  panels_test::TestContainer main;
  kit::MemoryPropExchange px(stored, true);
  main.DoPropExchange(px, 0);
  PaneletPtr back = main.get_panelet(109002);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get_type(), 15);
  auto* frame = dynamic_cast<TestFrame<GeneralStockFrame>*>(back.get());
  ASSERT_TRUE(frame);
  EXPECT_FALSE(dynamic_cast<CStockFrame*>(back.get()));
  std::vector<int> types;
  for (const PaneletPtr& p : frame->panelets()) types.push_back(p->get_type());
  // These are the types of the stock preset in the same order, so the changed class of the frame
  // does not change its contents.
  EXPECT_EQ(types, (std::vector<int>{0, 1, 3, 5, 6}));
  ASSERT_TRUE(frame->GetCaptionObserver());
  EXPECT_EQ(frame->GetCaptionObserver()->code(), "C6L.SG");
  // The links inside the frame came back with the layout.
  auto caption = std::dynamic_pointer_cast<RecordingCaption>(frame->FindPaneletByType(0));
  // A new code is sent, since matching old codes could have been stored panel by panel; only
  // working links carry this one to the others.
  frame->GetCaptionObserver()->attach_code("U11.SG");
  for (const PaneletPtr& p : frame->panelets())
    EXPECT_EQ(dynamic_cast<qv2::AttachableObserver*>(p.get())->code(), "U11.SG") << p->get_type();
  EXPECT_EQ(frame->current_code(), "U11.SG");
  // The stock preset starts with the bar shown, so one press is expected to hide it.
  caption->press_toggle();
  EXPECT_FALSE(frame->IsPaneletsBarVisible());
}

TEST(PaneletFrames, LinkedChartsFollowOneCrosshair) {
  ScopedFeatures charts({10}, 0);
  RecordingFactory factory;
  TestFrame<CPowerChartFrame> frame;
  ASSERT_TRUE(frame.create());
  // With feature 10 the preset already holds one type 31 chart; this adds the second, which gives
  // the two expected below.
  ASSERT_TRUE(frame.AddPanelet(31, 0, 3));
  std::vector<RecordingChart*> found;
  for (const PaneletPtr& p : frame.panelets())
    if (auto* chart = dynamic_cast<RecordingChart*>(p.get())) found.push_back(chart);
  ASSERT_EQ(found.size(), 2u);
  for (RecordingChart* chart : found) EXPECT_EQ(chart->owner, &frame);
  // The call goes through the first chart's owner, which is the frame. Both charts, the first
  // included, must then record exactly one move.
  found[0]->owner->UpdateLinkedDynamicCharts(1700000000, 1234);
  for (RecordingChart* chart : found)
    EXPECT_EQ(chart->moves,
              (std::vector<std::pair<double, double>>{{1700000000, 1234}}));
}

// ---- The panelets bar

std::vector<int> commands_of(const std::vector<PaneletsBarButton>& buttons) {
  std::vector<int> ids;
  for (const auto& b : buttons) ids.push_back(b.command);
  return ids;
}

// The rights add buttons in fixed places: the general frame gains 512, 531, 517 and 516, the stock
// frame 512 and 532. The stock frame also starts with 535 whatever the rights.
TEST(PaneletsBar, ButtonsFollowTheFrameAndTheRights) {
  struct Case {
    const char* name;
    std::vector<int> features;
    int edition;
    bool stock;
    std::vector<int> commands;
  };
  const Case cases[] = {
      {"general, no rights", {}, 0, false, {504, 505, 506, 507, 513, 3042}},
      {"general, all rights",
       {10, 12},
       1,
       false,
       {504, 505, 506, 507, 512, 513, 531, 517, 516, 3042}},
      {"stock, no rights", {}, 0, true, {535, 504, 505, 506, 507, 513, 3042}},
      {"stock, all rights", {10, 12}, 1, true, {535, 504, 505, 506, 507, 512, 513, 532, 3042}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFeatures rights(c.features, c.edition);
    // The frames are built after the rights are set and are never created, so the button list does
    // not depend on an existing bar or panels.
    TestFrame<ConfigurableFrame> general;
    TestFrame<GeneralStockFrame> stock;
    const auto buttons = c.stock ? stock.PaneletsBarButtons() : general.PaneletsBarButtons();
    EXPECT_EQ(commands_of(buttons), c.commands);
  }
  TestFrame<GeneralStockFrame> stock;
  const auto buttons = stock.PaneletsBarButtons();
  // Index 1 is used because 535 comes first in a stock frame, which puts 504 second.
  EXPECT_EQ(buttons[1],
            (PaneletsBarButton{504, "Time & Sales", "Create Time & Sales", 1127, false}));
  EXPECT_EQ(buttons.back(), (PaneletsBarButton{3042, "Template", "", -1, true}));
}

TEST(PaneletsBar, AddButtonsAreLimitedInStockFramesOnly) {
  ScopedFeatures rights({10}, 0);
  RecordingFactory factory;
  TestFrame<GeneralStockFrame> stock;
  ASSERT_TRUE(stock.create());
  EXPECT_TRUE(stock.IsAddPaneletEnabled(504));
  ASSERT_TRUE(stock.OnAddPanelet(504));
  EXPECT_FALSE(stock.IsAddPaneletEnabled(504));
  // Command 532 is still enabled after three panels and disabled after the fourth, so its limit is
  // four, while 504 stops after one.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stock.OnAddPanelet(532));
  EXPECT_TRUE(stock.IsAddPaneletEnabled(532));
  ASSERT_TRUE(stock.OnAddPanelet(532));
  EXPECT_FALSE(stock.IsAddPaneletEnabled(532));

  TestFrame<ConfigurableFrame> general;
  ASSERT_TRUE(general.create());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(general.OnAddPanelet(504));
  // The general frame says yes to the whole range, even to ids its own bar has no button for, such
  // as 535.
  for (int id = 501; id <= 537; ++id) EXPECT_TRUE(general.IsAddPaneletEnabled(id)) << id;

  // Stock Listings docks left, everything else at the bottom.
  PaneletPtr listing = stock.OnAddPanelet(535);
  ASSERT_TRUE(listing);
  EXPECT_EQ(stock.fake().Find(listing->get_pane_id())->direction, DockDirection::Left);
  PaneletPtr depth = stock.OnAddPanelet(513);
  EXPECT_EQ(stock.fake().Find(depth->get_pane_id())->direction, DockDirection::Bottom);
  // One past the range checked above, 538 produces no panel.
  EXPECT_FALSE(stock.OnAddPanelet(538));
}

TEST(PaneletsBar, CaptionMenuAndToggleShowAndHideTheBar) {
  RecordingFactory factory;
  TestFrame<CStockFrame> frame;
  ASSERT_TRUE(frame.create());
  ASSERT_TRUE(frame.bar_made);
  EXPECT_TRUE(frame.bar_shown);
  EXPECT_FALSE(frame.bar_closeable);
  CaptionMenu menu;
  frame.append_caption_menu(menu);
  // The size is asserted first because the entry before the last is read by index below.
  ASSERT_GE(menu.entries.size(), 2u);
  EXPECT_EQ(menu.entries.back(), (CaptionMenu::Entry{4506, "Panelets Bar", true}));
  EXPECT_EQ(menu.entries[menu.entries.size() - 2].id, 0);
  // The menu command hides the bar and the caption's toggle brings it back, so both routes must
  // work on the same state.
  EXPECT_TRUE(frame.on_caption_menu_command(4506));
  EXPECT_FALSE(frame.IsPaneletsBarVisible());
  auto caption = std::dynamic_pointer_cast<RecordingCaption>(frame.FindPaneletByType(0));
  caption->press_toggle();
  EXPECT_TRUE(frame.IsPaneletsBarVisible());
  // The container's own entries still work.
  EXPECT_TRUE(frame.on_caption_menu_command(PaneletContainer::kLock));
  EXPECT_TRUE(frame.get_style() & PaneletContainer::kLockedStyle);
}

TEST(PaneletsBar, StateSetBeforeTheBarExistsIsAppliedToIt) {
  RecordingFactory factory;
  TestFrame<InteractiveFrame> frame;
  // Both settings are made before create(), when there is no bar to receive them; the frame has to
  // remember them and hand them over once the bar is made.
  frame.ShowPaneletsBar(true);
  frame.SetConfigBarCloseable(false);
  EXPECT_TRUE(frame.IsPaneletsBarVisible());
  ASSERT_TRUE(frame.create());
  EXPECT_TRUE(frame.bar_shown);
  EXPECT_FALSE(frame.bar_closeable);
  // This frame has no preset, so creating it adds no panels.
  EXPECT_EQ(frame.size(), 0u);
}

TEST(PaneletsBar, TemplateMenuWithoutTemplates) {
  TemplateList list("StockFrame");
  const CaptionMenu menu = InteractiveFrame::TemplateMenu(list);
  // With no templates stored, the two commands are followed directly by the closing entry with id
  // 0.
  EXPECT_EQ(menu.entries, (std::vector<CaptionMenu::Entry>{
                              {8373, "Save as..."}, {8374, "Organize..."}, {0, ""}}));
}

// ---- The multiple-pane grid

// One cell as the fake manager holds it: its caption's code, where it is
// docked (by cell index), its pane title and flags.
struct CellRow {
  std::string code;
  DockDirection direction;
  int docked_beside = -1;
  std::string title;
  unsigned flags;
  bool operator==(const CellRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const CellRow& r) {
  return os << "{'" << r.code << "', " << static_cast<int>(r.direction) << ", " << r.docked_beside
            << ", '" << r.title << "', 0x" << std::hex << r.flags << std::dec << "}";
}

// Gives one row per cell in the grid's own order, with neighbours expressed as cell indexes
// instead of pane ids.
std::vector<CellRow> cells_of(TestGrid& grid) {
  std::vector<CellRow> rows;
  auto index_of_pane = [&](int id) {
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
      if (grid.cells[i]->get_pane_id() == id) return static_cast<int>(i);
    return -1;
  };
  for (const auto& cell : grid.cells) {
    const auto* pane = grid.fake().Find(cell->get_pane_id());
    const qv2::LinkableObserver* caption = cell->GetCaptionObserver();
    // A cell without a caption gives "?", which keeps it distinct from a cell whose caption has an
    // empty code.
    rows.push_back({caption ? caption->code() : "?", pane->direction,
                    index_of_pane(pane->neighbour), pane->title, cell->get_flags()});
  }
  return rows;
}

// The contents must be set before create(), since that is when the cells are built. create() is
// expected to succeed even where the size allows no cells.
TestGrid& make_grid(TestGrid& grid, int type, std::deque<std::string> codes, int rows,
                    int columns) {
  grid.SetContents(type, std::move(codes), rows, columns);
  EXPECT_TRUE(grid.create());
  return grid;
}

TEST(MultiplePaneGrid, CellsFillTheFirstRowThenGoBelowTheirColumn) {
  RecordingFactory factory;
  TestGrid grid;
  // In 2 rows of 3, cells 0 to 2 dock to the right of one another and cell 3 goes below cell 3 - 3
  // = 0. The four codes run out at cell 4, so the last two cells are built with empty codes.
  make_grid(grid, 3, {"A.SI", "B.SI", "C.SI", "D.SI"}, 2, 3);
  constexpr unsigned kFlags = 0x8002;
  EXPECT_EQ(cells_of(grid), (std::vector<CellRow>{{"A.SI", kR, -1, "Time & Sales", kFlags},
                                                  {"B.SI", kR, 0, "Time & Sales", kFlags},
                                                  {"C.SI", kR, 1, "Time & Sales", kFlags},
                                                  {"D.SI", kB, 0, "Time & Sales", kFlags},
                                                  {"", kB, 1, "Time & Sales", kFlags},
                                                  {"", kB, 2, "Time & Sales", kFlags}}));
  EXPECT_EQ(grid.size(), 6u);
  EXPECT_TRUE(grid.fake().client_hidden());
  EXPECT_EQ(grid.built, std::vector<bool>(6, true));
  for (const auto& cell : grid.cells) {
    EXPECT_EQ(cell->get_type(), 15);
    // A cell is a locked stock frame: its Caption on top, the content below
    // it, the bar hidden and not closeable, the toggle not bound.
    ASSERT_EQ(cell->size(), 2u);
    PaneletPtr caption = cell->FindPaneletByType(0);
    PaneletPtr content = cell->FindPaneletByType(3);
    ASSERT_TRUE(caption && content);
    EXPECT_EQ(cell->fake().Find(caption->get_pane_id())->direction, kT);
    EXPECT_EQ(cell->fake().Find(content->get_pane_id())->direction, kB);
    EXPECT_EQ(cell->fake().Find(content->get_pane_id())->neighbour, caption->get_pane_id());
    EXPECT_TRUE(cell->get_style() & PaneletContainer::kLockedStyle);
    EXPECT_FALSE(cell->IsPaneletsBarVisible());
    EXPECT_FALSE(cell->IsConfigBarCloseable());
    EXPECT_FALSE(cell->toggle_bound());
  }
  // The panels asked for: per cell a Caption (0x3000) and its content (0x100A).
  EXPECT_EQ(factory.requests.size(), 12u);
  EXPECT_EQ(factory.requests[0], std::make_pair(0, 0x3000u));
  EXPECT_EQ(factory.requests[1], std::make_pair(3, 0x100Au));
}

TEST(MultiplePaneGrid, ACellFollowsItsOwnCaptionOnly) {
  RecordingFactory factory;
  TestGrid grid;
  make_grid(grid, 12, {"A.SI", "B.SI"}, 1, 2);
  ASSERT_EQ(grid.cells.size(), 2u);
  auto content = [&](std::size_t i) {
    return std::dynamic_pointer_cast<RecordingPanel>(grid.cells[i]->FindPaneletByType(12));
  };
  ASSERT_TRUE(content(0) && content(1));
  EXPECT_EQ(content(0)->code(), "A.SI");
  EXPECT_EQ(content(1)->code(), "B.SI");
  grid.cells[0]->GetCaptionObserver()->attach_code("Z74.SI");
  EXPECT_EQ(content(0)->code(), "Z74.SI");
  EXPECT_EQ(content(1)->code(), "B.SI");
  // The single attach is the code given at creation; the change in the other cell did not arrive
  // here.
  EXPECT_EQ(content(1)->attaches, 1);
  // Nothing links the cells, nor the grid to them.
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_FALSE(is_linked(grid.cells[i]->FindPaneletByType(0).get(),
                             grid.cells[j]->FindPaneletByType(i == j ? 0 : 12).get()));
  for (const auto& cell : grid.cells)
    EXPECT_FALSE(grid.contains(static_cast<qv2::LinkableObserver*>(cell.get())));
}

TEST(MultiplePaneGrid, EdgeSizesAndCellsThatCannotBeMade) {
  {
    SCOPED_TRACE("one by one: a single cell, no docking step");
    RecordingFactory factory;
    TestGrid grid;
    // One cell uses the first code and the second is left over. The cell is recorded as docked
    // right with no neighbour, like the first cell of a larger grid.
    make_grid(grid, 5, {"A.SI", "B.SI"}, 1, 1);
    EXPECT_EQ(cells_of(grid), (std::vector<CellRow>{{"A.SI", kR, -1, "Volume Distribution Chart",
                                                     0x8002}}));
  }
  for (auto [rows, columns] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 2}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    RecordingFactory factory;
    TestGrid grid;
    make_grid(grid, 3, {"A.SI"}, rows, columns);
    EXPECT_EQ(grid.size(), 0u);
  }
  {
    SCOPED_TRACE("past the cap: nothing is built");
    RecordingFactory factory;
    TestGrid grid;
    // 11 x 10 = 110 is over the default cap of 100, and the factory is not even asked for a panel.
    make_grid(grid, 3, {}, 11, 10);
    EXPECT_EQ(grid.size(), 0u);
    EXPECT_TRUE(factory.requests.empty());
  }
  {
    SCOPED_TRACE("the second cell's content is refused");
    RecordingFactory factory;
    // Calls count from 0, with two for each cell: 0 and 1 for the first, 2 and 3 for the second.
    // Call 3 is therefore the second cell's content.
    factory.refused_calls = {3};
    TestGrid grid;
    make_grid(grid, 3, {"A.SI", "B.SI", "C.SI"}, 1, 3);
    EXPECT_EQ(grid.built, (std::vector<bool>{true, false, true}));
    // Its pane stays, empty; the others hold their panels.
    EXPECT_EQ(grid.size(), 3u);
    EXPECT_FALSE(grid.cells[1]->FindPaneletByType(3));
    EXPECT_EQ(grid.cells[2]->GetCaptionObserver()->code(), "C.SI");
  }
  {
    SCOPED_TRACE("a Caption as the content is refused by the stock-frame rules");
    RecordingFactory factory;
    TestGrid grid;
    // The cell already holds its own type 0 panel, and a second one breaks the one-of-each-type
    // rule.
    make_grid(grid, 0, {"A.SI"}, 1, 1);
    EXPECT_EQ(grid.built, std::vector<bool>{false});
  }
}

// The application's settings: one section "MultiplePane" in memory.
class ScopedGridSettings : public kit::SettingsStore {
 public:
  // The value is written before the store is registered, so MaxCells() finds it from the first
  // read on.
  explicit ScopedGridSettings(int max_cells) {
    kit::MemoryPropExchange(node_, false).Exchange("MaxCells", max_cells);
    kit::SetApplicationSettings(this);
  }
  // Registers no store at all rather than the previous one, so two of these objects must not be
  // nested.
  ~ScopedGridSettings() override { kit::SetApplicationSettings(nullptr); }
  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view section, bool loading) override {
    if (section != "MultiplePane") return nullptr;
    // Each call opens a new exchange on the same node, which is how a reader sees the value
    // written by the constructor.
    return std::make_unique<kit::MemoryPropExchange>(node_, loading);
  }
  bool Flush() override { return true; }

 private:
  std::shared_ptr<kit::PropNode> node_ = std::make_shared<kit::PropNode>();
};

TEST(MultiplePaneGrid, TheCapIsASetting) {
  EXPECT_EQ(CMultipleContainerFrame::MaxCells(), 100);  // no settings store
  EXPECT_TRUE(CMultipleContainerFrame::FitsCap(10, 10));
  EXPECT_FALSE(CMultipleContainerFrame::FitsCap(101, 1));
  // Factors whose product overflows are refused, not wrapped round.
  EXPECT_FALSE(CMultipleContainerFrame::FitsCap(1LL << 32, 1LL << 32));
  EXPECT_FALSE(CMultipleContainerFrame::FitsCap(0, 4));
  {
    ScopedGridSettings settings(6);
    EXPECT_EQ(CMultipleContainerFrame::MaxCells(), 6);
    // With a cap of 6, 2 x 3 = 6 just fits and 2 x 4 = 8 does not; the limit itself is allowed.
    EXPECT_TRUE(CMultipleContainerFrame::FitsCap(2, 3));
    EXPECT_FALSE(CMultipleContainerFrame::FitsCap(2, 4));
    RecordingFactory factory;
    TestGrid grid;
    make_grid(grid, 3, {}, 3, 3);
    EXPECT_EQ(grid.size(), 0u);
  }
  // Values outside the accepted range are ignored in favour of the default of 100, not clamped to
  // the nearest limit.
  for (int bad : {0, -5, 1001}) {
    ScopedGridSettings settings(bad);
    EXPECT_EQ(CMultipleContainerFrame::MaxCells(), 100) << bad;
  }
}

}  // namespace
