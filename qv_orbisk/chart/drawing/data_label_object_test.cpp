#include "qv_orbisk/chart/drawing/data_label_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/bar_figure_fixture.h"
#include "qv_orbisk/common/ole_date.h"

namespace {

using qv::testing::BarsFromCloses;
using qv::testing::LinearTranslator;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 1200, 1000};

// Daily bars 0 to 9 from 1 January 2024; bar 4 (x 40) is the one of the
// Part's example. The pane shows 100 px per unit from the value 2 down.
std::shared_ptr<FixedBarProvider> DailyBars() {
  auto bars = BarsFromCloses(std::vector<double>(10, 1.5));
  auto& f = bars->fields;
  for (std::size_t i = 0; i < 10; ++i) {
    f[DataProvider::kBarTime][i] = ole_date::from_calendar({2024, 1, static_cast<int>(i) + 1});
  }
  f[DataProvider::kOpen][4] = 1.23;
  f[DataProvider::kHigh][4] = 1.25;
  f[DataProvider::kLow][4] = 1.22;
  f[DataProvider::kClose][4] = 1.24;
  f[DataProvider::kVolume][4] = 120000;
  bars->cycle = {DAY, 1};
  return bars;
}

std::shared_ptr<const ScreenTranslator> Pane() {
  return std::make_shared<LinearTranslator>(0, 10, 0, 2, 100);
}

std::shared_ptr<DataLabelObject> Label(std::vector<PointF> clicks, const DataProviderPtr& bars) {
  return PlaceFigure<DataLabelObject>("DataLabel", clicks, bars, Pane());
}

std::vector<std::string> DrawnLines(DataLabelObject& label, const DataProviderPtr& bars,
                                    bool selected = false) {
  RecordingPainter painter;
  label.Draw(painter, kPane, selected, bars, 0, 10);
  std::vector<std::string> lines;
  for (const auto& text : painter.texts) lines.push_back(text.text);
  return lines;
}

TEST(DataLabelTest, ShowsTheBarsDateAndValues) {
  const auto bars = DailyBars();
  auto label = Label({{41, 150}, {90, 40}}, bars);
  EXPECT_EQ(DrawnLines(*label, bars),
            // The date as the pane's time axis writes it (the recording
            // painter: "t" and the bar time).
            (std::vector<std::string>{"t45296.00", "Open: 1.230", "High: 1.250", "Low: 1.220",
                                      "Close: 1.240", "Vol: 120000.000"}));
  EXPECT_EQ(label->GetText().substr(label->GetText().size() - 17), "\r\nVol: 120000.000");
  EXPECT_FALSE(label->IsTextDirty());
  // Right of the anchor the block starts at the point: 15 characters, 6 lines.
  EXPECT_FLOAT_EQ(label->GetLabelBox().X, 90);
  EXPECT_FLOAT_EQ(label->GetLabelBox().Y, 40);
  EXPECT_FLOAT_EQ(label->GetLabelBox().Width, 105);
  EXPECT_FLOAT_EQ(label->GetLabelBox().Height, 72);

  // Dragged left of the anchor, the block ends at the point.
  label->MovePoint(1, 10, 40, false, bars);
  DrawnLines(*label, bars);
  EXPECT_FLOAT_EQ(label->GetLabelBox().X, 10 - 105);
  // A live bar's new values stay out of the label until a point moves.
  bars->fields[DataProvider::kClose][4] = 1.3;
  EXPECT_EQ(DrawnLines(*label, bars)[4], "Close: 1.240");
  label->MovePoint(1, 90, 40, false, bars);
  EXPECT_EQ(DrawnLines(*label, bars)[4], "Close: 1.300");
}

