/*
 * Checks that properties saved from one formula reach later formulas of the same name, both in
 * memory and through the template file. The tests make formulas from call texts, save some through
 * a DefaultFmlSetting and apply the setting to a fresh formula with another period. A second
 * setting over the same library plays the next run: it starts unloaded, so what it gives has to
 * come from the file.
 */
#include "qv_orbisk/chart/panels/default_formula_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/default_object_settings.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/file_text.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// A moving average "MA" of N (default 10) over the price P, output "MA1",
// as the shipped library has it (so "MA(13)" reads as "MA(Close,13)"), and a
// "VOLMA" beside it.
const std::string kLibrary =
    "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"Trend\" GroupType=\"5\">"
    "<Program Name=\"MA\" IsMainView=\"true\"><FullName>Moving Average</FullName>"
    "<Code IsEnabled=\"true\">MA1 : MA(CLOSE, N);</Code><Params>"
    "<FormulaParam Name=\"P\" Description=\"Price\" DefaultValue=\"Close\" ParamType=\"string\"/>"
    "<FormulaParam Name=\"N\" Description=\"Periods\" DefaultValue=\"10\" MinValue=\"1\" "
    "MaxValue=\"250\" ParamType=\"integer\"/></Params></Program>"
    "<Program Name=\"VOLMA\"><FullName>Volume average</FullName>"
    "<Code IsEnabled=\"true\">V1 : MA(VOL, M);</Code><Params>"
    "<FormulaParam Name=\"M\" Description=\"Periods\" DefaultValue=\"5\" MinValue=\"1\" "
    "MaxValue=\"250\" ParamType=\"integer\"/></Params></Program>"
    "</Namespace></Namespaces>";

// Settings are built directly over the fixture's own library, not taken from instance(), whose
// loaded defaults would carry over from one test to the next. A setting keeps a reference to the
// library, which as a fixture member outlives the settings local to a test.
class DefaultFormulaSettingsTest : public qv::testing::TemplateHomeTest {
 protected:
  void SetUp() override {
    TemplateHomeTest::SetUp();
    library.ReadNamespaces(kLibrary);
  }

  std::shared_ptr<Formula> Create(const std::string& call) {
    std::shared_ptr<Formula> formula = library.CreateFormula(call);
    EXPECT_TRUE(formula) << call;
    return formula;
  }
  static void SetColor(Formula& formula, const std::string& output, std::uint32_t color) {
    auto attribute = std::make_shared<VisualAttribute>();
    attribute->color = OptionalColor(color);
    formula.SetVisualAttribute(output, attribute);
  }
  // An output without a style gives kNoColor, so a missing style shows up as a failed comparison
  // and not as a null dereference.
  static std::uint32_t ColorOf(const Formula& formula, const std::string& output) {
    const auto attribute = formula.GetVisualAttribute(output);
    return attribute ? attribute->color.argb : kNoColor;
  }
  // The name goes in and the value comes out through the same ParameterValue; an undeclared name
  // is reported as a failure.
  static FormulaValue Parameter(const Formula& formula, const std::string& name) {
    ParameterValue value{name, {}};
    EXPECT_TRUE(formula.GetParameter(value)) << name;
    return value.value;
  }
  std::filesystem::path TemplateFile() const {
    return KindFolder("DefaultFmlSetting") / "FormulaSetting.xml";
  }
  // The inode number belongs to the file and not to its path, so it tells whether another file has
  // been put under the same name.
  ino_t TemplateInode() const {
    struct stat info {};
    EXPECT_EQ(::stat(TemplateFile().c_str(), &info), 0);
    return info.st_ino;
  }

  FormulaLibrary library;
};

TEST_F(DefaultFormulaSettingsTest, ASavedMovingAverageGivesItsPeriodAndColourToNewOnes) {
  DefaultFmlSetting setting(library);
  const auto onChart = Create("MA(26)");
  SetColor(*onChart, "MA1", kRed);
  setting.SaveFrom(onChart);

  const auto added = Create("MA(13)");
  setting.ApplyTo(added);
  EXPECT_EQ(Parameter(*added, "N"), Parameter(*onChart, "N"));
  // Comparing with onChart alone would also pass if both had drifted to another value; the literal
  // pins the period to 26.
  EXPECT_EQ(Parameter(*added, "N"), FormulaValue(26));
  EXPECT_EQ(ColorOf(*added, "MA1"), kRed);

  // Defaults are looked up by formula name, so VOLMA(7) finds nothing under "MA" and keeps its 7.
  const auto other = Create("VOLMA(7)");
  setting.ApplyTo(other);
  EXPECT_EQ(Parameter(*other, "M"), Parameter(*Create("VOLMA(7)"), "M")) << "another name";

  // A setting of the next run reads the same from the template.
  DefaultFmlSetting nextRun(library);
  const auto later = Create("MA(13)");
  nextRun.ApplyTo(later);
  EXPECT_EQ(Parameter(*later, "N"), Parameter(*onChart, "N"));
  EXPECT_EQ(ColorOf(*later, "MA1"), kRed);
}

