/*
 * Converts property values between their stored form and the text a row shows, and applies the
 * limits on what may be entered. The parsers take a whole text or give nothing, whereas stored
 * level texts are read leniently. Spin numbers are clamped first and then rounded by way of their
 * own text. Only LevelList holds state, two vectors that share one index, so an entry is added to
 * or removed from both together.
 */
#include "qv_orbisk/widgets/property_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ole_date.h"

namespace widget {

std::string FormatColorHex(std::uint32_t argb) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", (argb >> 24) & 0xFFu, (argb >> 16) & 0xFFu,
                (argb >> 8) & 0xFFu, argb & 0xFFu);
  return text;
}

// Swatch n starts at n * (w + 2) but ends at (n + 1) * w, so later ones get narrower. For 0 to 100
// and four colours w is 25: the starts are 0, 27, 54, 81 and the widths 25, 23, 21, 19. With many
// colours the width would drop below zero, hence the floor.
std::vector<SwatchSpan> SwatchSpans(int left, int right, std::size_t count) {
  std::vector<SwatchSpan> spans;
  if (count == 0) return spans;
  const int w = (right - left) / static_cast<int>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int n = static_cast<int>(i);
    const int x = left + n * (w + 2);
    spans.push_back({x, std::max(0, left + (n + 1) * w - x)});
  }
  return spans;
}

std::string FormatColorList(const std::vector<std::uint32_t>& colors) {
  std::string text;
  for (std::uint32_t color : colors) {
    if (!text.empty()) text += ';';
    text += FormatColorHex(color);
  }
  return text;
}

std::optional<std::vector<std::uint32_t>> ParseColorList(std::string_view text) {
  std::vector<std::uint32_t> colors;
  while (!text.empty()) {
    const auto end = std::min(text.find(';'), text.size());
    const std::string_view one = text.substr(0, end);
    std::uint32_t color = 0;
    const auto [stop, error] = std::from_chars(one.data(), one.data() + one.size(), color, 16);
    // from_chars alone would accept "FF" or stop quietly at a bad digit, so the length and the
    // stop position are checked too. Eight hex digits always fit in 32 bits.
    if (one.size() != 8 || error != std::errc() || stop != one.data() + one.size())
      return std::nullopt;
    colors.push_back(color);
    // Skips the separator as well, if there is one. One ";" at the end is therefore accepted, but
    // ";;" leaves an empty piece that fails the length test. An empty text gives an empty list,
    // not a failure.
    text.remove_prefix(end == text.size() ? end : end + 1);
  }
  return colors;
}

std::optional<double> ParseNumberEntry(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  // from_chars does not take a leading plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed);
  // The fixed format stops at the "e" of "1e5", which the end check then refuses. "inf" and "nan"
  // do parse, so finiteness needs its own test.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

template <class Level>
void LevelList::Fill(std::vector<Level> levels) {
  std::sort(levels.begin(), levels.end(),
            [](const Level& a, const Level& b) { return a.second < b.second; });
  texts_.clear();
  colors_.clear();
  for (const Level& level : levels) {
    std::ostringstream out;
    // The text becomes the only copy of the value; the getters read the number back from it.
    out << level.second;
    texts_.push_back(out.str());
    colors_.push_back(level.first);
  }
  // Added after the sort, so it comes last whatever the values are.
  texts_.emplace_back(kPlaceholder);
  colors_.push_back(kNoItemColor);
}

void LevelList::FillDoubleLevels(std::vector<DoubleLevel> levels) { Fill(std::move(levels)); }
void LevelList::FillIntLevels(std::vector<IntLevel> levels) { Fill(std::move(levels)); }

namespace {
// A stored text read as a stream reads it: a leading number, the rest
// ignored; text that starts with no number is 0.
template <class T>
T ReadLevel(const std::string& text) {
  std::istringstream in(text);
  T value{};
  // A number too large for T also fails here and gives 0, not the limit the stream stores. Read as
  // int, "3.7" gives 3.
  if (!(in >> value)) return T{};
  return value;
}
}  // namespace

std::vector<LevelList::DoubleLevel> LevelList::GetDoubleLevels() const {
  std::vector<DoubleLevel> levels;
  for (std::size_t i = 0; i < texts_.size(); ++i)
    if (texts_[i] != kPlaceholder) levels.emplace_back(colors_[i], ReadLevel<float>(texts_[i]));
  return levels;
}

std::vector<LevelList::IntLevel> LevelList::GetIntLevels() const {
  std::vector<IntLevel> levels;
  for (std::size_t i = 0; i < texts_.size(); ++i)
    if (texts_[i] != kPlaceholder) levels.emplace_back(colors_[i], ReadLevel<int>(texts_[i]));
  return levels;
}

// The list is not sorted again after an edit. Overwriting the placeholder turns it into a level,
// and no new placeholder is added.
bool LevelList::SetLevelText(const std::string& text, std::size_t i) {
  if (i >= texts_.size()) return false;
  if (text.empty()) {
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(i));
    colors_.erase(colors_.begin() + static_cast<std::ptrdiff_t>(i));
  } else {
    texts_[i] = text;
  }
  return true;
}

