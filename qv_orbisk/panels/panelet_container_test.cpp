/*
 * Drives a container against a fake docking manager and checks the panes, panelet flags and stored
 * layouts that result. The fake's User calls play the user and return the container's answer; work
 * the container puts off waits in the posted list until the test calls pump. Layout tests write
 * one container to XML text, read it into another and compare ids, flags and links by path. The
 * expected ids rest on each fresh container counting from 109000.
 */
#include <gtest/gtest.h>

#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/panels/panel_test_fixture.h"

namespace {

using namespace panels_test;
using kit::PaneNotify;

// The container numbers the panelet: the first in a fresh box is 109000, the next 109001. The
// returned pointer keeps the panelet alive after the container lets it go, so a test can still
// read its counters.
std::shared_ptr<CodePanelet> add_code(PaneletContainer& box, unsigned flags = 0) {
  auto p = std::make_shared<CodePanelet>();
  p->set_flags(flags);
  box.add_panelet(p);
  return p;
}

TEST(PaneletContainer, ClosedPanesAreRemovedOneMessageLaterUnlessKept) {
  struct Case {
    unsigned flags;
    bool kept;
  };
  for (const Case c : {Case{0, false}, Case{Panelet::kKeepWhenClosed, true}}) {
    TestContainer box;
    auto p = add_code(box, c.flags);
    const int id = p->get_pane_id();
    EXPECT_EQ(box.fake().UserCloses(id), 1);
    // Nothing is removed while the manager is still closing the pane.
    EXPECT_EQ(box.get_panelet(id), p);
    box.pump();
    EXPECT_EQ(box.get_panelet(id) != nullptr, c.kept) << c.flags;
    EXPECT_EQ(box.fake().HasPane(id), c.kept);
    EXPECT_EQ(p->get_container() != nullptr, c.kept);
    EXPECT_EQ(p->destroys, c.kept ? 0 : 1);
  }
  TestContainer box;
  // An id without a panelet is answered with 0 and posts nothing, so no removal can follow.
  EXPECT_EQ(box.fake().UserCloses(123), 0);  // not a pane of a panelet
  EXPECT_TRUE(box.posted.empty());
}

TEST(PaneletContainer, ShownPaneGetsItsWindowOnce) {
  TestContainer box;
  auto p = add_code(box);
  EXPECT_EQ(p->shows, 1);  // created hidden
  EXPECT_FALSE(p->shown);
  box.fake().ShowPane(p->get_pane_id());
  EXPECT_TRUE(p->shown);
  EXPECT_TRUE(box.fake().IsValid(p->get_pane_id()));
  box.fake().ShowPane(p->get_pane_id());
  // The add counts as the first show, though hidden, and two ShowPane calls raise the count only
  // to 2, so a pane that already has its window is not given it again.
  EXPECT_EQ(p->shows, 2);
}

TEST(PaneletContainer, ActionsAreRefusedByTheFlags) {
  struct Case {
    unsigned flags;
    int action;
    bool refused;
  };
  const Case cases[] = {
      {0, PaneNotify::kAttachToTabGroup, false},
      {Panelet::kNoTabGroup, PaneNotify::kAttachToTabGroup, true},
      {Panelet::kNoTabGroup, PaneNotify::kDrag, false},
      {Panelet::kNoDrag, PaneNotify::kDrag, true},
      {Panelet::kNoDrag, PaneNotify::kAttachToTabGroup, false},
  };
  for (const auto& c : cases) {
    TestContainer box;
    auto p = add_code(box, c.flags);
    EXPECT_EQ(box.fake().UserStartsAction(p->get_pane_id(), c.action), c.refused) << c.flags;
  }
}

TEST(PaneletContainer, CaptionMenuNeedsTheEditionAndTheMenuFlag) {
  struct Case {
    bool edition;
    unsigned flags;
    int object_kind;
    long result;
    bool shown;
  };
  const Case cases[] = {
      {true, Panelet::kCaptionMenu, PaneNotify::kPane, 0, true},
      {true, Panelet::kCaptionMenu, PaneNotify::kTabGroup, 0, true},
      {true, Panelet::kCaptionMenu, PaneNotify::kOther, 1, false},
      {true, 0, PaneNotify::kPane, 0, false},
      {false, Panelet::kCaptionMenu, PaneNotify::kPane, 1, false},
  };
  for (const auto& c : cases) {
    TestContainer box;
    box.edition = c.edition;
    // The choice is set beforehand because nobody clicks in a test; where no menu is shown it must
    // have no effect, so the caption flag stays clear.
    box.menu_choice = Panelet::kHideCaption;
    auto p = add_code(box, c.flags);
    const int redraws = box.fake().redraws();
    // A result of 0 covers both a shown menu and a pane without the menu flag, so the count of
    // shown menus is what tells them apart.
    EXPECT_EQ(box.fake().UserRightClicksCaption(p->get_pane_id(), c.object_kind), c.result);
    EXPECT_EQ(box.menus_shown.size(), c.shown ? 1u : 0u);
    // The chosen command reached the panelet, and the manager redrew.
    EXPECT_EQ((p->get_flags() & Panelet::kNoCaption) != 0, c.shown);
    EXPECT_EQ(box.fake().redraws(), redraws + (c.shown ? 1 : 0));
  }
}

TEST(PaneletContainer, LockingMarksEveryChildAndTheMenuOffersOnlyUnlock) {
  TestContainer box;
  auto a = add_code(box, Panelet::kNoFloatable | Panelet::kCaptionLocked);
  auto b = add_code(box);
  EXPECT_TRUE(box.on_caption_menu_command(PaneletContainer::kLock));
  auto c = add_code(box);  // added while locked
  // The mask holds two bits, 0x1000 and 0x0004, and comparing with the whole mask demands both. c
  // was added after the lock, so the container has to mark newcomers as well as the children it
  // had.
  for (auto& p : {a, b, c}) EXPECT_EQ(p->get_flags() & 0x1004u, 0x1004u);
  CaptionMenu menu;
  box.append_caption_menu(menu);
  EXPECT_EQ(menu.entries, (std::vector<CaptionMenu::Entry>{{8409, "Unlock Children"}}));

  EXPECT_TRUE(box.on_caption_menu_command(PaneletContainer::kUnlock));
  for (auto& p : {a, b, c}) EXPECT_EQ(p->get_flags() & 0x1004u, 0u);
  menu = {};
  box.append_caption_menu(menu);
  EXPECT_EQ(menu.entries, (std::vector<CaptionMenu::Entry>{{8406, "Hide Children Captions"},
                                                           {8407, "Show Children Captions"},
                                                           {0, ""},
                                                           {8408, "Lock Children"}}));

  // The caption-locked child keeps its caption.
  EXPECT_TRUE(box.on_caption_menu_command(PaneletContainer::kHideChildCaptions));
  EXPECT_EQ(a->get_flags() & Panelet::kNoCaption, 0u);
  EXPECT_NE(b->get_flags() & Panelet::kNoCaption, 0u);
  EXPECT_TRUE(box.on_caption_menu_command(PaneletContainer::kShowChildCaptions));
  EXPECT_EQ(b->get_flags() & Panelet::kNoCaption, 0u);
  EXPECT_FALSE(box.on_caption_menu_command(4406));
}

TEST(PaneletContainer, RemovingSurvivesAFailingToolkitAndResetsIds) {
  TestContainer box;
  auto a = add_code(box), b = add_code(box);
  // The next destroy, which is that of a's pane, fails. The container must still drop a and clear
  // its back pointer, or the panelet would point at a container that no longer lists it.
  box.fake().FailNextDestroys(1);
  box.remove_panelet(a);
  EXPECT_EQ(box.size(), 1u);
  EXPECT_EQ(a->get_container(), nullptr);
  box.remove_all_panelets();
  EXPECT_EQ(box.size(), 0u);
  EXPECT_TRUE(box.fake().GetPaneList().empty());
  // Once all are gone the numbering starts over at 109000 instead of going on at 109002.
  EXPECT_EQ(box.next_pane_id(), PaneletContainer::kFirstPaneId);
  EXPECT_EQ(b->destroys, 1);
}

TEST(PaneletContainer, DockingAndTabbingGoToTheManager) {
  TestContainer box;
  auto a = add_code(box), b = add_code(box), c = add_code(box);
  box.attach_panelet(b, a);
  box.dock_panelet(c, a, kit::DockDirection::Right);
  // b already sits in a's tab group, so the group checked below also shows that a null neighbour
  // leaves it there.
  box.attach_panelet(b, nullptr);  // ignored
  EXPECT_EQ(box.fake().Find(b->get_pane_id())->tab_group, a->get_pane_id());
  EXPECT_EQ(box.fake().Find(c->get_pane_id())->neighbour, a->get_pane_id());
  EXPECT_EQ(box.fake().Find(c->get_pane_id())->direction, kit::DockDirection::Right);
}

// Layouts through the XML exchange.
class PaneLayout : public ::testing::Test {
 protected:
  std::string store(PaneletContainer& box) {
    XmlDocument doc;
    EXPECT_TRUE(doc.set_document("<Settings/>"));
    doc.reset_position();
    EXPECT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), false);
    box.DoPropExchange(px, 0);
    return doc.text();
  }
  // Returns nothing because a failed ASSERT leaves only the enclosing void function: after a text
  // that does not parse, the calling test goes on with its container unchanged.
  void load(PaneletContainer& box, const std::string& text) {
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(text)) << text;
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    box.DoPropExchange(px, 0);
  }
  // Builds one stored entry: child(1, 109000, "109001,") gives pane type 1, id 109000, options 0
  // and one observer. inner holds the PaneSetting of a nested container.
  static std::string child(int type, int id, const std::string& observers = {},
                           const std::string& inner = {}) {
    std::string text = "<ChildPane PaneType=\"" + std::to_string(type) + "\" PaneID=\"" +
                       std::to_string(id) + "\" PaneOptions=\"0\"";
    if (!observers.empty()) text += " PaneObservers=\"" + observers + "\"";
    return text + ">" + inner + "</ChildPane>";
  }
  static std::string layout(const std::string& children) {
    return "<Settings><PaneSetting ContainerStyle=\"0\">" + children + "</PaneSetting></Settings>";
  }
  // The paths of the observers linked to the panelet, as the root names them.
  static std::vector<std::string> links(PaneletContainer& root, const std::string& path) {
    std::vector<std::string> out;
    auto source = std::dynamic_pointer_cast<CodePanelet>(root.find_panelet_by_path(path));
    if (!source) return out;
    source->for_each([&](qv2::LinkableObserver* o) {
      out.push_back(root.get_panelet_path(dynamic_cast<Panelet*>(o)));
    });
    return out;
  }
  using Paths = std::vector<std::string>;
  TestFactory factory;
};