TEST_F(DefaultFormulaSettingsTest, TheDefaultIsACopyThatLaterEditsLeaveAlone) {
  DefaultFmlSetting setting(library);
  const auto onChart = Create("MA(26)");
  SetColor(*onChart, "MA1", kRed);
  setting.SaveFrom(onChart);
  // Edits of the chart's formula afterwards, in place and by a new style.
  onChart->GetVisualAttribute("MA1")->color = OptionalColor(kGreen);
  // The chart's period goes to 40 while the stored copy stays at 26, which the last check reads
  // back through the file.
  onChart->SetParameter({"N", 40});
  const auto added = Create("MA(13)");
  setting.ApplyTo(added);
  added->GetVisualAttribute("MA1")->color = OptionalColor(kGreen);  // edited once added

  // ApplyTo hands over the styles of a fresh detached copy, so turning the added formula green
  // cannot reach the stored red.
  EXPECT_EQ(ColorOf(*setting.GetDefault("MA"), "MA1"), kRed);
  // Saving another indicator writes the saved state of the first, not the edits.
  setting.SaveFrom(Create("VOLMA(7)"));
  DefaultFmlSetting nextRun(library);
  const auto later = Create("MA(13)");
  nextRun.ApplyTo(later);
  EXPECT_EQ(ColorOf(*later, "MA1"), kRed);
  EXPECT_EQ(Parameter(*later, "N"), Parameter(*Create("MA(26)"), "N"));
}

TEST_F(DefaultFormulaSettingsTest, OneEntryPerNameAndRemovingOnlyWhatIsThere) {
  DefaultFmlSetting setting(library);
  // The map has one slot per name: MA(30) replaces MA(26), and each save writes the whole map
  // again, here ending with MA and VOLMA.
  setting.SaveFrom(Create("MA(26)"));
  setting.SaveFrom(Create("MA(30)"));
  setting.SaveFrom(Create("VOLMA(7)"));
  std::string text = qv::testing::ReadWholeFile(TemplateFile());
  // The call text is stored with its price argument filled in, so the search is for "MA(Close,26)"
  // and not "MA(26)".
  EXPECT_EQ(text.find("MA(Close,26)"), std::string::npos) << text;
  EXPECT_NE(text.find("MA(Close,30)"), std::string::npos) << text;

  const ino_t before = TemplateInode();
  // Erasing an unknown name removes nothing, and Remove saves only after a real removal.
  setting.Remove("NOPE");
  EXPECT_EQ(TemplateInode(), before) << "nothing to remove leaves the file untouched";
  setting.Remove("MA");
  text = qv::testing::ReadWholeFile(TemplateFile());
  EXPECT_EQ(text.find("MA(Close,30)"), std::string::npos) << text;
  EXPECT_NE(text.find("VOLMA(7)"), std::string::npos) << text;
  EXPECT_EQ(setting.GetDefault("MA"), nullptr);
}

TEST_F(DefaultFormulaSettingsTest, WithoutTheTemplateEachUseLooksForItAgain) {
  DefaultFmlSetting setting(library);
  const auto first = Create("MA(13)");
  // The loaded flag is set at the end of reading entries, which is not reached without a template.
  // The setting therefore stays unloaded and tries again at the next use.
  setting.ApplyTo(first);
  setting.ApplyTo(nullptr);
  EXPECT_FALSE(setting.IsLoaded());
  EXPECT_EQ(Parameter(*first, "N"), Parameter(*Create("MA(13)"), "N"));

  // The temporary setting writes the file behind the first one's back; the first is still
  // unloaded, so its next ApplyTo reads the 26.
  DefaultFmlSetting(library).SaveFrom(Create("MA(26)"));  // another window saves
  const auto second = Create("MA(13)");
  setting.ApplyTo(second);
  EXPECT_TRUE(setting.IsLoaded());
  EXPECT_EQ(Parameter(*second, "N"), Parameter(*Create("MA(26)"), "N"));
}

TEST_F(DefaultFormulaSettingsTest, LoadingSkipsFormulasTheLibraryCannotMakeAndTheLaterEntryWins) {
  SerializableUIAdapter writer([](kit::PropExchange& px) {
    // "GONE(3)", the empty text and "MA(" yield no formula and are skipped. MA(26) and MA(31)
    // share the name "MA", so the later one overwrites the earlier and 31 is applied.
    const char* calls[] = {"GONE(3)", "MA(26)", "", "MA(", "MA(31)", "VOLMA(7)"};
    kit::PropEnumerator entries = px.GetEnumerator("Formula");
    entries.Begin(std::size(calls));
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      std::string call = calls[i];
      // Just the call text is written, without parameters or styles, so the period can come from
      // nowhere else.
      entries.Item(i)->Exchange("Name", call);
    }
  });
  ASSERT_TRUE(exchange_kind_template("DefaultFmlSetting", "FormulaSetting", writer, false));
  std::vector<std::string> warnings;
  library.SetWarningSink([&](const std::string& text) { warnings.push_back(text); });

  DefaultFmlSetting setting(library);
  const auto added = Create("MA(13)");
  setting.ApplyTo(added);
  EXPECT_TRUE(setting.IsLoaded());
  EXPECT_EQ(Parameter(*added, "N"), Parameter(*Create("MA(31)"), "N"));
  ASSERT_NE(setting.GetDefault("VOLMA"), nullptr);
  EXPECT_EQ(setting.GetDefault("GONE"), nullptr);
  // The message is streamed only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(warnings.empty()) << "stale defaults are dropped quietly: " << warnings.front();
}

}  // namespace
