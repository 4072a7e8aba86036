/*
 * Keeps the bar times, the visible range and the axis rectangle, converts between index, time and
 * x from them, and draws the labels, ticks and grid lines. SetData shows all bars again, so a
 * narrower range has to be set after it. For a drawing, ComputeLabels picks the calendar units and
 * finds the bars where a period changes, then PlaceLabels keeps the texts that have room. Ticks
 * and grid lines come from the computed entries, so a bar keeps them even when its text is
 * dropped.
 */
#include "qv_orbisk/chart/canvas/formula_axis_x.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/ole_date.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Pixels a period needs for its labels to be told apart.
constexpr double kMinPeriodWidth = 15;
// Pixels kept free between two labels.
constexpr float kLabelGap = 6;
// How far along the labels a neighbour is looked for.
constexpr int kNeighbourReach = 10;
// Steps of years for labels when even single years crowd together.
constexpr std::int32_t kYearSteps[] = {2, 5, 10, 20, 50, 100, 200, 500, 1000};

// The coarse units labels are shown in, coarsest first.
const std::vector<DataCycle>& LabelLevels() {
  // Weeks are not listed here: a week level appears only when ComputeLabels picks it as the finest
  // interval.
  static const std::vector<DataCycle> levels = {
      {YEAR, 1}, {MONTH, 1}, {DAY, 1}, {HOUR, 1}, {MINUTE, 5}};
  return levels;
}

template <class... Args>
std::string Format(const char* format, Args... args) {
  // snprintf cuts a longer text at 63 characters and still ends it with a zero.
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string format_axis_time_label(double time, const DataCycle& cycle, bool longForm) {
  ole_date::Calendar c;
  if (std::isnan(time) || !ole_date::to_calendar(time, c)) return {};
  const char* month = kMonthNames[std::clamp(c.month, 1, 12) - 1];
  switch (cycle.unit) {
    case SECOND:
      return longForm ? Format("%d %s %02d:%02d:%02d", c.day, month, c.hour, c.minute, c.second)
                      : Format("%02d:%02d:%02d", c.hour, c.minute, c.second);
    case MINUTE:
    case HOUR:
      return longForm ? Format("%d %s %02d:%02d", c.day, month, c.hour, c.minute)
                      : Format("%02d:%02d", c.hour, c.minute);
    case DAY:
      return longForm ? Format("%d %s %d", c.day, month, c.year) : Format("%d", c.day);
    case WEEK: {
      if (!longForm) return Format("%d", c.day);
      const auto dayOfYear = ole_date::days_from_civil(c.year, c.month, c.day) -
                             ole_date::days_from_civil(c.year, 1, 1) + 1;
      // Adding 0.5 before the cast rounds to the nearest week, so the number steps up in the
      // middle of each seven days. 4 January: 4 / 7 + 0.5 = 1.07, cut to 1, gives w2; 15 January:
      // 2.64, cut to 2, gives w3; day 365: 52.64 gives w53.
      const int week = static_cast<int>(static_cast<double>(dayOfYear) / 7.0 + 0.5) + 1;
      return Format("w%d %s %d", week, month, c.year);
    }
    case MONTH:
      return longForm ? Format("%s %d", month, c.year) : std::string(month);
    // Units without a case of their own, quarters and ticks among them, show the year in both
    // forms.
    default:
      return Format("%d", c.year);
  }
}

const std::vector<DataCycle>& FormulaAxisX::LabelIntervals() {
  static const std::vector<DataCycle> intervals = {
      {SECOND, 10}, {SECOND, 30}, {MINUTE, 1}, {MINUTE, 5}, {MINUTE, 10},
      {MINUTE, 15}, {MINUTE, 30}, {HOUR, 1},   {HOUR, 2},   {HOUR, 4},
      {DAY, 1},     {WEEK, 1},    {MONTH, 1},  {YEAR, 1}};
  return intervals;
}

FormulaAxisX::FormulaAxisX() : FormulaAxisX(load_default_chart_theme()) {}

FormulaAxisX::FormulaAxisX(std::shared_ptr<ChartTheme> theme) : theme_(std::move(theme)) {
  // Together with SetTheme, which ignores null, this keeps theme_ non-null, as GetHeight reads it
  // unchecked.
  if (!theme_) theme_ = std::make_shared<ChartTheme>();
}

// Replaces the times as a whole, including future slots that an earlier SetVisibleRange added.
void FormulaAxisX::SetData(std::vector<double> times, const DataCycle& cycle) {
  times_ = std::move(times);
  cycle_ = cycle;
  first_ = 0;
  end_ = static_cast<int>(times_.size());
}

void FormulaAxisX::SetVisibleRange(int first, int count) {
  if (first < 0 || count < 0) return;
  first_ = first;
  end_ = first + count;
  // Without a last time there is nothing to continue from, so an empty axis gets no future slots.
  // Slots once added stay in times_ when a later range is shorter.
  if (times_.empty() || times_.size() >= static_cast<std::size_t>(end_)) return;
  // Future slots: every period of the cycle, with no market-day gaps.
  std::int64_t period = cycle_.PeriodIndex(times_.back());
  times_.reserve(static_cast<std::size_t>(end_));
  while (times_.size() < static_cast<std::size_t>(end_)) {
    times_.push_back(cycle_.PeriodStart(++period));
  }
}

void FormulaAxisX::GetVisibleRange(int& first, int& count) const {
  first = first_;
  count = std::max(0, end_ - first_);
}

void FormulaAxisX::SetRect(float x, float y, float width, float height) {
  rect_ = {x, y, width, height};
}

void FormulaAxisX::SetTheme(std::shared_ptr<ChartTheme> theme) {
  if (theme) theme_ = std::move(theme);
}

float FormulaAxisX::GetHeight() const {
  return showLabels_ ? theme_->TimeAxisGap + theme_->RowHeight : 1.0f;
}

double FormulaAxisX::GetTime(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= times_.size()) return kNaN;
  return times_[static_cast<std::size_t>(index)];
}

