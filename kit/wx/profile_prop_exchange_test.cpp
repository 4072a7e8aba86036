/*
 * Runs the same store-and-load tests against a memory tree and against a settings file. SetUp
 * turns the parameter into a factory, open_, and Store and Load use only that to get an exchange.
 * For the file, each call builds a new store, so loaded values come from what was flushed, not
 * from the earlier object.
 */
#include "kit/wx/profile_prop_exchange.h"

#include <gtest/gtest.h>

#include <functional>

#include "kit/memory_prop_exchange.h"
#include "kit/prop_sample_fixture.h"
#include "kit/wx/profile_store.h"
#include "testing/scoped_locale.h"
#include "testing/temp_folder.h"

namespace {

using kit::testing::PropSample;

class PropExchangeRoundTrip : public qv::testing::TempHomeTest,
                              public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    const std::string kind = GetParam();
    if (kind == "memory") {
      // The lambda holds the shared node, so the tree outlives SetUp and each exchange sees what
      // earlier ones stored.
      auto node = std::make_shared<kit::PropNode>();
      open_ = [node](bool loading) {
        return std::make_unique<kit::MemoryPropExchange>(node, loading);
      };
    } else {
      // The profile store is flushed and read back from its file each time.
      const auto file = Home() / "p.ini";
      open_ = [this, file](bool loading) -> std::unique_ptr<kit::PropExchange> {
        // Storing flushes the previous store before the file is read again. Loading does not, so
        // changes that never reached the file would show up as a failed comparison.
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
    // Null for the memory kind, which has nothing to flush.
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

// The toolkit sets the C library's locale from the environment: numbers kept
// as text must not take its decimal comma.
TEST_P(PropExchangeRoundTrip, NumbersLoadBackUnchangedUnderACommaDecimalLocale) {
  qv::testing::CommaDecimalLocale locale;
  if (locale.Name().empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  PropSample sample = PropSample::Filled();
  // A value with a fraction is needed here: a whole number would have no decimal separator to get
  // wrong.
  sample.ratio = 1.5;
  Store(sample);
  EXPECT_EQ(Load(), sample);
}

// Each test runs once per name; SetUp treats any name but "memory" as the file store.
INSTANTIATE_TEST_SUITE_P(Backends, PropExchangeRoundTrip, ::testing::Values("memory", "profile"));

}  // namespace
