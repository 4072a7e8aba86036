/*
 * Checks the font's text form and its setters. Resolutions are passed explicitly to the text
 * functions, so the expected heights don't depend on the screen the tests run on. The cases cover
 * scaling, a full round trip, texts with too few or unusable fields, and the previous values that
 * setters return.
 */
#include "qv_orbisk/common/ui/auto_font.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoFontTest, TextFormStoresTheHeightFor96Dpi) {
  CAutoFont font;
  EXPECT_EQ(font.ToText(96), "-12,0,0,0,400,0,0,0,0,0,0,2,18,Times New Roman,0");
  // At 144 dpi, 18 units are as tall as 12 at 96 dpi, so the text must match the one above.
  font.SetHeight(-18);
  EXPECT_EQ(font.ToText(144), "-12,0,0,0,400,0,0,0,0,0,0,2,18,Times New Roman,0");
  CAutoFont read;
  ASSERT_TRUE(read.FromText(font.ToText(144), 96));
  EXPECT_EQ(read.GetFontHeight(), -12);
  ASSERT_TRUE(read.FromText(font.ToText(144), 144));
  EXPECT_EQ(read.GetFontHeight(), -18);
}

TEST(AutoFontTest, TextFormRoundTripsEveryField) {
  kit::FontRecord record;
  record.height = -15;
  record.width = 3;
  record.escapement = 900;
  record.orientation = 900;
  record.weight = 700;
  record.italic = record.underline = record.strikeOut = 1;
  record.charSet = 1;
  record.outPrecision = 3;
  record.clipPrecision = 16;
  record.quality = 5;
  record.pitchAndFamily = 0x22;
  record.SetFaceName("Arial");
  CAutoFont font(record);
  font.SetTextColor(0x00FF8000);
  CAutoFont back;
  // 120 dpi keeps this height exact both ways: 15 * 96 / 120 = 12, and 12 * 120 / 96 = 15. A
  // height that rounds would not come back equal.
  ASSERT_TRUE(back.FromText(font.ToText(120), 120));
  EXPECT_EQ(back.GetLogFont(), record);
  EXPECT_EQ(back.GetTextColor(), 0x00FF8000u);
}

TEST(AutoFontTest, ShortAndOverlongTextFormsStayWithinTheRecord) {
  struct Case {
    std::string text;
    int height;
    std::string face;
    std::uint32_t colour;
  } cases[] = {
      {"-16,0,0,0,700", -16, "", 0},
      {"", 0, "", 0},
      {"-12,0,0,0,400,0,0,0,0,0,0,2,18," + std::string(50, 'F') + ",255", -12, std::string(31, 'F'),
       255},
      {"x,y,z", 0, "", 0},
  };
  for (const auto& c : cases) {
    CAutoFont font;
    // The result is ignored because these cases are about the parsed values, not whether a font
    // could be made from them.
    font.FromText(c.text, 96);
    EXPECT_EQ(font.GetFontHeight(), c.height) << c.text;
    EXPECT_EQ(font.GetFontFaceName(), c.face) << c.text;
    EXPECT_EQ(font.GetTextColor(), c.colour) << c.text;
  }
}

TEST(AutoFontTest, SettersAnswerThePreviousValue) {
  CAutoFont font("Arial");
  EXPECT_FALSE(font.SetBold(true));
  EXPECT_EQ(font.GetWeight(), 700);
  EXPECT_TRUE(font.SetBold(false));
  // -12 is the default height, which neither the face name nor the weight changes have touched.
  EXPECT_EQ(font.SetCharHeight(20), -12);
  EXPECT_EQ(font.GetFontHeight(), -20);
  EXPECT_EQ(font.SetFaceName(std::string(40, 'n')), "Arial");
  EXPECT_EQ(font.GetFontFaceName().size(), 31u);
  EXPECT_EQ(font.SetItalic(1), 0);
  EXPECT_TRUE(font.Font().IsOk());
  EXPECT_EQ(font.Font().GetStyle(), wxFONTSTYLE_ITALIC);
}

}  // namespace