TEST(DataLabelTest, TheAnchorSnapsUnderTheBarsLow) {
  const auto bars = DailyBars();
  const struct {
    const char* name;
    PointF click;
    bool provider;
    ValuePoint anchor;
    bool text;
  } cases[] = {
      // Bar 4's low 1.22 is at y 78: the anchor goes to 83, the value 1.17.
      {"on a bar", {38, 500}, true, {4, 1.17}, true},
      {"left of the first bar", {-20, 500}, true, {-2, -3}, false},
      {"right of the last bar", {200, 500}, true, {20, -3}, false},
      {"without data", {38, 500}, false, {3.8, -3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DataProviderPtr provider = c.provider ? bars : nullptr;
    auto label = Label({c.click}, provider);
    EXPECT_NEAR(label->GetValuePoints()[0].X, c.anchor.X, 1e-5);
    EXPECT_NEAR(label->GetValuePoints()[0].Y, c.anchor.Y, 1e-5);
    // The first click puts both points on the anchor: nothing to draw yet.
    EXPECT_EQ(label->GetValuePoints()[1], label->GetValuePoints()[0]);
    EXPECT_TRUE(DrawnLines(*label, provider).empty());
    label->MovePoint(1, 90, 40, true, provider);
    EXPECT_EQ(DrawnLines(*label, provider).size(), c.text ? 6u : 0u);
  }
}

TEST(DataLabelTest, MovingTheWholeLabel) {
  const auto bars = DailyBars();
  const struct {
    float dx, dy;
    int anchorBar;
    PointF labelPoint;
    bool textKept;
  } cases[] = {
      // Less than half a bar: the anchor stays on its bar, with its text.
      {4, 30, 4, {94, 70}, true},
      // A bar on: the anchor goes under the next bar's low (1.5 - 2).
      {10, 30, 5, {100, 70}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    auto label = Label({{40, 150}, {90, 40}}, bars);
    DrawnLines(*label, bars);
    const ValuePoint anchor = label->GetValuePoints()[0];
    label->MoveBy(c.dx, c.dy, bars);
    const PointF at = label->DataToScreen(label->GetValuePoints()[0]);
    EXPECT_EQ(label->ScreenXToBar(at.X), c.anchorBar);
    if (c.textKept) {
      EXPECT_EQ(label->GetValuePoints()[0], anchor);
    } else {
      EXPECT_NEAR(label->GetValuePoints()[0].Y, -0.5 - 0.05, 1e-5);
    }
    EXPECT_EQ(label->IsTextDirty(), !c.textKept);
    const PointF point = label->DataToScreen(label->GetValuePoints()[1]);
    EXPECT_NEAR(point.X, c.labelPoint.X, 1e-3);
    EXPECT_NEAR(point.Y, c.labelPoint.Y, 1e-3);
  }
}

TEST(DataLabelTest, LineArrowsSelectionAndHits) {
  const auto bars = DailyBars();
  auto label = Label({{40, 150}, {90, 40}}, bars);
  label->SetProperty("Start Arrow", 1);
  label->SetProperty("End Arrow", 1);
  EXPECT_TRUE(label->IsTextDirty()) << "the switches leave the text alone";
  RecordingPainter painter;
  label->Draw(painter, kPane, true, bars, 0, 10);
  // The line, two strokes per head, the block's dashed outline.
  ASSERT_EQ(painter.strokes.size(), 1u + 4u);
  ASSERT_EQ(painter.rects.size(), 1u);
  EXPECT_EQ(painter.rects[0].pen.DashStyle, 1);
  EXPECT_EQ(painter.rects[0].rect.X, 90);
  EXPECT_EQ(painter.rects[0].rect.Width, 105);
  const PointF anchor = label->DataToScreen(label->GetValuePoints()[0]);
  EXPECT_EQ(painter.strokes[1].from.X, anchor.X);
  EXPECT_EQ(painter.strokes[1].from.Y, anchor.Y);
  EXPECT_EQ(painter.strokes[3].from.X, 90);

  // Hits: along the line, inside the block, nowhere else.
  const PointF mid{(anchor.X + 90) / 2, (anchor.Y + 40) / 2};
  EXPECT_TRUE(label->HitTest(mid.X, mid.Y + 2, false));
  EXPECT_TRUE(label->HitTest(150, 100, false));
  EXPECT_FALSE(label->HitTest(196, 100, false));
  EXPECT_FALSE(label->HitTest(mid.X, mid.Y + 8, false));
  label->SetProperty("Show Value", 0);
  DrawnLines(*label, bars);
  EXPECT_FALSE(label->HitTest(150, 100, false)) << "a hidden block is not hit";
}

}  // namespace
