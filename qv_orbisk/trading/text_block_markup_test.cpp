/*
 * Checks the conversion from text blocks to Pango markup with tables of input and exact expected
 * output. One table holds well-formed blocks and the other holds hostile or damaged texts, and
 * many inputs are built with text_block_run, so both functions are tested together.
 */
#include "qv_orbisk/trading/text_block_markup.h"

#include <gtest/gtest.h>

namespace trading {
namespace {

TEST(TextBlockMarkupTest, RunsBecomeSpans) {
  struct Case {
    const char* name;
    std::string block;
    std::string pango;
  };
  // "Chartreuse-ish" is no known name and "#12345G" has a digit that is not hexadecimal, so both
  // runs lose their only attribute and come out as a bare "x". In the bold case the output order
  // is fixed, colour before weight, although the input has them the other way round.
  const Case cases[] = {
      {"red error", text_block_run("Red", "Fail to change PIN"),
       "<span foreground=\"#FF0000\">Fail to change PIN</span>"},
      {"green caption", text_block_run("Green", "Buy"), "<span foreground=\"#008000\">Buy</span>"},
      {"hex colour", "<TextBlock><Run Foreground=\"#1a2B3c\">x</Run></TextBlock>",
       "<span foreground=\"#1a2B3c\">x</span>"},
      {"bold", "<TextBlock><Run FontWeight='Bold' Foreground='red'>x</Run></TextBlock>",
       "<span foreground=\"#FF0000\" weight=\"bold\">x</span>"},
      {"unknown colour", text_block_run("Chartreuse-ish", "x"), "x"},
      {"bad hex", text_block_run("#12345G", "x"), "x"},
      {"text around runs", "<TextBlock>Order <Run Foreground='Red'>T1</Run> gone</TextBlock>",
       "Order <span foreground=\"#FF0000\">T1</span> gone"},
      {"plain text", "Cannot connect", "Cannot connect"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_block_to_pango(c.block), c.pango);
  }
}

TEST(TextBlockMarkupTest, HubTextsAreEscapedAndNeverBreakTheMarkup) {
  struct Case {
    const char* name;
    std::string block;
    std::string pango;
  };
  // In the case without a tag end, the outer "<TextBlock>" is still stripped, and the unfinished
  // "<Run" is then escaped as text. The literals are split before "b" because a hexadecimal escape
  // would otherwise take that letter as a further digit.
  const Case cases[] = {
      {"markup characters", text_block_run("Red", "<b>&'\"</b>"),
       "<span foreground=\"#FF0000\">&lt;b&gt;&amp;&apos;&quot;&lt;/b&gt;</span>"},
      {"run without end", "<TextBlock><Run Foreground='Red'>cut", "<span foreground=\"#FF0000\">cut</span>"},
      {"tag without end", "<TextBlock><Run Foreground='Red'", "&lt;Run Foreground=&apos;Red&apos;"},
      {"look-alike tag", "<Runway>", "&lt;Runway&gt;"},
      {"broken utf-8", text_block_run("Red", "a\xFF" "b"),
       "<span foreground=\"#FF0000\">a\xEF\xBF\xBD" "b</span>"},
      {"utf-8 kept", text_block_run("Red", "caf\xC3\xA9"),
       "<span foreground=\"#FF0000\">caf\xC3\xA9</span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_block_to_pango(c.block), c.pango);
  }
}

}  // namespace
}  // namespace trading
