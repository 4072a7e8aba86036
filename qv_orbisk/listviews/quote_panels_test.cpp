#include "qv_orbisk/listviews/quote_panels.h"

#include <gtest/gtest.h>

#include <optional>

#include <wx/frame.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/session/user_privileges_fixture.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class QuotePanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_panelet_factory();
    RegisterQuotePanels();
    rights_.emplace();
    frame = new wxFrame(nullptr, wxID_ANY, "Panels", wxDefaultPosition, wxSize(500, 400));
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    frame->Destroy();
    gui::Flush();
    rights_.reset();
  }
  std::optional<qv::testing::ScopedMarketViewRights> rights_;
  wxFrame* frame = nullptr;
};

TEST_F(QuotePanelsTest, BothPanelsFollowTheirCodeAndKeepTheirSettingsAcrossAWindow) {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  EXPECT_TRUE(factory.has_window_maker(kTimeSalesPanelType));
  EXPECT_TRUE(factory.has_window_maker(kTradeMatrixPanelType));

  PaneletPtr ts = factory.create_panelet(kTimeSalesPanelType, 0, 109100);
  auto* time_sales = dynamic_cast<CWndPanel<TimeSalesPanelWindow>*>(ts.get());
  ASSERT_NE(time_sales, nullptr);
  EXPECT_EQ(ts->get_caption(), "Time & Sales");
  ts->show_window(frame, true);
  ASSERT_NE(time_sales->window(), nullptr);
  time_sales->attach_code("D05.SI");
  EXPECT_EQ(time_sales->window()->grid().code(), "D05.SI");
  time_sales->window()->grid().OnCommand(widget::CTimeSalesListCtrl::kFirstMark + 2);
  // A new window (the pane closed and shown again) has the old one's
  // settings and code.
  ts->destroy_window();
  EXPECT_EQ(time_sales->window(), nullptr);
  ts->show_window(frame, true);
  ASSERT_NE(time_sales->window(), nullptr);
  EXPECT_EQ(time_sales->window()->grid().book().threshold(), 100);
  EXPECT_EQ(time_sales->window()->grid().code(), "D05.SI");
  // The layout keeps them too.
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange save(node, false);
  time_sales->DoPropExchange(save, 0);
  PaneletPtr again = factory.create_panelet(kTimeSalesPanelType, 0, 109101);
  auto* restored = dynamic_cast<CWndPanel<TimeSalesPanelWindow>*>(again.get());
  ASSERT_NE(restored, nullptr);
  // A layout being read puts the pane in its place, with its window, first.
  again->show_window(frame, true);
  ASSERT_NE(restored->window(), nullptr);
  kit::MemoryPropExchange load(node, true);
  restored->DoPropExchange(load, 0);
  EXPECT_EQ(restored->window()->grid().book().threshold(), 100);

  PaneletPtr tsm = factory.create_panelet(kTradeMatrixPanelType, 0, 109102);
  auto* matrix = dynamic_cast<CWndPanel<TradeMatrixPanelWindow>*>(tsm.get());
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(tsm->get_caption(), "Trade Summary Matrix");
  tsm->show_window(frame, true);
  matrix->attach_code("D05.SI");
  EXPECT_EQ(matrix->window()->grid().code(), "D05.SI");
  matrix->detach_code();
  EXPECT_TRUE(matrix->window()->grid().is_detached());
}

}  // namespace
}  // namespace qv2
