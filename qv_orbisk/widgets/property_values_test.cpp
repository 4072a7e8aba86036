/*
 * Checks the value logic behind the property rows: colours, typed numbers, level lists, spin
 * values, line style names and date-times. Most tests run a table of cases through one loop, with
 * SCOPED_TRACE naming the case that failed. Formatting and parsing are tested against each other,
 * since a row must accept the text it shows. The first level list test is one sequence instead:
 * each edit works on the rows the edits before it left.
 */
#include "qv_orbisk/widgets/property_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace widget {
namespace {

// The two forms hold red and blue in opposite order, and the colour reference carries no alpha:
// FF0080C0 becomes 00C08000. The way back therefore cannot restore alpha, so kNoItemColor returns
// as opaque white and no longer means "no colour".
TEST(PropertyColors, HexAndBothColourForms) {
  const struct {
    std::uint32_t argb;
    const char* hex;
    std::uint32_t colorRef;
  } cases[] = {
      {0x000000FFu, "000000FF", 0x00FF0000u},
      {0xFF0080C0u, "FF0080C0", 0x00C08000u},
      {kNoItemColor, "00FFFFFF", 0x00FFFFFFu},
      {0x00000000u, "00000000", 0x00000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(FormatColorHex(c.argb), c.hex);
    EXPECT_EQ(ArgbToColorRef(c.argb), c.colorRef);
    // A picked colour comes back opaque.
    EXPECT_EQ(ColorRefToArgb(c.colorRef), c.argb | 0xFF000000u);
  }
}

TEST(PropertyColors, SwatchesAndColourListTexts) {
  // Two swatches over 100 pixels: the second 2 pixels narrower, 2 apart.
  const auto two = SwatchSpans(10, 110, 2);
  // The spans fill the 100 pixels exactly: 10 to 60, a gap of 2, then 62 to 110. The size is
  // asserted first because the lines below index the result.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].x, 10);
  EXPECT_EQ(two[0].width, 50);
  EXPECT_EQ(two[1].x, 10 + 50 + 2);
  EXPECT_EQ(two[1].width, 48);
  EXPECT_TRUE(SwatchSpans(10, 110, 0).empty());

  EXPECT_EQ(FormatColorList({0xFF0080C0u, kNoItemColor}), "FF0080C0;00FFFFFF");
  EXPECT_EQ(ParseColorList("FF0080C0;00FFFFFF"),
            (std::vector<std::uint32_t>{0xFF0080C0u, kNoItemColor}));
  // An empty text is a valid list of no colours, which differs from nullopt, the answer to a
  // malformed one. Seven digits or a letter past F make the whole text malformed, while a
  // semicolon after the last colour is accepted.
  EXPECT_EQ(ParseColorList(""), std::vector<std::uint32_t>{});
  EXPECT_EQ(ParseColorList("FF0080C"), std::nullopt);
  EXPECT_EQ(ParseColorList("FF0080CG"), std::nullopt);
  EXPECT_EQ(ParseColorList("FF0080C0;"), (std::vector<std::uint32_t>{0xFF0080C0u}));
}

// The whole text must be the number: a sign and surrounding spaces pass, but trailing letters, a
// second point or an exponent give no value rather than the part that could be read.
TEST(PropertyEntries, OnlyAWholeNumberIsANumber) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"0.618", 0.618}, {" 7.9 ", 7.9}, {"-3", -3.0}, {"+2", 2.0}, {"abc", std::nullopt},
               {"1.2.3", std::nullopt}, {"12abc", std::nullopt}, {"", std::nullopt},
               {"  ", std::nullopt}, {"1e5", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumberEntry(c.text), c.value);
  }
}