TEST_F(PaneLayout, StoredIdsOutsideTheRangeAreSkipped) {
  TestContainer box;
  // 108999 and 200001 lie just outside the range, 109000 and 200000 are its two ends and load, and
  // the second 109000 is dropped because its id is taken.
  load(box, layout(child(1, 108999) + child(1, 109000) + child(1, 200000) + child(1, 200001) +
                   child(1, 109000)));
  std::vector<int> ids;
  for (auto& p : box) ids.push_back(p->get_pane_id());
  EXPECT_EQ(ids, (std::vector<int>{109000, 200000}));
  EXPECT_EQ(box.next_pane_id(), 200001);
}

TEST_F(PaneLayout, ObserversAreWrittenAsPathsWithTheirCommas) {
  TestContainer root;
  auto caption = add_code(root);                         // 109000
  auto first = add_code(root), second = add_code(root);  // 109001, 109002
  for (int i = 0; i < 2; ++i) root.add_panelet(std::make_shared<PlainPanelet>());
  auto nested = std::make_shared<NestedContainer>(109005);
  root.add_panelet(nested);
  // Ids are given outright because a nested container has its own counter, which starts at 109000
  // too.
  auto inner_source = std::make_shared<CodePanelet>(1, 109006);
  auto inner_target = std::make_shared<CodePanelet>(1, 109007);
  nested->add_panelet(inner_source);
  nested->add_panelet(inner_target);
  ASSERT_TRUE(link_panelets(caption, first));
  ASSERT_TRUE(link_panelets(caption, second));
  ASSERT_TRUE(link_panelets(inner_source, inner_target));
  ASSERT_TRUE(link_panelets(inner_source, first));
  caption->attach_code("Z74.SI");

  const std::string text = store(root);
  EXPECT_NE(text.find("PaneID=\"109000\" PaneOptions=\"0\" AttCode=\"Z74.SI\" "
                      "PaneObservers=\"109001,109002,\""),
            std::string::npos)
      << text;
  // A target beside the source in the nested container is written with a leading dot, .109007,
  // while one in the root is written by its path from the root, 109001. Each piece ends in a
  // comma, the last one too.
  EXPECT_NE(text.find("PaneObservers=\".109007,109001,\""), std::string::npos) << text;

  // Loading it back builds the same tree, codes and links.
  TestContainer copy;
  load(copy, text);
  EXPECT_EQ(links(copy, "109000"), (Paths{"109001", "109002"}));
  EXPECT_EQ(links(copy, "109005.109006"), (Paths{"109005.109007", "109001"}));
  EXPECT_EQ(std::dynamic_pointer_cast<CodePanelet>(copy.get_panelet(109002))->code(), "Z74.SI");
  EXPECT_EQ(store(copy), text);
}

