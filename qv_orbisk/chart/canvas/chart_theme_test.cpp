/*
 * Checks chart themes from loading to drawing sizes: the colours behind each built-in name, the
 * fallback for other names, what survives a save and reload, who is told of a save, and how fonts
 * and layout sizes follow the font height. Colours are flattened into one record, built either
 * from a hand-written table or from a loaded theme, and a single helper compares the two. Tests
 * that save or load share a fixture and one database instance, so listeners attached in a test
 * have to be detached in it. The complement and font tests work on plain values and touch no
 * store.
 */
#include "qv_orbisk/chart/canvas/chart_theme.h"

#include <gtest/gtest.h>
#include <wx/font.h>

#include <filesystem>
#include <utility>

#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/session/template_store_fixture.h"

namespace {

// The colours a built-in name decides.
struct ThemeColors {
  // Filled by position, both in ColorsOf and in the table of built-in themes, so a field moved or
  // inserted here must move in those places too.
  ArgbColor background, up, down, upBar, downBar, upBorder, downBorder, axis, label, grid,
      selection, crosshair, separator, complement;
  std::size_t lineCount;
  ArgbColor firstLine;
  ArgbColor firstIndexed;
};

// Takes the first entry of LineColors and IndexedColors, so both lists must be non-empty; the
// lists' other entries are not compared through this record.
ThemeColors ColorsOf(const ChartTheme& t) {
  return {t.BackgroundColor,      t.UpColor,         t.DownColor,         t.UpBarColor,
          t.DownBarColor,         t.UpBorderColor,   t.DownBorderColor,   t.AxisColor,
          t.LabelColor,           t.GridColor,       t.SelectionColor,    t.CrosshairColor,
          t.SeparatorColor,       t.ComplementColor, t.LineColors.size(), t.LineColors.front(),
          t.IndexedColors.front()};
}

// Reports each mismatch without stopping. The number in a message is the position in the arrays
// below: #0 is the background, #9 the grid, #14 the first line colour. Both arrays must keep the
// same order.
void ExpectSameColors(const ThemeColors& a, const ThemeColors& b, const std::string& what) {
  const ArgbColor left[] = {a.background, a.up,         a.down,       a.upBar,
                            a.downBar,    a.upBorder,   a.downBorder, a.axis,
                            a.label,      a.grid,       a.selection,  a.crosshair,
                            a.separator,  a.complement, a.firstLine,  a.firstIndexed};
  const ArgbColor right[] = {b.background, b.up,         b.down,       b.upBar,
                             b.downBar,    b.upBorder,   b.downBorder, b.axis,
                             b.label,      b.grid,       b.selection,  b.crosshair,
                             b.separator,  b.complement, b.firstLine,  b.firstIndexed};
  for (std::size_t i = 0; i < std::size(left); ++i) {
    EXPECT_EQ(left[i], right[i]) << what << " colour #" << i;
  }
  // Compared apart because it is a count, not a colour, and has no place in the arrays.
  EXPECT_EQ(a.lineCount, b.lineCount) << what;
}

class ChartThemeTest : public qv::testing::TemplateHomeTest {
 protected:
  ChartThemeDatabase& Database() { return ChartThemeDatabase::instance(); }
};

TEST_F(ChartThemeTest, BuiltInThemesAndTheirComplements) {
  struct Case {
    const char* name;
    ThemeColors colors;
  } cases[] = {
      {"WhiteBlack",
       {0xFFF5F5F5, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF000000, 0xFF000000, 0xFF000000,
        0xFF000000, 0xFF000000, 0x60CDCDCD, 0x804180C2, 0xFF745B74, 0xFFD3D3D3, 0xFF800000, 7,
        0xFF0000FF, 0xFF080808}},
      {"BlackWhite",
       {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFFFF, 0x78646464, 0x80A580C2, 0xFFFFFFFF, 0xFF323232, 0xFFFFFF99, 7,
        0xFFFFFFFF, 0xFFF5F5F5}},
      {"LightGreen",
       {0xFFE6F5E6, 0xFF008000, 0xFFFF0000, 0xFF008000, 0xFFFF0000, kNoArgbColor, kNoArgbColor,
        0xFF000000, 0xFF000000, 0x64646464, 0x804180C2, 0xFFA9A9A9, 0xFFF0FFF0, 0xFF800000, 6,
        0xFFFFA500, 0xFF080808}},
      {"BlackGreen",
       {0xFF000000, 0xFF2E8B57, 0xFFFF0000, 0xFF2E8B57, 0xFFFF0000, kNoArgbColor, kNoArgbColor,
        0xFFFFFFFF, 0xFFFFFFFF, 0x80323232, 0x80A580C2, 0xFFFFFFFF, 0xFF323232, 0xFFFFFF99, 7,
        0xFFADFF2F, 0xFFD3D3D3}},
      {"BlackRed",
       {0xFF000000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, kNoArgbColor, kNoArgbColor,
        0xFFFF0000, 0xFFFFFFFF, 0x80323232, 0x806060FF, 0xFFFF0000, 0xFFFF0000, 0xFFFFFF99, 6,
        0xFF9696BE, 0xFFD3D3D3}},
  };
  // Each name is loaded with no saved file of that name, so the colours come from the built-in
  // definition. Three of the themes expect kNoArgbColor for both borders.
  for (const auto& c : cases) {
    const auto theme = Database().load_chart_theme(c.name);
    ExpectSameColors(ColorsOf(*theme), c.colors, c.name);
    EXPECT_EQ(theme->RefThemeName, c.name);
    EXPECT_EQ(theme->Name, c.name);
    // The marker and insider lists are the same in every theme.
    EXPECT_EQ(theme->MarkerColors.size(), 7u);
    EXPECT_EQ(theme->InsiderColors, (std::vector<ArgbColor>{0xFF00CC00, 0xFFCC0000, 0xFF0088C3}));
  }
  // "WhiteGreen", "Custom" and an unknown name are the constructor's theme.
  const ChartTheme constructed;
  // "Custom" falls back here because nothing has been saved under it; once a file exists, the
  // stored theme is loaded instead, as the save test below shows.
  for (const char* name : {"WhiteGreen", "Custom", "NoSuchTheme"}) {
    const auto theme = Database().load_chart_theme(name);
    ExpectSameColors(ColorsOf(*theme), ColorsOf(constructed), name);
    // The colour record holds only the size and first entry of each line list, so the full lists
    // are compared here.
    EXPECT_EQ(theme->LineColors, constructed.LineColors) << name;
    EXPECT_EQ(theme->IndexedColors, constructed.IndexedColors) << name;
    // The requested name is kept as the reference even when it is unknown, although the colours
    // are those of "WhiteGreen".
    EXPECT_EQ(theme->RefThemeName, name);
  }
  EXPECT_EQ(constructed.RefThemeName, "WhiteGreen");
  // Nothing was added to the store for the unknown name.
  EXPECT_EQ(Database().GetThemeNames(), ChartThemeDatabase::BuiltInThemeNames());
}

// Colours here carry red in the low byte, the reverse of ArgbColor. So 0x000080 is maroon, which
// the built-in table above writes as 0xFF800000.
TEST(ChartThemeColorTest, ComplementIsTheNearestNamedColourOfTheInverse) {
  struct Case {
    std::uint32_t rgb, complement;
  } cases[] = {
      {0xF5F5F5, 0x000080},  // (10,10,10): maroon, navy and green tie; maroon is first
      {0x000000, 0x99FFFF},  // light yellow
      {0xE6F5E6, 0x000080}, {0xFFFFFF, 0x000080},  // black itself is never chosen
      {0x00FFFF, 0xFF0000},                        // yellow's inverse is blue
  };
  for (const auto& c : cases) {
    EXPECT_EQ(complement_named_color(c.rgb), c.complement) << std::hex << c.rgb;
  }
  EXPECT_EQ(rgb_to_argb(0x0000FF), 0xFFFF0000u);  // red in the low byte
  // The alpha 0x80 is dropped and the bytes 11 22 33 come back as 33 22 11.
  EXPECT_EQ(argb_to_rgb(0x80112233), 0x332211u);
}

// Loading first takes the theme named by RefThemeName and then lays the stored fields over it. The
// saved colours differ from those of "BlackGreen", so each check tells a stored value from an
// inherited one.
TEST_F(ChartThemeTest, SavedThemeStartsFromItsReferenceAndLosesGridAlpha) {
  auto saved = std::make_shared<ChartTheme>();
  saved->RefThemeName = "BlackGreen";
  saved->BackgroundColor = 0xFF102030;
  saved->AxisColor = 0xFF0000FF;
  saved->GridColor = 0x80323232;
  saved->CrosshairColor = 0xFF00FF00;
  saved->LabelColor = 0xFFFFFF00;
  saved->HideName = 1;
  saved->TrucLableValue = 0;
  saved->LineColors = {0xFF111111};  // not part of the stored form
  ASSERT_TRUE(Database().SaveTheme("Custom", saved));

  const auto loaded = Database().load_chart_theme("Custom");
  EXPECT_EQ(loaded->RefThemeName, "BlackGreen");
  // The single line colour set above is gone; this is the first one of "BlackGreen".
  EXPECT_EQ(loaded->LineColors.front(), 0xFFADFF2Fu);
  EXPECT_EQ(loaded->IndexedColors.front(), 0xFFD3D3D3u);
  EXPECT_EQ(loaded->BackgroundColor, 0xFF102030u);
  EXPECT_EQ(loaded->AxisColor, 0xFF0000FFu);
  EXPECT_EQ(loaded->GridColor, 0xFF323232u);  // stored as RGB: the alpha is gone
  EXPECT_EQ(loaded->CrosshairColor, 0xFF00FF00u);
  EXPECT_EQ(loaded->LabelColor, 0xFFFFFF00u);
  // The complement follows the loaded background, not the 0xFFFFFF99 that "BlackGreen" has for its
  // black one.
  EXPECT_EQ(loaded->ComplementColor, rgb_to_argb(complement_named_color(argb_to_rgb(0xFF102030))));
  EXPECT_EQ(loaded->HideName, 1);
  EXPECT_EQ(loaded->TrucLableValue, 0);
  EXPECT_EQ(loaded->TopBorder, 1);
  EXPECT_EQ(loaded->GetLogFont(), saved->GetLogFont());
}

// "BlackRed" is both built in and saved, so it must be listed once, among the saved names: 2 saved
// plus the 6 other built-ins make 8.
TEST_F(ChartThemeTest, SavedNamesComeFirstAndBuiltInNamesOnce) {
  ASSERT_TRUE(Database().SaveTheme("Mine", std::make_shared<ChartTheme>()));
  ASSERT_TRUE(Database().SaveTheme("BlackRed", std::make_shared<ChartTheme>()));
  const std::vector<std::string> names = Database().GetThemeNames();
  // Stops the test on a wrong size, since the slices below step two entries into the list.
  ASSERT_EQ(names.size(), 8u);
  // The saved files in the store's order, then the built-ins without a file.
  std::vector<std::string> saved(names.begin(), names.begin() + 2);
  // Sorted because the order in which the store lists its files is not part of what is checked.
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"BlackRed", "Mine"}));
  EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
            (std::vector<std::string>{"WhiteBlack", "WhiteGreen", "LightGreen", "BlackWhite",
                                      "BlackGreen", "Custom"}));
}

