/*
 * Checks the two promises a font record makes: a face name is cut to fit its field without
 * splitting a character, and a record turned into a wxFont and back keeps what it said. The first
 * test is a table of names with their kept forms; the second sets one record, looks at the font in
 * between and compares the record that returns.
 */
#include "kit/wx/font_record.h"

#include <gtest/gtest.h>
#include <wx/font.h>

namespace {

TEST(FontRecordTest, FaceNamesLongerThanTheFieldAreCutAtACharacterBoundary) {
  struct Case {
    std::string name;
    std::string kept;
  } cases[] = {
      {"Arial", "Arial"},
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(40, 'b'), std::string(31, 'b')},
      // "é" is two bytes: the one that would stand across the limit goes whole.
      {std::string(30, 'c') + "\xC3\xA9" + "d", std::string(30, 'c')},
  };
  for (const auto& c : cases) {
    kit::FontRecord record;
    EXPECT_EQ(record.SetFaceName(c.name), c.kept);
    // The longest kept name here is 31 bytes, and it has to stay strictly below the capacity.
    EXPECT_LT(record.faceName.size(), kit::FontRecord::kFaceNameCapacity);
  }
}

TEST(FontRecordTest, RecordSurvivesTheWayThroughAWxFont) {
  kit::FontRecord record;
  record.SetFaceName("Arial");
  record.height = -15;
  record.weight = 700;
  record.italic = 1;
  record.underline = 1;
  record.pitchAndFamily = 0x22;
  const wxFont font = kit::ToWxFont(record);
  ASSERT_TRUE(font.IsOk());
  // The font answers with another face than the one asked for, yet the record read back from it
  // must say Arial again.
  EXPECT_EQ(font.GetFaceName(), "Liberation Sans");
  EXPECT_EQ(font.GetNumericWeight(), 700);
  EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);

  const kit::FontRecord back = kit::FromWxFont(font);
  EXPECT_EQ(back.faceName, "Arial");
  EXPECT_EQ(back.height, -15);
  EXPECT_EQ(back.weight, 700);
  EXPECT_EQ(back.italic, 1);
  EXPECT_EQ(back.underline, 1);
  EXPECT_EQ(back.strikeOut, 0);
  // Only the high four bits are compared: 0x22 & 0xF0 is 0x20, so the low four may come back
  // different.
  EXPECT_EQ(back.pitchAndFamily & 0xF0, 0x20);
}

}  // namespace
