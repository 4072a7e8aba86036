#include "qv_orbisk/trading/order_key_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trading {
namespace {

// Hashes chosen by hand put keys in the same run of slots: the low bits pick
// the home slot (of 64 at first), the high half is the slot's tag.
constexpr std::uint64_t HashAt(std::uint64_t home, std::uint64_t tag = 7) {
  return tag << 32 | home;
}

OrderKeyIndex::Row RowOf(int n) { return reinterpret_cast<OrderKeyIndex::Row>(std::uintptr_t(n) * 16); }

TEST(OrderKeyIndexTest, KeysSharingSlotsAndHashesAreToldApart) {
  struct Key {
    std::string key;
    std::uint64_t hash;
  };
  // Same home and tag, same home only, a run wrapping past the last slot,
  // and one hash for two keys.
  const std::vector<Key> keys = {
      {"a-1", HashAt(5)},  {"b-1", HashAt(5)},      {"c-1", HashAt(5, 9)}, {"d-1", HashAt(6)},
      {"e-1", HashAt(63)}, {"f-1", HashAt(63)},     {"g-1", HashAt(0)},    {"h-1", HashAt(1)},
      {"i-1", HashAt(20)}, {"j-1", HashAt(20)},
  };
  OrderKeyIndex index;
  std::map<std::string, std::uint32_t> entries;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    entries[keys[i].key] = index.Insert(keys[i].hash, keys[i].key, RowOf(int(i) + 1), i % 2 == 0, i);
  }
  ASSERT_EQ(index.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::uint32_t e = index.Find(keys[i].hash, keys[i].key);
    ASSERT_NE(e, OrderKeyIndex::kNone) << keys[i].key;
    EXPECT_EQ(index.KeyOf(e), keys[i].key);
    EXPECT_EQ(index[e].row, RowOf(int(i) + 1));
    EXPECT_EQ(index[e].top, i % 2 == 0);
    EXPECT_EQ(index.Fingerprint(e), i);
    EXPECT_EQ(index.FindUnchanged(keys[i].hash, i), e);
    EXPECT_EQ(index.FindUnchanged(keys[i].hash, i + 100), OrderKeyIndex::kNone);
  }
  EXPECT_EQ(index.Find(HashAt(5), "z-1"), OrderKeyIndex::kNone);
  EXPECT_EQ(index.Find(HashAt(5, 8), "a-1"), OrderKeyIndex::kNone);
  EXPECT_EQ(index.Find(HashAt(30), "a-1"), OrderKeyIndex::kNone);

  // Taking keys out of the middle of a run, and of one that wraps, leaves
  // every other key found.
  for (const char* gone : {"a-1", "e-1", "d-1", "i-1"}) {
    index.Erase(entries[gone]);
    entries.erase(gone);
    for (const Key& k : keys) {
      const bool kept = entries.count(k.key) != 0;
      const std::uint32_t e = index.Find(k.hash, k.key);
      EXPECT_EQ(e != OrderKeyIndex::kNone, kept) << k.key << " after " << gone;
      if (kept && e != OrderKeyIndex::kNone) {
        EXPECT_EQ(e, entries[k.key]) << k.key;
      }
    }
  }
  EXPECT_EQ(index.size(), keys.size() - 4);
  // A key back after it went gets an entry again.
  const std::uint32_t again = index.Insert(HashAt(5), "a-1", RowOf(99), true, 1);
  EXPECT_EQ(index.Find(HashAt(5), "a-1"), again);
  EXPECT_EQ(index[again].row, RowOf(99));
}

TEST(OrderKeyIndexTest, ManyKeysComingAndGoingStayFound) {
  // Past several growths of the table and many rewrites of the key buffer.
  OrderKeyIndex index;
  std::map<std::string, std::uint32_t> live;
  const auto key_of = [](int n) { return "20261217-" + std::to_string(100000 + n) + "-fkli"; };
  for (int round = 0; round < 6; ++round) {
    for (int n = round * 1000; n < round * 1000 + 3000; ++n) {
      const std::string key = key_of(n);
      if (live.count(key)) continue;
      live[key] = index.Insert(OrderKeyIndex::Hash(key), key, RowOf(n + 1), false, n);
    }
    // The older keys leave.
    for (auto it = live.begin(); it != live.end();) {
      if (index.Fingerprint(it->second) < std::uint64_t(round * 1000 + 1500)) {
        index.Erase(it->second);
        it = live.erase(it);
      } else {
        ++it;
      }
    }
    ASSERT_EQ(index.size(), live.size());
    for (const auto& [key, entry] : live) {
      ASSERT_EQ(index.Find(OrderKeyIndex::Hash(key), key), entry) << key;
      ASSERT_EQ(index.KeyOf(entry), key);
    }
    EXPECT_EQ(index.Find(OrderKeyIndex::Hash(key_of(round * 1000)), key_of(round * 1000)),
              OrderKeyIndex::kNone);
  }
  index.Clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.Find(OrderKeyIndex::Hash(key_of(5500)), key_of(5500)), OrderKeyIndex::kNone);
}

}  // namespace
}  // namespace trading
