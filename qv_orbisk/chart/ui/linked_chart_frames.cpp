#include "qv_orbisk/chart/ui/linked_chart_frames.h"

#include <wx/toplevel.h>

#include "qv_orbisk/panels/panelet_factory.h"

namespace qv2 {

CQvChartFrameBase::CQvChartFrameBase(std::uint32_t features, bool dynamic)
    : links_(dynamic ? std::make_unique<DynamicChartLinks>(*this) : std::make_unique<ChartFrameLinks>(*this)) {
  SetFeatures(features);
}

// The links go before the window parts they call.
CQvChartFrameBase::~CQvChartFrameBase() { links_.reset(); }

void CQvChartFrameBase::SetSymbol(const std::string& code) { CChartProFrame::SetSymbol(code); }

bool CQvChartFrameBase::AcceptsCode(const std::string& code) const {
  return ChartFrameModel::is_studies_folder_code(code);
}

CQvIntradayChartFrame::CQvIntradayChartFrame()
    : CQvChartFrameBase(kIntradayChartFeatures, false) {}

CQvEmbeddedDynamicChartFrame::CQvEmbeddedDynamicChartFrame()
    : CQvChartFrameBase(kLinkedChartFeatures, false) {}

CQvDynamicChartFrame::CQvDynamicChartFrame() : CQvChartFrameBase(kDynamicChartFeatures, true) {
  DynamicLinks().set_linked_chart_maker([this](unsigned flags) { return MakeLinkedChart(flags); });
  DynamicLinks().set_advance_docking([] { return Panelet::advance_docking(); });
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
  // A chart opened after another floats a step below and right of it, so
  // that none hides the one before.
  kit::DockingPaneManager* manager = container->get_docking_pane_manager();
  wxWindow* floating = wxGetTopLevelParent(chart);
  if (manager && lastFloating_ && floating && manager->IsFloating(panel->get_pane_id())) {
    const wxPoint at = lastFloating_->GetScreenPosition() + wxPoint(30, 30);
    // The panel's own size: the floating window is sized only when laid out.
    const kit::PaneSize size = Panelet::scale_to_screen(panel->get_default_size());
    floating = manager->FloatPane(panel->get_pane_id(), {at.x, at.y, at.x + size.cx, at.y + size.cy});
  }
  lastFloating_ = floating;
  // Its crosshair moves come to this chart.
  chart->Links().SetCrosshairOwner(nullptr);
  lastLinked_ = panel;
  return &chart->Links();
}

}  // namespace qv2

namespace {

template <class Frame>
PaneletFactoryImpl::Maker maker_of() {
  // The factory's plan decides who may have them: the no-access panel stands
  // in for the others.
  return [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CChartProPanelOf<Frame>>(type, pane_id);
  };
}

}  // namespace

void RegisterLinkedChartPanels() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(qv2::kIntradayChartType, maker_of<qv2::CQvIntradayChartFrame>());
  factory.set_window_maker(qv2::kDynamicChartType, maker_of<qv2::CQvDynamicChartFrame>());
  factory.set_window_maker(qv2::kLinkedChartType, maker_of<qv2::CQvEmbeddedDynamicChartFrame>());
}
