// What the property grids' own items decide, without a window: colours as
// ARGB and as the pickers' red-low form, the level lists (sorted, with the
// placeholder row "-"), the spin item's clamp, rounding and steps, the strict
// reading of a typed number, and the line-style choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace widget {

// The colour that means "use the default colour".
inline constexpr std::uint32_t kNoItemColor = 0x00FFFFFFu;
// Room kept free right of a colour or line-style value (at 96 dpi).
inline constexpr int kItemDropButtonDip = 20;

// Eight upper-case hex digits, alpha first: 0xFF0080C0 gives "FF0080C0".
std::string FormatColorHex(std::uint32_t argb);

// ARGB to the red-in-the-low-byte form (alpha dropped) and back (alpha 0xFF).
constexpr std::uint32_t ArgbToColorRef(std::uint32_t argb) {
  return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}
constexpr std::uint32_t ColorRefToArgb(std::uint32_t ref) {
  return 0xFF000000u | ((ref & 0xFFu) << 16) | (ref & 0xFF00u) | ((ref >> 16) & 0xFFu);
}

// The swatches of a colour item across a value area [left, right): each
// (right - left) / n wide less 2 pixels a swatch before it, 2 pixels apart.
struct SwatchSpan {
  int x = 0;
  int width = 0;
};
std::vector<SwatchSpan> SwatchSpans(int left, int right, std::size_t count);
// Colours as a value text: their hex forms joined by ";", and back (nothing
// for a malformed text).
std::string FormatColorList(const std::vector<std::uint32_t>& colors);
std::optional<std::vector<std::uint32_t>> ParseColorList(std::string_view text);

// A typed number: the whole text (blanks around it allowed) must be one
// decimal number; "abc", "1.2.3" and "" give nothing.
std::optional<double> ParseNumberEntry(std::string_view text);

// A level list: level texts and colours side by side, ascending by value,
// always ending in the placeholder "-" with no colour after a fill.
class LevelList {
 public:
  using DoubleLevel = std::pair<std::uint32_t, float>;  // colour, value
  using IntLevel = std::pair<std::uint32_t, int>;
  static constexpr const char* kPlaceholder = "-";

  explicit LevelList(std::uint32_t defaultColor = kNoItemColor) : defaultColor_(defaultColor) {}

  void FillDoubleLevels(std::vector<DoubleLevel> levels);
  void FillIntLevels(std::vector<IntLevel> levels);
  // Every entry but the placeholder, in list order; colours as stored.
  std::vector<DoubleLevel> GetDoubleLevels() const;
  std::vector<IntLevel> GetIntLevels() const;

  // A non-empty text replaces entry i's, an empty one removes the entry;
  // false for an index out of range.
  bool SetLevelText(const std::string& text, std::size_t i);
  // The default colour is stored as "no colour"; false out of range.
  bool SetLevelColor(std::uint32_t color, std::size_t i);

  std::size_t size() const { return texts_.size(); }
  const std::string& Text(std::size_t i) const { return texts_[i]; }
  std::uint32_t StoredColor(std::size_t i) const { return colors_[i]; }
  // The colour a row shows: its own, or the default one.
  std::uint32_t ShownColor(std::size_t i) const;
  std::uint32_t DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(std::uint32_t color) { defaultColor_ = color; }

 private:
  template <class Level>
  void Fill(std::vector<Level> levels);

  std::vector<std::string> texts_;
  std::vector<std::uint32_t> colors_;
  std::uint32_t defaultColor_;
};

// A spin item's number: its range, its decimals and the amount of one click.
// The range ends -32768 and 32767 double as "missing" when the program sets
// them; a user's entry at or past an end is that end, shown as a number.
struct SpinRange {
  int minimum = -32768;
  int maximum = 32767;
  int decimals = 0;
  double step = 1;
};
inline constexpr int kSpinMissingLow = -32768;
inline constexpr int kSpinMissingHigh = 32767;

struct SpinValue {
  double number = 0;  // what is stored and read back
  std::string text;   // what the row shows
};

// A number the program sets: clamped, rounded to the decimals; a range end
// that is a missing marker shows "-".
SpinValue SpinSetByProgram(const SpinRange& range, double value);
// A number the user typed or stepped to: clamped and rounded, always shown.
SpinValue SpinSetByUser(const SpinRange& range, double value);
// One click of the spin button (delta +1 or -1) from the current number:
// clamped, then cut toward zero to a whole number of steps.
double SpinStep(const SpinRange& range, double current, int delta);

// The line-style choices in order (their data values are the pen styles
// 0..4); any text not among them, "SOLIDDASH" included, is style 0.
inline constexpr const char* kLineStyleNames[] = {"SOLIDDASH", "DASHDASH", "DOTDASH",
                                                  "DASHDOTDASH", "DASHDOTDOTDASH"};
int GetLineStyleValue(std::string_view text);

// A date-time item's date (an OLE automation date: days since 30 December
// 1899, the fraction the time of day) as the row shows it,
// "d-MMM-yyyy [hh:mm tt]": 44260.604166 gives "5-Mar-2021 [02:30 PM]". NaN
// (no date) and dates outside the years 100-9999 give "".
std::string FormatItemDateTime(double oleDate);

// A date typed in that form back as an OLE date: "5-Mar-2021 [02:30 PM]", or
// the date alone ("5-Mar-2021", midnight); month names and AM/PM in any case,
// spaces around the text ignored. None for any other text, a day the month
// does not have, or a year outside 100-9999.
std::optional<double> ParseItemDateTime(std::string_view text);

}  // namespace widget
