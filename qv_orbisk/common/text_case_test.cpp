/*
 * Checks that folding lowers ASCII and non-ASCII letters, keeps broken bytes and caseless text,
 * and that the comparison agrees with it. The non-ASCII cases need a system with a UTF-8 locale,
 * since without one only ASCII letters fold.
 */
#include "qv_orbisk/common/text_case.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCaseTest, FoldsLettersOfEveryScriptAndKeepsTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"D05.SI", "d05.si"},
      {"S.P (X)*", "s.p (x)*"},
      {"CAF\xC3\x89", "caf\xC3\xA9"},                  // É
      {"\xCE\xA3\xCE\x99", "\xCF\x83\xCE\xB9"},         // Greek ΣΙ
      {"\xD0\x91\xD0\x90\xD0\x9D\xD0\x9A", "\xD0\xB1\xD0\xB0\xD0\xBD\xD0\xBA"},  // Cyrillic
      {"\xE4\xB8\xAD\xE5\x9B\xBD", "\xE4\xB8\xAD\xE5\x9B\xBD"},  // no case: as it is
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                  // full-width A
      {"A\xFF" "B\xC3", "a\xFF" "b\xC3"},                // broken bytes kept
  };
  for (const auto& [text, folded] : cases) EXPECT_EQ(qv2::fold_case_utf8(text), folded) << text;
}

TEST(TextCaseTest, AppendingReusesTheBufferAndKeepsWhatItHeld) {
  std::string out = "x:";
  qv2::fold_case_utf8_append("AbC", out);
  EXPECT_EQ(out, "x:abc");
}

TEST(TextCaseTest, EqualIgnoringCase) {
  EXPECT_TRUE(qv2::equal_ignoring_case("d05x", "D05X"));
  // A byte of 0x80 or above in either text leaves the ASCII path, so both are folded in full: C3
  // 89 becomes C3 A9.
  EXPECT_TRUE(qv2::equal_ignoring_case("caf\xC3\xA9", "CAF\xC3\x89"));
  EXPECT_FALSE(qv2::equal_ignoring_case("D05", "D05X"));
  EXPECT_FALSE(qv2::equal_ignoring_case("S.P", "SXP"));
  EXPECT_TRUE(qv2::equal_ignoring_case("", ""));
}

}  // namespace
