#include "qv_orbisk/trading/latest_order_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace trading {
namespace {

TradeOrderList orders_of(int n) {
  TradeOrderList orders(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    orders[static_cast<std::size_t>(i)].cl_ord_id = "T" + std::to_string(i);
  return orders;
}

TEST(LatestOrderListTest, OnlyTheLatestOfABurstIsTakenAndOnlyTheFirstPostTells) {
  LatestOrderList latest;
  TradeOrderList taken;
  EXPECT_FALSE(latest.Take(taken)) << "nothing posted yet";

  EXPECT_TRUE(latest.Post(orders_of(1)));
  EXPECT_FALSE(latest.Post(orders_of(2)));
  EXPECT_FALSE(latest.Post(orders_of(3)));
  ASSERT_TRUE(latest.Take(taken));
  EXPECT_EQ(taken.size(), 3u);

  // Taken once: the next tick has nothing, and `taken` stays as it was.
  EXPECT_FALSE(latest.Take(taken));
  EXPECT_EQ(taken.size(), 3u);

  // After a take the next post tells again; an empty list is a list too (the
  // hub's last order gone).
  EXPECT_TRUE(latest.Post({}));
  ASSERT_TRUE(latest.Take(taken));
  EXPECT_TRUE(taken.empty());
}

// The reader thread posts while the user-interface thread takes: every take
// is one whole posted list, lists only grow, and the last one always arrives.
TEST(LatestOrderListTest, ListsPostedFromAnotherThreadArriveWholeAndInOrder) {
  LatestOrderList latest;
  constexpr int kLists = 300;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int n = 1; n <= kLists; ++n) latest.Post(orders_of(n));
    done = true;
  });
  TradeOrderList taken;
  std::size_t last = 0;
  bool whole = true;
  const auto take = [&] {
    if (!latest.Take(taken)) return;
    for (std::size_t i = 0; i < taken.size(); ++i)
      whole = whole && taken[i].cl_ord_id == "T" + std::to_string(i);
    EXPECT_GT(taken.size(), last);
    last = taken.size();
  };
  while (!done.load()) {
    take();
    std::this_thread::yield();
  }
  reader.join();
  take();
  EXPECT_EQ(last, static_cast<std::size_t>(kLists)) << "the last list never arrived";
  EXPECT_TRUE(whole);
}

}  // namespace
}  // namespace trading
