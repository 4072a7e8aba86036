/*
 * Checks the price zone by drawing it on a recording painter over a small set of bars with known
 * highs and lows. The tests read back the range, the level values, the strokes and the texts, then
 * the lack of any response to the mouse, and last the loading of a saved level list. Levels are
 * filled during Draw, so the tests draw before they compare them.
 */
#include "qv_orbisk/chart/drawing/price_zone_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/bar_figure_fixture.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

using qv::testing::FlatBars;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 1200, 1000};

// 20 bars; bars 5 to 10 have lows 90 ... 95 and highs 100 ... 110, the
// others lie within 96 to 99.
std::shared_ptr<FixedBarProvider> ZoneBars() {
  auto bars = FlatBars(20, 97);
  auto& f = bars->fields;
  // The lowest low, 90, is on bar 5 and the highest high, 110, on bar 10, so a range of 90 to 110
  // shows that the two extremes are sought separately.
  for (int i = 0; i < 6; ++i) {
    f[DataProvider::kLow][static_cast<std::size_t>(5 + i)] = 90 + i;
    f[DataProvider::kHigh][static_cast<std::size_t>(5 + i)] = 100 + 2 * i;
  }
  return bars;
}

std::vector<double> Levels(PriceZoneObject& zone) {
  std::vector<double> levels;
  for (const ValuePoint& p : zone.GetLevelPoints()) levels.push_back(p.Y);
  return levels;
}

void ExpectLevels(const std::vector<double>& actual, const std::vector<double>& expected) {
  // A size mismatch leaves this helper at once, before the loop could index past the shorter list;
  // the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  // The ratios are floats, so a level such as 90 + 0.618 * 20 is not exactly 102.36 and needs a
  // tolerance.
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << i;
}

TEST(PriceZoneTest, LevelsSpanTheVisibleBars) {
  const auto bars = ZoneBars();
  auto zone = PlaceFigure<PriceZoneObject>("PriceZone", {}, bars);
  RecordingPainter painter;
  // First bar 5 and a count of 6 cover bars 5 to 10.
  zone->Draw(painter, kPane, false, bars, 5, 6);
  EXPECT_EQ(zone->GetLow(), 90);
  EXPECT_EQ(zone->GetHigh(), 110);
  ExpectLevels(Levels(*zone), {90, 94.72, 97.64, 100, 102.36, 105.72, 110});
  zone->SetProperty("Reverse Ratio", 1);
  // The new direction reaches the level points with this draw.
  zone->Draw(painter, kPane, false, bars, 5, 6);
  ExpectLevels(Levels(*zone), {110, 105.28, 102.36, 100, 97.64, 94.28, 90});

  // Scrolled to bars within 96 to 99, the levels follow.
  zone->Draw(painter, kPane, false, bars, 12, 8);
  // Bars 12 to 19 keep the values FlatBars gave them, a low of 95 and a high of 99.
  EXPECT_EQ(zone->GetLow(), 95);
  EXPECT_EQ(zone->GetHigh(), 99);
  // No bar with both a high and a low on view, or no data: the last range
  // stays; a new zone has all levels at 0.
  bars->fields[DataProvider::kHigh][19] = std::nan("");
  // The view asks for bars 19 to 23, but the series end at 19, and that bar is skipped because its
  // high is NaN.
  zone->Draw(painter, kPane, false, bars, 19, 5);
  zone->Draw(painter, kPane, false, nullptr, 0, 20);
  EXPECT_EQ(zone->GetLow(), 95);
  EXPECT_EQ(zone->GetHigh(), 99);
  auto fresh = PlaceFigure<PriceZoneObject>("PriceZone", {}, nullptr);
  fresh->Draw(painter, kPane, false, nullptr, 0, 20);
  // High and Low both start at 0, so each ratio yields 0 + r * 0 = 0.
  ExpectLevels(Levels(*fresh), {0, 0, 0, 0, 0, 0, 0});
}

