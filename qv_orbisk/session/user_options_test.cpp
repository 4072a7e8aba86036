/*
 * Checks how the options take defaults, survive storing, and react to odd values and failing
 * backends. A table pairs most keys with a default, a different value, a getter and a setter, and
 * the first two tests loop over it. The remaining tests load hand-made values through an in-memory
 * node or a throwing backend, or call the setters directly. Loading and setting are tested apart
 * because they treat the same number differently.
 */
#include "qv_orbisk/session/user_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/profile_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "testing/temp_folder.h"

namespace {

// One stored option: its key, its default as stored, a value other than the
// default, and how to read it from and give it to the options.
struct Option {
  const char* key;
  // The alternative held matters as well as the number: integers and flags use long long,
  // fractions double, and variants holding different alternatives never compare equal.
  kit::PropValue def;
  kit::PropValue other;
  std::function<kit::PropValue(const OptionManagerImpl&)> get;
  std::function<void(OptionManagerImpl&, const kit::PropValue&)> set;
};

// Throws std::bad_variant_access when the value holds another alternative, so a table row of the
// wrong kind fails loudly.
long long I(const kit::PropValue& v) { return std::get<long long>(v); }
double D(const kit::PropValue& v) { return std::get<double>(v); }

// The other value is the negated default, so a flag row needs no extra argument. The getter's bool
// is widened to 0 or 1 to match the stored integer form.
#define FLAG(key, def, getter, setter)                                                    \
  Option {                                                                                \
    key, (long long)(def), (long long)!(def),                                             \
        [](const OptionManagerImpl& o) { return kit::PropValue((long long)o.getter()); }, \
        [](OptionManagerImpl& o, const kit::PropValue& v) { o.setter((int)I(v)); }        \
  }
// Serves int and unsigned options alike: the getter's result is widened to long long, and the
// setter's parameter type narrows it again. The other value must be one the setter keeps, which is
// why the depth levels use 10 and not a number above 20.
#define NUMBER(key, def, other, getter, setter)                                           \
  Option {                                                                                \
    key, (long long)(def), (long long)(other),                                            \
        [](const OptionManagerImpl& o) { return kit::PropValue((long long)o.getter()); }, \
        [](OptionManagerImpl& o, const kit::PropValue& v) { o.setter(I(v)); }             \
  }
// The table's fractions, such as 250.5 and 0.105, would show a value cut to an integer on its way
// through the store.
#define DOUBLE(key, def, other, getter, setter)                                        \
  Option {                                                                             \
    key, double(def), double(other),                                                   \
        [](const OptionManagerImpl& o) { return kit::PropValue(double(o.getter())); }, \
        [](OptionManagerImpl& o, const kit::PropValue& v) { o.setter(D(v)); }          \
  }

// Every stored option but "EnableIndexDynamicChart" (no getter) and
// "ShowSuperTooltip" (no setter).
const std::vector<Option>& Options() {
  // Built on the first call and kept until exit, so the returned reference stays valid for the
  // loops that use it.
  static const std::vector<Option> options = {
      FLAG("CompareModeAsFIFO", 1, IsCompareModeAsFIFO, SetCompareModeAsFIFO),
      NUMBER("PorfolioBarAlgo", 0, 2, GetPorfolioBarAlgo, SetPorfolioBarAlgo),
      FLAG("InsertAsLastEntry", 1, IsInsertAsLastEntry, SetInsertAsLastEntry),
      FLAG("ShowTSSeparately", 1, IsShowTSSeparately, SetShowTSSeparately),
      FLAG("CommissionInUnrealizePL", 1, IsCommissionInUnrealizePL, SetCommissionInUnrealizePL),
      NUMBER("DefaultMarketDepthLevels", 20, 10, GetDefaultMarketDepthLevels,
             SetDefaultMarketDepthLevels),
      FLAG("EnableAppDataFolder", 1, IsEnableAppDataFolder, SetEnableAppDataFolder),
      NUMBER("ChartStudiesOption", 0, 4, GetChartStudiesOption, SetChartStudiesOption),
      NUMBER("MktSummaryIndexOption", 3, 1, GetMktSummaryIndexOption, SetMktSummaryIndexOption),
      FLAG("EnableTSSummaryBar", 1, IsEnableTSSummaryBar, SetEnableTSSummaryBar),
      FLAG("EnableTSStatisticBar", 0, IsEnableTSStatisticBar, SetEnableTSStatisticBar),
      FLAG("EnableTSBkgndCol", 1, IsEnableTSBkgndCol, SetEnableTSBkgndCol),
      FLAG("MergePreTradeTiming", 0, IsMergePreTradeTiming, SetMergePreTradeTiming),
      FLAG("EnableMarriedDealDynamicChart", 0, IsEnableMarriedDealDynamicChart,
           SetEnableMarriedDealDynamicChart),
      FLAG("EnableMarketDepthSummaryBar", 0, IsEnableMarketDepthSummaryBar,
           SetEnableMarketDepthSummaryBar),
      FLAG("EnableMarketDepthStatisticBar", 0, IsEnableMarketDepthStatisticBar,
           SetEnableMarketDepthStatisticBar),
      FLAG("EnableMarketDepthTradeStatisticBar", 0, IsEnableMarketDepthTradeStatisticBar,
           SetEnableMarketDepthTradeStatisticBar),
      FLAG("EnableMarketDepthQueueMovement", 1, IsEnableMarketDepthQueueMovement,
           SetEnableMarketDepthQueueMovement),
      FLAG("EnableMarktDepthCompactMode", 0, IsEnableMarktDepthCompactMode,
           SetEnableMarktDepthCompactMode),
      FLAG("EnableMarktDepthBkgndCol", 1, IsEnableMarktDepthBkgndCol, SetEnableMarktDepthBkgndCol),
      FLAG("EnableTemplateSync", 1, IsEnableTemplateSync, SetEnableTemplateSync),
      FLAG("ShowAllQuotemovement", 0, IsShowAllQuotemovement, SetShowAllQuotemovement),
      DOUBLE("SignificantValue", 500.0, 250.5, GetSignificantValue, SetSignificantValue),
      DOUBLE("SignificantVolume", 1000.0, 12.25, GetSignificantVolume, SetSignificantVolume),
      DOUBLE("SignificantPrice", 0.0, 0.105, GetSignificantPrice, SetSignificantPrice),
      DOUBLE("SignificantMaxPrice", 0.0, 99.5, GetSignificantMaxPrice, SetSignificantMaxPrice),
      FLAG("EnableChartPromptTimer", 1, IsEnableChartPromptTimer, SetEnableChartPromptTimer),
      NUMBER("ChartPromptTimer", 15, 30, GetChartPromptTimer, SetChartPromptTimer),
      FLAG("EnableResetChartView", 0, IsEnableResetChartView, SetEnableResetChartView),
      FLAG("EnableIndicatorHighlight", 1, IsEnableIndicatorHighlight, SetEnableIndicatorHighlight),
      FLAG("EnableSyncCrosshair", 0, IsEnableSyncCrosshair, SetEnableSyncCrosshair),
      FLAG("EnableDelPortfolioConfirm", 1, IsEnableDelPortfolioConfirm,
           SetEnableDelPortfolioConfirm),
      NUMBER("DefaultColourOfDrawingTools", 0xFFFFFF, 0x0000FF, GetDefaultColourOfDrawingTools,
             SetDefaultColourOfDrawingTools),
  };
  return options;
}

// Saves into a new node (false means saving), so a test can look at the raw stored values instead
// of going through the getters. The const_cast is needed because Save shares its option list with
// loading and is therefore not const.
std::shared_ptr<kit::PropNode> Stored(const OptionManagerImpl& options) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, false);
  const_cast<OptionManagerImpl&>(options).Save(px);
  return node;
}

