/*
 * Exercises the shared behaviour of chart figures: defaults, properties, saved texts, damaged
 * input, handles, moving and copying. Most tests use the line figure; a small one-point figure
 * stands for a different class. Saved forms are checked through an in-memory node tree or by
 * loading XML markup, so both kinds of store are covered. Tests that need screen positions set a
 * linear translator first, since a figure without one cannot be hit or drawn.
 */
#include "qv_orbisk/chart/drawing/drawing_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/line_object.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

// A one-point figure of another class, for what must not cross classes.
class MarkFigure : public DrawingObjectBase {
 public:
  MarkFigure() : DrawingObjectBase(1) {}
  bool MovePoint(int index, float x, float y, bool, const DataProviderPtr&) override {
    // Forwards to the base, whose PlacePoint also fills points that are still unset.
    return PlacePoint(index, x, y);
  }
  bool HitTest(float, float, bool) const override { return false; }
  void Draw(FigurePainter&, const RectF&, bool, const DataProviderPtr&, int, int) override {}
  std::unique_ptr<DrawingObjectBase> Clone() const override {
    return std::make_unique<MarkFigure>(*this);
  }
  void CopyFrom(const DrawingObjectBase& other) override {
    // The pointer cast gives null for a figure of another class, and then nothing is copied.
    if (auto* mark = dynamic_cast<const MarkFigure*>(&other)) CopyBaseFrom(*mark);
  }
};

// Saves in mode 0 and returns the node tree, which a test can inspect or load into another figure.
std::shared_ptr<kit::PropNode> Store(DrawingObjectBase& object) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, false);
  object.DoPropExchange(px, 0);
  return node;
}

std::string StoredText(const kit::PropNode& node, const std::string& key) {
  const auto found = node.values.find(key);
  // The marker keeps an absent key apart from one saved with an empty text.
  if (found == node.values.end()) return "(missing)";
  return kit::FormatPropValue(found->second);
}

// Loads the object from the attributes and children of an XML element.
void LoadXml(DrawingObjectBase& object, const std::string& markup, int mode = 0) {
  XmlDocument doc;
  ASSERT_TRUE(doc.set_document(markup)) << markup;
  // The document is rewound and then moved to its first element, the one whose attributes and
  // children the exchange reads.
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  object.DoPropExchange(px, mode);
}

TEST(DrawingObjectTest, NewObjectsOfEachLineToolStartUnsetWithTheDefaultPen) {
  // The instance name is the key with blanks between its words, and the two horizontal and
  // vertical tools need one point instead of two.
  const struct {
    const char* key;
    const char* instanceName;
    int points;
  } cases[] = {{"Line", "Line", 2},
               {"LineSegment", "Line Segment", 2},
               {"ArrowLine", "Arrow Line", 2},
               {"HorizontalLine", "Horizontal Line", 1},
               {"VerticalLine", "Vertical Line", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const DrawingObjectPtr object = create_drawing_object(c.key);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetTypeKey(), c.key);
    EXPECT_EQ(object->GetInstanceName(), c.instanceName);
    ASSERT_EQ(object->GetPointCount(), c.points);
    for (const ValuePoint& p : object->GetValuePoints()) EXPECT_EQ(p, kUnsetValuePoint);
    EXPECT_TRUE(object->IsColorUnset());
    EXPECT_EQ(object->GetLineColor(), 0xFF87CEFAu);
    EXPECT_EQ(object->GetLineWidth(), 1.0f);
    EXPECT_EQ(object->GetPenStyle(), 0);
    EXPECT_TRUE(object->IsVisible());
  }
  // Made without the factory, a figure has no name yet.
  EXPECT_EQ(LineObject(0, false, false, false, false).GetInstanceName(), "");
}

