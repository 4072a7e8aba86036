#include "qv_orbisk/chart/canvas/formula_axis_x.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::OleDate;
using qv::testing::TradingDays;

const DataCycle kDay{DAY, 1};

TEST(AxisTimeLabelTest, LongAndShortFormsByUnit) {
  const double t = OleDate(2024, 1, 15, 9, 5) + 7.0 / 86400;  // 09:05:07
  struct Case {
    DataCycle cycle;
    const char* longForm;
    const char* shortForm;
  } cases[] = {
      {{SECOND, 1}, "15 Jan 09:05:07", "09:05:07"},
      {{MINUTE, 5}, "15 Jan 09:05", "09:05"},
      {{HOUR, 1}, "15 Jan 09:05", "09:05"},
      {{DAY, 3}, "15 Jan 2024", "15"},
      {{WEEK, 1}, "w3 Jan 2024", "15"},
      {{MONTH, 1}, "Jan 2024", "Jan"},
      {{QUARTER, 1}, "2024", "2024"},
      {{YEAR, 1}, "2024", "2024"},
      {{TICK, 1}, "2024", "2024"},
      {{42, 1}, "2024", "2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_axis_time_label(t, c.cycle, true), c.longForm) << c.cycle;
    EXPECT_EQ(format_axis_time_label(t, c.cycle, false), c.shortForm) << c.cycle;
  }
  // Week numbers: day of the year over 7, rounded, plus 1.
  EXPECT_EQ(format_axis_time_label(OleDate(2024, 1, 1), {WEEK, 1}, true), "w1 Jan 2024");
  EXPECT_EQ(format_axis_time_label(OleDate(2024, 1, 4), {WEEK, 1}, true), "w2 Jan 2024");
  EXPECT_EQ(format_axis_time_label(OleDate(2023, 12, 31), {WEEK, 1}, true), "w53 Dec 2023");
  EXPECT_EQ(format_axis_time_label(std::nan(""), kDay, true), "");
  EXPECT_EQ(format_axis_time_label(1e9, kDay, true), "");  // no calendar date
}

TEST(FormulaAxisXTest, IndexAndXRoundTrips) {
  struct Case {
    RectF rect;
    int bars, first, count;
  } cases[] = {
      {{0, 0, 600, 20}, 260, 0, 260},  // slots narrower than a pixel... almost
      {{50, 0, 300, 20}, 100, 40, 30},
      {{0, 0, 606, 20}, 10, 0, 10},  // 60-pixel slots
      {{10, 0, 100, 20}, 500, 100, 400},
  };
  for (const auto& c : cases) {
    FormulaAxisX axis(qv::testing::ProbeTheme());
    const auto times = TradingDays(OleDate(2023, 1, 2), c.bars);
    axis.SetData(times, kDay);
    axis.SetRect(c.rect.X, c.rect.Y, c.rect.Width, c.rect.Height);
    axis.SetVisibleRange(c.first, c.count);
    for (int i = c.first; i < c.first + c.count; ++i) {
      const float x = axis.IndexToX(i);
      ASSERT_EQ(axis.XToIndex(x), i) << c.rect.Width << " bar " << i;
      // Screen x is a float: a few seconds of a day.
      ASSERT_NEAR(axis.XToTime(x), times[static_cast<std::size_t>(i)], 1e-4) << i;
      ASSERT_NEAR(axis.TimeToX(times[static_cast<std::size_t>(i)]), x, 1e-3) << i;
    }
    // The first slot's centre lies half a slot past the end margin.
    const float slot = (c.rect.Width - 6) / static_cast<float>(c.count);
    EXPECT_FLOAT_EQ(axis.IndexToX(c.first), c.rect.X + 3 + slot / 2);
    // Halfway between two bars goes to the later one (halves away from zero).
    EXPECT_EQ(axis.XToIndex(axis.IndexToX(c.first) + slot / 2), c.first + 1);
  }
}

TEST(FormulaAxisXTest, EmptyRangesAndTimesPastTheBars) {
  FormulaAxisX axis(qv::testing::ProbeTheme());
  axis.SetRect(10, 0, 200, 20);
  EXPECT_EQ(axis.XToIndex(123), 0);
  EXPECT_FLOAT_EQ(axis.IndexToX(5), 110);  // the middle
  EXPECT_TRUE(std::isnan(axis.TimeToX(1000)));
  EXPECT_TRUE(std::isnan(axis.XToTime(50)));
  EXPECT_TRUE(std::isnan(axis.GetTime(0)));

  const auto times = TradingDays(OleDate(2023, 1, 2), 10);
  axis.SetData(times, kDay);
  axis.SetVisibleRange(-1, 5);  // ignored
  int first = -1, count = -1;
  axis.GetVisibleRange(first, count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 10);
  // Past the last bar the line through the last two bars goes on.
  const float step = axis.IndexToX(9) - axis.IndexToX(8);
  const double lastGap = times[9] - times[8];
  EXPECT_NEAR(axis.TimeToX(times[9] + lastGap), axis.IndexToX(9) + step, 1e-3);
  EXPECT_NEAR(axis.XToTime(axis.IndexToX(9) + step), times[9] + lastGap, 1e-6);
  // Between two bars the time interpolates.
  EXPECT_NEAR(axis.TimeToX((times[2] + times[3]) / 2), (axis.IndexToX(2) + axis.IndexToX(3)) / 2,
              1e-3);

  FormulaAxisX single(qv::testing::ProbeTheme());
  single.SetData({times[0]}, kDay);
  single.SetRect(10, 0, 200, 20);
  EXPECT_FLOAT_EQ(single.TimeToX(times[0] + 5), 210);
  EXPECT_TRUE(std::isnan(single.XToTime(300)));

  // Two bars of one time: past them the last bar's x, not a division by zero.
  FormulaAxisX twice(qv::testing::ProbeTheme());
  twice.SetData({times[0], times[0]}, kDay);
  twice.SetRect(10, 0, 200, 20);
  EXPECT_FLOAT_EQ(twice.TimeToX(times[0] + 3), twice.IndexToX(1));
}

TEST(FormulaAxisXTest, FutureSlotsTakeEveryCalendarDay) {
  FormulaAxisX axis(qv::testing::ProbeTheme());
  // Ten trading days ending on Friday 13 January 2023.
  const auto times = TradingDays(OleDate(2023, 1, 2), 10);
  ASSERT_EQ(qv::testing::Weekday(times.back()), 5);
  axis.SetData(times, kDay);
  axis.SetVisibleRange(5, 9);  // four slots past the last bar
  ASSERT_EQ(axis.GetTimes().size(), 14u);
  const double expected[] = {OleDate(2023, 1, 14), OleDate(2023, 1, 15), OleDate(2023, 1, 16),
                             OleDate(2023, 1, 17)};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(axis.GetTime(10 + i), expected[i]) << i;
  EXPECT_EQ(qv::testing::Weekday(axis.GetTime(10)), 6);  // Saturday
  EXPECT_EQ(qv::testing::Weekday(axis.GetTime(11)), 0);  // Sunday

  // Hours run on through the night.
  FormulaAxisX hourly(qv::testing::ProbeTheme());
  hourly.SetData({OleDate(2023, 1, 13, 16), OleDate(2023, 1, 13, 17)}, {HOUR, 1});
  hourly.SetVisibleRange(0, 4);
  EXPECT_NEAR(hourly.GetTime(3), OleDate(2023, 1, 13, 19), 1e-9);
}

TEST(FormulaAxisXTest, LabelLevelsFollowTheRoomPerPeriod) {
  struct Case {
    const char* what;
    std::vector<double> times;
    DataCycle cycle;
    float width;
    std::vector<DataCycle> levels;
  } cases[] = {
      {"a year of days on 600 px: weeks too narrow",
       TradingDays(OleDate(2023, 7, 3), 262),
       kDay,
       600,
       {{YEAR, 1}, {MONTH, 1}}},
      {"a quarter of days: weeks fit",
       TradingDays(OleDate(2023, 7, 3), 65),
       kDay,
       600,
       {{YEAR, 1}, {MONTH, 1}, {WEEK, 1}}},
      {"four weeks of days: days fit",
       TradingDays(OleDate(2023, 7, 3), 20),
       kDay,
       600,
       {{YEAR, 1}, {MONTH, 1}, {DAY, 1}}},
      // When not even single years fit, steps of years do, rather than a
      // label and a tick on every bar.
      {"ten years of days on 100 px: two-year steps",
       TradingDays(OleDate(2010, 1, 4), 2600),
       kDay,
       100,
       {{YEAR, 2}}},
      {"four centuries of days on 1260 px: five-year steps",
       TradingDays(OleDate(1700, 1, 4), 100000),
       kDay,
       1260,
       {{YEAR, 5}}},
      {"a day of five-minute bars: quarter hours",
       {},
       {MINUTE, 5},
       600,
       {{YEAR, 1}, {MONTH, 1}, {DAY, 1}, {HOUR, 1}, {MINUTE, 15}}},
      {"one bar", {OleDate(2023, 7, 3)}, kDay, 600, {{YEAR, 1}, {MONTH, 1}, {DAY, 1}}},
  };
  for (int m = 0; m < 96; ++m) cases[5].times.push_back(OleDate(2023, 7, 3, 9, 5 * m));
  for (auto& c : cases) {
    FormulaAxisX axis(qv::testing::ProbeTheme());
    axis.SetData(c.times, c.cycle);
    axis.SetRect(0, 0, c.width, 20);
    EXPECT_EQ(axis.ComputeLabels().levels, c.levels) << c.what;
  }
}

// The labels of the visible bars are found by jumping from one change of
// period to the next; they are those of a walk over every bar and level.
TEST(FormulaAxisXTest, LabelsAreThoseOfAWalkOverEveryBar) {
  const auto walk = [](const FormulaAxisX& axis, const std::vector<DataCycle>& levels) {
    std::vector<std::vector<std::pair<int, int>>> entries(levels.size());
    std::vector<std::int64_t> previous(levels.size(), 0);
    int first = 0, count = 0, sequence = 0;
    axis.GetVisibleRange(first, count);
    const int end = std::min<int>(first + count, static_cast<int>(axis.GetTimes().size()));
    for (int i = first; i < end; ++i) {
      bool labelled = false;
      for (std::size_t level = 0; level < levels.size(); ++level) {
        const std::int64_t k = levels[level].PeriodIndex(axis.GetTime(i));
        if (!labelled && k > previous[level] &&
            (previous[level] != 0 || level + 1 == levels.size())) {
          entries[level].emplace_back(i, sequence++);
          labelled = true;
        }
        previous[level] = k;
      }
    }
    return entries;
  };
  std::vector<double> minutes;
  for (int m = 0; m < 3000; ++m) minutes.push_back(OleDate(2023, 7, 3, 9, 0) + m / 1440.0 * 5);
  struct Case {
    const char* what;
    std::vector<double> times;
    DataCycle cycle;
    float width;
    int first, count;
  } cases[] = {
      {"a year of days", TradingDays(OleDate(2023, 7, 3), 262), kDay, 600, 0, 262},
      {"two months in the middle", TradingDays(OleDate(2020, 2, 3), 2000), kDay, 600, 700, 44},
      {"into the future slots", TradingDays(OleDate(2020, 2, 3), 300), kDay, 900, 250, 120},
      {"ten years of days", TradingDays(OleDate(2010, 1, 4), 2600), kDay, 1260, 0, 2600},
      {"five-minute bars over days", minutes, {MINUTE, 5}, 800, 0, 3000},
      {"five-minute bars, a few hours", minutes, {MINUTE, 5}, 800, 1000, 60},
      {"one bar", {OleDate(2023, 7, 3)}, kDay, 600, 0, 1},
      {"times out of order",
       {OleDate(2023, 7, 3), OleDate(2023, 8, 1), OleDate(2023, 7, 10), OleDate(2023, 9, 1)},
       kDay, 600, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormulaAxisX axis(qv::testing::ProbeTheme());
    axis.SetData(c.times, c.cycle);
    axis.SetRect(0, 0, c.width, 20);
    axis.SetVisibleRange(c.first, c.count);
    const FormulaAxisX::Labels labels = axis.ComputeLabels();
    const auto expected = walk(axis, labels.levels);
    ASSERT_EQ(labels.entries.size(), expected.size());
    std::size_t total = 0;
    for (std::size_t level = 0; level < expected.size(); ++level) {
      std::vector<std::pair<int, int>> got;
      for (const auto& e : labels.entries[level]) {
        got.emplace_back(e.bar, e.sequence);
        EXPECT_EQ(e.level, labels.levels[level]);
      }
      EXPECT_EQ(got, expected[level]) << "level " << level;
      total += got.size();
    }
    EXPECT_GT(total, 0u);
  }
}

TEST(FormulaAxisXTest, AYearOfDaysIsLabelledByMonthAndYear) {
  // 3 July 2023 to 28 June 2024.
  const auto times = TradingDays(OleDate(2023, 7, 3), 260);
  FormulaAxisX axis(qv::testing::ProbeTheme());
  axis.SetData(times, kDay);
  axis.SetRect(0, 200, 600, axis.GetHeight());
  const FormulaAxisX::Labels labels = axis.ComputeLabels();
  ASSERT_EQ(labels.entries.size(), 2u);
  // The first bar at the finest level, then each new month; January's first
  // bar belongs to the year.
  ASSERT_EQ(labels.entries[0].size(), 1u);
  EXPECT_DOUBLE_EQ(times[static_cast<std::size_t>(labels.entries[0][0].bar)], OleDate(2024, 1, 1));
  ASSERT_EQ(labels.entries[1].size(), 11u);
  EXPECT_EQ(labels.entries[1][0].bar, 0);
  for (const auto& e : labels.entries[1]) {
    ole_date::Calendar c;
    ASSERT_TRUE(ole_date::to_calendar(times[static_cast<std::size_t>(e.bar)], c));
    if (e.bar > 0) {
      ole_date::Calendar before;
      ole_date::to_calendar(times[static_cast<std::size_t>(e.bar - 1)], before);
      EXPECT_NE(before.month, c.month) << e.bar;
    }
  }
  // Sequence numbers count the labels in bar order across the levels.
  EXPECT_EQ(labels.entries[0][0].sequence, 6);

  std::vector<FormulaAxisX::PlacedLabel> placed;
  const auto image = qv::testing::DrawPane({620, 240}, axis.GetTheme(), [&](PanePainter& p) {
    placed = axis.PlaceLabels(p, labels);
    axis.Draw(p, {0, 0, 600, 200});
  });
  qv::testing::gui::SaveImage(image.Image(), "time_axis_year_of_days");
  std::vector<std::string> texts;
  for (const auto& label : placed) texts.push_back(label.text + (label.bold ? "*" : ""));
  EXPECT_EQ(texts, (std::vector<std::string>{"2024*", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
                                             "Feb", "Mar", "Apr", "May", "Jun"}));
}

TEST(FormulaAxisXTest, CrowdedLabelsGiveWayButKeepTheirGridLines) {
  // The month turns two bars after the first bar: the first two labels are
  // too close for both to be drawn.
  const auto times = TradingDays(OleDate(2023, 6, 29), 262);
  auto theme = qv::testing::ProbeTheme();
  theme->GridMode = 1;
  FormulaAxisX axis(theme);
  axis.SetData(times, kDay);
  axis.SetRect(0, 200, 600, axis.GetHeight());
  const auto labels = axis.ComputeLabels();
  ASSERT_GE(labels.entries[1].size(), 2u);
  ASSERT_EQ(labels.entries[1][1].bar, 2);
  std::vector<FormulaAxisX::PlacedLabel> placed;
  const auto image = qv::testing::DrawPane({620, 240}, theme, [&](PanePainter& p) {
    placed = axis.PlaceLabels(p, labels);
    axis.Draw(p, {0, 0, 600, 200});
  });
  qv::testing::gui::SaveImage(image.Image(), "time_axis_crowded");
  int firstTwo = 0;
  for (const auto& label : placed) firstTwo += label.bar == 0 || label.bar == 2;
  EXPECT_EQ(firstTwo, 1);
  // Drawn labels keep six pixels between them.
  std::vector<std::pair<float, float>> spans;
  for (const auto& label : placed) spans.emplace_back(label.left, label.left + label.width);
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_GT(spans[i].first, spans[i - 1].second + 6);
  // Every entry has its grid line, drawn or not.
  const wxImage shot = image.Image();
  const wxColour grid(0xC0, 0xC0, 0xC0);
  for (const auto& level : labels.entries) {
    for (const auto& e : level) {
      const int x = to_pixel(axis.IndexToX(e.bar));
      EXPECT_GT(qv::testing::CountColour(shot, {x, 0, 1, 200}, grid), 50) << e.bar;
    }
  }
}

TEST(FormulaAxisXTest, HiddenLabelsLeaveOnlyGridLines) {
  auto theme = qv::testing::ProbeTheme();
  theme->GridMode = 1;
  FormulaAxisX axis(theme);
  axis.SetShowLabels(false);
  EXPECT_EQ(axis.GetHeight(), 1);
  axis.SetShowLabels(true);
  EXPECT_EQ(axis.GetHeight(), theme->TimeAxisGap + theme->RowHeight);
  axis.SetShowLabels(false);
  axis.SetData(TradingDays(OleDate(2023, 7, 3), 261), kDay);
  axis.SetRect(0, 200, 600, axis.GetHeight());
  const auto image = qv::testing::DrawPane({620, 240}, theme, [&](PanePainter& p) {
    axis.Draw(p, {0, 0, 600, 200});
  });
  const wxImage shot = image.Image();
  // No text and no tick marks below the plot, grid lines within it.
  EXPECT_EQ(qv::testing::CountColour(shot, {0, 200, 620, 40}, *wxBLACK), 0);
  EXPECT_GT(qv::testing::CountColour(shot, {0, 0, 600, 200}, wxColour(0xC0, 0xC0, 0xC0)), 500);
}

TEST(FormulaAxisXTest, CursorBoxStaysWithinTheAxis) {
  const auto times = TradingDays(OleDate(2023, 7, 3), 40);
  auto theme = qv::testing::ProbeTheme();
  FormulaAxisX axis(theme);
  axis.SetData(times, kDay);
  axis.SetRect(10, 100, 300, axis.GetHeight());
  const std::uint32_t blueRgb = 0xFF0000;  // RGB: blue in the high byte
  const auto image = qv::testing::DrawPane({330, 140}, theme, [&](PanePainter& p) {
    axis.Draw(p, {10, 0, 300, 100});
    axis.DrawCursorLabel(p, 39, blueRgb);  // the last bar, at the right edge
    axis.DrawCursorLabel(p, 40, blueRgb);  // past the times: nothing
    axis.DrawCursorLabel(p, -1, blueRgb);
  });
  qv::testing::gui::SaveImage(image.Image(), "time_axis_cursor_box");
  const wxImage shot = image.Image();
  const int boxY = 100 + 5 + 3;
  const wxColour frame(0, 0, 205), blue(0, 0, 255), yellow(255, 255, 0);
  EXPECT_TRUE(qv::testing::IsColour(shot, 309, boxY, frame));  // ends at the axis's right edge
  EXPECT_TRUE(qv::testing::IsColour(shot, 308, boxY, blue));
  EXPECT_FALSE(qv::testing::IsColour(shot, 310, boxY, frame));
  // The long form in the complement of the fill.
  EXPECT_GT(qv::testing::CountColour(shot, {200, 105, 110, 30}, yellow), 10);
}

}  // namespace