// Records each notice in order and shares ownership of the theme, so a test can compare pointers
// afterwards.
struct ThemeCollector : CChartThemeListener {
  std::vector<std::pair<std::string, std::shared_ptr<ChartTheme>>> told;
  void OnThemeChanged(const std::string& name, std::shared_ptr<ChartTheme> theme) override {
    told.emplace_back(name, std::move(theme));
  }
};

TEST_F(ChartThemeTest, OnlyAStoredThemeIsAnnounced) {
  ThemeCollector first, second;
  Database().attach(&first);
  Database().attach(&second);
  auto theme = std::make_shared<ChartTheme>();
  ASSERT_TRUE(Database().SaveTheme("Mine", theme));
  ASSERT_EQ(first.told.size(), 1u);
  EXPECT_EQ(first.told[0].first, "Mine");
  // Pointer equality: listeners get the very object that was saved, not a copy.
  EXPECT_EQ(first.told[0].second, theme);
  EXPECT_EQ(second.told.size(), 1u);

  // A folder where the file should go: the store cannot write it.
  std::filesystem::create_directories(KindFolder(ChartThemeDatabase::kTemplateKind) / "Broken.xml");
  EXPECT_FALSE(Database().SaveTheme("Broken", theme));
  EXPECT_FALSE(Database().SaveTheme("bad/name", theme));
  EXPECT_EQ(first.told.size(), 1u);
  EXPECT_EQ(second.told.size(), 1u);

  Database().detach(&first);
  // Saving again under the same name is announced again, but only to the listener still attached:
  // the second goes to 2, the first stays at 1.
  ASSERT_TRUE(Database().SaveTheme("Mine", theme));
  EXPECT_EQ(first.told.size(), 1u);
  EXPECT_EQ(second.told.size(), 2u);
  // The collectors are locals, so none may stay attached to the shared database after the test.
  Database().detach(&second);
}