TEST(DrawingObjectTest, PropertyValuesReadAsTheAskedAlternativeOrItsZero) {
  const struct {
    PropertyValue value;
    std::uint32_t color;
    int integer;
    float decimal;
  } cases[] = {
      {PropertyValue{std::uint32_t{0x12345678}}, 0x12345678, 0, 0.0f},
      {PropertyValue{7}, kOpaqueBlack, 7, 0.0f},
      {PropertyValue{2.5f}, kOpaqueBlack, 0, 2.5f},
      {PropertyValue{std::string("3")}, kOpaqueBlack, 0, 0.0f},
      {PropertyValue{std::vector<RatioLevel>{{0xFF0000FF, 0.5f}}}, kOpaqueBlack, 0, 0.0f},
  };
  // Each value holds one type and is read as all three. The two reads that do not match must give
  // 0, or opaque black when a colour is asked for.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.index());
    EXPECT_EQ(property_as_color(c.value), c.color);
    EXPECT_EQ(property_as_int(c.value), c.integer);
    EXPECT_EQ(property_as_float(c.value), c.decimal);
  }

  LineObject line(0, false, false, false, false);
  line.SetProperty("Line Width", 3);  // an int where a float belongs
  EXPECT_EQ(line.GetLineWidth(), 0.0f);
  line.SetProperty("Line Style", 2);
  EXPECT_EQ(line.GetPenStyle(), 2);
  line.SetProperty("line color", std::uint32_t{0xFF00FF00});  // names are case-sensitive
  // The wrongly spelled name changed nothing, so the colour still counts as not set.
  EXPECT_TRUE(line.IsColorUnset());
  line.SetProperty("Line Color", std::uint32_t{0xFF00FF00});
  EXPECT_FALSE(line.IsColorUnset());
  EXPECT_EQ(line.GetProperty("Line Color"), PropertyValue{std::uint32_t{0xFF00FF00}});
  // Checks the type and not the number: the width must stay a float even after an int was offered.
  EXPECT_EQ(line.GetProperty("Line Width").index(), kFloatValue);
  EXPECT_EQ(line.GetProperty("Line Style"), PropertyValue{2});
  EXPECT_EQ(line.GetProperty("No Such Property"), PropertyValue{kOpaqueBlack});

  // The order is checked as well as the content: colour, width, style.
  const std::vector<PropertyItem> base = MarkFigure().GetProperties();
  ASSERT_EQ(base.size(), 3u);
  EXPECT_EQ(base[0].Name, "Line Color");
  EXPECT_EQ(base[0].Kind, ColorKind);
  EXPECT_EQ(base[1].Name, "Line Width");
  EXPECT_EQ(base[1].Kind, FloatKind);
  EXPECT_EQ(base[2].Name, "Line Style");
  EXPECT_EQ(base[2].Kind, LineStyleKind);
}

TEST(DrawingObjectTest, SavedTextsOfThePenAndThePoints) {
  // The third row shows the rounding: 1/3 is cut to six significant digits, and 45000.123456789 to
  // eight decimals.
  const struct {
    float width;
    int style;
    double x;
    const char* widthText;
    const char* styleText;
    const char* xText;
  } cases[] = {{1.0f, 0, 3.5, "1", "0", "3.50000000"},
               {2.5f, 2, -0.125, "2.5", "2", "-0.12500000"},
               {1.0f / 3, 4, 45000.123456789, "0.333333", "4", "45000.12345679"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widthText);
    MarkFigure mark;
    mark.SetProperty("Line Width", c.width);
    mark.SetProperty("Line Style", c.style);
    mark.SetValuePoint(0, {c.x, 12});
    const auto node = Store(mark);
    // The default colour 0xFF87CEFA written as an unsigned decimal.
    EXPECT_EQ(StoredText(*node, "LineColor"), "4287090426");
    EXPECT_EQ(StoredText(*node, "LineWidth"), c.widthText);
    EXPECT_EQ(StoredText(*node, "PenStyle"), c.styleText);
    // In the node tree a list is a section of its own, whose entries are named Item0, Item1 and so
    // on.
    const auto& item = node->sections.at("ValuePoint")->sections.at("Item0");
    EXPECT_EQ(StoredText(*item, "X"), c.xText);
    EXPECT_EQ(StoredText(*item, "Y"), "12.00000000");
  }
}

