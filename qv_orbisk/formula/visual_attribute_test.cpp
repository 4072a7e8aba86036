/*
 * Checks how colour texts and formula attribute words become drawing settings, and how those
 * settings survive being stored, copied and moved. The word tests call FormulaData::SetAttributes
 * and read the outcome from drawKind and visualAttribute of the same object. The storage tests run
 * DoPropExchange against an in-memory property node, then load that node into a second object and
 * compare the two. The last test separates the settings that ApplyStyle copies from those it
 * leaves, and looks at both sides of a move.
 */
#include "qv_orbisk/formula/visual_attribute.h"

#include <gtest/gtest.h>

#include <functional>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/formula/formula_data.h"
#include "testing/scoped_locale.h"

namespace {

TEST(VisualAttributeTest, ColorTexts) {
  struct Case {
    std::string text;
    std::uint32_t color;
  };
  // Six hex digits get full alpha, so #FF8000 gives 0xFFFF8000, while eight digits bring their own
  // alpha in front. A pair that is not hex counts as zero: #ZZ8000 loses its red and gives
  // 0xFF008000. An unknown name falls back to opaque black, and names match in upper case only
  // here, so "red" is black too.
  const std::vector<Case> cases = {
      {"ALICEBLUE", 0xFFF0F8FF},
      {"BLACK", 0xFF000000},
      {"RED", 0xFFFF0000},
      {"DARKORANGE", 0xFFFF8C00},
      {"YELLOWGREEN", 0xFF9ACD32},
      {"LIGHTGOLDENRODYELLOW", 0xFFFAFAD2},
      {"TRANSPARENT", 0x00FFFFFF},
      {"#FF8000", 0xFFFF8000},
      {"#80FF8000", 0x80FF8000},
      {"#ZZ8000", 0xFF008000},
      {"GREY", 0xFF000000},
      {"red", 0xFF000000},
      {"", 0xFF000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_color(c.text), c.color);
  }
  // Pins the size of the name table, so adding or dropping a colour name must change this number
  // as well.
  EXPECT_EQ(named_color_count(), 141u);
}

TEST(VisualAttributeTest, AttributeWords) {
  using Check = std::function<void(const FormulaData&)>;
  struct Case {
    std::string word;
    Check check;
  };
  // Words match whatever their case, unlike the names given straight to parse_color: "brushred"
  // yields red. Many words are a prefix with its value glued on, so COLORINDEX3, COLORSTICK and
  // COLORRED share a beginning and must still be told apart.
  const std::vector<Case> cases = {
      {"width0.2",
       [](const FormulaData& d) {
         // A width below the minimum is raised: 0.2 becomes 0.5, and it still counts as chosen by
         // the formula.
         EXPECT_EQ(d.visualAttribute.width, 0.5f);
         EXPECT_FALSE(d.visualAttribute.widthIsDefault);
       }},
      {"WIDTH1",
       [](const FormulaData& d) {
         // WIDTH1 stands for the default width, which is kept as 0 with the flag set, not as 1.
         EXPECT_EQ(d.visualAttribute.width, 0.0f);
         EXPECT_TRUE(d.visualAttribute.widthIsDefault);
       }},
      {"WIDTH3", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.width, 3.0f); }},
      {"COLORRED",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.color, OptionalColor(0xFFFF0000)); }},
      {"brushred",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.color.argb, 0xFFFF0000u); }},
      {"COLOR#80FF8000",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.color.argb, 0x80FF8000u); }},
      {"COLORNOSUCH",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.color.argb, 0xFF000000u); }},
      {"COLORTRANSPARENT",
       [](const FormulaData& d) { EXPECT_TRUE(d.visualAttribute.color.isNone); }},
      {"colorstick",
       [](const FormulaData& d) {
         // The whole word picks a draw kind and must not be read as a colour named STICK, so the
         // colour stays unset.
         EXPECT_EQ(d.drawKind, kDrawColorStick);
         EXPECT_TRUE(d.visualAttribute.color.isNone);
       }},
      {"COLORSTICKS",
       [](const FormulaData& d) {
         // One letter more and the word is no longer the draw kind: it is read as COLOR with the
         // unknown name STICKS, which gives black and leaves the line kind alone.
         EXPECT_EQ(d.drawKind, kDrawLine);
         EXPECT_EQ(d.visualAttribute.color.argb, 0xFF000000u);
       }},
      {"COLORINDEX3", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.colorIndex, 3); }},
      {"UPCOLORBLUE",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.upColor.argb, 0xFF0000FFu); }},
      {"DOWNCOLORLIME",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.downColor.argb, 0xFF00FF00u); }},
      {"UPBARCOLORWHITE",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.upBarColor.argb, 0xFFFFFFFFu); }},
      {"DOWNBARCOLOR#010203",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.downBarColor.argb, 0xFF010203u); }},
      {"HIGHPERCENT0.8",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.highPercent, 0.8); }},
      {"LOWPERCENTX", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.lowPercent, 0.0); }},
      {"HORIZONTALDISPLACEMENT-2",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.horizontalDisplacement, -2); }},
      {"REFSTARTTIME45000.5",
       [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.refStartTime, 45000.5); }},
      {"REFENDTIME2", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.refEndTime, 2.0); }},
      {"FORMAT.3F",
       [](const FormulaData& d) {
         // The text after FORMAT gets a percent sign in front and ends up in lower case, ready for
         // printf-style use: .3F becomes %.3f.
         EXPECT_EQ(d.visualAttribute.textAttributes.at(VisualAttribute::kValueFormat), "%.3f");
       }},
      {"VOLSTICK", [](const FormulaData& d) { EXPECT_EQ(d.drawKind, kDrawVolStick); }},
      {"CANDLE", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.stockStyle, 2); }},
      {"HIGHSPEED", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.smoothOption, 0); }},
      {"DOTDASH", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.lineStyle, 2); }},
      {"VALUEONLY", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.valueMode, 3); }},
      {"BOTTOM", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.verticalAlignment, 2); }},
      {"LEFT", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.horizontalAlignment, 2); }},
      {"RIGHT", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.horizontalAlignment, 1); }},
      {"invisible", [](const FormulaData& d) { EXPECT_FALSE(d.visualAttribute.visible); }},
      {"DIAMOND", [](const FormulaData& d) { EXPECT_EQ(d.visualAttribute.shape, 5); }},
      {"NOTHINGATALL",
       [](const FormulaData& d) {
         // An unknown word is ignored without touching a single setting.
         EXPECT_EQ(d.visualAttribute, VisualAttribute());
         EXPECT_EQ(d.drawKind, kDrawLine);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // A fresh object for each word, since SetAttributes changes the object in place and an earlier
    // word would otherwise leak into the next check.
    FormulaData data;
    data.SetAttributes(c.word);
    c.check(data);
  }
}