TEST_F(PaneLayout, ATextWithoutItsLastCommaIgnoresTheLastPiece) {
  TestContainer box;
  // 109002 is a pane of this layout, so only the missing comma can keep it from being linked.
  load(box, layout(child(1, 109000, "109001,109002") + child(1, 109001) + child(1, 109002)));
  EXPECT_EQ(links(box, "109000"), (Paths{"109001"}));
}

TEST_F(PaneLayout, ANestedContainerLoadedAloneRestoresOnlyItsSubtree) {
  TestContainer root;
  auto outside = add_code(root);  // 109000
  auto nested = std::make_shared<NestedContainer>(109003);
  root.add_panelet(nested);
  // Its own section: an inner link and one to a panel outside it, which the
  // root's restore would make but a subtree restore must not.
  const std::string inner = "<Settings><PaneSetting>" + child(1, 109001, ".109002,") +
                            child(1, 109002, "109000,") + "</PaneSetting></Settings>";
  load(*nested, inner);
  // The dot starts the path at the container being loaded, so .109002 is 109003.109002 when named
  // from the root.
  EXPECT_EQ(links(root, "109003.109001"), (Paths{"109003.109002"}));
  EXPECT_EQ(links(root, "109003.109002"), (Paths{"109000"}));
  EXPECT_TRUE(outside->empty());
}