// The range must not be empty, which callers check first. Both end margins come off the width: 606
// pixels and 10 bars give (606 - 6) / 10 = 60. An axis narrower than its margins gives a negative
// width.
float FormulaAxisX::SlotWidth() const {
  return (rect_.Width - 2 * endMargin_) / static_cast<float>(end_ - first_);
}

float FormulaAxisX::IndexToX(int index) const { return Mapping().X(index); }

FormulaAxisX::IndexMap FormulaAxisX::Mapping() const {
  IndexMap map;
  // An empty range leaves origin and slot at 0, and X then answers with the centre for any index.
  map.empty = first_ >= end_;
  map.centre = rect_.X + rect_.Width * 0.5f;
  if (!map.empty) {
    map.origin = rect_.X + endMargin_;
    map.slot = SlotWidth();
    map.first = first_;
  }
  return map;
}

int FormulaAxisX::XToIndex(float x) const {
  if (first_ >= end_) return 0;
  // Undoes IndexToX: taking off 0.5 makes the centre of a slot a whole number. With 60-pixel slots
  // from x 3, x 33 gives 0 and x 63 gives 0.5, which rounds to 1. The result is not limited to the
  // visible bars or to the times.
  const double slots = (x - rect_.X - endMargin_) / SlotWidth() - 0.5;
  // A NaN x or a slot width of zero can end up here, and casting a non-finite value to int is
  // undefined.
  if (!std::isfinite(slots)) return first_;
  return first_ + static_cast<int>(std::round(slots));
}