TEST(VisualAttributeTest, ColorScriptNames) {
  FormulaData data;
  data.SetAttributes("COLORSCRIPTNAMEtrend");
  EXPECT_EQ(data.visualAttribute.colorScriptName, "");
  // The name is resolved against this list, so the same word that found no script above now
  // matches. The match ignores case, and the list's own spelling is kept: "trend" is stored as
  // "Trend".
  data.visualAttribute.colorScripts = {{"Trend", "C > O"}, {"Other", "1"}};
  data.SetAttributes("COLORSCRIPTNAMEtrend");
  EXPECT_EQ(data.visualAttribute.colorScriptName, "Trend");
  EXPECT_EQ(data.visualAttribute.CurrentColorScript(), "C > O");
  data.SetAttributes("COLORSCRIPTNAMEnone");
  // A name that is not in a filled list turns into "Default" and does not keep the earlier
  // "Trend".
  EXPECT_EQ(data.visualAttribute.colorScriptName, "Default");
  EXPECT_EQ(data.visualAttribute.CurrentColorScript(), "");
}

TEST(VisualAttributeTest, StoresOnlySetValuesAndLoadsThemBack) {
  auto section = std::make_shared<kit::PropNode>();
  VisualAttribute defaults;
  // The second argument picks the direction: false stores into the node, true loads from it.
  kit::MemoryPropExchange store(section, false);
  defaults.DoPropExchange(store);
  for (const char* absent :
       {"Width", "Color", "UpColor", "DownColor", "UpBarColor", "DownBarColor", "StringFormat"}) {
    // Settings still at their default leave no key behind, so a load can tell them from values
    // that were set.
    EXPECT_EQ(section->values.count(absent), 0u) << absent;
  }
  for (const char* present :
       {"LineStyle", "StockStyle", "SmoothOption", "ValueMode", "Shape", "ColorIndex", "HornShift",
        "ColorScriptName", "HighPercent", "LowPercent", "RefStartTime", "RefEndTime", "Visiable"}) {
    // These keys are written even at their defaults. They are matched letter by letter, so they
    // must stay spelled as the exchange writes them.
    EXPECT_EQ(section->values.count(present), 1u) << present;
  }
  // Doubles are kept as text with eight decimals, not as numbers.
  EXPECT_EQ(std::get<std::string>(section->values["HighPercent"]), "1.00000000");

  VisualAttribute set;
  set.width = 2.5f;
  set.widthIsDefault = false;
  set.color = OptionalColor(0xFF112233);
  set.textAttributes[VisualAttribute::kValueFormat] = "%.2f";
  set.stockStyle = 4;
  set.highPercent = 0.75;
  set.visible = false;
  set.colorScriptName = "Trend";
  auto stored = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange storeSet(stored, false);
  set.DoPropExchange(storeSet);
  VisualAttribute loaded;
  kit::MemoryPropExchange load(stored, true);
  loaded.DoPropExchange(load);
  EXPECT_EQ(loaded, set);

  VisualAttribute fromEmpty;
  kit::MemoryPropExchange loadEmpty(std::make_shared<kit::PropNode>(), true);
  fromEmpty.DoPropExchange(loadEmpty);
  VisualAttribute expected;
  // Loading from an empty node equals a newly built object except that stockStyle is stated as 2,
  // the value CANDLE gives.
  expected.stockStyle = 2;
  EXPECT_EQ(fromEmpty, expected);
}

