// Keeping the rows of an order list in step with the hub's orders: a row per
// order, new orders on top, the orders of one transaction on other
// instruments grouped under one parent row, and a tab's status set and
// keyword filter applied. The rows live in an OrderRowTree: the grid of a
// window, or OrderRowList where no window is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qv_orbisk/trading/order_key_index.h"
#include "qv_orbisk/trading/order_rows.h"
#include "qv_orbisk/trading/trade_records.h"

namespace trading {

// Top-level rows, each with child rows, as the merge sees them. A Row is a
// handle that stays valid while its row is in the tree.
class OrderRowTree {
 public:
  using Row = const void*;
  virtual ~OrderRowTree() = default;

  // Adds the row as top-level row 0.
  virtual Row InsertTop(OrderRow row) = 0;
  // Puts the values in place of the row (top-level or child), which keeps its
  // position and its children; returns the row's handle from then on.
  virtual Row Replace(Row at, OrderRow row) = 0;
  // Removes a top-level row with its children.
  virtual void RemoveTop(Row row) = 0;
  // Takes top-level row `top` out and makes it the first child of `parent`;
  // it keeps its own children.
  virtual void AdoptAsFirstChild(Row parent, Row top) = 0;
  virtual Row AppendChild(Row parent, OrderRow row) = 0;
  virtual std::size_t ChildCount(Row parent) const = 0;
  virtual Row ChildAt(Row parent, std::size_t index) const = 0;
  virtual const OrderRow& Values(Row row) const = 0;
  virtual void Clear() = 0;
};

// What a tab's refresh reads of each order of a list, worked out once for
// every tab that shows the list: the order's account, its folded row key and
// that key's hash, its row's fingerprint and which of the tabs with a status
// set keep it. The digest holds its own copy of the accounts.
class OrderListDigest {
 public:
  struct Item {
    const TradeAccount* account = nullptr;  // nullptr: the order gets no row
    std::uint64_t key_hash = 0;
    std::uint64_t fingerprint = 0;  // order_row_fingerprint; 0 without an account
    std::uint32_t key_at = 0;
    std::uint32_t key_size = 0;
    std::uint8_t status_tabs = 0;  // bit t: tab t (1 to 3) keeps the order's status
  };

  // `short_name_of` as for OrderRowMerger::Refresh.
  template <typename ShortNameOf>
  void Update(const TradeOrderList& orders, const TradeAccountMap& accounts,
              ShortNameOf&& short_name_of) {
    Begin(orders.size(), accounts);
    for (std::size_t i = 0; i < orders.size(); ++i) {
      Item& item = Add(orders[i]);
      if (item.account != nullptr) {
        item.fingerprint = order_row_fingerprint(orders[i], *item.account, short_name_of(orders[i]));
      }
    }
  }

  std::size_t size() const { return items_.size(); }
  const Item& operator[](std::size_t i) const { return items_[i]; }
  std::string_view KeyOf(const Item& item) const {
    return std::string_view(keys_).substr(item.key_at, item.key_size);
  }
  const TradeAccountMap& accounts() const { return accounts_; }
  // Whether a tab with this id keeps the item's status (tab_keeps_status).
  static bool KeepsStatus(const Item& item, int tab_id) {
    return tab_id < 1 || tab_id > 3 || (item.status_tabs >> tab_id & 1) != 0;
  }

 private:
  void Begin(std::size_t count, const TradeAccountMap& accounts);
  // The item of the next order, without its fingerprint.
  Item& Add(const TradeOrder& order);

  TradeAccountMap accounts_;
  std::vector<Item> items_;
  std::string keys_;  // the folded keys, one after another
  std::string key_;   // reused for each key before folding
};

// Refreshes the rows of one tab from the whole order list, finding rows by
// row key and by transaction id (both ignoring case) through indexes kept
// with every change, so a refresh costs a few lookups per order. A row that
// already shows what its order holds is left alone, so an execution report
// changes only the rows of the orders it touched.
class OrderRowMerger {
 public:
  explicit OrderRowMerger(OrderRowTree& tree) : tree_(tree) {}

  // The orders in list order; an order whose account is not in `accounts` (or
  // has an empty account id) gets no row. An order the tab's status set or the
  // keyword rejects only updates a row it already has (a child row stays, a
  // top-level row then goes): it never enters the tab, and never drags a kept
  // order of its transaction out with it. `short_name_of` gives the short
  // name of an order's instrument, empty when the data cache does not hold it.
  template <typename ShortNameOf>
  void Refresh(const TradeOrderList& orders, const TradeAccountMap& accounts,
               ShortNameOf&& short_name_of, int tab_id, int filter_field,
               std::string_view keyword) {
    own_digest_.Update(orders, accounts, short_name_of);
    Refresh(orders, own_digest_, short_name_of, tab_id, filter_field, keyword);
  }

