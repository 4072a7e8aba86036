/*
 * Checks that registration gives both panel types a maker, and that a listing follows a watchlist
 * through the installed hooks. The test registers first, then builds a small channel tree, and
 * drives a list by its scope commands.
 */
#include "qv_orbisk/listviews/search_panels.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/listviews/stock_caption.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/widgets/ui/counter_list.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

class SearchPanelsTest : public qv2::testing::SearchMarketsTest {
 protected:
  void TearDown() override {
    // Makers, hooks and channel tree are process-wide, so each is emptied here to keep this test's
    // state out of the next one.
    PaneletFactoryImpl::instance().set_window_maker(0, {});
    PaneletFactoryImpl::instance().set_window_maker(34, {});
    widget::GetCounterListHooks() = {};
    qv::channels::ChannelRepository::instance().clear();
    SearchMarketsTest::TearDown();
  }
};

TEST_F(SearchPanelsTest, CaptionAndStockListingsGetTheirWindowsAndAWatchlistIsFollowed) {
  qv2::RegisterSearchPanels();
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  ASSERT_TRUE(factory.has_window_maker(0));
  ASSERT_TRUE(factory.has_window_maker(34));

  auto root = std::make_shared<qv::channels::ChannelObject>("WATCHLISTS.ALL", "Watchlists");
  auto banks = std::make_shared<qv::channels::SubscribableChannel>("W1", "Banks");
  banks->set_contents({"D05.SI"});
  root->push_back(banks);
  qv::channels::ChannelRepository::instance().add_root(root);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "Listings", wxDefaultPosition, wxSize(300, 300));
  auto* list = new widget::CCounterList();
  ASSERT_TRUE(list->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(280, 280)));
  // The only watchlist heads the menu; its command is used below to choose it.
  ASSERT_EQ(list->ScopeMenu().front(), (widget::CCounterList::ScopeEntry{28000, "Banks"}));
  list->ChooseScope(28000);
  EXPECT_EQ(list->GetScopeName(), "Banks");
  ASSERT_EQ(list->GetModel().row_count(), 1u);
  // The watchlist changes: the listing follows, until another scope is chosen.
  banks->set_contents({"D05.SI", "ABC.SI"});
  EXPECT_EQ(list->GetModel().row_count(), 2u);
  list->ChooseScope(widget::CCounterList::kAllCountersCommand);
  // No listener left shows that choosing another scope released the follower, whose destructor
  // detaches.
  EXPECT_EQ(banks->listener_count(), 0u);
  frame->Destroy();
  // Lets the deferred deletion of the frame and its list happen before TearDown empties the hooks
  // and the tree.
  gui::Flush();
}

}  // namespace
