// The indicator library over small documents: how definitions are read,
// how call texts become formulas, and the compiled cache behind them.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>

#include "qv_orbisk/common/ara_crypt.h"
#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

// Builds small indicator documents as XML text, reads them and checks the definitions, formulas
// and warnings that come out. The two text builders nest Program elements inside a namespace
// inside the root, and a shared moving-average definition serves the call, cache and thread tests.
// Each fixture test starts with an empty library whose warnings land in a vector, which is how a
// silent failure is told from a reported one. Tests of single elements skip the library's tables
// and call its static reader directly.
std::string document(const std::string& namespaces) {
  return "<?xml version=\"1.0\"?><Namespaces Name=\"FML\">" + namespaces + "</Namespaces>";
}

// The group type is passed as text so that a test can give one that is not a number. Nothing is
// escaped, so names must be free of quotes and markup characters.
std::string space(const std::string& name, const std::string& groupType,
                  const std::string& programs) {
  return "<Namespace Name=\"" + name + "\" GroupType=\"" + groupType + "\">" + programs +
         "</Namespace>";
}

// P is declared before N although the code uses only N. That order matters to the call tests:
// arguments are handed out in declaration order unless a one-argument call is rewritten first.
const std::string kMa =
    "<Program Name=\"MA\" IsMainView=\"true\"><FullName>Moving Average</FullName>"
    "<Description><![CDATA[<b>MA</b>]]></Description>"
    "<Code IsEnabled=\"true\">\n  MA1 : MA(CLOSE, N);\n</Code><Params>"
    "<FormulaParam Name=\"P\" Description=\"Price\" DefaultValue=\"Close\" ParamType=\"string\"/>"
    "<FormulaParam Name=\"N\" Description=\"Periods\" DefaultValue=\"10\" MinValue=\"1\" "
    "MaxValue=\"250\" ParamType=\"integer\"/></Params></Program>";

class FormulaLibraryTest : public ::testing::Test {
 protected:
  // The sink appends to a plain vector without a lock, so a test that makes formulas on several
  // threads must keep to calls that raise no warning.
  FormulaLibraryTest() {
    library.SetWarningSink([this](const std::string& text) { warnings.push_back(text); });
  }

  // The one definition a single Program element gives, or nothing.
  std::optional<FormulaDefinition> ReadOne(const std::string& program, int groupType) {
    XmlDocument doc;
    // The Program element is the whole document here, with no root around it. The search below
    // makes it the current element, which the reader needs before it starts.
    doc.set_document(program);
    EXPECT_TRUE(doc.find_element("Program"));
    FormulaDefinition definition;
    // A marker that a refused read has to leave in place. With an empty name the check below could
    // not tell an untouched definition from one that was reset.
    definition.name = "untouched";
    const bool read = ReadDefinitionAndStay(doc, groupType, definition);
    if (!read) {
      EXPECT_EQ(definition.name, "untouched");
      return std::nullopt;
    }
    return definition;
  }

  // Compares the position before and after the read, for accepted and refused elements alike, so
  // an early exit on a bad parameter must also find its way back.
  static bool ReadDefinitionAndStay(XmlDocument& doc, int groupType, FormulaDefinition& out) {
    const auto before = doc.current();
    const bool read = FormulaLibrary::ReadDefinition(doc, groupType, out);
    EXPECT_EQ(doc.current(), before);
    return read;
  }

  FormulaLibrary library;
  std::vector<std::string> warnings;
  // Eighteen closes give a 13-period average 18 - 13 + 1 = 6 full windows, so the comparison
  // covers real numbers as well as the bars before them.
  std::shared_ptr<FixedBarProvider> provider = std::make_shared<FixedBarProvider>(
      FixedBarProvider::FromCloses({5, 3, 8, 9, 4, 6, 7, 2, 1, 5, 8, 9, 10, 4, 3, 6, 7, 8}));
};

