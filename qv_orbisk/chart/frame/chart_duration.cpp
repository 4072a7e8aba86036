/*
 * Turns a duration into the bars a chart shows and builds the lists a frame offers. A frame calls
 * Build once for its kind, daily or intraday, and then looks entries up by command id, name or
 * duration. The lookups walk a list from the front, so order decides between entries that match
 * equally. A duration found there goes to compute_visible_range, which counts back from the newest
 * bar. The small text helpers at the end serve the units box and captions and keep no state
 * between calls.
 */
#include "qv_orbisk/chart/frame/chart_duration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

namespace {

// In days, as the bar times are: 1e-7 of a day is about 9 milliseconds, enough to absorb rounding
// of a stored time yet far below the shortest bar of one second.
constexpr double kSinceTolerance = 1e-7;

// Start times are doubles, so they are compared within the tolerance. Durations made by Days, Bars
// and All have since = 0 and agree here.
bool SameSince(const ChartDuration& a, const ChartDuration& b) {
  return std::fabs(a.since - b.since) < kSinceTolerance;
}

// The day of an OLE date: its whole days.
long long DayOf(double time) { return static_cast<long long>(std::trunc(time)); }

}  // namespace

// The kind takes part, so Days(30) and Bars(30) differ although both hold a 30.
bool operator==(const ChartDuration& a, const ChartDuration& b) {
  return a.kind == b.kind && a.days == b.days && a.bars == b.bars && SameSince(a, b);
}

// Within one kind the factories fill only one of days and bars and leave the other 0, so the "or"
// compares the number in use: Days(1) < Days(7) because 1 < 7. Across kinds the result is false
// both ways, so "not less" must not be read as "at least as long".
bool operator<(const ChartDuration& a, const ChartDuration& b) {
  return a.kind == b.kind && SameSince(a, b) && (a.days < b.days || a.bars < b.bars);
}

// The comparison is exact, case included: "linear" does not find "Linear".
int CItemInfo::FindId(const std::string& name) const {
  for (const Item& item : items_) {
    if (item.name == name) return item.id;
  }
  return 0;
}

std::string CItemInfo::FindName(int id) const {
  for (const Item& item : items_) {
    if (item.id == id) return item.name;
  }
  return {};
}

// An unknown id gives one day rather than an error, so a caller that must tell the two apart has
// to check the id first.
ChartDuration CDurationItemInfo::FindById(int id) const {
  for (const Item& item : items_) {
    if (item.id == id) return item.duration;
  }
  return ChartDuration::Fallback();
}

// The first equal entry wins. Once the "Units" entry is set to 75 bars, Bars(75) still gives
// 12199, which stands before it in the table.
int CDurationItemInfo::FindId(const ChartDuration& duration) const {
  for (const Item& item : items_) {
    if (item.duration == duration) return item.id;
  }
  return 0;
}

std::string CDurationItemInfo::FindText(const ChartDuration& duration) const {
  for (const Item& item : items_) {
    if (!(item.duration == duration)) continue;
    // The other bar entries carry their number in the name already; this one's name is just
    // "Units", so 42 bars read "42 Units".
    if (item.id == kUnitsId) return std::to_string(item.duration.bars) + " " + item.name;
    return item.name;
  }
  return {};
}

// Changes the list itself, so whoever shares it sees the new count and the former one is no longer
// found through this entry. An intraday list has no such entry: nothing changes and one day comes
// back.
ChartDuration CDurationItemInfo::SetUnits(int bars) {
  for (Item& item : items_) {
    if (item.id != kUnitsId) continue;
    item.duration.bars = bars;
    return item.duration;
  }
  return ChartDuration::Fallback();
}

