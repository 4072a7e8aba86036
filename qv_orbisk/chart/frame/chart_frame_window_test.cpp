// The frame's model over the real chart window: the duration reaches the
// window's visible range, and layouts and study templates keep the figures
// drawn on the chart.
#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"
#include "qv_orbisk/chart/frame/chart_window_canvas.h"
#include "qv_orbisk/chart/window/chart_window.h"

namespace {

using qv::testing::ChartFrameTest;
using qv::testing::kMonday;

class ChartFrameWindowTest : public ChartFrameTest {
 protected:
  void SetUp() override {
    ChartFrameTest::SetUp();
    window.SetTimerService(timers);
    window.OnCreate(800, 400);
    frame = std::make_unique<ChartFrameModel>(0xFFF, false, windowCanvas, Services(), &panels,
                                              &bars);
    window.SetFrameHooks(frame.get());
    frame->PostInstallPanes();
    frame->OnInitialLayout();
    frame->SetSymbol("D05.SI");
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) times.push_back(kMonday - 59 + i);
    source->last->Deliver(times);
  }
  void TearDown() override {
    window.SetFrameHooks(nullptr);
    frame.reset();
    ChartFrameTest::TearDown();
  }

  DrawingObjectPtr PlaceLine() {
    DrawingObjectPtr line = create_drawing_object("Line");
    window.DrawingObjects().AddObject(window.FindPanel("Main", 0), line, true);
    line->MovePoint(0, 100, 100, true, frame->GetDataProvider());
    line->MovePoint(1, 300, 150, false, frame->GetDataProvider());
    return line;
  }
  std::pair<int, int> Range() const {
    int first = 0, count = 0;
    window.GetVisibleRange(first, count);
    return {first, count};
  }

  ChartWindow window;
  ChartWindowCanvas windowCanvas{window};
  std::unique_ptr<ChartFrameModel> frame;
};

TEST_F(ChartFrameWindowTest, TheDurationSetsTheWindowsRange) {
  timers->Advance(std::chrono::milliseconds(100));  // the bars came: the retry applies
  EXPECT_EQ(Range(), std::pair(0, 60));              // "1 Year" covers them all
  frame->OnDurationCommand(12187);                    // "1 Week"
  EXPECT_EQ(Range(), std::pair(53, 7));
  frame->OnUnitsEdit("20", 0);
  EXPECT_EQ(Range(), std::pair(40, 20));
  EXPECT_FALSE(window.IsRangeLocked());
  // The window's own recalculation keeps to the frame's duration.
  window.Recalculate(false);
  EXPECT_EQ(Range(), std::pair(40, 20));
  frame->OnAutoScaleCommand(12045);  // every bar, values scaled again
  EXPECT_EQ(Range(), std::pair(0, 60));
}

TEST_F(ChartFrameWindowTest, LayoutsAndStudyTemplatesKeepTheDrawings) {
  frame->AddFormula("RSI");
  bars.answer = 2;
  frame->OnTemplateCommand(12122);  // the layout with RSI, saved
  PlaceLine();
  PlaceLine();
  window.ClearUndoHistory();
  frame->ApplyStudyTemplate(30011);
  EXPECT_EQ(window.DrawingObjects().CountObjects(), 2);
  EXPECT_FALSE(window.CanUndo());
  ASSERT_NE(window.FindPanel("Main", 0), nullptr);
  EXPECT_EQ(window.FindPanel("Main", 0)->GetFormulaCount(), 3);
  EXPECT_EQ(window.FindPanel("Ind_RSI", 0), nullptr);

  frame->OnTemplateCommand(40001);
  EXPECT_NE(window.FindPanel("Ind_RSI", 0), nullptr);
  EXPECT_EQ(window.FindPanel("Main", 0)->GetFormulaCount(), 1);
  EXPECT_EQ(window.DrawingObjects().CountObjects(), 2);
  EXPECT_EQ(frame->GetTemplateName(), "Default [Dynamic Charts]");

  // Studies saved for the code come back after another code.
  PlaceLine();
  bars.answer = 1;
  frame->OnStudiesCommand(12119);  // "Save Studies"
  frame->SetSymbol("O39.SI");
  EXPECT_EQ(window.DrawingObjects().CountObjects(), 0);
  frame->SetSymbol("D05.SI");
  EXPECT_EQ(window.DrawingObjects().CountObjects(), 3);
}

}  // namespace
