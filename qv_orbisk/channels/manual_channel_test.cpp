#include "qv_orbisk/channels/manual_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "peers/data_server/instrument_lists.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"

namespace qv::channels {
namespace {

// The instrument cache loaded from the stand-in's generated SI list.
class ManualChannelTest : public data_module::testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    // The list of five SI instruments must be on the server before go_live, which loads the cache.
    peers::add_instrument_lists(*server_, {{"SI", 5, 0}});
    go_live({.data_privileges = data_module::testing::data_bits({0, 16}),
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1)},
             .load_instruments = true,
             .online = false});
  }

  std::string si(std::size_t n) const { return peers::generated_instrument_code("SI", n); }
};

TEST_F(ManualChannelTest, UnknownCodesAreLeftOutAndACaptionInOtherCaseIsReused) {
  const data_module::InstrumentEngine& cache = mediator_.instrument_engine();
  ChannelObject folder("CATEGORY.ALL", "Categories");
  bool created = false;
  // Four codes go in and two remain: the invented one and the one in lower case are both dropped.
  auto first = find_or_add_manual_channel(folder, "SECTOR_1", "Banks",
                                          {si(1), "NOPE.SI", si(2), "si0001.si"}, cache, "desc",
                                          "tags", created);
  ASSERT_TRUE(first);
  EXPECT_TRUE(created);
  EXPECT_EQ(first->contents(), (CodeList{si(1), si(2)}));
  EXPECT_EQ(first->get_kind(), kInstrumentListKind);
  EXPECT_EQ(first->description(), "desc");
  EXPECT_EQ(first->extra_text(), "tags");
  ASSERT_EQ(folder.size(), 1u);

  // Another letter case finds the same child; its new list is taken as given.
  created = false;
  // The new code SECTOR_2 plays no part in the search; the caption alone decides, and the uncached
  // NOPE.SI now stays.
  auto again = find_or_add_manual_channel(folder, "SECTOR_2", "BANKS", {si(3), "NOPE.SI"}, cache,
                                          "", "", created);
  EXPECT_EQ(again, first);
  EXPECT_FALSE(created);
  EXPECT_EQ(first->contents(), (CodeList{si(3), "NOPE.SI"}));
  EXPECT_EQ(folder.size(), 1u);

  // A plain folder of the same caption is no manual channel.
  folder.push_back(std::make_shared<ChannelObject>("F", "Energy"));
  auto energy = find_or_add_manual_channel(folder, "SECTOR_3", "energy", {}, cache, "", "", created);
  EXPECT_TRUE(created);
  // The three are Banks, the plain Energy folder and the new manual channel, appended last.
  EXPECT_EQ(folder.size(), 3u);
  EXPECT_EQ(folder[2], energy);
}

}  // namespace
}  // namespace qv::channels