TEST_F(FormulaLibraryTest, DefinitionFlagsAndRejections) {
  // The attribute texts are pasted straight behind the tag name, so a non-empty one must begin
  // with a blank.
  const auto program = [](const std::string& attributes, const std::string& code,
                          const std::string& paramType) {
    return "<Program Name=\"X\"" + attributes + "><Code" + code + ">A : C;</Code><Params>" +
           "<FormulaParam Name=\"N\" ParamType=\"" + paramType + "\"/></Params></Program>";
  };
  // The three flags count only when the read succeeds; rows that expect a refusal leave them
  // false.
  struct Case {
    std::string program;
    int groupType;
    bool read;
    bool mainView, enabled, customized;
  };
  // Flag values and type names are matched exactly: "True" does not make a main view, and "Double"
  // refuses the element. An empty IsEnabled still counts as enabled, while group type 4 turns the
  // flag off even beside IsEnabled="true", with the code still read as plain text.
  const std::vector<Case> cases = {
      {program(" IsMainView=\"true\"", "", "integer"), 3, true, true, true, true},
      {program(" IsMainView=\"True\"", "", "integer"), 3, true, false, true, true},
      {program("", " IsEnabled=\"\"", "integer"), 0, true, false, true, false},
      {program("", " IsEnabled=\"true\"", "double"), 4, true, false, false, false},
      {program("", "", "string"), 5, true, false, true, false},
      {program("", "", "symbol"), 6, true, false, true, false},
      {program("", "", "indicator"), 1, true, false, true, true},
      {program("", "", "enum"), 2, true, false, true, true},
      {program("", "", "Double"), 3, false, false, false, false},
      {program("", "", ""), 3, false, false, false, false},
  };
  for (const Case& c : cases) {
    const auto definition = ReadOne(c.program, c.groupType);
    // Has to stop the test on a mismatch, because the checks below dereference the definition.
    ASSERT_EQ(definition.has_value(), c.read) << c.program;
    if (!definition) continue;
    EXPECT_EQ(definition->isMainView, c.mainView) << c.program;
    EXPECT_EQ(definition->isEnabled, c.enabled) << c.program;
    EXPECT_EQ(definition->isCustomized, c.customized) << c.program;
    EXPECT_EQ(definition->code, "A : C;");
  }
}

TEST_F(FormulaLibraryTest, ParametersAndTextsAreReadInOrder) {
  const auto definition = ReadOne(
      "<Program Name=\"Y\"><Description>late</Description><FullName>Full</FullName>"
      "<Description>missed</Description><Code>  A : C;  </Code><Params>"
      "<FormulaParam Name=\"E\" DefaultValue=\"b\" ParamType=\"enum\" Options=\"a,,b\"/>"
      "<FormulaParam Name=\"F\" DefaultValue=\" 0.0001x\" MinValue=\"abc\" ParamType=\"double\"/>"
      "<FormulaParam Name=\"I\" DefaultValue=\" -12.7\" MaxValue=\"+5\" ParamType=\"integer\"/>"
      "<FormulaParam Name=\"O\" ParamType=\"enum\"/></Params></Program>",
      3);
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->fullName, "Full");
  // The search goes on after FullName, so only a Description behind it counts.
  EXPECT_EQ(definition->description, "missed");
  EXPECT_EQ(definition->code, "A : C;");
  ASSERT_EQ(definition->params.size(), 4U);
  // Splitting at commas keeps empty pieces, so "a,,b" gives three choices, not two.
  EXPECT_EQ(definition->params[0].options, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(definition->params[0].defaultValue, FormulaValue(std::string("b")));
  // An enum is stored under the text type code; its options are what set it apart from a plain
  // text parameter.
  EXPECT_EQ(definition->params[0].type, FormulaParam::kText);
  // Number reading skips the leading blank and stops at the first character that does not fit, so
  // " 0.0001x" gives 0.0001. A text that starts with no number, such as "abc", gives zero.
  EXPECT_EQ(definition->params[1].defaultValue, FormulaValue(0.0001));
  EXPECT_EQ(definition->params[1].minimum, FormulaValue(0.0));
  // An integer is cut at the decimal point, not rounded: " -12.7" becomes -12, not -13.
  EXPECT_EQ(definition->params[2].defaultValue, FormulaValue(-12));
  EXPECT_EQ(definition->params[2].maximum, FormulaValue(5));
  // A missing Options attribute gives one empty choice, not an empty list.
  EXPECT_EQ(definition->params[3].options, (std::vector<std::string>{""}));

  // A failed search for FullName must not move past the Description, or the text would be lost
  // here.
  const auto noFullName = ReadOne("<Program Name=\"Z\"><Description>d</Description></Program>", 3);
  ASSERT_TRUE(noFullName);
  EXPECT_EQ(noFullName->description, "d");
  EXPECT_EQ(noFullName->code, "");
  EXPECT_TRUE(noFullName->isEnabled);
}

