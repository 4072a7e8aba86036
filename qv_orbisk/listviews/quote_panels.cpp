#include "qv_orbisk/listviews/quote_panels.h"

#include <memory>

#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/trading/trade_system_manager.h"

namespace qv2 {

bool MarketDepthPanelWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                    const wxSize& size, long style) {
  if (!GridPanelWindow::Create(parent, id, pos, size, style)) return false;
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
  factory.set_window_maker(kQuoteMovementPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<QuoteMovementPanelWindow>>(type, pane_id);
  });
  factory.set_window_maker(kMarketDepthPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<MarketDepthPanelWindow>>(type, pane_id);
  });
}

}  // namespace qv2
