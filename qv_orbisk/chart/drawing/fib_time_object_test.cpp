/*
 * Draws the three time tools on a fixed pane with a recording painter and checks the strokes,
 * labels and anchors that result. Place builds a figure from clicks, At turns a bar and a value
 * into pixels, and LineBars reads the computed lines back as bar numbers. Lines come into being
 * only in a Draw with bars, so the tests draw before they look at anchors or hit a line. The last
 * tests load figures from XML, including one with extreme numbers that goes through every
 * Fibonacci tool.
 */
#include "qv_orbisk/chart/drawing/fib_time_object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qv_orbisk/chart/drawing/fib_bars_fixture.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::DailyBars;
using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

// At 5 px per bar the width of 800 holds 160 bars, the bar count passed to Draw throughout.
constexpr RectF kPane{0, 0, 800, 400};
// 5 px per bar, 2 px per unit below 100.
const qv::testing::FigurePane kMap(5, 100, 2);
// For example, bar 100 at value 50 is x 500, y (100 − 50) × 2 = 100.
PointF At(double bar, double value) { return kMap.At(bar, value); }
// For figures made directly by create_drawing_object, which need their translator set by hand.
std::shared_ptr<LinearTranslator> Pane() { return kMap.translator; }

// The default type is enough for all three tools, since GetLineAnchors belongs to their shared
// class.
template <typename Figure = FibonacciTimeObject>
std::shared_ptr<Figure> Place(const std::string& key, const std::vector<PointF>& clicks) {
  return kMap.Place<Figure>(key, clicks);
}

// On this pane the X of a data point is its bar number, so the anchors can be compared with bars
// directly.
std::vector<double> LineBars(const FibonacciTimeObject& figure) {
  std::vector<double> bars;
  for (const ValuePoint& p : figure.GetLineAnchors()) bars.push_back(p.X);
  return bars;
}

// Bars 0 to 199. Bar n has the time 46000 + n, as the expected labels below show.
const auto kBars = std::make_shared<DailyBars>(200);

TEST(FibonacciTimeTest, EachToolPutsItsLinesOnTheBarsItsLevelsName) {
  // Zone: count n stands on bar 100 + n − 1, so 55 gives 154. Extension: ratio × 10 bars, added to
  // bar 20. Projection: the same steps added to bar 50, so 0.618 gives 56.18 and bar 56.
  const struct {
    const char* key;
    std::vector<double> pointBars;
    std::vector<double> lineBars;
  } cases[] = {
      {"FiboTimeZone", {100}, {100, 101, 102, 104, 107, 112, 120, 133, 154}},
      // 22.36, 23.82, 26.18, 27.8, 32.72, 36.18, 46.18 rounded.
      {"FiboTimeExt", {10, 20}, {20, 22, 24, 25, 26, 28, 30, 33, 36, 46}},
      {"FiboTimeProjection", {10, 20, 50}, {50, 52, 54, 55, 56, 58, 60, 63, 66, 76}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<PointF> clicks;
    // Placed a little off the bars' centres: each point snaps to its bar.
    for (const double bar : c.pointBars) clicks.push_back({At(bar, 60).X + 1.5f, At(bar, 60).Y});
    auto figure = Place(c.key, clicks);
    for (int i = 0; i < figure->GetPointCount(); ++i) {
      EXPECT_DOUBLE_EQ(figure->GetValuePoints()[static_cast<std::size_t>(i)].X,
                       c.pointBars[static_cast<std::size_t>(i)]);
    }
    // No lines before a drawing with bars.
    RecordingPainter painter;
    figure->Draw(painter, kPane, false, nullptr, 0, 160);
    EXPECT_TRUE(figure->GetLineAnchors().empty());
    figure->Draw(painter, kPane, false, kBars, 0, 160);
    const std::vector<double> bars = LineBars(*figure);
    ASSERT_EQ(bars.size(), c.lineBars.size());
    // A tolerance is needed because the bars have passed through float pixels on their way to the
    // anchors.
    for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i], c.lineBars[i], 1e-5) << i;
    // Top to bottom of the pane, in the line colour.
    ASSERT_EQ(painter.strokes.size(), c.lineBars.size());
    // Stroke 1 is the second level's line. A new figure is open at both ends, so it spans the pane
    // from 0 to 400.
    EXPECT_NEAR(painter.strokes[1].from.Y, 0, 1e-3);
    EXPECT_NEAR(painter.strokes[1].to.Y, 400, 1e-3);
    EXPECT_NEAR(painter.strokes[1].to.X, c.lineBars[1] * 5, 1e-3);
    EXPECT_EQ(painter.strokes[1].pen.Color, 0xFF2E8B57u);
  }
}

