/*
 * Checks the fan's rays, labels, hits and copies against numbers worked out by hand. Fan places
 * one figure through kMap, whose scale turns bars and values into pixels, and the tests read both
 * the recorded strokes and the cached fan ends. The caches are filled by Draw, so a test must draw
 * before it reads them.
 */
#include "qv_orbisk/chart/drawing/fib_fan_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/fib_bars_fixture.h"
#include "qv_orbisk/chart/drawing/fib_circle_object.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 800, 400};
// 10 px per bar, 2 px per unit below 200.
const qv::testing::FigurePane kMap(10, 200, 2);
PointF At(double bar, double value) { return kMap.At(bar, value); }

// A fan from 100 at bar 10 (screen 100, 200) to 200 at bar 20 (200, 0).
std::shared_ptr<FibonacciFanObject> Fan() {
  return kMap.Place<FibonacciFanObject>("FiboFan", {At(10, 100), At(20, 200)});
}

TEST(FibonacciFanTest, RaysRunFromTheStartThroughTheRatiosOfTheMoveToThePaneEdge) {
  auto fan = Fan();
  fan->SetProperty("Ratios",
                   std::vector<RatioLevel>{
                       {kLineColorLevel, 0.382f}, {0xFF0000FF, 0.5f}, {kLineColorLevel, 0.618f}});
  RecordingPainter painter;
  fan->Draw(painter, kPane, false, nullptr, 0, 80);
  // The start value 100 plus each ratio of the move's height of 100.
  const double values[] = {138.2, 150, 161.8};
  ASSERT_EQ(fan->GetFanEnds().size(), 3u);
  ASSERT_EQ(painter.strokes.size(), 3u);
  ASSERT_EQ(painter.texts.size(), 3u);
  const char* labels[] = {"38.2%", "50.0%", "61.8%"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(fan->GetFanStarts()[i].Y, 100);
    EXPECT_DOUBLE_EQ(fan->GetFanEnds()[i].X, 20);
    EXPECT_NEAR(fan->GetFanEnds()[i].Y, values[i], 1e-5);
    // From the start to the top edge, through the point at bar 20.
    const auto& stroke = painter.strokes[i];
    EXPECT_NEAR(stroke.from.X, 100, 1e-3);
    EXPECT_NEAR(stroke.from.Y, 200, 1e-3);
    // The flattest ray climbs 76.4 px per 100 and reaches the top near x = 362, so all three leave
    // by the top edge and not the right one.
    EXPECT_NEAR(stroke.to.Y, 0, 1e-3);
    // Applies the scale of kMap by hand: 138.2 becomes (200 - 138.2) * 2 = 123.6.
    const float throughY = static_cast<float>((200 - values[i]) * 2);
    EXPECT_NEAR(distance_to_line({200, throughY}, stroke.from, stroke.to), 0, 0.01f);
    // Above and left of that point; every label in the line colour.
    EXPECT_EQ(painter.texts[i].text, labels[i]);
    EXPECT_NEAR(painter.texts[i].topLeft.X, 185, 1e-3);
    // Up by the line width of 1 and a further 13.
    EXPECT_NEAR(painter.texts[i].topLeft.Y, throughY - 1 - 13, 1e-3);
    EXPECT_EQ(painter.texts[i].color, 0xC02E8B57u);
  }
  EXPECT_EQ(painter.strokes[1].pen.Color, 0xFF0000FFu);

  // A changed ratio moves its line at the next drawing.
  fan->SetProperty("Ratios", std::vector<RatioLevel>{{kLineColorLevel, 0.25f}});
  // The painter still holds the first drawing's strokes, so the check reads the fan ends: 100 +
  // 0.25 * 100 = 125.
  fan->Draw(painter, kPane, false, nullptr, 0, 80);
  ASSERT_EQ(fan->GetFanEnds().size(), 1u);
  EXPECT_NEAR(fan->GetFanEnds()[0].Y, 125, 1e-5);
}

TEST(FibonacciFanTest, TheMoveShowsAndIsHitOnlyWhileSelected) {
  auto fan = Fan();
  RecordingPainter plain, selected;
  fan->Draw(plain, kPane, false, nullptr, 0, 80);
  fan->Draw(selected, kPane, true, nullptr, 0, 80);
  // The move is drawn after the rays, so it is the one extra stroke and the last.
  ASSERT_EQ(selected.strokes.size(), plain.strokes.size() + 1);
  const auto& move = selected.strokes.back();
  EXPECT_EQ(move.pen.DashStyle, 3);
  EXPECT_EQ(move.pen.Color, 0xC02E8B57u);
  EXPECT_EQ(move.pen.Width, 2);

  // The 50% ray rises 1 px per px from (100, 200), so it passes (250, 50). Extended backwards it
  // would pass (50, 250), which shows that rays do not run behind the start. (150, 100) is the
  // middle of the move.
  const struct {
    PointF at;
    bool plain, selected;
  } cases[] = {
      {{250, 50}, true, true},     // the 50% ray beyond the end's time
      {{700, 150}, false, false},  // in the open
      {{50, 250}, false, false},   // behind the start
      {{150, 100}, false, true},   // on the move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.X) + "," + std::to_string(c.at.Y));
    EXPECT_EQ(fan->HitTest(c.at.X, c.at.Y, false), c.plain);
    EXPECT_EQ(fan->HitTest(c.at.X, c.at.Y, true), c.selected);
  }
}

TEST(FibonacciFanTest, SavedLoadedClonedAndCopiedTheFanStays) {
  auto fan = Fan();
  fan->SetProperty("Ratios", std::vector<RatioLevel>{{0xFF00FF00, 0.25f}, {kLineColorLevel, 3}});
  fan->SetProperty("Show Ratio", 0);
  RecordingPainter painter;
  // Fills the caches, so that the clone has fan ends to take over.
  fan->Draw(painter, kPane, false, nullptr, 0, 80);
  const DrawingObjectPtr loaded = qv::testing::SavedAndLoaded(*fan);
  qv::testing::ExpectSameProperties(*fan, *loaded);
  const auto clone = fan->Clone();
  qv::testing::ExpectSameProperties(*fan, *clone);
  EXPECT_EQ(static_cast<FibonacciFanObject&>(*clone).GetFanEnds().size(), 2u) << "caches included";

  auto other = Fan();
  other->CopyFrom(*fan);
  qv::testing::ExpectSameProperties(*fan, *other);
  const auto before = other->Clone();
  // A circle is not a fan, so the cast in CopyFrom fails and nothing may change.
  other->CopyFrom(FibonacciCircleObject());
  qv::testing::ExpectSameProperties(*before, *other);
}

}  // namespace
