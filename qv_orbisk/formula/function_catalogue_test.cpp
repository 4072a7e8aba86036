// The function catalogue: how a help document is read (and where a bad one
// stops), the colouring scheme built from it, the process-wide instance, and
// the shipped document checked against what the runtime really answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "testing/file_text.h"

namespace {

// Flattens a catalogue into one text so that a single comparison covers names, types, order and
// descriptions. A group A of type 2 with a function F described as d gives "A/2: F=d;", and a
// group without functions gives "A/2:;".
std::string names_of(const FunctionCatalogue& catalogue) {
  std::string text;
  for (const FunctionGroup& group : catalogue) {
    text += group.name + "/" + std::to_string(group.groupType) + ":";
    for (const FunctionHelp& function : group.functions) {
      text += " " + function.name + "=" + function.description;
    }
    text += ";";
  }
  return text;
}

struct ReadCase {
  const char* what;
  const char* document;
  const char* groups;   // names_of of the result
  const char* failure;  // "" when read through; "*" for any parser message
};

// Each ReadCase becomes a test of its own, so one faulty document does not hide the results of the
// others.
class FunctionCatalogueReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FunctionCatalogueReadTest, ReadsGroupsAndStopsAtTheFirstFault) {
  const ReadCase& c = GetParam();
  // Every case starts with an empty catalogue, so the expected text shows exactly what this one
  // document added, including the groups kept before a failure.
  FunctionCatalogue catalogue;
  const std::string failure = read_function_catalogue(catalogue, c.document);
  EXPECT_EQ(names_of(catalogue), c.groups) << c.what;
  // The wording of a parser message belongs to the XML reader, so such a case only asks for some
  // message. The messages about attributes are made by the catalogue code and are compared in
  // full.
  if (std::string(c.failure) == "*") {
    EXPECT_FALSE(failure.empty()) << c.what;
  } else {
    EXPECT_EQ(failure, c.failure) << c.what;
  }
}

// The cases separate two ways of failing. A markup fault is found when the whole text is parsed,
// before any group is read, so even the well-formed part leaves nothing behind. A missing
// attribute is found during the walk, so earlier groups remain: in the third-group case A and B
// stay, C is dropped and D is not reached. The number cases trace group_type: 'many' gives 0 and '
// 7x' gives 7.
INSTANTIATE_TEST_SUITE_P(
    Documents, FunctionCatalogueReadTest,
    ::testing::Values(
        ReadCase{
            "groups and methods in document order",
            "<Namespaces><Namespace Name='A' GroupType='2'>"
            "<Method Name='FLOOR(X)'><Description>down</Description></Method>"
            "<Method Name='CEIL(X)'/></Namespace>"
            "<Namespace Name='B' GroupType='1'><Method Name='CLOSE'/></Namespace></Namespaces>",
            "A/2: FLOOR(X)=down CEIL(X)=;B/1: CLOSE=;", ""},
        ReadCase{"first of two descriptions; other elements skipped; entities and CDATA",
                 "<Namespaces><Other/><Namespace Name='A' GroupType='0'><Note/>"
                 "<Method Name='M'><Hint>x</Hint><Description><![CDATA[<b>1</b>]]></Description>"
                 "<Description>2</Description></Method>"
                 "<Method Name='a&amp;b'><Description>x &lt; y</Description></Method>"
                 "</Namespace></Namespaces>",
                 "A/0: M=<b>1</b> a&b=x < y;", ""},
        ReadCase{"a group type that is no number reads as 0",
                 "<Namespaces><Namespace Name='A' GroupType='many'/>"
                 "<Namespace Name='B' GroupType=' 7x'/></Namespaces>",
                 "A/0:;B/7:;", ""},
        ReadCase{"a third group without GroupType ends the reading",
                 "<Namespaces><Namespace Name='A' GroupType='1'><Method Name='C'/></Namespace>"
                 "<Namespace Name='B' GroupType='2'/>"
                 "<Namespace Name='C'><Method Name='X'/></Namespace>"
                 "<Namespace Name='D' GroupType='2'/></Namespaces>",
                 "A/1: C=;B/2:;", "Could not find attribute:GroupType"},
        ReadCase{"a method without Name drops its group",
                 "<Namespaces><Namespace Name='A' GroupType='1'/>"
                 "<Namespace Name='B' GroupType='2'><Method Name='X'/><Method/></Namespace>"
                 "</Namespaces>",
                 "A/1:;", "Could not find attribute:Name"},
        ReadCase{"attribute names match with their case",
                 "<Namespaces><Namespace name='A' GroupType='1'/></Namespaces>", "",
                 "Could not find attribute:Name"},
        ReadCase{"an empty Name is a name",
                 "<Namespaces><Namespace Name='' GroupType='3'/></Namespaces>", "/3:;", ""},
        ReadCase{"another root holds no groups",
                 "<Catalogue><Namespace Name='A' GroupType='1'/></Catalogue>", "", ""},
        ReadCase{"markup the parser refuses", "<Namespaces><Namespace Name='A' GroupType='1'>", "",
                 "*"},
        ReadCase{"a missing resource", "", "", "*"}));

