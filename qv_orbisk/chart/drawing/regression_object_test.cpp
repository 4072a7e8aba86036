/*
 * Draws regression channels over small made-up bar series and checks the fitted lines, the
 * strokes, the hits, the moves and the saved form. Bars builds the provider, Fitted places a
 * channel by pixel positions and draws it once, and Lines reduces the resulting start and end
 * points to three numbers. That draw matters, because the fit runs while drawing: a changed
 * property or a move shows in the lines after the next draw with data. Expected widths come from
 * hand-worked figures or from Fit, a separate computation in long double. On the pane used here
 * one bar is 10 px wide and one unit of value is 10 px high.
 */
#include "qv_orbisk/chart/drawing/regression_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "qv_orbisk/chart/drawing/channel_tools_fixture.h"
#include "qv_orbisk/formula/bar_provider_fixture.h"

namespace {

using qv::testing::DrawnText;
using qv::testing::ExpectRoundTrips;
using qv::testing::kChannelPane;
using qv::testing::LoadXml;
using qv::testing::PlacedFigure;
using qv::testing::RecordingPainter;
using qv::testing::SavedXml;

// Bars at times 0, 1, 2, ... (10 px apart on the linear pane) with the
// closes; highs and lows as given, else close + 2 and close - 2.
std::shared_ptr<FixedBarProvider> Bars(const std::vector<double>& closes,
                                       std::vector<double> highs = {},
                                       std::vector<double> lows = {}) {
  auto bars = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(closes));
  // An empty list means "not given", so the highs that FromCloses supplied stay; the same holds
  // for the lows.
  if (!highs.empty()) bars->fields[DataProvider::kHigh] = std::move(highs);
  if (!lows.empty()) bars->fields[DataProvider::kLow] = std::move(lows);
  return bars;
}

// Indexed by the regression kind, so the order must follow RegressionObject::Kind: linear,
// standard deviation, standard error.
const char* kKeys[] = {"RegressionLinear", "RegressionStdChannel", "RegressionStdErrorChannel"};

// A channel of the tool from the bar under the first x to the bar under the
// second, fitted by one drawing.
std::shared_ptr<RegressionObject> Fitted(const std::string& key, float fromX, float toX,
                                         const DataProviderPtr& bars, float y = 100) {
  // The 30 px between the two heights keeps the points apart even when fromX equals toX, as in the
  // one-bar cases; RebuildLines does no fit for equal points. The heights have no part in the fit,
  // which reads closes.
  auto channel = PlacedFigure<RegressionObject>(key, {{fromX, y}, {toX, y + 30}}, bars);
  RecordingPainter painter;
  // The fit happens here; before this draw the channel has no lines to read.
  channel->Draw(painter, kChannelPane, false, bars, 0, 40);
  return channel;
}

// The mid line's value at its two ends and the half-width (upper line
// minus mid line at the left end).
struct Channel {
  double from, to, width;
};
// Reads the lines in the order RebuildLines stores them: 0 is the mid line, 1 the upper and 2 the
// lower. All three must be shown, or the positions no longer mean this. It also checks that the
// upper line runs parallel to the mid line and that the lower line lies as far below as the upper
// lies above.
Channel Lines(const RegressionObject& channel) {
  const auto& starts = channel.GetLineStarts();
  const auto& ends = channel.GetLineEnds();
  EXPECT_EQ(starts.size(), 3u);
  // EXPECT_EQ records a failure but carries on, and ASSERT_EQ cannot be used in a function that
  // returns a value, so this return keeps the indexing below within bounds.
  if (starts.size() != 3) return {};
  EXPECT_NEAR(ends[1].Y - ends[0].Y, starts[1].Y - starts[0].Y, 1e-9);
  EXPECT_NEAR(starts[0].Y - starts[2].Y, starts[1].Y - starts[0].Y, 1e-9) << "symmetric";
  return {starts[0].Y, ends[0].Y, starts[1].Y - starts[0].Y};
}

