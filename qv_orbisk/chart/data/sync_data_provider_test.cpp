/*
 * Checks the provider that lines a secondary's series up with the main bars, through both real
 * daily providers and a fixed one holding raw times. The cases cover missing and nearly equal
 * times, a main cycle that differs from the secondary's, and the provider's life from attaching to
 * release. Expected series are compared as text, because NaN is not equal to itself.
 */
#include "qv_orbisk/chart/data/sync_data_provider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/data/data_source.h"

namespace {

// All four prices of a bar take the close, so closes needs at least as many entries as times.
// Without times no bars are added at all.
std::shared_ptr<CommonDataProvider> daily(const std::vector<double>& times,
                                          const std::vector<double>& closes,
                                          std::shared_ptr<DataSource> source = nullptr) {
  auto p = make_common_data_provider(std::move(source), "X");
  std::vector<BarRecord> bars;
  for (std::size_t i = 0; i < times.size(); ++i) {
    BarRecord r;
    r.time = times[i];
    r.open = r.high = r.low = r.close = closes[i];
    r.volume = 1;
    r.short_sell_volume = 0;
    bars.push_back(r);
  }
  if (!bars.empty()) p->AddBaseBars({DAY, 1}, bars);
  return p;
}

// NaN compares as the text "nan".
std::vector<std::string> texts(const std::vector<double>& v) {
  std::vector<std::string> out;
  for (double x : v) out.push_back(std::isnan(x) ? "nan" : std::to_string(x));
  return out;
}

struct SyncCase {
  const char* name;
  std::vector<double> mainTimes;
  std::vector<double> secondaryTimes;
  int field;
  std::vector<std::string> expected;
};

TEST(SyncDataProviderTest, AlignsTheSecondaryToTheMainBars) {
  const std::vector<SyncCase> cases = {
      {"shifted axes", {40001, 40002, 40003}, {40002, 40003, 40004}, DataProvider::kClose,
       {"nan", "20.000000", "30.000000"}},
      {"an empty main axis", {}, {40002}, DataProvider::kClose, {}},
      {"the adjusted close is no bar series", {40002, 40003}, {40002, 40003},
       DataProvider::kAdjustedClose, {"nan", "nan"}},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> closes;
    // The close follows from the date: 40002 gives 20, 40003 gives 30 and 40004 gives 40. In the
    // first case main bar 40001 comes before the secondary's first bar and gets NaN, and the 40
    // has no main bar to land on.
    for (double t : c.secondaryTimes) closes.push_back((t - 40000) * 10);
    // The main provider's closes are just its times again; GetSeries takes nothing but bar times
    // and the cycle from it.
    auto sync = make_sync_data_provider(daily(c.secondaryTimes, closes),
                                        daily(c.mainTimes, c.mainTimes));
    EXPECT_EQ(texts(sync->GetSeries(c.field)), c.expected);
  }
}

// Bar times differing by less than 1e-7 days are one bar. A fixed provider
// holds the raw times, since the common provider stamps period starts.
class TimesOnly : public DataProvider {
 public:
  explicit TimesOnly(std::vector<double> t) : times(std::move(t)) {}
  std::vector<double> GetSeries(int id) override {
    if (id == kBarTime) return times;
    // A constant value, so a 5 in the result means a matched bar.
    if (id == kClose) return std::vector<double>(times.size(), 5);
    return {};
  }
  // The cycle is ignored, which keeps the raw times the same whatever cycle the main provider
  // reports.
  std::vector<double> GetSeriesForCycle(const DataCycle&, int id) override { return GetSeries(id); }
  std::string GetText(int) override { return {}; }
  void SetDataCycle(const DataCycle& c) override { cycle = c; }
  DataCycle GetDataCycle() override { return cycle; }
  std::vector<double> times;
  DataCycle cycle;
};

TEST(SyncDataProviderTest, MatchesTimesWithinATenthOfAMillionthOfADay) {
  auto main = std::make_shared<TimesOnly>(std::vector<double>{1, 2});
  // The first pair differs by 0.5e-7, under the tolerance, and matches. The second differs by
  // 2e-7, so the secondary's bar counts as later than main bar 2 and the result is NaN.
  auto secondary = std::make_shared<TimesOnly>(std::vector<double>{1 + 0.5e-7, 2 + 2e-7});
  main->cycle = {MINUTE, 5};
  auto sync = make_sync_data_provider(secondary, main);
  EXPECT_EQ(texts(sync->GetSeries(DataProvider::kClose)),
            (std::vector<std::string>{"5.000000", "nan"}));
}

// The secondary is the data source's one provider of its code, shared with
// the charts that show it: reading it in a weekly chart's cycle leaves its
// own (daily) cycle alone.
TEST(SyncDataProviderTest, ReadsTheMainCycleWithoutSwitchingTheSharedSecondary) {
  // Mon 2 Jan 2023 .. Fri 13 Jan 2023 (days since 30 Dec 1899), closes 1..10.
  std::vector<double> days;
  std::vector<double> closes;
  for (double d = 44928; d < 44942; ++d) {
    // 44928 leaves remainder 2, a Monday. Remainders 0 and 1 are skipped, so the fourteen days
    // yield ten bars.
    const int weekday = static_cast<int>(d) % 7;  // 0 is Saturday
    if (weekday == 0 || weekday == 1) continue;
    days.push_back(d);
    closes.push_back(static_cast<double>(closes.size() + 1));
  }
  auto secondary = daily(days, closes);
  auto main = daily(days, closes);
  // Two weekly bars result, closing with their Fridays: the fifth close, 5, and the tenth, 10.
  main->SetDataCycle({WEEK, 1});
  auto sync = make_sync_data_provider(secondary, main);
  EXPECT_EQ(texts(sync->GetSeries(DataProvider::kClose)),
            (std::vector<std::string>{"5.000000", "10.000000"}));
  EXPECT_EQ(secondary->GetDataCycle(), (DataCycle{DAY, 1}));
  EXPECT_EQ(secondary->GetSeries(DataProvider::kClose).size(), days.size());
}

class RecordingSource : public DataSource {
 public:
  std::shared_ptr<DataProvider> GetDataProvider(const std::string&, const DataCycle&, int,
                                                bool) override {
    return nullptr;
  }
  void ReleaseDataProvider(const std::shared_ptr<DataProvider>& p, bool drop) override {
    // Kept as a bare address for comparison, with no share in ownership.
    released = p.get();
    dropped = drop;
  }
  DataProvider* released = nullptr;
  bool dropped = false;
};

struct Counter : DataProviderListener {
  void OnDataChanged() override { ++calls; }
  int calls = 0;
};

TEST(SyncDataProviderTest, RelaysChangesAndGivesTheSecondaryBack) {
  auto source = std::make_shared<RecordingSource>();
  auto secondary = daily({40001}, {1}, source);
  // Declared outside the block so that it outlives the provider it is attached to.
  Counter pane;
  {
    auto sync = make_sync_data_provider(secondary, daily({40001}, {1}));
    sync->attach(&pane);
    // Even an empty list of bars counts as one change. It reaches the pane through the attachment
    // made by the factory and the provider's OnDataChanged.
    secondary->AddBaseBars({DAY, 1}, {});
    EXPECT_EQ(pane.calls, 1);
    EXPECT_EQ(sync->GetText(DataProvider::kCode), "X");
    EXPECT_FALSE(sync->IsFundamentalDataEmpty());
  }
  // The block's end destroyed the last pointer to the synchronised provider, so its destructor has
  // already run here.
  EXPECT_EQ(source->released, secondary.get());
  EXPECT_TRUE(source->dropped);
  EXPECT_TRUE(secondary->empty());  // no longer listened to
}

}  // namespace