float FormulaAxisX::TimeToX(double time) const {
  if (first_ >= end_ || times_.empty() || std::isnan(time)) return std::nanf("");
  const double s = SlotWidth();
  // The first bar later than the time (bars are in time order): a binary
  // search, since every drawn figure maps its points through here on every
  // mouse move.
  const auto later = std::upper_bound(times_.begin(), times_.end(), time);
  if (later != times_.end()) {
    // Steps back from the later bar by the share of the gap still to go: with times 100 and 101
    // and 60-pixel slots, 100.5 lies 30 pixels left of the second bar. A time equal to a bar's
    // goes back a whole slot from the next later one. Before the first bar, the gap is counted
    // from time 0.
    const std::size_t i = static_cast<std::size_t>(later - times_.begin());
    const double previous = i == 0 ? 0 : times_[i - 1];
    return static_cast<float>(IndexToX(static_cast<int>(i)) -
                              s / (times_[i] - previous) * (times_[i] - time));
  }
  // One bar gives no spacing to extend, so later times go to the right edge of the axis.
  if (times_.size() < 2) return rect_.X + rect_.Width;
  const int last = static_cast<int>(times_.size()) - 1;
  const double dt =
      times_[static_cast<std::size_t>(last)] - times_[static_cast<std::size_t>(last - 1)];
  const double lastX = IndexToX(last);
  // Two last bars of the same time give no slope, and dividing by dt would not yield a position.
  if (dt == 0) return static_cast<float>(lastX);
  return static_cast<float>(lastX + (lastX - IndexToX(last - 1)) / dt *
                                        (time - times_[static_cast<std::size_t>(last)]));
}

double FormulaAxisX::XToTime(float x) const {
  if (first_ >= end_ || times_.empty() || std::isnan(x)) return kNaN;
  const IndexMap map = Mapping();
  const double s = map.slot;
  // The first bar right of x. Bars with a width lie left to right, so a
  // binary search finds it (a click or a drag on a long history asks here);
  // a plot too narrow for its margins looks at each bar in turn.
  std::size_t right = times_.size();
  if (map.slot > 0) {
    // Bars before low have their centre at or left of x, and bars from right on have it right of
    // x. The search runs over all the times, so an x outside the visible bars still finds its
    // neighbours.
    std::size_t low = 0;
    while (low < right) {
      const std::size_t mid = low + (right - low) / 2;
      if (map.X(static_cast<int>(mid)) > x) {
        right = mid;
      } else {
        low = mid + 1;
      }
    }
  } else {
    for (right = 0; right < times_.size() && !(map.X(static_cast<int>(right)) > x); ++right) {
    }
  }
  if (right < times_.size()) {
    // The inverse of the step in TimeToX, with the same time 0 before the first bar. With bars 100
    // and 101 centred at x 33 and 93, x 63 gives 101 - 1 / 60 * 30 = 100.5.
    const double previous = right == 0 ? 0 : times_[right - 1];
    const double barX = map.X(static_cast<int>(right));
    return times_[right] - (times_[right] - previous) / s * (barX - x);
  }
  // Unlike TimeToX, which falls back to the right edge, there is no time to give past a single
  // bar.
  if (times_.size() < 2) return kNaN;
  const std::size_t last = times_.size() - 1;
  const double lastX = IndexToX(static_cast<int>(last));
  return times_[last] + (times_[last] - times_[last - 1]) * (x - lastX) / s;
}

