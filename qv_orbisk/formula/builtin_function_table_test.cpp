/*
 * Checks the table at two levels. The fixture tests send calls through resolve_function with a
 * provider of three closes, covering the registered catalogue, the precedence of data names, the
 * error text and a few real bodies. The last test fills a table of its own with numbered stubs, so
 * that overload choice is tested apart from the registered functions.
 */
#include "qv_orbisk/formula/builtin_function_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

// Short codes keep the expected signature lists readable, as in {S, D, I} for series, double, int.
constexpr int I = kIntKind;
constexpr int D = kDoubleKind;
constexpr int T = kTextKind;
constexpr int S = kSeriesKind;

FormulaValue ser(std::vector<double> v) { return std::make_shared<FormulaData>(std::move(v)); }

class BuiltinFunctionTableTest : public ::testing::Test {
 protected:
  std::shared_ptr<FixedBarProvider> provider =
      std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({10, 11, 12}));

  // Takes the arguments by value because resolve_function needs a deque it may modify; a test can
  // then pass a braced list.
  FormulaValue Call(const std::string& name, std::deque<FormulaValue> arguments) {
    FormulaValue result;
    resolve_function(result, provider, name, arguments);
    return result;
  }
  // Returns "called" when nothing is thrown, so a call that resolves by mistake shows up as a text
  // mismatch.
  std::string Failure(const std::string& name, std::deque<FormulaValue> arguments) {
    try {
      Call(name, std::move(arguments));
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "called";
  }
};

TEST_F(BuiltinFunctionTableTest, CatalogueIsComplete) {
  const BuiltinFunctionTable& table = builtin_function_table();
  // The totals change whenever a function or overload is registered or removed, so update them
  // together with the registration.
  EXPECT_EQ(table.NameCount(), 173u);
  EXPECT_EQ(table.OverloadCount(), 206u);
  using Signatures = std::vector<std::vector<int>>;
  EXPECT_EQ(table.Signatures("CROSS"), (Signatures{{S, S, I}, {S, D, I}, {D, S, I}}));
  EXPECT_EQ(table.Signatures("MA"), (Signatures{{I}, {S, I}, {T, I}}));
  EXPECT_EQ(table.Signatures("SLOPE"), (Signatures{{T, I}, {S, I}}));
  EXPECT_EQ(table.Signatures("GETDATA"), (Signatures{{T}, {T, I, T}, {T, I, I}}));
  EXPECT_EQ(table.Signatures("SETNAME"), (Signatures{{T}, {S, T}}));
  EXPECT_EQ(table.Signatures("RECUSIVE_LOOP"),
            (Signatures{{S, S, D}, {S, D, D, S}, {S, I, I, S, I}}));
  EXPECT_EQ(table.Signatures("CSP_HIKKAKE"), (Signatures{{}}));
  EXPECT_EQ(table.Signatures("CSP_DOJI"), (Signatures{{I}}));
  EXPECT_TRUE(table.Signatures("SetName").empty());  // filed upper-cased
}

TEST_F(BuiltinFunctionTableTest, DataNamesWinOverTheTableInAnyCase) {
  for (const char* name : {"close", "Close", "C", "c"}) {
    // The stray argument 5 shows that a data name answers before any overload is considered.
    const FormulaValue result = Call(name, {5});
    ASSERT_EQ(value_kind(result), kSeriesKind) << name;
    EXPECT_EQ(std::get<FormulaDataPtr>(result)->values, (std::vector<double>{10, 11, 12}));
  }
  const FormulaDataPtr volume = std::get<FormulaDataPtr>(Call("VOL", {}));
  EXPECT_EQ(volume->name, "Volume");
  EXPECT_EQ(volume->drawKind, kDrawVolStick);
  // Comparing the whole map also proves that no other text attribute is set; key 0 is the value
  // format and key 1 the axis lower bound.
  EXPECT_EQ(volume->visualAttribute.textAttributes,
            (std::map<int, std::string>{{0, "%.1f"}, {1, "0"}}));
  const FormulaDataPtr close = std::get<FormulaDataPtr>(Call("CLOSE", {}));
  EXPECT_EQ(close->name, "");
  EXPECT_EQ(close->visualAttribute.textAttributes, (std::map<int, std::string>{{0, "%.3f"}}));
  const FormulaDataPtr interest = std::get<FormulaDataPtr>(Call("openinterest", {}));
  EXPECT_TRUE(interest->values.empty());  // the provider holds no such field
  EXPECT_EQ(interest->visualAttribute.textAttributes.at(0), "%.0f");
  EXPECT_EQ(std::get<FormulaDataPtr>(Call("ShortSellVol", {}))->name, "ShortSellVolume");
}

