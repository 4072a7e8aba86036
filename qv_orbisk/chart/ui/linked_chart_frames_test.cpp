// The dynamic chart on screen: its "Open Linked Charts" command floats linked
// charts in the main window's container, which show its symbol, follow its
// changes and share one crosshair with it, also once the layout brought them
// back; a stock frame's "Dynamic Charts (Linked)" charts share one crosshair.
#include "qv_orbisk/chart/ui/linked_chart_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/panels/ui/frame_wnd.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/build_paths.h"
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
    // The factory the layout makes its panels with.
    install_panel_window_services();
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

  // A dynamic chart docked in the container, showing the code as the user
  // picked it, with `linked` charts opened by its command.
  qv2::CQvDynamicChartFrame* OpenDynamicChart(const std::string& code, int linked,
                                              PaneletPtr* panel_out = nullptr) {
    PaneletPtr panel = PaneletFactoryImpl::instance().create_panelet(qv2::kDynamicChartType, 0, -1);
    container->add_panelet(panel, kit::DockDirection::Left);
    if (!gui::ShowAndWait(*top)) return nullptr;
    auto* dynamic = dynamic_cast<qv2::CQvDynamicChartFrame*>(panel->get_wnd());
    if (!dynamic) return nullptr;
    dynamic->PickSymbol(code);
    for (int i = 0; i < linked; ++i)
      if (!dynamic->CommandBars()->OnCommand(ChartFrameCommandBars::kLinkedCharts)) return nullptr;
    if (panel_out) *panel_out = panel;
    return dynamic;
  }
  static const std::string& CodeOf(const PaneletPtr& panel) {
    return dynamic_cast<qv2::AttachableObserver&>(*panel).code();
  }
  static bool HasCrosshair(CChartProFrame& chart) {
    return PointsDiffer(chart.Chart().GetCrosshairPoint(), kInvalidScreenPoint);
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

  // A code no chart can take leaves them all, their panels' codes too.
  dynamic->PickSymbol("../x");
  EXPECT_EQ(dynamic->GetSymbol(), "U11.SI");
  EXPECT_EQ(linked[1]->GetSymbol(), "U11.SI");
  EXPECT_EQ(CodeOf(panel), "U11.SI");
}

TEST_F(LinkedChartFramesTest, TheLayoutBringsBackTheDynamicChartWithItsLinkedChartsLinked) {
  PaneletPtr panel;
  qv2::CQvDynamicChartFrame* dynamic = OpenDynamicChart("D05.SI", 2, &panel);
  ASSERT_TRUE(dynamic);
  dynamic->PickSymbol("U11.SI");
  // The panels carry the code: the linked charts' captions and saved codes
  // follow.
  for (const PaneletPtr& p : container->panelets())
    EXPECT_TRUE(p->get_type() != qv2::kLinkedChartType || CodeOf(p) == "U11.SI")
        << p->get_pane_id();

  auto stored = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(stored, false);
    container->DoPropExchange(px, 0);
  }
  // The program started again: a new main window loads the layout.
  auto* again = new wxFrame(nullptr, wxID_ANY, "Charts again", wxPoint(60, 60), wxSize(900, 600));
  auto* restored = new Container();
  ASSERT_TRUE(restored->Create(again, wxID_ANY, wxDefaultPosition, wxSize(900, 600), 0));
  ASSERT_TRUE(restored->create_container());
  qv2::CQvDynamicChartFrame::SetLinkedChartContainer([restored] { return restored; });
  ASSERT_TRUE(gui::ShowAndWait(*again));
  {
    kit::MemoryPropExchange px(stored, true);
    restored->DoPropExchange(px, 0);
  }
  gui::Flush();
  PaneletPtr back;
  std::vector<PaneletPtr> linked_panels;
  for (const PaneletPtr& p : restored->panelets()) {
    if (p->get_type() == qv2::kDynamicChartType) back = p;
    if (p->get_type() == qv2::kLinkedChartType) linked_panels.push_back(p);
  }
  ASSERT_TRUE(back);
  ASSERT_EQ(linked_panels.size(), 2u);
  auto* chart = dynamic_cast<qv2::CQvDynamicChartFrame*>(back->get_wnd());
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->GetSymbol(), "U11.SI");
  const std::vector<qv2::CQvChartFrameBase*> linked = chart->LinkedCharts();
  ASSERT_EQ(linked.size(), 2u);
  for (std::size_t i = 0; i < linked.size(); ++i)
    EXPECT_EQ(linked[i], linked_panels[i]->get_wnd()) << i;

  // Linked as before: a pick in the dynamic chart reaches both, one
  // crosshair move in a linked chart all three.
  chart->PickSymbol("C6L.SI");
  for (const PaneletPtr& p : linked_panels) {
    EXPECT_EQ(CodeOf(p), "C6L.SI");
    // The loaded chart's period, handed on as its link event, titles the pane.
    EXPECT_EQ(p->get_caption(), "C6L.SI [1 Day]--Dynamic Charts (Linked)");
    EXPECT_EQ(dynamic_cast<CChartProFrame&>(*p->get_wnd()).GetSymbol(), "C6L.SI");
  }
  std::vector<CChartProFrame*> all{chart, linked[0], linked[1]};
  linked[0]->OnCrosshairMoved(qv::testing::kMonday + 0.5, 8.75);
  for (CChartProFrame* each : all) EXPECT_TRUE(HasCrosshair(*each));
  gui::SaveScreenshot(*again, "linked_charts_restored");

  // A linked chart whose window is made again is wired again.
  wxWindow* parent = linked_panels[1]->get_wnd()->GetParent();
  linked_panels[1]->destroy_window();
  gui::Flush();
  EXPECT_EQ(chart->LinkedCharts().size(), 1u);
  linked_panels[1]->show_window(parent, true);
  gui::Flush();
  auto* remade = dynamic_cast<qv2::CQvChartFrameBase*>(linked_panels[1]->get_wnd());
  ASSERT_TRUE(remade);
  EXPECT_EQ(chart->LinkedCharts().size(), 2u);
  remade->OnCrosshairMoved(qv::testing::kMonday + 1.5, 9.25);
  EXPECT_TRUE(HasCrosshair(*chart));
  chart->PickSymbol("D05.SI");
  EXPECT_EQ(remade->GetSymbol(), "D05.SI");

  qv2::CQvDynamicChartFrame::SetLinkedChartContainer([this] { return container; });
  restored->remove_all_panelets();
  again->Destroy();
  gui::Flush();
}