TEST(FunctionCatalogueRead, AppendsToWhatIsThereAndReportsTheFailure) {
  std::vector<std::string> shown;
  set_function_catalogue_warning([&shown](const std::string& text) { shown.push_back(text); });
  // Starting with a group already present shows that reading appends and does not clear the
  // catalogue first.
  FunctionCatalogue catalogue{{"Kept", {}, 5}};
  read_function_catalogue(catalogue,
                          "<Namespaces><Namespace Name='N' GroupType='2'/></Namespaces>");
  EXPECT_EQ(names_of(catalogue), "Kept/5:;N/2:;");
  // A successful reading must not call the sink at all, as that would show the user a warning
  // without a cause.
  EXPECT_TRUE(shown.empty());
  read_function_catalogue(catalogue, "<Namespaces><Namespace GroupType='2'/></Namespaces>");
  // Comparing with a list of one element checks both the text and that the sink was called exactly
  // once for the failure.
  EXPECT_EQ(shown, std::vector<std::string>{"Could not find attribute:Name"});
  // The sink holds a reference to the local vector, so it must be removed before the test returns;
  // a later failed reading would otherwise write to a destroyed object. The checks above are
  // EXPECT and not ASSERT, so this line is reached even when they fail.
  set_function_catalogue_warning(nullptr);
}

// The scheme of a catalogue whose one group has type 1 and holds FLOOR.
#define SEPARATORS \
  "' ', '\\t', ':', ';', '=', '+', '/', '*', '-', '(', ')', '&', '|', ',', '<', '>', @eol\n"
// The colour has to be passed as a string literal, because the pieces are joined by the compiler
// as adjacent literals. The leading line break gives the blank line between the last token and the
// separators.
#define CLASS_END(colour)                                                       \
  "\ntoken:start:separators = " SEPARATORS "token:end:separators = " SEPARATORS \
  "txt:colorFG = " colour "\n\n"
// All four keyword classes appear even though only type 1 has a keyword; the others simply have no
// token line. The separators are written out again here instead of being taken from the code under
// test, so a change to them there makes the comparison fail.
constexpr const char* kFloorScheme =
    "lexClass:\n"
    "name = c_FML\n"
    "parent:file = <*.fml>\n"
    "\n"
    "lexClass:\n"
    "name = c_FMLQuotes\n"
    "parent:Dyn = c_FML\n"
    "children = 0\n"
    "start:Tag = '\\'' \n"
    "end:Tag = '\\'', @eol\n"
    "txt:colorFG = 0x000000\n"
    "\n"
    "lexClass:\nname = c_FMLAttrFunctions\nparent:Dyn = c_FML\n" CLASS_END("0xC738AE")
    "lexClass:\nname = c_FMLPriceData\nparent:Dyn = c_FML\ntoken:tag = 'FLOOR'\n" CLASS_END("0x0000FF")
    "lexClass:\nname = c_FMLAdvFunctions\nparent:Dyn = c_FML\n" CLASS_END("0xFF0000")
    "lexClass:\nname = c_FMLAttriDatas\nparent:Dyn = c_FML\n" CLASS_END("0x2E8B57");

TEST(LexerConfiguration, OneGroupOfPriceDataGivesTheWholeScheme) {
  // The argument list is cut from the name and the help text is not used, so only FLOOR reaches
  // the scheme.
  const FunctionCatalogue catalogue{{"Prices", {{"FLOOR(X,N)", "help"}}, 1}};
  EXPECT_EQ(build_lexer_configuration(catalogue), kFloorScheme);
}

