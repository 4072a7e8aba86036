#include "qv_orbisk/shell/ui/panel_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "qv_orbisk/listviews/market_ticker_list.h"
#include "qv_orbisk/listviews/stock_caption.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/widgets/news_list.h"

namespace {

TEST(PanelWindows, NewsTickerCaptionStockListingsAndTradingPanesAreRealWindows) {
  RegisterPanelWindows();
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  for (int type : {9, 29, 0, 34, 35}) EXPECT_TRUE(factory.has_window_maker(type)) << type;
  PaneletPtr ticker = factory.create_panelet(29, 0, -1);
  EXPECT_NE(std::dynamic_pointer_cast<qv2::CMarketTickerPanel>(ticker), nullptr);
  PaneletPtr caption = factory.create_panelet(0, 0, -1);
  EXPECT_NE(std::dynamic_pointer_cast<qv2::CStockCaptionPanel>(caption), nullptr);
  for (int type : {9, 29, 0, 34, 35}) factory.set_window_maker(type, {});
}

TEST(PanelWindows, NewsLinksGoToTheDefaultPortalWhenTheStoredSiteIsNotAWebAddress) {
  RegisterPanelWindows();
  const std::string saved = default_site_url();
  set_default_site_url("https://default.test");
  {
    qv::testing::MemorySettings settings;
    settings.set_site("ftp://portal.test");
    EXPECT_EQ(widget::NewsOpener::instance().Address({30, "N 1&x"}),
              "https://default.test/home/redirect.html?&type=qv_news_by_id&id=N%201%26x"
              "&platform=orbisk");
    settings.set_site("https://portal.test");
    EXPECT_EQ(widget::NewsOpener::instance().Address({353, "S1"}),
              "https://portal.test/home/redirect.html?&type=sgx_annoucement_by_id&id=S1"
              "&platform=orbisk");
  }
  set_default_site_url(saved);
  widget::NewsOpener::instance().SetLinkBuilder({});
  for (int type : {9, 29, 0, 34}) PaneletFactoryImpl::instance().set_window_maker(type, {});
}

}  // namespace
