/*
 * Checks the criterion builder and the script encoder against exact expected strings. Most builder
 * cases are rows of one table, each holding a form, the working texts and the whole XML; Form and
 * Texts keep those rows short by filling unnamed trailing fields with empty text. Separate tests
 * cover escaping of the key, the rewriting of the caller's texts and the indicator scripts. Script
 * cases are compared after decoding, so their expected results can be read as plain text.
 */
#include "qv_orbisk/scanner/criterion_xml.h"

#include <gtest/gtest.h>

#include "qv_orbisk/common/base64_coding.h"

namespace {

// Undoes only the Base64. XML entities stay in the result, which is why the script table below
// expects "&gt;" and "&amp;".
std::string Decoded(const std::string& base64) {
  CBase64Coding::Bytes bytes;
  CBase64Coding().DecodeText(base64, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// Takes the template first because every row needs it, whereas CriterionForm begins with the
// period field. All four are strings, so a mix-up in the order would still compile.
CriterionForm Form(std::string tmpl, std::string kpv = {}, std::string display = {},
                   std::string val = {}) {
  return CriterionForm{std::move(kpv), std::move(tmpl), std::move(display), std::move(val)};
}

// The working texts of one case, in the order the table gives them.
struct Texts {
  // The arguments are positional: {"GTEQ", "15", "", "3"} means at least 15 over 3 years, with no
  // second value. Technical rows fill the first five with empty text and pass false for between to
  // reach the averages and parameters. The constructor must stay non-explicit, or the braced rows
  // would not compile.
  Texts(std::string comparison = {}, std::string value1 = {}, std::string value2 = {},
        std::string years = {}, std::string sell = {}, bool between = false, std::string m1 = {},
        std::string m2 = {}, std::string p1 = {}, std::string p2 = {}, std::string p3 = {},
        std::string p4 = {}) {
    // Assigns by member name, so the rows do not depend on the order in which
    // CriterionWorkingTexts declares its members.
    t.comparison = std::move(comparison), t.value1 = std::move(value1);
    t.value2 = std::move(value2), t.years = std::move(years), t.sellValue = std::move(sell);
    t.between = between, t.maType1 = std::move(m1), t.maType2 = std::move(m2);
    t.param1 = std::move(p1), t.param2 = std::move(p2), t.param3 = std::move(p3);
    t.param4 = std::move(p4);
  }
  // Hands out a copy, because a build may rewrite its texts and the row should keep what it was
  // given.
  CriterionWorkingTexts Make() const { return t; }

  CriterionWorkingTexts t;
};

// Every row is built with the key "K" and no script lookup, so a K in the expected XML shows that
// the key became the field. A row that expects "" describes an incomplete criterion.
TEST(BuildCriterionXml, GoldenTable) {
  struct Case {
    const char* what;
    CriterionForm form;
    Texts texts;
    const char* xml;
  };
  // Neighbouring rows often differ in one input to show which rule applies. Growth from 10 to 20
  // over one year gives the plain numbers 0.1 and 0.2; over two years it gives "2:0.1" and
  // "2:0.2". The dividend template with 3 years keeps its prefix as "3:0", while the name
  // "Dividend Yield" with one year gives a bare 0.05. The ADX trend row with two parameters comes
  // out empty, though the same two are enough for the bullish and bearish rows.
  const Case cases[] = {
      {"percent for years",
       Form("tmpl_perc_for_years"),
       {"GTEQ", "15", "", "3"},
       "<GTEQ><Field>K</Field><StrVal>3:0.15</StrVal></GTEQ>"},
      {"growth between, one year",
       Form("tmpl_perc_growth_for_years"),
       {"between", "10", "20", "1", "", true},
       "<AND><GTEQ><Field>K</Field><DblVal>0.1</DblVal></GTEQ><LTEQ><Field>K</Field><DblVal>0.2</"
       "DblVal></LTEQ></AND>"},
      {"growth between, two years",
       Form("tmpl_perc_growth_for_years"),
       {"between", "10", "20", "2", "", true},
       "<AND><GTEQ><Field>K</Field><StrVal>2:0.1</StrVal></GTEQ><LTEQ><Field>K</"
       "Field><StrVal>2:0.2</StrVal></LTEQ></AND>"},
      {"between without a To value",
       Form("tmpl_value_range"),
       {"between", "1", "", "", "", true},
       ""},
      {"cagr",
       Form("tmpl_perc_for_years_cagr"),
       {"GTEQ", "15", "", "5"},
       "<GTEQ><Field>K5Y</Field><DblVal>0.15</DblVal></GTEQ>"},
      {"no dividend",
       Form("tmpl_perc_for_years_div"),
       {"EQ", "0", "", "3"},
       "<EQ><Field>K</Field><StrVal>3:0</StrVal></EQ>"},
      {"dividend yield now",
       Form("tmpl_perc_for_years_div", "", "Dividend Yield"),
       {"GTEQ", "5", "", "1"},
       "<GTEQ><Field>K</Field><DblVal>0.05</DblVal><"
       "/GTEQ>"},
      {"percent now keeps the number",
       Form("tmpl_perc_for_now"),
       {"LTEQ", "15", "", ""},
       "<LTEQ><Field>K</Field><DblVal>15</DblVal></LTEQ>"},
      {"yes/no",
       Form("tmpl_yes_no", "", "", "FV"),
       {"NEQ", "No", "", ""},
       "<NEQ><Field>K</Field><StrVal>FV</StrVal></NEQ>"},
      {"category",
       Form("tmpl_component_category"),
       {"EQ", "B1", "", ""},
       "<EQ><Field>filterGeneral</Field><StrVal>B1</StrVal></EQ>"},
      {"period field",
       Form("tmpl_value_for_years", "faPeriods"),
       {"GTEQ", "4", "", "1"},
       "<GTEQ><Field>faPeriods</Field><StrVal>1:4</StrVal></GTEQ>"},
      {"shareholder returns",
       Form("tmpl_perc_for_years_returns", "faTotalShareholderReturns"),
       {"GTEQ", "20", "", "3"},
       "<GTEQ><Field>faTotalShareholderReturns3Y</Field><DblVal>0.2</DblVal></GTEQ>"},
      {"no comparison yet", Form("tmpl_value_range"), {"", "4", "", ""}, ""},
      {"values are escaped",
       Form("tmpl_value_range"),
       {"GTEQ", "1</DblVal><x>", "", ""},
       "<GTEQ><Field>K</Field><DblVal>1&lt;/DblVal&gt;&lt;x&gt;</DblVal></GTEQ>"},
      {"cross below",
       Form("tmpl_ta_ma_cross_below"),
       {"", "", "", "", "", false, "EMA", "MA", "", "5", "20"},
       "<NA><Field>taCross</Field><StrVal>MA(CLOSE,20):EMA(CLOSE,5):1</StrVal></NA>"},
      {"cross above",
       Form("tmpl_ta_ma_cross_above"),
       {"", "", "", "", "", false, "EMA", "MA", "", "5", "20"},
       "<NA><Field>taCross</Field><StrVal>EMA(CLOSE,5):MA(CLOSE,20):1</StrVal></NA>"},
      {"cross incomplete",
       Form("tmpl_ta_ma_cross_above"),
       {"", "", "", "", "", false, "EMA", "", "", "5", "20"},
       ""},
      {"price above average",
       Form("tmpl_ta_ma_bullish_price"),
       {"", "", "", "", "", false, "MA", "", "", "10"},
       "<NA><Field>taCross</Field><StrVal>CLOSE:MA(CLOSE,10):1</StrVal></NA>"},
      {"below close",
       Form("tmpl_ta_ma_below_close"),
       {"", "", "", "", "", false, "WMA", "", "", "10", "3"},
       "<NA><Field>taBelow</Field><StrVal>WMA(CLOSE,10):CLOSE:3</StrVal></NA>"},
      {"fast stochastic",
       Form("tmpl_ta_fast_so_below"),
       {"", "", "", "", "", false, "", "", "1", "2", "3", "4"},
       "<NA><Field>taBelow</Field><StrVal>FastSO(1,2):3:4</StrVal></NA>"},
      {"macd",
       Form("tmpl_ta_macd_bearish"),
       {"", "", "", "", "", false, "", "", "", "12", "26", "9"},
       "<NA><Field>taCross</Field><StrVal>MACD[Signal](12,26,9):MACD[Diff](12,26,9):1</StrVal></"
       "NA>"},
      {"rsi",
       Form("tmpl_ta_rsi_oversold"),
       {"", "", "", "", "", false, "", "", "", "14", "30", "3"},
       "<NA><Field>taBelow</Field><StrVal>RSI(14):30:3</StrVal></NA>"},
      {"cci",
       Form("tmpl_ta_cci_overbought"),
       {"", "", "", "", "", false, "", "", "", "14", "100", "3"},
       "<NA><Field>taAbove</Field><StrVal>CCI(14):100:3</StrVal></NA>"},
      {"plus over minus",
       Form("tmpl_ta_adx_bullish"),
       {"", "", "", "", "", false, "", "", "", "14", "20"},
       "<NA><Field>taAbove</Field><StrVal>DMI[+DI](14,20):DMI[-DI](14,20):1</StrVal></NA>"},
      {"minus over plus",
       Form("tmpl_ta_adx_bearish"),
       {"", "", "", "", "", false, "", "", "", "14", "20"},
       "<NA><Field>taAbove</Field><StrVal>DMI[-DI](14,20):DMI[+DI](14,20):1</StrVal></NA>"},
      {"adx trend",
       Form("tmpl_ta_adx_trend"),
       {"", "", "", "", "", false, "", "", "1", "2", "3", "4"},
       "<NA><Field>taAbove</Field><StrVal>DMI[ADX](1,2,1):3:4</StrVal></NA>"},
      {"adx trend needs four",
       Form("tmpl_ta_adx_trend"),
       {"", "", "", "", "", false, "", "", "", "2", "3"},
       ""},
      {"volume spike",
       Form("tmpl_ta_vol_spike"),
       {"", "", "", "", "", false, "", "", "", "", "2", "20"},
       "<NA><Field>taAbove</Field><StrVal>VOLUME/2:MA(VOLUME,20):1</StrVal></NA>"},
      {"volume average",
       Form("tmpl_ta_vol_avg"),
       {"", "", "", "", "", false, "", "", "", "20", "1000"},
       "<NA><Field>taAbove</Field><StrVal>MA(VOLUME,20):1000:1</StrVal></NA>"},
      {"estimate rating",
       Form("tmpl_range_slider"),
       {"", "1.5", "", "", "2.5"},
       "<AND><GTEQ><Field>estimateRating</Field><DblVal>1.5</DblVal></GTEQ><LTEQ><Field>"
       "estimateRating</Field><DblVal>2.5</DblVal></LTEQ></AND>"},
      {"estimate rating incomplete", Form("tmpl_range_slider"), {"", "1.5"}, ""},
      {"kicking",
       Form("tmpl_ta_candlestick", "", "Bullish: Kicking"),
       {},
       "<NA><Field>taAbove</Field><StrVal>CSP_KICKING:0:1</StrVal></NA>"},
      {"doji",
       Form("tmpl_ta_candlestick", "", "Indecision: Doji"),
       {},
       "<NA><Field>taBelow</Field><StrVal>CSP_DOJI(1):0:1</StrVal></NA>"},
      {"unlisted pattern",
       Form("tmpl_ta_candlestick", "", "Bullish: Unknown"),
       {},
       "<NA><Field></Field><StrVal>:0:1</StrVal></NA>"},
  };
  for (const auto& c : cases) {
    // The builder takes its texts by non-const reference and the rows are const, so each case
    // needs a local copy.
    auto texts = c.texts.Make();
    // Compares the complete string, so a change in element order or number format fails too; the
    // row's label tells which case it was.
    EXPECT_EQ(BuildCriterionXml(texts, c.form, "K"), c.xml) << c.what;
  }
}

// Uses a key with XML special characters and then looks at the texts after the build, which the
// table above cannot do because it throws its copies away.
TEST(BuildCriterionXml, KeysAreEscapedAndPercentagesDividedOncePerRead) {
  Texts base{"GTEQ", "50", "", "2"};
  auto texts = base.Make();
  // The key becomes the Field text, so its "<" and "&" must come out as entities. The value 50
  // turns into 0.5 and takes the prefix for 2 years.
  EXPECT_EQ(BuildCriterionXml(texts, Form("tmpl_perc_for_years"), "a<b&c"),
            "<GTEQ><Field>a&lt;b&amp;c</Field><StrVal>2:0.5</StrVal></GTEQ>");
  // Building again from this same object would divide once more and give "2:0.005".
  EXPECT_EQ(texts.value1, "0.5");  // the working text itself changed
}

TEST(BuildCriterionXml, CustomIndicators) {
  // Knows a single formula, so that both a hit and a miss can be tested.
  const IndicatorScriptLookup scripts = [](const std::string& key) -> std::optional<std::string> {
    if (key == "MyInd") return std::string("X:MA(C,N);");
    return std::nullopt;
  };
  // Left without comparison, values or years: the script recipe asks for none of them.
  CriterionWorkingTexts texts;
  // An empty template name matches no recipe, so the key goes to the lookup, which has no
  // "Missing".
  EXPECT_EQ(BuildCriterionXml(texts, Form(""), "Missing", scripts), "");
  // The braces pass an empty std::function. The builder has to notice that before calling it, even
  // though the key itself would be known.
  EXPECT_EQ(BuildCriterionXml(texts, Form("custom"), "MyInd", {}), "");
  // The expected script comes from the encoder itself, so this test covers only the XML around it;
  // the encoding has its own test below.
  const std::string script = EncodeScriptForScreen("X:MA(C,N);");
  EXPECT_EQ(BuildCriterionXml(texts, Form(""), "MyInd", scripts),
            "<NA><Field>taScript</Field><StrVal>" + script + "</StrVal></NA>");
  // The second parameter contains angle brackets to show that parameters are escaped. Both must
  // appear in the given order, ahead of the script.
  texts.scriptParams = {"1:N:14", "2:Price:<Close>"};
  EXPECT_EQ(BuildCriterionXml(texts, Form("custom"), "MyInd", scripts),
            "<NA><Field>taScript</Field><Param>1:N:14</Param><Param>2:Price:&lt;Close&gt;</"
            "Param><StrVal>" +
                script + "</StrVal></NA>");
}

// Covers the removal of drawing statements and style attributes, in mixed case and with blanks,
// and the escaping of what remains.
TEST(EncodeScriptForScreen, Table) {
  struct Case {
    const char* script;
    const char* screened;  // before Base64
  };
  // A drawing statement goes as a whole, with or without a closing semicolon:
  // "A:=1;FILLRGN(C>O,C,O)" leaves "A:=1;", and a script that only draws leaves nothing. A style
  // attribute takes just itself and its comma, so "X: C , ColorStick;" leaves "X:C;". The
  // linethick2 attribute stays because it is not on the encoder's list.
  const Case cases[] = {
      {"DRAWTEXT(C>O,'up')", ""},
      {"A := MA(C,5); DRAWTEXT(C>O,'x');", "A:=MA(C,5);"},
      {"drawicon(1,L,1);A:=1;", "A:=1;"},
      {"A:=1;\r\nB:=2;", "A:=1;B:=2;"},
      {"X: C , ColorStick; Y: C>O & O<C;", "X:C;Y:C&gt;O&amp;O&lt;C;"},
      {"A:=MA(C,5),linethick2,DotDash,hCenter;", "A:=MA(C,5),linethick2;"},
      {"A:=1;FILLRGN(C>O,C,O)", "A:=1;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string encoded = EncodeScriptForScreen(c.script);
    EXPECT_EQ(Decoded(encoded), c.screened) << c.script;
    // Decoding might tolerate a line break, so its absence is checked on the encoded text itself.
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  }
  // Pins the literal Base64, which a round trip through the matching decoder cannot do. The first
  // three characters, "A:=", give QTo9, and the remaining two, "1;", give MTs with one "=" as
  // padding.
  EXPECT_EQ(EncodeScriptForScreen("A:=1;"), "QTo9MTs=");
}

}  // namespace
