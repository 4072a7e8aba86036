/*
 * Exercises the line tools as the registry creates them, on a linear mapping where the expected
 * pixels can be worked out by hand. MakeLine sets the translator and places the points through
 * MovePoint; the tables then set switches by property name, as an editor would, and look at the
 * strokes and texts the recording painter collected or at the answer of HitTest. Further tests
 * follow a price through repeated drawing, editing and saving, and compare the saved keys and
 * offered properties of the kinds.
 */
#include "qv_orbisk/chart/drawing/line_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

// At 10 pixels per bar and per unit this shows bars 0 to 40 and the values from 100 down to 70.
constexpr RectF kPane{0, 0, 400, 300};

// A line of the tool on the linear pane (x = 10 per bar, y = 10 per unit
// below 100) with its points at the data positions.
std::shared_ptr<LineObject> MakeLine(const std::string& key, std::vector<ValuePoint> points,
                                     std::shared_ptr<ScreenTranslator> translator = nullptr) {
  auto line = std::dynamic_pointer_cast<LineObject>(create_drawing_object(key));
  EXPECT_TRUE(line) << key;
  // The translator has to be in place before the loop, which calls DataToScreen to turn each data
  // point into the pixel position MovePoint expects.
  line->SetScreenTranslator(translator ? translator : std::make_shared<LinearTranslator>());
  // Placed as a click places them (a horizontal line takes its value so).
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointF at = line->DataToScreen(points[i]);
    line->MovePoint(static_cast<int>(i), at.X, at.Y, true, nullptr);
  }
  return line;
}

// (10, 95) is at (100, 50), (20, 90) at (200, 100).
const std::vector<ValuePoint> kTwoPoints{{10, 95}, {20, 90}};

void ExpectNear(PointF actual, PointF expected) {
  EXPECT_NEAR(actual.X, expected.X, 1e-3) << "x";
  EXPECT_NEAR(actual.Y, expected.Y, 1e-3) << "y";
}

// The two points give a slope of one half, so the line extended back to x 0 is at y 0, and on to x
// 400 at y 50 + 300 / 2 = 200. An arrow head adds two strokes to the shaft. The vertical case
// leaves both switches off and still expects the full pane height, while the horizontal line with
// both off shrinks to its 2 pixel stub.
TEST(LineObjectTest, EachToolDrawsItsStretchOfTheLine) {
  const struct {
    const char* key;
    std::vector<ValuePoint> points;
    bool openStart, openEnd;  // changed from the tool's own when they differ
    PointF from, to;
    std::size_t strokes;
  } cases[] = {
      {"Line", kTwoPoints, true, true, {0, 0}, {400, 200}, 1},
      {"LineSegment", kTwoPoints, false, false, {100, 50}, {200, 100}, 1},
      {"LineSegment", kTwoPoints, true, false, {0, 0}, {200, 100}, 1},
      {"LineSegment", kTwoPoints, false, true, {100, 50}, {400, 200}, 1},
      {"ArrowLine", kTwoPoints, false, false, {100, 50}, {200, 100}, 3},
      {"HorizontalLine", {{10, 95}}, true, true, {0, 50}, {400, 50}, 1},
      {"HorizontalLine", {{10, 95}}, false, false, {100, 50}, {102, 50}, 1},
      {"VerticalLine", {{10, 95}}, false, false, {100, 0}, {100, 300}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.openStart ? " start" : "") + (c.openEnd ? " end" : ""));
    auto line = MakeLine(c.key, c.points);
    line->SetProperty("Extend Start", c.openStart ? 1 : 0);
    line->SetProperty("Extend End", c.openEnd ? 1 : 0);
    RecordingPainter painter;
    line->Draw(painter, kPane, false, nullptr, 0, 40);
    ASSERT_EQ(painter.strokes.size(), c.strokes);
    ExpectNear(painter.strokes[0].from, c.from);
    ExpectNear(painter.strokes[0].to, c.to);
    EXPECT_EQ(painter.strokes[0].pen.Color, 0xFF87CEFAu);
  }
}