using UserOptionsTest = qv::testing::TempHomeTest;

TEST_F(UserOptionsTest, NothingStoredGivesEveryDefaultAndSavingWritesThem) {
  OptionManagerImpl options;
  // An empty node opened for loading (true) stands for a first start with no settings.
  kit::MemoryPropExchange empty(std::make_shared<kit::PropNode>(), true);
  options.SetChartPromptTimer(99);  // overwritten by the load's default
  options.Load(empty);
  const auto node = Stored(options);
  for (const auto& o : Options()) {
    SCOPED_TRACE(o.key);
    EXPECT_EQ(o.get(options), o.def);
    ASSERT_TRUE(node->values.count(o.key));
    // The stored value is converted to the kind of the expected one before comparing, since
    // equality also needs the same alternative; index 2 is the double.
    EXPECT_EQ(kit::ConvertPropValue(node->values.at(o.key), kit::PropValue(o.def).index() == 2
                                                                ? kit::PropKind::Double
                                                                : kit::PropKind::Integer),
              o.def);
  }
  // The two without a getter or a setter in the table.
  EXPECT_EQ(node->values.at("EnableIndexDynamicChart"), kit::PropValue(0LL));
  // The store holds the integer 1 and not a bool, because flags are exchanged as integers.
  EXPECT_EQ(node->values.at("ShowSuperTooltip"), kit::PropValue(1LL));
  // The two extra entries are the keys left out of the table. A new stored option without a table
  // row makes this count fail, which keeps the table complete.
  EXPECT_EQ(node->values.size(), Options().size() + 2);
  EXPECT_TRUE(options.IsShowSuperTooltip());
  EXPECT_TRUE(options.IsRuntimeFlag());
}