ChartOptionLists ChartOptionLists::Build(bool intraday, std::vector<CItemInfo::Item> toolKeys) {
  using D = ChartDuration;
  struct Row {
    int id;
    const char* name;
    ChartDuration duration;
    bool inIntraday;
    bool inDaily;
  };
  // The two flags say which frame offers the row. Intraday keeps 13 of the 21 rows and daily 20,
  // leaving out only "120 Units". Row order is menu order and also settles which of two equal
  // durations is found first.
  static const Row kDurations[] = {
      {12185, "1 Day", D::Days(1), true, true},
      {12186, "2 Days", D::Days(2), true, true},
      {12187, "1 Week", D::Days(7), true, true},
      {12189, "1 Month", D::Days(30), true, true},
      {12190, "2 Months", D::Days(60), true, true},
      {12191, "3 Months", D::Days(90), true, true},
      {12207, "6 Months", D::Days(180), false, true},
      {12192, "1 Year", D::Days(365), false, true},
      {12193, "2 Years", D::Days(730), false, true},
      {12194, "3 Years", D::Days(1095), false, true},
      {12195, "5 Years", D::Days(1825), false, true},
      {12196, "10 Years", D::Days(3650), false, true},
      {12197, "30 Units", D::Bars(30), true, true},
      {12198, "50 Units", D::Bars(50), true, true},
      {12199, "75 Units", D::Bars(75), true, true},
      {12200, "100 Units", D::Bars(100), true, true},
      {12201, "120 Units", D::Bars(120), true, false},
      {12202, "150 Units", D::Bars(150), true, true},
      {12203, "200 Units", D::Bars(200), true, true},
      {CDurationItemInfo::kUnitsId, "Units", D::Bars(500), false, true},
      {12204, "All", D::All(), false, true},
  };
  ChartOptionLists lists;
  std::vector<CDurationItemInfo::Item> durations;
  for (const Row& row : kDurations) {
    if (intraday ? row.inIntraday : row.inDaily) durations.push_back({row.id, row.name, row.duration});
  }
  // A new object at each Build, so SetUnits on one frame's list does not reach another frame's.
  lists.durations = std::make_shared<CDurationItemInfo>(std::move(durations));

  lists.periodTexts = {"01 Second", "10 Second", "30 Second", "01 Minute", "05 Minute", "10 Minute",
                       "15 Minute", "30 Minute", "01 Hour",   "02 Hour",   "04 Hour",   "01 Day"};
  if (!intraday) {
    for (const char* text : {"01 Week", "01 Month", "03 Month", "06 Month", "01 Year"})
      lists.periodTexts.push_back(text);
  }

  lists.scales = std::make_shared<CItemInfo>(std::vector<CItemInfo::Item>{
      {12165, "Linear"}, {12166, "Logarithm"}, {12163, "Reverse"}, {12164, "% Relative"}});
  lists.themes = std::make_shared<CItemInfo>(std::vector<CItemInfo::Item>{{12254, "WhiteBlack"},
                                                                          {12248, "WhiteGreen"},
                                                                          {12251, "LightGreen"},
                                                                          {12249, "BlackWhite"},
                                                                          {12250, "BlackGreen"},
                                                                          {12252, "BlackRed"},
                                                                          {12253, "Custom"}});
  lists.chartStyles = std::make_shared<CItemInfo>(
      std::vector<CItemInfo::Item>{{12054, "Candlestick Chart"},
                                   {12055, "Bar Chart"},
                                   {12051, "Line Chart (Closing Price)"},
                                   {12050, "Mountain Chart"},
                                   {12053, "Heikin-Ashi Chart"},
                                   {12052, "Hollow Solid Candlestick Chart"}});
  lists.drawingTools = std::make_shared<CItemInfo>(std::move(toolKeys));

  struct RuleRow {
    DataCycle cycle;
    ChartDuration defaultDuration, minimum, maximum;
  };
  // Default, minimum and maximum for each cycle, with minimum <= default <= maximum where these
  // are day counts; only the yearly default is "All".
  static const RuleRow kRules[] = {
      {{SECOND, 1}, D::Days(1), D::Days(0), D::Days(7)},
      {{SECOND, 10}, D::Days(1), D::Days(0), D::Days(7)},
      {{SECOND, 30}, D::Days(1), D::Days(0), D::Days(7)},
      {{MINUTE, 1}, D::Days(1), D::Days(0), D::Days(7)},
      {{MINUTE, 5}, D::Days(1), D::Days(0), D::Days(7)},
      {{MINUTE, 10}, D::Days(2), D::Days(1), D::Days(7)},
      {{MINUTE, 15}, D::Days(2), D::Days(1), D::Days(7)},
      {{MINUTE, 30}, D::Days(7), D::Days(1), D::Days(7)},
      {{HOUR, 1}, D::Days(30), D::Days(1), D::Days(60)},
      {{HOUR, 2}, D::Days(30), D::Days(1), D::Days(60)},
      {{HOUR, 4}, D::Days(30), D::Days(2), D::Days(60)},
      {{DAY, 1}, D::Days(90), D::Days(7), D::Days(365)},
      {{WEEK, 1}, D::Days(730), D::Days(365), D::Days(1095)},
      {{MONTH, 1}, D::Days(1825), D::Days(365), D::Days(3650)},
      {{MONTH, 3}, D::Days(1825), D::Days(365), D::Days(3650)},
      {{MONTH, 6}, D::Days(1825), D::Days(365), D::Days(3650)},
      {{YEAR, 1}, D::All(), D::Days(3650), D::Days(36500)},
  };
  for (const RuleRow& row : kRules) {
    // The daily cycle is kept for intraday frames too, matching the last of their period texts;
    // this leaves 12 of the 17 rules.
    if (intraday && !row.cycle.intraday() && !(row.cycle == DataCycle{DAY, 1})) continue;
    lists.rules[row.cycle] = {row.defaultDuration, row.minimum, row.maximum};
  }
  return lists;
}

