// The quote service without sockets: what a record writes into its item,
// which topics are accepted, and that only changed values are advised.
#include "qv_orbisk/dde/qv_dde_server.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/scoped_time_zone.h"

namespace {

// The user's data bits: 0, 1 market SI; 16, 17 MY.
using data_module::testing::data_bits;
std::string Bits(std::initializer_list<int> bits) { return data_bits(bits); }

class QuoteItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { Grant(Bits({0, 1, 16, 17})); }
  void TearDown() override { UserPrivileges::instance().SetPrivileges("", "", ""); }
  static void Grant(const std::string& data) {
    UserPrivileges::instance().SetPrivileges(Bits({17}), data, "");
  }

  // The text of "item;field" in the topic, or "<none>".
  std::string Text(const std::string& topic, const std::string& item_text) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (!server_.Request(kit::kDdeTextFormat, topic, item_text, &data, &size)) return "<none>";
    return std::string(static_cast<const char*>(data), size - 1);
  }

  static Instrument D05() {
    Instrument r;
    r.code = "D05.SI";
    r.short_name = "DBS";
    r.full_name = "DBS Group";
    r.currency = "SGD";
    r.status = "XD";
    r.last_price = 12.34;
    r.last_volume = 300;
    r.open_price = 12.1;
    r.high_price = 12.5;
    r.low_price = 12;
    r.prev_close = 12;
    r.bid_price = 12.33;
    r.ask_price = 12.35;
    r.bid_size = 40;
    r.ask_size = 50;
    r.change = 0.34;
    r.change_percent = 99;  // not what the service shows
    r.turnover = 1234567.5;
    r.volume = 100000;
    r.pre_session_price = 12.2;
    r.pre_session_volume = 700;
    r.open_interest = 5;
    r.settlement_price = 11.9;
    r.updated_time = 1700000000;  // 2023-11-14 22:13:20 UTC
    return r;
  }

  CDataMediator mediator_;
  CQvDDEServer server_{mediator_, UserPrivileges::instance(), std::chrono::seconds(10)};
};

TEST_F(QuoteItemsTest, ARecordFillsEveryFieldOfItsItem) {
  qv::testing::ScopedTimeZone utc("UTC");
  ASSERT_TRUE(server_.CreateTopicForMarket("SI"));
  server_.item_table().update_item(D05());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"d05;Code", "D05"},          {"d05;ShortName", "DBS"},
      {"d05;FullName", "DBS Group"}, {"d05;Type", "S"},
      {"d05;Status", "XD"},          {"d05;Currency", "SGD"},
      {"d05;Last", "12.3400"},       {"d05;LastDoneVolume", "300.0000"},
      {"d05;Open", "12.1000"},       {"d05;High", "12.5000"},
      {"d05;Low", "12.0000"},        {"d05;PrevClose", "12.0000"},
      {"d05;Bid", "12.3300"},        {"d05;Ask", "12.3500"},
      {"d05;BidSize", "40.0000"},    {"d05;AskSize", "50.0000"},
      {"d05;Change", "0.3400"},      {"d05;PctChange", "2.8333"},
      {"d05;Turnover", "1234567.5000"}, {"d05;Volume", "100000.0000"},
      {"d05;UpdatedTime", "22:13:20 14/11/23"},
      {"d05;PreSessionPrice", "12.2000"}, {"d05;PreSessionVolume", "700.0000"},
      {"d05;OpenInterest", "5.0000"}, {"d05;SettPrice", "11.9000"},
      // Item and field names in any case address the same value.
      {"D05;LAST", "12.3400"},       {"d05;last", "12.3400"},
      // Fields and items that do not exist give nothing.
      {"d05;Bogus", "<none>"},       {"z74;Last", "<none>"},
      {"d05", "<none>"},
  };
  for (const auto& [item, text] : expected) EXPECT_EQ(Text("SI", item), text) << item;
  EXPECT_EQ(server_.item_table().fields().size(), kDdeFieldCount);
}

