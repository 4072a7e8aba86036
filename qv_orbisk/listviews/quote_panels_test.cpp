/*
 * Drives the time and sales, trade matrix and two chart panels through the panel factory, each in
 * a real frame, with simulated commands and pointer moves. The fixtures build shared state in
 * layers: factory makers and market rights, then the frame; the chart fixture puts resources and
 * options underneath before any window exists. Each test asks the factory for a panelet, shows it
 * in the frame and inspects the window inside. Layout and pointer effects arrive through the event
 * loop, so the chart tests wait for a condition where a check at once could come too early.
 */
#include "qv_orbisk/listviews/quote_panels.h"

#include <gtest/gtest.h>

#include <optional>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges_fixture.h"
#include "qv_orbisk/widgets/ui/market_insights.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class QuotePanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is installed before the makers are registered in it, and the rights are in force
    // before the first panel window is made.
    install_panelet_factory();
    RegisterQuotePanels();
    rights_.emplace();
    frame = new wxFrame(nullptr, wxID_ANY, "Panels", wxDefaultPosition, wxSize(500, 400));
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    // A wxFrame is deleted later, from the event loop, so the flush has to follow Destroy; the
    // rights are given back only after that. The panelets are locals of the test body and have
    // already gone by now.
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
  // The factory hands out the base type. The cast proves which window class the maker built and
  // gives access to window().
  auto* time_sales = dynamic_cast<CWndPanel<TimeSalesPanelWindow>*>(ts.get());
  ASSERT_NE(time_sales, nullptr);
  EXPECT_EQ(ts->get_caption(), "Time & Sales");
  ts->show_window(frame, true);
  ASSERT_NE(time_sales->window(), nullptr);
  time_sales->attach_code("D05.SI");
  EXPECT_EQ(time_sales->window()->grid().code(), "D05.SI");
  // The third mark command; its effect is the threshold of 100 read below. It is sent to the
  // window, so the panelet must take the setting over before destroy_window loses it.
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
  // The flag says whether the exchange loads: false writes the settings into the node, true
  // further down reads them back from the same node.
  kit::MemoryPropExchange save(node, false);
  time_sales->DoPropExchange(save, 0);
  // A second panelet that was never sent the mark command, so that its threshold has to come
  // through the node and not from the first panelet.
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

// The pointer onto a window's middle, as the user moves it there.
void PointAt(wxWindow& window) {
  wxUIActionSimulator mouse;
  // MouseMove takes screen coordinates. A 500 x 300 window at (100, 100) on the screen gives (350,
  // 250).
  mouse.MouseMove(window.GetScreenRect().GetPosition() + window.GetSize() / 2);
  gui::Flush();
}

