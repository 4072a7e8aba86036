/*
 * Checks the circle and arc figures through a painter that records its calls instead of drawing.
 * Most tests place a figure with Place, set properties by name, then compare the recorded
 * ellipses, arcs, texts and strokes, or the HitTest result, with values worked out by hand. The
 * rest cover saving, loading, cloning, copying and reading a file whose levels lack colours. Many
 * expectations index the six default ratios, where index 2 is ratio 1.
 */
#include "qv_orbisk/chart/drawing/fib_circle_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/fib_bars_fixture.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::LinearTranslator;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 400, 300};
// The default line colour as the tests expect it. Labels carry the same RGB with alpha C0, hence
// 0xC02E8B57.
constexpr std::uint32_t kSeaGreen = 0xFF2E8B57;

// The default points give dx 100 and dy 50, on which the expected numbers rest. The template
// argument sets only the static type; the key picks the figure, so an arc can be held as a circle.
template <typename Figure = FibonacciCircleObject>
std::shared_ptr<Figure> Place(const std::string& key, PointF first = {100, 100},
                              PointF second = {200, 150}) {
  return PlaceFigure<Figure>(key, {first, second}, std::make_shared<LinearTranslator>());
}

// The margin of 0.05 absorbs expected values that are rounded to one or two decimals.
void ExpectRect(const RectF& actual, const RectF& expected) {
  EXPECT_NEAR(actual.X, expected.X, 0.05f);
  EXPECT_NEAR(actual.Y, expected.Y, 0.05f);
  EXPECT_NEAR(actual.Width, expected.Width, 0.05f);
  EXPECT_NEAR(actual.Height, expected.Height, 0.05f);
}

TEST(FibonacciCircleTest, TheCurvesOfRatioOnePassThroughTheOtherPoint) {
  // P1 (100, 100), P2 (200, 150): dx 100, dy 50, distance 111.8.
  auto circle = Place("FiboCircle");
  RecordingPainter painter;
  circle->Draw(painter, kPane, false, nullptr, 0, 40);
  ASSERT_EQ(painter.ellipses.size(), 6u);
  // Centre (100, 100) with half-axes 100 and 50, so the right vertex is at the second point's X
  // and the bottom at its Y.
  ExpectRect(painter.ellipses[2], {0, 50, 200, 100});             // ratio 1
  ExpectRect(painter.ellipses[0], {61.8f, 80.9f, 76.4f, 38.2f});  // ratio 0.382
  ASSERT_EQ(painter.texts.size(), 6u);
  EXPECT_EQ(painter.texts[2].text, "100.0%");
  // 100 + 0.707 * 100 across and 100 + 0.707 * 50 down.
  EXPECT_NEAR(painter.texts[2].topLeft.X, 170.7f, 0.01f);
  EXPECT_NEAR(painter.texts[2].topLeft.Y, 135.35f, 0.01f);
  EXPECT_EQ(painter.texts[3].text, "138.2%");
  EXPECT_EQ(painter.texts[3].color, 0xC02E8B57u);
  EXPECT_TRUE(painter.strokes.empty()) << "no guides unless selected";

  auto arc = Place<FibonacciArcObject>("FiboArc");
  RecordingPainter arcs;
  arc->Draw(arcs, kPane, false, nullptr, 0, 40);
  ASSERT_EQ(arcs.arcs.size(), 6u);
  // The radius is the length of the move, the root of 100² + 50², around (200, 150).
  ExpectRect(arcs.arcs[2].bounds, {200 - 111.80f, 150 - 111.80f, 223.61f, 223.61f});
  EXPECT_EQ(arcs.arcs[2].startDegrees, 0);
  EXPECT_EQ(arcs.arcs[2].sweepDegrees, 360);
  // One whole move beyond the second point: 200 + 100 and 150 + 50.
  EXPECT_NEAR(arcs.texts[2].topLeft.X, 300, 0.01f);
  EXPECT_NEAR(arcs.texts[2].topLeft.Y, 200, 0.01f);
  // The move itself, always, dash-dot.
  ASSERT_EQ(arcs.strokes.size(), 1u);
  EXPECT_EQ(arcs.strokes[0].pen.DashStyle, 3);
  EXPECT_NEAR(arcs.strokes[0].from.X, 100, 1e-3);
  EXPECT_NEAR(arcs.strokes[0].to.Y, 150, 1e-3);
}