void compute_visible_range(const ChartDuration& duration, const std::vector<double>& times,
                           int& first, int& count) {
  const int n = static_cast<int>(times.size());
  // Without this the day branch would read times[n - 1] before the start of the vector.
  if (n == 0) return;
  switch (duration.kind) {
    case ChartDuration::kBars:
      // More bars asked for than exist leaves the caller's full range: 100 of 30 shows all 30,
      // while 10 of 30 gives first 20, count 10.
      if (duration.bars <= n) {
        // A negative count would come from a hand-edited document: no bar.
        const int bars = duration.bars < 0 ? 0 : duration.bars;
        first = n - bars;
        count = bars;
      }
      return;
    case ChartDuration::kSince:
      for (int i = n - 1; i >= 0; --i) {
        // Walks back to the newest bar strictly before the start time, so a bar exactly at it is
        // shown. The bar count then caps what follows: with 11 bars left and bars = 4, four are
        // shown. If no bar is earlier, the caller's range stays and the cap is not applied.
        if (duration.since > times[i]) {
          first = i + 1;
          count = std::min(n - i - 1, std::max(duration.bars, 0));
          return;
        }
      }
      return;
    case ChartDuration::kDays:
      if (duration.days < 7) {
        // Short spans count the days that have bars, so that a weekend does
        // not leave a two-day chart empty.
        int seen = 1;
        // The newest bar's day counts as the first one seen, hence seen starts at 1.
        long long prev = DayOf(times[n - 1]);
        for (int i = n - 1; i >= 0; --i) {
          const long long day = DayOf(times[i]);
          if (day != prev) {
            ++seen;
            prev = day;
          }
          // The bar at i belongs to one day too many, so the range starts just after it. One day
          // over three Friday and two Monday bars stops at i = 2 and gives first 3, count 2. Zero
          // days stops at once at the newest bar, with no bar shown.
          if (seen > duration.days) {
            first = i + 1;
            count = n - i - 1;
            return;
          }
        }
      } else {
        // Calendar days: the bars from the first whose day reaches the limit.
        // The days only grow along the bars, so a binary search finds it,
        // however many years the span holds.
        const long long limit = DayOf(times[n - 1]) - duration.days + 1;
        const auto at = std::partition_point(times.begin(), times.end(),
                                             [limit](double t) { return DayOf(t) < limit; });
        const int i = static_cast<int>(at - times.begin());
        // At 0 the history does not reach back beyond the limit, and the preset full range is
        // already right.
        if (i > 0) {
          first = i;
          count = n - i;
        }
      }
      return;
    default:
      return;
  }
}

int step_units_text(const std::string& text, int step) {
  // Read as a wide number so that an overlong text counts as no number
  // rather than overflowing the step below.
  long long n = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
  // from_chars skips no blanks itself, hence the loop above. It stops at the first character that
  // is no digit, and on failure leaves n at 0.
  const auto [ptr, ec] = std::from_chars(begin, end, n);
  if (ec != std::errc() || n > std::numeric_limits<int>::max() ||
      n < std::numeric_limits<int>::min())
    n = 0;
  (void)ptr;
  // Both operands fit an int, so the sum cannot overflow a long long: 2147483647 + 1 is held
  // exactly and then capped.
  const long long next = n + step;
  if (next <= 0) return 1;
  return next > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(next);
}

std::string format_period_caption(const std::string& text) {
  // Static because building a regex is costly. The count is optional but must touch the unit:
  // "week" gives " [ Week]", and "15" has no letters and gives nothing.
  static const std::regex kPattern("(\\d+)?([a-zA-Z]+)");
  std::smatch match;
  if (!std::regex_search(text, match, kPattern)) return {};
  std::string unit = match[2].str();
  for (std::size_t i = 0; i < unit.size(); ++i) {
    // toupper and tolower are undefined for negative values, which a plain char may hold.
    const unsigned char c = static_cast<unsigned char>(unit[i]);
    unit[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return " [" + match[1].str() + " " + unit + "]";
}

int chart_style_icon(int stockStyle) {
  static const int kIcons[] = {10166, 10143, 10165, 10140, 10145, 10144};
  // Checked before indexing, so a style outside 0 to 5 never reads past the table.
  if (stockStyle < 0 || stockStyle >= static_cast<int>(std::size(kIcons))) return 10165;
  return kIcons[stockStyle];
}