bool LevelList::SetLevelColor(std::uint32_t color, std::size_t i) {
  if (i >= colors_.size()) return false;
  // Stored as "no colour", the entry follows later changes of the default colour.
  colors_[i] = color == defaultColor_ ? kNoItemColor : color;
  return true;
}

std::uint32_t LevelList::ShownColor(std::size_t i) const {
  return colors_[i] == kNoItemColor ? defaultColor_ : colors_[i];
}

namespace {
double Clamp(const SpinRange& range, double value) {
  if (value < range.minimum) return range.minimum;
  // The argument order matters for NaN, which fails both comparisons and so comes out as the
  // maximum.
  return std::min<double>(range.maximum, value);
}

SpinValue Rounded(const SpinRange& range, double value) {
  SpinValue shown;
  shown.text = format_number(value, std::max(0, range.decimals), false, false);
  // Reading the number back from the text keeps the stored value equal to the one shown. The
  // unrounded value serves only if that text is not a strict number.
  shown.number = ParseNumberEntry(shown.text).value_or(value);
  return shown;
}
}  // namespace

SpinValue SpinSetByProgram(const SpinRange& range, double value) {
  const double clamped = Clamp(range, value);
  // The test is on the clamped value: with the default range -40000 becomes -32768 and shows "-",
  // while in a range of 0 to 100 the value 32767 becomes 100 and shows as a number.
  if (clamped == kSpinMissingLow || clamped == kSpinMissingHigh) return {clamped, "-"};
  return Rounded(range, clamped);
}

SpinValue SpinSetByUser(const SpinRange& range, double value) {
  return Rounded(range, Clamp(range, value));
}

double SpinStep(const SpinRange& range, double current, int delta) {
  // The result lands on a multiple of the step, not on current plus step: with a step of 0.1, a
  // click up from 0.25 gives 0.35, cut to 0.3. A maximum of 10 with a step of 3 stops at 9.
  double value = current + delta * range.step;
  value = std::max<double>(range.minimum, std::min<double>(range.maximum, value));
  // A hair toward the far side keeps 0.3 / 0.1 from losing a whole step to
  // rounding of the binary fractions.
  if (range.step != 0)
    value = std::trunc(value / range.step + std::copysign(1e-9, value)) * range.step;
  return value;
}

int GetLineStyleValue(std::string_view text) {
  for (int style = 1; style < static_cast<int>(std::size(kLineStyleNames)); ++style)
    if (text == kLineStyleNames[style]) return style;
  return 0;
}