TEST(FibonacciTimeTest, LinesStayWhereTheyWereWhenTheyCannotBeComputed) {
  auto zone = Place("FiboTimeZone", {At(100, 60)});
  RecordingPainter painter;
  zone->Draw(painter, kPane, false, kBars, 0, 160);
  // The move marks the lines stale. The mark has to survive the draw without closes, or the draw
  // after it would not bring the second line to 10 + 2 − 1 = 11.
  const PointF moved = At(10, 60);
  zone->MovePoint(0, moved.X, moved.Y, false, nullptr);
  // Without closes the old lines stay; with them the lines follow.
  zone->Draw(painter, kPane, false, std::make_shared<DailyBars>(0), 0, 160);
  EXPECT_NEAR(LineBars(*zone)[1], 101, 1e-5);
  zone->Draw(painter, kPane, false, kBars, 0, 160);
  EXPECT_NEAR(LineBars(*zone)[1], 11, 1e-5);

  // Coinciding points of an extension keep the lines too.
  auto extension = Place("FiboTimeExt", {At(10, 60), At(20, 60)});
  extension->Draw(painter, kPane, false, kBars, 0, 160);
  // B now lies on A. Had the lines been recomputed, the one for ratio 0 would stand on bar 10; it
  // is still on B's former bar 20.
  extension->MovePoint(1, At(10, 60).X, At(10, 60).Y, false, nullptr);
  extension->Draw(painter, kPane, false, kBars, 0, 160);
  EXPECT_NEAR(LineBars(*extension)[0], 20, 1e-5);

  // An emptied list leaves no lines.
  zone->SetProperty("Intervals", std::vector<IntervalLevel>{});
  // A fresh painter, as the first one still holds the strokes of the earlier draws.
  RecordingPainter none;
  zone->Draw(none, kPane, false, kBars, 0, 160);
  EXPECT_TRUE(zone->GetLineAnchors().empty());
  EXPECT_TRUE(none.strokes.empty());
}

TEST(FibonacciTimeTest, DraggingMovesByWholeBarsAndNeverVertically) {
  // At 5 px per bar the anchor on bar 100 is at x 500. A drag of −12.6 px leads to 487.4, within
  // bar 97; one of −600 px leads to x −100, before bar 0, and is refused.
  const struct {
    float dx, dy;
    double bar;
  } cases[] = {
      {17, -50, 103},    // 3.4 bars right, 50 px up
      {-12.6f, 30, 97},  // 2.52 bars left
      {2, -80, 100},     // not as far as the next bar: nothing
      {-600, 0, 100},    // before the first bar: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    // The value has more digits than a float pixel can carry, so a round trip through the screen
    // would show up in the exact comparison below.
    auto zone = Place("FiboTimeZone", {At(100, 61.23456789)});
    const double value = zone->GetValuePoints()[0].Y;
    zone->MoveBy(c.dx, c.dy, kBars);
    EXPECT_NEAR(zone->GetValuePoints()[0].X, c.bar, 1e-9);
    EXPECT_DOUBLE_EQ(zone->GetValuePoints()[0].Y, value);
  }
  // Every point moves by the same bars.
  auto projection = Place("FiboTimeProjection", {At(10, 60), At(20, 70), At(50, 80)});
  // 17 px takes the first point from bar 10 to 13, and the other two have to follow by the same 3
  // bars.
  projection->MoveBy(17, 0, kBars);
  EXPECT_NEAR(projection->GetValuePoints()[1].X, 23, 1e-9);
  EXPECT_NEAR(projection->GetValuePoints()[2].X, 53, 1e-9);
}