TEST_F(LinkedChartFramesTest, AStockFramesLinkedChartButtonsAddChartsThatShareOneCrosshair) {
  kit::ResourceBundle::SetCurrent(
      kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  RegisterFramePanels();
  PaneletPtr panel = PaneletFactoryImpl::instance().create_panelet(8, 0x202, -1);
  container->add_panelet(panel, kit::DockDirection::Left);
  ASSERT_TRUE(gui::ShowAndWait(*top));
  auto* frame = dynamic_cast<CInteractiveFrameWnd<CStockFrame>*>(panel->nested_container());
  ASSERT_TRUE(frame);
  // The button, twice, as the panelets bar sends it.
  const int button = InteractiveFrame::kFirstAddCommand + qv2::kLinkedChartType;
  ASSERT_TRUE(frame->IsAddPaneletEnabled(button));
  for (int i = 0; i < 2; ++i) {
    wxCommandEvent press(wxEVT_MENU, button);
    frame->ProcessWindowEvent(press);
  }
  gui::Flush();
  std::vector<qv2::CQvChartFrameBase*> charts;
  for (const PaneletPtr& p : frame->panelets()) {
    if (p->get_type() != qv2::kLinkedChartType) continue;
    auto* chart = dynamic_cast<qv2::CQvEmbeddedDynamicChartFrame*>(p->get_wnd());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Model().GetFeatures(), qv2::kLinkedChartFeatures);
    dynamic_cast<qv2::AttachableObserver&>(*p).attach_code("D05.SI");
    EXPECT_EQ(chart->GetSymbol(), "D05.SI");
    charts.push_back(chart);
  }
  ASSERT_EQ(charts.size(), 2u);
  // The frame is their owner: a move in one is shown in the other, also
  // once the other's window was made again.
  charts[0]->OnCrosshairMoved(qv::testing::kMonday + 0.5, 8.75);
  EXPECT_TRUE(HasCrosshair(*charts[1]));
  PaneletPtr second;
  for (const PaneletPtr& p : frame->panelets())
    if (p->get_wnd() == charts[1]) second = p;
  ASSERT_TRUE(second);
  wxWindow* parent = charts[1]->GetParent();
  second->destroy_window();
  second->show_window(parent, true);
  gui::Flush();
  auto* remade = dynamic_cast<qv2::CQvChartFrameBase*>(second->get_wnd());
  ASSERT_TRUE(remade);
  charts[0]->Chart().MoveCrosshairTo(std::nan(""), 0);
  ASSERT_FALSE(HasCrosshair(*charts[0]));
  remade->OnCrosshairMoved(qv::testing::kMonday + 1.5, 9.25);
  EXPECT_TRUE(HasCrosshair(*charts[0]));
  container->remove_all_panelets();
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  for (int type : {8, 14, 15, 16, 17, 19, 32}) factory.set_window_maker(type, {});
  kit::ResourceBundle::SetCurrent(nullptr);
}

}  // namespace