// In both cases the wings reach back 8 pixels plus the line width, and half of that to each side:
// 9 and 4.5 for width 1, 12 and 6 for width 4.
TEST(LineObjectTest, TheOpenArrowHeadIsTwoStrokesBackFromTheTip) {
  const struct {
    float width;
    PointF wingA, wingB;
  } cases[] = {{1, {191, 104.5f}, {191, 95.5f}}, {4, {188, 106}, {188, 94}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // From (100, 100) to (200, 100).
    auto line = MakeLine("ArrowLine", {{10, 90}, {20, 90}});
    line->SetProperty("Line Width", c.width);
    line->SetProperty("Start Arrow", 1);
    RecordingPainter painter;
    line->Draw(painter, kPane, false, nullptr, 0, 40);
    // The strokes come in the order Draw makes them: the shaft, two for the start head, two for
    // the end head.
    ASSERT_EQ(painter.strokes.size(), 5u);
    // Start head at (100, 100) pointing left, end head at (200, 100).
    ExpectNear(painter.strokes[1].from, {100, 100});
    // The start head is the end head turned half round, so the distance from the tip is mirrored
    // and the sides swap: for width 1 the wing is at x 200 - 191 + 100 = 109 and y 95.5.
    ExpectNear(painter.strokes[1].to, {200 - c.wingA.X + 100, c.wingB.Y});
    ExpectNear(painter.strokes[3].from, {200, 100});
    ExpectNear(painter.strokes[3].to, c.wingA);
    ExpectNear(painter.strokes[4].to, c.wingB);
  }
}

// The tolerance is the line width plus 2, so 3 pixels at width 1 and 6 at width 4, and a probe at
// exactly that distance misses, as x 103 does beside the vertical line at 100. Distance is
// measured square to the line: the probe at (300, 156) is 6 pixels below it but about 5.4 away.
// Probes at y -500 and x -50 hit because HitTest does not cut the line to the pane.
TEST(LineObjectTest, HitsFollowTheDrawnStretch) {
  const struct {
    const char* key;
    std::vector<ValuePoint> points;
    bool openStart, openEnd;
    float width;
    PointF probe;
    bool hit;
  } cases[] = {
      {"Line", kTwoPoints, true, true, 1, {300, 150}, true},
      {"Line", kTwoPoints, true, true, 1, {300, 153}, true},  // 2.7 px off; t = 3
      {"Line", kTwoPoints, true, true, 1, {300, 156}, false},
      {"LineSegment", kTwoPoints, false, false, 1, {150, 75}, true},
      {"LineSegment", kTwoPoints, false, false, 1, {300, 150}, false},
      {"LineSegment", kTwoPoints, true, false, 1, {50, 25}, true},  // beyond the start
      {"LineSegment", kTwoPoints, true, false, 1, {300, 150}, false},
      {"LineSegment", kTwoPoints, false, true, 1, {300, 150}, true},
      {"LineSegment", kTwoPoints, false, true, 1, {50, 25}, false},
      {"VerticalLine", {{10, 95}}, false, false, 1, {102.9f, -500}, true},
      {"VerticalLine", {{10, 95}}, false, false, 1, {103, 40}, false},
      {"VerticalLine", {{10, 95}}, false, false, 4, {105.9f, 900}, true},
      {"HorizontalLine", {{10, 95}}, true, true, 1, {-50, 52}, true},
      {"HorizontalLine", {{10, 95}}, false, false, 1, {101, 51}, true},  // the stub
      {"HorizontalLine", {{10, 95}}, false, false, 1, {150, 50}, false},
  };
  for (const auto& c : cases) {
    auto line = MakeLine(c.key, c.points);
    line->SetProperty("Extend Start", c.openStart ? 1 : 0);
    line->SetProperty("Extend End", c.openEnd ? 1 : 0);
    line->SetProperty("Line Width", c.width);
    EXPECT_EQ(line->HitTest(c.probe.X, c.probe.Y, false), c.hit)
        << c.key << " " << c.openStart << c.openEnd << " at " << c.probe.X << "," << c.probe.Y;
  }
}

TEST(LineObjectTest, AHorizontalLineKeepsItsPriceToTheLastDigit) {
  // The pane maps y 0 to 12.3456789 and one pixel to one unit.
  auto translator = std::make_shared<LinearTranslator>(0, 10, 0, 12.3456789, 1);
  // No points are passed, so the line is still unplaced and its value can be checked before the
  // first MovePoint.
  auto line = MakeLine("HorizontalLine", {}, translator);
  EXPECT_EQ(line->GetLineValue(), LineObject::kUnplacedLineValue);
  // At y 0 the mapping gives back its top value without any rounding, which is why the checks
  // below can ask for exact equality.
  line->MovePoint(0, 100, 0, true, nullptr);
  RecordingPainter painter;
  // Each Draw writes LineValue into the point again, so any rounding on that path would show in
  // the price afterwards.
  for (int i = 0; i < 100; ++i) line->Draw(painter, kPane, false, nullptr, 0, 40);
  EXPECT_EQ(line->GetValuePoints()[0].Y, 12.3456789);
  // What the property grid shows comes back unchanged and changes nothing.
  line->SetProperty("Line Value", line->GetProperty("Line Value"));
  line->Draw(painter, kPane, false, nullptr, 0, 40);
  EXPECT_EQ(line->GetValuePoints()[0].Y, 12.3456789);

  // Saved and loaded, the price stays whole as well.
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(node, false);
  line->DoPropExchange(store, 0);
  auto loaded = MakeLine("HorizontalLine", {}, translator);
  kit::MemoryPropExchange load(node, true);
  // The loaded line was never placed. Its value has to come from the loaded point, or the Draw
  // that follows would write the unplaced value over the price.
  loaded->DoPropExchange(load, 0);
  loaded->Draw(painter, kPane, false, nullptr, 0, 40);
  EXPECT_EQ(loaded->GetValuePoints()[0].Y, 12.34567890);
  EXPECT_EQ(loaded->GetLineValue(), 12.34567890);
}

TEST(LineObjectTest, AHorizontalLineWritesItsValueAtTheRightEdge) {
  auto line = MakeLine("HorizontalLine", {});
  line->MovePoint(0, 100, 50, true, nullptr);  // value 95
  // The steps run in order on one line, so the value 15 set in the second stays for the later
  // ones. Value 15 lies at y (100 - 15) * 10 = 850, below the pane, and the label is still drawn
  // there.
  const struct {
    const char* step;
    bool font;
    PropertyValue lineValue;  // set before drawing, when not empty text
    int showValue;
    const char* label;        // nullptr: none
    float labelY;
  } cases[] = {
      {"placed", true, std::string(), 1, "95.000", 50 - 1 - 12},
      {"moved by Line Value", true, 15.0f, 1, "15.000", 850 - 1 - 12},
      {"value hidden", true, std::string(), 0, nullptr, 0},
      {"no chart font", false, std::string(), 1, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // The figure only hands its font on, and the recorder never looks at it:
    // any pointer that is not null serves as one.
    static const int token = 0;
    // This shared pointer has no owner and merely carries an address: it tests as not null, which
    // is what Draw asks, and deletes nothing when it goes.
    line->SetFont(c.font ? ChartFontPtr(ChartFontPtr(), reinterpret_cast<const wxFont*>(&token))
                         : ChartFontPtr());
    // A text value in the table means that the step leaves the line's value alone.
    if (c.lineValue.index() != kTextValue) line->SetProperty("Line Value", c.lineValue);
    line->SetProperty("Show Value", c.showValue);
    RecordingPainter painter;
    line->Draw(painter, kPane, false, nullptr, 0, 40);
    if (!c.label) {
      EXPECT_TRUE(painter.texts.empty());
      continue;
    }
    ASSERT_EQ(painter.texts.size(), 1u);
    EXPECT_EQ(painter.texts[0].text, c.label);
    // The label takes the line's colour 0xFF87CEFA with the alpha replaced by 0x80.
    EXPECT_EQ(painter.texts[0].color, 0x8087CEFAu);
    // Six characters of 7 pixels make the 42, and 5 is the gap to the right edge.
    ExpectNear(painter.texts[0].topLeft, {400 - 42 - 5, c.labelY});
  }
}

TEST(LineObjectTest, SavedSwitchesByKindAndTheirDefaults) {
  const struct {
    const char* key;
    std::set<std::string> ownKeys;
  } stored[] = {{"Line", {"OpenStart", "OpenEnd", "StartArrow", "EndArrow"}},
                {"HorizontalLine", {"OpenStart", "OpenEnd", "ShowValue"}},
                {"VerticalLine", {}}};
  const std::set<std::string> baseKeys{"LineWidth", "LineColor", "PenStyle", "InstanceName",
                                       "Visibility"};
  for (const auto& c : stored) {
    SCOPED_TRACE(c.key);
    auto node = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange px(node, false);
    create_drawing_object(c.key)->DoPropExchange(px, 0);
    std::set<std::string> keys;
    for (const auto& [key, value] : node->values) keys.insert(key);
    std::set<std::string> expected = baseKeys;
    expected.insert(c.ownKeys.begin(), c.ownKeys.end());
    // The sets must be equal, so a key saved by a kind that should not have it fails as well as a
    // missing one.
    EXPECT_EQ(keys, expected);
  }

  // Missing switches: a free line becomes a segment whatever its tool, a
  // horizontal line keeps its extensions and its label.
  const struct {
    const char* key;
    int open;
    int showValue;
  } missing[] = {{"Line", 0, 1}, {"ArrowLine", 0, 1}, {"HorizontalLine", 1, 1}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.key);
    auto line = MakeLine(c.key, {});
    // The switch starts at the opposite of what is expected, so a load that left it untouched
    // would fail.
    line->SetProperty("Extend Start", 1 - c.open);
    // A free line does not exchange "ShowValue", so a flipped switch would stay flipped there. Its
    // expected 1 is the field's initial value.
    if (line->GetLineKind() == LineObject::kHorizontalLine) {
      line->SetProperty("Show Value", 1 - c.showValue);
    }
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document("<Object LineWidth=\"1\"/>"));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    line->DoPropExchange(px, 0);
    EXPECT_EQ(line->GetProperty("Extend Start"), PropertyValue{c.open});
    EXPECT_EQ(line->GetProperty("Extend End"), PropertyValue{c.open});
    // For "ArrowLine" this is a real change, as the tool itself starts with the end arrow on.
    EXPECT_EQ(line->GetProperty("End Arrow"), PropertyValue{0});
    EXPECT_EQ(line->GetProperty("Show Value"), PropertyValue{c.showValue});
  }
}

