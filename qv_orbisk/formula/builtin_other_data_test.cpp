// The built-ins that read beyond the current bars: instrument texts, other
// data cycles, other formulas and instruments, and the fundamentals.

#include "qv_orbisk/formula/builtin_other_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/other_data_access.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Values = std::vector<double>;
using Args = std::deque<FormulaValue>;

// Bar times count in days, so a minute is 1/1440 of one and 45000 + 600 * kMinute is ten o'clock
// on day 45000.
constexpr double kMinute = 1.0 / 1440;
const DataCycle kFiveMinutes{MINUTE, 5};
const DataCycle kOneDay{DAY, 1};

// Stands in for the chart data: other codes from a table of providers, and
// fundamental loads counted (a provider with daily bars gets its rows).
class FakeAccess : public OtherDataAccess {
 public:
  // Each code is noted before it is looked up, so a test can also prove that no other instrument
  // was asked for. A code outside the table gives nullptr, which FML turns into its "cannot reach
  // the data of" error.
  std::shared_ptr<DataProvider> ProviderOf(const std::shared_ptr<DataProvider>&,
                                           const std::string& code) override {
    asked.push_back(code);
    const auto it = others.find(code);
    return it == others.end() ? nullptr : it->second;
  }
  // The call counts even when there are no daily times, but then nothing is stored, which lets a
  // test tell repeated asking from a load that is kept. Otherwise field id gets 10 + id on every
  // bar of the provider, so a mixed-up field shows in its value: id 1 reads 11.
  void LoadFundamentals(const std::vector<double>& dailyTimes,
                        const std::shared_ptr<DataProvider>& provider) override {
    ++loads;
    if (dailyTimes.empty()) return;
    auto* fixed = dynamic_cast<FixedBarProvider*>(provider.get());
    for (int id = 0; id <= DataProvider::kSharesOutstanding; ++id) {
      fixed->fundamentals[id] = Values(fixed->fields[DataProvider::kBarTime].size(), 10.0 + id);
    }
  }

  std::map<std::string, std::shared_ptr<DataProvider>> others;
  std::vector<std::string> asked;
  int loads = 0;
};

class OtherDataTest : public ::testing::Test {
 protected:
  // The access object is global to the built-ins, so it is installed before each test and removed
  // after it; otherwise a later test would still reach this fixture's fake.
  void SetUp() override { set_other_data_access(access); }
  void TearDown() override { set_other_data_access(nullptr); }

  static std::shared_ptr<FixedBarProvider> Provider(const Values& closes, const std::string& code,
                                                    const std::string& name) {
    auto p = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(closes));
    p->texts[DataProvider::kCode] = code;
    p->texts[DataProvider::kName] = name;
    return p;
  }

  // Goes through resolve_function as a script would, so the registration of the name is tested
  // along with the built-in. The arguments come by value because the built-ins take the deque by
  // non-const reference.
  FormulaValue Call(const std::string& name, Args arguments,
                    std::shared_ptr<DataProvider> on = nullptr) {
    FormulaValue result;
    resolve_function(result, on ? on : provider, name, arguments);
    return result;
  }
  Values SeriesOf(const FormulaValue& v) {
    EXPECT_EQ(value_kind(v), kSeriesKind);
    // The expectation above does not end the test, and std::get throws on the wrong alternative,
    // so another kind of value becomes an empty list here and the caller's comparison fails
    // normally.
    const FormulaDataPtr s = value_kind(v) == kSeriesKind ? std::get<FormulaDataPtr>(v) : nullptr;
    return s ? s->values.Read() : Values{};
  }
  // Returns the message of the raised error, or the marker "no failure", so that one comparison
  // checks both that the call raised and what it said.
  std::string Failure(const std::string& name, Args arguments) {
    try {
      Call(name, std::move(arguments));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
  std::shared_ptr<FixedBarProvider> provider = Provider({10, 11, 12, 13}, "D05.SI", "Bank");
};

TEST_F(OtherDataTest, MarketIndexFollowsTheCodesSuffixCaseSensitively) {
  // STI.SI is the answer for whatever matches no suffix: the lower-case ".hk", the empty code and
  // "HK" without its dot. Several suffixes share an index, as NY, NQ and NM do.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"D05.SI", "STI.SI"},  {"1155.MY", "0200I.MY"},   {"X.MD", "0200I.MY"},
      {"0005.HK", "HSI.HK"}, {"PTT.BK", "SET.BK"},      {"BBCA.JK", "COMPOSITE.JK"},
      {"BHP.AX", "XJO.AX"},  {"IBM.NY", "SPX.NM"},      {"AAPL.NQ", "SPX.NM"},
      {"X.NM", "SPX.NM"},    {"0005.hk", "STI.SI"},     {"", "STI.SI"},
      {"HK", "STI.SI"},
  };
  for (const auto& [code, index] : cases) {
    provider->texts[DataProvider::kCode] = code;
    EXPECT_EQ(Call("MKTINDEX", {}), FormulaValue(index)) << code;
  }
}

