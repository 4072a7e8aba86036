// The quote panels of one instrument that a user opens from an instrument's
// menu: time and sales (panel type 3), the trade summary matrix (4), the
// volume distribution chart (5), the trade summary chart (6), quote
// movements (11) and the market depth (12). Each is a report grid or a small
// chart in a window of its own, shown as a dockable panel that follows the
// instrument code linked to it.
#pragma once

#include <string>
#include <type_traits>

#include <wx/sizer.h>
#include <wx/window.h>

#include "kit/prop_exchange.h"
#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/ui/analytic_chart.h"
#include "qv_orbisk/widgets/ui/market_depth_list_ctrl.h"
#include "qv_orbisk/widgets/ui/quote_movement_list_ctrl.h"
#include "qv_orbisk/widgets/ui/time_sales_list_ctrl.h"
#include "qv_orbisk/widgets/ui/tsm_list_ctrl.h"

namespace qv2 {

// A report grid as the window of a code-linked panel: the grid fills the
// window, takes the panel's code and keeps its settings in the layout.
template <class Grid>
class GridPanelWindow : public wxWindow {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!wxWindow::Create(parent, id, pos, size, style)) return false;
    if (!grid_.Create(this, wxID_ANY)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_.GetControl(), 1, wxEXPAND);
    SetSizer(sizer);
    return true;
  }
  void show_code(const std::string& code) { grid_.attach_code(code); }
  void clear_code() { grid_.detach_code(); }
  void DoPropExchange(kit::PropExchange& px, int mode) { grid_.DoPropExchange(px, mode); }
  Grid& grid() { return grid_; }

 private:
  Grid grid_;
};

// A small chart as the window of a code-linked panel.
template <class Chart>
class ChartPanelWindow : public wxWindow {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!wxWindow::Create(parent, id, pos, size, style)) return false;
    chart_ = new Chart();
    if (!chart_->Create(this, wxID_ANY, wxDefaultPosition, size, 0)) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(chart_, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
  }
  void show_code(const std::string& code) { chart_->attach_code(code); }
  void clear_code() { chart_->detach_code(); }
  void DoPropExchange(kit::PropExchange& px, int mode) {
    if constexpr (std::is_base_of_v<SerializableUI, Chart>) chart_->DoPropExchange(px, mode);
  }
  Chart& chart() { return *chart_; }

 private:
  Chart* chart_ = nullptr;  // a child window
};

using TimeSalesPanelWindow = GridPanelWindow<widget::CTimeSalesListCtrl>;
using TradeMatrixPanelWindow = GridPanelWindow<widget::CTSMListCtrl>;

using QuoteMovementPanelWindow = GridPanelWindow<widget::CQuoteMovementListCtrl>;

// The market depth grid as a panel window: a click on a price or size opens
// the trading core's new-order dialog.
class MarketDepthPanelWindow : public GridPanelWindow<widget::CMarketDepthListCtrl> {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
};

inline constexpr int kTimeSalesPanelType = 3;
inline constexpr int kTradeMatrixPanelType = 4;
inline constexpr int kVolumeDistributionPanelType = 5;
inline constexpr int kTradeSummaryChartPanelType = 6;
inline constexpr int kQuoteMovementPanelType = 11;
inline constexpr int kMarketDepthPanelType = 12;

using VolumeDistributionPanelWindow = ChartPanelWindow<widget::CVolDistChart>;
// The matrix chart carries the legend button (picture 1250) whose tooltip
// explains the chart (feature 1).
using TradeSummaryChart = CLegendTooltipWnd<widget::CTSMChart, 1250, 1>;
using TradeSummaryChartPanelWindow = ChartPanelWindow<TradeSummaryChart>;

// Gives the program's panel factory the makers of the panels and the charts
// the volume-distribution settings.
void RegisterQuotePanels();

}  // namespace qv2