TEST(LexerConfiguration, TokensFollowTheGroupTypesInCatalogueOrder) {
  // Two groups of type 2 stand apart, so their keywords must be joined in catalogue order. Type 7
  // has no class and must vanish, and "(odd)" begins with the parenthesis, so its token is empty.
  const FunctionCatalogue catalogue{
      {"First", {{"MA(X,N)", ""}, {"TRUE", ""}}, 2},
      {"Hidden", {{"SECRET(X)", ""}}, 7},
      {"Words", {{"COLORRED", ""}, {"(odd)", ""}}, 3},
      {"Second", {{"EMA(X,N)", ""}}, 2},
  };
  const std::vector<KeywordClass> classes = build_keyword_classes(catalogue);
  // This has to be an ASSERT: the loop and the lines after it index both lists by position, and a
  // different size would read past the end of one.
  ASSERT_EQ(classes.size(), 4u);
  const std::vector<std::vector<std::string>> expected{
      {}, {}, {"MA", "TRUE", "EMA"}, {"COLORRED", ""}};
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // The position of a class equals its group type; a caller may rely on that to number its
    // keyword sets.
    EXPECT_EQ(classes[i].groupType, static_cast<int>(i));
    EXPECT_EQ(classes[i].keywords, expected[i]) << classes[i].name;
  }
  EXPECT_EQ(keyword_list(classes[2]), "MA TRUE EMA");
  EXPECT_EQ(keyword_list(classes[3]), "COLORRED");  // no empty keyword for the editor

  const std::string scheme = build_lexer_configuration(catalogue);
  // The two line breaks after EMA show that no further token follows, so the check covers the end
  // of the list as well as its order.
  EXPECT_NE(scheme.find("name = c_FMLAdvFunctions\nparent:Dyn = c_FML\ntoken:tag = 'MA'\n"
                        "token:tag = 'TRUE'\ntoken:tag = 'EMA'\n\n"),
            std::string::npos);
  // Unlike keyword_list, the scheme keeps the empty token as an empty tag.
  EXPECT_NE(scheme.find("token:tag = 'COLORRED'\ntoken:tag = ''\n\n"), std::string::npos);
  EXPECT_EQ(scheme.find("SECRET"), std::string::npos);
}

// The one process-wide catalogue of this test program.
TEST(FunctionCatalogueInstance, IsReadOnceFromTheInstalledSource) {
  // The count is the real proof of a single reading. It holds only while no other test of this
  // program asks for the process-wide catalogue first, since the instance would then exist before
  // this source is installed.
  int reads = 0;
  set_function_catalogue_source([&reads] {
    ++reads;
    return std::string(
        "<Namespaces><Namespace Name='P' GroupType='1'>"
        "<Method Name='FLOOR(X)'/></Namespace></Namespaces>");
  });
  const FunctionCatalogue& first = get_function_catalogue();
  // The second source returns an empty text, so a repeated reading would show twice: in the count
  // and in the changed content.
  set_function_catalogue_source([&reads] {
    ++reads;
    return std::string();
  });
  const FunctionCatalogue& second = get_function_catalogue();
  // Equal addresses prove that both calls return the same object and not two equal ones.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(names_of(second), "P/1: FLOOR(X)=;");
  // The overload without a parameter works on the process-wide catalogue. It gives the same scheme
  // as the earlier test, since FLOOR(X) and FLOOR(X,N) both shorten to FLOOR.
  EXPECT_EQ(build_lexer_configuration(), kFloorScheme);
  EXPECT_EQ(reads, 1);
  // Both sources capture the local counter by reference, so none may stay installed after the test
  // ends.
  set_function_catalogue_source(nullptr);
}

// --- The shipped document against the runtime.

// The argument count an entry's name shows: the commas of its argument list
// outside quotes, plus one; 0 without a list or with an empty one.
int argument_count(const std::string& entryName) {
  const std::size_t open = entryName.find('(');
  if (open == std::string::npos) return 0;
  // The last closing parenthesis is taken, so parentheses inside the list stay part of it. Without
  // a closing one the length wraps to a huge value and substr takes the rest of the name.
  const std::size_t close = entryName.rfind(')');
  const std::string inner = entryName.substr(open + 1, close - open - 1);
  if (inner.find_first_not_of(' ') == std::string::npos) return 0;
  int count = 1;
  bool quoted = false;
  for (char c : inner) {
    // Each quote toggles the state, so commas inside a quoted text do not count: F('a,b',N) has
    // one comma outside quotes and gives 2.
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) ++count;
  }
  return count;
}

