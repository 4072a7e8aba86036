#include "qv_orbisk/formula/kit_property_exchange.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/visual_attribute.h"

namespace {

// The formula's settings reach the program's property exchange: attributes
// of each output, in a list, with the 32-bit colours and float widths intact.
TEST(KitPropertyExchangeTest, FormulaOutputsRoundTripThroughTheSettingsTree) {
  auto formula = make_script_formula(nullptr, {}, "");
  auto a = std::make_shared<VisualAttribute>();
  a->color = OptionalColor(0xFF00FF00);
  a->width = 2.5f;
  a->widthIsDefault = false;
  a->stockStyle = 1;
  auto b = std::make_shared<VisualAttribute>();
  b->visible = false;
  b->colorScriptName = "Trend";
  formula->SetVisualAttribute("A", a);
  formula->SetVisualAttribute("B", b);

  auto tree = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(tree, /*loading=*/false);
    KitPropertyExchange store(px);
    formula->DoPropExchange(store);
  }
  auto loaded = make_script_formula(nullptr, {}, "");
  {
    kit::MemoryPropExchange px(tree, /*loading=*/true);
    KitPropertyExchange load(px);
    loaded->DoPropExchange(load);
  }
  ASSERT_NE(loaded->GetVisualAttribute("A"), nullptr);
  ASSERT_NE(loaded->GetVisualAttribute("B"), nullptr);
  EXPECT_EQ(*loaded->GetVisualAttribute("A"), *a);
  EXPECT_EQ(*loaded->GetVisualAttribute("B"), *b);
}

TEST(KitPropertyExchangeTest, AColourOutsideThe32BitRangeLoadsAsTheDefault) {
  auto tree = std::make_shared<kit::PropNode>();
  tree->values["Color"] = kit::PropValue(0x1FFFFFFFFLL);
  kit::MemoryPropExchange px(tree, /*loading=*/true);
  KitPropertyExchange load(px);
  std::uint32_t color = 0;
  load.ExchangeUInt32("Color", color, 0xFF000000u);
  EXPECT_EQ(color, 0xFF000000u);
}

// A width read from a damaged or hand-edited profile must be a finite float;
// anything else keeps the default instead of reaching the chart.
TEST(KitPropertyExchangeTest, AWidthThatIsNoFiniteFloatLoadsAsTheDefault) {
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
    tree->values["Width"] = kit::PropValue(c.stored);
    kit::MemoryPropExchange px(tree, /*loading=*/true);
    KitPropertyExchange load(px);
    float width = 0;
    load.ExchangeFloat("Width", width, 1.0f);
    EXPECT_EQ(width, c.expected) << c.stored;
  }
}

}  // namespace
