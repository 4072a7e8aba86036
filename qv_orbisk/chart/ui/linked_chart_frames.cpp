#include "qv_orbisk/chart/ui/linked_chart_frames.h"

#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/panelet_frames.h"

namespace qv2 {

CQvChartFrameBase::CQvChartFrameBase(std::uint32_t features, bool dynamic)
    : links_(dynamic ? std::make_unique<DynamicChartLinks>(*this) : std::make_unique<ChartFrameLinks>(*this)) {
  SetFeatures(features);
}

// The links go before the window parts they call.
CQvChartFrameBase::~CQvChartFrameBase() { links_.reset(); }

void CQvChartFrameBase::SetSymbol(const std::string& code) { CChartProFrame::SetSymbol(code); }

int CQvChartFrameBase::ToolBarsHeight() {
  ChartFrameCommandBars* bars = CommandBars();
  if (!bars) return 0;
  int height = 0;
  for (const std::vector<int>& row : bars->Bars().DockedRows()) {
    int tallest = 0;
    for (int id : row)
      if (wxAuiToolBar* bar = bars->Bars().GetToolBar(id))
        tallest = std::max(tallest, bar->GetBestSize().y);
    height += tallest;
  }
  return height;
}

bool CQvChartFrameBase::AcceptsCode(const std::string& code) const {
  return ChartFrameModel::is_studies_folder_code(code) && AcceptsSymbol(code);
}

CQvIntradayChartFrame::CQvIntradayChartFrame()
    : CQvChartFrameBase(kIntradayChartFeatures, false) {}

CQvEmbeddedDynamicChartFrame::CQvEmbeddedDynamicChartFrame()
    : CQvChartFrameBase(kLinkedChartFeatures, false) {}

CQvDynamicChartFrame::CQvDynamicChartFrame() : CQvChartFrameBase(kDynamicChartFeatures, true) {
  DynamicLinks().set_linked_chart_maker([this](unsigned flags) { return MakeLinkedChart(flags); });
  DynamicLinks().set_advance_docking([] { return Panelet::advance_docking(); });
  // The panel hands the codes on, panel to panel.
  DynamicLinks().set_relays_codes(false);
}

std::vector<CQvChartFrameBase*> CQvDynamicChartFrame::LinkedCharts() {
  std::vector<CQvChartFrameBase*> charts;
  DynamicLinks().for_each([&](LinkableObserver* observer) {
    if (auto* links = dynamic_cast<ChartFrameLinks*>(observer))
      if (auto* chart = dynamic_cast<CQvChartFrameBase*>(&links->slots())) charts.push_back(chart);
  });
  return charts;
}

namespace {
CQvDynamicChartFrame::ContainerGetter& linked_chart_container() {
  static CQvDynamicChartFrame::ContainerGetter getter;
  return getter;
}
}  // namespace

void CQvDynamicChartFrame::SetLinkedChartContainer(ContainerGetter getter) {
  linked_chart_container() = std::move(getter);
}

ChartFrameLinks* CQvDynamicChartFrame::MakeLinkedChart(unsigned flags) {
  PaneletContainer* container = linked_chart_container() ? linked_chart_container()() : nullptr;
  if (!container) return nullptr;
  PaneletPtr panel = PaneletFactoryImpl::instance().create_panelet(kLinkedChartType, flags, -1);
  if (!panel) return nullptr;
  container->add_panelet(panel, kit::DockDirection::Left);
  panel->toggle_docking();
  auto* chart = dynamic_cast<CQvChartFrameBase*>(panel->get_wnd());
  if (!chart) return nullptr;
  // Linked panel to panel, which wires the windows' links and hands the new
  // chart this chart's code; the layout keeps the link.
  if (panelLinker_) panelLinker_(panel);
  kit::DockingPaneManager* manager = container->get_docking_pane_manager();
  wxWindow* floating = wxGetTopLevelParent(chart);
  if (manager && floating && manager->IsFloating(panel->get_pane_id())) {
    // The panel's own size for the chart, its toolbars' rows above it: the
    // bars would otherwise take most of a small chart's height.
    kit::PaneSize size = panel->get_default_size();
    size.cy += chart->ToolBarsHeight();
    // A chart opened after another floats beside it, or below it where the
    // screen ends, so that none hides the one before.
    wxPoint at = floating->GetScreenPosition();
    if (lastFloating_) {
      const wxRect before = lastFloating_->GetScreenRect();
      const wxRect screen = wxGetClientDisplayRect();
      at = {before.GetRight() + 1, before.GetTop()};
      if (at.x + size.cx > screen.GetRight()) at = {before.GetLeft(), before.GetBottom() + 1};
      if (at.y + size.cy > screen.GetBottom()) at = before.GetTopLeft() + wxPoint(30, 30);
    }
    floating = manager->FloatPane(panel->get_pane_id(), {at.x, at.y, at.x + size.cx, at.y + size.cy});
  }
  lastFloating_ = floating;
  // Its crosshair moves come to this chart.
  chart->Links().SetCrosshairOwner(nullptr);
  lastLinked_ = panel;
  return &chart->Links();
}

void LinkedChartPanel::WireToDynamicChart() {
  if (dynamic_) dynamic_->Wire(*this);
}

void LinkedChartPanel::FollowStockFrame(Panelet& panel, CQvChartFrameBase& frame) {
  if (panel.get_type() != kLinkedChartType) return;
  if (auto* owner = dynamic_cast<GeneralStockFrame*>(panel.get_container()))
    frame.SetCrosshairOwner(owner);
}

CDynamicChartPanel::~CDynamicChartPanel() {
  for_each([](LinkableObserver* observer) {
    if (auto* linked = dynamic_cast<LinkedChartPanel*>(observer)) linked->dynamic_ = nullptr;
  });
}

void CDynamicChartPanel::Wire(LinkedChartPanel& linked) {
  linked.dynamic_ = this;
  CQvDynamicChartFrame* frame = window();
  CQvChartFrameBase* chart = linked.ChartFrame();
  if (!frame || !chart) return;
  // Its crosshair moves come to this chart, which moves them all.
  frame->DynamicLinks().attach(static_cast<LinkableObserver*>(&chart->Links()));
}

void CDynamicChartPanel::on_window_created(CQvDynamicChartFrame& frame) {
  CChartProPanelOf<CQvDynamicChartFrame>::on_window_created(frame);
  frame.SetPanelLinker([this](const PaneletPtr& panel) {
    if (auto* observer = dynamic_cast<LinkableObserver*>(panel.get()))
      static_cast<AttachEventSource&>(*this).attach(observer);
  });
  for_each([this](LinkableObserver* observer) {
    if (auto* linked = dynamic_cast<LinkedChartPanel*>(observer)) Wire(*linked);
  });
}

void CDynamicChartPanel::on_attached(LinkableObserver* observer) {
  // The new panel shows this chart's code at once.
  CChartProPanelOf<CQvDynamicChartFrame>::on_attached(observer);
  if (auto* linked = dynamic_cast<LinkedChartPanel*>(observer)) Wire(*linked);
}

void CDynamicChartPanel::on_detached(LinkableObserver* observer) {
  CChartProPanelOf<CQvDynamicChartFrame>::on_detached(observer);
  auto* linked = dynamic_cast<LinkedChartPanel*>(observer);
  if (!linked || linked->dynamic_ != this) return;
  linked->dynamic_ = nullptr;
  CQvDynamicChartFrame* frame = window();
  CQvChartFrameBase* chart = linked->ChartFrame();
  if (frame && chart) frame->DynamicLinks().detach(static_cast<LinkableObserver*>(&chart->Links()));
}

}  // namespace qv2

namespace {

template <class Panel>
PaneletFactoryImpl::Maker maker_of() {
  // The factory's plan decides who may have them: the no-access panel stands
  // in for the others.
  return [](int type, int pane_id) -> PaneletPtr { return std::make_shared<Panel>(type, pane_id); };
}

}  // namespace

void RegisterLinkedChartPanels() {
  using namespace qv2;
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(kIntradayChartType,
                           maker_of<CLinkedChartPanelOf<CQvIntradayChartFrame>>());
  factory.set_window_maker(kDynamicChartType, maker_of<CDynamicChartPanel>());
  factory.set_window_maker(kLinkedChartType,
                           maker_of<CLinkedChartPanelOf<CQvEmbeddedDynamicChartFrame>>());
}
