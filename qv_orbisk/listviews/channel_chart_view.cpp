/*
 * Keeps a chart window and its chart channel in step. Installing the panes makes the chart panel
 * and hooks a listener to its frame; attaching a channel queues a template load under the
 * channel's code; the destructor writes the chart's state back under the same code. The shared
 * state on that path is pending_template_: once DoPropExchange has exchanged a chart it is empty,
 * and the queued handler then loads nothing. Templates, chart commands and state exchange reach
 * the chart through GetChartFrame and do nothing when it gives null.
 */
#include "qv_orbisk/listviews/channel_chart_view.h"

#include <exception>

#include <wx/aui/aui.h>
#include <wx/menu.h>

#include "kit/prop_exchange.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/listviews/listviews_log.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {
namespace {

// The chart templates of the view: kind "ChartChannelView", no sub-folder.
struct ChartTemplates {
  // Runs after both members are built. The list has to stay declared before the helper, which
  // takes its address.
  ChartTemplates() { helper.Enumerate(); }
  TemplateList list{qv::channels::kChartTemplateKind};
  CTemplateGroupHelper helper{&list, "", get_template_extension()};
};

// Null both for a frame without a channel and for a channel of another kind, so callers need one
// test.
std::shared_ptr<qv::channels::ChartChannel> ChartChannelOf(const CChannelFrame& frame) {
  return std::dynamic_pointer_cast<qv::channels::ChartChannel>(frame.GetChannel());
}

}  // namespace

void ChartViewSerilizer::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  frame_.ExchangeFrameState(px, 0);
}

// Hears the chart frame for its view; leaves the frame's list when the last
// holder lets it go.
class CChannelChartView::CounterSelectionListener : public ChartProFrameListener {
 public:
  // Holds a plain reference, so the view has to let go of the listener before it is gone itself.
  explicit CounterSelectionListener(CChannelChartView& view) : view_(view) {}
  void OnSymbolChanged(std::string code) override { view_.OnChartSymbolChanged(code); }
  void OnSymbolSelected(std::string code) override { view_.OnChartSymbolSelected(code); }

 private:
  CChannelChartView& view_;
};

CChannelChartView::CChannelChartView(kit::MdiTabHost& host) : CChannelFrame(host) {
  // The handler captures this; the destructor puts an empty handler in its place so that a late
  // message cannot call into a dead view.
  messages().On(kLoadPendingTemplateMessage, [this](std::uintptr_t, std::intptr_t) {
    OnLoadPendingTemplate();
    return 0;
  });
}

CChannelChartView::~CChannelChartView() {
  messages().On(kLoadPendingTemplateMessage, {});
  // The chart panel's window still stands: the channel keeps the chart.
  // (The frame then stops listening to the channel.)
  if (auto chart = ChartChannelOf(*this)) SaveChartTemplate(chart->code());
  listener_.reset();
}

ChartFrameAccess* CChannelChartView::GetChartFrame() {
  if (panelets().empty()) return nullptr;
  // Looks at the front panel alone: a chart panel further back does not count.
  const PaneletPtr& first = panelets().front();
  if (!first || first->get_type() != ChartFrameAccess::kChartPanelType) return nullptr;
  // A panel of the right type whose window is no chart frame also gives null, through the failed
  // cast.
  return dynamic_cast<ChartFrameAccess*>(first->get_wnd());
}

bool CChannelChartView::post_install_panes() {
  // The docked chart fills the window; floated and docked again it fills it
  // again.
  pane_manager().HideClient(true);
  PaneletFactory* factory = panelet_factory();
  if (factory) {
    // A failure to make the panel is logged and the window still opens, just without a chart.
    try {
      if (PaneletPtr chart =
              factory->create_panelet(ChartFrameAccess::kChartPanelType, kChartPanelFlags, -1))
        add_panelet(chart, kit::DockDirection::Bottom);
    } catch (const std::exception& e) {
      log_listviews_warning(std::string("The chart panel was not made: ") + e.what());
    }
  }
  // The old listener goes before a new one is attached, so a repeated run does not leave two
  // hearing the chart.
  listener_.reset();
  if (ChartFrameAccess* frame = GetChartFrame()) {
    listener_ = std::make_shared<CounterSelectionListener>(*this);
    // The frame's list gets a bare pointer; listener_ is what keeps the object alive.
    frame->GetFrameListeners().attach(listener_.get());
  }
  pane_manager().GetAuiManager().Update();
  return true;
}

