/*
 * Checks the ratio figures by placing them with clicks or loading them from XML, drawing them into
 * a painter that records strokes and texts, and comparing the result with numbers worked out by
 * hand. All figures share one linear map, so a bar and a price translate directly into pixels. The
 * level caches are filled by Draw or HitTest, so tests draw before they read levels. The cases
 * cover levels and labels, edited values, anchoring beyond the last bar, hits, copying and
 * loading.
 */
#include "qv_orbisk/chart/drawing/fib_line_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/fib_bars_fixture.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::DailyBars;
using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

// On the map below, the pane spans bars 0 to 80 and values 200 at the top to 0 at the bottom: y is
// 400 - 2 × value.
constexpr RectF kPane{0, 0, 800, 400};
// 10 px per bar, 2 px per unit below 200: value 100 at y 200, 50 at y 300.
const qv::testing::FigurePane kMap(10, 200, 2);
PointF At(double bar, double value) { return kMap.At(bar, value); }
std::shared_ptr<LinearTranslator> Pane() { return kMap.translator; }

// Without a provider there is no last bar to measure from, so placing the figure records no start
// index.
template <typename Figure = FibonacciLineObject>
std::shared_ptr<Figure> Place(const std::string& key, const std::vector<PointF>& clicks,
                              const DataProviderPtr& provider = nullptr) {
  return kMap.Place<Figure>(key, clicks, provider);
}

// A retracement of the move from 100 (point 0, bar 10) down to 50 (point 1, bar 30).
std::shared_ptr<FibonacciLineObject> Retracement() {
  return Place("FiboRetracement", {At(10, 100), At(30, 50)});
}

// This reads the cache as it stands and does not refresh it; call it after a Draw.
std::vector<double> LevelValues(const FibonacciLineObject& figure) {
  std::vector<double> values;
  for (const ValuePoint& p : figure.GetLevelStarts()) values.push_back(p.Y);
  return values;
}

// The sizes must agree before the entries are compared by index. The tolerance is needed because
// the ratios are floats: 0.618 is not held exactly, and neither is the level made from it.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << i;
}

// Builds a figure by its key and loads it from the root element of the markup: attributes such as
// Ref sit on the root, points and ratios are its children. The translator is set first so that the
// figure can be drawn straight afterwards.
std::shared_ptr<FibonacciLineObject> LoadXml(const std::string& key, const std::string& markup) {
  auto figure = std::dynamic_pointer_cast<FibonacciLineObject>(create_drawing_object(key));
  figure->SetScreenTranslator(Pane());
  XmlDocument doc;
  EXPECT_TRUE(doc.set_document(markup));
  doc.reset_position();
  EXPECT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  figure->DoPropExchange(px, 0);
  return figure;
}

// The levels are 50 + ratio × 50, starting at point 1's value for 0% and reaching point 0's value
// at 100%. Ratio 1.3826 gives 119.13, beyond the move itself.
TEST(FibonacciLineTest, ARetracementDrawsItsLevelsFromItsStartToThePaneEdge) {
  auto figure = Retracement();
  RecordingPainter painter;
  // The null provider turns anchoring off, so the points stay where they were clicked. Draw
  // ignores the last two arguments.
  figure->Draw(painter, kPane, false, nullptr, 0, 80);
  ExpectValues(LevelValues(*figure), {50, 61.8, 69.1, 75, 80.9, 89.3, 100, 119.13, 130.9, 150});
  ASSERT_EQ(painter.strokes.size(), 10u);
  // 80.9 at y 238.2, from point 0's time on to the right edge.
  EXPECT_NEAR(painter.strokes[4].from.X, 100, 1e-3);
  EXPECT_NEAR(painter.strokes[4].from.Y, 238.2f, 1e-3);
  EXPECT_NEAR(painter.strokes[4].to.X, 800, 1e-3);
  // The pen takes the figure's own colour at full opacity, while the label further down has the
  // same colour with a lower alpha.
  EXPECT_EQ(painter.strokes[4].pen.Color, 0xFF2E8B57u);
  ASSERT_EQ(painter.texts.size(), 10u);
  EXPECT_EQ(painter.texts[0].text, "0.0% (50.000)");
  EXPECT_EQ(painter.texts[4].text, "61.8% (80.900)");
  EXPECT_EQ(painter.texts[9].text, "200.0% (150.000)");
  EXPECT_EQ(painter.texts[4].color, 0xC02E8B57u);
}