std::string FormatItemDateTime(double oleDate) {
  // Years 100 to 9999, as the date pickers take them.
  if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate >= 2958466.0) return {};
  // Before the epoch the fraction still counts forward from midnight.
  const double whole = std::trunc(oleDate);
  // The sign applies to the day only: -1.25 is day -1, 29 December 1899, at 06:00. Rounding to the
  // nearest minute turns .604166 of a day, 869.999 minutes, into 870, which is 14:30.
  long long minutes = std::llround(std::fabs(oleDate - whole) * 24 * 60);
  long long days = static_cast<long long>(whole);
  if (minutes >= 24 * 60) {  // rounded up into the next day
    minutes -= 24 * 60;
    days += oleDate < 0 ? -1 : 1;
  }
  // Days from 1 March of year 0 (the civil-from-days method), the epoch
  // 30 December 1899 being day 693899 of that count.
  const long long z = days + 693899;
  // 400 Gregorian years have 146097 days. Day 44260 gives z = 738159, so era is 5 and doe 7674;
  // then yoe is 21, doy 4 and mp 0, which makes 5 March 2021.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Years here begin in March, so January and February belong to the next calendar year.
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour = static_cast<int>(minutes / 60);
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  char text[48];
  std::snprintf(text, sizeof text, "%d-%s-%04lld [%02d:%02d %s]", day, kMonths[month - 1], year,
                hour12, static_cast<int>(minutes % 60), hour < 12 ? "AM" : "PM");
  return text;
}

std::optional<double> ParseItemDateTime(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // Reads 1 to `most` digits at `at`.
  const auto number = [&text](std::size_t& at, std::size_t most, int& out) {
    const std::size_t from = at;
    out = 0;
    while (at < text.size() && at - from < most && text[at] >= '0' && text[at] <= '9')
      out = out * 10 + (text[at++] - '0');
    return at > from;
  };
  // Matches without regard to case and moves the position only on a full match, so the month names
  // and PM or AM can be tried in turn at one place.
  const auto literal = [&text](std::size_t& at, std::string_view what) {
    if (text.size() - at < what.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i) {
      const char c = text[at + i];
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      const char wanted = what[i] >= 'A' && what[i] <= 'Z' ? static_cast<char>(what[i] - 'A' + 'a')
                                                           : what[i];
      if (lower != wanted) return false;
    }
    at += what.size();
    return true;
  };
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  ole_date::Calendar c;
  std::size_t at = 0;
  if (!number(at, 2, c.day) || !literal(at, "-")) return std::nullopt;
  c.month = 0;
  for (std::size_t m = 0; m < std::size(kMonths) && c.month == 0; ++m)
    if (literal(at, kMonths[m])) c.month = static_cast<int>(m) + 1;
  if (c.month == 0 || !literal(at, "-")) return std::nullopt;
  const std::size_t year_from = at;
  if (!number(at, 4, c.year) || at - year_from != 4 || c.year < 100) return std::nullopt;
  c.hour = 0;
  c.minute = 0;
  c.second = 0;
  if (at < text.size()) {
    int hour = 0;
    while (at < text.size() && space(text[at])) ++at;
    if (!literal(at, "[") || !number(at, 2, hour) || !literal(at, ":") ||
        !number(at, 2, c.minute) || !literal(at, " "))
      return std::nullopt;
    const bool pm = literal(at, "PM");
    if (!pm && !literal(at, "AM")) return std::nullopt;
    if (!literal(at, "]") || at != text.size()) return std::nullopt;
    if (hour < 1 || hour > 12 || c.minute > 59) return std::nullopt;
    // 12 counts as 0 before the half day is added: 12 AM is hour 0, 12 PM is 12 and 2 PM is 14.
    c.hour = hour % 12 + (pm ? 12 : 0);
  }
  if (c.day < 1 || c.day > 31) return std::nullopt;
  const double date = ole_date::from_calendar(c);
  ole_date::Calendar check;
  // Converting back finds days the month lacks: 30-Feb cannot return as the same day and month, so
  // it is refused.
  if (!ole_date::to_calendar(date, check) || check.day != c.day || check.month != c.month)
    return std::nullopt;
  return date;
}

}  // namespace widget
