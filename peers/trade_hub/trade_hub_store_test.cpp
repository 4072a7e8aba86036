/*
 * Checks that the book a trade hub holds survives a restart through a TradeHubStore file. Each
 * test attaches a hub from demo_hub() to a store on file_, then compares books field by field with
 * expect_same. One test closes the store and opens the file again with a fresh hub; the other
 * starts from a file that is no database. The first hub must be changed after attach(), since it
 * is from then on that changes are written.
 */
#include "peers/trade_hub/trade_hub_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "peers/kept_store/kept_folder_fixture.h"

namespace peers {
namespace {

namespace fs = std::filesystem;

// Compares through two tuples of references, so both lists must name the same fields in the same
// order. A field added to the order is not compared until it is listed on both sides.
bool same(const TradeHubOrder& a, const TradeHubOrder& b) {
  return std::tie(a.user_id, a.account, a.cl_ord_id, a.order_id, a.symbol, a.security_id,
                  a.security_desc, a.side, a.type, a.time_in_force, a.price, a.quantity,
                  a.filled, a.status, a.last_quantity, a.last_price) ==
         std::tie(b.user_id, b.account, b.cl_ord_id, b.order_id, b.symbol, b.security_id,
                  b.security_desc, b.side, b.type, b.time_in_force, b.price, b.quantity,
                  b.filled, b.status, b.last_quantity, b.last_price);
}

bool same(const TradeHubPosition& a, const TradeHubPosition& b) {
  return std::tie(a.account, a.symbol, a.security_desc, a.bought, a.sold, a.bought_value,
                  a.sold_value, a.last_price) == std::tie(b.account, b.symbol, b.security_desc,
                                                          b.bought, b.sold, b.bought_value,
                                                          b.sold_value, b.last_price);
}

// The sizes are asserted before each loop, so b is never indexed past its end. A failed ASSERT
// leaves only this function, and the calling test goes on.
void expect_same(const TradeHubBook& a, const TradeHubBook& b) {
  ASSERT_EQ(a.orders.size(), b.orders.size());
  for (std::size_t i = 0; i < a.orders.size(); ++i)
    EXPECT_TRUE(same(a.orders[i], b.orders[i])) << "order " << a.orders[i].cl_ord_id;
  ASSERT_EQ(a.positions.size(), b.positions.size());
  for (std::size_t i = 0; i < a.positions.size(); ++i)
    EXPECT_TRUE(same(a.positions[i], b.positions[i])) << "position " << a.positions[i].symbol;
  EXPECT_EQ(a.passwords, b.passwords);
  EXPECT_EQ(a.next_order, b.next_order);
  EXPECT_EQ(a.next_exec, b.next_exec);
}

class TradeHubStoreTest : public testing::KeptFolderTest {
 protected:
  void SetUp() override {
    // This override replaces the base's SetUp, so it has to call it, and does so before folder_ is
    // used.
    KeptFolderTest::SetUp();
    file_ = folder_ / "trade_hub.sqlite";
  }

  // A hub as the demo starts it.
  static std::unique_ptr<TradeHub> demo_hub() {
    TradeHubOptions options;
    options.pass_phrase = "phrase";
    auto hub = std::make_unique<TradeHub>(options);
    hub->add_user("demo", "trade", {"D1001", "D1002"});
    hub->add_demo_orders("demo");
    return hub;
  }

  fs::path file_;
};

TEST_F(TradeHubStoreTest, AFillAndAChangedPasswordAreThereAtTheNextStart) {
  TradeHubBook left;
  {
    // The block ends the first run: hub and store are destroyed at its close, the hub first,
    // before the second store opens the same file.
    TradeHubStore store(file_);
    ASSERT_TRUE(store.keeping()) << store.problem();
    auto hub = demo_hub();
    store.attach(*hub, {});
    TradeHubOrder order;
    order.user_id = "demo";
    order.account = "D1002";
    order.cl_ord_id = "KEPT-1";
    order.symbol = "FKLI";
    order.security_id = "FKLIH7";
    order.security_desc = "FKLI 0327";
    order.side = "1";
    order.type = "2";
    order.price = "1581.5";
    order.quantity = 4;
    order.status = "0";
    hub->add_order(order);
    // Fills 3 of the 4 ordered; the later fill of 1 completes the order, which is why the checks
    // below expect filled 4, status "2" and a last quantity of 1 at 1581.5.
    ASSERT_TRUE(hub->fill("KEPT-1", 3, "1581.0"));
    TradeHubBook changed = hub->book();
    changed.passwords = {{"demo", "n3w-secret"}};
    hub->restore(changed);
    // A change after the restored password, so the kept book has to hold both the password and the
    // finished order.
    ASSERT_TRUE(hub->fill("KEPT-1", 1, "1581.5"));
    left = hub->book();
  }
  TradeHubStore store(file_);
  EXPECT_EQ(store.problem(), "");
  auto hub = demo_hub();
  store.attach(*hub, {});
  // The second hub began with the plain demo book, so equality here shows that attach() replaced
  // it with the kept one.
  expect_same(hub->book(), left);
  EXPECT_EQ(hub->password_of("demo"), "n3w-secret");
  const auto kept = hub->orders("demo");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back().cl_ord_id, "KEPT-1");
  EXPECT_EQ(kept.back().filled, 4);
  EXPECT_EQ(kept.back().status, "2");
  EXPECT_EQ(kept.back().last_quantity, 1);
  EXPECT_EQ(kept.back().last_price, "1581.5");
}

TEST_F(TradeHubStoreTest, ANewFileKeepsTheDemoBookAndADamagedOneGoesAside) {
  {
    // The stream is a temporary that closes at the end of this statement, so all 2048 bytes are in
    // the file before the store opens it.
    std::ofstream(file_, std::ios::binary) << std::string(2048, '\x7f');
  }
  TradeHubStore store(file_);
  ASSERT_TRUE(store.keeping());
  EXPECT_NE(store.problem().find("kept aside"), std::string::npos) << store.problem();
  auto hub = demo_hub();
  // Copied before attach(), so the comparison would show any change attach() made to the hub's
  // book.
  const TradeHubBook demo = hub->book();
  store.attach(*hub, {});
  expect_same(hub->book(), demo);
  // Guards the dereference on the next line, which loads the book from the file once more.
  ASSERT_TRUE(store.load());
  expect_same(*store.load(), demo);
}

}  // namespace
}  // namespace peers
