// Saved form, Clone and CopyFrom of the marker, shape, multiline, triangle
// and text figures, all through the tool registry.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <typeinfo>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/chart/drawing/marker_objects.h"
#include "qv_orbisk/chart/drawing/multiline_object.h"
#include "qv_orbisk/chart/drawing/shape_objects.h"
#include "qv_orbisk/chart/drawing/sym_triangle_object.h"
#include "qv_orbisk/chart/drawing/text_object.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::LinearTranslator;

// One row per registered tool key. The tests run over these rows, so what a row says is checked
// for creation, saving, loading, Clone and CopyFrom alike.
struct Tool {
  const char* key;
  const char* displayName;
  // Must equal the point count of a freshly created figure.
  std::size_t points;
  // Properties changed from the tool's own before saving.
  std::vector<std::pair<std::string, PropertyValue>> edits;
  // The keys saved after the base's.
  std::set<std::string> ownKeys;
};

// Built on the first call and then shared. Edits use the property names and ownKeys the saved
// keys, which differ: "Arrow Size" is saved as "ArrowSize", "Segment Count" as "SegCount". The own
// keys must be complete, because they are compared as an exact set. Some display names occur
// twice, as for "EmptyCircle" and "EmptyOval", so only the key tells such tools apart.
const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools{
      {"UpArrow", "UpArrow", 1, {{"Arrow Size", 2.5f}, {"Arrow Color", 0xFF102030u}},
       {"ArrowSize"}},
      {"DownArrow", "DownArrow", 1, {{"Arrow Size", 0.0f}}, {"ArrowSize"}},
      {"LeftArrow", "LeftArrow", 1, {{"Arrow Size", 3.0f}}, {"ArrowSize"}},
      {"RightArrow", "RightArrow", 1, {{"Line Width", 2.0f}}, {"ArrowSize"}},
      {"EmptyRectangle", "Empty Rectangle", 2, {{"Line Style", 2}}, {"Solid"}},
      {"SolidRectangle", "Solid Rectangle", 2, {{"Solid", 0}}, {"Solid"}},
      {"EmptyCircle", "Empty Circle", 2, {{"Line Width", 3.0f}}, {"Solid"}},
      {"EmptyOval", "Empty Circle", 2, {{"Line Color", 0xFF00FF00u}}, {"Solid"}},
      {"SolidCircle", "Solid Circle", 2, {{"Solid", 0}}, {"Solid"}},
      {"SolidOval", "Solid Circle", 2, {{"Line Style", 4}}, {"Solid"}},
      {"Arc", "Arc", 2, {{"Line Width", 4.0f}, {"Line Style", 3}}, {}},
      {"EmptyTriangle", "Empty Triangle", 3, {{"Line Color", 0xFFAA0000u}}, {"Solid"}},
      {"SolidTriangle", "Solid Triangle", 3, {{"Solid", 0}}, {"Solid"}},
      {"EmptyEllipse", "Empty Ellipse", 2, {{"Ratio", 1.5f}}, {"Solid", "Ratio"}},
      {"SolidEllipse", "Solid Ellipse", 2, {{"Solid", 0}, {"Ratio", 4.25f}}, {"Solid", "Ratio"}},
      {"MultiLineSegment", "Multiline Segment", 2,
       {{"Segment Count", 4}, {"Show Segment", 1}}, {"SegCount", "ShowSeg"}},
      {"SymmetricalTriangle", "Symmetrical Triangle", 4,
       {{"Extend Start", 1}, {"Extend End", 1}}, {"OpenStart", "OpenEnd"}},
      {"Text", "Text", 1,
       {{"Text", std::string("two\nlines \xe2\x82\xac")}, {"Text Color", 0xFF445566u}},
       {"Text", "Font"}},
  };
  return tools;
}

// The tool's figure on the linear pane, its points at distinct places and
// its edits made.
DrawingObjectPtr Edited(const Tool& tool) {
  DrawingObjectPtr figure = create_drawing_object(tool.key);
  EXPECT_TRUE(figure) << tool.key;
  // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is noted above
  // and the null pointer handed back before anything is called on it.
  if (!figure) return figure;
  figure->SetScreenTranslator(std::make_shared<LinearTranslator>());
  for (int i = 0; i < figure->GetPointCount(); ++i) {
    // Gives (10, 90), (17, 86.75), (24, 77) and (31, 60.75). The points differ in both coordinates
    // and do not lie on one line, so a lost or swapped point shows up in the comparison.
    figure->SetValuePoint(i, {10.0 + 7 * i, 90.0 - 3.25 * i * i});
  }
  for (const auto& [name, value] : tool.edits) figure->SetProperty(name, value);
  return figure;
}

// Equal points and equal answers to every property name the figure offers
// (and those edited, which an arrow or a text does not offer).
void ExpectSame(const Tool& tool, const DrawingObjectBase& actual,
                const DrawingObjectBase& expected) {
  // typeid on a reference to a polymorphic class yields the class of the object itself, so a copy
  // cut down to the base would be noticed.
  EXPECT_EQ(typeid(actual), typeid(expected));
  EXPECT_EQ(actual.GetValuePoints(), expected.GetValuePoints());
  std::vector<std::string> names;
  // The names come from the expected figure. A name added twice below does no harm, it is merely
  // compared twice.
  for (const PropertyItem& item : expected.GetProperties()) names.push_back(item.Name);
  for (const auto& edit : tool.edits) names.push_back(edit.first);
  names.push_back(kLineWidthProperty);
  names.push_back(kLineStyleProperty);
  for (const std::string& name : names) {
    EXPECT_EQ(actual.GetProperty(name), expected.GetProperty(name)) << name;
  }
}