// The five closes lie exactly on a line of slope 1, so each width can be worked by hand. Linear
// takes the larger excursion, 2 below against 1 above. The deviations from the mean 12 are -2 to
// 2, their squares add up to 10, and 10 / 5 gives sqrt(2). The standard error is 0 because no
// close leaves the line. "Percentage" then multiplies the width, so 0.5 * sqrt(2) is sqrt(0.5).
TEST(RegressionObjectTest, ClosesTenToFourteenByKindAndPercentage) {
  // Bars 2 .. 6 close 10 .. 14; highs 1 above and lows 2 below the closes.
  const std::vector<double> closes{3, 30, 10, 11, 12, 13, 14, 1, 50};
  std::vector<double> highs, lows;
  for (const double c : closes) {
    highs.push_back(c + 1);
    lows.push_back(c - 2);
  }
  const auto bars = Bars(closes, highs, lows);
  const struct {
    int kind;
    float percentage;
    double width;
  } cases[] = {{0, 1, 2},
               {1, 1, std::sqrt(2.0)},
               {2, 1, 0},
               {0, 2, 4},
               {1, 2, 2 * std::sqrt(2.0)},
               {1, 0.5f, std::sqrt(0.5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kKeys[c.kind]) + " x" + std::to_string(c.percentage));
    for (const bool rightToLeft : {false, true}) {
      SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
      // Placed without points, so that both clicks below go through MovePoint with the provider,
      // as the snapping needs.
      auto channel = PlacedFigure<RegressionObject>(kKeys[c.kind], {}, bars);
      channel->SetProperty("Percentage", c.percentage);
      // The clicks snap to the bar centres 2 and 6.
      const float first = rightToLeft ? 61 : 22, second = rightToLeft ? 19 : 58;
      channel->MovePoint(0, first, 50, false, bars);
      channel->MovePoint(1, second, 80, false, bars);
      RecordingPainter painter;
      channel->Draw(painter, kChannelPane, false, bars, 0, 40);
      const Channel lines = Lines(*channel);
      EXPECT_NEAR(lines.from, 10, 1e-9);
      EXPECT_NEAR(lines.to, 14, 1e-9);
      EXPECT_NEAR(lines.width, c.width, 1e-9);
      // The points sit on the mid line, point 0 the left end.
      const auto& points = channel->GetValuePoints();
      EXPECT_DOUBLE_EQ(points[0].X, 2);
      EXPECT_NEAR(points[0].Y, 10, 1e-9);
      EXPECT_DOUBLE_EQ(points[1].X, 6);
      EXPECT_NEAR(points[1].Y, 14, 1e-9);
      // A successful fit clears the flag, so further draws can reuse the lines.
      EXPECT_FALSE(channel->IsDirty());
    }
  }
}

// The textbook least-squares line, population standard deviation and
// standard error of the fit, in long double.
struct Textbook {
  long double intercept, slope, deviation, error;
};
// Works in two passes, first the means and then the sums of products about them, which loses less
// precision than raw sums. The index within y is the x value, so the intercept is the line's value
// at the first bar of the range. It needs at least two values, since sxx is 0 for one.
Textbook Fit(const std::vector<double>& y) {
  const long double n = static_cast<long double>(y.size());
  long double mx = 0, my = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    mx += i;
    my += y[i];
  }
  mx /= n;
  my /= n;
  long double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    sxy += (i - mx) * (y[i] - my);
    sxx += (i - mx) * (i - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  const long double slope = sxy / sxx;
  const long double intercept = my - slope * mx;
  long double residuals = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const long double r = y[i] - (intercept + slope * i);
    residuals += r * r;
  }
  // The deviation divides by n, the standard error by n - 2. Two values lie on their line exactly
  // and would make that divisor 0, hence the separate case.
  return {intercept, slope, std::sqrt(syy / n),
          y.size() > 2 ? std::sqrt(residuals / (n - 2)) : 0};
}

