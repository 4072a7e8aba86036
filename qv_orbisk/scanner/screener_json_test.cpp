/*
 * Checks the JSON readers against small replies that mix good parts with parts of the wrong type,
 * then the encoder against exact texts. Most cases are tables whose JSON is also the failure
 * message. Exact comparison of the encoded text also fixes the order of members. The last test
 * sends criteria through the encoder and back through the reader.
 */
#include "qv_orbisk/scanner/screener_json.h"

#include <gtest/gtest.h>

namespace {

// The last two arguments stand for what the reader takes from "val" or "GTEQ" and from "LTEQ".
TemplateCriterion Crit(std::string key, std::string op = {}, std::string value = {},
                       std::string value2 = {}) {
  TemplateCriterion c;
  c.key = std::move(key);
  c.op = std::move(op);
  c.value = std::move(value);
  c.value2 = std::move(value2);
  return c;
}

TemplateCriterion Disabled(TemplateCriterion c) {
  c.disabled = true;
  return c;
}

TEST(ScreenerJsonParser, GroupsFillSlotsByMemberPosition) {
  ScreenerJsonParser parser;
  // "ta" comes first and so lands in slot 0, although ScreenerConfig stores that slot as the fa
  // groups: position decides, not name. The string "x" is third, and "extra" is fifth, past the
  // four slots.
  parser.Parse(R"({"ta":{"key":"t","content":[{"key":"t1","title":"T1","criteria":["a","b"]}]},)"
               R"("fa":{"key":"f","title":"F","content":[{"key":"f1"},{"key":"f2"}]},)"
               R"("x":"not a group",)"
               R"("consensus_estimates":{"content":[]},)"
               R"("extra":{"key":"beyond the slots"}})",
               ScreenerJsonParser::kGroups);
  EXPECT_EQ(parser.groups[0].key, "t");
  ASSERT_EQ(parser.groups[0].content.size(), 1u);
  EXPECT_EQ(parser.groups[0].content[0].name, "ta");
  EXPECT_EQ(parser.groups[0].content[0].criteria, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parser.groups[1].title, "F");
  EXPECT_EQ(parser.groups[1].content[0].name, "fa");
  // The member's name marks only the first group of the content.
  EXPECT_EQ(parser.groups[1].content[1].name, "");
  EXPECT_EQ(parser.groups[2], ScreenerGroup{});  // position used up by the string
  EXPECT_TRUE(parser.groups[3].content.empty());
}

TEST(ScreenerJsonParser, ConfigMembersBecomeDefinitions) {
  ScreenerJsonParser parser;
  parser.Parse(
      R"({"faPE":{"title":"PE","display_name":"P/E","form_tmpl":"tmpl_x","form_val":"1",)"
      R"("key_periods_value":"k","market_specific":["sgx",3],"validation":["float"],"other":1},)"
      R"("plain":"text","faEPS":{}})",
      ScreenerJsonParser::kConfig);
  // Two of three: "plain" is a string, not an object, and is passed over.
  ASSERT_EQ(parser.definitions.size(), 2u);
  // The texts all differ, so a member read into the wrong field would show. The number in
  // "market_specific" and the unknown "other" are left out.
  const CriterionDefinition pe{"faPE", "PE", "P/E", "tmpl_x", "1", "k", {"sgx"}, {"float"}};
  EXPECT_EQ(parser.definitions[0], pe);
  // An empty object still makes a definition, with nothing but its key.
  CriterionDefinition eps;
  eps.key = "faEPS";
  EXPECT_EQ(parser.definitions[1], eps);
}

TEST(ScreenerJsonParser, TemplatesTable) {
  struct Case {
    const char* json;
    ScreenTemplate expected;
  };
  // The first rows give the id as integer, real, text and boolean; the boolean leaves it 0. The
  // row with "x" and [7] loses its groups altogether: a marker alone, an empty key and a bare
  // number yield no criterion.
  const Case cases[] = {
      {R"({"title":"T","id":42})", {"T", 42, {}}},
      {R"({"name":"T","id":42.0})", {"T", 42, {}}},
      {R"({"name":"T","id":"42abc"})", {"T", 42, {}}},
      {R"({"name":"T","id":true})", {"T", 0, {}}},
      {R"({"title":"A","name":"B"})", {"B", 0, {}}},
      // The disabled marker holds for the rest of its group.
      {R"({"criteria":[[{"disabled":true},{"key":"a"},{"key":"b"}]]})",
       {"", 0, {{Disabled(Crit("a")), Disabled(Crit("b"))}}}},
      {R"({"criteria":[[{"key":"a"},{"disabled":true},{"key":"b"}]]})",
       {"", 0, {{Crit("a"), Disabled(Crit("b"))}}}},
      {R"({"criteria":[[{"disabled":true}],[{"key":""}],"x",[7]]})", {"", 0, {}}},
      {R"({"criteria":[[{"key":"k","val":1.5,"LTEQ":2,"operator":"BT","year":null}]]})",
       {"", 0, {{Crit("k", "BT", "1.500", "2")}}}},
      {R"({"criteria":[[{"key":"k","operator":"LTEQ_SELECT","LTEQ":"0.9","GTEQ":"1.1"}]]})",
       {"", 0, {{Crit("k", "LTEQ_SELECT", "1.1", "0.9")}}}},
  };
  for (const auto& c : cases) {
    // The reader wants an array at the top, so the single template is wrapped in one.
    const auto list = ScreenerJsonParser::ParseUserTemplates(std::string("[") + c.json + "]");
    ASSERT_EQ(list.size(), 1u) << c.json;
    EXPECT_EQ(list[0], c.expected) << c.json;
  }
  TemplateCriterion full;
  const auto list = ScreenerJsonParser::ParseUserTemplates(
      R"([{"criteria":[[{"key":"k","MA1":"EMA","MA2":"MA","W":"1","X":"2","Y":"3","Z":"4","Param":["p",5]}]]}])");
  full = list.at(0).groups.at(0).at(0);
  EXPECT_EQ(full.op, "EMA");
  EXPECT_EQ(full.ma2, "MA");
  // Four different digits joined in order: two exchanged fields would change the text.
  EXPECT_EQ(full.w + full.x + full.y + full.z, "1234");
  EXPECT_EQ(full.params, (std::vector<std::string>{"p", "5"}));
}

TEST(ScreenerJsonParser, PredefinedAndSeriesTemplatesSkipUnnamedAndPlainMembers) {
  ScreenerJsonParser parser;
  // One usable member, one without a name and one that is no object; both kinds must keep just the
  // first.
  const std::string reply = R"({"a":{"title":"One","id":1},"":{"title":"Nameless"},"b":5})";
  parser.Parse(reply, ScreenerJsonParser::kPredefined);
  parser.Parse(reply, ScreenerJsonParser::kPortfolioSeries);
  ASSERT_EQ(parser.predefined_templates.size(), 1u);
  EXPECT_EQ(parser.predefined_templates[0].name, "One");
  EXPECT_EQ(parser.portfolio_series_templates, parser.predefined_templates);
}

TEST(ScreenerJsonParser, CategoriesTable) {
  // "short" has one item and "odd" is no array, so neither becomes an entry. "Renamed" follows
  // "Sectors" as a second string and replaces it as the name.
  const auto list = ScreenerJsonParser::ParseCategories(
      R"([["Sectors",[["Banks","B1"],["short"],"odd",["Oil","O1","extra"]],"Renamed"],5,[]])");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Renamed");
  EXPECT_EQ(list[0].entries,
            (std::vector<std::pair<std::string, std::string>>{{"Banks", "B1"}, {"Oil", "O1"}}));
  // The empty array still counts as a category, while the 5 before it does not, which makes two in
  // the list.
  EXPECT_EQ(list[1], ScreenerCategory{});
}

TEST(ScreenerJsonParser, ResultRows) {
  // The top object's counter "top" makes no row, nor does the 5. In the second result, attributes
  // stand directly in the row instead of under "attributes", and "A" comes twice.
  const auto rows = ScreenerJsonParser::ParseResults(
      R"({"complete":true,"success":true,"counter":"top","results":[)"
      R"({"counter":"K","attributes":{"N1":{"value_f":"V1"},"N2":{"value_f":"V2"}}},)"
      R"({"counter":"L","value_f":"x","A":{"value_f":"1"},"B":{"value_f":"2"},"A":{"value_f":"3"}},)"
      R"(5]})");
  ASSERT_EQ(rows.size(), 2u);
  ScreenResultRow first{"K", "", {{"N1", "V1"}, {"N2", "V2"}}, {"N1", "N2"}};
  EXPECT_EQ(rows[0], first);
  // The repeated "A" is listed once, in its first place, with its last value.
  EXPECT_EQ(rows[1].attribute_names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(rows[1].values.at("A"), "3");
  EXPECT_EQ(rows[1].value_f, "x");
}

TEST(ScreenerJsonParser, BrokenRepliesFillNothing) {
  // Some of these are broken and some are valid JSON, such as null or [], but none has an object
  // at the top.
  for (const char* text : {"", "{", "[1,", "null", "\"text\"", "[]", "{\"a\":}"}) {
    ScreenerJsonParser parser;
    for (int kind : {0, 1, 2, 4}) parser.Parse(text, kind);
    EXPECT_TRUE(parser.definitions.empty() && parser.predefined_templates.empty() &&
                parser.portfolio_series_templates.empty() && parser.groups[0] == ScreenerGroup{})
        << text;
    EXPECT_TRUE(ScreenerJsonParser::ParseResults(text).empty()) << text;
  }
  // A list of its own, because these two readers want an array: "{}" would be a proper, if empty,
  // reply for the other readers.
  for (const char* text : {"", "{}", "[", "3"}) {
    EXPECT_TRUE(ScreenerJsonParser::ParseUserTemplates(text).empty()) << text;
    EXPECT_TRUE(ScreenerJsonParser::ParseCategories(text).empty()) << text;
  }
  // Deep nesting is cut off, not followed.
  std::string deep = R"({"fa":)";
  // 200 levels, well past the depth of 64 at which ReadGroup stops following content. The brackets
  // must balance, since a text that does not parse would leave the group empty and fail the last
  // check.
  for (int i = 0; i < 200; ++i) deep += R"({"content":[)";
  deep += "{}";
  for (int i = 0; i < 200; ++i) deep += "]}";
  deep += "}";
  ScreenerJsonParser parser;
  parser.Parse(deep, ScreenerJsonParser::kGroups);
  EXPECT_FALSE(parser.groups[0].content.empty());
}

// Fills the value fields with different texts whatever the form uses, so the expected JSON shows
// which field went to which member and that unused ones are left out.
TemplateCriterion Form(std::string key, int kind, bool operatorForm, std::string op) {
  TemplateCriterion c;
  c.key = std::move(key);
  c.form_kind = kind;
  c.operator_form = operatorForm;
  c.op = std::move(op);
  c.value = "v", c.value2 = "v2", c.w = "w", c.x = "x", c.y = "y", c.z = "z", c.year = "3";
  c.ma2 = "m2";
  return c;
}

TEST(EncodeTemplateCriteria, MembersByFormTable) {
  struct Case {
    TemplateCriterion criterion;
    const char* json;
  };
  // Kind 2 would write X and Y; the parameters must displace them.
  auto params = Form("s", 2, false, "");
  params.params = {"1:A:2", "2:B:x"};
  auto spike = Form("taVolSpike", 2, false, "");
  // Empty values are still written, as "Y" and "Z" with empty texts.
  spike.y = spike.z = "";
  spike.disabled = true;
  // Kind 1 writes "operator" only when there is one. The lower-case "gteq", the unknown kind 7 and
  // kind 1 without the operator form come down to the key alone.
  const Case cases[] = {
      {spike, R"([[{"disabled":true},{"key":"taVolSpike","Y":"","Z":""}]])"},
      {Form("k", 1, true, ""), R"([[{"key":"k","val":"v"}]])"},
      {Form("k", 1, true, "GTEQ"), R"([[{"key":"k","val":"v","operator":"GTEQ"}]])"},
      {Form("k", 2, true, "LTEQ"), R"([[{"key":"k","operator":"LTEQ","val":"v"}]])"},
      {Form("k", 2, true, "NO"), R"([[{"key":"k","operator":"NO","year":"3"}]])"},
      {Form("k", 2, true, "WMA"), R"([[{"key":"k","MA1":"WMA","X":"x"}]])"},
      {Form("k", 2, true, "BT"), R"([[{"key":"k","operator":"BT","GTEQ":"v","LTEQ":"v2"}]])"},
      {Form("k", 2, true, "gteq"), R"([[{"key":"k"}]])"},
      {Form("k", 3, true, "GTEQ"), R"([[{"key":"k","operator":"GTEQ","val":"v","year":"3"}]])"},
      {Form("k", 3, true, "BT"), R"([[{"key":"k","operator":"BT","GTEQ":"v","LTEQ":"v2"}]])"},
      {Form("k", 3, true, "GTEQ_SELECT"),
       R"([[{"key":"k","operator":"GTEQ_SELECT","LTEQ":"v","GTEQ":"v2"}]])"},
      {Form("k", 3, true, "MA"), R"([[{"key":"k","MA1":"MA","X":"x","Y":"y"}]])"},
      {Form("k", 4, true, "BT"),
       R"([[{"key":"k","operator":"BT","GTEQ":"v","LTEQ":"v2","year":"3"}]])"},
      {Form("k", 4, true, "EMA"), R"([[{"key":"k","MA1":"EMA","X":"x","MA2":"m2","Y":"y"}]])"},
      {Form("k", 7, true, "BT"), R"([[{"key":"k"}]])"},
      {params, R"([[{"key":"s","Param":["1:A:2","2:B:x"]}]])"},
      {Form("k", 2, false, ""), R"([[{"key":"k","X":"x","Y":"y"}]])"},
      {Form("k", 3, false, ""), R"([[{"key":"k","X":"x","Y":"y","Z":"z"}]])"},
      {Form("k", 4, false, ""), R"([[{"key":"k","W":"w","X":"x","Y":"y","Z":"z"}]])"},
      {Form("k", 1, false, ""), R"([[{"key":"k"}]])"},
      {Form("q\"\\", 0, false, ""), R"([[{"key":"q\"\\"}]])"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(encode_template_criteria({{c.criterion}}), c.json) << c.json;
  EXPECT_EQ(encode_template_criteria({}), "[]");
  // Empty groups are written, although the template reader would drop them.
  EXPECT_EQ(encode_template_criteria({{}, {}}), "[[],[]]");
  // Text that cannot be written as JSON gives no text at all.
  EXPECT_EQ(encode_template_criteria({{Form("\xff", 0, false, "")}}), "");
}

TEST(EncodeTemplateCriteria, ReadsBackAsWritten) {
  // The enabled criterion has to come first: the marker written before the second one holds for
  // whatever follows it in the group.
  auto a = Form("a", 3, true, "GTEQ_SELECT");
  auto b = Disabled(Form("b", 2, true, "BT"));
  const auto text = encode_template_criteria({{a, b}});
  // The encoder gives only the value of "criteria", so it is wrapped in a template, and that in an
  // array, for the reader.
  const auto read = ScreenerJsonParser::ParseUserTemplates("[{\"criteria\":" + text + "}]");
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].groups.at(0).size(), 2u);
  const auto& ra = read[0].groups[0][0];
  const auto& rb = read[0].groups[0][1];
  // The select form comes back with its two bounds exchanged.
  EXPECT_EQ(ra.value, "v2");
  EXPECT_EQ(ra.value2, "v");
  EXPECT_FALSE(ra.disabled);
  // Form kind and operator form are not in the JSON; what can be checked is what the members
  // carry, such as the operator and the marker.
  EXPECT_EQ(rb.op, "BT");
  EXPECT_TRUE(rb.disabled);
}

}  // namespace