TEST_F(UserOptionsTest, EveryOptionSurvivesTheProfileStore) {
  const auto path = Home() / "settings.ini";
  {
    // This scope ends the first options object and the first store before the file is read back,
    // so nothing can be carried over in memory.
    OptionManagerImpl options;
    // Each value differs from its default, so a key that is lost or misspelt on either side shows
    // up as the default after loading.
    for (const auto& o : Options()) o.set(options, o.other);
    kit::ProfileStore store(path);
    kit::ProfilePropExchange px(store, OptionManagerImpl::kSection, false);
    options.Save(px);
    ASSERT_TRUE(store.Flush());
  }
  // A second store on the same path has to get its values from what the first one flushed.
  kit::ProfileStore store(path);
  kit::ProfilePropExchange px(store, OptionManagerImpl::kSection, true);
  OptionManagerImpl options;
  options.Load(px);
  for (const auto& o : Options()) {
    SCOPED_TRACE(o.key);
    EXPECT_EQ(o.get(options), o.other);
  }
}

TEST(UserOptions, BooleansAreOnOnlyForExactlyOne) {
  struct Case {
    // The same number is used twice: as the stored value that is loaded, and as the argument of
    // the setter.
    long long stored_or_set;
    bool loaded_on;  // after loading it
    bool set_on;     // after giving it to the setter (which keeps the low byte)
  };
  // Loading keeps the whole number, so 257 is not exactly 1 and counts as off; the setter keeps
  // 257 & 0xFF = 1, which is on. 256 becomes 0, while -1 and 0x7FFFFFFF both become 255, so these
  // stay off either way.
  const Case cases[] = {{0, false, false},    {1, true, true},           {2, false, false},
                        {-1, false, false},   {256, false, false},       {257, false, true},
                        {0x101, false, true}, {0x7FFFFFFF, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored_or_set);
    auto node = std::make_shared<kit::PropNode>();
    node->values["EnableTSStatisticBar"] = c.stored_or_set;
    // With a default of on, an off result for 2 proves that the stored number was really taken and
    // not replaced by the default.
    node->values["EnableTSBkgndCol"] = c.stored_or_set;  // default on
    OptionManagerImpl options;
    kit::MemoryPropExchange px(node, true);
    options.Load(px);
    EXPECT_EQ(options.IsEnableTSStatisticBar(), c.loaded_on);
    EXPECT_EQ(options.IsEnableTSBkgndCol(), c.loaded_on);
    // Runs after the checks of the loaded state, because it overwrites the value they look at.
    options.SetEnableTSStatisticBar(static_cast<int>(c.stored_or_set));
    EXPECT_EQ(options.IsEnableTSStatisticBar(), c.set_on);
  }
}

TEST(UserOptions, DepthLevelsAreClampedBySetterOnly) {
  struct Case {
    kit::PropValue stored;
    unsigned loaded;
  };
  // A stored 50 stays 50 because loading writes the member directly and skips the setter's limit
  // of 20. Zero is a valid value and is kept, while text that is not a number falls back to the
  // default like the out-of-range numbers.
  const Case loads[] = {{50LL, 50u},         {20LL, 20u},
                        {0LL, 0u},           {-1LL, 20u},  // no unsigned 32-bit value: the default
                        {4294967296LL, 20u}, {std::string("many"), 20u}};
  for (const auto& c : loads) {
    SCOPED_TRACE(kit::FormatPropValue(c.stored));
    auto node = std::make_shared<kit::PropNode>();
    node->values["DefaultMarketDepthLevels"] = c.stored;
    OptionManagerImpl options;
    kit::MemoryPropExchange px(node, true);
    options.Load(px);
    EXPECT_EQ(options.GetDefaultMarketDepthLevels(), c.loaded);
  }
  OptionManagerImpl options;
  // The first pair names the element type, and the other braces are converted to it. 21 and 20
  // test both sides of the limit.
  for (auto [given, kept] : {std::pair{50u, 20u}, {21u, 20u}, {20u, 20u}, {5u, 5u}, {0u, 0u}}) {
    options.SetDefaultMarketDepthLevels(given);
    EXPECT_EQ(options.GetDefaultMarketDepthLevels(), kept) << given;
  }
}

