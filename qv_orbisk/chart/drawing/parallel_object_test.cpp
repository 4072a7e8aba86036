/*
 * Follows channel figures of both kinds from clicks to saved form. Channel places the points one
 * click at a time, and the tests then read the outcome from the cached segments, the strokes a
 * recording painter collects, hit probes or the saved XML. A test that reads the cached segments
 * directly has to call RebuildLines first, while drawing and hit testing refresh them on their
 * own. Expected coordinates are screen positions compared through ExpectNear, whereas colours and
 * property values must match exactly.
 */
#include "qv_orbisk/chart/drawing/parallel_object.h"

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

// The base line from (0, 0) to (100, 0); the third click at (80, 40).
std::shared_ptr<ParallelLineObject> Channel(const std::string& key,
                                            std::vector<PointF> clicks = {{0, 0}, {100, 0},
                                                                          {80, 40}}) {
  // The figure starts without points, so its coordinates come from the MovePoint calls below.
  // Passing two clicks instead of three leaves the third point unset, which gives a half-placed
  // channel.
  auto channel = PlacedFigure<ParallelLineObject>(key, {});
  // The first click fills both ends of the base line and never the third
  // point; the third point comes from its own click.
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    channel->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, false, nullptr);
    if (i == 0) {
      EXPECT_EQ(channel->GetValuePoints()[1], channel->GetValuePoints()[0]);
      EXPECT_EQ(channel->GetValuePoints()[2], kUnsetValuePoint);
    }
  }
  return channel;
}