FormulaAxisX::Labels FormulaAxisX::ComputeLabels() const {
  Labels labels;
  // The range may reach past the times, for instance when it was set on an empty axis, so the walk
  // ends at whichever comes first.
  const int end = std::min(end_, static_cast<int>(times_.size()));
  if (first_ >= end || end <= 0 || times_.empty()) return labels;
  const double t0 = times_[static_cast<std::size_t>(first_)];
  const double t1 = times_[static_cast<std::size_t>(std::max(first_, end - 1))];

  // Counts the period changes between the first and last visible bar. The comparison is strict: on
  // 600 pixels 39 changes fit and 40, at exactly 15 pixels each, do not. A screen within one
  // period fits at any width.
  const auto fits = [&](const DataCycle& candidate) {
    const auto periods = candidate.PeriodIndex(t1) - candidate.PeriodIndex(t0);
    return periods == 0 || rect_.Width / static_cast<double>(periods) > kMinPeriodWidth;
  };
  DataCycle interval = cycle_;
  bool found = false;
  // The candidates run from fine to coarse, so the first that fits is the finest possible. Units
  // finer than the data cycle are passed over. A year of daily bars on 600 pixels leaves under 12
  // pixels a week, so weeks fail and months, at about 50, are taken.
  for (const DataCycle& candidate : LabelIntervals()) {
    if (candidate < cycle_ || !fits(candidate)) continue;
    interval = candidate;
    found = true;
    break;
  }
  // Centuries of daily bars on one screen leave even single years a few
  // pixels apart: labelling every bar at the data cycle then would stack a
  // label and a tick on every pixel. Steps of several years take over, so
  // the labels stay apart and the axis costs what it shows.
  for (std::size_t i = 0; !found && i < std::size(kYearSteps); ++i) {
    const DataCycle candidate{YEAR, kYearSteps[i]};
    // The last step is taken even if it does not fit, since no wider one follows.
    if (candidate < cycle_ || !(fits(candidate) || i + 1 == std::size(kYearSteps))) continue;
    interval = candidate;
    found = true;
  }
  // Keeps only the levels coarser than the interval, then adds the interval as the finest. Weeks
  // give year, month, week; a five-year step drops the single year too and stands alone.
  labels.levels = LabelLevels();
  while (!labels.levels.empty() && !(labels.levels.back() > interval)) labels.levels.pop_back();
  labels.levels.push_back(interval);
  labels.entries.resize(labels.levels.size());

  if (InPeriodOrder(first_, end)) {
    WalkPeriodChanges(labels, end);
    return labels;
  }
  // Bar by bar, for times that are not in order. A previous number of 0 stands for no earlier bar,
  // so the first bar can be labelled at the finest level only. A fall in the number gives no label
  // but is remembered, so a later rise is labelled again: of 3 July, 1 August, 10 July and 1
  // September, only the third bar has none.
  std::vector<std::int64_t> previous(labels.levels.size(), 0);
  const std::size_t finest = labels.levels.size() - 1;
  int sequence = 0;
  for (int i = first_; i < end; ++i) {
    bool labelled = false;
    for (std::size_t level = 0; level < labels.levels.size(); ++level) {
      const std::int64_t k = labels.levels[level].PeriodIndex(times_[static_cast<std::size_t>(i)]);
      // The coarsest level that changed takes the bar, so the first bar of January is marked as a
      // year and not also as a month. The sequence number is given out here, in bar order across
      // the levels.
      if (!labelled && k > previous[level] && (previous[level] != 0 || level == finest)) {
        labels.entries[level].push_back({i, sequence++, labels.levels[level]});
        labelled = true;
      }
      previous[level] = k;
    }
  }
  return labels;
}

// Needs first < end, which ComputeLabels has checked. Testing the two ends against the calendar is
// enough once the times between them are known to ascend.
bool FormulaAxisX::InPeriodOrder(int first, int end) const {
  // Ascending finite times within the calendar's range have period numbers
  // that never fall, under every unit.
  ole_date::Calendar c;
  const double* t = times_.data();
  if (!ole_date::to_calendar(t[first], c) || !ole_date::to_calendar(t[end - 1], c)) return false;
  for (int i = first + 1; i < end; ++i) {
    // Written as a negated comparison so that a NaN, which fails every comparison, counts as out
    // of order.
    if (!(t[i] >= t[i - 1])) return false;
  }
  return true;
}

