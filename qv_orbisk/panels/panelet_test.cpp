/*
 * Checks what a single docked panel does by itself and through its container: pane ids and
 * placement, scaled sizes, flags and captions, menu commands, links and the stored code. Most
 * tests add a panel to a TestContainer and then compare the panel's own values with what the fake
 * docking manager recorded for its pane. Some also use a panel that has no pane yet, where a
 * setting is just kept or a call has no effect.
 */
#include <gtest/gtest.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/panels/panel_test_fixture.h"

namespace {

using namespace panels_test;
using kit::FakeDockingPaneManager;

class PaneletTest : public ::testing::Test {
 protected:
  // The DPI and the rename prompt are shared by all panels, so a value left behind would reach the
  // next test. The prompt set in the rename test also refers to local variables that are gone once
  // that test returns.
  void TearDown() override {
    Panelet::set_screen_dpi(96);
    Panelet::set_rename_prompt({});
  }
  TestContainer box;
};

// A negative id asks for the next free one. After 109005 and 109001 the request -5 gives 109006,
// because counting goes on from the highest id and not from the last one.
TEST_F(PaneletTest, PaneIdsAreHandedOutFromTheFirstIdAndAfterTheHighestAsked) {
  struct Case {
    std::vector<int> asked;
    std::vector<int> given;
  };
  const Case cases[] = {
      {{-1, -1, -1}, {109000, 109001, 109002}},
      {{109010, -1}, {109010, 109011}},
      {{109005, 109001, -5}, {109005, 109001, 109006}},
  };
  for (const auto& c : cases) {
    TestContainer fresh;
    std::vector<int> given;
    for (int id : c.asked) {
      auto p = std::make_shared<CodePanelet>(1, id);
      fresh.add_panelet(p);
      given.push_back(p->get_pane_id());
      EXPECT_TRUE(fresh.fake().HasPane(p->get_pane_id()));
    }
    EXPECT_EQ(given, c.given);
  }
  // A pane id in use is refused, and so is the same panelet twice.
  auto first = std::make_shared<CodePanelet>(1, 109004);
  box.add_panelet(first);
  box.add_panelet(first);
  box.add_panelet(std::make_shared<CodePanelet>(1, 109004));
  // Only the first add counts: the repeated panel and the different panel with the same id are
  // both turned away without disturbing it.
  EXPECT_EQ(box.size(), 1u);
  EXPECT_EQ(first->get_container(), &box);
}

TEST_F(PaneletTest, NewPanesCascadeFromOneHundredAndRestartPastTheCentre) {
  struct Case {
    kit::PaneSize screen;
    int already;  // panelets in the container before
    // Each panel already present moves the new one by 4 pixels: with 3 of them 100 + 3 * 4 = 112,
    // and with 35 of them 100 + 140 = 240.
    int offset;
  };
  const Case cases[] = {
      {{1920, 1080}, 0, 100},
      {{1920, 1080}, 3, 112},
      // m = min((500-210)/2, (400-120)/2) = 140: 4n = 140 still cascades, 144 restarts.
      {{500, 400}, 35, 240},
      {{500, 400}, 36, 4},
  };
  for (const auto& c : cases) {
    TestContainer fresh;
    fresh.fake().SetScreenSize(c.screen);
    for (int i = 0; i < c.already; ++i) fresh.add_panelet(std::make_shared<PlainPanelet>());
    auto p = std::make_shared<PlainPanelet>();
    fresh.add_panelet(p);
    const auto* pane = fresh.fake().Find(p->get_pane_id());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->floating, (kit::PaneRect{c.offset, c.offset, c.offset + 210, c.offset + 120}))
        << c.already;
  }
}

TEST_F(PaneletTest, SizesAreKeptInScreenPixels) {
  // At 144 DPI the scale is 144 / 96 = 1.5, so the default 210 x 120 becomes 315 x 180. Sizes
  // passed to the setters are unscaled, which is why setting 210 x 120 below changes nothing.
  Panelet::set_screen_dpi(144);
  auto p = std::make_shared<PlainPanelet>();
  EXPECT_EQ(p->get_default_size(), (kit::PaneSize{315, 180}));
  p->set_default_size({210, 120});
  EXPECT_EQ(p->get_default_size(), (kit::PaneSize{315, 180}));
  box.add_panelet(p);
  // The pane is given the size as asked; the panelet keeps it scaled.
  p->set_min_track_size({100, 50});
  EXPECT_EQ(p->get_min_track_size(), (kit::PaneSize{150, 75}));
  EXPECT_EQ(box.fake().Find(p->get_pane_id())->min_track, (kit::PaneSize{100, 50}));
}