TEST(RegressionObjectTest, FitDeviationAndErrorMatchTheTextbookOverRandomCloses) {
  // The fixed seed makes the generator repeat the same sequence on each run, so a failing round
  // can be reproduced.
  std::mt19937 random(48);
  std::uniform_real_distribution<double> price(20, 80);
  std::uniform_int_distribution<int> bar(0, 35);
  std::vector<double> closes(36);
  for (int round = 0; round < 40; ++round) {
    for (double& c : closes) c = price(random);
    const auto bars = Bars(closes);
    int s = bar(random), e = bar(random);
    if (s > e) std::swap(s, e);
    // Ranges of one or two bars are left to the test of zero widths, so n is at least 3 here.
    if (e - s < 2) continue;
    SCOPED_TRACE("bars " + std::to_string(s) + " .. " + std::to_string(e));
    // The end iterator is exclusive, so + 1 takes in bar e, as the channel does.
    const Textbook expected = Fit({closes.begin() + s, closes.begin() + e + 1});
    // Kind 0 is left out because its width comes from highs and lows, which Fit does not see.
    for (const int kind : {1, 2}) {
      auto channel = Fitted(kKeys[kind], s * 10.0f, e * 10.0f, bars);
      const Channel lines = Lines(*channel);
      // Scaled to the highest price that can be drawn, 80, which gives 8e-8.
      const double tolerance = 1e-9 * 80;
      EXPECT_NEAR(lines.from, static_cast<double>(expected.intercept), tolerance);
      EXPECT_NEAR(lines.to, static_cast<double>(expected.intercept + expected.slope * (e - s)),
                  tolerance);
      EXPECT_NEAR(lines.width,
                  static_cast<double>(kind == 1 ? expected.deviation : expected.error), tolerance)
          << kKeys[kind];
    }
  }
}

TEST(RegressionObjectTest, BarsPastTheDataCountTheLastCloseInTheWidthAsInTheFit) {
  // Bars 0 .. 2 hold data; the range runs to bar 5, three bars further,
  // which the fit and both widths read as the last close, 12.
  const auto bars = Bars({10, 11, 12});
  // Worked through: the means are 2.5 and 11.5, sxy is 6.5 and sxx 17.5, so the slope is about
  // 0.371 and the line runs from about 10.571 to 12.429. The deviation is sqrt(3.5 / 6), about
  // 0.764, and the standard error about 0.521. Had the width left out the bars without data, it
  // would differ from these.
  const Textbook expected = Fit({10, 11, 12, 12, 12, 12});
  for (const int kind : {1, 2}) {
    SCOPED_TRACE(kKeys[kind]);
    auto channel = Fitted(kKeys[kind], 0, 50, bars);
    const Channel lines = Lines(*channel);
    EXPECT_NEAR(lines.from, static_cast<double>(expected.intercept), 1e-9);
    EXPECT_NEAR(lines.to, static_cast<double>(expected.intercept + expected.slope * 5), 1e-9);
    EXPECT_NEAR(lines.width,
                static_cast<double>(kind == 1 ? expected.deviation : expected.error), 1e-9);
  }
}