TEST(LevelLists, SortedWithThePlaceholderLast) {
  LevelList list(0xFF112233u);
  // Filled out of order on purpose: the rows must come out as 0.236, 0.5, 0.618 and then the
  // placeholder, which GetDoubleLevels leaves out.
  list.FillDoubleLevels({{0xFF0000FFu, 0.618f}, {kNoItemColor, 0.236f}, {0xFF00FF00u, 0.5f}});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.Text(0), "0.236");
  EXPECT_EQ(list.Text(1), "0.5");
  EXPECT_EQ(list.Text(2), "0.618");
  EXPECT_EQ(list.Text(3), "-");
  EXPECT_EQ(list.StoredColor(3), kNoItemColor);
  // A level without a colour shows the default one but keeps "no colour".
  EXPECT_EQ(list.ShownColor(0), 0xFF112233u);
  const auto levels = list.GetDoubleLevels();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].first, kNoItemColor);
  EXPECT_FLOAT_EQ(levels[2].second, 0.618f);

  // Typing over the placeholder adds a level; the default colour is stored
  // as none; Delete on a row removes it; out of range changes nothing.
  EXPECT_TRUE(list.SetLevelText("1", 3));
  EXPECT_EQ(list.GetDoubleLevels().size(), 4u);
  // Row 2 is 0.618, which was filled with a colour of its own. Choosing the list's default colour
  // drops that one, so the row follows the default again.
  EXPECT_TRUE(list.SetLevelColor(0xFF112233u, 2));
  EXPECT_EQ(list.StoredColor(2), kNoItemColor);
  EXPECT_TRUE(list.SetLevelColor(0xFF445566u, 2));
  EXPECT_EQ(list.StoredColor(2), 0xFF445566u);
  EXPECT_TRUE(list.SetLevelText("", 0));
  EXPECT_EQ(list.Text(0), "0.5");
  EXPECT_FALSE(list.SetLevelText("2", 9));
  EXPECT_FALSE(list.SetLevelColor(0, 9));
  // The placeholder row itself became the level "1", so the list held four rows, all of them
  // levels, and deleting 0.236 leaves three.
  EXPECT_EQ(list.size(), 3u);
}

TEST(LevelLists, IntegerLevelsReadTheLeadingWholeNumber) {
  LevelList list;
  list.FillIntLevels({{0u, 21}, {0u, 8}, {0u, 13}});
  EXPECT_EQ(list.Text(0), "8");
  ASSERT_TRUE(list.SetLevelText("7.9", 0));
  // The fraction is cut, not rounded: 12.7 is read as 12. Row 1 held 13, so the new value keeps
  // the ascending order.
  ASSERT_TRUE(list.SetLevelText("12.7", 1));
  const auto levels = list.GetIntLevels();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].second, 7);
  EXPECT_EQ(levels[1].second, 12);
  EXPECT_EQ(levels[2].second, 21);
}

// Both setters clamp to the range and round to its decimals, but they differ at the ends of the
// wide range: there a program's value shows "-" for missing, while the user's entry stays a
// number. In the range 1 to 10 the program's 0 becomes a plain "1".
TEST(SpinValues, ProgramAndUserSettingsClampAndRound) {
  const SpinRange wide{-32768, 32767, 0, 1};
  const struct {
    const char* what;
    SpinRange range;
    double value;
    bool byUser;
    double number;
    const char* text;
  } cases[] = {
      {"rounded to no decimals", wide, 5.25, false, 5, "5"},
      {"three decimals", {-100, 100, 3, 0.5}, 1.25, false, 1.25, "1.250"},
      {"program's low end is missing", wide, -32768, false, -32768, "-"},
      {"program's value past the end is missing", wide, 40000, false, 32767, "-"},
      // The user's entry at or past an end is that end, as a number.
      {"typed 40000", wide, 40000, true, 32767, "32767"},
      {"typed -50000", wide, -50000, true, -32768, "-32768"},
      {"typed inside", wide, 12.6, true, 13, "13"},
      {"small range clamps", {1, 10, 0, 1}, 0, false, 1, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SpinValue v = c.byUser ? SpinSetByUser(c.range, c.value) : SpinSetByProgram(c.range, c.value);
    EXPECT_DOUBLE_EQ(v.number, c.number);
    EXPECT_EQ(v.text, c.text);
  }
}

// A click adds the step and then cuts toward zero to a multiple of it: 1.3 + 0.5 = 1.8 gives 1.5,
// and -1.8 gives -1.5. The result stays within the range, and a step of 0 leaves the value as it
// was.
TEST(SpinValues, AClickStepsAndCutsToWholeSteps) {
  const SpinRange half{-32768, 32767, 3, 0.5};
  EXPECT_DOUBLE_EQ(SpinStep(half, 1.3, +1), 1.5);
  EXPECT_DOUBLE_EQ(SpinStep(half, -1.3, -1), -1.5);
  EXPECT_DOUBLE_EQ(SpinStep(half, 32767, +1), 32767);
  // Tenths are inexact in binary, so this guards against the cut losing a whole step and returning
  // 0.2.
  EXPECT_DOUBLE_EQ(SpinStep({-32768, 32767, 1, 0.1}, 0.2, +1), 0.3);
  EXPECT_DOUBLE_EQ(SpinStep({0, 10, 0, 1}, 0, -1), 0);
  EXPECT_DOUBLE_EQ(SpinStep({0, 10, 2, 0}, 3.33, +1), 3.33);
}

// Names match by exact case. An unknown or empty name gives 0, the same value as SOLIDDASH.
TEST(LineStyles, NamesGivePenStyles) {
  EXPECT_EQ(GetLineStyleValue("SOLIDDASH"), 0);
  EXPECT_EQ(GetLineStyleValue("DASHDASH"), 1);
  EXPECT_EQ(GetLineStyleValue("DASHDOTDOTDASH"), 4);
  EXPECT_EQ(GetLineStyleValue("dashdash"), 0);
  EXPECT_EQ(GetLineStyleValue(""), 0);
}

}  // namespace
}  // namespace widget

