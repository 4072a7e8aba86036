/*
 * Checks the factory with makers that only label their panelets, so a test can tell whether the
 * window maker or the no-access maker was used. The planned flags, captions, icons and sizes are
 * read back from the finished panelet. User rights, the screen resolution and the factory for
 * layouts are shared by the whole process, so they are put back after a change.
 */
#include "qv_orbisk/panels/panelet_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/kit_error.h"
#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/panels/panel_test_fixture.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

constexpr const char* kWnd = "window";
constexpr const char* kNa = "no access";

// Tells which maker made a panelet.
class MadePanelet : public panels_test::PlainPanelet {
 public:
  MadePanelet(std::string by, int type, int pane_id) : PlainPanelet(type, pane_id), made_by(by) {}
  std::string made_by;
};

PaneletFactoryImpl::Maker maker(const std::string& name) {
  return
      [name](int type, int pane_id) { return std::make_shared<MadePanelet>(name, type, pane_id); };
}

// Feature bits with the given positions set.
std::string features(std::initializer_list<int> bits) {
  // Positions run from 0 to 39, and features({12}) sets the thirteenth character; a position from
  // 40 on would write outside the text.
  std::string text(40, '0');
  for (int bit : bits) text[bit] = '1';
  return text;
}

class PaneletFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory.set_no_access_maker(maker(kNa));
    // Each test starts with no rights at all; one that needs a right sets it itself.
    UserPrivileges::instance().SetPrivileges(features({}), "NULL", "");
  }
  void TearDown() override { UserPrivileges::instance().SetPrivileges("", "NULL", ""); }
  PaneletFactoryImpl factory;
};

TEST(PanelTypes, LookupsFindTheFirstRowElseTheDefaultRow) {
  ASSERT_EQ(panel_type_rows().size(), 29u);
  // Addresses are compared, so a row with equal contents does not pass for the default one.
  EXPECT_EQ(&lookup_panel_type(36), &default_panel_type_row());
  EXPECT_STREQ(lookup_panel_type(36).name, "UnknownPane");
  // The lookup goes by the code held in the row, not by position: code 13 is at index 19.
  EXPECT_EQ(&lookup_panel_type(13), &panel_type_rows()[19]);  // row 20
  EXPECT_STREQ(lookup_panel_type(13).name, "Fact Sheet Frame");
  EXPECT_EQ(lookup_panel_type(16).icon_id, 1238);
  for (int absent : {18, 21, 22, 23, 26, 27, 28, 37, -1})
    EXPECT_EQ(&lookup_panel_type(absent), &default_panel_type_row()) << absent;
}

// Code, flags and rights in; type, flags, caption, icon, sizes and maker out.
TEST_F(PaneletFactoryTest, EachCodeGetsItsTypeFlagsCaptionIconAndSizes) {
  // Only these eight codes have a window; any other, such as 15 or 34, falls to the no-access
  // maker whatever the rights.
  for (int code : {0, 3, 8, 11, 17, 19, 30, 32}) factory.set_window_maker(code, maker(kWnd));
  constexpr kit::PaneSize kNone{0, 0};
  constexpr kit::PaneSize kStart = Panelet::kStartSize;
  struct Case {
    int code;
    unsigned flags;
    std::string rights;
    int type;
    unsigned out_flags;
    std::string caption;
    int icon;
    kit::PaneSize size, min_track, max_track;
    std::string made_by;
  };
  const std::string none = features({});
  const std::string quote = features({12});   // the quote-movement right
  const std::string script = features({10});  // the custom-script right
  // For code 17 the flags 0x2001 lose 0x2000 and gain 0x0400, giving 0x0401, while code 3 keeps
  // 0x2000 and ends at 0x2400. Codes 8, 17 and 32 all become type 15 but keep their own captions.
  // Code 11 needs the right at position 12 and code 30 the one at 10; the other's right does not
  // help.
  const Case cases[] = {
      {0, 0, none, 0, 0x4C08, "Caption", 1239, kStart, {26, 26}, {2048, 26}, kWnd},
      {8, 0x2000, none, 15, 0x8400, "Stock Frame", 1236, kStart, kNone, kNone, kWnd},
      {17, 0x2001, none, 15, 0x0401, "Chart Frame", 1236, {420, 400}, kNone, kNone, kWnd},
      {32, 0, none, 15, 0x0400, "Power Chart Frame", 1236, {700, 480}, kNone, kNone, kWnd},
      {19, 0x2000, none, 16, 0x0400, "General Frame", 1238, {800, 400}, kNone, kNone, kWnd},
      {3, 0x2000, none, 3, 0x2400, "Time & Sales", 1127, {350, 260}, kNone, kNone, kWnd},
      // A code with a row but no panel of its own.
      {20, 0, none, 20, 0x0400, "Mini Internet Browser", 1247, kStart, kNone, kNone, kNa},
      // Codes without a row.
      {18, 0, none, 18, 0x0400, "UnknownPane", 1155, kStart, kNone, kNone, kNa},
      {99, 0, none, 99, 0x0400, "UnknownPane", 1155, kStart, kNone, kNone, kNa},
      {-5, 0, none, -5, 0x0400, "UnknownPane", 1155, kStart, kNone, kNone, kNa},
      // Rights.
      {11, 0, none, 11, 0x0400, "Quote Movement", 1138, {520, 300}, kNone, kNone, kNa},
      {11, 0, quote, 11, 0x0400, "Quote Movement", 1138, {520, 300}, kNone, kNone, kWnd},
      {11, 0, script, 11, 0x0400, "Quote Movement", 1138, {520, 300}, kNone, kNone, kNa},
      {30, 0, quote, 30, 0x0400, "Dynamic Charts", 1162, {800, 600}, kNone, kNone, kNa},
      {30, 0, script, 30, 0x0400, "Dynamic Charts", 1162, {800, 600}, kNone, kNone, kWnd},
      {31, 0, none, 31, 0x0400, "Dynamic Charts (Linked)", 1162, {420, 300}, kNone, kNone, kNa},
      // A panel whose window is not built yet stands in under its own code.
      {15, 0x2000, none, 15, 0x0400, "General Stock Frame", 1236, {640, 480}, kNone, kNone, kNa},
      {34, 0, none, 34, 0x0400, "Stock Listings", 1118, {200, 300}, kNone, kNone, kNa},
      {35, 0, none, 35, 0x0400, "Trade System", 4023, {1200, 700}, kNone, kNone, kNa},
  };
  for (const auto& c : cases) {
    // The first 13 characters cover positions 0 to 12, which include both rights used here.
    SCOPED_TRACE("code " + std::to_string(c.code) + " rights " + c.rights.substr(0, 13));
    UserPrivileges::instance().SetPrivileges(c.rights, "NULL", "");
    PaneletPtr p = factory.create_panelet(c.code, c.flags, 109007);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->get_type(), c.type);
    EXPECT_EQ(p->get_flags(), c.out_flags);
    EXPECT_EQ(p->get_caption(), c.caption);
    EXPECT_EQ(p->get_icon(), c.icon);
    EXPECT_EQ(p->get_default_size(), c.size);
    EXPECT_EQ(p->get_min_track_size(), c.min_track);
    EXPECT_EQ(p->get_max_track_size(), c.max_track);
    EXPECT_EQ(p->get_pane_id(), 109007);
    EXPECT_EQ(dynamic_cast<MadePanelet&>(*p).made_by, c.made_by);
  }
}