  // The same with the list's digest made once for all its tabs; `digest` was
  // updated from `orders` (with the same short names) and no order changed
  // since.
  template <typename ShortNameOf>
  void Refresh(const TradeOrderList& orders, const OrderListDigest& digest,
               ShortNameOf&& short_name_of, int tab_id, int filter_field,
               std::string_view keyword) {
    CheckDigest(orders, digest);
    const bool filtered = Filters(tab_id, filter_field, keyword);
    const bool by_keyword = filter_field != kFilterNone && !keyword.empty();
    rejected_.clear();
    keys_added_ = false;
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const OrderListDigest::Item& item = digest[i];
      const std::string_view key = digest.KeyOf(item);
      const bool kept =
          OrderListDigest::KeepsStatus(item, tab_id) &&
          (!by_keyword || order_passes_filter(orders[i], item.account ? *item.account : kNoAccount,
                                              filter_field, keyword));
      // An order whose row was built from these very values: the row is
      // not read at all.
      if (kept && item.account != nullptr &&
          index_.FindUnchanged(item.key_hash, item.fingerprint) != OrderKeyIndex::kNone) {
        continue;
      }
      const std::uint32_t k = index_.Find(item.key_hash, key);
      // Only an order the tab rejects can take a top-level row out, so the
      // filter pass looks at those alone.
      if (filtered && !kept) rejected_.push_back({i, k != OrderKeyIndex::kNone && index_[k].top});
      if (item.account == nullptr) continue;
      if (k == OrderKeyIndex::kNone && !kept) continue;
      if (k != OrderKeyIndex::kNone && index_.Fingerprint(k) == item.fingerprint) continue;
      MergeOrder(orders[i], *item.account, short_name_of(orders[i]), k, item.fingerprint);
    }
    Filter(digest);
  }

  // Removes every row.
  void Clear();

  // The row with this key (top-level or child), or nullptr.
  OrderRowTree::Row FindByKey(std::string_view key);
  // The top-level row of this transaction id, or nullptr.
  OrderRowTree::Row FindTopByTransaction(std::string_view cl_ord_id);

 private:
  static const TradeAccount kNoAccount;

  static void CheckDigest(const TradeOrderList& orders, const OrderListDigest& digest);
  static bool Filters(int tab_id, int filter_field, std::string_view keyword);
  // The entry of a folded key, or kNone.
  std::uint32_t FindFolded(std::string_view folded) const;
  // Brings the order's row up to date; `k` is its key's entry, or kNone for
  // an order without a row.
  void MergeOrder(const TradeOrder& order, const TradeAccount& account,
                  std::string_view short_name, std::uint32_t k, std::uint64_t fingerprint);
  void Merge(const TradeOrder& order, OrderRow row, std::uint64_t fingerprint);
  void Filter(const OrderListDigest& digest);
  void RemoveTop(OrderRowTree::Row row);
  void ForgetKeys(OrderRowTree::Row row);
  const std::string& Folded(std::string_view text);

  OrderRowTree& tree_;
  // Every row by folded key, with whether it is top-level and the
  // order_row_fingerprint of what it was built from.
  OrderKeyIndex index_;
  std::unordered_map<std::string, OrderRowTree::Row> top_by_transaction_;
  // The digest of a refresh given none.
  OrderListDigest own_digest_;
  std::string folded_;  // reused by every lookup
  // The orders this refresh's tab rejects, by place in the list, each with
  // whether its key named a top-level row when the refresh met it.
  struct Rejected {
    std::size_t order = 0;
    bool top = false;
  };
  std::vector<Rejected> rejected_;
  // Whether this refresh gave a key a row it had not had: a rejected key
  // that had none may have one now.
  bool keys_added_ = false;
};

// Rows in memory: the tree of a list without a window.
class OrderRowList final : public OrderRowTree {
 public:
  Row InsertTop(OrderRow row) override;
  Row Replace(Row at, OrderRow row) override;
  void RemoveTop(Row row) override;
  void AdoptAsFirstChild(Row parent, Row top) override;
  Row AppendChild(Row parent, OrderRow row) override;
  std::size_t ChildCount(Row parent) const override;
  Row ChildAt(Row parent, std::size_t index) const override;
  const OrderRow& Values(Row row) const override;
  void Clear() override { top_.clear(); }

  std::size_t TopCount() const { return top_.size(); }
  Row TopAt(std::size_t index) const;

 private:
  struct Node {
    OrderRow values;
    Node* parent = nullptr;
    std::list<Node> children;
    std::list<Node>::iterator self;
  };
  static Node* NodeOf(Row row) { return const_cast<Node*>(static_cast<const Node*>(row)); }
  std::list<Node>& ListOf(Node* node) { return node->parent ? node->parent->children : top_; }

  std::list<Node> top_;
};

}  // namespace trading