TEST(ShapeRoundTripTest, EachToolRegistersItsClassAndName) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.key);
    const DrawingObjectPtr figure = create_drawing_object(tool.key);
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->GetInstanceName(), tool.displayName);
    EXPECT_EQ(static_cast<std::size_t>(figure->GetPointCount()), tool.points);
    // A new figure has its full number of points from the start, each holding the unset mark until
    // it is placed.
    for (const ValuePoint& point : figure->GetValuePoints()) EXPECT_EQ(point, kUnsetValuePoint);
  }
}

TEST(ShapeRoundTripTest, SavedAndLoadedEachToolComesBackTheSame) {
  // The keys the base writes for every tool. A new base field must be added here, or the exact
  // comparison below fails for all rows.
  const std::set<std::string> baseKeys{"LineWidth", "LineColor", "PenStyle", "InstanceName",
                                       "Visibility"};
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.key);
    const DrawingObjectPtr figure = Edited(tool);
    auto node = std::make_shared<kit::PropNode>();
    // The flag gives the direction: false writes into the node, true reads from it.
    kit::MemoryPropExchange save(node, false);
    figure->DoPropExchange(save, 0);
    std::set<std::string> keys;
    for (const auto& [key, value] : node->values) keys.insert(key);
    std::set<std::string> expected = baseKeys;
    expected.insert(tool.ownKeys.begin(), tool.ownKeys.end());
    // The text has no font codec here: its "Font" is saved empty.
    EXPECT_EQ(keys, expected);
    // The points are saved in a section of their own, which is why they do not appear among the
    // keys compared above.
    EXPECT_EQ(node->sections.count("ValuePoint"), 1u);

    // Through the registry's load, as the manager reads a saved entry.
    node->values["Type"] = std::string(tool.key);
    // The type key was added to the node only after the key comparison, since the figure itself
    // does not write it; load_drawing_object gets it together with the figure's own keys.
    kit::MemoryPropExchange load(node, true);
    const DrawingObjectPtr loaded = load_drawing_object(load);
    ASSERT_TRUE(loaded);
    // The saved keys hold no translator, so the loaded figure is given the one of the figure it is
    // compared with.
    loaded->SetScreenTranslator(figure->GetScreenTranslator());
    ExpectSame(tool, *loaded, *figure);
  }
}

TEST(ShapeRoundTripTest, KeysMissingOnLoadTakeTheSavedFormsDefaults) {
  // "before" sets values that differ from the expected defaults, so a load that leaves them alone
  // is noticed. The hollow tools need no such edit: a missing "Solid" loads as 1, even for a tool
  // whose name says empty.
  const struct {
    const char* key;
    std::vector<std::pair<std::string, PropertyValue>> before, after;
  } cases[] = {
      {"EmptyRectangle", {}, {{"Solid", 1}}},
      {"EmptyCircle", {}, {{"Solid", 1}}},
      {"EmptyTriangle", {}, {{"Solid", 1}}},
      {"EmptyEllipse", {{"Ratio", 5.0f}}, {{"Solid", 1}, {"Ratio", 2.618f}}},
      {"UpArrow", {{"Arrow Size", 4.0f}}, {{"Arrow Size", 1.0f}}},
      // A new multiline has one segment without ticks; a loaded one without
      // the keys has the count 0 (drawn as one) and its ticks on.
      {"MultiLineSegment", {}, {{"Segment Count", 0}, {"Show Segment", 1}}},
      {"SymmetricalTriangle", {{"Extend Start", 1}, {"Extend End", 1}},
       {{"Extend Start", 0}, {"Extend End", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    DrawingObjectPtr figure = create_drawing_object(c.key);
    for (const auto& [name, value] : c.before) figure->SetProperty(name, value);
    XmlDocument doc;
    // The element has a line width and none of the keys under test. It has to be found before the
    // exchange is built, because the exchange is given the document's current element.
    ASSERT_TRUE(doc.set_document("<Object LineWidth=\"1\"/>"));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    figure->DoPropExchange(px, 0);
    for (const auto& [name, value] : c.after) EXPECT_EQ(figure->GetProperty(name), value) << name;
  }
}

TEST(ShapeRoundTripTest, CloneAndCopyFromCarryEverythingAndOnlyWithinTheClass) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.key);
    const DrawingObjectPtr figure = Edited(tool);
    // Name and visibility are set away from what a new figure has, so that the clone has to carry
    // them over.
    figure->SetInstanceName("mine");
    figure->SetVisible(false);
    const std::unique_ptr<DrawingObjectBase> clone = figure->Clone();
    ExpectSame(tool, *clone, *figure);
    EXPECT_EQ(clone->GetInstanceName(), "mine");
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_EQ(clone->GetTypeKey(), tool.key);
    // The clone shares the same translator object; it does not get one of its own.
    EXPECT_EQ(clone->GetScreenTranslator(), figure->GetScreenTranslator());

    // Unlike the clone, this target starts as a separate new figure and has to take everything
    // through CopyFrom.
    const DrawingObjectPtr fresh = create_drawing_object(tool.key);
    fresh->CopyFrom(*figure);
    ExpectSame(tool, *fresh, *figure);
    EXPECT_EQ(fresh->GetInstanceName(), "mine");

    // From a figure of another class nothing is taken.
    const DrawingObjectPtr other = create_drawing_object(
        std::string(tool.key) == "MultiLineSegment" ? "Arc" : "MultiLineSegment");
    // The state is kept first because CopyFrom works in place. The multiline row takes an arc as
    // its stranger, since a multiline would be of its own class.
    const std::unique_ptr<DrawingObjectBase> before = fresh->Clone();
    fresh->CopyFrom(*other);
    ExpectSame(tool, *fresh, *before);
  }
}

}  // namespace