// Each row sets the two positions and the start switch and lists the labels expected in drawing
// order, with the ratio before the value when they are apart.
TEST(FibonacciLineTest, LabelsGoToTheEndTheirPositionsName) {
  // The 61.8% level: from x 100 to 300 unextended, at y 238.2; labels 12 px
  // high stand on it less the pen; 7 px per character; a 15 px margin.
  const struct {
    // The joined label has 14 characters and is 98 pixels wide, so at the right it starts at 300 -
    // 98 - 15 = 187. The ratio alone is 35 wide and the value alone 42.
    int ratioPos, valuePos, openStart;
    std::vector<std::pair<std::string, float>> labels;  // text and x
  } cases[] = {
      {0, 0, 0, {{"61.8% (80.900)", 115}}},
      {1, 1, 0, {{"61.8% (80.900)", 300 - 98 - 15}}},
      {1, 0, 0, {{"61.8%", 300 - 35 - 15}, {"80.900", 115}}},
      {0, 1, 0, {{"61.8%", 115}, {"80.900", 300 - 42 - 15}}},
      {0, 2, 0, {{"61.8%", 115}}},
      {2, 1, 0, {{"80.900", 300 - 42 - 15}}},
      {2, 2, 0, {}},
      // The extended start counts: the label moves to the pane's left edge.
      {0, 0, 1, {{"61.8% (80.900)", 15}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ratioPos) + "/" + std::to_string(c.valuePos) + "/" +
                 std::to_string(c.openStart));
    auto figure = Retracement();
    // These three settings leave the cached levels valid; the drawing reads them afresh.
    figure->SetProperty("Ratio Position", c.ratioPos);
    figure->SetProperty("Value Position", c.valuePos);
    figure->SetProperty("Extend Start", c.openStart);
    RecordingPainter painter;
    figure->Draw(painter, kPane, false, nullptr, 0, 80);
    std::vector<RecordingPainter::Text> level;
    for (const auto& text : painter.texts) {
      // Picks out the labels of one level among ten. A joined label begins with its ratio and is
      // caught once; a value on its own is matched by its full text.
      if (text.text.rfind("61.8%", 0) == 0 || text.text == "80.900") level.push_back(text);
    }
    ASSERT_EQ(level.size(), c.labels.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
      EXPECT_EQ(level[i].text, c.labels[i].first);
      EXPECT_NEAR(level[i].topLeft.X, c.labels[i].second, 1e-3);
      // The label's bottom edge is one pen width above the line, so its top is 238.2 - 1 - 12 =
      // 225.2.
      EXPECT_NEAR(level[i].topLeft.Y, 238.2f - 1 - 12, 1e-3);
    }
  }
}

// The start value belongs to point 1, so setting it to 40 moves that point and leaves point 0 at
// 100. The levels become 40 + ratio × 60, for instance 77.08 at 0.618.
TEST(FibonacciLineTest, AnEditedValueMovesItsPointAndPricesKeepEveryDigit) {
  auto figure = Retracement();
  figure->SetProperty("Start Value", 40.0f);
  RecordingPainter painter;
  figure->Draw(painter, kPane, false, nullptr, 0, 80);
  EXPECT_DOUBLE_EQ(figure->GetValuePoints()[1].Y, 40);
  EXPECT_DOUBLE_EQ(figure->GetValuePoints()[0].Y, 100);
  ExpectValues(LevelValues(*figure),
               {40, 54.16, 62.92, 70, 77.08, 87.16, 100, 122.956, 137.08, 160});

  // A price of more digits than a float holds stays exact through drawing,
  // the property grid's write-back and saving.
  auto precise =
      LoadXml("FiboRetracement",
              R"(<O><ValuePoint X="10" Y="100.12345678"/><ValuePoint X="30" Y="50.87654321"/>)"
              R"(<Ratio Val="0"/><Ratio Val="0.5"/></O>)");
  ASSERT_EQ(precise->GetPointCount(), 2);
  // Repeated drawing would make any rounding between points and values visible, as an error would
  // be carried into the points.
  for (int i = 0; i < 100; ++i) precise->Draw(painter, kPane, false, nullptr, 0, 80);
  ASSERT_EQ(precise->GetLevelStarts().size(), 2u);
  // Writing back the float just read must not replace the longer price. It still marks the levels
  // stale, so the following Draw writes the values into the points again and puts their precision
  // to the test.
  precise->SetProperty("Start Value", precise->GetProperty("Start Value"));
  precise->SetProperty("End Value", precise->GetProperty("End Value"));
  precise->Draw(painter, kPane, false, nullptr, 0, 80);
  const auto again = qv::testing::SavedAndLoaded(*precise);
  for (const DrawingObjectBase* f : {static_cast<DrawingObjectBase*>(precise.get()), again.get()}) {
    EXPECT_DOUBLE_EQ(f->GetValuePoints()[0].Y, 100.12345678);
    EXPECT_DOUBLE_EQ(f->GetValuePoints()[1].Y, 50.87654321);
  }
  // Ratio 0 adds nothing to the base, so the first level must equal the start value exactly.
  EXPECT_DOUBLE_EQ(precise->GetLevelStarts()[0].Y, 50.87654321);
}