class ShippedCatalogueTest : public ::testing::Test {
 protected:
  // The document is read afresh for each test. A fatal failure here makes GoogleTest skip the test
  // body, so the tests can rely on a catalogue that was read to its end.
  void SetUp() override {
    const std::string text = qv::testing::ReadWholeFile("orbisk_res/content/text/10072.xml");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(read_function_catalogue(catalogue_, text), "");
  }

  // (upper-cased name, argument count) of every entry of the group types.
  std::multiset<std::pair<std::string, int>> Entries(std::set<int> types) const {
    // A multiset keeps duplicates, which matters for overloads with the same name and argument
    // count but different parameter kinds: each needs an entry of its own.
    std::multiset<std::pair<std::string, int>> entries;
    for (const FunctionGroup& group : catalogue_) {
      if (!types.count(group.groupType)) continue;
      for (const FunctionHelp& function : group.functions) {
        // Only the listed names are changed to upper case. Names from the function table are
        // compared as they come, so they have to be in upper case to match.
        entries.emplace(boost::algorithm::to_upper_copy(function_token(function.name)),
                        argument_count(function.name));
      }
    }
    return entries;
  }

  FunctionCatalogue catalogue_;
};

TEST_F(ShippedCatalogueTest, ListsEveryOverloadOfTheFunctionTableAndNothingElse) {
  const BuiltinFunctionTable& table = builtin_function_table();
  std::multiset<std::pair<std::string, int>> registered;
  for (const std::string& name : table.Names()) {
    for (const std::vector<int>& signature : table.Signatures(name)) {
      // Only the number of parameters is compared, since an entry's name does not tell their
      // kinds.
      registered.emplace(name, static_cast<int>(signature.size()));
    }
  }
  // Types 0 and 2 are the groups that describe callable functions; price data and attribute words
  // have tests of their own below.
  const auto listed = Entries({0, 2});
  std::vector<std::pair<std::string, int>> unlisted, unknown;
  // set_difference needs both ranges sorted, which a multiset provides, and it respects
  // duplicates: two registered overloads of one name and count against a single entry leave one
  // unlisted. Running it both ways tells missing help from help without a function.
  std::set_difference(registered.begin(), registered.end(), listed.begin(), listed.end(),
                      std::back_inserter(unlisted));
  std::set_difference(listed.begin(), listed.end(), registered.begin(), registered.end(),
                      std::back_inserter(unknown));
  for (const auto& [name, count] : unlisted) {
    ADD_FAILURE() << name << " with " << count << " arguments is a built-in without help";
  }
  for (const auto& [name, count] : unknown) {
    ADD_FAILURE() << name << " with " << count << " arguments has help but is no built-in";
  }
  // Every entry says what it does.
  for (const FunctionGroup& group : catalogue_) {
    // This check covers groups of every type, not just the two compared above.
    for (const FunctionHelp& function : group.functions) {
      EXPECT_FALSE(function.description.empty()) << function.name;
    }
  }
}

// Built-ins still without a body: none. A name put here must leave as soon
// as its body answers.
const std::set<std::string> kStillToCome{};

