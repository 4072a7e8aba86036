/*
 * Brings a tree of order rows up to date from an order list and takes out the rows a tab rejects.
 * A digest first gives each order its account, folded key and status bits; changed orders then go
 * through MergeOrder to Merge, which updates a row, adds one or groups it with its transaction,
 * and Filter runs last. The key index and the transaction map hold row handles, so each change of
 * the tree is matched in them. OrderRowList is such a tree made of linked nodes, whose addresses
 * are the handles.
 */
#include "qv_orbisk/trading/order_row_merge.h"

#include <iterator>
#include <stdexcept>

#include "qv_orbisk/common/text_case.h"

namespace trading {

void OrderListDigest::Begin(std::size_t count, const TradeAccountMap& accounts) {
  // The items point into the copy, which is kept while the accounts stay.
  if (accounts != accounts_) accounts_ = accounts;
  items_.clear();
  items_.reserve(count);
  keys_.clear();
}

OrderListDigest::Item& OrderListDigest::Add(const TradeOrder& order) {
  Item& item = items_.emplace_back();
  // An unknown account or an empty id leaves the pointer null. The key and status bits are still
  // worked out, since a rejected order without an account can still take its row out.
  if (const auto it = accounts_.find(order.account);
      it != accounts_.end() && !it->second.account_id.empty()) {
    item.account = &it->second;
  }
  key_.clear();
  append_order_row_key(order, key_);
  // Offsets are stored instead of views because keys_ may move as later keys are appended.
  item.key_at = static_cast<std::uint32_t>(keys_.size());
  qv2::fold_case_utf8_append(key_, keys_);
  item.key_size = static_cast<std::uint32_t>(keys_.size() - item.key_at);
  // KeyOf reads the offset and size, so both are set before the hash is taken.
  item.key_hash = OrderKeyIndex::Hash(KeyOf(item));
  // A status kept by tabs 1 and 3 gives 2 + 8 = 10, and KeepsStatus for tab 3 reads 10 >> 3 & 1 =
  // 1.
  for (int tab = 1; tab <= 3; ++tab) {
    if (tab_keeps_status(tab, order.status_text)) item.status_tabs |= std::uint8_t(1u << tab);
  }
  return item;
}

// Refresh reads the digest by order position, so the sizes must agree. Only sizes are compared;
// that the digest was made from these orders is up to the caller.
void OrderRowMerger::CheckDigest(const TradeOrderList& orders, const OrderListDigest& digest) {
  if (digest.size() != orders.size()) {
    throw std::logic_error("order list digest made from another list");
  }
}

// The result is a shared buffer, valid until the next call.
const std::string& OrderRowMerger::Folded(std::string_view text) {
  folded_.clear();
  qv2::fold_case_utf8_append(text, folded_);
  return folded_;
}

std::uint32_t OrderRowMerger::FindFolded(std::string_view folded) const {
  return index_.Find(OrderKeyIndex::Hash(folded), folded);
}

OrderRowTree::Row OrderRowMerger::FindByKey(std::string_view key) {
  const std::uint32_t k = FindFolded(Folded(key));
  return k == OrderKeyIndex::kNone ? nullptr : index_[k].row;
}

OrderRowTree::Row OrderRowMerger::FindTopByTransaction(std::string_view cl_ord_id) {
  const auto it = top_by_transaction_.find(Folded(cl_ord_id));
  return it == top_by_transaction_.end() ? nullptr : it->second;
}

// The index and the map hold handles into the tree, so all three are emptied together.
void OrderRowMerger::Clear() {
  tree_.Clear();
  index_.Clear();
  top_by_transaction_.clear();
}

// Stands in for a missing account when the keyword filter tests an order.
const TradeAccount OrderRowMerger::kNoAccount;

bool OrderRowMerger::Filters(int tab_id, int filter_field, std::string_view keyword) {
  return (tab_id >= 1 && tab_id <= 3) || (filter_field != kFilterNone && !keyword.empty());
}

void OrderRowMerger::MergeOrder(const TradeOrder& order, const TradeAccount& account,
                                std::string_view short_name, std::uint32_t k,
                                std::uint64_t fingerprint) {
  if (k == OrderKeyIndex::kNone) {
    keys_added_ = true;
  } else if (order_row_is_current(tree_.Values(index_[k].row), order, account, short_name)) {
    // The row already shows the order though the fingerprint differs; storing the new one lets the
    // next refresh skip the order without reading its row.
    index_.Fingerprint(k) = fingerprint;
    return;
  }
  Merge(order, build_order_row(order, account, short_name), fingerprint);
}

void OrderRowMerger::Merge(const TradeOrder& order, OrderRow row, std::uint64_t fingerprint) {
  // The key is taken first because every branch that uses the row moves it away.
  const std::string key = qv2::fold_case_utf8(row.key());
  const std::uint64_t hash = OrderKeyIndex::Hash(key);
  const std::string transaction = qv2::fold_case_utf8(order.cl_ord_id);

  if (const std::uint32_t k = index_.Find(hash, key); k != OrderKeyIndex::kNone) {
    // The order's own row, wherever the grouping put it: updated in place.
    // A row whose key matches but whose transaction differs (an id holding a
    // "-") belongs to another order and is left as it is.
    OrderKeyIndex::Entry& entry = index_[k];
    const auto& values = tree_.Values(entry.row);
    if (!qv2::equal_ignoring_case(values.transaction_id(), order.cl_ord_id)) return;
    // Replace may return another handle, so the entry takes it, and the transaction map too when
    // the row is top-level.
    entry.row = tree_.Replace(entry.row, std::move(row));
    index_.Fingerprint(k) = fingerprint;
    if (entry.top) top_by_transaction_[transaction] = entry.row;
    return;
  }

  const auto t = top_by_transaction_.find(transaction);
  if (t == top_by_transaction_.end()) {
    const OrderRowTree::Row new_row = tree_.InsertTop(std::move(row));
    index_.Insert(hash, key, new_row, true, fingerprint);
    top_by_transaction_.emplace(transaction, new_row);
    return;
  }

  // Another instrument of a transaction that already has a row.
  const OrderRowTree::Row parent = t->second;
  if (tree_.Values(parent).symbol().find('-') != std::string::npos) {
    // The existing row is the group's parent: the new row takes the place of
    // the child of the same action, or joins the children.
    const std::size_t children = tree_.ChildCount(parent);
    for (std::size_t i = 0; i < children; ++i) {
      const OrderRowTree::Row child = tree_.ChildAt(parent, i);
      if (!qv2::equal_ignoring_case(tree_.Values(child).action(), row.action())) continue;
      // The replaced child's own children keep their keys under the new row.
      const std::uint32_t old = FindFolded(qv2::fold_case_utf8(tree_.Values(child).key()));
      if (old != OrderKeyIndex::kNone) index_.Erase(old);
      const OrderRowTree::Row new_row = tree_.Replace(child, std::move(row));
      index_.Insert(hash, key, new_row, false, fingerprint);
      return;
    }
    const OrderRowTree::Row new_row = tree_.AppendChild(parent, std::move(row));
    index_.Insert(hash, key, new_row, false, fingerprint);
    return;
  }

  // The new row goes on top and the existing row becomes its first child.
  const OrderRowTree::Row new_row = tree_.InsertTop(std::move(row));
  // The new row must be in the tree before it can adopt. The old row's handle is used again just
  // below, so it has to survive the move.
  tree_.AdoptAsFirstChild(new_row, parent);
  if (const std::uint32_t p = FindFolded(qv2::fold_case_utf8(tree_.Values(parent).key()));
      p != OrderKeyIndex::kNone) {
    // As a child, the old row is no longer removed by Filter on its own, and a later update of it
    // does not claim the transaction's map entry.
    index_[p].top = false;
  }
  index_.Insert(hash, key, new_row, true, fingerprint);
  t->second = new_row;
}

void OrderRowMerger::Filter(const OrderListDigest& digest) {
  for (const Rejected& rejected : rejected_) {
    // A row is never made top-level during a refresh, so a key that had none
    // then can only have one now if a key came in since.
    if (!rejected.top && !keys_added_) continue;
    const OrderListDigest::Item& item = digest[rejected.order];
    // Looked up afresh, since merging may have erased the entry, reused its number or turned its
    // row into a child since the order was rejected.
    const std::uint32_t k = index_.Find(item.key_hash, digest.KeyOf(item));
    // Child rows are neither tested nor removed.
    if (k != OrderKeyIndex::kNone && index_[k].top) RemoveTop(index_[k].row);
  }
}

// Reads the keys from the rows themselves, so it must run while the row and its children are still
// in the tree.
void OrderRowMerger::ForgetKeys(OrderRowTree::Row row) {
  const std::size_t children = tree_.ChildCount(row);
  for (std::size_t i = 0; i < children; ++i) ForgetKeys(tree_.ChildAt(row, i));
  const std::uint32_t k = FindFolded(qv2::fold_case_utf8(tree_.Values(row).key()));
  if (k != OrderKeyIndex::kNone) index_.Erase(k);
}

void OrderRowMerger::RemoveTop(OrderRowTree::Row row) {
  const auto t = top_by_transaction_.find(qv2::fold_case_utf8(tree_.Values(row).transaction_id()));
  // The map entry goes only if it names this row; another top-level row may hold the transaction.
  if (t != top_by_transaction_.end() && t->second == row) top_by_transaction_.erase(t);
  ForgetKeys(row);
  tree_.RemoveTop(row);
}

// ---- OrderRowList ----------------------------------------------------------------

OrderRowTree::Row OrderRowList::InsertTop(OrderRow row) {
  top_.emplace_front();
  Node& node = top_.front();
  node.values = std::move(row);
  // The node's own iterator lets RemoveTop and AdoptAsFirstChild reach it without a search; list
  // iterators stay valid as other nodes come and go.
  node.self = top_.begin();
  return &node;
}

OrderRowTree::Row OrderRowList::Replace(Row at, OrderRow row) {
  // Only the values change, so the handle, position and children stay.
  NodeOf(at)->values = std::move(row);
  return at;
}

void OrderRowList::RemoveTop(Row row) {
  Node* node = NodeOf(row);
  // A child's iterator belongs to its parent's list and must not be passed to top_.erase.
  if (node->parent != nullptr) throw std::logic_error("a child row is not removed on its own");
  top_.erase(node->self);
}

void OrderRowList::AdoptAsFirstChild(Row parent, Row top) {
  Node* p = NodeOf(parent);
  Node* child = NodeOf(top);
  // Splicing relinks the node without copying it, so its handle and iterator stay valid. ListOf
  // picks the source list by the child's parent, so the parent is set only afterwards.
  p->children.splice(p->children.begin(), ListOf(child), child->self);
  child->parent = p;
}

OrderRowTree::Row OrderRowList::AppendChild(Row parent, OrderRow row) {
  Node* p = NodeOf(parent);
  p->children.emplace_back();
  Node& node = p->children.back();
  node.values = std::move(row);
  node.parent = p;
  node.self = std::prev(p->children.end());
  return &node;
}

std::size_t OrderRowList::ChildCount(Row parent) const { return NodeOf(parent)->children.size(); }

// Walks from the front, so the cost grows with the index; past the end it returns nullptr.
OrderRowTree::Row OrderRowList::ChildAt(Row parent, std::size_t index) const {
  const auto& children = NodeOf(parent)->children;
  if (index >= children.size()) return nullptr;
  return &*std::next(children.begin(), static_cast<std::ptrdiff_t>(index));
}

const OrderRow& OrderRowList::Values(Row row) const { return NodeOf(row)->values; }

OrderRowTree::Row OrderRowList::TopAt(std::size_t index) const {
  if (index >= top_.size()) return nullptr;
  return &*std::next(top_.begin(), static_cast<std::ptrdiff_t>(index));
}

}  // namespace trading
