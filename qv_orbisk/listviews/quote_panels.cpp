/*
 * Makes the six quote panels available to the panel factory and connects them to the rest of the
 * program. RegisterQuotePanels must run before such a panel is created: it hands over one maker
 * for each panel type and gives the charts their source of volume settings. The depth panel also
 * sends orders from its grid to the trading core.
 */
#include "qv_orbisk/listviews/quote_panels.h"

#include <memory>

#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/portfolio/volume_distribute.h"
#include "qv_orbisk/widgets/ui/pie_chart_ctrl.h"
#include "qv_orbisk/trading/trade_system_manager.h"

namespace qv2 {
namespace {

// The charts read the program's volume-distribution settings.
class ManagerVolumeSettings : public widget::VolumeSettingsSource {
 public:
  // Keeps no copy: each call asks the manager again, so a chart gets the current thresholds.
  std::vector<double> Thresholds(const std::string& code) const override {
    return CVolumeDistributeManager::instance().GetItemsForCurrency(code);
  }
  std::uint32_t HalfColor(int half) const override { return get_volume_color(half); }
  std::uint32_t BandColor(int band) const override { return get_trade_summary_color(band); }
  void Attach(CColorPickerListener* listener) override {
    CVolumeDistributeManager::instance().attach(listener);
  }
  void Detach(CColorPickerListener* listener) override {
    CVolumeDistributeManager::instance().detach(listener);
  }
};

}  // namespace

bool MarketDepthPanelWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                    const wxSize& size, long style) {
  // The base comes first, since it creates the grid that receives the sink.
  if (!GridPanelWindow::Create(parent, id, pos, size, style)) return false;
  // The sink captures nothing, so it does not depend on this window's lifetime.
  grid().SetOrderSink([](const std::string& code, const std::string& side, double price,
                         double quantity) {
    trading::CTradeSystemManager::instance().ShowNewOrderDialog(code, side, price, quantity, 1);
  });
  return true;
}

void RegisterQuotePanels() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(kTimeSalesPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<TimeSalesPanelWindow>>(type, pane_id);
  });
  factory.set_window_maker(kTradeMatrixPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<TradeMatrixPanelWindow>>(type, pane_id);
  });
  // Static because only its address is handed over: the object has to outlive this call.
  static ManagerVolumeSettings settings;
  widget::SetVolumeSettingsSource(&settings);
  RegisterPieChartXmlHandler();
  factory.set_window_maker(kVolumeDistributionPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<VolumeDistributionPanelWindow>>(type, pane_id);
  });
  factory.set_window_maker(kTradeSummaryChartPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<TradeSummaryChartPanelWindow>>(type, pane_id);
  });
  factory.set_window_maker(kQuoteMovementPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<QuoteMovementPanelWindow>>(type, pane_id);
  });
  // Must name MarketDepthPanelWindow itself; the Create of its GridPanelWindow base sets no order
  // sink.
  factory.set_window_maker(kMarketDepthPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<MarketDepthPanelWindow>>(type, pane_id);
  });
}

}  // namespace qv2