TEST_F(OtherDataTest, TextsComeFromTheProviderOrTheSeriesInstrument) {
  for (const char* name : {"STKLABEL", "CODE", "symbol"}) {
    EXPECT_EQ(Call(name, {}), FormulaValue(std::string("D05.SI"))) << name;
  }
  EXPECT_EQ(Call("STOCKNAME", {}), FormulaValue(std::string("Bank")));
  // A series without a source provider belongs to the current instrument. The argument holds the
  // same shared object, so setting sourceProvider below changes the answer of the next call.
  auto series = std::make_shared<FormulaData>(Values{1, 2});
  EXPECT_EQ(Call("STKNAME", {series}), FormulaValue(std::string("Bank")));
  series->sourceProvider = Provider({1}, "O39.SI", "Other bank");
  EXPECT_EQ(Call("STKNAME", {series}), FormulaValue(std::string("Other bank")));
  // A number is accepted as the argument and ignored, because only a series can name another
  // instrument.
  EXPECT_EQ(Call("STOCKNAME", {5}), FormulaValue(std::string("Bank")));
}

TEST_F(OtherDataTest, CycleTextsReadLikeTheSavedCycles) {
  struct Case {
    std::string text;
    DataCycle cycle;
  };
  // The count must come first and touch its unit. "5MIN" has an unknown unit and keeps its 5 as
  // days, while "5 MINUTE", "MINUTE5" and "12" are no cycles at all and fall back to one day,
  // losing the number. Leading blanks and letter case do not matter.
  const std::vector<Case> cases = {
      {"5MINUTE", {MINUTE, 5}}, {"1day", {DAY, 1}},    {"WEEK", {WEEK, 1}},
      {"5FOO", {DAY, 5}},       {"5MIN", {DAY, 5}},    {"-1DAY", {DAY, 1}},
      {"0DAY", {DAY, 1}},       {"  3week", {WEEK, 3}}, {"5 MINUTE", {DAY, 1}},
      {"MINUTE5", {DAY, 1}},    {"", {DAY, 1}},        {"12", {DAY, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_data_cycle(c.text), c.cycle) << "'" << c.text << "'";
  }
  // A negative count loses the unit too: MINUTE with -5 gives one day, whereas HOUR with 0 keeps
  // its unit and only has the count raised to 1.
  EXPECT_EQ(data_cycle_of("MINUTE", -5), (DataCycle{DAY, 1}));
  EXPECT_EQ(data_cycle_of("HOUR", 0), (DataCycle{HOUR, 1}));
}

// A five-minute chart over two days, with the daily and weekly bars.
class OtherCycleTest : public OtherDataTest {
 protected:
  void SetUp() override {
    // The base step installs the fake access; an override that left it out would run without one.
    OtherDataTest::SetUp();
    // 9.0 / 24 is nine in the morning, so the chart has bars at 9:00 and 9:05 on day 45000 and at
    // 9:00, 9:05 and 9:10 on day 45001. The daily bars carry the whole day numbers, so matching
    // has to go by period and not by equal times.
    const double day1 = 45000 + 9.0 / 24;
    const double day2 = 45001 + 9.0 / 24;
    provider->cycle = kFiveMinutes;
    provider->fields[DataProvider::kBarTime] = {day1, day1 + 5 * kMinute, day2, day2 + 5 * kMinute,
                                                day2 + 10 * kMinute};
    provider->fields[DataProvider::kClose] = {1, 2, 3, 4, 5};
    provider->cycles[kOneDay] = {{DataProvider::kBarTime, {45000, 45001}},
                                 {DataProvider::kHigh, {20, 30}},
                                 {DataProvider::kClose, {15, 25}}};
    provider->cycles[{WEEK, 1}] = {{DataProvider::kBarTime, {44996}},
                                   {DataProvider::kClose, {99}}};
    // Five-day bars hold nothing but a high of 77, so reading that value proves that both the
    // count 5 and the unit DAY were used.
    provider->cycles[{DAY, 5}] = {{DataProvider::kHigh, {77}}};
  }
};

TEST_F(OtherCycleTest, GetDataReadsTheNamedCycle) {
  EXPECT_EQ(SeriesOf(Call("GETDATA", {std::string("DAY"), 1, std::string("high")})),
            (Values{20, 30}));
  // An int field converts to the empty text: the close.
  EXPECT_EQ(SeriesOf(Call("GETDATA", {std::string("WEEK"), 1, 4})), (Values{99}));
  // A unit word that only abbreviates one keeps the count and takes days.
  EXPECT_EQ(SeriesOf(Call("GETDATA", {std::string("MIN"), 5, std::string("HIGH")})),
            (Values{77}));
  // A count of 0 is one.
  EXPECT_EQ(SeriesOf(Call("GETDATA", {std::string("DAY"), 0, std::string("CLOSE")})),
            (Values{15, 25}));
  // With the field alone, the bars are the chart's own five-minute ones.
  EXPECT_EQ(SeriesOf(Call("GETDATA", {std::string("close")})), (Values{1, 2, 3, 4, 5}));
}

TEST_F(OtherCycleTest, MergeDataSpreadsACoarserCycleOverItsBars) {
  // The series carries no times of its own: 20 and 30 pair by index with the daily bar times 45000
  // and 45001. The first two chart bars fall on the first day and the other three on the second.
  const FormulaDataPtr daily = std::make_shared<FormulaData>(Values{20, 30});
  EXPECT_TRUE(same_values(SeriesOf(Call("MERGEDATA", {std::string("DAY"), 1, daily})),
                          Values{20, 20, 30, 30, 30}));
  // Through a script, the daily highs onto the five-minute bars.
  const FormulaOutputs out =
      compile_script("X : MERGEDATA('DAY', 1, GETDATA('DAY', 1, 'HIGH'));", {})
          ->Calculate(provider);
  EXPECT_TRUE(same_values(out.back()->values.Read(), Values{20, 20, 30, 30, 30}));
  // The chart's latest day has no daily bar yet: its bars stay empty
  // rather than taking the day before.
  provider->cycles[kOneDay][DataProvider::kBarTime] = {45000};
  EXPECT_TRUE(same_values(SeriesOf(Call("MERGEDATA", {std::string("DAY"), 1, daily})),
                          Values{20, 20, kNaN, kNaN, kNaN}));
}

TEST_F(OtherCycleTest, MergeDataFoldsAFinerCycleIntoItsLatestValue) {
  // A daily chart of three days; one-minute values on the first and third.
  provider->cycle = kOneDay;
  provider->fields[DataProvider::kBarTime] = {45000, 45001, 45002};
  provider->cycles[{MINUTE, 1}] = {
      {DataProvider::kBarTime,
       {45000 + 600 * kMinute, 45000 + 601 * kMinute, 45000 + 602 * kMinute,
        45002 + 600 * kMinute, 45002 + 601 * kMinute}}};
  // The first day holds 1, 2 and a missing value, so its latest valid one is 2. Day 45001 has no
  // minute bars and stays NaN, and the third day ends on 5.
  const auto minutes = std::make_shared<FormulaData>(Values{1, 2, kNaN, 4, 5});
  EXPECT_TRUE(same_values(SeriesOf(Call("MERGEDATA", {std::string("MINUTE"), 1, minutes})),
                          Values{2, kNaN, 5}));
  // A chart without bars gives an empty series and not an error.
  provider->fields[DataProvider::kBarTime].clear();
  EXPECT_TRUE(SeriesOf(Call("MERGEDATA", {std::string("MINUTE"), 1, minutes})).empty());
}

TEST_F(OtherDataTest, FmlRunsAScriptOnTheCurrentBars) {
  EXPECT_EQ(SeriesOf(Call("FML", {std::string("X : C * 2;")})), (Values{20, 22, 24, 26}));
  // The same code in another letter case is the current instrument.
  const FormulaValue same = Call("FML", {std::string("d05.si"), std::string("A : C; B : C + 1;")});
  // Of the two outputs the first one, A, is returned when none is named; B would start at 11.
  EXPECT_EQ(SeriesOf(same), (Values{10, 11, 12, 13}));
  // A result of the current instrument carries no source provider, and the empty list below shows
  // that the access was not consulted for it.
  EXPECT_EQ(std::get<FormulaDataPtr>(same)->sourceProvider, nullptr);
  EXPECT_TRUE(access->asked.empty());
}

TEST_F(OtherDataTest, FmlRaisesWhereItUsedToAnswerOne) {
  EXPECT_NE(Failure("FML", {std::string("X : C +;")}), "no failure");
  // An assignment with := makes no output. Searching with rfind from position 0 can match only at
  // the start, so this tests the prefix and leaves the rest of the message open.
  EXPECT_EQ(Failure("FML", {std::string("A := C;")}).rfind("no output in ", 0), 0u);
  EXPECT_EQ(Failure("FML", {std::string("D05.SI"), std::string("NOSUCH"), std::string("")}),
            "Cannot find function NOSUCH");
  EXPECT_EQ(Failure("FML", {std::string("D05.SI"), std::string("1BAD"), std::string("")}),
            "Cannot read the indicator call \"1BAD\"");
}

TEST_F(OtherDataTest, FmlPicksALibraryFormulasOutput) {
  // The library is a single shared instance and this test does not take PAIRTEST out again, so
  // other tests in the same run should not reuse that name.
  FormulaLibrary::instance().ReadNamespaces(R"(<Namespaces><Namespace Name="Test pair" GroupType="0">
    <Program Name="PAIRTEST"><FullName>Pair</FullName><Description>Two lines</Description>
      <Code>Fast : MA(C, N1); Slow : MA(C, N2);</Code>
      <Params>
        <FormulaParam Name="N1" DefaultValue="1" ParamType="integer"/>
        <FormulaParam Name="N2" DefaultValue="2" ParamType="integer"/>
      </Params></Program></Namespace></Namespaces>)");
  const auto run = [&](const std::string& reference, const std::string& parameters) {
    return SeriesOf(Call("FML", {std::string("D05.SI"), reference, parameters}));
  };
  // "1,3" sets N1 and N2 in order, so Slow is a three-bar average: (10 + 11 + 12) / 3 = 11 on the
  // third bar, with the two bars before it missing.
  EXPECT_TRUE(same_values(run("PAIRTEST[SLOW]", "1,3"), Values{kNaN, kNaN, 11, 12}));
  // Output names ignore letter case and a surplus closing bracket is tolerated. Empty parameters
  // keep the defaults, and with N1 at 1 the average is the close itself.
  EXPECT_TRUE(same_values(run("PAIRTEST[fast]]", ""), Values{10, 11, 12, 13}));
  // Without a bracket the first output, Fast, is taken. The single number sets N1 to 2, so bar two
  // is (10 + 11) / 2 = 10.5.
  EXPECT_TRUE(same_values(run("PAIRTEST", "2"), Values{kNaN, 10.5, 11.5, 12.5}));
  EXPECT_EQ(Failure("FML", {std::string("D05.SI"), std::string("PAIRTEST[SLOW"), std::string("")}),
            "missing ']' : PAIRTEST[SLOW");
  // The description is read from the library, so the expected message does not depend on how that
  // text is put together.
  const std::string description =
      FormulaLibrary::instance().CreateFormula("PAIRTEST")->GetDescription();
  EXPECT_EQ(Failure("FML", {std::string("D05.SI"), std::string("PAIRTEST[XYZ]"), std::string("")}),
            "cannot find data named: XYZ in " + description);
}

TEST_F(OtherDataTest, FmlOnAnotherCodeRunsOnItsProvider) {
  access->others["O39.SI"] = Provider({50, 51, 52, 53}, "O39.SI", "Other bank");
  const FormulaValue other = Call("FML", {std::string("O39.SI"), std::string("X : C;")});
  EXPECT_EQ(SeriesOf(other), (Values{50, 51, 52, 53}));
  // The result remembers the very provider it was calculated on, and this is what lets STOCKNAME
  // name the other instrument in the next check.
  EXPECT_EQ(std::get<FormulaDataPtr>(other)->sourceProvider, access->others["O39.SI"]);
  EXPECT_EQ(Call("STOCKNAME", {other}), FormulaValue(std::string("Other bank")));
  EXPECT_EQ(Failure("FML", {std::string("Z74.SI"), std::string("X : C;")}),
            "cannot reach the data of Z74.SI");
  // With no access installed the error is the same as for an unknown code, even for a code that
  // was reachable just before.
  set_other_data_access(nullptr);
  EXPECT_EQ(Failure("FML", {std::string("O39.SI"), std::string("X : C;")}),
            "cannot reach the data of O39.SI");
}

TEST_F(OtherDataTest, FundamentalsLoadOnceAProviderHoldsThem) {
  provider->cycles[kOneDay] = {{DataProvider::kBarTime, {1, 2, 3, 4}}};
  const auto script = compile_script("S : SHARES; N : NAV; E : EARNINGS;", {});
  // Three fundamentals in one script cost one load, because the first fills every field of the
  // provider. Values(4, 15) with round brackets is four copies of 15, not the two numbers.
  const FormulaOutputs first = script->Calculate(provider);
  EXPECT_EQ(access->loads, 1);
  EXPECT_EQ(first[0]->values.Read(), Values(4, 15));
  EXPECT_EQ(first[1]->values.Read(), Values(4, 11));
  EXPECT_EQ(first[2]->values.Read(), Values(4, 10));
  // A second run finds the fields already on the provider, so the count of loads stays at 1.
  script->Calculate(provider);
  EXPECT_EQ(access->loads, 1);
  const std::vector<std::pair<std::string, double>> each = {
      {"EARNINGS", 10}, {"NAV", 11}, {"NTA", 12}, {"CASHFLOW", 13}, {"DIVIDEND", 14}, {"SHARES", 15}};
  for (const auto& [name, value] : each) {
    EXPECT_EQ(SeriesOf(Call(name, {})), Values(4, value)) << name;
  }
}

TEST_F(OtherDataTest, FundamentalsWithoutDailyBarsAreAskedForEachTime) {
  provider->cycle = kFiveMinutes;  // and no daily bars
  // The fake stores nothing without daily times, so the second call finds the field still missing
  // and asks again.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(SeriesOf(Call("EARNINGS", {})).empty());
    EXPECT_EQ(access->loads, i);
  }
  // Unlike FML, a fundamental without any access gives an empty series and raises nothing.
  set_other_data_access(nullptr);
  EXPECT_TRUE(SeriesOf(Call("DIVIDEND", {})).empty());
}

}  // namespace
