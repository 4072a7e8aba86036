/*
 * Checks the map from pattern names to picture ids, first by itself and then against the built
 * resource bundle. The second test goes from each known pattern through its id to the image and
 * looks at the pixels.
 */
#include "qv_orbisk/formula/pattern_picture_map.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <set>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/formula/candlestick_patterns.h"
#include "testing/build_paths.h"

namespace {

TEST(PatternPictureMapTest, NamesFindTheirPicturesExactly) {
  struct Case {
    const char* name;
    std::optional<int> id;
  };
  // The lookup is exact: lower case, a trailing space or an empty name finds nothing.
  const Case cases[] = {
      {"CSP_HAMMER", 10040},           {"CSP_HAWK", 10183},          {"CSP_RAILROAD_TRACK", 10184},
      {"CSP_XSIDEGAP3METHODS", 10001}, {"CSP_2BLACKGAPPING", 10069}, {"csp_hammer", std::nullopt},
      {"CSP_HAMMER ", std::nullopt},   {"", std::nullopt},
  };
  for (const Case& t : cases) EXPECT_EQ(FindPatternPicture(t.name), t.id) << t.name;

  // A set drops duplicates, so a size of 70 means 70 different pictures.
  std::set<int> ids;
  for (const auto& [name, id] : PatternPictureMap()) ids.insert(id);
  EXPECT_EQ(ids.size(), 70u);
  EXPECT_EQ(ids.count(10044), 0u);
}

// Every pattern the formulas know has a picture in the built bundle, drawn
// on the magenta that the pattern page shows transparent.
TEST(PatternPictureMapTest, EveryPatternHasItsPictureOnMagentaInTheBundle) {
  const auto bundle = kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle"));
  ASSERT_TRUE(bundle);
  // With equal sizes and every pattern found below, the map has no entry left over for an unknown
  // name.
  ASSERT_EQ(PatternPictureMap().size(), candle::candle_patterns().size());
  for (const candle::CandlePattern& pattern : candle::candle_patterns()) {
    const std::optional<int> id = FindPatternPicture(pattern.name);
    ASSERT_TRUE(id) << pattern.name;
    const wxImage picture = bundle->Picture(*id);
    ASSERT_TRUE(picture.IsOk()) << pattern.name;
    EXPECT_EQ(picture.GetRed(0, 0), 255) << pattern.name;
    EXPECT_EQ(picture.GetGreen(0, 0), 0) << pattern.name;
    EXPECT_EQ(picture.GetBlue(0, 0), 255) << pattern.name;
    // Candles are drawn in black and white: something other than magenta.
    int ink = 0;
    // Magenta and black both have green 0, so this counts the light pixels, not the black lines.
    for (int y = 0; y < picture.GetHeight(); ++y)
      for (int x = 0; x < picture.GetWidth(); ++x) ink += picture.GetGreen(x, y) != 0;
    EXPECT_GT(ink, 20) << pattern.name;
  }
}

}  // namespace