TEST(RegressionObjectTest, WidthsThatAreZeroByDefinition) {
  const auto bars = Bars({10, 12, 11, 15});
  // Two bars leave no residual about their own line. One bar gives width 0 for each kind, even the
  // linear one, although its high and low lie 2 away from the close.
  const struct {
    const char* what;
    int kind;
    float fromX, toX;
  } cases[] = {
      {"standard error over two bars", 2, 10, 20},
      {"one bar", 0, 10, 10},
      {"one bar", 1, 10, 10},
      {"one bar", 2, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + kKeys[c.kind]);
    auto channel = Fitted(kKeys[c.kind], c.fromX, c.toX, bars, 100);
    // Lines also requires that all three lines exist, so a channel that was never fitted does not
    // pass as one of zero width.
    EXPECT_NEAR(Lines(*channel).width, 0, 1e-12);
  }
  // Saved without "Percentage", the channel lies on its mid line.
  auto loaded = PlacedFigure<RegressionObject>("RegressionStdChannel", {{0, 0}, {30, 0}}, bars);
  // A new channel starts with a "Percentage" of 1, so the 0 expected below shows that loading
  // replaces the value when the key is missing and does not keep the old one.
  LoadXml(*loaded, "<Object><ValuePoint><Item0 X=\"0\" Y=\"1\"/><Item1 X=\"3\" Y=\"1\"/>"
                   "</ValuePoint></Object>");
  EXPECT_EQ(loaded->GetProperty("Percentage"), PropertyValue{0.0f});
  RecordingPainter painter;
  loaded->Draw(painter, kChannelPane, false, bars, 0, 40);
  // Compared exactly, because a half-width multiplied by 0 leaves nothing to round.
  EXPECT_EQ(Lines(*loaded).width, 0);
}

TEST(RegressionObjectTest, ShownLinesVerticalsAndHits) {
  const auto bars = Bars({80, 81, 82, 83, 84, 85, 86, 87});
  // Bars 1 .. 5: the mid line from 81 to 85, (10, 190) to (50, 150) on
  // screen; the half-width 2 puts the channel 20 px above and below.
  const struct {
    // The switches are given as upper, mid, lower, the same order as in the trace text; lines is
    // the number of strokes expected without selection.
    int upper, mid, lower;
    std::size_t lines;
  } shown[] = {{1, 1, 1, 3}, {1, 0, 1, 2}, {0, 1, 0, 1}, {0, 0, 0, 0}};
  for (const auto& c : shown) {
    SCOPED_TRACE(std::to_string(c.upper) + std::to_string(c.mid) + std::to_string(c.lower));
    auto channel = Fitted("RegressionLinear", 10, 50, bars);
    channel->SetProperty("Upper Channel", c.upper);
    channel->SetProperty("Mid Channel", c.mid);
    channel->SetProperty("Lower Channel", c.lower);
    // A changed switch has to mark the lines dirty, because hidden lines are left out of the
    // stored lists and the lists must be rebuilt.
    EXPECT_TRUE(channel->IsDirty());
    RecordingPainter painter;
    channel->Draw(painter, kChannelPane, false, bars, 0, 40);
    EXPECT_EQ(painter.strokes.size(), c.lines);
    // Selected, two dash-dot verticals across the pane join them.
    RecordingPainter selected;
    channel->Draw(selected, kChannelPane, true, bars, 0, 40);
    // ASSERT and not EXPECT, because the next line indexes into the strokes. The verticals come
    // after the channel lines, so index c.lines is the first of them, the one through point 0 at x
    // = 10.
    ASSERT_EQ(selected.strokes.size(), c.lines + 2);
    const auto& vertical = selected.strokes[c.lines];
    EXPECT_EQ(vertical.pen.Color, 0xC02E8B57u);
    EXPECT_EQ(vertical.pen.Width, 2.0f);
    EXPECT_EQ(vertical.pen.DashStyle, 3);
    EXPECT_FLOAT_EQ(vertical.from.X, 10);
    // The smaller and the larger end are compared, so the vertical may be drawn in either
    // direction.
    EXPECT_FLOAT_EQ(std::fmin(vertical.from.Y, vertical.to.Y), 0);
    EXPECT_FLOAT_EQ(std::fmax(vertical.from.Y, vertical.to.Y), 300);
  }

  // Hits on the lines between their ends only, extended or not; the
  // verticals only when selected.
  const struct {
    // Screen y is 1000 - 10 * value here, so at x = 30 (bar 3) the mid line's 83 is at 170, the
    // upper line's 85 at 150 and the lower line's 81 at 190.
    PointF at;
    bool selected, hit;
  } probes[] = {
      {{30, 170}, false, true},   // mid line
      {{30, 152}, false, true},   // upper line (2 px off)
      {{30, 190}, false, true},   // lower line
      {{30, 160}, false, false},  // inside the channel
      {{70, 130}, false, false},  // the mid line's extension
      {{10, 250}, false, false},  // the vertical through point 0
      {{12, 250}, true, true},
      {{50, 10}, true, true},
      {{30, 250}, true, false},
  };
  auto channel = Fitted("RegressionLinear", 10, 50, bars);
  // The two bits of mode run through the four combinations: bit 0 extends the start, bit 1 the
  // end. No draw follows the changes, so the hits rest on the lines fitted when the channel was
  // placed.
  for (int mode = 0; mode < 4; ++mode) {
    channel->SetProperty("Extend Start", mode & 1);
    channel->SetProperty("Extend End", mode >> 1 & 1);
    for (const auto& p : probes) {
      EXPECT_EQ(channel->HitTest(p.at.X, p.at.Y, p.selected), p.hit)
          << p.at.X << "," << p.at.Y << (p.selected ? " selected" : "") << " mode " << mode;
    }
  }
}