TEST(ChartThemeFontTest, SizesFollowTheFontHeight) {
  struct Case {
    int height;
    // The row is the height without its sign plus 4, and the value axis 4.5 times it: -11 gives 15
    // and 49.5. The gap goes in steps: 5 for 11 and 14, 7 for 15, 9 for 30. The positive 14 shows
    // that the sign does not matter.
    float row, gap, valueAxis;
  } cases[] = {{-11, 15, 5, 49.5f}, {-30, 34, 9, 135}, {-15, 19, 7, 67.5f}, {14, 18, 5, 63}};
  for (const auto& c : cases) {
    ChartTheme theme;
    kit::FontRecord record;
    record.SetFaceName("Tahoma");
    record.height = c.height;
    theme.SetLogFont(record);
    EXPECT_EQ(theme.RowHeight, c.row) << c.height;
    EXPECT_EQ(theme.TimeAxisGap, c.gap) << c.height;
    EXPECT_EQ(theme.ValueAxisWidth, c.valueAxis) << c.height;
    ASSERT_EQ(theme.Fonts.size(), 2u);
    EXPECT_FALSE(theme.Fonts[0]->GetBold());
    EXPECT_TRUE(theme.Fonts[1]->GetBold());
  }
}

// Fonts are compared by pointer, so equality means the same font object rather than one that looks
// alike.
TEST(ChartThemeFontTest, FontsAreMadeOnceAndSharedByCopiesUntilReplaced) {
  ChartTheme theme;
  const auto regular = theme.GetFont(0);
  EXPECT_EQ(theme.GetFont(2), regular);  // 2 modulo 2 fonts
  EXPECT_NE(theme.GetFont(1), regular);
  EXPECT_EQ(theme.GetFont(1)->GetWeight(), wxFONTWEIGHT_BOLD);
  ChartTheme copy = theme;
  EXPECT_EQ(copy.Fonts[0], theme.Fonts[0]);
  EXPECT_EQ(copy.GetFont(0), regular);
  kit::FontRecord record = theme.GetLogFont();
  record.height = -20;
  copy.SetLogFont(record);
  EXPECT_NE(copy.GetFont(0), regular);
  // Replacing the copy's fonts must leave the theme it was copied from with its own.
  EXPECT_EQ(theme.GetFont(0), regular);
}

TEST(ChartThemeFontTest, TahomaIsDrawnWithAnInstalledStandIn) {
  ChartTheme theme;
  kit::FontRecord record;
  record.SetFaceName("Tahoma");
  record.height = -11;
  theme.SetLogFont(record);
  EXPECT_EQ(theme.GetLogFont().faceName, "Tahoma");  // what the stored form keeps
  // Only the drawn font changes its face; the record keeps the requested name, so saving does not
  // write the substitute.
  EXPECT_EQ(theme.GetFont(0)->GetFaceName(), "DejaVu Sans Condensed");
}

}  // namespace