TEST_F(PaneletTest, SettersMirrorOntoThePaneAndApplyKeepsWhatThePanedHad) {
  auto p = std::make_shared<PlainPanelet>();
  p->set_caption("Before");  // no pane yet: only stored
  EXPECT_EQ(p->get_caption(), "Before");
  box.add_panelet(p);
  auto& fake = box.fake();
  const int id = p->get_pane_id();
  EXPECT_EQ(fake.GetTitle(id), "Before");
  p->set_flags(0x0408);
  p->set_icon(7);
  p->set_caption("After");
  EXPECT_EQ(fake.GetOptions(id), 0x0408u);
  EXPECT_EQ(fake.Find(id)->icon, 7);
  EXPECT_EQ(p->get_caption(), "After");

  // Zero flags and an empty name leave the pane's own options and title.
  auto q = std::make_shared<PlainPanelet>();
  box.add_panelet(q);
  // Options and title are set directly on the pane, so the panel's own flags stay 0 and its
  // caption empty when apply_to_pane runs.
  fake.SetOptions(q->get_pane_id(), 0x0002);
  fake.SetTitle(q->get_pane_id(), "Own");
  q->apply_to_pane(q->get_pane_id());
  EXPECT_EQ(fake.GetOptions(q->get_pane_id()), 0x0002u);
  EXPECT_EQ(fake.GetTitle(q->get_pane_id()), "Own");
}

// Bit 0x0400 brings in the caption entry and bit 0x0008 chooses between the two: clear offers
// Hide, set offers Show. Rename is there in each case.
TEST_F(PaneletTest, CaptionMenuEntriesFollowTheFlags) {
  struct Case {
    unsigned flags;
    std::vector<CaptionMenu::Entry> entries;
  };
  const Case cases[] = {
      {0, {{4408, "Rename"}}},
      {0x0400, {{4406, "Hide Caption"}, {4408, "Rename"}}},
      {0x0408, {{4407, "Show Caption"}, {4408, "Rename"}}},
  };
  for (const auto& c : cases) {
    PlainPanelet p;
    p.set_flags(c.flags);
    CaptionMenu menu;
    p.append_caption_menu(menu);
    EXPECT_EQ(menu.entries, c.entries) << c.flags;
  }
}

TEST_F(PaneletTest, CaptionCommandsToggleTheCaptionUnlessLocked) {
  struct Case {
    unsigned flags;
    int command;
    unsigned after;
  };
  // The commands set or clear bit 0x0008. With 0x0800 also set, as in 0x0C00, the command still
  // returns true as handled, but flags and pane stay unchanged.
  const Case cases[] = {
      {0x0400, 4406, 0x0408},
      {0x0408, 4407, 0x0400},
      {0x0C00, 4406, 0x0C00},
      {0x0C08, 4407, 0x0C08},
  };
  for (const auto& c : cases) {
    auto p = std::make_shared<PlainPanelet>();
    box.add_panelet(p);
    p->set_flags(c.flags);
    EXPECT_TRUE(p->on_caption_menu_command(c.command));
    EXPECT_EQ(p->get_flags(), c.after);
    EXPECT_EQ(box.fake().GetOptions(p->get_pane_id()), c.after);
  }
  PlainPanelet p;
  EXPECT_FALSE(p.on_caption_menu_command(4409));
}

TEST_F(PaneletTest, RenameTakesTheAnswerAndCancelKeepsTheCaption) {
  auto p = std::make_shared<PlainPanelet>();
  box.add_panelet(p);
  p->set_caption("Quotes");
  std::string offered;
  std::optional<std::string> answer;
  // The prompt captures answer by reference, so it first returns an empty optional, which means
  // cancel, and returns the new name once answer is assigned below.
  Panelet::set_rename_prompt([&](const std::string& current) {
    offered = current;
    return answer;
  });
  EXPECT_TRUE(p->on_caption_menu_command(4408));  // cancelled
  EXPECT_EQ(offered, "Quotes");
  EXPECT_EQ(p->get_caption(), "Quotes");
  answer = "My quotes";
  EXPECT_TRUE(p->on_caption_menu_command(4408));
  EXPECT_EQ(p->get_caption(), "My quotes");
}