class ChartPanelsTest : public QuotePanelsTest {
 protected:
  void SetUp() override {
    // Bundle and options come before the base SetUp, so that they are in place before any panel
    // builds its buttons and tooltips. TearDown goes the other way round: the windows first, then
    // the bundle they draw from.
    kit::ResourceBundle::SetCurrent(
        std::shared_ptr<kit::ResourceBundle>(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle"))));
    // The legend button's tooltip text shows while super tooltips are on.
    auto options = std::make_shared<kit::PropNode>();
    options->values["ShowSuperTooltip"] = 1LL;
    kit::MemoryPropExchange px(options, true);
    OptionManagerImpl::instance().Load(px);
    QuotePanelsTest::SetUp();
    frame->SetClientSize(720, 400);
  }
  void TearDown() override {
    QuotePanelsTest::TearDown();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  template <class Window>
  Window* Show(PaneletPtr& panel, int type) {
    // The panelet goes to the caller's variable, because the returned window is a plain pointer
    // that is of use only while its panelet lives. Adding the type keeps the pane ids of different
    // panel types apart.
    panel = PaneletFactoryImpl::instance().create_panelet(type, 0, 109110 + type);
    auto* wnd = dynamic_cast<CWndPanel<Window>*>(panel.get());
    if (!wnd) return nullptr;
    panel->show_window(frame, true);
    // The window joined the frame after the frame's last size event; another one makes the frame
    // fit it to the client area.
    frame->SendSizeEvent();
    gui::Flush();
    return wnd->window();
  }
};

TEST_F(ChartPanelsTest, TheMatrixChartsLegendButtonFollowsTheCornerAndShowsItsTooltipUnderThePointer) {
  PaneletPtr panel;
  auto* window = Show<TradeSummaryChartPanelWindow>(panel, kTradeSummaryChartPanelType);
  ASSERT_NE(window, nullptr);
  TradeSummaryChart& chart = window->chart();
  ASSERT_TRUE(chart.legend_button.GetHandle());
  // The size is reached through events, so the button's place is compared only once the chart
  // fills the frame.
  ASSERT_TRUE(gui::RunUntil([&] { return chart.GetClientSize() == wxSize(720, 400); }));
  EXPECT_EQ(chart.legend_button.GetRect(), chart.legend_button_rect());
  EXPECT_TRUE(chart.legend_button.GetBitmap().IsOk()) << "picture 1250";
  EXPECT_FALSE(chart.legend_button.tooltip.GetContent().empty());
  frame->SetClientSize(500, 300);
  ASSERT_TRUE(gui::RunUntil([&] { return chart.GetClientSize() == wxSize(500, 300); }));
  // 500 x 95 % = 475 and 300 x 5 % = 15.
  EXPECT_EQ(chart.legend_button.GetPosition(), wxPoint(475, 15)) << "95 % across, 5 % down";

  gui::KeyboardFocus display(chart);  // the pointer is ours while it lives
  // The pointer is parked off the button first, so that the next move really enters it. The show
  // count is taken after that and compared by growth, which leaves earlier shows out.
  PointAt(chart);
  const int shows = chart.legend_button.tooltip.GetShowCount();
  PointAt(chart.legend_button);
  EXPECT_TRUE(gui::RunUntil([&] { return chart.legend_button.tooltip.GetShowCount() > shows; }));
  EXPECT_TRUE(chart.legend_button.hot());
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "trade-summary-chart-legend").empty());
  // Off the button the balloon goes, long before its minute is up.
  PointAt(chart);
  EXPECT_TRUE(gui::RunUntil([&] { return !chart.legend_button.tooltip.IsShown(); }))
      << "the balloon stayed with the pointer off the button";
  EXPECT_FALSE(chart.legend_button.hot());
}

TEST_F(ChartPanelsTest, TheDistributionLegendOverlayShowsWhileThePointerIsOnItsButton) {
  PaneletPtr panel;
  auto* window = Show<VolumeDistributionPanelWindow>(panel, kVolumeDistributionPanelType);
  ASSERT_NE(window, nullptr);
  widget::CVolDistChart& chart = window->chart();
  ASSERT_TRUE(gui::RunUntil([&] { return chart.legend_button()->IsShownOnScreen(); }));
  gui::KeyboardFocus display(chart);
  // Starting in the chart's middle establishes the hidden state; without it the overlay seen next
  // would not prove that the button brought it up.
  PointAt(chart);
  ASSERT_FALSE(chart.legend_overlay()->IsShown());
  PointAt(*chart.legend_button());
  ASSERT_TRUE(gui::RunUntil([&] { return chart.legend_overlay()->IsShown(); }));
  EXPECT_TRUE(chart.legend_button()->hovering());
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "volume-distribution-legend-overlay").empty());
  // Away from the button the overlay goes.
  wxUIActionSimulator().MouseMove(chart.GetScreenRect().GetPosition() + wxPoint(5, 5));
  EXPECT_TRUE(gui::RunUntil([&] { return !chart.legend_overlay()->IsShown(); }));
  EXPECT_FALSE(chart.legend_button()->hovering());
}

}  // namespace
}  // namespace qv2