TEST(FibonacciTimeTest, LabelsReadDownTheLinesNearTheEdgeTheyRunTo) {
  // The anchor at value 50 (y 100); labels 7 px per character.
  const struct {
    int top, bottom;
    float fromY, toY;
    bool labelled;
    float labelY;  // for the label "2"
  } cases[] = {
      {1, 1, 0, 400, true, 400 - 7 - 20},
      {0, 1, 100, 400, true, 400 - 7 - 20},
      {1, 0, 0, 102, true, 20},
      {0, 0, 100, 102, false, 0},  // ticks only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + std::to_string(c.bottom));
    auto zone = Place("FiboTimeZone", {At(100, 50)});
    zone->SetProperty("Extend Top", c.top);
    zone->SetProperty("Extend Bottom", c.bottom);
    RecordingPainter painter;
    zone->Draw(painter, kPane, false, kBars, 0, 160);
    // One stroke for each of the nine default counts; index 1 is count 2, on bar 101 at x 505.
    ASSERT_EQ(painter.strokes.size(), 9u);
    EXPECT_NEAR(painter.strokes[1].from.Y, c.fromY, 1e-3);
    EXPECT_NEAR(painter.strokes[1].to.Y, c.toY, 1e-3);
    ASSERT_EQ(painter.texts.size(), c.labelled ? 9u : 0u);
    if (!c.labelled) continue;
    EXPECT_EQ(painter.texts[1].text, "2");
    EXPECT_EQ(painter.texts[1].degrees, 90);
    EXPECT_NEAR(painter.texts[1].topLeft.X, 505, 1e-3);
    EXPECT_NEAR(painter.texts[1].topLeft.Y, c.labelY, 1e-3);
    // The label has the line's colour with its alpha lowered from FF to C0.
    EXPECT_EQ(painter.texts[1].color, 0xC02E8B57u);
  }

  // The bar's date and time after the level, or alone.
  auto extension = Place("FiboTimeExt", {At(10, 60), At(20, 60)});
  extension->SetProperty("Show Date/Time", 1);
  RecordingPainter painter;
  extension->Draw(painter, kPane, false, kBars, 0, 160);
  // Index 6 is ratio 1, which lies 10 bars after B, on bar 30.
  EXPECT_EQ(painter.texts[6].text, "100.0% (t46030.00)");
  extension->SetProperty("Show Ratio", 0);
  RecordingPainter dateOnly;
  extension->Draw(dateOnly, kPane, false, kBars, 0, 160);
  // Ratio 0 lies on B's own bar, 20. With the ratio switched off only the date part is left.
  EXPECT_EQ(dateOnly.texts[0].text, " (t46020.00)");
  // A line past the last bar has no time to show.
  auto late = Place("FiboTimeZone", {At(190, 60)});
  late->SetProperty("Show Date/Time", 1);
  RecordingPainter lateLabels;
  late->Draw(lateLabels, kPane, false, kBars, 0, 160);
  // Count 55 from bar 190 is bar 244, beyond the last bar 199, so the label is the count alone.
  EXPECT_EQ(lateLabels.texts[8].text, "55");
}

TEST(FibonacciTimeTest, HitsFollowTheExtensionSwitches) {
  // The line of bar 101 at x 505, its anchor at y 100.
  const struct {
    int top, bottom;
    bool above, below;
  } cases[] = {{1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + std::to_string(c.bottom));
    auto zone = Place("FiboTimeZone", {At(100, 50)});
    RecordingPainter painter;
    zone->Draw(painter, kPane, false, kBars, 0, 160);
    // The switches are set after the draw: they do not make the lines stale, and the hit test
    // heeds them without another draw.
    zone->SetProperty("Extend Top", c.top);
    zone->SetProperty("Extend Bottom", c.bottom);
    // Both points lie 1 px beside the line at x 505, one above the anchor's y 100 and one below
    // it.
    EXPECT_EQ(zone->HitTest(506, 40, false), c.above);
    EXPECT_EQ(zone->HitTest(504, 300, false), c.below);
    // The nearest line is that of bar 107 at x 535, and 10 px is well outside the tolerance of
    // line width + 2, which is 3.
    EXPECT_FALSE(zone->HitTest(545, 300, false));

    // The extension's move and the vertical through A hit whatever the switches.
    auto extension = Place("FiboTimeExt", {At(10, 60), At(20, 40)});
    extension->SetProperty("Extend Top", c.top);
    extension->SetProperty("Extend Bottom", c.bottom);
    // A is at (50, 80) and B at (100, 120), so (75, 100) is the middle of the segment.
    EXPECT_TRUE(extension->HitTest(75, 100, false));  // the move A-B
    EXPECT_TRUE(extension->HitTest(51, 390, false));  // the vertical through A
    EXPECT_FALSE(extension->HitTest(70, 390, false));
  }
}