TEST_F(PaneletTest, PaneOperationsReachTheManagerOnlyWithAPane) {
  auto p = std::make_shared<PlainPanelet>();
  p->show(true);  // no pane: nothing happens
  EXPECT_FALSE(p->is_open());
  box.add_panelet(p);
  const int id = p->get_pane_id();
  auto& fake = box.fake();
  EXPECT_TRUE(p->is_open());
  p->show(false);
  EXPECT_TRUE(fake.IsClosed(id));
  p->show(true);
  EXPECT_FALSE(fake.IsClosed(id));
  p->float_pane({10, 10, 300, 200});
  EXPECT_TRUE(fake.IsFloating(id));
  p->toggle_docking();
  EXPECT_FALSE(fake.IsFloating(id));
  // Hiding is a state of its own in the manager, separate from the closed state that show(false)
  // produces.
  p->hide();
  EXPECT_EQ(fake.Find(id)->state, FakeDockingPaneManager::State::Hidden);
}

TEST_F(PaneletTest, LinksNeedASourceAndAnotherObserverAndNeverCloseACycle) {
  auto a = std::make_shared<CodePanelet>(), b = std::make_shared<CodePanelet>(),
       c = std::make_shared<CodePanelet>();
  auto plain = std::make_shared<PlainPanelet>();
  struct Case {
    PaneletPtr source, target;
  };
  // The refused pairs are a panel with itself, a null on either side, and a plain panel as target
  // or as source.
  const Case refused[] = {{a, a}, {nullptr, a}, {a, nullptr}, {a, plain}, {plain, a}};
  for (const auto& r : refused) EXPECT_FALSE(link_panelets(r.source, r.target));
  EXPECT_TRUE(a->empty());

  EXPECT_TRUE(link_panelets(a, b));
  EXPECT_TRUE(link_panelets(b, c));
  EXPECT_FALSE(link_panelets(b, a));  // two panels
  // The links a to b and b to c already exist, so c to a would close a loop of three; the check
  // has to follow the chain beyond direct neighbours.
  EXPECT_FALSE(link_panelets(c, a));  // three panels
  EXPECT_TRUE(c->empty());

  a->attach_code("Z74.SI");
  EXPECT_EQ(c->code(), "Z74.SI");
  EXPECT_TRUE(unlink_panelets(b, c));
  a->attach_code("D05.SI");
  EXPECT_EQ(b->code(), "D05.SI");
  // c received the first code through b, and after the unlink it keeps that code instead of being
  // cleared.
  EXPECT_EQ(c->code(), "Z74.SI");
  EXPECT_FALSE(unlink_panelets(a, plain));
  // With the links undone the reverse link is allowed.
  EXPECT_TRUE(unlink_panelets(a, b));
  EXPECT_TRUE(link_panelets(b, a));
}

TEST_F(PaneletTest, AttachedCodeIsKeptOutsideTheTemplateStore) {
  CodePanelet p;
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    serialize_attached_code(&p, store, 0);  // no code: no key
    EXPECT_FALSE(store.HasValue("AttCode"));
  }
  p.attach_code("Z74.SI");
  {
    kit::MemoryPropExchange store(node, false);
    serialize_attached_code(&p, store, SerializableUI::kTemplateMode);
    // Template mode writes no key even though a code is set; the call after it, with mode 0, does
    // store the code.
    EXPECT_FALSE(store.HasValue("AttCode"));
    serialize_attached_code(&p, store, 0);
  }
  CodePanelet q;
  {
    kit::MemoryPropExchange load(node, true);
    // The key is present in the node by now, so the empty result shows that template mode skips it
    // on loading too.
    serialize_attached_code(&q, load, SerializableUI::kTemplateMode);
    EXPECT_EQ(q.code(), "");
    serialize_attached_code(&q, load, 0);
    EXPECT_EQ(q.code(), "Z74.SI");
  }
}

}  // namespace
