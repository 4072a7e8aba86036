/*
 * Drives a real news frame in a shown window, with the market clock fixed and the browser and link
 * builder replaced. Records go in through the list's on_records, and Deliver waits until the grid
 * has caught up with the model before a test counts rows. The commands arrive as menu calls, tool
 * events or text changes, and the results are read from the bars, the model and the saved
 * settings. The replaced functions and the resource bundle are global, so TearDown puts back the
 * functions and clears the bundle.
 */
#include "qv_orbisk/widgets/ui/news_frame.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "kit/memory_prop_exchange.h"
#include "kit/shell_open.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "kit/wx/resource_bundle.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;
using Record = data_module::NewsRecord;

Record Item(const std::string& id, const std::string& source, const std::string& headline,
            std::int64_t time, const std::string& key = "ANN") {
  Record r;
  r.type = key;
  r.time = time;
  r.headline = headline;
  r.identity = id;
  r.related_names = "DBS Group, Keppel";
  r.name = source;
  return r;
}

constexpr std::int64_t kNow = 1'765'000'000;

// A frame in a shown top-level window, the browser replaced by a double
// that keeps the addresses it was handed.
class NewsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before MakeFrame, because Create reads the button labels from the current
    // bundle.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    top_ = new wxFrame(nullptr, wxID_ANY, "News", wxDefaultPosition, wxSize(900, 360));
    frame_ = MakeFrame(top_);
    ASSERT_NE(frame_, nullptr);
    // The previous function is kept so that TearDown can restore it. Returning true reports the
    // address as opened.
    old_open_ = kit::SetShellOpenFunction([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    // A fixed address pattern lets a test check the link's type and id as plain text.
    old_builder_ = NewsOpener::instance().SetLinkBuilder([](const NewsLink& link) {
      return "https://portal.example/home/redirect.html?&type=" + std::to_string(link.type) +
             "&id=" + link.id + "&platform=orbisk";
    });
    ASSERT_TRUE(gui::ShowAndWait(*top_));
  }
  void TearDown() override {
    kit::SetShellOpenFunction(old_open_);
    NewsOpener::instance().SetLinkBuilder(old_builder_);
    // Destroying a top-level window only queues its deletion; the flush gives the queue its turn
    // while the bundle is still set.
    top_->Destroy();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  // On success the parent window owns the frame. On failure nothing was handed over, so it is
  // deleted here and null is returned.
  static CNewsListCtrlFrame* MakeFrame(wxWindow* parent) {
    auto* frame = new CNewsListCtrlFrame();
    if (!frame->Create(parent, wxID_ANY, wxDefaultPosition, wxSize(880, 320), 0)) {
      delete frame;
      return nullptr;
    }
    frame->GetList().SetMarketClock([] { return kNow; });
    return frame;
  }

  // Waits for two things: no queued changes, and as many records in the control as rows in the
  // model. An empty delivery adds no items and serves to wait for a rebuild already under way.
  void Deliver(CNewsListCtrlFrame& frame, const std::deque<Record>& records,
               int kind = data_module::kNewRecords) {
    frame.GetList().on_records(records.begin(), records.end(), kind);
    ASSERT_TRUE(gui::RunUntil([&] {
      return frame.GetList().GetQueuedChangeCount() == 0 &&
             frame.GetList().GetControl()->GetRecordCount() ==
                 static_cast<int>(frame.GetList().GetModel().row_count());
    }));
  }

  // Times in the home market's time, as the news group reads them.
  std::deque<Record> Headlines() const {
    // Item times run 28800 seconds, or eight hours, ahead of kNow. Against that time N2 is 299
    // seconds old and N3 exactly 300, one on each side of the five-minute limit, while N5 lies 60
    // seconds ahead. N4's source has no button.
    const std::int64_t now = kNow + 28800;
    return {Item("N1", "SGXNet", "DBS posts record profit", now - 4000, "SGX"),
            Item("N2", "Business Times", "Keppel loss narrows", now - 299),
            Item("N3", "Straits Times", "STI closes flat", now - 300),
            Item("N4", "Bursa Link", "Hidden from the start", now),
            Item("N5", "Quorvex Express", "Analysts see PROFIT taking", now + 60, "BTO_S")};
  }

  wxFrame* top_ = nullptr;
  CNewsListCtrlFrame* frame_ = nullptr;
  std::vector<std::string> opened_;
  kit::ShellOpenFunction old_open_;
  NewsOpener::LinkBuilder old_builder_;
};

TEST_F(NewsFrameTest, StartsWithEverySourceCheckedAutoScrollOnNoFilterAndHiddenBars) {
  const std::vector<std::string> labels{"ACN Newswire",   "Business Times Breaking News",
                                        "Business Times", "Straits Times",
                                        "Quorvex Express", "Trading Central",
                                        "SGXNet"};
  // The expected order is the button order, which also fixes the ids and saved keys.
  EXPECT_EQ(frame_->GetSourceLabels(), labels);
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_TRUE(frame_->IsSourceChecked(i));
  EXPECT_TRUE(frame_->IsAutoScroll());
  EXPECT_EQ(frame_->GetFilterText(), "");
  EXPECT_FALSE(frame_->AreToolbarsShown());
  EXPECT_EQ(CNewsListCtrlFrame::SourceKey(0), "CheckStatus");
  EXPECT_EQ(CNewsListCtrlFrame::SourceKey(1), "heckStatus");
  // Six characters, "CheckS", are dropped.
  EXPECT_EQ(CNewsListCtrlFrame::SourceKey(6), "tatus");
  // The column exists but starts hidden.
  const ReportColumn* related = frame_->GetList().GetColumn(NewsList::kRelated);
  ASSERT_NE(related, nullptr);
  EXPECT_FALSE(related->visible);
}

TEST_F(NewsFrameTest, TheRightClickMenuShowsTheBarsAndTheyDriveTheList) {
  Deliver(*frame_, Headlines());
  EXPECT_EQ(frame_->GetList().GetModel().row_count(), 4u);  // Bursa Link kept back
  std::unique_ptr<wxMenu> menu = frame_->MakeToolbarMenu();
  ASSERT_NE(menu->FindItem(CNewsListCtrlFrame::kShowToolbars), nullptr);
  EXPECT_EQ(menu->GetLabelText(CNewsListCtrlFrame::kShowToolbars), "Show ToolBars");
  EXPECT_FALSE(menu->IsChecked(CNewsListCtrlFrame::kShowToolbars));
  frame_->OnToolbarMenuCommand(CNewsListCtrlFrame::kShowToolbars);
  EXPECT_TRUE(frame_->AreToolbarsShown());
  // The check mark is set when a menu is made, so a new menu is needed to see the change.
  EXPECT_TRUE(frame_->MakeToolbarMenu()->IsChecked(CNewsListCtrlFrame::kShowToolbars));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "news_toolbars").empty());

  // A source unchecked by its button; its items leave the grid.
  wxAuiToolBar* bar = frame_->GetCommandBars()->GetToolBar(CNewsListCtrlFrame::kStandardBar);
  ASSERT_NE(bar, nullptr);
  // 3237 is 3231 + 6, the button of SGXNet.
  EXPECT_TRUE(bar->GetToolToggled(3237));
  // The event is built by hand and climbs from the bar to the frame's handler as a command event.
  // No mouse click has flipped the tool, so its new state below comes from the frame.
  wxCommandEvent click(wxEVT_TOOL, 3237);
  click.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(click);
  EXPECT_FALSE(frame_->IsSourceChecked(6));
  EXPECT_FALSE(bar->GetToolToggled(3237));
  Deliver(*frame_, {});
  // N1, the one SGXNet item, has left the four rows.
  EXPECT_EQ(frame_->GetList().GetModel().row_count(), 3u);
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "news_source_toggled").empty());

  // A filter typed into the box.
  ASSERT_NE(frame_->GetFilterBox(), nullptr);
  // SetValue sends a text event, so OnFilter runs as it does for typing.
  frame_->GetFilterBox()->SetValue("profit;LOSS");
  Deliver(*frame_, {});
  // Either word is enough and case does not count: N2 matches "loss" and N5 "PROFIT". N1 would
  // match too, but its source is unchecked.
  ASSERT_EQ(frame_->GetList().GetModel().row_count(), 2u);
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "news_filter_typed").empty());

  // A double click on the first row opens the item that row shows.
  const int top_record = frame_->GetList().GetWindowBackend().RecordOfRow(0);
  frame_->GetList().OnReportDblClick(top_record, NewsList::kHeadline);
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "news_item_opened").empty());
  ASSERT_EQ(opened_.size(), 1u);
  // N5 has the latest time and so stands in the first row.
  EXPECT_EQ(opened_[0], "https://portal.example/home/redirect.html?&type=27&id=N5&platform=orbisk");
}