void FormulaAxisX::WalkPeriodChanges(Labels& labels, int end) const {
  // The same entries as a walk over every bar, found by jumping from one
  // change of period to the next: the numbers never fall, so the next bar
  // of a later period is found by doubling steps and then halving them,
  // and the cost follows the number of labels rather than of bars.
  const std::size_t levels = labels.levels.size();
  const std::size_t finest = levels - 1;
  const auto index = [&](std::size_t level, int bar) {
    return labels.levels[level].PeriodIndex(times_[static_cast<std::size_t>(bar)]);
  };
  // The first bar after the given one whose number is above k, or end. For a change at bar 11,
  // starting from bar 0, it tries 1, 3, 7 and 15, then halves between 7 and 15 through 11, 9 and
  // 10, and returns 11.
  const auto nextChange = [&](std::size_t level, int bar, std::int64_t k) {
    int below = bar;  // the last bar known to be in period k
    int step = 1;
    while (below + step < end && index(level, below + step) <= k) {
      below += step;
      step *= 2;
    }
    int above = std::min(end, below + step);  // the first bar known past it, or the end
    while (above - below > 1) {
      const int middle = below + (above - below) / 2;
      (index(level, middle) <= k ? below : above) = middle;
    }
    return above;
  };
  // For each level, the period number it is in and the bar where that number next changes.
  std::vector<std::int64_t> current(levels);
  std::vector<int> next(levels);
  for (std::size_t level = 0; level < levels; ++level) {
    current[level] = index(level, first_);
    next[level] = nextChange(level, first_, current[level]);
  }
  int sequence = 0;
  // Matches the plain walk, whose previous numbers start at 0: the first bar is labelled at the
  // finest level only, and only if its number is above 0.
  if (current[finest] > 0) labels.entries[finest].push_back({first_, sequence++, labels.levels[finest]});
  for (;;) {
    // The nearest change on any level is the next bar that can need a label; the bars skipped have
    // none.
    const int bar = *std::min_element(next.begin(), next.end());
    if (bar >= end) break;
    bool labelled = false;
    for (std::size_t level = 0; level < levels; ++level) {
      if (next[level] != bar) continue;
      if (!labelled && (current[level] != 0 || level == finest)) {
        labels.entries[level].push_back({bar, sequence++, labels.levels[level]});
        labelled = true;
      }
      // Each level that changes here moves on, labelled or not. Otherwise its next change would
      // stay at this bar and the loop would not end.
      current[level] = index(level, bar);
      next[level] = nextChange(level, bar, current[level]);
    }
  }
}

std::vector<FormulaAxisX::PlacedLabel> FormulaAxisX::PlaceLabels(PanePainter& painter,
                                                                 const Labels& labels) const {
  struct Occupancy {
    float left = 0, right = 0;
    bool drawn = false;
  };
  std::size_t count = 0;
  for (const auto& level : labels.entries) count += level.size();
  // Indexed by sequence number, so a label's neighbours on screen sit beside it here even when
  // they belong to other levels. This needs the numbers to run from 0 without holes, as
  // ComputeLabels gives them.
  std::vector<Occupancy> taken(count);
  std::vector<PlacedLabel> placed;
  const std::size_t finest = labels.levels.empty() ? 0 : labels.levels.size() - 1;
  for (std::size_t level = 0; level < labels.entries.size(); ++level) {
    const bool bold = level != finest;
    for (const LabelEntry& entry : labels.entries[level]) {
      std::string text = format_axis_time_label(GetTime(entry.bar), labels.levels[level], false);
      const float width =
          painter.MeasureText(text, bold ? PanePainter::kBold : PanePainter::kRegular).Width;
      const float left = IndexToX(entry.bar) - width / 2;
      const int at = entry.sequence;
      // Used when no drawn neighbour is found. With the 6-pixel gap taken off, a label may then
      // reach up to 6 pixels past the right edge of the axis.
      float before = -12, after = rect_.GetRight() + 12;
      // Looks for the nearest label already drawn. Entries that were dropped, or belong to a level
      // not yet placed, are passed over.
      for (int j = at - 1; j >= std::max(0, at - kNeighbourReach); --j) {
        if (taken[static_cast<std::size_t>(j)].drawn) {
          before = taken[static_cast<std::size_t>(j)].right;
          break;
        }
      }
      const int lastEntry = static_cast<int>(count) - 1;
      for (int j = at + 1; j <= std::min(lastEntry, at + kNeighbourReach); ++j) {
        if (taken[static_cast<std::size_t>(j)].drawn) {
          after = taken[static_cast<std::size_t>(j)].left;
          break;
        }
      }
      if (left > before + kLabelGap && after - kLabelGap > left + width) {
        taken[static_cast<std::size_t>(at)] = {left, left + width, true};
        placed.push_back({entry.bar, std::move(text), left, width, bold});
      }
    }
  }
  return placed;
}