TEST(UserOptions, IndexChoiceGivesCodeAndName) {
  struct Case {
    int option;
    const char* code;
    const char* name;
  };
  // 3 is "not chosen", and 7 and -1 lie outside the enum; the setter accepts them all and the
  // lookups fall back to STI.
  const Case cases[] = {{0, "STI.SI", "STI"}, {1, "0200I.MY", "KLCI"}, {2, "COMPOSITE.JK", "JCI"},
                        {3, "STI.SI", "STI"}, {7, "STI.SI", "STI"},    {-1, "STI.SI", "STI"}};
  OptionManagerImpl options;
  for (const auto& c : cases) {
    options.SetMktSummaryIndexOption(c.option);
    EXPECT_EQ(options.GetIndexCode(), c.code) << c.option;
    EXPECT_EQ(options.GetIndexName(), c.name) << c.option;
  }
}

// Counts its notifications and can run an extra action inside one, which lets a test change the
// listener list while it is being walked.
struct IndexListener : CMarketIndexListener {
  std::function<void()> on_change;
  int calls = 0;
  void on_market_index_changed() override {
    // Counted before the action runs, so a listener that detaches itself still records that call.
    ++calls;
    if (on_change) on_change();
  }
};

TEST(UserOptions, EveryIndexChangeTellsEveryListenerEvenWhenUnchanged) {
  OptionManagerImpl options;
  IndexListener a, b, c;
  for (auto* l : {&a, &b, &c}) options.attach(l);
  a.on_change = [&] { options.detach(&a); };  // leaves during its own call
  // The first call reaches all three listeners, and a leaves during it without b or c being
  // skipped. The second sets the same index again and still reaches b and c, hence the counts 1, 2
  // and 2.
  options.SetMktSummaryIndexOption(1);
  options.SetMktSummaryIndexOption(1);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);
  EXPECT_EQ(c.calls, 2);
}

TEST(UserOptions, IndexChartQuestionIgnoresTheStoredFlag) {
  OptionManagerImpl options;
  // The flag is switched off explicitly so that the answer cannot come from a stored value of on.
  options.SetEnableIndexDynamicChart(0);
  EXPECT_TRUE(options.IsAlwaysTrue());
}

// A settings backend that fails when one key is read or written.
class FailingExchange : public kit::PropExchange {
 public:
  // Values are the starting content for reading, loading fixes the direction, and bad_key is the
  // one key whose access throws.
  FailingExchange(std::map<std::string, kit::PropValue> values, bool loading, std::string bad_key)
      : kit::PropExchange(loading), values_(std::move(values)), bad_key_(std::move(bad_key)) {}

 protected:
  std::optional<kit::PropValue> ReadValue(std::string_view key, kit::PropKind kind) override {
    if (key == bad_key_) throw std::runtime_error("unreadable settings");
    const auto it = values_.find(std::string(key));
    // No value means the key is missing, which makes the exchange use the option's default; only
    // bad_key_ counts as a failure.
    if (it == values_.end()) return std::nullopt;
    return kit::ConvertPropValue(it->second, kind);
  }
  void WriteValue(std::string_view key, const kit::PropValue& value) override {
    if (key == bad_key_) throw std::runtime_error("disk full");
    values_[std::string(key)] = value;
  }
  // The options are exchanged directly on the object they are given and open no nested section, so
  // a null result is enough here.
  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view, bool) override {
    return nullptr;
  }
  void RemoveSection(std::string_view) override {}

 private:
  std::map<std::string, kit::PropValue> values_;
  std::string bad_key_;
};

TEST(UserOptions, FailedLoadKeepsWhatWasReadAndDefaultsForTheRest) {
  OptionManagerImpl options;
  // The position in ForEachOption decides the outcome, not the order in this map:
  // CompareModeAsFIFO is exchanged first, EnableTSSummaryBar eleventh and ChartPromptTimer later
  // still.
  FailingExchange px({{"CompareModeAsFIFO", 0LL},   // before the failing key
                      {"ChartPromptTimer", 45LL}},  // after it
                     true, "EnableTSSummaryBar");
  EXPECT_NO_THROW(options.Load(px));
  EXPECT_FALSE(options.IsCompareModeAsFIFO());
  // The stored 45 is never reached, so the 15 set by the constructor remains.
  EXPECT_EQ(options.GetChartPromptTimer(), 15);

  // The same backend in the saving direction: Load swallows the exception, but Save has to pass it
  // on so that the caller learns the settings were not fully written.
  FailingExchange out({}, false, "ChartPromptTimer");
  EXPECT_THROW(options.Save(out), std::runtime_error);
}

}  // namespace
