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
    const bool filtered = Filters(tab_id, filter_field, keyword);
    rejected_count_ = 0;
    keys_added_ = false;
    for (const auto& order : orders) {
      const TradeAccount* account = AccountOf(accounts, order);
      const bool kept = Keeps(order, account ? *account : kNoAccount, tab_id, filter_field, keyword);
      const auto k = by_key_.find(FoldedKey(order));
      // Only an order the tab rejects can take a top-level row out, so the
      // filter pass looks at those alone, by the key folded here.
      if (filtered && !kept) Reject(k != by_key_.end() && k->second.top);
      if (account == nullptr) continue;
      if (k == by_key_.end() && !kept) continue;
      MergeOrder(order, *account, short_name_of(order), k);
    }
    Filter();
  }

  // Removes every row.
  void Clear();

  // The row with this key (top-level or child), or nullptr.
  OrderRowTree::Row FindByKey(std::string_view key);
  // The top-level row of this transaction id, or nullptr.
  OrderRowTree::Row FindTopByTransaction(std::string_view cl_ord_id);

 private:
  struct KeyEntry {
    OrderRowTree::Row row = nullptr;
    bool top = false;
    // order_row_fingerprint of what the row was built from.
    std::uint64_t fingerprint = 0;
  };

  static const TradeAccount kNoAccount;

  static const TradeAccount* AccountOf(const TradeAccountMap& accounts, const TradeOrder& order);
  static bool Filters(int tab_id, int filter_field, std::string_view keyword);
  static bool Keeps(const TradeOrder& order, const TradeAccount& account, int tab_id,
                    int filter_field, std::string_view keyword);
  // The order's row key, folded, in folded_ until the next lookup.
  const std::string& FoldedKey(const TradeOrder& order);
  // Notes the key in folded_ for the filter pass; `had_top_row` says whether
  // it named a top-level row then.
  void Reject(bool had_top_row);
  // Brings the order's row up to date; `k` is its key's entry, or the end
  // of by_key_ for an order without a row. Expects FoldedKey(order) in folded_.
  void MergeOrder(const TradeOrder& order, const TradeAccount& account,
                  std::string_view short_name,
                  std::unordered_map<std::string, KeyEntry>::iterator k);
  void Merge(const TradeOrder& order, OrderRow row, std::uint64_t fingerprint);
  void Filter();
  void RemoveTop(OrderRowTree::Row row);
  void ForgetKeys(OrderRowTree::Row row);
  const std::string& Folded(std::string_view text);

  OrderRowTree& tree_;
  std::unordered_map<std::string, KeyEntry> by_key_;
  std::unordered_map<std::string, OrderRowTree::Row> top_by_transaction_;
  std::string folded_;  // reused by every lookup
  std::string key_;
  // Folded keys of the orders this refresh's tab rejects, each with whether
  // it named a top-level row when the refresh met it; the strings are reused
  // from one refresh to the next.
  std::vector<std::pair<std::string, bool>> rejected_;
  std::size_t rejected_count_ = 0;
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