TEST_F(BuiltinFunctionTableTest, UnresolvedCallsNameTheCallAsWritten) {
  EXPECT_EQ(Failure("Foo", {}), "cannot find function named: Foo parameter 0");
  EXPECT_EQ(Failure("foo", {1, 2}), "cannot find function named: foo parameter 2");
  // MA has overloads for one and two parameters only, so a third argument finds no slot.
  EXPECT_EQ(Failure("MA", {ser({1}), 5, 1}), "cannot find function named: MA parameter 3");
  EXPECT_EQ(Failure("GETDATA", {std::string("x"), 1}),
            "cannot find function named: GETDATA parameter 2");
  EXPECT_EQ(Failure("CSP_DOJI", {}), "cannot find function named: CSP_DOJI parameter 0");
  EXPECT_EQ(Failure("CSP_HIGHWAVE", {1}), "cannot find function named: CSP_HIGHWAVE parameter 1");
  // Three CROSS overloads take three arguments, so here the kinds are examined, and the text fits
  // neither S nor D in first place.
  EXPECT_EQ(Failure("CROSS", {std::string("a"), ser({1}), 1}),
            "cannot find function named: CROSS parameter 3");
}

TEST_F(BuiltinFunctionTableTest, RegisteredBodiesAnswerThroughTheTable) {
  EXPECT_EQ(Call("SetTextVisible", {1}), FormulaValue(0));
  EXPECT_EQ(Call("setname", {std::string("x")}), FormulaValue(0));
  EXPECT_EQ(Call("FALSE", {}), FormulaValue(0));
  const auto values = [](const FormulaValue& v) { return std::get<FormulaDataPtr>(v)->values; };
  // The one-argument MA averages the close by itself, so it must equal MA over CLOSE with the same
  // period.
  EXPECT_TRUE(same_values(values(Call("MA", {2})), values(Call("MA", {Call("CLOSE", {}), 2}))));
  // A text first argument fails {S, I} and falls through to {T, I}, which reads the high from the
  // provider.
  EXPECT_TRUE(same_values(values(Call("ma", {std::string("high"), 2})),
                          values(Call("MA", {Call("H", {}), 2}))));
  // The number 50 is above the closes 10, 11 and 12 on every bar, so no bar has a lower one before
  // it and no cross is marked.
  EXPECT_EQ(values(Call("CROSS", {50, Call("C", {}), 1})), (std::vector<double>{0, 0, 0}));
}

TEST(BuiltinOverloadTest, KindsChooseAmongOverloadsOfOneCount) {
  BuiltinFunctionTable table;
  // Each stub returns its own id, which tells the test which overload was picked; ids start at 1
  // because 0 stands for no match.
  auto returns = [](int id) {
    return [id](std::shared_ptr<DataProvider>, std::deque<FormulaValue>&) -> FormulaValue {
      return id;
    };
  };
  table.Register("pick", returns(1), {S, S, I});
  table.Register("pick", returns(2), {S, D, I});
  table.Register("pick", returns(3), {D, S, I});
  table.Register("single", returns(4), {S});
  // Two overloads without parameters both fit an empty call, so only registration order separates
  // them and 5 is expected.
  table.Register("none", returns(5), {});
  table.Register("none", returns(6), {});
  struct Case {
    std::string name;
    std::deque<FormulaValue> arguments;
    int chosen;  // 0: none fits
  };
  // Three series choose 1 because a series passes for the trailing int. Two numbers and an int
  // choose none, since each overload wants a series in first or second place. SINGLE accepts text
  // despite its S code, being alone for its count, and lower-case "pick" is not found because Find
  // does not change case.
  const std::vector<Case> cases = {
      {"PICK", {ser({1}), ser({1}), 1}, 1},
      {"PICK", {ser({1}), 50, 1}, 2},
      {"PICK", {50, ser({1}), 1}, 3},
      {"PICK", {ser({1}), ser({1}), ser({1})}, 1},
      {"PICK", {50, 50, 1}, 0},
      {"PICK", {ser({1}), std::string("t"), 1}, 0},
      {"PICK", {ser({1}), 1}, 0},
      {"SINGLE", {std::string("t")}, 4},
      {"NONE", {}, 5},
      {"pick", {ser({1}), ser({1}), 1}, 0},
  };
  for (const Case& c : cases) {
    const BuiltinFunction* f = table.Find(c.name, c.arguments);
    // The callable takes a modifiable deque while the case is const, so it gets a copy.
    std::deque<FormulaValue> args = c.arguments;
    EXPECT_EQ(f ? std::get<int>((*f)(nullptr, args)) : 0, c.chosen) << c.name;
  }
}

}  // namespace
