/*
 * Gives the panelet factory one maker for each panel type whose window lives in this folder; the
 * type number passed here is the key to the maker.
 */
#include "qv_orbisk/listviews/stock_panels.h"

#include <memory>

#include "qv_orbisk/listviews/factsheet_frame.h"
#include "qv_orbisk/listviews/stock_summary_view.h"
#include "qv_orbisk/listviews/task_wnd.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"

namespace qv2 {
namespace {

// The lambda captures nothing and passes type and pane id on to the panel's constructor, so every
// call yields a new, shared panel.
template <class Panel>
PaneletFactoryImpl::Maker MakerOf() {
  return [](int type, int pane_id) { return std::make_shared<Panel>(type, pane_id); };
}

}  // namespace

void RegisterStockPanels(PaneletFactoryImpl& factory) {
  factory.set_window_maker(1, MakerOf<CHeightAdjustablePane<CStockSummaryQuickView>>());
  factory.set_window_maker(2, MakerOf<CHeightAdjustablePane<CStockSummaryShortLineView>>());
  factory.set_window_maker(13, MakerOf<CWndPanel<CFactsheetFrame>>());
  factory.set_window_maker(24, MakerOf<CWndPanel<WizardPane1>>());
  factory.set_window_maker(25, MakerOf<CWndPanel<WizardPane2>>());
}

}  // namespace qv2
