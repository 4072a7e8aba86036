#include "qv_orbisk/chart/drawing/gann_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/channel_tools_fixture.h"

namespace {

using qv::testing::DrawnText;
using qv::testing::ExpectNear;
using qv::testing::ExpectRoundTrips;
using qv::testing::kChannelPane;
using qv::testing::LinearTranslator;
using qv::testing::LoadXml;
using qv::testing::PlacedFigure;
using qv::testing::RecordingPainter;
using qv::testing::SavedXml;

// A fan from (bar 5, 100) to (bar 15, 110) on a pane of 10 px per bar and
// 1 px per unit below 200: (50, 100) to (150, 90) on screen.
std::shared_ptr<GannFanObject> Fan() {
  auto fan = PlacedFigure<GannFanObject>("GannFan", {});
  fan->SetScreenTranslator(std::make_shared<LinearTranslator>(0, 10, 0, 200, 1));
  fan->MovePoint(0, 50, 100, true, nullptr);
  fan->MovePoint(1, 150, 90, true, nullptr);
  return fan;
}

TEST(GannFanObjectTest, RaysEndAtTheSecondPointsTimeAtTheirMultipleOfItsRise) {
  auto fan = Fan();
  RecordingPainter painter;
  fan->Draw(painter, kChannelPane, false, nullptr, 0, 40);
  const struct {
    double value;
    const char* label;
  } rays[] = {{110, "1x1"}, {101.25, "8x1"}, {102.5, "4x1"}, {103.33, "3x1"}, {105, "2x1"},
              {120, "1x2"}, {130, "1x3"},    {140, "1x4"},  {180, "1x8"}};
  ASSERT_EQ(fan->GetLineEnds().size(), std::size(rays));
  ASSERT_EQ(painter.strokes.size(), std::size(rays));
  ASSERT_EQ(painter.texts.size(), std::size(rays));
  for (std::size_t i = 0; i < std::size(rays); ++i) {
    SCOPED_TRACE(rays[i].label);
    EXPECT_EQ(fan->GetLineStarts()[i], (ValuePoint{5, 100}));
    EXPECT_DOUBLE_EQ(fan->GetLineEnds()[i].X, 15);
    EXPECT_NEAR(fan->GetLineEnds()[i].Y, rays[i].value, 1e-4);
    EXPECT_EQ(painter.texts[i].text, rays[i].label);
    // The label sits 15 px left of and 14 px above the ray's unextended end.
    const float endY = static_cast<float>(200 - rays[i].value);
    ExpectNear(painter.texts[i].topLeft, {135, endY - 14}, 1e-3f);
    EXPECT_EQ(painter.texts[i].color, 0xC02E8B57u);
    // Each ray runs on from the first point to the pane's edge.
    ExpectNear(painter.strokes[i].from, {50, 100});
    const PointF to = painter.strokes[i].to;
    EXPECT_TRUE(std::fabs(to.X - 400) < 1e-3 || std::fabs(to.Y) < 1e-3) << to.X << "," << to.Y;
  }
  ExpectNear(painter.strokes[0].to, {400, 65});  // 1x1: -10 px per 100 px
  ExpectNear(painter.strokes[8].to, {175, 0});   // 1x8: -80 px per 100 px

  fan->SetProperty("Show Ratios", 0);
  RecordingPainter plain;
  fan->Draw(plain, kChannelPane, false, nullptr, 0, 40);
  EXPECT_TRUE(plain.texts.empty());
}

TEST(GannFanObjectTest, RiseRunEditsTheLevelsAfterTheOneByOneLine) {
  auto fan = Fan();
  const auto offered = std::get<std::vector<RatioLevel>>(fan->GetProperty("Rise/Run"));
  ASSERT_EQ(offered.size(), 8u);
  EXPECT_EQ(offered.front().Ratio, 0.125f);

  // The 1x1 ray keeps the line colour even with a colour of its own; the
  // other rays take theirs.
  LoadXml(*fan, "<Object LineColor=\"4278190335\"><Ratio Val=\"1\" Col=\"4294901760\"/>"
                "<Ratio Val=\"2\" Col=\"4278255360\"/><Ratio Col=\"1\"/>"
                "<Ratio Val=\"0.5\"/></Object>");
  ASSERT_EQ(fan->GetLevels().size(), 3u) << "the level without a value is skipped";
  EXPECT_EQ(fan->GetLevels()[2].Color, 0xFF0000FFu) << "a missing colour is the line colour";
  fan->SetValuePoint(0, {5, 100});
  fan->SetValuePoint(1, {15, 110});
  RecordingPainter painter;
  fan->Draw(painter, kChannelPane, false, nullptr, 0, 40);
  ASSERT_EQ(painter.strokes.size(), 3u);
  EXPECT_EQ(painter.strokes[0].pen.Color, 0xFF0000FFu);
  EXPECT_EQ(painter.strokes[1].pen.Color, 0xFF00FF00u);

  const struct {
    const char* what;
    const char* saved;  // loaded first
    std::vector<RatioLevel> set;
    std::vector<float> ratios;
  } cases[] = {
      {"an empty list leaves the 1x1 ray", nullptr, {}, {1}},
      {"the list follows the 1x1 ray", nullptr, {{0x00FFFFFF, 3}, {0x00FFFFFF, 0.25f}}, {1, 3, 0.25f}},
      // A fan saved without levels gets its 1x1 ray back first.
      {"no levels", "<Object/>", {{0x00FFFFFF, 2}}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto edited = Fan();
    if (c.saved) {
      LoadXml(*edited, c.saved);
      edited->SetValuePoint(0, {5, 100});
      edited->SetValuePoint(1, {15, 110});
      EXPECT_TRUE(edited->GetLevels().empty());
    }
    edited->SetProperty("Rise/Run", c.set);
    std::vector<float> ratios;
    for (const RatioLevel& level : edited->GetLevels()) ratios.push_back(level.Ratio);
    EXPECT_EQ(ratios, c.ratios);
    RecordingPainter drawn;
    edited->Draw(drawn, kChannelPane, false, nullptr, 0, 40);
    ASSERT_EQ(drawn.strokes.size(), c.ratios.size());
    EXPECT_EQ(drawn.texts[0].text, "1x1");
    ExpectNear(drawn.strokes[0].to, {400, 65});
  }
}

TEST(GannFanObjectTest, HitsAlongEachRayFromTheFirstPointOn) {
  auto fan = Fan();
  const struct {
    PointF at;
    bool hit;
  } probes[] = {
      {{100, 95}, true},    // 1x1 between the points
      {{300, 77}, true},    // 1x1 beyond the second point (2 px off)
      {{300, 71}, false},
      {{100, 60}, true},    // 1x8 halfway to its end
      {{20, 103}, false},   // behind the first point
      {{100, 180}, false},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(fan->HitTest(p.at.X, p.at.Y, false), p.hit) << p.at.X << "," << p.at.Y;
  }
  // A move recomputes the rays.
  fan->MoveBy(0, 50, nullptr);
  EXPECT_FALSE(fan->HitTest(100, 95, false));
  EXPECT_TRUE(fan->HitTest(100, 145, false));
}

TEST(GannFanObjectTest, SavedFormAndRoundTrips) {
  auto fan = Fan();
  const std::string saved = SavedXml(*fan);
  for (const char* fragment :
       {"ShowRatio=\"1\"", "<Ratio Val=\"1\" Col=\"16777215\"/>", "<Ratio Val=\"0.125\"",
        "<Ratio Val=\"8\" Col=\"16777215\"/>"}) {
    EXPECT_NE(saved.find(fragment), std::string::npos) << fragment << " in " << saved;
  }
  fan->SetProperty("Show Ratios", 0);
  fan->SetProperty("Rise/Run", std::vector<RatioLevel>{{0xFF00FF00, 2}});
  ExpectRoundTrips(*fan);
  LoadXml(*fan, "<Object/>");
  EXPECT_EQ(fan->GetProperty("Show Ratios"), PropertyValue{1});
}

// A grid from (100, 100) to (120, 90) on the pane of 10 px per bar.
std::shared_ptr<GannGridObject> Grid() {
  return PlacedFigure<GannGridObject>("GannGrid", {{100, 100}, {120, 90}});
}

TEST(GannGridObjectTest, TheLatticeByGridCount) {
  auto grid = Grid();
  grid->RebuildLines();
  ASSERT_EQ(grid->GetGridStarts().size(), 42u);
  RecordingPainter painter;
  grid->Draw(painter, kChannelPane, false, nullptr, 0, 40);
  EXPECT_EQ(painter.strokes.size(), 42u);
  // Step 1: the user's line moved by (dx, -dy), and the mirror line moved
  // by (dx, dy); step 0 (entries 20 and 21) is the user's line itself.
  ExpectNear(grid->GetGridStarts()[20], {100, 100});
  ExpectNear(grid->GetGridEnds()[20], {120, 90});
  ExpectNear(grid->GetGridStarts()[22], {120, 110});
  ExpectNear(grid->GetGridEnds()[22], {140, 100});
  ExpectNear(grid->GetGridStarts()[23], {120, 90});
  ExpectNear(grid->GetGridEnds()[23], {140, 100});

  grid->SetProperty("Grid Count", 0);
  RecordingPainter two;
  grid->Draw(two, kChannelPane, false, nullptr, 0, 40);
  ASSERT_EQ(two.strokes.size(), 2u);
  // Both lines run across the pane through the first point.
  ExpectNear(two.strokes[0].from, {0, 150});
  ExpectNear(two.strokes[0].to, {300, 0});
  ExpectNear(two.strokes[1].from, {0, 50});
  ExpectNear(two.strokes[1].to, {400, 250});
}

TEST(GannGridObjectTest, HitsFromEachLinesStartOnAndKeepsItsLastLines) {
  auto grid = Grid();
  grid->SetProperty("Grid Count", 0);
  const struct {
    PointF at;
    bool hit;
  } probes[] = {{{110, 95}, true}, {{300, 0}, true}, {{300, 200}, true},
                {{50, 125}, false},  // drawn behind the start but not hit
                {{200, 100}, false}};
  for (const auto& p : probes) {
    EXPECT_EQ(grid->HitTest(p.at.X, p.at.Y, false), p.hit) << p.at.X << "," << p.at.Y;
  }
  const std::string before = DrawnText(*grid);
  grid->SetValuePoint(1, grid->GetValuePoints()[0]);
  EXPECT_EQ(DrawnText(*grid), before);
  EXPECT_TRUE(grid->HitTest(110, 95, false));
}

TEST(GannGridObjectTest, SavedFormAndRoundTrips) {
  auto grid = Grid();
  grid->SetProperty("Grid Count", 3);
  EXPECT_NE(SavedXml(*grid).find("GridCount=\"3\""), std::string::npos);
  ExpectRoundTrips(*grid);
  std::vector<std::string> names;
  for (const PropertyItem& item : grid->GetProperties()) names.push_back(item.Name);
  EXPECT_EQ(names.back(), "Grid Count");
  const struct {
    const char* saved;
    int count;
  } loads[] = {{"<Object/>", 10},
               {"<Object GridCount=\"-4\"/>", 0},
               {"<Object GridCount=\"2000000000\"/>", GannGridObject::kMaxGridCount}};
  for (const auto& c : loads) {
    LoadXml(*grid, c.saved);
    EXPECT_EQ(grid->GetProperty("Grid Count"), PropertyValue{c.count}) << c.saved;
  }
}

}  // namespace
