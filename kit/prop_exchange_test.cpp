/*
 * Tests how stored values become fields: first ParsePropValue alone, on whole and damaged texts,
 * then loading through a MemoryPropExchange whose node was filled directly with values that may
 * not fit. The defaults differ from the fields' starting values, so a default that was not applied
 * shows up as a failure.
 */
#include "kit/prop_exchange.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "kit/memory_prop_exchange.h"

namespace {

TEST(PropExchangeValues, TextFormsParseOnlyWhenWhole) {
  struct Case {
    const char* text;
    kit::PropKind kind;
    std::optional<kit::PropValue> expected;
  };
  const std::vector<Case> cases = {
      {"-12", kit::PropKind::Integer, kit::PropValue(-12LL)},
      {"12x", kit::PropKind::Integer, std::nullopt},
      {"99999999999999999999", kit::PropKind::Integer, std::nullopt},
      {"", kit::PropKind::Integer, std::nullopt},
      {"0.25", kit::PropKind::Double, kit::PropValue(0.25)},
      {"inf", kit::PropKind::Double, std::nullopt},
      {"1", kit::PropKind::Boolean, kit::PropValue(true)},
      {"false", kit::PropKind::Boolean, kit::PropValue(false)},
      {"yes", kit::PropKind::Boolean, std::nullopt},
      {"00ff", kit::PropKind::Binary, kit::PropValue(std::vector<std::uint8_t>{0, 0xFF})},
      {"0f0", kit::PropKind::Binary, std::nullopt},
      {"zz", kit::PropKind::Binary, std::nullopt},
  };
  // Equality covers the variant's alternative as well as its content, so the right number in the
  // wrong kind fails.
  for (const auto& c : cases) EXPECT_EQ(kit::ParsePropValue(c.text, c.kind), c.expected) << c.text;
}

TEST(PropExchangeValues, NumbersOutsideTheFieldReadAsTheDefault) {
  auto node = std::make_shared<kit::PropNode>();
  // This is 1099511627776, beyond a 32-bit int.
  node->values["Wide"] = 1LL << 40;
  node->values["Text"] = std::string("17");
  kit::MemoryPropExchange px(node, true);
  int narrow = 0;
  px.Exchange("Wide", narrow, 5);
  EXPECT_EQ(narrow, 5);
  // A value stored as text converts when it holds a number of the field's kind.
  px.Exchange("Text", narrow, 5);
  EXPECT_EQ(narrow, 17);
  // Begin was not called, so the count is still 0 and even the first index is out of range.
  EXPECT_THROW(px.GetEnumerator("None").Item(0), std::out_of_range);
}

TEST(PropExchangeValues, AColourOutsideThe32BitRangeLoadsAsTheDefault) {
  auto tree = std::make_shared<kit::PropNode>();
  // This needs 33 bits. Cut to 32 it would read 0xFFFFFFFF, which differs from the default, so a
  // plain narrowing would be noticed.
  tree->values["Color"] = kit::PropValue(0x1FFFFFFFFLL);
  kit::MemoryPropExchange px(tree, /*loading=*/true);
  std::uint32_t color = 0;
  px.Exchange("Color", color, 0xFF000000u);
  EXPECT_EQ(color, 0xFF000000u);
}

// A width read from a damaged or hand-edited profile must be a finite float;
// anything else keeps the default instead of reaching the chart.
TEST(PropExchangeValues, AWidthThatIsNoFiniteFloatLoadsAsTheDefault) {
  struct Case {
    double stored;
    float expected;
  };
  const std::vector<Case> cases = {
      {2.5, 2.5f},
      {1e300, 1.0f},
      {-1e300, 1.0f},
      {std::numeric_limits<double>::infinity(), 1.0f},
      {std::numeric_limits<double>::quiet_NaN(), 1.0f},
  };
  for (const Case& c : cases) {
    auto tree = std::make_shared<kit::PropNode>();
    // Held as a double, the kind the float overload asks for, so no text parsing filters it: the
    // infinity and the NaN reach that overload's own range check.
    tree->values["Width"] = kit::PropValue(c.stored);
    kit::MemoryPropExchange px(tree, /*loading=*/true);
    float width = 0;
    px.Exchange("Width", width, 1.0f);
    EXPECT_EQ(width, c.expected) << c.stored;
  }
}

}  // namespace
