/*
 * Tests the summary views in a frame that is never shown. Records go straight into on_records in
 * place of a live subscription, and layouts run through Render on an off-screen image, which is
 * also what updates the needed height. Results are read from the labels, the reported heights and
 * the line mode; the line mode is also carried from one view to another through an in-memory
 * property node.
 */
#include "qv_orbisk/listviews/stock_summary_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <deque>
#include <memory>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/canvas.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

Instrument Record() {
  Instrument r;
  r.code = "D05.SI";
  r.last_price = 31.25;
  r.change = 0.35;
  r.volume = 1234567;
  // A zero bid price with a size is the special case here: it is expected to read "MO (500)" and
  // not as a price of zero.
  r.bid_price = 0;
  r.bid_size = 500;
  r.ask_price = 31.3;
  r.ask_size = 1200;
  r.pe = 11.5;
  r.price_to_nav = 1.75;
  return r;
}

class SummaryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "summary", wxPoint(20, 20), wxSize(900, 160));
  }
  void TearDown() override {
    // Destroys the views too, as they are the frame's children; Make therefore hands out plain
    // pointers that no test deletes.
    frame_->Destroy();
    gui::Flush();
  }

  template <class View>
  View* Make() {
    auto* view = new View();
    EXPECT_TRUE(view->Create(frame_, wxID_ANY, wxPoint(0, 0), wxSize(800, 60), 0));
    return view;
  }
  // A single record, as the data cache delivers it.
  static void Deliver(CStockSummaryViewBase& view, const Instrument& record, int kind = 0) {
    // The deque lives only for this call, so a view has to take what it needs before on_records
    // returns.
    std::deque<Instrument> records{record};
    view.on_records(records.begin(), records.end(), kind);
  }
  static std::string Text(const CStockSummaryViewBase& view, int label) {
    return static_cast<const widget::TextLabel&>(*view.labels()[static_cast<std::size_t>(label)])
        .value_text;
  }
  // Lays the view out off-screen at a width; returns the needed height.
  static int LayOut(CStockSummaryViewBase& view, int width, const std::string& picture = {}) {
    // Only the width varies; the 80 pixels of height leave room for several lines.
    kit::OffscreenImage image({width, 80}, *wxWHITE);
    image.Draw([&](kit::Canvas& canvas) { view.Render(canvas, wxRect(0, 0, width, 80)); });
    if (!picture.empty()) gui::SaveImage(image.Image(), picture);
    return view.needed_height();
  }

  wxFrame* frame_ = nullptr;
};

TEST_F(SummaryViewTest, OneJustifiedLineWhenWideLinesAndATallerPaneWhenNarrow) {
  auto* view = Make<CStockSummaryQuickView>();
  std::vector<int> heights;
  view->set_labels_changed_handler([&](int h) { heights.push_back(h); });
  Deliver(*view, Record());
  const int wide = LayOut(*view, 900, "summary-quick-view-wide");
  const int narrow = LayOut(*view, 200, "summary-quick-view-narrow");
  EXPECT_GT(wide, CStockSummaryViewBase::kLeastHeight);
  // Two lines (basic and queue), each with its one-pixel gap.
  EXPECT_EQ(narrow, 2 * (wide - 1) + 2);
  // The first height is compared with kInitialHeight, so wide appears in the list because it
  // differs from 20.
  EXPECT_EQ(heights, (std::vector<int>{wide, narrow}));
  // Laying out at the same width again tells nothing new.
  LayOut(*view, 200);
  EXPECT_EQ(heights.size(), 2u);
}

TEST_F(SummaryViewTest, QuickViewWithoutLinesNeedsFivePixels) {
  auto* view = Make<CStockSummaryQuickView>();
  // The default mode is 3, so flipping basic (1) and queue (2) leaves 0.
  for (int id : {CStockSummaryQuickView::kBasicCommand, CStockSummaryQuickView::kQueueCommand})
    view->OnLineCommand(id);
  EXPECT_EQ(view->line_mode(), 0);
  for (const auto& [id, checked] : view->MenuState()) EXPECT_FALSE(checked) << id;
  // No line moves the layout down, so the height of 0 is raised to kLeastHeight.
  EXPECT_EQ(LayOut(*view, 600), 5);
  view->OnLineCommand(CStockSummaryQuickView::kFundamentalCommand);
  EXPECT_EQ(view->line_mode(), 4);
  EXPECT_GT(LayOut(*view, 600), 5);
}

TEST_F(SummaryViewTest, ValuesOfTheRecordWithTheMarketsDecimals) {
  struct Case {
    const char* code;
    const char* price;
    const char* sell;
    int precision;
  };
  for (const Case& c : {Case{"FKLI.MD", "31.2500", "31.3000 (1,200)", 4},
                        Case{"D05.SI", "31.250", "31.300 (1,200)", 3}}) {
    SCOPED_TRACE(c.code);
    auto* view = Make<CStockSummaryShortLineView>();
    // Attaching rebuilds the labels, so it has to come before the record, whose values would
    // otherwise be lost. The market of the code sets the decimals: four for FKLI.MD, three for
    // D05.SI.
    view->attach_code(c.code);
    Deliver(*view, Record());
    EXPECT_EQ(Text(*view, widget::kSummaryPrice), c.price);
    EXPECT_EQ(Text(*view, widget::kSummaryBuy), "MO (500)");
    EXPECT_EQ(Text(*view, widget::kSummarySell), c.sell);
    EXPECT_EQ(Text(*view, widget::kSummaryVolume), "1,234,567");
    const auto& change = static_cast<const widget::TextLabel&>(*view->labels()[1]);
    // The label holds the raw number and, apart from it, the precision it will be drawn with.
    EXPECT_EQ(change.change_value, 0.35);
    EXPECT_EQ(change.precision, c.precision);
    view->detach_code();
  }
}

TEST_F(SummaryViewTest, RemovalsAndSeveralRecordsChangeNothing) {
  auto* view = Make<CStockSummaryViewBase>();
  Deliver(*view, Record());
  Instrument later = Record();
  later.last_price = 99;
  // Kind 2 is a removal: its price of 99 must not appear, nor the one in the two-record delivery
  // that follows.
  Deliver(*view, later, 2);
  std::deque<Instrument> two{later, later};
  view->on_records(two.begin(), two.end(), 0);
  EXPECT_EQ(Text(*view, widget::kSummaryPrice), "31.250");
}

TEST_F(SummaryViewTest, LineModeIsKeptAcrossARestart) {
  auto node = std::make_shared<kit::PropNode>();
  {
    auto* fresh = Make<CStockSummaryQuickView>();
    // The node is still empty, so this load falls back to the default mode.
    kit::MemoryPropExchange load(node, true);
    fresh->DoPropExchange(load, 0);
    EXPECT_EQ(fresh->line_mode(), 3) << "missing \"LineMode\" shows the basic and queue lines";
    // Flipping queue takes 3 to 1, and flipping fundamental then gives 5, the mode expected after
    // the restart.
    fresh->OnLineCommand(CStockSummaryQuickView::kQueueCommand);
    fresh->OnLineCommand(CStockSummaryQuickView::kFundamentalCommand);
    kit::MemoryPropExchange save(node, false);
    fresh->DoPropExchange(save, 0);
  }
  auto* restarted = Make<CStockSummaryQuickView>();
  kit::MemoryPropExchange load(node, true);
  restarted->DoPropExchange(load, 0);
  EXPECT_EQ(restarted->line_mode(), 5);
}

}  // namespace