TEST(FibonacciTimeTest, TheSelectedExtensionShowsHowItWasBuilt) {
  auto projection = Place("FiboTimeProjection", {At(10, 60), At(20, 40), At(50, 50)});
  RecordingPainter plain, selected;
  projection->Draw(plain, kPane, false, kBars, 0, 160);
  projection->Draw(selected, kPane, true, kBars, 0, 160);
  // Per pair A-B and B-C: the dash-dot move and the vertical through its first point.
  ASSERT_EQ(selected.strokes.size(), plain.strokes.size() + 4);
  // The level lines are painted first, so the construction starts at the index where the plain
  // drawing ends.
  const auto& move = selected.strokes[plain.strokes.size()];
  EXPECT_EQ(move.pen.DashStyle, 3);
  EXPECT_NEAR(move.from.X, 50, 1e-3);
  EXPECT_NEAR(move.to.X, 100, 1e-3);
  const auto& vertical = selected.strokes[plain.strokes.size() + 1];
  EXPECT_NEAR(vertical.from.X, 50, 1e-3);
  EXPECT_NEAR(vertical.from.Y, 0, 1e-3);
  EXPECT_NEAR(vertical.to.Y, 400, 1e-3);
  // The last stroke is the vertical of the pair B-C, through B on bar 20 at x 100.
  EXPECT_NEAR(selected.strokes.back().from.X, 100, 1e-3) << "the second pair starts at B";
}

TEST(FibonacciTimeTest, SavedLoadedClonedAndCopiedOnlyWithinTheirClass) {
  auto zone = Place("FiboTimeZone", {At(100, 50)});
  // One level with a colour of its own and one that follows the line colour, so that both kinds go
  // through saving.
  zone->SetProperty("Intervals", std::vector<IntervalLevel>{{0xFF0000FF, 3}, {kLineColorLevel, 8}});
  zone->SetProperty("Show Date/Time", 1);
  auto extension = Place("FiboTimeExt", {At(10, 60), At(20, 40)});
  extension->SetProperty("Ratios", std::vector<RatioLevel>{{0xFF00FF00, 0.25f}});
  extension->SetProperty("Extend Top", 0);
  auto projection = Place("FiboTimeProjection", {At(10, 60), At(20, 40), At(50, 50)});
  projection->SetProperty("Show Ratio", 0);
  for (const auto& figure : {zone, extension, projection}) {
    SCOPED_TRACE(figure->GetTypeKey());
    RecordingPainter painter;
    // Drawn first, so that the clone has computed lines to take over.
    figure->Draw(painter, kPane, false, kBars, 0, 160);
    qv::testing::ExpectSameProperties(*figure, *qv::testing::SavedAndLoaded(*figure));
    const auto clone = figure->Clone();
    qv::testing::ExpectSameProperties(*figure, *clone);
    EXPECT_EQ(static_cast<const FibonacciTimeObject&>(*clone).GetLineAnchors().size(),
              figure->GetLineAnchors().size());
  }
  // Exactly the same class only: an extension takes nothing of a projection
  // and the reverse.
  for (const auto& [target, source] :
       {std::pair{extension, projection}, std::pair{projection, extension},
        std::pair{zone, extension}}) {
    // The clone records the target's state, as a refused copy has to leave every property
    // unchanged.
    const auto before = target->Clone();
    target->CopyFrom(*source);
    qv::testing::ExpectSameProperties(*before, *target);
  }
  // It starts at other points than the source, so equal properties afterwards can only come from
  // the copy.
  auto other = Place("FiboTimeExt", {At(1, 1), At(2, 2)});
  other->CopyFrom(*extension);
  qv::testing::ExpectSameProperties(*extension, *other);
}