TEST(RegressionObjectTest, PlacingAndMovingKeepToWholeBars) {
  const auto bars = Bars({10, 11, 12, 13, 14, 15, 16, 17});
  auto channel = PlacedFigure<RegressionObject>("RegressionLinear", {}, bars);
  channel->MovePoint(0, -14, 50, false, bars);  // left of bar 0: bar 0
  channel->MovePoint(1, 33, 80, false, bars);
  // Before the first fit the points keep the clicked heights: y 50 is the value 95 and y 80 is 92.
  // The x positions are already whole bars, with 33 px going to bar 3.
  EXPECT_EQ(channel->GetValuePoints()[0], (ValuePoint{0, 95}));
  EXPECT_EQ(channel->GetValuePoints()[1], (ValuePoint{3, 92}));

  // Each row starts where the one before it ended. 24 px moves by two bars and 4 px by none. The
  // moves of -26 px from bar 2 and -15 px from bar 1 would pass the left edge of the data, so both
  // points stay put and the channel keeps its length of three bars. The dy of 7 in the first row
  // has no effect.
  const struct {
    float dx, dy;
    double firstX;
  } moves[] = {{24, 7, 2}, {4, 0, 2}, {-26, 0, 2}, {-11, 0, 1}, {-15, 0, 1}};
  for (const auto& m : moves) {
    // Redrawn before each move so that the move starts from fitted points.
    channel->Draw(*std::make_unique<RecordingPainter>(), kChannelPane, false, bars, 0, 40);
    channel->MoveBy(m.dx, m.dy, bars);
    SCOPED_TRACE(m.dx);
    EXPECT_DOUBLE_EQ(channel->GetValuePoints()[0].X, m.firstX);
    EXPECT_DOUBLE_EQ(channel->GetValuePoints()[1].X, m.firstX + 3);
  }
  // No data, no refit: the last lines stay.
  auto fitted = Fitted("RegressionStdChannel", 10, 50, bars);
  const std::string before = DrawnText(*fitted);
  // Moves the range from bars 1 .. 5 to 3 .. 7, which leaves the lines out of date. The draws
  // without a provider and with an empty one must come before the draw with data, since that one
  // refits and replaces the old lines.
  fitted->MoveBy(20, 0, bars);
  EXPECT_EQ(DrawnText(*fitted, false, nullptr), before);
  EXPECT_EQ(DrawnText(*fitted, false, Bars({})), before);
  EXPECT_NE(DrawnText(*fitted, false, bars), before);
}