TEST(FibonacciCircleTest, LevelsFollowTheLineColourUnlessTheyHaveTheirOwn) {
  for (const std::string key : {"FiboCircle", "FiboArc"}) {
    SCOPED_TRACE(key);
    auto figure = Place(key);
    // The first level follows the line colour, the second has its own. The line colour is changed
    // afterwards, so the first level must look it up when drawn rather than when set.
    figure->SetProperty("Ratios",
                        std::vector<RatioLevel>{{kLineColorLevel, 0.5f}, {0xFF0000FF, 1}});
    figure->SetProperty("Line Color", 0xFF112233u);
    figure->SetProperty("Line Style", 1);  // dashed: the curves stay solid
    RecordingPainter painter;
    figure->Draw(painter, kPane, true, nullptr, 0, 40);
    std::vector<FigurePen> curves;
    for (const auto& e : painter.arcs) curves.push_back(e.pen);
    if (key == "FiboCircle") {
      ASSERT_EQ(painter.ellipses.size(), 2u);
      ASSERT_EQ(painter.strokes.size(), 2u) << "two guides when selected";
    } else {
      ASSERT_EQ(curves.size(), 2u);
      EXPECT_EQ(curves[0].Color, 0xFF112233u);
      EXPECT_EQ(curves[1].Color, 0xFF0000FFu);
      EXPECT_EQ(curves[0].DashStyle, 0);
      ASSERT_EQ(painter.strokes.size(), 1u);
    }
    // The label takes its own level's colour, here the new line colour, with the alpha lowered to
    // C0.
    EXPECT_EQ(painter.texts[0].color, 0xC0112233u);
    EXPECT_EQ(painter.texts[1].color, 0xC00000FFu);
    // The construction lines take the last level's colour.
    for (const auto& stroke : painter.strokes) {
      EXPECT_EQ(stroke.pen.Color, 0xFF0000FFu);
      EXPECT_EQ(stroke.pen.DashStyle, 3);
    }
  }
}

TEST(FibonacciCircleTest, AnEmptyLevelListLeavesOnlyTheConstruction) {
  auto circle = Place("FiboCircle");
  // With no levels the loop leaves the pen at the line colour, so the guides come out in
  // kSeaGreen.
  circle->SetProperty("Ratios", std::vector<RatioLevel>{});
  RecordingPainter painter;
  circle->Draw(painter, kPane, true, nullptr, 0, 40);
  EXPECT_TRUE(painter.ellipses.empty());
  ASSERT_EQ(painter.strokes.size(), 2u);
  EXPECT_EQ(painter.strokes[0].pen.Color, kSeaGreen);
  // This point is the right vertex of the default ratio 1 ellipse, so a hit here would mean old
  // levels were still in use.
  EXPECT_FALSE(circle->HitTest(200, 100, false));
  // Halfway along the vertical guide from (100, 150) to (100, 100).
  EXPECT_TRUE(circle->HitTest(100, 125, true));

  // Unplaced: nothing at all.
  auto unplaced =
      std::dynamic_pointer_cast<FibonacciCircleObject>(create_drawing_object("FiboArc"));
  RecordingPainter none;
  // The points are unset, so Ends returns false and Draw stops before any curve, even when
  // selected.
  unplaced->Draw(none, kPane, true, nullptr, 0, 40);
  EXPECT_TRUE(none.arcs.empty() && none.strokes.empty() && none.texts.empty());
  EXPECT_FALSE(unplaced->HitTest(0, 0, true));
}

