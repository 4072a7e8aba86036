#include "qv_orbisk/listviews/quote_panels.h"

#include <memory>

#include "qv_orbisk/panels/panelet_factory.h"

namespace qv2 {

void RegisterQuotePanels() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(kTimeSalesPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<TimeSalesPanelWindow>>(type, pane_id);
  });
  factory.set_window_maker(kTradeMatrixPanelType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<TradeMatrixPanelWindow>>(type, pane_id);
  });
}

}  // namespace qv2