TEST_F(FormulaLibraryTest, HiddenCodeIsRevealedAndMarkedNotEnabled) {
  std::string hidden = "A : C + 1;";
  // Scrambling comes first and Base64 second, so the reader has to undo them in the opposite
  // order. Base64 also keeps the scrambled bytes legal inside an XML text.
  ARACrypt().Transform(program_scrambler_key(), hidden);
  std::string stored;
  CBase64Coding().EncodeText(hidden, stored);
  const auto definition =
      ReadOne("<Program Name=\"H\"><Code IsEnabled=\"false\">" + stored + "</Code></Program>", 3);
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->code, "A : C + 1;");
  // The flag stays false after the code is revealed, so it records how the code was stored, not
  // whether it can be read now.
  EXPECT_FALSE(definition->isEnabled);
}

TEST_F(FormulaLibraryTest, NamespacesAreReplacedAndDefinitionsOverwritten) {
  library.ReadNamespaces(document(
      space("One", "5", "<Program Name=\"A\"><FullName>first</FullName></Program>") +
      space("Two", "abc",
            "<Program Name=\"B\"><Code>B1 : C;</Code></Program><Program Name=\"Bad\"><Params>"
            "<FormulaParam Name=\"N\" ParamType=\"Double\"/></Params></Program>") +
      space("Three", "3", "<Program Name=\"A\"><FullName>second</FullName></Program>")));
  // Reading One again drops its old entry and appends the new one, which turns One, Two, Three
  // into Two, Three, One.
  library.ReadNamespaces(document(space("One", "5", "<Program Name=\"C\"/>")));
  const auto namespaces = library.GetNamespaces();
  ASSERT_EQ(namespaces.size(), 3U);
  EXPECT_EQ(namespaces[0].name, "Two");
  // The group type "abc" holds no number and is read as 0.
  EXPECT_EQ(namespaces[0].groupType, 0);
  EXPECT_EQ(namespaces[0].definitions.size(), 1U);  // "Bad" is skipped
  EXPECT_EQ(namespaces[1].name, "Three");
  EXPECT_EQ(namespaces[2].name, "One");
  EXPECT_EQ(namespaces[2].definitions[0].name, "C");
  EXPECT_TRUE(library.HasFormula("A", 3));
  EXPECT_FALSE(library.HasFormula("A", 5));  // its namespace was read again without it
  EXPECT_TRUE(library.HasFormula("B", 0));
  EXPECT_FALSE(library.HasFormula("b", 0));
  EXPECT_FALSE(library.HasFormula("Bad", 0));

  // The name index keeps every name ever read, with the fields read last.
  library.ReadNamespaces(document(space("Four", "3",
                                        "<Program Name=\"A\"><Code>X : C;</Code>"
                                        "<FullName>third</FullName></Program>")));
  // Code before FullName is passed over by the search.
  const auto last = library.GetNamespaces().back().definitions.at(0);
  EXPECT_EQ(last.fullName, "third");
  EXPECT_EQ(last.code, "");
  library.ClearNamespaces();
  EXPECT_TRUE(library.GetNamespaces().empty());
  // The name A now leads to the definition from Four, which overwrote "second" and has no code.
  EXPECT_THROW(library.CompileDefinition("A"), ScriptCompileError);  // empty code
  EXPECT_TRUE(library.CompileDefinition("B"));  // the name index outlives the namespaces
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FormulaLibraryTest, DocumentsWithoutTheRootReadNothing) {
  for (const std::string text : {"", "<Other/>", "not xml at all <<", "<Namespaces",
                                 "<Namespaces><Namespace Name=\"N\"><Program Name="}) {
    library.ReadNamespaces(text);
  }
  // The last text breaks off inside a Program tag, after its namespace has opened. A namespace may
  // therefore be listed, but it must hold no half-read definition.
  for (const auto& space : library.GetNamespaces()) {
    EXPECT_TRUE(space.definitions.empty());
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FormulaLibraryTest, LegacyMovingAverageEqualsTheBuiltIn) {
  library.ReadNamespaces(document(space("Trend", "5", kMa)));
  const auto formula = library.CreateFormula("MA(13)");
  ASSERT_TRUE(formula);
  ParameterValue price{"P", 0};
  ASSERT_TRUE(formula->GetParameter(price));
  // Shows that 13 went to N although P is declared first: the one-argument call was rewritten
  // before its arguments were set.
  EXPECT_EQ(price.value, FormulaValue(std::string("Close")));
  const auto outputs = formula->Calculate(provider);
  // The same average with the period written into the script, so a difference can only come from
  // how the parameter is passed.
  const auto expected = compile_script("X : MA(CLOSE, 13);", {})->Calculate(provider);
  ASSERT_EQ(outputs.size(), 1U);
  ASSERT_EQ(expected.size(), 1U);
  ASSERT_EQ(outputs[0]->values.size(), expected[0]->values.size());
  for (std::size_t i = 0; i < expected[0]->values.size(); ++i) {
    const double want = expected[0]->values[i];
    // NaN is unequal to itself, so bars without a value need their own check.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(outputs[0]->values[i])) << i;
    } else {
      EXPECT_DOUBLE_EQ(outputs[0]->values[i], want) << i;
    }
  }
  EXPECT_TRUE(formula->IsMainView());
  EXPECT_FALSE(formula->IsDeletable());  // group type 5 is a built-in group
  EXPECT_EQ(formula->GetDescriptionText(), "<b>MA</b>");
}