TEST_F(NewsFrameTest, NewItemsAreTintedForFiveMinutesByTheMarketClock) {
  Deliver(*frame_, Headlines());
  const ThemeColor tint = get_theme_color(16);
  const struct {
    const char* id;
    bool tinted;
  } cases[] = {{"N5", true}, {"N2", true}, {"N3", false}, {"N1", false}};
  const auto& rows = frame_->GetList().GetModel().rows();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Rows are found by identity, not by delivery order. The row must be taken by reference, since
    // its index is worked out from its address in the vector.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
      return frame_->GetList().News().RecordOfRow(static_cast<int>(&row - rows.data()))->identity ==
             c.id;
    });
    ASSERT_NE(found, rows.end());
    ReportItemMetrics metrics;
    frame_->GetList().NotifyItemMetrics(static_cast<int>(found - rows.begin()), NewsList::kHeadline,
                                        -1, metrics);
    EXPECT_EQ(metrics.has_background, c.tinted);
    if (c.tinted) {
      EXPECT_EQ(metrics.background, tint);
    }
  }
  ReportItemMetrics outside;
  // Index 99 is beyond the four rows, so the metrics must stay untouched.
  frame_->GetList().NotifyItemMetrics(99, 0, -1, outside);
  EXPECT_FALSE(outside.has_background);
}

