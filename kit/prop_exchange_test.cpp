#include "kit/prop_exchange.h"

#include <gtest/gtest.h>

#include <functional>

#include "kit/memory_prop_exchange.h"
#include "kit/profile_prop_exchange.h"
#include "kit/profile_store.h"
#include "kit/prop_sample_fixture.h"
#include "kit/temp_home_fixture.h"

namespace {

using kit::testing::PropSample;

class PropExchangeRoundTrip : public kit::testing::TempHomeTest,
                              public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    const std::string kind = GetParam();
    if (kind == "memory") {
      auto node = std::make_shared<kit::PropNode>();
      open_ = [node](bool loading) {
        return std::make_unique<kit::MemoryPropExchange>(node, loading);
      };
    } else {
      // The profile store is flushed and read back from its file each time.
      const auto file = Home() / "p.ini";
      open_ = [this, file](bool loading) -> std::unique_ptr<kit::PropExchange> {
        if (store_ && !loading) store_->Flush();
        store_ = std::make_unique<kit::ProfileStore>(file);
        return std::make_unique<kit::ProfilePropExchange>(*store_, "Top/Settings", loading);
      };
    }
  }

  void Store(PropSample s) {
    auto px = open_(false);
    s.Exchange(*px);
    px.reset();
    if (store_) {
      ASSERT_TRUE(store_->Flush());
    }
  }

  PropSample Load() {
    PropSample s;
    auto px = open_(true);
    s.Exchange(*px);
    return s;
  }

  std::function<std::unique_ptr<kit::PropExchange>(bool)> open_;
  std::unique_ptr<kit::ProfileStore> store_;
};

TEST_P(PropExchangeRoundTrip, LoadingAnEmptyStoreGivesTheDefaults) {
  EXPECT_EQ(Load(), PropSample::Defaults());
}

TEST_P(PropExchangeRoundTrip, StoredValuesLoadBackUnchanged) {
  Store(PropSample::Filled());
  EXPECT_EQ(Load(), PropSample::Filled());
}

TEST_P(PropExchangeRoundTrip, StoringAShorterListDropsTheOldItems) {
  Store(PropSample::Filled());
  PropSample shorter = PropSample::Filled();
  shorter.items = {9};
  Store(shorter);
  EXPECT_EQ(Load().items, std::vector<int>{9});
}

INSTANTIATE_TEST_SUITE_P(Backends, PropExchangeRoundTrip, ::testing::Values("memory", "profile"));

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
  for (const auto& c : cases) EXPECT_EQ(kit::ParsePropValue(c.text, c.kind), c.expected) << c.text;
}

TEST(PropExchangeValues, NumbersOutsideTheFieldReadAsTheDefault) {
  auto node = std::make_shared<kit::PropNode>();
  node->values["Wide"] = 1LL << 40;
  node->values["Text"] = std::string("17");
  kit::MemoryPropExchange px(node, true);
  int narrow = 0;
  px.Exchange("Wide", narrow, 5);
  EXPECT_EQ(narrow, 5);
  // A value stored as text converts when it holds a number of the field's kind.
  px.Exchange("Text", narrow, 5);
  EXPECT_EQ(narrow, 17);
  EXPECT_THROW(px.GetEnumerator("None").Item(0), std::out_of_range);
}

}  // namespace