namespace widget {
namespace {

// Dates count days from 30-Dec-1899, with the time as a fraction of a day: .604166 of 24 hours is
// 14:30. Values that are not a number, or past the year 9999, or too far before the epoch give an
// empty text.
TEST(DateTimeItems, TheRowShowsDayMonthYearAndTwelveHourTime) {
  const struct {
    double date;
    const char* text;
  } cases[] = {
      {44260.604166666664, "5-Mar-2021 [02:30 PM]"},
      {45000.5, "15-Mar-2023 [12:00 PM]"},
      {0.0, "30-Dec-1899 [12:00 AM]"},
      {36585.00347222222, "29-Feb-2000 [12:05 AM]"},
      {61.99930555555556, "1-Mar-1900 [11:59 PM]"},
      // Before the epoch the fraction still counts from midnight.
      {-1.25, "29-Dec-1899 [06:00 AM]"},
      // Half a minute before midnight rounds into the next day.
      {44260.99999, "6-Mar-2021 [12:00 AM]"},
      {2958465.9993055556, "31-Dec-9999 [11:59 PM]"},
      {std::nan(""), ""},
      {2958466.0, ""},
      {-700000.0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(FormatItemDateTime(c.date), c.text);
  }
}

// A date-time row is typed in the form it shows; what it shows reads back.
TEST(PropertyValuesTest, ItemDateTimesReadBackAsTyped) {
  const struct {
    const char* text;
    std::optional<double> date;
  } cases[] = {
      {"5-Mar-2021 [02:30 PM]", 44260.604166666664},
      {"  15-mar-2023 [12:00 pm] ", 45000.5},
      {"15-Mar-2023 [12:00 AM]", 45000.0},
      {"15-Mar-2023", 45000.0},
      {"29-Feb-2000 [12:05 AM]", 36585.00347222222},
      {"31-Dec-9999 [11:59 PM]", 2958465.9993055556},
      {"29-Feb-2023 [12:00 PM]", std::nullopt},  // no such day
      {"31-Apr-2023", std::nullopt},
      {"15-03-2023", std::nullopt},  // the month by its name only
      {"15-Mar-23", std::nullopt},
      {"15-Mar-2023 [13:00 PM]", std::nullopt},
      {"15-Mar-2023 [00:30 AM]", std::nullopt},
      {"15-Mar-2023 [10:60 AM]", std::nullopt},
      {"15-Mar-2023 [10:30]", std::nullopt},
      {"15-Mar-2023 [10:30 AM] x", std::nullopt},
      {"15-Mar-0099", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> read = ParseItemDateTime(c.text);
    // Asserted so that the dereference of c.date below is reached only when both sides hold a
    // value.
    ASSERT_EQ(read.has_value(), c.date.has_value());
    if (read) {
      // The tolerance is in days, so 1e-9 is under a tenth of a millisecond. The next check is
      // exact: a date already read from whole minutes must survive formatting and reading
      // unchanged.
      EXPECT_NEAR(*read, *c.date, 1e-9);
      EXPECT_EQ(ParseItemDateTime(FormatItemDateTime(*read)), read);
    }
  }
}

}  // namespace
}  // namespace widget
