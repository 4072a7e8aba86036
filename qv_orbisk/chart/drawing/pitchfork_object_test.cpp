/*
 * Checks the pitchfork's geometry, strokes, bands, hits, placing and saved form on one small fork
 * whose points are given in screen coordinates. Most tests get it from Fork, in a chosen style,
 * and compare either the cached lines after RebuildLines or what a recording painter collected
 * from Draw. Line order matters throughout: the median group comes first, then an upper and a
 * lower tine per level, then the construction lines of a selected fork. The pane ends at x 400,
 * where the horizontal lines that run on must stop.
 */
#include "qv_orbisk/chart/drawing/pitchfork_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/channel_tools_fixture.h"

namespace {

using qv::testing::DrawnText;
using qv::testing::ExpectNear;
using qv::testing::ExpectRoundTrips;
using qv::testing::kChannelPane;
using qv::testing::LoadXml;
using qv::testing::PlacedFigure;
using qv::testing::RecordingPainter;
using qv::testing::SavedXml;

using Line = std::pair<PointF, PointF>;

// A = (0, 100), B = (100, 50), C = (100, 150) on screen; M = (100, 100).
std::shared_ptr<PitchForkObject> Fork(int style = PitchForkObject::kStandard) {
  auto fork = PlacedFigure<PitchForkObject>("AndrewPitchFork", {{0, 100}, {100, 50}, {100, 150}});
  // The style is stored as given, even outside the four known values, which the cases with 7 and
  // -1 depend on.
  fork->SetProperty("Pitchfork", style);
  return fork;
}

// The direction is M minus the pivot, and the median and both tines share it. For Schiff the pivot
// is (0, 75), so it is (100, 100) - (0, 75) = (100, 25); for Inside the pivot is (75, 62.5), which
// gives (25, 37.5).
TEST(PitchForkObjectTest, PivotsAndMedianDirectionsOfTheFourStyles) {
  const struct {
    const char* what;
    int style;
    std::vector<Line> group;  // before the median beyond M
    PointF direction;
  } cases[] = {
      {"Standard", 0, {{{100, 50}, {100, 150}}, {{0, 100}, {100, 100}}}, {100, 0}},
      {"Schiff", 1, {{{100, 50}, {100, 150}}, {{0, 100}, {100, 50}}, {{0, 75}, {100, 100}}},
       {100, 25}},
      {"Modified Schiff", 2,
       {{{100, 50}, {100, 150}}, {{0, 100}, {100, 50}}, {{50, 75}, {100, 100}}}, {50, 25}},
      {"Inside", 3, {{{100, 50}, {100, 150}}, {{0, 100}, {100, 50}}, {{50, 75}, {100, 150}}},
       {25, 37.5f}},
      // A style saved outside the four draws as Standard.
      {"saved as 7", 7, {{{100, 50}, {100, 150}}, {{0, 100}, {100, 100}}}, {100, 0}},
      {"saved as -1", -1, {{{100, 50}, {100, 150}}, {{0, 100}, {100, 100}}}, {100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto fork = Fork(c.style);
    fork->RebuildLines();
    const auto& starts = fork->GetMedianStarts();
    const auto& ends = fork->GetMedianEnds();
    // The extra entry is the median beyond M, checked separately through back() because it has to
    // come last.
    ASSERT_EQ(starts.size(), c.group.size() + 1);
    for (std::size_t i = 0; i < c.group.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectNear(starts[i], c.group[i].first);
      ExpectNear(ends[i], c.group[i].second);
    }
    ExpectNear(starts.back(), {100, 100});
    ExpectNear(ends.back(), {100 + c.direction.X, 100 + c.direction.Y});
    // The tines of the default level start at B and C, parallel to it.
    ASSERT_EQ(fork->GetUpperStarts().size(), 1u);
    ExpectNear(fork->GetUpperStarts()[0], {100, 50});
    ExpectNear(fork->GetUpperEnds()[0], {100 + c.direction.X, 50 + c.direction.Y});
    ExpectNear(fork->GetLowerStarts()[0], {100, 150});
    ExpectNear(fork->GetLowerEnds()[0], {100 + c.direction.X, 150 + c.direction.Y});
    EXPECT_EQ(fork->GetProperty("Pitchfork"), PropertyValue{c.style}) << "kept as saved";
  }
}

// In the Standard style the direction is (100, 0), so the median and tines keep their y and only
// their ends move, from the cached x 200 to the pane edge at 400. B–C and A–M end where their
// points are.
TEST(PitchForkObjectTest, DrawsTheGroupAsSegmentsTheMedianAndTinesToTheEdge) {
  auto fork = Fork();
  RecordingPainter painter;
  fork->Draw(painter, kChannelPane, false, nullptr, 0, 40);
  const std::vector<Line> expected{{{100, 50}, {100, 150}},
                                   {{0, 100}, {100, 100}},
                                   {{100, 100}, {400, 100}},
                                   {{100, 50}, {400, 50}},
                                   {{100, 150}, {400, 150}}};
  ASSERT_EQ(painter.strokes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(painter.strokes[i].from, expected[i].first);
    ExpectNear(painter.strokes[i].to, expected[i].second);
    EXPECT_EQ(painter.strokes[i].pen.Color, 0xFFA0522Du);
  }
  // Selected: the construction lines A–B (Standard only) and A–C, dash-dot.
  const struct {
    int style;
    std::vector<Line> construction;
  } selected[] = {{0, {{{0, 100}, {100, 50}}, {{0, 100}, {100, 150}}}},
                  {1, {{{0, 100}, {100, 150}}}}};
  for (const auto& c : selected) {
    SCOPED_TRACE(c.style);
    auto chosen = Fork(c.style);
    // The same fork is drawn twice, so that whatever the selected drawing adds can be found after
    // the plain strokes.
    RecordingPainter plain, marked;
    chosen->Draw(plain, kChannelPane, false, nullptr, 0, 40);
    chosen->Draw(marked, kChannelPane, true, nullptr, 0, 40);
    // Schiff expects a single construction line, because its A–B is already among the plain
    // strokes.
    ASSERT_EQ(marked.strokes.size(), plain.strokes.size() + c.construction.size());
    for (std::size_t i = 0; i < c.construction.size(); ++i) {
      const auto& stroke = marked.strokes[plain.strokes.size() + i];
      ExpectNear(stroke.from, c.construction[i].first);
      ExpectNear(stroke.to, c.construction[i].second);
      // The marker pen is the line colour with its alpha lowered from FF to C0, and it is one
      // wider than the line: 1 + 1 = 2.
      EXPECT_EQ(stroke.pen.Color, 0xC0A0522Du);
      EXPECT_EQ(stroke.pen.DashStyle, 3);
      EXPECT_EQ(stroke.pen.Width, 2.0f);
    }
  }
}

// B lies 50 above M, so level 0.5 starts its tines 25 to either side, at y 75 and 125, and level 1
// starts them at B and C. The second level's colour 0x00FFFFFF stands for the line colour, as its
// strokes and bands show.
TEST(PitchForkObjectTest, TwoLevelsMakeTwoBandsPerSide) {
  auto fork = Fork();
  fork->SetProperty("Show Region", 1);
  fork->SetProperty("Ratios",
                    std::vector<RatioLevel>{{0xFF0000FF, 0.5f}, {0x00FFFFFF, 1.0f}});
  RecordingPainter painter;
  fork->Draw(painter, kChannelPane, false, nullptr, 0, 40);
  // Tines of 0.5 at y 75 and 125, of 1 at y 50 and 150, all to the edge.
  ASSERT_EQ(painter.strokes.size(), 3u + 4u);
  EXPECT_EQ(painter.strokes[3].pen.Color, 0xFF0000FFu);
  ExpectNear(painter.strokes[3].from, {100, 75});
  ExpectNear(painter.strokes[4].to, {400, 125});
  EXPECT_EQ(painter.strokes[5].pen.Color, 0xFFA0522Du);

  // Regions reads the cached lines without recomputing them, so it relies on the Draw above having
  // been made with these levels.
  const std::vector<PitchForkObject::Region> regions = fork->Regions(kChannelPane);
  const struct {
    std::array<PointF, 4> corners;
    std::uint32_t color;
  } expected[] = {
      {{{{100, 100}, {400, 100}, {400, 75}, {100, 75}}}, 0x400000FF},   // inner, above
      {{{{100, 100}, {400, 100}, {400, 125}, {100, 125}}}, 0x400000FF},  // inner, below
      {{{{100, 75}, {400, 75}, {400, 50}, {100, 50}}}, 0x40A0522D},      // outer, above
      {{{{100, 125}, {400, 125}, {400, 150}, {100, 150}}}, 0x40A0522D},  // outer, below
  };
  ASSERT_EQ(regions.size(), std::size(expected));
  ASSERT_EQ(painter.fills.size(), std::size(expected));
  // Bands are expected level by level, upper before lower, and each outer band starts from the
  // tine of the level before it. Both the computed and the painted band keep the colour's RGB but
  // take alpha 0x40.
  for (std::size_t i = 0; i < regions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(regions[i].color, expected[i].color);
    for (std::size_t k = 0; k < 4; ++k) ExpectNear(regions[i].corners[k], expected[i].corners[k]);
    // Drawn as they are computed.
    EXPECT_EQ(painter.fills[i].color, expected[i].color);
    ASSERT_EQ(painter.fills[i].points.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) ExpectNear(painter.fills[i].points[k], expected[i].corners[k]);
  }
  fork->SetProperty("Show Region", 0);
  RecordingPainter unfilled;
  fork->Draw(unfilled, kChannelPane, false, nullptr, 0, 40);
  EXPECT_TRUE(unfilled.fills.empty());
}

// With a line width of 1 the reach is 3, so (50, 101), (300, 102) and (350, 152) hit from 1 or 2
// away. (-50, 100) is in line with the median but behind A, and the lines run on only away from
// the pivot. (50, 75) and (50, 125) are the middles of A–B and A–C, which count only while the
// fork is selected in this style.
TEST(PitchForkObjectTest, HitsOnLinesAsDrawnAndOnTheConstructionWhenSelected) {
  const struct {
    PointF at;
    bool plain, selected;
  } probes[] = {
      {{50, 101}, true, true},    // A–M
      {{-50, 100}, false, false}, // behind A
      {{300, 102}, true, true},   // the median beyond M
      {{300, 50}, true, true},    // the upper tine
      {{350, 152}, true, true},   // the lower tine
      {{100, 120}, true, true},   // B–C
      {{100, 200}, false, false}, // beyond C: B–C is a segment
      {{50, 75}, false, true},    // A–B, a construction line
      {{50, 125}, false, true},   // A–C
      {{50, 40}, false, false},
  };
  auto fork = Fork();
  for (const auto& p : probes) {
    EXPECT_EQ(fork->HitTest(p.at.X, p.at.Y, false), p.plain) << p.at.X << "," << p.at.Y;
    EXPECT_EQ(fork->HitTest(p.at.X, p.at.Y, true), p.selected) << p.at.X << "," << p.at.Y;
  }
}

TEST(PitchForkObjectTest, PlacingFollowsOnlyWhenAskedAndCoincidingPointsKeepTheLines) {
  auto fork = PlacedFigure<PitchForkObject>("AndrewPitchFork", {});
  // The follow flag is set on purpose: an index of -1 taken as a starting point would otherwise
  // reach all three points.
  for (const int outside : {-1, 3}) fork->MovePoint(outside, 100, 50, true, nullptr);
  for (const ValuePoint& p : fork->GetValuePoints()) EXPECT_EQ(p, kUnsetValuePoint);
  fork->MovePoint(1, 100, 50, false, nullptr);
  EXPECT_EQ(fork->GetValuePoints()[0], kUnsetValuePoint);
  EXPECT_EQ(fork->GetValuePoints()[2], kUnsetValuePoint);
  // Placing A with the flag overwrites B as well, although B had been placed on its own just
  // before.
  fork->MovePoint(0, 0, 100, true, nullptr);
  EXPECT_EQ(fork->GetValuePoints()[1], fork->GetValuePoints()[0]);
  EXPECT_EQ(fork->GetValuePoints()[2], fork->GetValuePoints()[0]);
  fork->MovePoint(1, 100, 50, true, nullptr);
  EXPECT_EQ(fork->GetValuePoints()[2], fork->GetValuePoints()[1]);
  // No valid layout has existed yet, so there are no earlier lines to fall back on, unlike after
  // the third point is placed.
  EXPECT_TRUE(DrawnText(*fork).empty()) << "B and C coincide: nothing to draw yet";
  fork->MovePoint(2, 100, 150, false, nullptr);

  const std::string before = DrawnText(*fork);
  EXPECT_FALSE(before.empty());
  // C is put back onto B after a valid layout, so the drawing must come unchanged from the kept
  // lines.
  fork->SetValuePoint(2, fork->GetValuePoints()[1]);
  EXPECT_EQ(DrawnText(*fork), before);
}

TEST(PitchForkObjectTest, SavedFormAndRoundTrips) {
  auto fork = Fork(PitchForkObject::kModifiedSchiff);
  std::vector<std::string> names;
  for (const PropertyItem& item : fork->GetProperties()) names.push_back(item.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Line Color", "Line Width", "Line Style",
                                             "Pitchfork", "Show Region", "Ratios"}));
  fork->SetProperty("Show Region", 1);
  // Colours are saved as decimal numbers: 0xFF00FF00 is 4278255360 and 0x00FFFFFF is 16777215. The
  // second is written as it is and not replaced by the line colour it is drawn with.
  fork->SetProperty("Ratios", std::vector<RatioLevel>{{0xFF00FF00, 0.5f}, {0x00FFFFFF, 1.5f}});
  const std::string saved = SavedXml(*fork);
  for (const char* fragment : {"PfType=\"2\"", "ShowRegion=\"1\"",
                               "<Ratio Val=\"0.5\" Col=\"4278255360\"/>",
                               "<Ratio Val=\"1.5\" Col=\"16777215\"/>"}) {
    EXPECT_NE(saved.find(fragment), std::string::npos) << fragment << " in " << saved;
  }
  ExpectRoundTrips(*fork);

  // The fork still has style 2 and filled bands, so reading 0 for both shows that missing keys
  // reset them. The level has no colour of its own and takes the line colour loaded with it,
  // 4278190335 or 0xFF0000FF, which requires that one to be read first.
  LoadXml(*fork, "<Object LineColor=\"4278190335\"><Ratio Val=\"2\"/></Object>");
  EXPECT_EQ(fork->GetProperty("Pitchfork"), PropertyValue{0});
  EXPECT_EQ(fork->GetProperty("Show Region"), PropertyValue{0});
  const std::vector<RatioLevel> loaded{{0xFF0000FF, 2.0f}};
  EXPECT_EQ(fork->GetProperty("Ratios"), PropertyValue{loaded});
}

}  // namespace