void CChannelChartView::attach(const std::string& code) {
  CChannelFrame::attach(code);
  // The channel's code doubles as the template's name, for loading here and for saving in the
  // destructor.
  pending_template_ = code;
  // After the code that opens the window, a layout restore included, which
  // may cancel it.
  messages().PostMessage(kLoadPendingTemplateMessage, 0, 0);
}

void CChannelChartView::OnLoadPendingTemplate() {
  // Empty here means a state exchange cancelled the load between the post and this call.
  if (!pending_template_.empty()) LoadChartTemplate(pending_template_);
  pending_template_.clear();
}

void CChannelChartView::LoadChartTemplate(const std::string& name) {
  ChartFrameAccess* frame = GetChartFrame();
  if (!frame) return;
  ChartTemplates templates;
  auto item = templates.list.Find(name);
  // A channel that was not closed before has no template yet: the chart keeps its initial state
  // and nothing is logged.
  if (item == templates.list.items.end() || !*item) return;
  ChartViewSerilizer state(*frame);
  if (!(*item)->Load(&state))
    log_listviews_warning("The chart template \"" + name + "\" did not load");
}

void CChannelChartView::SaveChartTemplate(const std::string& name) {
  ChartFrameAccess* frame = GetChartFrame();
  if (!frame) return;
  ChartTemplates templates;
  ChartViewSerilizer state(*frame);
  if (!templates.helper.SaveAs(&state, name))
    log_listviews_warning("The chart template \"" + name + "\" was not saved");
}

void CChannelChartView::OnChartSymbolChanged(const std::string& code) {
  if (auto chart = ChartChannelOf(*this)) chart->save_chart(code);
}

void CChannelChartView::OnChartSymbolSelected(const std::string& code) {
  const int market = qv::market_of_instrument(code);
  // The refusal concerns the linked windows alone; the chart has already changed its symbol.
  if (!UserPrivileges::instance().CanAccessMarket(market)) return;
  qv::channels::CChannelManager::instance().attach_code(code);
}

void CChannelChartView::BuildSystemMenu(wxMenu& menu) {
  menu.Append(kSaveImage, "&Save Image");
  menu.Append(kPrintImage, "&Print Image");
  menu.AppendSeparator();
  menu.Append(kDockUndock, "&Dock/Undock Chart");
  menu.AppendSeparator();
  CChannelFrame::BuildSystemMenu(menu);
}

void CChannelChartView::OnSystemCommand(int command) {
  switch (command) {
    case kPrintImage:
      if (ChartFrameAccess* frame = GetChartFrame())
        frame->PostFrameCommand(ChartFrameAccess::kPrintCommand);
      return;
    case kSaveImage:
      if (ChartFrameAccess* frame = GetChartFrame())
        frame->PostFrameCommand(ChartFrameAccess::kSaveImageCommand);
      return;
    case kDockUndock:
      // Tests the panel's type and not its window, as docking needs the panel only.
      if (!panelets().empty() &&
          panelets().front()->get_type() == ChartFrameAccess::kChartPanelType)
        panelets().front()->toggle_docking();
      return;
    default:
      CChannelFrame::OnSystemCommand(command);
  }
}

bool CChannelChartView::OnCommand(int id) {
  if (id == kPrintImage) {
    OnSystemCommand(id);
    return true;
  }
  return CChannelFrame::OnCommand(id);
}

void CChannelChartView::DoPropExchange(kit::PropExchange& px, int mode) {
  CChannelFrame::DoPropExchange(px, mode);
  if (ChartFrameAccess* frame = GetChartFrame()) {
    frame->ExchangeFrameState(*px.GetSection("Chart"), mode);
    // A chart restored from a layout is not overwritten by the template.
    pending_template_.clear();
  }
  // Exchanged with or without a chart, so a window that has no chart panel still keeps its docking
  // layout.
  auto layout = px.GetSection("PaneLayout");
  if (px.IsLoading())
    pane_manager().LoadLayout(*layout);  // changes nothing when it does not fit
  else
    pane_manager().SaveLayout(*layout);
}

}  // namespace qv2