TEST_F(QuoteItemsTest, EdgesOfTheComputedAndGuardedFields) {
  ASSERT_TRUE(server_.CreateTopicForMarket("SI"));
  ASSERT_TRUE(server_.CreateTopicForMarket("MY"));
  Instrument r = D05();
  r.prev_close = 0;
  r.updated_time = 315532800;  // 1 January 1980: no time
  server_.item_table().update_item(r);
  EXPECT_EQ(Text("SI", "d05;PctChange"), "0.0000");
  EXPECT_EQ(Text("SI", "d05;UpdatedTime"), "");

  // Without basic access to its market the pre-session values stay empty.
  Grant(Bits({48}));  // a market of neither
  Instrument my = D05();
  my.code = "1155.MY";
  server_.item_table().update_item(my);
  EXPECT_EQ(Text("MY", "1155;PreSessionPrice"), "");
  EXPECT_EQ(Text("MY", "1155;PreSessionVolume"), "");
  EXPECT_EQ(Text("MY", "1155;Last"), "12.3400");

  // A record whose market has no topic makes nothing.
  Instrument hk = D05();
  hk.code = "0005.HK";
  server_.item_table().update_item(hk);
  EXPECT_EQ(server_.FindTopic("HK"), nullptr);
}

TEST_F(QuoteItemsTest, TopicsAreMarketCodesTheUserMayView) {
  Grant(Bits({0}));  // SI only
  const std::vector<std::pair<std::string, bool>> cases = {
      {"SI", true}, {"si", false}, {"ALL", true}, {"MY", false}, {"XX", false}, {"", false},
  };
  for (const auto& [topic, allowed] : cases) {
    EXPECT_EQ(server_.CreateTopicForMarket(topic), allowed) << topic;
    EXPECT_EQ(server_.FindTopic(topic) != nullptr, allowed) << topic;
  }
  // A look-up makes nothing; the item table's first update makes the item.
  EXPECT_EQ(server_.FindItem("SI", "D05"), nullptr);
  EXPECT_EQ(server_.FindTopic("SI")->ItemCount(), 0u);
  CQvDDEItem* item = server_.FindOrAddItem("SI", "D05");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(server_.FindItem("SI", "D05"), item);
  // An existing topic is kept, and asked again still answers yes.
  EXPECT_TRUE(server_.CreateTopicForMarket("SI"));
  EXPECT_EQ(server_.FindItem("SI", "d05"), item);
  EXPECT_EQ(server_.FindItem("MY", "1155"), nullptr);
  // "ALL" gets no items of its own: they go to each instrument's market.
  server_.item_table().update_item(D05());
  EXPECT_EQ(server_.FindTopic("ALL")->ItemCount(), 0u);
}

TEST_F(QuoteItemsTest, OnlyValuesThatChangedAreAdvised) {
  ASSERT_TRUE(server_.CreateTopicForMarket("SI"));
  server_.item_table().update_item(D05());
  // A conversation without a client: what is advised to it is only counted.
  kit::CDDEConv conversation(server_, "SI");
  for (const char* item : {"d05;Last", "d05;Volume", "d05;UpdatedTime", "d05;PctChange"}) {
    ASSERT_TRUE(server_.AdviseStart(kit::kDdeTextFormat, "SI", item, conversation)) << item;
  }
  const auto sent = [&] { return server_.AdvisesSent(); };
  server_.item_table().update_item(D05());
  EXPECT_EQ(sent(), 0u) << "the same record again advises nothing";

  Instrument traded = D05();
  traded.volume += 100;  // one advised value changes, the price does not
  traded.bid_size = 41;  // not advised
  server_.item_table().update_item(traded);
  EXPECT_EQ(sent(), 1u);
  traded.last_price = 12.4;
  traded.change = 0.4;  // the percentage follows
  traded.updated_time += 1;
  server_.item_table().update_item(traded);
  EXPECT_EQ(sent(), 4u);
}

}  // namespace