TEST_F(PaneLayout, StoredCyclesLoadWithTheClosingLinkDropped) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, Paths>> links;
  };
  // Links are restored in stored order, and the one that would close a ring is dropped. In the
  // first case 109000 to 109001 is made, so 109001 back to 109000 is refused and 109001 ends with
  // no observers. The last case has two panes with id 109000, told apart by path.
  const Case cases[] = {
      {layout(child(1, 109000, "109001,") + child(1, 109001, "109000,")),
       {{"109000", {"109001"}}, {"109001", {}}}},
      {layout(child(1, 109000, "109001,") + child(1, 109001, "109002,") +
              child(1, 109002, "109000,")),
       {{"109000", {"109001"}}, {"109001", {"109002"}}, {"109002", {}}}},
      // Inside a nested container, with the cycle through the root.
      {layout(child(1, 109000, "109001.109000,") +
              child(NestedContainer::kType, 109001, {},
                    "<PaneSetting>" + child(1, 109000, "109000,") + "</PaneSetting>")),
       {{"109000", {"109001.109000"}}, {"109001.109000", {}}}},
  };
  for (const auto& c : cases) {
    TestContainer box;
    load(box, c.text);
    for (const auto& [path, expected] : c.links) EXPECT_EQ(links(box, path), expected) << path;
    auto head = std::dynamic_pointer_cast<CodePanelet>(box.get_panelet(109000));
    // A code is handed on along the links, so with a ring left this call would not return; getting
    // past it is the check.
    head->attach_code("Z74.SI");  // ends instead of running round
  }
}