// The toolkit sets the C library's locale from the environment; under a
// comma-decimal one the doubles kept as text must still read "1.50000000"
// and load back whole, not as 1.0.
TEST(VisualAttributeTest, DoublesKeepTheirPointUnderACommaDecimalLocale) {
  // Declared first so that both the storing and the loading below run under this locale.
  qv::testing::CommaDecimalLocale locale;
  if (locale.Name().empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  VisualAttribute set;
  // These values are exact binary fractions, so eight decimals lose nothing and the plain equality
  // check at the end can hold.
  set.highPercent = 1.5;
  set.lowPercent = -0.25;
  set.refStartTime = 45123.75;
  set.width = 2.5f;
  set.widthIsDefault = false;
  auto section = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(section, false);
  set.DoPropExchange(store);
  EXPECT_EQ(std::get<std::string>(section->values["HighPercent"]), "1.50000000");
  EXPECT_EQ(std::get<std::string>(section->values["LowPercent"]), "-0.25000000");
  EXPECT_EQ(std::get<std::string>(section->values["RefStartTime"]), "45123.75000000");

  VisualAttribute loaded;
  kit::MemoryPropExchange load(section, true);
  loaded.DoPropExchange(load);
  EXPECT_EQ(loaded, set);
}

TEST(VisualAttributeTest, ApplyStyleAndMove) {
  VisualAttribute source;
  source.color = OptionalColor(0xFF0000FF);
  source.horizontalAlignment = 2;
  source.barColors1 = {1, 2};
  source.textAttributes[0] = "%.1f";
  VisualAttribute target;
  target.ApplyStyle(source);
  EXPECT_EQ(target.color, source.color);
  EXPECT_EQ(target.textAttributes, source.textAttributes);
  // Alignment and bar colours are not part of the style, so the target keeps its own.
  EXPECT_EQ(target.horizontalAlignment, 0);
  EXPECT_TRUE(target.barColors1.empty());

  VisualAttribute moved(std::move(source));
  EXPECT_EQ(moved.barColors1.size(), 2u);
  // The source is read after the move on purpose: its containers must be empty, while plain
  // numbers such as the alignment are merely copied and stay.
  EXPECT_TRUE(source.barColors1.empty());
  EXPECT_TRUE(source.textAttributes.empty());
  EXPECT_EQ(source.horizontalAlignment, 2);
}

}  // namespace
