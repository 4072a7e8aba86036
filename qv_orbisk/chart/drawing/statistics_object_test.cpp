#include "qv_orbisk/chart/drawing/statistics_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/bar_figure_fixture.h"

namespace {

using qv::testing::BarsFromCloses;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 1200, 1000};

// Closes 10, 11, 12, ... on 100 bars: bar i has close 10 + i, high 12 + i,
// low 8 + i and volume 100 (i + 1). On the linear pane bar i is at x 10 i
// and the value v at y (100 - v) 10.
std::shared_ptr<FixedBarProvider> RisingBars(std::size_t count = 100) {
  std::vector<double> closes;
  for (std::size_t i = 0; i < count; ++i) closes.push_back(10.0 + static_cast<double>(i));
  return BarsFromCloses(closes);
}

float YOf(double value) { return static_cast<float>((100 - value) * 10); }

template <class Figure>
std::shared_ptr<Figure> Stretch(const std::string& key, PointF from, PointF to,
                                const DataProviderPtr& provider) {
  auto figure = PlaceFigure<Figure>(key, {from, to}, provider);
  RecordingPainter painter;
  figure->Draw(painter, kPane, false, provider, 0, 100);
  return figure;
}

TEST(AreaStatisticTest, ReportsTheBarsBetweenItsPoints) {
  const auto bars = RisingBars();
  const auto area = Stretch<AreaStatisticObject>("AreaStats", {100, YOf(30)}, {150, YOf(20)}, bars);
  EXPECT_EQ(area->GetText(),
            "Bars Count: 6\r\n"
            "Price Range: 18.0000 - 27.0000\r\n"
            "Mean Price: 22.5000\r\n"
            "Total Volume: 8,100\r\n"
            "Mean Volume: 1,350.0\r\n"
            "VWCP: 22.716\r\n");
  EXPECT_FALSE(area->IsTextDirty());
  EXPECT_EQ(area->GetTopLeft(), (ValuePoint{10, 27}));
  EXPECT_EQ(area->GetBottomRight(), (ValuePoint{15, 18}));
  // The band from the highest high to the lowest low, 5 px more each way,
  // in the line colour at alpha 0x32; guides only when selected.
  RecordingPainter painter;
  area->Draw(painter, kPane, true, bars, 0, 100);
  ASSERT_EQ(painter.fills.size(), 1u);
  EXPECT_EQ(painter.fills[0].color, 0x320000FFu);
  EXPECT_FLOAT_EQ(painter.fills[0].bounds.X, 100);
  EXPECT_FLOAT_EQ(painter.fills[0].bounds.Y, 725);
  EXPECT_FLOAT_EQ(painter.fills[0].bounds.Width, 50);
  EXPECT_FLOAT_EQ(painter.fills[0].bounds.Height, 100);
  ASSERT_EQ(painter.strokes.size(), 2u);
  EXPECT_EQ(painter.strokes[0].pen.DashStyle, 3);
  EXPECT_EQ(painter.strokes[0].from.Y, 0);
  EXPECT_EQ(painter.strokes[0].to.Y, 1000);

  // The line tool between the same bars counts the distance in bars.
  const auto line = Stretch<LineStatisticObject>("LineStats", {100, YOf(30)}, {150, YOf(20)}, bars);
  EXPECT_EQ(line->GetCountText().substr(0, 15), "Bars Count: 5\r\n");
}