TEST_F(NewsFrameTest, SourcesFilterAndAutoScrollSurviveARestart) {
  // 3233 - 3231 gives index 2, whose saved key is "eckStatus".
  frame_->OnSourceButton(3233);  // Business Times
  frame_->OnAutoScroll();
  frame_->GetFilterBox()->SetValue("profit");
  auto node = std::make_shared<kit::PropNode>();
  {
    // The second argument selects the direction: false stores into the node, true loads from it.
    kit::MemoryPropExchange store(node, false);
    frame_->DoPropExchange(store, 0);
  }
  {
    kit::MemoryPropExchange check(node, true);
    auto section = check.GetSection(CNewsListCtrlFrame::kSection);
    // Each flag starts as the opposite of the expected value and has true as its default, so a
    // missing or renamed key fails the test.
    bool business_times = true;
    section->Exchange("eckStatus", business_times, true);
    EXPECT_FALSE(business_times);
    bool auto_scroll = true;
    section->Exchange("AutoScrool", auto_scroll, true);
    EXPECT_FALSE(auto_scroll);
    std::string mark;
    section->Exchange("Mark", mark);
    EXPECT_EQ(mark, "profit");
  }
  // A second frame under the same window plays the restarted program; it shares only the stored
  // node with the first.
  CNewsListCtrlFrame* restarted = MakeFrame(top_);
  ASSERT_NE(restarted, nullptr);
  {
    kit::MemoryPropExchange load(node, true);
    restarted->DoPropExchange(load, 0);
  }
  EXPECT_FALSE(restarted->IsSourceChecked(2));
  EXPECT_TRUE(restarted->IsSourceChecked(3));
  EXPECT_FALSE(restarted->IsAutoScroll());
  EXPECT_EQ(restarted->GetFilterBox()->GetValue(), "profit");
  Deliver(*restarted, Headlines());
  // Only N5 and N1 contain "profit" and come from checked sources. N2 fails on both counts, N3 on
  // the filter, and N4's source is not shown.
  ASSERT_EQ(restarted->GetList().GetModel().row_count(), 2u);
  EXPECT_EQ(restarted->GetList().News().RecordOfRow(0)->identity, "N5");
  EXPECT_EQ(restarted->GetList().News().RecordOfRow(1)->identity, "N1");
  EXPECT_FALSE(restarted->GetList().News().IsSourceShown("Business Times"));
  EXPECT_FALSE(restarted->GetList().News().IsSourceShown("Bursa Link"));
  restarted->Destroy();
}

}  // namespace
}  // namespace widget
