// The chart's pop-outs on screen: the news list over a marker leads to the
// news frame on that item, the frame opens only web addresses of items and
// the portal's page otherwise, and the statistics pop-out lives in both
// modes and goes back to off when its frame is closed.
#include "qv_orbisk/chart/ui/chart_pop_outs.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/minifram.h>

#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/news_frame.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
using Items = std::vector<DataProvider::NewsItemPtr>;

DataProvider::NewsItemPtr News(std::string type, std::string title, std::string id,
                               std::string url) {
  return std::make_shared<ChartNewsItem>(
      ChartNewsItem{std::move(type), 1709600000, std::move(title), std::move(id), std::move(url)});
}

class NewsProvider : public qv::testing::SeriesProvider {
 public:
  NewsBuckets GetNews() override { return news; }
  NewsBuckets news;
};

CNewsFrameWnd* ShownNewsFrame() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* frame = dynamic_cast<CNewsFrameWnd*>(top); frame && frame->IsShown()) return frame;
  return nullptr;
}

class ChartPopOutsTest : public qv::testing::ChartWindowFixture {
 protected:
  void SetUp() override {
    saved_ = chart_window_extra_factories();
    savedViews_ = marker_pop_out_views();
    install_chart_pop_outs();
    ChartWindowFixture::SetUp();
    news = std::make_shared<NewsProvider>();
    news->fields = provider->fields;
    news->texts = provider->texts;
    std::vector<Items> bars(kBars);
    for (int i = 0; i < 7; ++i)
      bars[150].push_back(News("Company News", "Item " + std::to_string(i), "n" + std::to_string(i),
                               i == 1 ? "https://news.example.com/1" : ""));
    bars[196] = {News("Company News", "Late news with a title long enough to need room", "n9",
                      "javascript:alert(1)")};
    news->news = {{"Company News", bars}};
    window->SetDataProvider(news);
    top = new wxFrame(nullptr, wxID_ANY, "Chart", wxPoint(20, 20), wxSize(820, 440));
    ctrl = new ChartWindowCtrl(top, *window);
    top->SetClientSize(800, 400);
    top->Layout();
    ASSERT_TRUE(gui::ShowAndWait(*top));
  }
  void TearDown() override {
    if (CNewsFrameWnd* frame = ShownNewsFrame()) frame->Hide();
    top->Destroy();
    gui::Flush();
    ChartWindowFixture::TearDown();
    chart_window_extra_factories() = saved_;
    marker_pop_out_views() = savedViews_;
  }
  CMarkerPopOutWnd* PopOut() const {
    for (wxWindow* child : ctrl->GetChildren())
      if (auto* list = dynamic_cast<CMarkerPopOutWnd*>(child)) return list;
    return nullptr;
  }
  RectF Marker(std::size_t i) {
    window->RenderToImage();
    const auto& drawn = dynamic_cast<ChartNewsMarkers&>(window->NewsMarkers()).Drawn();
    return i < drawn.size() ? drawn[i].rect : RectF{};
  }

  ChartWindowExtraFactories saved_;
  MarkerPopOutFactory savedViews_;
  std::shared_ptr<NewsProvider> news;
  wxFrame* top = nullptr;
  ChartWindowCtrl* ctrl = nullptr;
};

TEST_F(ChartPopOutsTest, APointedMarkerListsItsNewsAndAClickedRowOpensTheNewsFrameOnIt) {
  window->ShowNews(true);
  const RectF r = Marker(0);
  ASSERT_GT(r.Width, 0);
  window->OnMouseMove(r.X + 1, r.Y + 1, 0);
  CMarkerPopOutWnd* list = PopOut();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->IsShown());
  ASSERT_EQ(list->Content().rows.size(), 5u);
  EXPECT_EQ(list->GetPosition(), wxPoint(static_cast<int>(r.X + 1), static_cast<int>(r.Y + 1)));
  EXPECT_EQ(list->GetSize().y, 5 * list->RowHeight());

  // The hovered row reads "- " and its title.
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition({5, list->RowHeight() + 2});
  list->GetEventHandler()->ProcessEvent(move);
  EXPECT_EQ(list->RowText(1), "- Item 1");
  EXPECT_EQ(list->RowText(0), "  Item 0");

  // The click on that row: the frame shows every headline and opens the item.
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition({5, list->RowHeight() + 2});
  list->GetEventHandler()->ProcessEvent(click);
  ASSERT_TRUE(gui::RunUntil([] { return ShownNewsFrame() != nullptr; }));
  CNewsFrameWnd* frame = ShownNewsFrame();
  EXPECT_EQ(frame->GetTitle(), "News - " + wxString::FromUTF8(news->GetText(DataProvider::kName)));
  ASSERT_TRUE(frame->Headlines());
  EXPECT_EQ(frame->Headlines()->Model().row_count(), 8u);
  EXPECT_EQ(frame->LastAddress(), "https://news.example.com/1");
  gui::SaveScreenshot(*frame, "chart_news_frame_test");

  // Closed, it only hides; the next item shows it again with the list refilled.
  frame->Close();
  gui::Flush();
  EXPECT_FALSE(frame->IsShown());
  const RectF late = Marker(1);
  window->OnMouseMove(late.X + 1, late.Y + 1, 0);
  ASSERT_TRUE(PopOut()->IsShown());
  // Near the right edge the list opens to the left of the pointer.
  EXPECT_LT(PopOut()->GetPosition().x, static_cast<int>(late.X));
  wxMouseEvent again(wxEVT_LEFT_DOWN);
  again.SetPosition({5, 2});
  PopOut()->GetEventHandler()->ProcessEvent(again);
  ASSERT_TRUE(gui::RunUntil([&] { return ShownNewsFrame() == frame; }));
  // A "javascript:" url never reaches the browser: the portal's page does.
  EXPECT_EQ(frame->LastAddress(), build_redirect_url(28, std::string("n9"), false));

  // Off the markers the list goes.
  window->OnMouseMove(300, 300, 0);
  EXPECT_FALSE(PopOut()->IsShown());
}

