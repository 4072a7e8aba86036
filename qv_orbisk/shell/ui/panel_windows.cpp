#include "qv_orbisk/shell/ui/panel_windows.h"

#include <memory>

#include "qv_orbisk/desktop/ui/browser_windows.h"
#include "qv_orbisk/listviews/market_ticker_list.h"
#include "qv_orbisk/listviews/navigator_tree.h"
#include "qv_orbisk/listviews/search_panels.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/scanner/ui/market_scanner_frame.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/trading/ui/trade_system_frame.h"
#include "qv_orbisk/widgets/ui/news_frame.h"

namespace {

constexpr int kNewsType = 9;
constexpr int kMarketTickerType = 29;

using CNewsPanel = CWndPanel<widget::CNewsListCtrlFrame>;
using CTradeSystemPanel = CWndPanel<trading::CTradeSystemFrame>;

}  // namespace

void RegisterPanelWindows() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(
      kNewsType, [](int type, int pane_id) { return std::make_shared<CNewsPanel>(type, pane_id); });
  factory.set_window_maker(kMarketTickerType, [](int type, int pane_id) {
    return std::make_shared<qv2::CMarketTickerPanel>(type, pane_id);
  });
  factory.set_window_maker(trading::CTradeSystemFrame::kPanelType, [](int type, int pane_id) {
    return std::make_shared<CTradeSystemPanel>(type, pane_id);
  });
  RegisterMarketScreenerPanel();
  qv2::RegisterSearchPanels();
  qv2::RegisterNavigatorPanel();
  // Pages of the program open in its browser frames, news stories among them.
  qv2::InstallBrowserFrames();
  // Built on the checked portal address with the id percent-encoded.
  widget::NewsOpener::instance().SetLinkBuilder(
      [](const widget::NewsLink& link) { return build_redirect_url(link.type, link.id, true); });
}