TEST(DrawingObjectTest, SavingAndLoadingKeepsEverythingButTheSetColourMark) {
  // Gives every saved field a value other than its default, so a field that was not loaded would
  // show up below.
  LineObject line(0, true, false, false, true);
  line.SetProperty("Line Color", std::uint32_t{0x80FF0000});
  line.SetProperty("Line Width", 2.5f);
  line.SetInstanceName("Support");
  line.SetVisible(false);
  line.SetValuePoint(0, {10.25, 99.125});
  line.SetValuePoint(1, {20, 101});
  const auto node = Store(line);

  // Starts with all its flags off, so the two values of 1 checked at the end must come from the
  // store.
  LineObject loaded(0, false, false, false, false);
  kit::MemoryPropExchange px(node, true);
  loaded.DoPropExchange(px, 0);
  EXPECT_EQ(loaded.GetLineColor(), 0x80FF0000u);
  // The source had its colour set, yet the mark is raised again by loading.
  EXPECT_TRUE(loaded.IsColorUnset());
  EXPECT_EQ(loaded.GetLineWidth(), 2.5f);
  EXPECT_EQ(loaded.GetInstanceName(), "Support");
  EXPECT_FALSE(loaded.IsVisible());
  EXPECT_EQ(loaded.GetValuePoints(), line.GetValuePoints());
  EXPECT_EQ(loaded.GetProperty("Extend Start"), PropertyValue{1});
  EXPECT_EQ(loaded.GetProperty("End Arrow"), PropertyValue{1});
}

TEST(DrawingObjectTest, StoredPointListsLongerOrShorterThanTheFigure) {
  const std::string three =
      "<Object><ValuePoint X=\"1.5\" Y=\"10\"/><ValuePoint X=\"2.5\" Y=\"20\"/>"
      "<ValuePoint X=\"3.5\" Y=\"30\"/></Object>";
  const std::string one = "<Object><ValuePoint X=\"7\" Y=\"70\"/></Object>";
  const struct {
    const std::string* markup;
    int mode;
    ValuePoint p0, p1;
  } cases[] = {
      {&three, 0, {1.5, 10}, {2.5, 20}},
      {&one, 0, {7, 70}, {-1, -1}},     // point 1 keeps its value
      {&three, 1, {-1, -1}, {-1, -1}},  // a non-zero mode leaves the points alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.markup + " mode " + std::to_string(c.mode));
    LineObject line(0, false, false, false, false);
    // Starts from (-1, -1), which is neither the unset point nor the 0 of a missing coordinate, so
    // a point that was left alone can be told from one that was reset.
    line.SetValuePoint(0, {-1, -1});
    line.SetValuePoint(1, {-1, -1});
    LoadXml(line, *c.markup, c.mode);
    EXPECT_EQ(line.GetValuePoints()[0], c.p0);
    EXPECT_EQ(line.GetValuePoints()[1], c.p1);
  }

  // A non-zero mode still reads the pen, the name and the visibility.
  LineObject line(0, false, false, false, false);
  // The markup includes a point as well, to show that mode 1 reads the attributes and passes over
  // the point.
  LoadXml(line,
          "<Object LineWidth=\"3\" LineColor=\"4278190335\" PenStyle=\"1\" InstanceName=\"A\" "
          "Visibility=\"0\"><ValuePoint X=\"1\" Y=\"1\"/></Object>",
          1);
  EXPECT_EQ(line.GetLineWidth(), 3.0f);
  EXPECT_EQ(line.GetLineColor(), 0xFF0000FFu);
  EXPECT_EQ(line.GetPenStyle(), 1);
  EXPECT_EQ(line.GetInstanceName(), "A");
  EXPECT_FALSE(line.IsVisible());
  EXPECT_EQ(line.GetValuePoints()[0], kUnsetValuePoint);
}