TEST(RegressionObjectTest, SavedKeysPropertiesAndRoundTrips) {
  const auto bars = Bars({10, 12, 11, 15, 13, 16});
  auto channel = Fitted("RegressionStdErrorChannel", 0, 50, bars);
  std::vector<std::string> names;
  for (const PropertyItem& item : channel->GetProperties()) names.push_back(item.Name);
  // Compares the order too: the extensions, switches and "Percentage" follow the line properties.
  EXPECT_EQ(names, (std::vector<std::string>{"Line Color", "Line Width", "Line Style",
                                             "Extend Start", "Extend End", "Upper Channel",
                                             "Mid Channel", "Lower Channel", "Percentage"}));
  // The saved keys differ from the property names: "Extend End" is stored as OpenEnd and "Lower
  // Channel" as ShowLowerChannel, with flags written as 0 or 1.
  channel->SetProperty("Extend End", 1);
  channel->SetProperty("Lower Channel", 0);
  channel->SetProperty("Percentage", 1.5f);
  channel->Draw(*std::make_unique<RecordingPainter>(), kChannelPane, false, bars, 0, 40);
  const std::string saved = SavedXml(*channel);
  for (const char* fragment : {"OpenStart=\"0\"", "OpenEnd=\"1\"", "ShowUpperChannel=\"1\"",
                               "ShowLowerChannel=\"0\"", "ShowMidChannel=\"1\"",
                               "Percentage=\"1.5\""}) {
    EXPECT_NE(saved.find(fragment), std::string::npos) << fragment << " in " << saved;
  }
  for (const char* key : kKeys) {
    SCOPED_TRACE(key);
    auto each = Fitted(key, 10, 40, bars);
    ExpectRoundTrips(*each);
  }
  // Missing keys: all three lines shown, no extensions; loading refits.
  auto loaded = Fitted("RegressionLinear", 10, 40, bars);
  // Both values are set away from their defaults first, so that the checks after loading prove
  // they were reset.
  loaded->SetProperty("Upper Channel", 0);
  loaded->SetProperty("Extend Start", 1);
  // This draw clears the dirty flag, so finding it set after LoadXml can be put down to the
  // loading.
  loaded->Draw(*std::make_unique<RecordingPainter>(), kChannelPane, false, bars, 0, 40);
  // An unreadable "Percentage" ends up as 0, just as a missing one does.
  LoadXml(*loaded, "<Object Percentage=\"oops\"/>");
  EXPECT_TRUE(loaded->IsDirty());
  EXPECT_EQ(loaded->GetProperty("Upper Channel"), PropertyValue{1});
  EXPECT_EQ(loaded->GetProperty("Extend Start"), PropertyValue{0});
  EXPECT_EQ(loaded->GetProperty("Percentage"), PropertyValue{0.0f});
  // As older writers wrote the upper channel's switch, with a blank before
  // the "=".
  LoadXml(*loaded, "<Object ShowUpperChannel =\"0\" ShowLowerChannel=\"0\"/>");
  EXPECT_EQ(loaded->GetProperty("Upper Channel"), PropertyValue{0});
  EXPECT_EQ(loaded->GetProperty("Lower Channel"), PropertyValue{0});
}

}  // namespace

namespace {

TEST(RegressionObjectTest, ARangeFarBeyondTheDataIsNotFitted) {
  const auto bars = Bars({10, 11, 12});
  // Two bars past the limit of 4194304. The product 41943060 is beyond the range where floats hold
  // each whole number, but it is a multiple of 4, the step at that size, and so is exact.
  const float far = (RegressionObject::kMaxFittedBars + 2) * 10.0f;
  auto channel = Fitted("RegressionStdChannel", 0, far, bars);
  // The refused range leaves the channel dirty and without lines, so a later draw tries again, for
  // example after a point was moved nearer.
  EXPECT_TRUE(channel->IsDirty());
  EXPECT_TRUE(channel->GetLineStarts().empty());
}

}  // namespace