TEST(FibonacciCircleTest, HitsOnTheCurvesAndOnTheConstructionAsEachToolShowsIt) {
  // The misses lie between neighbouring curves. The circle's right vertices for 0.618 and 1 are at
  // 161.8 and 200, so 170 is clear of both. The arc's radii for the first two ratios are 42.7 and
  // 69.1, and (250, 150) is 50 from its centre. The tolerance is 2 px.
  const struct {
    const char* key;
    PointF at;
    bool selected, hit;
  } cases[] = {
      {"FiboCircle", {200, 100}, false, true},     // ratio 1, right vertex
      {"FiboCircle", {101.5f, 150}, false, true},  // ratio 1, bottom, within 2 px
      {"FiboCircle", {170, 100}, false, false},    // between the curves
      {"FiboCircle", {100, 125}, false, false},    // the guide, unselected
      {"FiboCircle", {100, 125}, true, true},
      {"FiboCircle", {150, 101}, true, true},   // the other guide
      {"FiboArc", {311.8f, 150}, false, true},  // ratio 1 through P1's distance
      {"FiboArc", {150, 125}, false, true},     // the move, whatever the selection
      {"FiboArc", {250, 150}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.at.X) + "," + std::to_string(c.at.Y));
    EXPECT_EQ(Place(c.key)->HitTest(c.at.X, c.at.Y, c.selected), c.hit);
  }
}

TEST(FibonacciCircleTest, SavedLoadedClonedAndCopiedTheLevelsStay) {
  for (const std::string key : {"FiboCircle", "FiboArc"}) {
    SCOPED_TRACE(key);
    auto figure = Place(key);
    // One level with its own colour and one following the line, so that both kinds go through the
    // round trip.
    figure->SetProperty("Ratios",
                        std::vector<RatioLevel>{{0xFF00FF00, 0.25f}, {kLineColorLevel, 3}});
    figure->SetProperty("Show Ratio", 0);
    figure->SetProperty("Line Width", 2.5f);
    const DrawingObjectPtr loaded = qv::testing::SavedAndLoaded(*figure);
    qv::testing::ExpectSameProperties(*figure, *loaded);
    const auto clone = figure->Clone();
    qv::testing::ExpectSameProperties(*figure, *clone);
    // Equal properties would not reveal an arc cloned as a circle; the dynamic type does.
    EXPECT_EQ(typeid(*clone), typeid(*figure));
  }
  // A circle takes an arc's levels; an arc takes nothing from a circle.
  auto circle = Place("FiboCircle");
  auto arc = Place<FibonacciArcObject>("FiboArc", {10, 10}, {20, 30});
  arc->SetProperty("Ratios", std::vector<RatioLevel>{{0xFF00FF00, 0.25f}});
  circle->CopyFrom(*arc);
  EXPECT_EQ(circle->GetRatios(), arc->GetRatios());
  // The copy brings the base state too, so the circle now has the arc's points as well as its
  // levels.
  EXPECT_NEAR(circle->GetValuePoints()[1].Y, arc->GetValuePoints()[1].Y, 1e-9);
  auto other = Place<FibonacciArcObject>("FiboArc");
  auto before = other->Clone();
  // The source has different points, so a partial copy would show up in the comparison below.
  other->CopyFrom(*Place("FiboCircle", {1, 1}, {2, 2}));
  qv::testing::ExpectSameProperties(*before, *other);
}

TEST(FibonacciCircleTest, AnOldFileWithoutLevelColoursGetsTheLineColour) {
  XmlDocument doc;
  // 4278190335 is 0xFF0000FF. The first level has no colour and takes that value as its own; the
  // second has no ratio and is dropped; the third's 16777215, or 0x00FFFFFF, reads back as
  // kLineColorLevel.
  ASSERT_TRUE(doc.set_document(
      R"(<Object LineColor="4278190335" ShowRatio="0"><Ratio Val="0.5"/><Ratio Col="1"/>)"
      R"(<Ratio Val="2" Col="16777215"/></Object>)"));
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  FibonacciCircleObject circle;
  circle.DoPropExchange(px, 0);
  const std::vector<RatioLevel> expected = {{0xFF0000FF, 0.5f}, {kLineColorLevel, 2}};
  // Two levels, not eight: loading replaces the six defaults instead of adding to them.
  EXPECT_EQ(circle.GetRatios(), expected);
  EXPECT_EQ(circle.GetProperty("Show Ratio"), PropertyValue{0});
}

}  // namespace