TEST(PriceZoneTest, EachLevelIsALineAcrossThePaneWithItsLabel) {
  const auto bars = ZoneBars();
  const struct {
    int showRatio, showValue;
    const char* label;  // of the 0.618 level; nullptr: none
  } cases[] = {
      {1, 1, "61.8% (102.360)"},
      {0, 1, " (102.360)"},
      {1, 0, "61.8%"},
      {0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showRatio * 10 + c.showValue);
    auto zone = PlaceFigure<PriceZoneObject>("PriceZone", {}, bars);
    zone->SetProperty("Show Ratio", c.showRatio);
    zone->SetProperty("Show Value", c.showValue);
    std::vector<RatioLevel> levels = zone->GetRatios();
    // Index 4 is the ratio 0.618; the other levels keep their colours, which the check on stroke 0
    // relies on.
    levels[4].Color = 0xFFFF0000;
    zone->SetProperty("Ratios", levels);
    RecordingPainter painter;
    zone->Draw(painter, kPane, false, bars, 5, 6);
    ASSERT_EQ(painter.strokes.size(), 7u);
    // 102.36 is at y (100 - 102.36) * 10.
    const auto& line = painter.strokes[4];
    // The line lies above the pane's top edge at 0 and is still recorded, since Draw does not drop
    // levels outside the pane.
    EXPECT_NEAR(line.from.Y, -23.6, 1e-3);
    EXPECT_EQ(line.from.X, 0);
    EXPECT_EQ(line.to.X, 1200);
    EXPECT_EQ(line.pen.Color, 0xFFFF0000u);
    EXPECT_EQ(painter.strokes[0].pen.Color, 0xFF2E8B57u);
    if (!c.label) {
      EXPECT_TRUE(painter.texts.empty());
      continue;
    }
    ASSERT_EQ(painter.texts.size(), 7u);
    const auto& text = painter.texts[4];
    EXPECT_EQ(text.text, c.label);
    // The label takes the level's own colour with the alpha replaced by 0xC0.
    EXPECT_EQ(text.color, 0xC0FF0000u);
    // Text is expected to measure 7 px per character and 12 px in height. "61.8% (102.360)" has 15
    // characters, so it is 105 px wide and starts at x = 1200 - 105 - 3 = 1092.
    const float width = 7.0f * static_cast<float>(text.text.size());
    EXPECT_FLOAT_EQ(text.topLeft.X, 1200 - width - 3);
    EXPECT_NEAR(text.topLeft.Y, -23.6 - 1 - 12, 1e-3);
  }
}

TEST(PriceZoneTest, NeverPickedWithTheMouse) {
  const auto bars = ZoneBars();
  auto zone = PlaceFigure<PriceZoneObject>("PriceZone", {{100, 100}}, bars);
  RecordingPainter painter;
  zone->Draw(painter, kPane, false, bars, 5, 6);
  // The click at (100, 100) was accepted but left no trace in the point.
  EXPECT_EQ(zone->GetValuePoints()[0], kUnsetValuePoint);
  // This y is exactly on the 0.618 line, where a figure that could be picked would report a hit.
  EXPECT_FALSE(zone->HitTest(100, -23.6f, false));
  EXPECT_FALSE(zone->HitTest(100, -23.6f, true));
  EXPECT_EQ(zone->HitTestHandle(100, 100), -1);
}

TEST(PriceZoneTest, ASavedLevelListReplacesTheDefaults) {
  XmlDocument doc;
  ASSERT_TRUE(doc.set_document(
      "<Object LineColor=\"4278255360\" ShowRatio=\"0\">"
      "<Ratio Val=\"0.25\" Col=\"4294901760\"/><Ratio Val=\"nan\"/><Ratio Col=\"1\"/>"
      "<Ratio Val=\"0.75\"/></Object>"));
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  PriceZoneObject zone;
  zone.DoPropExchange(px, 0);
  // The levels without a number are dropped; a missing colour is the line's.
  EXPECT_EQ(zone.GetRatios(),
            (std::vector<RatioLevel>{{0xFFFF0000, 0.25f}, {0xFF00FF00, 0.75f}}));
  // PropertyValue{0} holds an int, so the comparison also fails if a switch comes back as another
  // alternative. "ShowRatio" was saved as 0; the other two are absent from the document and show
  // their defaults.
  EXPECT_EQ(zone.GetProperty("Show Ratio"), PropertyValue{0});
  EXPECT_EQ(zone.GetProperty("Show Value"), PropertyValue{1});
  EXPECT_EQ(zone.GetProperty("Reverse Ratio"), PropertyValue{0});
}

}  // namespace