TEST(DrawingObjectTest, MissingDamagedOrHostileValuesLoadAsHarmlessOnes) {
  // A width, colour or style that is missing or unreadable gives 0. An X without a number gives 0
  // too, but an infinite or NaN one gives the unset coordinate. Too large a width is held to
  // 32767, while an int that overflows becomes 0.
  const struct {
    const char* attributes;
    float width;
    std::uint32_t color;
    int style;
    bool xUnset;
    double x;
  } cases[] = {
      {"", 0, 0, 0, false, 0},  // nothing stored: width 0, colour 0, solid; X and Y 0
      {"LineWidth=\"wide\" LineColor=\"red\" PenStyle=\"dashed\" X=\"abc\"", 0, 0, 0, false, 0},
      {"LineWidth=\"nan\" X=\"nan\"", 0, 0, 0, true, 0},
      {"LineWidth=\"-4\" X=\"inf\"", 0, 0, 0, true, 0},
      {"LineWidth=\"1e30\" X=\"1e999\"", 32767, 0, 0, true, 0},
      {"PenStyle=\"99999999999\" X=\" 12.5xyz\"", 0, 0, 0, false, 12.5},
      {"LineColor=\"4294967295\" X=\"-3e2\"", 0, 0xFFFFFFFF, 0, false, -300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    std::string markup = c.attributes;
    // The X attribute goes to the point, the others to the object.
    std::string pointX;
    // X stands last in each row that has it, so cutting from there to the end takes nothing else
    // away.
    if (const auto at = markup.find("X=\""); at != std::string::npos) {
      pointX = markup.substr(at);
      markup.erase(at);
    }
    MarkFigure mark;
    LoadXml(mark, "<Object " + markup + "><ValuePoint " + pointX + "/></Object>");
    EXPECT_EQ(mark.GetLineWidth(), c.width);
    EXPECT_EQ(mark.GetLineColor(), c.color);
    EXPECT_EQ(mark.GetPenStyle(), c.style);
    const ValuePoint p = mark.GetValuePoints()[0];
    if (c.xUnset) {
      // NaN does not equal itself, so this case needs its own test instead of a comparison.
      EXPECT_TRUE(std::isnan(p.X));
    } else {
      EXPECT_EQ(p.X, c.x);
    }
  }
}

TEST(DrawingObjectTest, AHugeStoredPointCountReadsOnlyTheFiguresPoints) {
  // The counted list form of the profile and memory stores: a damaged count
  // of four billion entries, of which only the first is there.
  auto node = std::make_shared<kit::PropNode>();
  auto list = std::make_shared<kit::PropNode>();
  // The count is false on purpose. The load asks for no more entries than the line has points, so
  // it ends after two steps and not after four billion.
  list->values["Count"] = 4000000000LL;
  auto first = std::make_shared<kit::PropNode>();
  first->values["X"] = std::string("5.25");
  first->values["Y"] = std::string("7");
  list->sections["Item0"] = first;
  node->sections["ValuePoint"] = list;
  LineObject line(0, false, false, false, false);
  kit::MemoryPropExchange px(node, true);
  line.DoPropExchange(px, 0);
  EXPECT_EQ(line.GetValuePoints()[0], (ValuePoint{5.25, 7}));
  EXPECT_EQ(line.GetValuePoints()[1], (ValuePoint{0, 0}));  // an absent entry reads as 0, 0
}

TEST(DrawingObjectTest, HandlesAreWithinFourPixelsAndTheLowerIndexWins) {
  // This mapping puts (X, Y) at the screen position (10 X, 10 (100 - Y)), so (10, 90) becomes
  // (100, 100).
  auto translator = std::make_shared<LinearTranslator>();
  LineObject line(0, false, false, false, false);
  line.SetScreenTranslator(translator);
  line.SetValuePoint(0, {10, 90});  // (100, 100)
  line.SetValuePoint(1, {10.5, 90});  // (105, 100)
  // Only the last two rows depend on point 1: 108.9 is 3.9 from it and hits, 109 is exactly 4 away
  // and misses. At 102.5 both points are 2.5 away.
  const struct {
    float x, y;
    int handle;
  } cases[] = {{96.0f, 100, -1},   // exactly 4.0 from point 0
               {96.1f, 100, 0},    // 3.9
               {100, 96.1f, 0},
               {102.5f, 100, 0},   // both within reach: the lower index
               {108.9f, 100, 1},
               {109.0f, 100, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(line.HitTestHandle(c.x, c.y), c.handle) << c.x << "," << c.y;
  }
  // An unset point has no handle.
  line.SetValuePoint(0, kUnsetValuePoint);
  // The position hit point 0 before. Point 1 is 5 pixels off, out of reach, so nothing is left to
  // hit.
  EXPECT_EQ(line.HitTestHandle(100, 100), -1);
}

TEST(DrawingObjectTest, AFigureOutsideAPaneDrawsAndHitsNothing) {
  // Gets valid data points but no translator, so it keeps the placeholder, whose screen positions
  // are treated as invalid.
  const DrawingObjectPtr line = create_drawing_object("Line");
  line->SetValuePoint(0, {1, 1});
  line->SetValuePoint(1, {2, 2});
  RecordingPainter painter;
  // Passes true for selected, so that handles would be drawn here if the points had a screen
  // position.
  line->Draw(painter, {0, 0, 400, 300}, true, nullptr, 0, 10);
  line->DrawHighlight(painter);
  EXPECT_TRUE(painter.strokes.empty());
  EXPECT_TRUE(painter.ellipses.empty());
  EXPECT_EQ(line->HitTestHandle(0, 0), -1);
  EXPECT_FALSE(line->HitTest(0, 0, false));
  // Placing a point on the placeholder leaves it unset.
  line->MovePoint(0, 50, 50, true, nullptr);
  // The point was (1, 1) before, so the placement did write to it: the placeholder answers with
  // the unset point.
  EXPECT_EQ(line->GetValuePoints()[0], kUnsetValuePoint);
}

TEST(DrawingObjectTest, HighlightCirclesGrowWithThePen) {
  auto translator = std::make_shared<LinearTranslator>();
  for (const float width : {1.0f, 3.0f}) {
    LineObject line(0, false, false, false, false);
    line.SetScreenTranslator(translator);
    line.SetProperty("Line Width", width);
    // The second point stays unset on purpose, to show that it is skipped.
    line.SetValuePoint(0, {10, 90});
    RecordingPainter painter;
    line.DrawHighlight(painter);
    ASSERT_EQ(painter.ellipses.size(), 1u);  // the unset point gets none
    const RectF& circle = painter.ellipses[0];
    EXPECT_EQ(circle.Width, width + 7);
    EXPECT_EQ(circle.Height, width + 7);
    // A width of 1 gives a box of 8 from 96 to 104, and a width of 3 one of 10 from 95 to 105;
    // both are centred on 100.
    EXPECT_EQ(circle.X + circle.Width / 2, 100);
    EXPECT_EQ(circle.Y + circle.Height / 2, 100);
  }
}

TEST(DrawingObjectTest, PlacingMovingCloningAndCopying) {
  auto translator = std::make_shared<LinearTranslator>();
  LineObject line(0, false, false, false, false);
  line.SetScreenTranslator(translator);
  // The first placement fills every unset point, later ones move one each.
  line.MovePoint(0, 100, 100, true, nullptr);
  // Point 1 was still unset, so it took the position given for point 0.
  EXPECT_EQ(line.GetValuePoints()[1], (ValuePoint{10, 90}));
  line.MovePoint(1, 200, 50, true, nullptr);
  EXPECT_EQ(line.GetValuePoints()[0], (ValuePoint{10, 90}));
  EXPECT_EQ(line.GetValuePoints()[1], (ValuePoint{20, 95}));
  // The offset is in screen pixels, where y runs downwards: 10 to the right adds one to X, and 10
  // up adds one to Y. Point 1 goes from (200, 50) to (210, 40), which is (21, 96).
  line.MoveBy(10, -10, nullptr);
  EXPECT_EQ(line.GetValuePoints()[0], (ValuePoint{11, 91}));
  EXPECT_EQ(line.GetValuePoints()[1], (ValuePoint{21, 96}));

  line.SetProperty("Line Color", std::uint32_t{0xFF102030});
  const std::unique_ptr<DrawingObjectBase> clone = line.Clone();
  // Compares pointers: the clone uses the same mapping object, not a copy of it.
  EXPECT_EQ(clone->GetScreenTranslator(), line.GetScreenTranslator());
  EXPECT_EQ(clone->GetValuePoints(), line.GetValuePoints());
  // Unlike saving and loading, cloning keeps the mark that a colour was set.
  EXPECT_FALSE(clone->IsColorUnset());

  // Restoring an earlier state: only from a figure of the same class.
  LineObject earlier(0, true, true, false, false);
  earlier.CopyFrom(*clone);
  EXPECT_EQ(earlier.GetValuePoints(), line.GetValuePoints());
  EXPECT_EQ(earlier.GetLineColor(), 0xFF102030u);
  EXPECT_EQ(earlier.GetProperty("Extend Start"), PropertyValue{0});
  MarkFigure mark;
  mark.SetValuePoint(0, {1, 1});
  // Tried in both directions. The figures differ in their number of points, so a copy across
  // classes would also change how many points the target has.
  earlier.CopyFrom(mark);
  EXPECT_EQ(earlier.GetValuePoints(), line.GetValuePoints());
  mark.CopyFrom(earlier);
  EXPECT_EQ(mark.GetValuePoints()[0], (ValuePoint{1, 1}));
}

}  // namespace