TEST(LineObjectTest, PropertiesOfferedByKind) {
  const struct {
    const char* key;
    std::vector<std::string> names;
  } cases[] = {
      {"Line",
       {"Line Color", "Line Width", "Line Style", "Extend Start", "Extend End", "Start Arrow",
        "End Arrow"}},
      {"HorizontalLine",
       {"Line Color", "Line Width", "Line Style", "Extend Start", "Extend End", "Show Value",
        "Line Value"}},
      {"VerticalLine", {"Line Color", "Line Width", "Line Style"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto line = create_drawing_object(c.key);
    std::vector<std::string> names;
    for (const PropertyItem& item : line->GetProperties()) {
      names.push_back(item.Name);
      // Every item offered goes back in through SetProperty with its value.
      const std::size_t index = item.Kind == ColorKind ? kColorValue
                                : item.Kind == FloatKind ? kFloatValue
                                                         : kIntValue;
      EXPECT_EQ(item.Value.index(), index) << item.Name;
      // "Line Value" is still the unplaced -2147483648 here, a power of two that a float holds
      // exactly.
      line->SetProperty(item.Name, item.Value);
      EXPECT_EQ(line->GetProperty(item.Name), item.Value) << item.Name;
    }
    // The order counts too: the base's properties come first, then those the kind adds.
    EXPECT_EQ(names, c.names);
  }
  // Every kind answers all six names.
  const auto vertical = create_drawing_object("VerticalLine");
  // The vertical line does not list "End Arrow" in GetProperties, but SetProperty and GetProperty
  // do not look at the kind.
  vertical->SetProperty("End Arrow", 1);
  EXPECT_EQ(vertical->GetProperty("End Arrow"), PropertyValue{1});
}

}  // namespace