TEST_F(PaneLayout, AFailingLoadLeavesTheContainerEmpty) {
  TestContainer box;
  add_code(box);
  // The throwing entry comes second, when 109000 has been made already. Neither that pane nor the
  // panelet the box held before may remain.
  EXPECT_THROW(load(box, layout(child(1, 109000) + child(TestFactory::kThrowingType, 109001))),
               std::runtime_error);
  EXPECT_EQ(box.size(), 0u);
  EXPECT_TRUE(box.fake().GetPaneList().empty());
}

TEST_F(PaneLayout, StyleAndDockingLayoutComeBack) {
  TestContainer box;
  auto a = add_code(box), b = add_code(box);
  box.attach_panelet(b, a);
  a->float_pane({5, 6, 300, 200});
  box.set_style(PaneletContainer::kLockedStyle);
  const std::string text = store(box);
  TestContainer copy;
  load(copy, text);
  EXPECT_EQ(copy.get_style(), PaneletContainer::kLockedStyle);
  // Loading keeps the ids, 109000 for a and 109001 for b, so the floating and tab state can be
  // matched to the same panes.
  EXPECT_TRUE(copy.fake().IsFloating(109000));
  EXPECT_EQ(copy.fake().Find(109000)->floating, (kit::PaneRect{5, 6, 300, 200}));
  EXPECT_EQ(copy.fake().Find(109001)->tab_group, 109000);
  EXPECT_EQ(copy.get_panelet(109001)->get_flags() & 0x1004u, 0x1004u);
}

}  // namespace

namespace {

// Notes its closing step; one may remove itself from its container then.
class ClosingPanelet : public PlainPanelet {
 public:
  ClosingPanelet(std::vector<int>& order, bool leaves)
      : PlainPanelet(7, -1), order_(order), leaves_(leaves) {}
  void on_container_closing() override {
    order_.push_back(get_pane_id());
    if (leaves_ && get_container()) get_container()->remove_panelet(self.lock());
  }
  // remove_panelet takes a shared pointer, which the panelet gets from here; a weak one keeps it
  // from owning itself. It can only be set once make_shared has returned.
  std::weak_ptr<Panelet> self;

 private:
  std::vector<int>& order_;
  bool leaves_;
};

}  // namespace

TEST(PaneletContainer, ClosingGivesEveryPaneletItsStepEvenWhenOneLeaves) {
  TestContainer box;
  std::vector<int> order;
  std::vector<int> ids;
  // The middle one leaves, the case where a walk over the live sequence could skip its successor
  // or use a dead iterator.
  for (const bool leaves : {false, true, false}) {
    auto p = std::make_shared<ClosingPanelet>(order, leaves);
    p->self = p;
    box.add_panelet(p);
    ids.push_back(p->get_pane_id());
  }
  box.prepare_close();
  EXPECT_EQ(order, ids);
  EXPECT_EQ(box.size(), 2u);
}
