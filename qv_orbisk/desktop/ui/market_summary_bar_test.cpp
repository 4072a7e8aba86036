#include "qv_orbisk/desktop/ui/market_summary_bar.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <deque>

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

class MarketSummaryBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
    frame_ = new wxFrame(nullptr, wxID_ANY, "summary", wxDefaultPosition, wxSize(900, 80));
  }
  void TearDown() override {
    frame_->Destroy();
    gui::Flush();
    OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(MarketSummaryBarTest, TheBarShowsTheIndexAndTheMarketAndFollowsTheIndexOption) {
  auto* bar = new CMarketSummaryBar();
  ASSERT_TRUE(bar->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 20)));
  bar->attach_code(OptionManagerImpl::instance().GetIndexCode());
  EXPECT_EQ(bar->code(), "STI.SI");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).caption, "STI:");

  std::deque<Instrument> index(1);
  index[0].last_price = 3210.456;
  index[0].change = 32.1;
  index[0].prev_close = 3210;
  bar->on_records(index.begin(), index.end(), data_module::kNewRecords);
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).value_text, "3,210.46");
  EXPECT_DOUBLE_EQ(bar->label(CMarketSummaryBar::kPercent).change_value, 1.0);
  std::deque<data_module::MarketSummaryRecord> market(1);
  market[0].value = 4'500'000'000;
  market[0].volume = 123'456'789;
  bar->on_records(market.begin(), market.end(), data_module::kRecordUpdated);
  EXPECT_EQ(bar->label(CMarketSummaryBar::kValue).value_text, "4.5B");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kVolume).value_text, "123.5M");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kGainers).value_text, "0");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kGainers).text_color,
            static_cast<std::int32_t>(get_theme_color(kThemeColorPriceUp)));
  EXPECT_EQ(bar->label(CMarketSummaryBar::kLosers).text_color,
            static_cast<std::int32_t>(get_theme_color(kThemeColorPriceDown)));
  // A removal or a batch of two changes nothing.
  market[0].gainers = 5;
  bar->on_records(market.begin(), market.end(), data_module::kRecordDeleted);
  market.push_back(market[0]);
  bar->on_records(market.begin(), market.end(), data_module::kNewRecords);
  EXPECT_EQ(bar->label(CMarketSummaryBar::kGainers).value_text, "0");

  // The index option moves the bar.
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexKLCI);
  EXPECT_EQ(bar->code(), "0200I.MY");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).caption, "KLCI:");
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexJCI);
  EXPECT_EQ(bar->code(), "COMPOSITE.JK");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).caption, "JCI:");

  // Drawn, every label has room in its preferred width.
  EXPECT_GT(bar->PreferredWidth(), 200);
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  EXPECT_FALSE(gui::SaveScreenshot(*bar, "market_summary_bar").empty());
}

}  // namespace
}  // namespace qv2
