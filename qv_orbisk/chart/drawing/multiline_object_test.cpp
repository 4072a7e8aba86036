/*
 * Checks the repeated segment through the strokes a recording painter receives, the points a mouse
 * probe hits and the values a saved node loads back. The tests build their figures with Segments,
 * which goes through the registry and the property names, so both are covered too. The base
 * segment steps by (50, -20), and the expected ends follow from that.
 */
#include "qv_orbisk/chart/drawing/multiline_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"

namespace {

using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 400, 300};

// From (100, 200) to (150, 180) on the screen.
std::shared_ptr<LineSegmentObject> Segments(int count, bool ticks) {
  auto figure = std::dynamic_pointer_cast<LineSegmentObject>(
      create_drawing_object("MultiLineSegment"));
  EXPECT_TRUE(figure);
  // Set before the points are placed, because MovePoint takes screen positions while the figure
  // keeps data values.
  figure->SetScreenTranslator(std::make_shared<LinearTranslator>());
  figure->MovePoint(0, 100, 200, true, nullptr);
  figure->MovePoint(1, 150, 180, true, nullptr);
  figure->SetProperty("Segment Count", count);
  figure->SetProperty("Show Segment", ticks ? 1 : 0);
  return figure;
}

TEST(LineSegmentObjectTest, CopiesOfTheFirstSegmentRunEndToEnd) {
  auto figure = Segments(3, true);
  RecordingPainter painter;
  figure->Draw(painter, kPane, false, nullptr, 0, 40);
  const PointF ends[] = {{100, 200}, {150, 180}, {200, 160}, {250, 140}};
  std::vector<RecordingPainter::Stroke> lines, ticks;
  // Draw alternates ticks and segments, so the dash style is what tells the strokes apart: 1 for a
  // tick, 0 for a segment.
  for (const auto& stroke : painter.strokes) {
    (stroke.pen.DashStyle == 1 ? ticks : lines).push_back(stroke);
  }
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(ticks.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[i].from.X, ends[i].X, 1e-3);
    EXPECT_NEAR(lines[i].from.Y, ends[i].Y, 1e-3);
    EXPECT_NEAR(lines[i].to.X, ends[i + 1].X, 1e-3);
    EXPECT_NEAR(lines[i].to.Y, ends[i + 1].Y, 1e-3);
    EXPECT_EQ(lines[i].pen.DashStyle, 0);
  }
  // A dashed level tick 30 px long centred on every end.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(ticks[i].from.X, ends[i].X - 15, 1e-3);
    EXPECT_NEAR(ticks[i].to.X, ends[i].X + 15, 1e-3);
    EXPECT_NEAR(ticks[i].from.Y, ends[i].Y, 1e-3);
    EXPECT_NEAR(ticks[i].to.Y, ends[i].Y, 1e-3);
  }
  // Without ticks only the three segments.
  RecordingPainter plain;
  Segments(3, false)->Draw(plain, kPane, false, nullptr, 0, 40);
  EXPECT_EQ(plain.strokes.size(), 3u);
}

TEST(LineSegmentObjectTest, HitsTheDrawnSegmentsAndNothingBeyond) {
  // The point (225, 150) is the middle of the third segment; 2.9 px off it in Y is about 2.7 px
  // from the slanted line, inside the tolerance of 3 for a width of 1. (175, 170) lies where a
  // second segment would run, so a count of 1 must miss it.
  const struct {
    int count;
    PointF probe;
    bool hit;
  } cases[] = {
      {3, {125, 190}, true}, {3, {225, 150}, true}, {3, {225, 152.9f}, true},
      {3, {275, 130}, false},  // the prolongation past the last end
      {1, {175, 170}, false}, {1, {150, 180}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Segments(c.count, true)->HitTest(c.probe.X, c.probe.Y, false), c.hit)
        << c.count << " at " << c.probe.X << "," << c.probe.Y;
  }
}

TEST(LineSegmentObjectTest, CountsBelowOneDrawOneSegment) {
  // Edited to 0, the count stores 1.
  auto edited = Segments(0, false);
  EXPECT_EQ(edited->GetProperty("Segment Count"), PropertyValue{1});
  // Loaded at 0 or below (or missing), it stays so but draws one segment,
  // with ticks on when the switch is missing.
  for (const int stored : {0, -5, 999999999}) {
    SCOPED_TRACE(stored);
    auto node = std::make_shared<kit::PropNode>();
    {
      kit::MemoryPropExchange save(node, false);
      Segments(2, false)->DoPropExchange(save, 0);
    }
    // The saved count is replaced and the saved switch removed, so that the load meets an odd
    // number and a missing key.
    node->values["SegCount"] = static_cast<long long>(stored);
    node->values.erase("ShowSeg");
    // Starts with the ticks off, so the 1 expected below can only come from the load.
    auto loaded = Segments(1, false);
    kit::MemoryPropExchange load(node, true);
    loaded->DoPropExchange(load, 0);
    EXPECT_EQ(loaded->GetProperty("Segment Count"), PropertyValue{stored});
    EXPECT_EQ(loaded->GetProperty("Show Segment"), PropertyValue{1});
    const std::vector<PointF> joints = loaded->Joints();
    if (stored < 1) {
      EXPECT_EQ(joints.size(), 2u);
    } else {
      // A damaged count costs no more than a pane can show.
      EXPECT_LE(joints.size(), 10001u);
    }
  }
}

}  // namespace