TEST_F(FormulaLibraryTest, CallsSetArgumentsAsParsed) {
  library.ReadNamespaces(document(space("Trend", "5", kMa)));
  struct Case {
    std::string call;
    FormulaValue price;
    FormulaValue periods;
  };
  // " MA(13)" sets P to 13 and leaves N at 10, whereas "MA(13)" sets N. Arguments are not checked
  // against the declaration: N takes -3 despite its minimum of 1.
  const std::vector<Case> cases = {
      {"MA", std::string("Close"), 10},  // a bare name keeps the defaults
      {"MA()", std::string(), 10},       // one empty text
      {" MA(13)", 13, 10},               // no rewrite behind a blank
      {"MA (13)", 13, 10},
      {"MA(Open,1.0)", std::string("Open"), 1.0},  // a double, not converted
      {"MA('H',-3,7,8)", std::string("H"), -3},    // extra arguments ignored
  };
  for (const Case& c : cases) {
    const auto formula = library.CreateFormula(c.call);
    ASSERT_TRUE(formula) << c.call;
    // Both start at 0, which no row expects, so a lookup that fills in nothing fails the
    // comparison.
    ParameterValue price{"P", 0};
    ParameterValue periods{"N", 0};
    formula->GetParameter(price);
    formula->GetParameter(periods);
    EXPECT_EQ(price.value, c.price) << c.call;
    EXPECT_EQ(periods.value, c.periods) << c.call;
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FormulaLibraryTest, FailuresWarnOrRaise) {
  library.ReadNamespaces(document(space("Mine", "3",
                                        kMa + "<Program Name=\"BAD\"><Code>A : ;"
                                              "</Code></Program>")));
  // Texts that are no complete call fail silently.
  for (const std::string text : {"MA(13) ", "ma(", "", "MA(1)(2)"}) {
    EXPECT_FALSE(library.CreateFormula(text)) << text;
  }
  EXPECT_TRUE(warnings.empty());

  EXPECT_FALSE(library.CreateFormula("ma(13)"));  // names are case-sensitive
  EXPECT_FALSE(library.CreateFormula("BAD"));
  // Also guards the indexing below, which would read past the end if a warning were missing.
  ASSERT_EQ(warnings.size(), 2U);
  EXPECT_EQ(warnings[0], "Cannot find function ma");
  EXPECT_EQ(warnings[1], "syntax error. when parsing to line 1");

  // The raising form gives the same texts to its caller and shows nothing.
  warnings.clear();
  try {
    library.CreateFormulaOrThrow("NOPE(1)");
    ADD_FAILURE() << "no error";
  } catch (const FormulaCallError& e) {
    EXPECT_STREQ(e.what(), "Cannot find function NOPE");
  }
  EXPECT_THROW(library.CreateFormulaOrThrow("BAD"), ScriptCompileError);
  // The trailing blank that made the call fail silently above raises an error in this form.
  EXPECT_THROW(library.CreateFormulaOrThrow("MA(13) "), FormulaCallError);
  EXPECT_THROW(library.CompileDefinition("BAD"), ScriptCompileError);
  // An unknown name gives an empty result here, while a definition that does not compile raises.
  EXPECT_FALSE(library.CompileDefinition("NOPE"));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FormulaLibraryTest, OneCompilationServesSeparateFormulas) {
  library.ReadNamespaces(document(space("Trend", "5", kMa)));
  const auto first = library.CreateFormula("MA(13)");
  const auto second = library.CreateFormula("MA(13)");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  // Clones are separate objects that share one compiled program; only their parameter values are
  // their own, as the change to 5 below shows.
  EXPECT_EQ(first->Program(), second->Program());
  first->SetParameter({"N", 5});
  ParameterValue periods{"N", 0};
  second->GetParameter(periods);
  EXPECT_EQ(periods.value, FormulaValue(13));
  EXPECT_EQ(library.CreateFormula("MA")->GetParameters().size(), 2U);

  // A changed definition is compiled only after its compiled copy is dropped.
  library.ReadNamespaces(document(space("Trend", "5",
                                        "<Program Name=\"MA\"><Code>X : C;</Code>"
                                        "</Program>")));
  // Reading the new definition leaves the compiled copy in place, so the old program is still
  // served.
  EXPECT_EQ(library.CreateFormula("MA")->Program(), first->Program());
  library.RemoveCompiled("MA");
  const auto changed = library.CreateFormula("MA");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->Program(), first->Program());
  EXPECT_EQ(changed->GetScriptText(), "X : C;");
}