// The move of 50 from the first two points is laid off from 120: ratio 1 gives 170 and ratio 2
// gives 220.
TEST(FibonacciLineTest, AProjectionStepsTheMoveOnFromItsThirdPoint) {
  // 100 at bar 10, 150 at bar 20, 120 at bar 40.
  auto figure =
      Place<FibonacciLineProjObject>("FiboProjection", {At(10, 100), At(20, 150), At(40, 120)});
  RecordingPainter painter;
  figure->Draw(painter, kPane, false, nullptr, 0, 80);
  ExpectValues(LevelValues(*figure),
               {120, 131.8, 139.1, 145, 150.9, 159.3, 170, 189.13, 200.9, 220});
  // The levels begin at the second point's time and end at the third's; the first point
  // contributes its value but not its time.
  for (const ValuePoint& p : figure->GetLevelStarts()) EXPECT_DOUBLE_EQ(p.X, 20);
  for (const ValuePoint& p : figure->GetLevelEnds()) EXPECT_DOUBLE_EQ(p.X, 40);
  ASSERT_EQ(painter.strokes.size(), 10u);
  EXPECT_NEAR(painter.strokes[0].from.X, 200, 1e-3);
  EXPECT_NEAR(painter.strokes[0].to.X, 800, 1e-3);

  // Before the third point is placed (it follows the second) and when it
  // was never saved: no levels at all.
  auto twoClicks = Place<FibonacciLineProjObject>("FiboProjection", {At(10, 100), At(20, 150)});
  auto unsaved =
      LoadXml("FiboProjection", R"(<O><ValuePoint X="10" Y="100"/><ValuePoint X="20" Y="150"/>)"
                                R"(<Ratio Val="0"/><Ratio Val="1"/></O>)");
  // The cast gives both entries the same pointer type, which the braced list needs.
  for (const auto& f : {std::static_pointer_cast<FibonacciLineObject>(twoClicks), unsaved}) {
    RecordingPainter none;
    f->Draw(none, kPane, false, nullptr, 0, 80);
    EXPECT_TRUE(f->GetLevelStarts().empty());
    EXPECT_TRUE(none.strokes.empty());
  }
}