TEST_F(ChartPopOutsTest, TheNewsFrameOpensWebAddressesOnlyAndFocusesTheFirstEqualRow) {
  CNewsFrameWnd* frame = new CNewsFrameWnd(true);
  ASSERT_TRUE(frame->Create(top));
  const auto web = News("A", "web", "w1", "http://x.example/1");
  const auto none = News("A", "no url", "r2", "");
  const auto bare = News("A", "no url nor id", "", "");
  const auto file = News("B", "file", "r4", "file:///etc/passwd");
  const auto twin = News("A", "twin", "r5", "");
  frame->SetNews({web, none, bare, file, twin, News("A", "twin again", "r5", "")});
  frame->Show();
  // The page takes all the room below the headlines: no empty band between.
  ASSERT_TRUE(frame->Browser() && frame->Headlines());
  ASSERT_TRUE(gui::RunUntil([&] { return frame->Browser()->IsShownOnScreen(); }));
  const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
  const wxRect page = frame->Browser()->GetScreenRect();
  const wxRect list = frame->Headlines()->GetControl()->GetScreenRect();
  EXPECT_LE(page.y - list.GetBottom(), 12);
  EXPECT_GE(page.GetBottom(), client.GetBottom() - 6);
  const struct {
    DataProvider::NewsItemPtr item;
    std::string address;
  } cases[] = {
      {web, "http://x.example/1"},
      {none, build_redirect_url(28, std::string("r2"), false)},
      {bare, build_redirect_url(28, std::string(""), false)},
      {file, build_redirect_url(28, std::string("r4"), false)},
  };
  for (const auto& c : cases) {
    frame->SelectNews(*c.item);
    EXPECT_EQ(frame->LastAddress(), c.address) << c.item->title;
  }
  // Two items with the same source, id and url: the first row in data order.
  EXPECT_EQ(frame->Headlines()->FindNews(*twin), 4);
  // The same item twice focuses the same row and opens it again.
  frame->SelectNews(*twin);
  ASSERT_TRUE(gui::RunUntil([&] { return frame->Headlines()->GetFocusedRowIndex() == 4; }));
  frame->SelectNews(*twin);
  gui::Flush();
  EXPECT_EQ(frame->Headlines()->GetFocusedRowIndex(), 4);
  // An item not in the list opens nothing new.
  frame->SelectNews(*News("C", "unknown", "z", "http://y.example"));
  EXPECT_EQ(frame->LastAddress(), build_redirect_url(28, std::string("r5"), false));
  frame->Destroy();
  gui::Flush();
}

TEST_F(ChartPopOutsTest, TheStatisticsFollowThePointerOrFloatAndTheCloseBoxTurnsThemOff) {
  const RectF plot = main->GetPlotRect();
  window->OnMouseMove(plot.X + 100, plot.Y + 60, 0);
  window->RenderToImage();
  window->ShowStatistic(2);
  auto& statistics = dynamic_cast<CStatisticWndImpl&>(window->StatisticPopOut());
  ASSERT_TRUE(statistics.Window());
  EXPECT_EQ(statistics.Window()->GetParent(), ctrl);
  timers->Advance(std::chrono::milliseconds(800));
  ASSERT_FALSE(statistics.Rows().empty());
  EXPECT_EQ(statistics.Window()->GetPosition(),
            wxPoint(static_cast<int>(plot.X + 100) + 5, static_cast<int>(plot.Y + 60) + 5));

  // At the right edge it flips to the left of the pointer.
  window->OnMouseMove(795, plot.Y + 60, 0);
  window->RenderToImage();
  timers->Advance(std::chrono::milliseconds(800));
  EXPECT_EQ(statistics.Window()->GetPosition().x, 795 - statistics.Window()->GetSize().x);

  // "Statistic Info" replaces it by the floating frame; its close box is "off".
  window->ShowStatistic(1);
  gui::Flush();
  auto* floating = dynamic_cast<wxMiniFrame*>(statistics.Window());
  ASSERT_TRUE(floating);
  EXPECT_EQ(floating->GetTitle(), "Statistic");
  timers->Advance(std::chrono::milliseconds(800));
  EXPECT_GT(floating->GetClientSize().y, 0);
  floating->Close();
  gui::Flush();
  EXPECT_EQ(window->GetStatisticMode(), 0);
  EXPECT_FALSE(statistics.Window());
}

}  // namespace
