/*
 * Checks the registry through its public functions: the settings of the line tools, exact key
 * matching, separate objects per creation, replacement of an entry, and loading by saved type. The
 * real tools are expected to be registered already when the tests run, while one test adds a key
 * of its own to the shared registry.
 */
#include "qv_orbisk/chart/drawing/drawing_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/line_object.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

TEST(DrawingRegistryTest, TheLineToolsAreRegisteredUnderTheirExactKeys) {
  const struct {
    const char* key;
    int kind;
    bool openStart, openEnd, startArrow, endArrow;
  } cases[] = {{"Line", LineObject::kFreeLine, true, true, false, false},
               {"LineSegment", LineObject::kFreeLine, false, false, false, false},
               {"ArrowLine", LineObject::kFreeLine, false, false, false, true},
               {"HorizontalLine", LineObject::kHorizontalLine, true, true, false, false},
               {"VerticalLine", LineObject::kVerticalLine, false, false, false, false}};
  const std::vector<std::string> keys = drawing_object_type_keys();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_NE(std::find(keys.begin(), keys.end(), c.key), keys.end());
    // The cast gives null for an unknown key as well as for a figure of another class, so the
    // assertion below covers both before the pointer is used.
    const auto line = std::dynamic_pointer_cast<LineObject>(create_drawing_object(c.key));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetLineKind(), c.kind);
    EXPECT_EQ(line->GetProperty("Extend Start"), PropertyValue{c.openStart ? 1 : 0});
    EXPECT_EQ(line->GetProperty("Extend End"), PropertyValue{c.openEnd ? 1 : 0});
    EXPECT_EQ(line->GetProperty("Start Arrow"), PropertyValue{c.startArrow ? 1 : 0});
    EXPECT_EQ(line->GetProperty("End Arrow"), PropertyValue{c.endArrow ? 1 : 0});
  }
  // The keys come out of a std::map, so they follow plain string order: "ArrowLine" stands before
  // "Line", and "Line" before "LineSegment".
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(DrawingRegistryTest, KeysOfAnotherCaseOrUnknownMakeNothing) {
  // The lookup neither trims nor folds case: "Line " with its trailing blank is a different key
  // from "Line".
  for (const char* key : {"line", "LINE", "Line ", "", "EmptyCircles", "NoSuchTool"}) {
    EXPECT_FALSE(create_drawing_object(key)) << '"' << key << '"';
  }
}

TEST(DrawingRegistryTest, EachCreationIsAFreshObjectWithEqualSettings) {
  const DrawingObjectPtr a = create_drawing_object("ArrowLine");
  const DrawingObjectPtr b = create_drawing_object("ArrowLine");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // Only the first object is widened; the second still reading 1 shows that the two share no line
  // settings.
  a->SetProperty("Line Width", 4.0f);
  EXPECT_EQ(b->GetLineWidth(), 1.0f);
  EXPECT_EQ(a->GetTypeKey(), b->GetTypeKey());
  EXPECT_EQ(a->GetInstanceName(), b->GetInstanceName());
}

TEST(DrawingRegistryTest, RegisteringAgainReplacesAndAnEmptyNameIsTheKey) {
  // The registry offers no removal, so this entry outlives the test. A key used by no real tool
  // keeps the other tests' figures as they are.
  const std::string key = "RegistryTestTool";
  register_drawing_object_type(
      key, [] { return std::make_shared<LineObject>(0, false, false, false, false); }, "First");
  EXPECT_EQ(create_drawing_object(key)->GetInstanceName(), "First");
  register_drawing_object_type(
      key, [] { return std::make_shared<LineObject>(1, false, false, false, false); }, "");
  // Creation looks the entry up afresh, so the new name and the new creator both show here. This
  // creator passes kind 1 where the first passed 0, and the single point checked below belongs to
  // that kind.
  const DrawingObjectPtr replaced = create_drawing_object(key);
  EXPECT_EQ(replaced->GetInstanceName(), key);
  EXPECT_EQ(replaced->GetPointCount(), 1);
  // A creator that makes nothing makes the key make nothing.
  register_drawing_object_type(key, [] { return DrawingObjectPtr(); }, "");
  EXPECT_FALSE(create_drawing_object(key));
}

TEST(DrawingRegistryTest, SavedFiguresLoadByTypeAndUnknownTypesAreSkipped) {
  const struct {
    const char* markup;
    const char* typeKey;  // nullptr: skipped
  } cases[] = {
      {"<Object Type=\"LineSegment\" LineWidth=\"2\"/>", "LineSegment"},
      {"<Object Type=\"FiboFan\" LineWidth=\"2\"/>", "FiboFan"},
      {"<Object Type=\"NoSuchTool\" LineWidth=\"2\"/>", nullptr},
      {"<Object Type=\"line\"/>", nullptr},
      {"<Object LineWidth=\"2\"/>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(c.markup));
    doc.reset_position();
    // The exchange is built on the document's current element, so the cursor has to be moved onto
    // the Object element first.
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    const DrawingObjectPtr object = load_drawing_object(px);
    if (!c.typeKey) {
      EXPECT_FALSE(object);
      continue;
    }
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetTypeKey(), c.typeKey);
    EXPECT_EQ(object->GetLineWidth(), 2.0f);
  }
  // A storing exchange is no saved figure.
  auto node = std::make_shared<kit::PropNode>();
  // The false makes this a storing exchange. Loading must return before it exchanges "Type", since
  // that could write a value into the node; the empty node afterwards proves that nothing was
  // stored.
  kit::MemoryPropExchange storing(node, false);
  EXPECT_FALSE(load_drawing_object(storing));
  EXPECT_TRUE(node->values.empty());
}

}  // namespace