TEST_F(FormulaLibraryTest, FormulasAreMadeFromSeveralThreads) {
  library.ReadNamespaces(document(space("Trend", "5", kMa)));
  std::vector<std::thread> threads;
  // One counter per thread: each thread writes only its own element, so no lock is needed.
  std::vector<int> made(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing it; the rest may be
    // captured by reference since the threads are joined before it goes out of scope.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (library.CreateFormula("MA(" + std::to_string(i + 1) + ")")) ++made[t];
        // The first thread drops the compiled copy at i = 0, 50, 100 and 150, so the others meet a
        // missing entry while they are making formulas.
        if (t == 0 && i % 50 == 0) library.RemoveCompiled("MA");
      }
    });
  }
  // The counters may be read only after the joins, and a thread object destroyed unjoined would
  // end the process.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(made, std::vector<int>(4, 200));
}

TEST(FormulaLibraryInstanceTest, OneProcessWideLibrary) {
  // Only the addresses are compared; anything read into this library would stay for later tests in
  // the same process.
  EXPECT_EQ(&FormulaLibrary::instance(), &FormulaLibrary::instance());
}

TEST_F(FormulaLibraryTest, LoadReadsTheCatalogueReader) {
  EXPECT_TRUE(library.Load());  // no reader: an empty catalogue
  EXPECT_TRUE(library.GetNamespaces().empty());
  library.SetCatalogueReader([] { return document(space("Trend", "5", kMa)); });
  // A second load asks the reader that was set in the meantime, so an earlier empty load is not
  // final.
  EXPECT_TRUE(library.Load());
  EXPECT_TRUE(library.HasFormula("MA", 5));
}

}  // namespace