TEST(AreaStatisticTest, VolumeFiguresAsTheyPrint) {
  const struct {
    double volume;
    const char* total;
    const char* vwcp;
  } cases[] = {
      {1234567, "Total Volume: 1,234,567", "VWCP: 30.000"},
      {12.5, "Total Volume: 12.5", "VWCP: 30.000"},
      // No volume at all: no weighted close rather than a division by zero.
      {0, "Total Volume: 0", "VWCP: -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    const auto bars = RisingBars();
    bars->fields[DataProvider::kVolume][20] = c.volume;
    // One bar, the two points at different heights.
    const auto area =
        Stretch<AreaStatisticObject>("AreaStats", {200, YOf(40)}, {200, YOf(35)}, bars);
    const std::string& text = area->GetText();
    EXPECT_NE(text.find("Bars Count: 1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(c.total) + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(c.vwcp) + "\r\n"), std::string::npos) << text;
  }
}

TEST(AreaStatisticTest, RangesThatReachBeyondTheData) {
  const auto bars = RisingBars(20);
  // Right point beyond the last bar (19): the sums stop there, the band
  // still reaches the point.
  auto area = Stretch<AreaStatisticObject>("AreaStats", {150, YOf(30)}, {250, YOf(20)}, bars);
  EXPECT_EQ(area->GetText().substr(0, 15), "Bars Count: 5\r\n");
  EXPECT_EQ(area->GetBottomRight().X, 25);
  // A click left of the first bar puts the point on bar 0.
  area = Stretch<AreaStatisticObject>("AreaStats", {-40, YOf(30)}, {20, YOf(20)}, bars);
  EXPECT_EQ(area->GetValuePoints()[0].X, 0);
  EXPECT_EQ(area->GetText().substr(0, 15), "Bars Count: 3\r\n");
  // Entirely beyond the data, or no volumes: no band and no text.
  for (const bool noVolume : {false, true}) {
    SCOPED_TRACE(noVolume);
    const auto some = RisingBars(20);
    if (noVolume) some->fields.erase(DataProvider::kVolume);
    const PointF from = noVolume ? PointF{50, YOf(30)} : PointF{300, YOf(30)};
    area = Stretch<AreaStatisticObject>("AreaStats", from, {from.X + 50, YOf(20)}, some);
    EXPECT_EQ(area->GetText(), "");
    EXPECT_EQ(area->GetTopLeft(), kUnsetValuePoint);
    EXPECT_EQ(area->GetBottomRight(), kUnsetValuePoint);
    EXPECT_FALSE(area->HitTest(from.X + 20, YOf(25), false));
  }
}

TEST(AreaStatisticTest, TheLabelStandsBesideTheBand) {
  const auto bars = RisingBars();
  // Band from x 100 to 150 and y 730 (27) to 820 (18); the widest line has
  // 30 characters (210 px), six lines 72 px.
  const struct {
    const char* name;
    PointF from, to;
    float labelX, labelY;
    ValuePoint moved;       // the point that moved to the middle of the range
    int movedIndex;
  } cases[] = {
      {"left to right", {100, YOf(30)}, {150, YOf(20)}, 155, YOf(20), {10, 22.5}, 0},
      // Drawn from right to left, the left point (here point 1) moves, and
      // the range stays.
      {"right to left", {150, YOf(20)}, {100, YOf(30)}, 155, YOf(20), {10, 22.5}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto area = Stretch<AreaStatisticObject>("AreaStats", c.from, c.to, bars);
    EXPECT_NEAR(area->GetLabelBox().X, c.labelX, 1e-3);
    EXPECT_NEAR(area->GetLabelBox().Y, c.labelY, 1e-3);
    EXPECT_EQ(area->GetLabelBox().Width, 210);
    EXPECT_EQ(area->GetLabelBox().Height, 72);
    EXPECT_EQ(area->GetValuePoints()[static_cast<std::size_t>(c.movedIndex)], c.moved);
    // Moved by a bar, the statistics cover six bars again.
    area->MoveBy(10, 0, bars);
    RecordingPainter painter;
    area->Draw(painter, kPane, false, bars, 0, 100);
    EXPECT_EQ(area->GetText().substr(0, 15), "Bars Count: 6\r\n") << area->GetText();
  }

  // No room on the right of the pane: the label goes left of the band, and
  // the right point moves to the middle of the range.
  auto area = Stretch<AreaStatisticObject>("AreaStats", {1000, YOf(30)}, {1050, YOf(20)}, RisingBars(200));
  // Its widest line, "Price Range: 108.0000 - 117.0000", is 224 px wide.
  EXPECT_NEAR(area->GetLabelBox().X, 1000 - 224 - 5, 1e-3);
  EXPECT_NEAR(area->GetLabelBox().Y, YOf(30), 1e-3);
  EXPECT_EQ(area->GetValuePoints()[1].X, 105);

  // The lines one under the other, in half-transparent line colour.
  RecordingPainter painter;
  area->Draw(painter, kPane, false, bars, 0, 100);
  ASSERT_EQ(painter.texts.size(), 6u);
  EXPECT_EQ(painter.texts[0].text, "Bars Count: 6");
  EXPECT_EQ(painter.texts[5].text.substr(0, 6), "VWCP: ");
  EXPECT_EQ(painter.texts[5].topLeft.Y - painter.texts[0].topLeft.Y, 60);
  EXPECT_EQ(painter.texts[0].color, 0x800000FFu);
}

TEST(AreaStatisticTest, HitsOnTheBandTheLabelAndTheGuides) {
  const auto bars = RisingBars();
  const auto area = Stretch<AreaStatisticObject>("AreaStats", {100, YOf(30)}, {150, YOf(20)}, bars);
  // Band (100, 730) to (150, 820), label (155, 800) 210 by 72.
  const struct {
    PointF at;
    bool selected;
    bool hit;
  } cases[] = {
      {{125, 775}, false, true},  {{98.5f, 729}, false, true}, {{151.9f, 821.9f}, false, true},
      {{152, 775}, false, false}, {{125, 822}, false, false}, {{300, 850}, false, true},
      {{366, 850}, false, false}, {{101.5f, 100}, true, true}, {{101.5f, 100}, false, false},
      {{148.5f, 990}, true, true}, {{147.9f, 990}, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(area->HitTest(c.at.X, c.at.Y, c.selected), c.hit)
        << c.at.X << "," << c.at.Y << (c.selected ? " selected" : "");
  }
}

TEST(LineStatisticTest, ChangeBetweenThePointValues) {
  const struct {
    double from, to;
    const char* text;
  } cases[] = {
      {100, 110,
       "Price Range: 100.0000 - 110.0000\r\nDifference:10.0000\r\nPercentage:10.000%\r\n"},
      {2000, 1000,
       "Price Range: 2,000.0000 - 1,000.0000\r\nDifference:-1,000.0000\r\nPercentage:-50.000%\r\n"},
      // A change from zero has no percentage.
      {0, 5, "Price Range: 0.0000 - 5.0000\r\nDifference:5.0000\r\nPercentage:-\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // One pixel a unit, so that large values stay on the pane's scale.
    auto translator = std::make_shared<qv::testing::LinearTranslator>(0, 10, 0, 3000, 1);
    auto line = PlaceFigure<LineStatisticObject>(
        "LineStats", {{100, static_cast<float>(3000 - c.from)}, {150, static_cast<float>(3000 - c.to)}},
        RisingBars(), translator);
    RecordingPainter painter;
    line->Draw(painter, kPane, false, RisingBars(), 0, 100);
    EXPECT_EQ(line->GetRangeText(), c.text);
  }
}

TEST(LineStatisticTest, CalendarDaysAcrossAWeekend) {
  const auto bars = RisingBars(20);
  // Daily bars: bar 10 on a Friday, bar 11 on the Monday after.
  auto& times = bars->fields[DataProvider::kBarTime];
  for (std::size_t i = 0; i < times.size(); ++i) times[i] = 45000 + static_cast<double>(i) + (i > 10 ? 2 : 0);
  auto line = Stretch<LineStatisticObject>("LineStats", {100, YOf(30)}, {110, YOf(20)}, bars);
  EXPECT_EQ(line->GetCountText(), "Bars Count: 1\r\nCalendar Count: 3");
  // Beyond the bars no calendar count.
  line = Stretch<LineStatisticObject>("LineStats", {100, YOf(30)}, {300, YOf(20)}, bars);
  EXPECT_EQ(line->GetCountText(), "Bars Count: 20\r\n");
}

TEST(LineStatisticTest, DrawsItsBoxAndTextsAroundTheLine) {
  const auto bars = RisingBars();
  auto line = Stretch<LineStatisticObject>("LineStats", {100, 300}, {200, 500}, bars);
  RecordingPainter painter;
  line->Draw(painter, kPane, false, bars, 0, 100);
  // The range text left of the box, centred on its height; the count text
  // below it, centred on its width.
  ASSERT_EQ(painter.texts.size(), 5u);
  EXPECT_EQ(painter.texts[0].text, "Price Range: 70.0000 - 50.0000");
  const float rangeWidth = 7 * 30;
  EXPECT_FLOAT_EQ(painter.texts[0].topLeft.X, 100 - rangeWidth - 5);
  EXPECT_FLOAT_EQ(painter.texts[0].topLeft.Y, 400 - 18);
  EXPECT_EQ(painter.texts[3].text, "Bars Count: 10");
  EXPECT_FLOAT_EQ(painter.texts[3].topLeft.X, 150 - 7 * 18 / 2.0f);
  EXPECT_FLOAT_EQ(painter.texts[3].topLeft.Y, 505);
  // The diagonal is solid, the box dash-dotted.
  ASSERT_EQ(painter.rects.size(), 1u);
  EXPECT_EQ(painter.rects[0].pen.DashStyle, 3);
  EXPECT_EQ(painter.rects[0].rect.Width, 100);
  EXPECT_EQ(painter.rects[0].rect.Height, 200);
  EXPECT_TRUE(painter.fills.empty());
  bool diagonal = false;
  for (const auto& stroke : painter.strokes) {
    if (stroke.from.X == 100 && stroke.from.Y == 300 && stroke.to.X == 200 && stroke.to.Y == 500) {
      diagonal = stroke.pen.DashStyle == 0;
    }
  }
  EXPECT_TRUE(diagonal);

  // Selected: guides through both points across the pane and the box
  // filled instead of outlined.
  RecordingPainter selected;
  line->Draw(selected, kPane, true, bars, 0, 100);
  EXPECT_TRUE(selected.rects.empty());
  ASSERT_EQ(selected.fills.size(), 1u);
  EXPECT_EQ(selected.fills[0].color, 0x320000FFu);
  EXPECT_EQ(selected.strokes.size(), 5u);

  // Hidden values draw no text.
  line->SetProperty("Show Value", 0);
  EXPECT_FALSE(line->IsTextDirty());
  RecordingPainter hidden;
  line->Draw(hidden, kPane, false, bars, 0, 100);
  EXPECT_TRUE(hidden.texts.empty());
}

TEST(LineStatisticTest, HitsOnTheBorderAndAlongTheWholeLine) {
  const auto bars = RisingBars();
  const auto line = Stretch<LineStatisticObject>("LineStats", {100, 300}, {200, 500}, bars);
  const struct {
    PointF at;
    bool selected;
    bool hit;
  } cases[] = {
      {{99, 400}, false, true},   // the border band
      {{150, 301}, false, true},
      {{120, 320}, false, false},  // inside, away from the diagonal
      {{150, 400}, false, true},   // on the diagonal
      {{300, 700}, false, true},   // the diagonal's far extension
      {{305, 700}, false, false},
      {{120, 320}, true, true},    // selected: the whole box
      {{300, 700}, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line->HitTest(c.at.X, c.at.Y, c.selected), c.hit)
        << c.at.X << "," << c.at.Y << (c.selected ? " selected" : "");
  }
}

TEST(BarStatisticTest, FiguresFollowThePointsNotTheData) {
  for (const char* key : {"AreaStats", "LineStats"}) {
    SCOPED_TRACE(key);
    const auto bars = RisingBars();
    auto figure = PlaceFigure<BarStatisticObject>(key, {{104, YOf(30)}}, bars);
    // Without its label the area tool leaves its points where they are.
    figure->SetProperty("Show Value", 0);
    // The first click snaps both points to the bar centre.
    EXPECT_EQ(figure->GetValuePoints()[0], (ValuePoint{10, 30}));
    EXPECT_EQ(figure->GetValuePoints()[1], (ValuePoint{10, 30}));
    figure->MovePoint(1, 147, YOf(20), true, bars);
    EXPECT_EQ(figure->GetValuePoints()[1], (ValuePoint{15, 20}));
    RecordingPainter painter;
    figure->Draw(painter, kPane, false, bars, 0, 100);
    ASSERT_FALSE(figure->IsTextDirty());
    // New data alone change nothing; "Show Value" neither.
    bars->fields[DataProvider::kVolume].assign(100, 1);
    figure->SetProperty("Show Value", 1);
    figure->SetProperty("Show Value", 0);
    EXPECT_FALSE(figure->IsTextDirty());

    const struct {
      float dx, dy;
      bool dirty;
      ValuePoint first, second;
    } moves[] = {
        {4, 0, false, {10, 30}, {15, 20}},     // under half a bar: on its bars
        {10, 0, true, {11, 30}, {16, 20}},     // one bar is one bar
        {-23, -50, true, {9, 35}, {14, 25}},   // two bars back and up
        {-200, 0, false, {9, 35}, {14, 25}},   // not before bar 0
    };
    for (const auto& m : moves) {
      SCOPED_TRACE(m.dx);
      figure->Draw(painter, kPane, false, bars, 0, 100);
      figure->MoveBy(m.dx, m.dy, bars);
      EXPECT_EQ(figure->IsTextDirty(), m.dirty);
      EXPECT_EQ(figure->GetValuePoints()[0], m.first);
      EXPECT_EQ(figure->GetValuePoints()[1], m.second);
    }
  }
}

}  // namespace