// Calls every registered overload once with sample arguments and looks only for the "not built"
// message. The results are not checked; the test asks whether a body exists, not whether it
// computes the right value.
TEST_F(ShippedCatalogueTest, NoListedBuiltinAnswersNotBuilt) {
  const BuiltinFunctionTable& table = builtin_function_table();
  // Five closes match the five values of the sample series below, so bars and series have the same
  // length.
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({4, 5, 6, 5, 4}));
  provider->texts = {{8, "A.SI"}, {9, "A Company"}};
  std::set<std::string> notBuilt;
  for (const std::string& name : table.Names()) {
    for (const std::vector<int>& signature : table.Signatures(name)) {
      std::deque<FormulaValue> arguments;
      // The parameter codes are the kind numbers of FormulaValue, so each argument gets exactly
      // the kind the signature names. A kind without a case of its own is given a series.
      for (int kind : signature) {
        switch (kind) {
          case kIntKind:
            arguments.emplace_back(1);
            break;
          case kDoubleKind:
            arguments.emplace_back(0.5);
            break;
          case kTextKind:
            arguments.emplace_back(std::string("CLOSE"));
            break;
          default:
            arguments.emplace_back(
                std::make_shared<FormulaData>(std::vector<double>{1, 2, 3, 2, 1}));
        }
      }
      const BuiltinFunction* function = table.Find(name, arguments);
      // The pointer is dereferenced just below, so a failed lookup has to end the test here.
      ASSERT_NE(function, nullptr) << name;
      try {
        (*function)(provider, arguments);
      } catch (const std::exception& error) {
        // Other exceptions are accepted, because a function with a body may refuse these sample
        // values. The name is noted once, however many of its overloads give the message.
        if (std::string(error.what()).find("not built") != std::string::npos) notBuilt.insert(name);
      }
    }
  }
  // The two loops compare the sets in both directions: a function without a body must be on the
  // list, and a listed one must still lack its body. While the list is empty the first loop
  // reports every such function and the second has nothing to do.
  for (const std::string& name : notBuilt) {
    EXPECT_TRUE(kStillToCome.count(name)) << name << " answers \"not built\"";
  }
  for (const std::string& name : kStillToCome) {
    EXPECT_TRUE(notBuilt.count(name)) << name << " is built now: take it off the list";
  }
}

TEST_F(ShippedCatalogueTest, PriceDataNamesAreTheRuntimeSeries) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({4, 5, 6}));
  const auto names = Entries({1});
  // Without this check an empty group would let the loop below pass without testing a single name.
  ASSERT_FALSE(names.empty());
  for (const auto& [name, count] : names) {
    EXPECT_EQ(count, 0) << name;
    // A data name answers before the table, and the table has no such name.
    EXPECT_TRUE(builtin_function_table().Signatures(name).empty()) << name;
    std::deque<FormulaValue> none;
    // A new value holds the int 0, so the kind check below also fails if the call returns without
    // setting a result.
    FormulaValue result;
    EXPECT_NO_THROW(resolve_function(result, provider, name, none)) << name;
    EXPECT_EQ(value_kind(result), kSeriesKind) << name;
  }
}

// Proves that the runtime knows each listed word by applying it to a series and looking for a
// change in the draw kind or the visual attributes.
TEST_F(ShippedCatalogueTest, AttributeWordsChangeHowASeriesIsDrawn) {
  // Against the default and against a series whose every plain field is
  // unusual, so that a word naming a default still shows its effect.
  FormulaData odd;
  // The values only need to differ from what the words set. A word that sets a field to its
  // default changes nothing on a default series, but it does change the 99 or 7 here.
  odd.drawKind = 99;
  VisualAttribute& v = odd.visualAttribute;
  v.visible = false;
  v.lineStyle = v.shape = v.stockStyle = v.smoothOption = 99;
  v.verticalAlignment = v.horizontalAlignment = v.valueMode = 99;
  v.lowPercent = v.refStartTime = v.refEndTime = 7;
  v.horizontalDisplacement = 7;
  const auto words = Entries({3});
  ASSERT_FALSE(words.empty());
  for (const auto& [word, count] : words) {
    EXPECT_EQ(count, 0) << word;
    bool changes = false;
    for (const FormulaData& base : {FormulaData(), odd}) {
      // The word is applied to a fresh copy, so the base stays as the reference for the comparison
      // and no word sees the effect of the one before.
      FormulaData series = base;
      series.SetAttributes(word);
      // A change on either base is enough, so the result is collected over both and checked after
      // the loop.
      changes = changes || series.drawKind != base.drawKind ||
                !(series.visualAttribute == base.visualAttribute);
    }
    EXPECT_TRUE(changes) << word << " is no attribute word of the runtime";
  }
  // The counter-check: an unknown word must leave the attributes at their defaults. If any text
  // changed them, the loop above would prove nothing about the listed words.
  FormulaData unknown;
  unknown.SetAttributes("NOSUCHWORD");
  EXPECT_TRUE(unknown.visualAttribute == VisualAttribute());
}

}  // namespace