// The start index is the distance from bar 29 to the leftmost point: 34 - 29 = 5 for the first
// figure and 36 - 29 = 7 for the projection. The figure at bar 10 lies over the bars and records
// nothing.
TEST(FibonacciLineTest, AnObjectBeyondTheLastBarKeepsItsDistanceAsBarsArrive) {
  auto bars = std::make_shared<DailyBars>(30);  // the last bar is bar 29
  auto beyond = Place("FiboRetracement", {At(34, 100), At(40, 50)}, bars);
  auto over = Place("FiboRetracement", {At(10, 100), At(20, 50)}, bars);
  auto projection = Place<FibonacciLineProjObject>("FiboProjection",
                                                   {At(40, 100), At(36, 150), At(45, 120)}, bars);
  EXPECT_EQ(beyond->GetProperty("Start Index"), PropertyValue{5});
  EXPECT_EQ(over->GetProperty("Start Index"), PropertyValue{-32768});
  EXPECT_EQ(projection->GetProperty("Start Index"), PropertyValue{7});  // its leftmost is point 1
  RecordingPainter painter;
  // This first drawing finds each distance as recorded and moves nothing, so the shifts seen later
  // come from the added bar.
  for (const auto& f : {beyond, over, std::static_pointer_cast<FibonacciLineObject>(projection)}) {
    f->Draw(painter, kPane, false, bars, 0, 80);
  }

  bars->AddBar();
  for (const auto& f : {beyond, over, std::static_pointer_cast<FibonacciLineObject>(projection)}) {
    f->Draw(painter, kPane, false, bars, 0, 80);
  }
  // Bar 30 is now the last, so the leftmost point belongs at 30 + 5 = 35. The other point moves by
  // the same bar, which keeps the width of the figure.
  EXPECT_NEAR(beyond->GetValuePoints()[0].X, 35, 1e-6);
  EXPECT_NEAR(beyond->GetValuePoints()[1].X, 41, 1e-6);
  EXPECT_DOUBLE_EQ(beyond->GetValuePoints()[1].Y, 50);
  EXPECT_EQ(beyond->GetProperty("Start Index"), PropertyValue{5});
  // The levels go along with the points.
  EXPECT_NEAR(beyond->GetLevelStarts()[0].X, 35, 1e-6);
  EXPECT_NEAR(projection->GetValuePoints()[1].X, 37, 1e-6);
  // The projection's levels end at its third point, which went from bar 45 to 46.
  EXPECT_NEAR(projection->GetLevelEnds()[0].X, 46, 1e-6);
  EXPECT_NEAR(over->GetValuePoints()[0].X, 10, 1e-6);

  // An index set by hand moves the object at the next drawing; none or a
  // negative one records nothing and moves nothing.
  beyond->SetProperty("Start Index", 3);
  beyond->Draw(painter, kPane, false, bars, 0, 80);
  EXPECT_NEAR(beyond->GetValuePoints()[0].X, 33, 1e-6);  // 3 bars after bar 30
  // Both inputs are turned into the marker for no index, so the figure stays at bar 33 where the
  // previous edit put it.
  for (const int index : {0, -4}) {
    beyond->SetProperty("Start Index", index);
    EXPECT_EQ(beyond->GetProperty("Start Index"), PropertyValue{-32768});
    beyond->Draw(painter, kPane, false, bars, 0, 80);
    EXPECT_NEAR(beyond->GetValuePoints()[0].X, 33, 1e-6);
  }
}

TEST(FibonacciLineTest, LevelsLeftFromALongerListDrawOnlyAsFarAsTheList) {
  auto figure = Retracement();
  RecordingPainter painter;
  figure->Draw(painter, kPane, false, nullptr, 0, 80);
  ASSERT_EQ(figure->GetLevelStarts().size(), 10u);
  // The points made to coincide, then the list shortened: the old levels
  // stay, and only as many as the list has are drawn, in its colours.
  const PointF first = At(10, 100);
  // Putting point 1 onto point 0 leaves no move to measure, so ComputeLevels returns early and
  // keeps the ten cached levels.
  figure->MovePoint(1, first.X, first.Y, false, nullptr);
  figure->SetProperty("Ratios", std::vector<RatioLevel>{{0xFF0000FF, 0.5f}, {kLineColorLevel, 1}});
  RecordingPainter shortened;
  // The figure is drawn as selected, yet two strokes are expected: coinciding points get no
  // construction line between them.
  figure->Draw(shortened, kPane, true, nullptr, 0, 80);
  EXPECT_EQ(figure->GetLevelStarts().size(), 10u);
  ASSERT_EQ(shortened.strokes.size(), 2u);
  EXPECT_EQ(shortened.strokes[0].pen.Color, 0xFF0000FFu);
  EXPECT_EQ(shortened.texts.size(), 2u);
  EXPECT_FALSE(figure->HitTest(400, 130, false)) << "150 is the tenth level, not drawn";
}