// Both kinds get the same clicks but treat the third differently. The parallel line is the base
// shifted by (0, 40), and point 2 is pulled to its middle, x = (0 + 100) / 2 = 50. The parallel
// segment leaves point 2 where it was clicked and starts there, with a length of ratio times base:
// 80 + 1.618 * 100 = 241.8.
TEST(ParallelLineObjectTest, TheExampleChannelsLinesAndEnds) {
  const struct {
    const char* key;
    PointF point2;  // on screen, after the clicks
    std::vector<std::pair<PointF, PointF>> segments;
  } cases[] = {
      // Point 2 moves to the middle of the parallel line.
      {"ParallelLine", {50, 40}, {{{0, 0}, {100, 0}}, {{0, 40}, {100, 40}}}},
      {"ParallelLineSegment",
       {80, 40},
       {{{0, 0}, {100, 0}}, {{80, 40}, {241.8f, 40}}, {{100, 0}, {80, 40}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto channel = Channel(c.key);
    ExpectNear(channel->DataToScreen(channel->GetValuePoints()[2]), c.point2);
    channel->RebuildLines();
    // The loop indexes the cached vectors by the expected count, so a mismatch has to end the test
    // here.
    ASSERT_EQ(channel->GetSegmentStarts().size(), c.segments.size());
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
      ExpectNear(channel->GetSegmentStarts()[i], c.segments[i].first);
      ExpectNear(channel->GetSegmentEnds()[i], c.segments[i].second);
    }
    PointF from, to;
    // The middle line is the base moved by half the offset, (0, 40) / 2 = (0, 20). It spans the
    // base's x range for both kinds, even though the parallel segment starts at x 80.
    ASSERT_TRUE(channel->MiddleLine(from, to));
    ExpectNear(from, {0, 20});
    ExpectNear(to, {100, 20});
  }
  // Moving the third point of a parallel line changes only the distance.
  auto line = Channel("ParallelLine");
  // The x of 10 is dropped: point 2 goes back over the middle of the base at x 50, and only y 70
  // counts, as the new distance.
  line->MovePoint(2, 10, 70, false, nullptr);
  ExpectNear(line->DataToScreen(line->GetValuePoints()[2]), {50, 70});
}

// Strokes are listed in drawing order, base first and parallel second. The base is horizontal, so
// an extension changes only x, to the pane edges 0 and 400. The parallel segment ends at 180 +
// 161.8 = 341.8 unless Extend End carries it to 400; the connecting segment stays between (200,
// 100) and (180, 140) even then.
TEST(ParallelLineObjectTest, DrawsTheLinesExtendedAsSwitchedTheSegmentNeverAndTheMiddleOnRequest) {
  // Base (100, 100)-(200, 100), third click (180, 140).
  const std::vector<PointF> clicks{{100, 100}, {200, 100}, {180, 140}};
  const struct {
    const char* key;
    int openStart, openEnd, showSeg, showMid;
    std::vector<std::pair<PointF, PointF>> strokes;
  } cases[] = {
      {"ParallelLine", 1, 1, 1, 0, {{{0, 100}, {400, 100}}, {{0, 140}, {400, 140}}}},
      {"ParallelLine", 0, 0, 1, 1,
       {{{100, 100}, {200, 100}}, {{100, 140}, {200, 140}}, {{100, 120}, {200, 120}}}},
      {"ParallelLine", 1, 0, 1, 1,
       {{{0, 100}, {200, 100}}, {{0, 140}, {200, 140}}, {{0, 120}, {200, 120}}}},
      {"ParallelLineSegment", 0, 0, 1, 0,
       {{{100, 100}, {200, 100}}, {{180, 140}, {341.8f, 140}}, {{200, 100}, {180, 140}}}},
      {"ParallelLineSegment", 0, 1, 1, 0,
       {{{100, 100}, {400, 100}}, {{180, 140}, {400, 140}}, {{200, 100}, {180, 140}}}},
      {"ParallelLineSegment", 0, 0, 0, 1,
       {{{100, 100}, {200, 100}}, {{180, 140}, {341.8f, 140}}, {{100, 120}, {200, 120}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.openStart) +
                 std::to_string(c.openEnd) + std::to_string(c.showSeg) + std::to_string(c.showMid));
    // Each case sets all four switches on a new channel, so neither the defaults of the kind nor
    // an earlier case affects the strokes. Show Segment is on for the parallel lines too, yet they
    // get no connecting stroke.
    auto channel = Channel(c.key, clicks);
    channel->SetProperty("Extend Start", c.openStart);
    channel->SetProperty("Extend End", c.openEnd);
    channel->SetProperty("Show Segment", c.showSeg);
    channel->SetProperty("Show Middle Line", c.showMid);
    RecordingPainter painter;
    channel->Draw(painter, kChannelPane, false, nullptr, 0, 40);
    ASSERT_EQ(painter.strokes.size(), c.strokes.size());
    for (std::size_t i = 0; i < c.strokes.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectNear(painter.strokes[i].from, c.strokes[i].first);
      ExpectNear(painter.strokes[i].to, c.strokes[i].second);
      EXPECT_EQ(painter.strokes[i].pen.Color, 0xFFA0522Du);
    }
  }
}

TEST(ParallelLineObjectTest, HitsUnderEveryExtensionSwitchButNeverOnTheMiddleLine) {
  const std::vector<PointF> clicks{{100, 100}, {200, 100}, {180, 140}};
  struct Probe {
    PointF at;
    bool plain, start, end, both;  // hit with neither, start only, end only, both
  };
  // The probes fix the reach of a line: (150, 102) is 2 away from the base and hits, (150, 104) is
  // 4 away and misses. (190, 120) is the middle of the connecting segment, and (170, 160) is on
  // the same straight line past its end at (180, 140). (380, 140) is beyond the parallel segment's
  // end at 341.8 and (160, 140) before its start at 180, so each needs its own extension.
  const struct {
    const char* key;
    std::vector<Probe> probes;
  } cases[] = {
      {"ParallelLine",
       {{{150, 102}, true, true, true, true},     // the base line
        {{50, 100}, false, true, false, true},    // before its start
        {{250, 100}, false, false, true, true},   // beyond its end
        {{150, 141}, true, true, true, true},     // the parallel line
        {{350, 140}, false, false, true, true},
        {{150, 120}, false, false, false, false},  // the middle line
        {{150, 104}, false, false, false, false}}},
      {"ParallelLineSegment",
       {{{190, 120}, true, true, true, true},     // the connecting segment
        {{170, 160}, false, false, false, false},  // beyond it: it is never extended
        {{300, 140}, true, true, true, true},
        {{380, 140}, false, false, true, true},
        {{160, 140}, false, true, false, true},
        {{150, 120}, false, false, false, false}}},
  };
  for (const auto& c : cases) {
    // One set of expectations serves both values: switching Show Segment off stops the connecting
    // segment from being drawn, but it still takes hits at (190, 120).
    for (const int showSeg : {1, 0}) {
      auto channel = Channel(c.key, clicks);
      // The middle line is switched on so that the misses at (150, 120) can't be put down to it
      // being hidden.
      channel->SetProperty("Show Middle Line", 1);
      channel->SetProperty("Show Segment", showSeg);
      for (const Probe& probe : c.probes) {
        const bool expected[] = {probe.plain, probe.start, probe.end, probe.both};
        // Bit 0 of the mode is the start switch and bit 1 the end switch, which matches the order
        // plain, start, end, both. Mode 2, for example, sets start 0 and end 1 and reads
        // expected[2], the end-only answer.
        for (int mode = 0; mode < 4; ++mode) {
          channel->SetProperty("Extend Start", mode & 1);
          channel->SetProperty("Extend End", mode >> 1 & 1);
          const bool want = expected[(mode & 1) + (mode >> 1 & 1) * 2];
          EXPECT_EQ(channel->HitTest(probe.at.X, probe.at.Y, false), want)
              << c.key << " seg " << showSeg << " mode " << mode << " at " << probe.at.X << ","
              << probe.at.Y;
        }
      }
    }
  }
}

TEST(ParallelLineObjectTest, CoincidingOrUnplacedPointsKeepTheLastLayout) {
  auto channel = Channel("ParallelLineSegment");
  // Taken while all three points are valid; both damaged states below must reproduce this text
  // from the kept layout.
  const std::string before = DrawnText(*channel);
  channel->SetValuePoint(1, channel->GetValuePoints()[0]);
  EXPECT_EQ(DrawnText(*channel), before);
  channel->SetValuePoint(0, kUnsetValuePoint);
  EXPECT_EQ(DrawnText(*channel), before);
  // Hit testing falls back on the kept layout as drawing does: (90, 20) is halfway between (100,
  // 0) and (80, 40), although point 0 is unset by now.
  EXPECT_TRUE(channel->HitTest(90, 20, false));  // the connecting segment

  // With only the base line placed, only the base segment shows.
  auto partial = Channel("ParallelLine", {{0, 0}, {100, 0}});
  RecordingPainter painter;
  partial->Draw(painter, kChannelPane, false, nullptr, 0, 40);
  EXPECT_EQ(painter.strokes.size(), 1u);
}

// The two kinds list different properties, Ratio and Show Segment appearing only for the segment,
// but both accept and return them. OpenStart is not set here, so the saved 1 and 0 are what each
// kind starts with.
TEST(ParallelLineObjectTest, SavedKeysPropertiesAndRoundTrips) {
  const struct {
    const char* key;
    std::vector<std::string> properties;
    std::vector<std::string> savedFragments;
  } cases[] = {
      {"ParallelLine",
       {"Line Color", "Line Width", "Line Style", "Extend Start", "Extend End",
        "Show Middle Line"},
       {"OpenStart=\"1\"", "OpenEnd=\"1\"", "ShowMid=\"1\""}},
      {"ParallelLineSegment",
       {"Line Color", "Line Width", "Line Style", "Extend Start", "Extend End", "Ratio",
        "Show Segment", "Show Middle Line"},
       {"OpenStart=\"0\"", "ShowMid=\"1\"", "ShowSeg=\"0\"", "Ratio=\"2.5\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto channel = Channel(c.key);
    std::vector<std::string> names;
    for (const PropertyItem& item : channel->GetProperties()) names.push_back(item.Name);
    EXPECT_EQ(names, c.properties);
    // These values differ from the initial 0, 1 and 1.618, so a setting that was not saved would
    // show up.
    channel->SetProperty("Show Middle Line", 1);
    channel->SetProperty("Show Segment", 0);
    channel->SetProperty("Ratio", 2.5f);
    const std::string saved = SavedXml(*channel);
    for (const std::string& fragment : c.savedFragments) {
      EXPECT_NE(saved.find(fragment), std::string::npos) << fragment << " in " << saved;
    }
    // Both kinds answer all five names.
    EXPECT_EQ(channel->GetProperty("Ratio"), PropertyValue{2.5f});
    ExpectRoundTrips(*channel);
  }

  // Missing keys: no extensions, no middle line, the segment shown, ratio 0.
  auto loaded = Channel("ParallelLineSegment");
  // Switched off beforehand, so that reading 1 after the load proves a missing key resets the
  // value instead of leaving it alone.
  loaded->SetProperty("Show Segment", 0);
  LoadXml(*loaded, "<Object LineWidth=\"2\"/>");
  EXPECT_EQ(loaded->GetProperty("Extend Start"), PropertyValue{0});
  EXPECT_EQ(loaded->GetProperty("Extend End"), PropertyValue{0});
  EXPECT_EQ(loaded->GetProperty("Show Middle Line"), PropertyValue{0});
  EXPECT_EQ(loaded->GetProperty("Show Segment"), PropertyValue{1});
  EXPECT_EQ(loaded->GetProperty("Ratio"), PropertyValue{0.0f});
  // Text that is no number and a number too large for a float both read as ratio 0, the same as a
  // missing key.
  for (const char* damaged : {"<Object Ratio=\"x\"/>", "<Object Ratio=\"1e300\"/>"}) {
    LoadXml(*loaded, damaged);
    EXPECT_EQ(loaded->GetProperty("Ratio"), PropertyValue{0.0f}) << damaged;
  }
  LoadXml(*loaded, "<Object Ratio=\"1.618\"/>");
  EXPECT_EQ(loaded->GetProperty("Ratio"), PropertyValue{1.618f});
}

}  // namespace