TEST_F(PaneletFactoryTest, SizesFollowTheScreenResolution) {
  // 144 is one and a half times 96, so 26 becomes 39, 2048 becomes 3072 and 520 by 300 becomes 780
  // by 450.
  Panelet::set_screen_dpi(144);
  factory.set_window_maker(0, maker(kWnd));
  PaneletPtr caption = factory.create_panelet(0, 0, -1);
  PaneletPtr quote = factory.create_panelet(11, 0, -1);
  // The sizes were worked out when the panelets were made, so putting the resolution back before
  // the checks does not change them.
  Panelet::set_screen_dpi(96);
  EXPECT_EQ(caption->get_min_track_size(), (kit::PaneSize{39, 39}));
  EXPECT_EQ(caption->get_max_track_size(), (kit::PaneSize{3072, 39}));
  EXPECT_EQ(quote->get_default_size(), (kit::PaneSize{780, 450}));
  EXPECT_EQ(quote->get_pane_id(), -1);
}

TEST_F(PaneletFactoryTest, WithoutTheNoAccessPanelAStandInFailsClearly) {
  factory.set_no_access_maker({});
  factory.set_window_maker(3, maker(kWnd));
  EXPECT_EQ(factory.create_panelet(3, 0, -1)->get_type(), 3);
  EXPECT_THROW(factory.create_panelet(4, 0, -1), kit::LogicError);
  EXPECT_THROW(factory.create_panelet(99, 0, -1), kit::LogicError);
  factory.set_window_maker(3, {});
  EXPECT_FALSE(factory.has_window_maker(3));
  EXPECT_THROW(factory.create_panelet(3, 0, -1), kit::LogicError);
}

// A stored layout whose panels stand in comes back with a pane for each
// entry, under the codes it was stored with.
TEST_F(PaneletFactoryTest, AStoredLayoutKeepsEveryPaneThroughTheFactory) {
  // Loading reaches the factory through this process-wide pointer. It is cleared before the first
  // ASSERT can leave the test, because the factory dies with the fixture.
  set_panelet_factory(&factory);
  panels_test::TestContainer first;
  // No window maker is registered, so all four stand in; the -1 leaves their ids to the container.
  for (int code : {3, 11, 20, 99}) first.add_panelet(factory.create_panelet(code, 0x2000, -1));
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    first.DoPropExchange(store, 0);
  }
  panels_test::TestContainer second;
  {
    kit::MemoryPropExchange load(node, true);
    second.DoPropExchange(load, 0);
  }
  set_panelet_factory(nullptr);
  ASSERT_EQ(second.size(), 4u);
  std::vector<int> types;
  for (const auto& p : second) types.push_back(p->get_type());
  EXPECT_EQ(types, (std::vector<int>{3, 11, 20, 99}));
  EXPECT_EQ(second.panelets()[2]->get_caption(), "Mini Internet Browser");
}

TEST(PaneletFactoryInstance, IsOneObjectForTheProcess) {
  EXPECT_EQ(&PaneletFactoryImpl::instance(), &PaneletFactoryImpl::instance());
}

}  // namespace