// The hit at y 252 is 2 pixels off the level and within the tolerance of 3 for a pen of width 1.
// The probes at x 50 and x 500 lie outside the level's own span, so they hit just when that side
// is extended.
TEST(FibonacciLineTest, HitsFollowTheExtensionSwitches) {
  // The 50% level (75) at y 250 from x 100 to 300.
  const struct {
    int openStart, openEnd;
    bool inside, before, after;
  } cases[] = {{0, 0, true, false, false},
               {1, 0, true, true, false},
               {0, 1, true, false, true},
               {1, 1, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.openStart) + std::to_string(c.openEnd));
    // Both kinds use the same hit code but different points; the projection's values are chosen so
    // that 50 + 0.5 × 50 again gives 75.
    for (const std::string key : {"FiboRetracement", "FiboProjection"}) {
      SCOPED_TRACE(key);
      // The projection of 50 -> 100 from 50, from bar 10 to bar 30: the same level.
      auto figure = key == "FiboRetracement" ? Retracement()
                                             : Place(key, {At(0, 50), At(10, 100), At(30, 50)});
      figure->SetProperty("Extend Start", c.openStart);
      figure->SetProperty("Extend End", c.openEnd);
      EXPECT_EQ(figure->HitTest(200, 252, false), c.inside);
      EXPECT_EQ(figure->HitTest(50, 250, false), c.before);
      EXPECT_EQ(figure->HitTest(500, 250, false), c.after);
    }
  }
  // The move between the points only while selected.
  auto figure = Retracement();
  // The point (150, 225) lies on the line from (100, 200) to (300, 300). The nearest level, 89.3
  // at y 221.4, is 3.6 pixels away and so out of reach, which leaves the construction line as the
  // one thing to hit.
  EXPECT_FALSE(figure->HitTest(150, 225, false));
  EXPECT_TRUE(figure->HitTest(150, 225, true));
}

// The settings differ from the defaults on purpose: one lost in saving or copying would fall back
// to its default and show up as a difference.
TEST(FibonacciLineTest, SavedLoadedClonedAndCopiedEverythingStays) {
  auto retracement = Retracement();
  retracement->SetProperty("Ratios",
                           std::vector<RatioLevel>{{0xFF00FF00, 0.25f}, {kLineColorLevel, 3}});
  retracement->SetProperty("Extend Start", 1);
  retracement->SetProperty("Ratio Position", 1);
  retracement->SetProperty("Value Position", 2);
  auto projection =
      Place<FibonacciLineProjObject>("FiboProjection", {At(10, 100), At(20, 150), At(40, 120)});
  projection->SetProperty("Start Index", 12);
  for (const auto& figure :
       {retracement, std::static_pointer_cast<FibonacciLineObject>(projection)}) {
    SCOPED_TRACE(figure->GetTypeKey());
    qv::testing::ExpectSameProperties(*figure, *qv::testing::SavedAndLoaded(*figure));
    qv::testing::ExpectSameProperties(*figure, *figure->Clone());
  }
  EXPECT_EQ(projection->GetProperty("Mid Value"), PropertyValue{120.0f});
  const std::vector<PropertyItem> items = projection->GetProperties();
  // The projection has the retracement's 11 properties and its middle value, which must stand
  // between the end value and the ratio list.
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[9].Name, "End Value");
  EXPECT_EQ(items[10].Name, "Mid Value");
  EXPECT_EQ(items[11].Kind, RatioListKind);
  EXPECT_EQ(retracement->GetProperties().size(), 11u);

  // A retracement takes a projection's members; a projection nothing of a
  // retracement's.
  auto copy = Retracement();
  copy->CopyFrom(*projection);
  EXPECT_EQ(copy->GetProperty("Start Index"), PropertyValue{12});
  // 100 is the projection's start value; the retracement's own was 50, so this shows that the
  // value was replaced.
  EXPECT_EQ(copy->GetProperty("Start Value"), PropertyValue{100.0f});
  auto target = Place<FibonacciLineProjObject>("FiboProjection", {At(1, 1), At(2, 2), At(3, 3)});
  // The clone keeps the state from before the copy, to compare with afterwards.
  const auto before = target->Clone();
  target->CopyFrom(*retracement);
  qv::testing::ExpectSameProperties(*before, *target);
}

// Numbers below 1 load as no index, and the largest int is cut to 32767. Text that is not a number
// is expected to give the default.
TEST(FibonacciLineTest, ASavedStartIndexOutOfRangeLoadsWithinIt) {
  const struct {
    const char* ref;
    int index;
  } cases[] = {{"0", -32768}, {"-7", -32768}, {"5", 5}, {"2147483647", 32767}, {"x", -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    auto figure = LoadXml("FiboRetracement", std::string(R"(<O Ref=")") + c.ref + R"("/>)");
    EXPECT_EQ(figure->GetProperty("Start Index"), PropertyValue{c.index});
    // Loaded defaults of the switches.
    EXPECT_EQ(figure->GetProperty("Extend Start"), PropertyValue{0});
    EXPECT_EQ(figure->GetProperty("Extend End"), PropertyValue{1});
  }
}

}  // namespace
