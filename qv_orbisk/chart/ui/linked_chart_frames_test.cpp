// The dynamic chart on screen: its "Open Linked Charts" command floats linked
// charts in the main window's container, which show its symbol, follow its
// changes and share one crosshair with it.
#include "qv_orbisk/chart/ui/linked_chart_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

using Container = CWndPaneletContainerBase<wxPanel>;

class LinkedChartFramesTest : public qv::testing::ChartFrameTest {
 protected:
  void SetUp() override {
    ChartFrameTest::SetUp();
    data_ = UserPrivileges::instance().GetDataPrivileges();
    UserPrivileges::instance().SetPrivileges("00000000001", data_, "");
    RegisterChartPanels();
    CChartProFrame::SetServicesMaker([this] { return Services(); });
    top = new wxFrame(nullptr, wxID_ANY, "Charts", wxPoint(40, 40), wxSize(900, 600));
    container = new Container();
    ASSERT_TRUE(container->Create(top, wxID_ANY, wxDefaultPosition, wxSize(900, 600), 0));
    ASSERT_TRUE(container->create_container());
    qv2::CQvDynamicChartFrame::SetLinkedChartContainer([this] { return container; });
  }
  void TearDown() override {
    qv2::CQvDynamicChartFrame::SetLinkedChartContainer({});
    container->remove_all_panelets();
    top->Destroy();
    gui::Flush();
    CChartProFrame::SetServicesMaker({});
    UserPrivileges::instance().SetPrivileges("", data_, "");
    ChartFrameTest::TearDown();
  }

  std::string data_;
  wxFrame* top = nullptr;
  Container* container = nullptr;
};

TEST_F(LinkedChartFramesTest, TheDynamicChartFloatsLinkedChartsThatFollowItsSymbolAndCrosshair) {
  PaneletPtr panel = PaneletFactoryImpl::instance().create_panelet(qv2::kDynamicChartType, 0, -1);
  container->add_panelet(panel, kit::DockDirection::Left);
  ASSERT_TRUE(gui::ShowAndWait(*top));
  auto* dynamic = dynamic_cast<qv2::CQvDynamicChartFrame*>(panel->get_wnd());
  ASSERT_TRUE(dynamic);
  EXPECT_EQ(dynamic->Model().GetFeatures(), qv2::kDynamicChartFeatures);
  dynamic->show_code("D05.SI");
  EXPECT_EQ(dynamic->GetSymbol(), "D05.SI");

  // The command as its button sends it, twice.
  std::vector<qv2::CQvChartFrameBase*> linked;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(dynamic->CommandBars()->OnCommand(ChartFrameCommandBars::kLinkedCharts));
    ASSERT_TRUE(dynamic->LastLinkedChart());
    const PaneletPtr& opened = dynamic->LastLinkedChart();
    EXPECT_EQ(opened->get_type(), qv2::kLinkedChartType);
    EXPECT_EQ(opened->get_flags() & 0x22u, 0x22u);  // floating only
    EXPECT_EQ(opened->get_container(), container);
    auto* chart = dynamic_cast<qv2::CQvChartFrameBase*>(opened->get_wnd());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Model().GetFeatures(), qv2::kLinkedChartFeatures);
    EXPECT_EQ(chart->GetSymbol(), "D05.SI");
    linked.push_back(chart);
  }
  gui::Flush();
  // The second floats beside the first, not over it.
  EXPECT_NE(wxGetTopLevelParent(linked[0])->GetScreenPosition(),
            wxGetTopLevelParent(linked[1])->GetScreenPosition());

  dynamic->PickSymbol("U11.SI");
  EXPECT_EQ(dynamic->GetSymbol(), "U11.SI");
  for (auto* chart : linked) EXPECT_EQ(chart->GetSymbol(), "U11.SI");
  // A linked chart's own pick is its own.
  linked[0]->PickSymbol("C6L.SI");
  EXPECT_EQ(linked[0]->GetSymbol(), "C6L.SI");
  EXPECT_EQ(dynamic->GetSymbol(), "U11.SI");
  EXPECT_EQ(linked[1]->GetSymbol(), "U11.SI");
  // One crosshair move in a linked chart: placed in all three.
  std::vector<CChartProFrame*> all{dynamic, linked[0], linked[1]};
  for (CChartProFrame* chart : all) EXPECT_FALSE(PointsDiffer(chart->Chart().GetCrosshairPoint(), kInvalidScreenPoint));
  linked[1]->OnCrosshairMoved(qv::testing::kMonday + 0.5, 8.75);
  for (CChartProFrame* chart : all)
    EXPECT_TRUE(PointsDiffer(chart->Chart().GetCrosshairPoint(), kInvalidScreenPoint));
  gui::SaveScreenshot(*top, "linked_charts");

  // A code no chart can take leaves them all.
  dynamic->PickSymbol("../x");
  EXPECT_EQ(dynamic->GetSymbol(), "U11.SI");
  EXPECT_EQ(linked[1]->GetSymbol(), "U11.SI");
}

}  // namespace