TEST(FibonacciTimeTest, AZoneSavedWithoutLevelColoursDrawsInTheLineColour) {
  XmlDocument doc;
  // The line colour 4278190335 is 0xFF0000FF. The first two levels have no colour, and the third
  // has a colour but no count.
  ASSERT_TRUE(
      doc.set_document(R"(<Object LineColor="4278190335"><ValuePoint X="100" Y="50"/>)"
                       R"(<Interval Val="1"/><Interval Val="2"/><Interval Col="255"/></Object>)"));
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  auto zone = std::dynamic_pointer_cast<FibonacciTimeObject>(create_drawing_object("FiboTimeZone"));
  zone->SetScreenTranslator(Pane());
  zone->DoPropExchange(px, 0);
  // A missing colour loads as the marker for the line colour, a missing count as 1.
  const std::vector<IntervalLevel> expected = {
      {kLineColorLevel, 1}, {kLineColorLevel, 2}, {255, 1}};
  EXPECT_EQ(zone->GetProperty("Intervals"), PropertyValue{expected});
  // The switches missing from the file load as saved files expect.
  EXPECT_EQ(zone->GetProperty("Show Date/Time"), PropertyValue{1});
  EXPECT_EQ(zone->GetProperty("Extend Top"), PropertyValue{0});
  EXPECT_EQ(zone->GetProperty("Extend Bottom"), PropertyValue{1});
  RecordingPainter painter;
  zone->Draw(painter, kPane, false, kBars, 0, 160);
  ASSERT_EQ(painter.strokes.size(), 3u);
  // The marker is resolved when drawing, to the line colour from the file, while the third level
  // keeps its own 255.
  EXPECT_EQ(painter.strokes[0].pen.Color, 0xFF0000FFu);
  EXPECT_EQ(painter.strokes[2].pen.Color, 255u);
}

TEST(FibonacciTimeTest, DamagedSavedFiguresOfEveryFibonacciToolDoNoHarm) {
  // Points at the ends of the number line, ratios and counts at the ends of
  // their types, switches out of range: each figure loads, draws, is hit,
  // moved, cloned and saved again, and stays within its lists.
  const char* const hostile =
      R"(<Object OpenStart="1" OpenTop="1" ShowDateTime="1" RatioPos="7" ValuePos="-3")"
      R"( Ref="2147483647"><ValuePoint X="-1e300" Y="1e300"/><ValuePoint X="1e30" Y="-1e30"/>)"
      R"(<ValuePoint X="3" Y="60"/><Ratio Val="3.4e38"/><Ratio Val="-1e20"/><Ratio Val="0.5"/>)"
      R"(<Interval Val="2147483647"/><Interval Val="-2147483648"/><Interval Val="3"/></Object>)";
  // One document serves all eight tools, with ratios and intervals side by side.
  for (const std::string key : {"FiboCircle", "FiboArc", "FiboRetracement", "FiboProjection",
                                "FiboFan", "FiboTimeZone", "FiboTimeExt", "FiboTimeProjection"}) {
    SCOPED_TRACE(key);
    DrawingObjectPtr figure = create_drawing_object(key);
    figure->SetScreenTranslator(Pane());
    // Without a font the time tools skip their labels, and the text code would go untested.
    figure->SetFont(qv::testing::StandInFont());
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(hostile));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    figure->DoPropExchange(px, 0);
    RecordingPainter painter;
    // Both states are drawn, as the construction lines of the time extension and projection appear
    // only when selected.
    for (const bool selected : {false, true}) {
      figure->Draw(painter, kPane, selected, kBars, 0, 160);
      figure->HitTest(100, 100, selected);
    }
    // Moves far beyond any pane, made after the load so that they meet points that are already
    // extreme.
    figure->MoveBy(1e30f, -1e30f, kBars);
    figure->MovePoint(0, 1e30f, 5, true, kBars);
    figure->Draw(painter, kPane, true, kBars, 0, 160);
    const auto clone = figure->Clone();
    EXPECT_TRUE(qv::testing::SavedAndLoaded(*clone));
    // Even the largest ratios and counts have to give labels of bounded length.
    for (const auto& text : painter.texts) EXPECT_LT(text.text.size(), 200u);
  }
}

}  // namespace