void FormulaAxisX::Draw(PanePainter& painter, const RectF& plot) const {
  kit::Canvas& canvas = painter.Canvas();
  HighSpeedDrawing speed(canvas);
  const Labels labels = ComputeLabels();
  const std::size_t finest = labels.levels.empty() ? 0 : labels.levels.size() - 1;

  if (showLabels_) {
    // The middle of the text row, below the longer ticks. Each text is centred on it by its own
    // height, so bold and regular labels line up.
    const float textY = rect_.Y + majorTick_ + 2 + painter.MeasureText("A").Height / 2;
    for (const PlacedLabel& label : PlaceLabels(painter, labels)) {
      const auto style = label.bold ? PanePainter::kBold : PanePainter::kRegular;
      const float height = painter.MeasureText(label.text, style).Height;
      painter.DrawText(label.text, {label.left, textY - height / 2}, painter.Theme().LabelColor,
                       style);
    }
  }

  const ChartTheme& theme = painter.Theme();
  // Only the lowest bit of the mode matters to the vertical lines.
  const bool grid = (theme.GridMode & 1) != 0;
  // One pen per level and kind of line.
  const int top = to_pixel(rect_.Y);
  for (std::size_t level = 0; level < labels.entries.size(); ++level) {
    // The finest level gets the short ticks and thin grid lines, the coarser ones long ticks and
    // lines two pixels wide.
    const bool fine = level == finest;
    if (showLabels_) {
      canvas.SetPen(argb_to_colour(theme.AxisColor));
      const int bottom = to_pixel(rect_.Y + (fine ? minorTick_ : majorTick_));
      for (const LabelEntry& entry : labels.entries[level]) {
        const int x = to_pixel(IndexToX(entry.bar));
        canvas.Line({x, top}, {x, bottom});
      }
    }
    if (grid) {
      canvas.SetPen(argb_to_colour(theme.GridColor), fine ? 1 : 2, wxPENSTYLE_SHORT_DASH);
      for (const LabelEntry& entry : labels.entries[level]) {
        const int x = to_pixel(IndexToX(entry.bar));
        canvas.Line({x, to_pixel(plot.Y)}, {x, to_pixel(plot.GetBottom())});
      }
    }
  }
}

void FormulaAxisX::DrawCursorLabel(PanePainter& painter, int index, std::uint32_t rgb) const {
  const float barX = IndexToX(index);
  // IndexToX answers for any index, so the index itself has to be checked against the times.
  if (std::isnan(barX) || index < 0 || static_cast<std::size_t>(index) >= times_.size()) return;
  const std::string text = format_axis_time_label(GetTime(index), cycle_, true);
  const SizeF size = painter.MeasureText(text);
  RectF box{barX, rect_.Y + majorTick_, size.Width + 2, rect_.Height - majorTick_};
  // The box starts at the bar's x and slides back inside when it sticks out. For the last bar of
  // an axis from x 10 to 310, it is moved left until it ends at 310.
  if (box.X < rect_.X) {
    box.X = rect_.X;
  } else if (box.GetRight() > rect_.GetRight()) {
    box.X = rect_.GetRight() - box.Width;
  }
  const ArgbColor fill = rgb_to_argb(rgb);
  painter.DrawLabelBox(box, fill);
  // Inverts the three colour channels and sets full alpha: a blue fill, 0x0000FF, gets yellow
  // text, 0xFFFF00.
  const ArgbColor complement = 0xFF000000u | (~fill & 0x00FFFFFFu);
  // In a box lower than the text the offset would be negative, so the text then starts at the top.
  painter.DrawText(text, {box.X + 1, box.Y + std::max(0.0f, (box.Height - size.Height) / 2)},
                   complement);
}
