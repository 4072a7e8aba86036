#include "qv_orbisk/trading/order_row_merge.h"

#include <iterator>
#include <stdexcept>

#include "qv_orbisk/common/text_case.h"

namespace trading {

const TradeAccount* OrderRowMerger::AccountOf(const TradeAccountMap& accounts,
                                              const TradeOrder& order) {
  const auto it = accounts.find(order.account);
  if (it == accounts.end() || it->second.account_id.empty()) return nullptr;
  return &it->second;
}

const std::string& OrderRowMerger::Folded(std::string_view text) {
  folded_.clear();
  qv2::fold_case_utf8_append(text, folded_);
  return folded_;
}

OrderRowTree::Row OrderRowMerger::FindByKey(std::string_view key) {
  const auto it = by_key_.find(Folded(key));
  return it == by_key_.end() ? nullptr : it->second.row;
}

OrderRowTree::Row OrderRowMerger::FindTopByTransaction(std::string_view cl_ord_id) {
  const auto it = top_by_transaction_.find(Folded(cl_ord_id));
  return it == top_by_transaction_.end() ? nullptr : it->second;
}

void OrderRowMerger::Clear() {
  tree_.Clear();
  by_key_.clear();
  top_by_transaction_.clear();
}

const TradeAccount OrderRowMerger::kNoAccount;

const std::string& OrderRowMerger::FoldedKey(const TradeOrder& order) {
  key_.clear();
  append_order_row_key(order, key_);
  return Folded(key_);
}

void OrderRowMerger::Reject(bool had_top_row) {
  if (rejected_count_ == rejected_.size()) rejected_.emplace_back();
  auto& [key, top] = rejected_[rejected_count_++];
  key.assign(folded_);
  top = had_top_row;
}

bool OrderRowMerger::Filters(int tab_id, int filter_field, std::string_view keyword) {
  return (tab_id >= 1 && tab_id <= 3) || (filter_field != kFilterNone && !keyword.empty());
}

bool OrderRowMerger::Keeps(const TradeOrder& order, const TradeAccount& account, int tab_id,
                           int filter_field, std::string_view keyword) {
  return tab_keeps_status(tab_id, order.status_text) &&
         order_passes_filter(order, account, filter_field, keyword);
}

void OrderRowMerger::MergeOrder(const TradeOrder& order, const TradeAccount& account,
                                std::string_view short_name,
                                std::unordered_map<std::string, KeyEntry>::iterator k) {
  const std::uint64_t fingerprint = order_row_fingerprint(order, account, short_name);
  if (k == by_key_.end()) {
    keys_added_ = true;
  } else if (k->second.fingerprint == fingerprint) {
    // Built from these very values: the row is not read at all.
    return;
  } else if (order_row_is_current(tree_.Values(k->second.row), order, account, short_name)) {
    k->second.fingerprint = fingerprint;
    return;
  }
  Merge(order, build_order_row(order, account, short_name), fingerprint);
}

void OrderRowMerger::Merge(const TradeOrder& order, OrderRow row, std::uint64_t fingerprint) {
  const std::string key = qv2::fold_case_utf8(row.key());
  const std::string transaction = qv2::fold_case_utf8(order.cl_ord_id);

  if (const auto k = by_key_.find(key); k != by_key_.end()) {
    // The order's own row, wherever the grouping put it: updated in place.
    // A row whose key matches but whose transaction differs (an id holding a
    // "-") belongs to another order and is left as it is.
    const auto& values = tree_.Values(k->second.row);
    if (!qv2::equal_ignoring_case(values.transaction_id(), order.cl_ord_id)) return;
    const OrderRowTree::Row old_row = k->second.row;
    const OrderRowTree::Row new_row = tree_.Replace(old_row, std::move(row));
    k->second.row = new_row;
    k->second.fingerprint = fingerprint;
    if (k->second.top) top_by_transaction_[transaction] = new_row;
    return;
  }

  const auto t = top_by_transaction_.find(transaction);
  if (t == top_by_transaction_.end()) {
    const OrderRowTree::Row new_row = tree_.InsertTop(std::move(row));
    by_key_.emplace(key, KeyEntry{new_row, true, fingerprint});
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
      const std::string old_key = qv2::fold_case_utf8(tree_.Values(child).key());
      // The replaced child's own children keep their keys under the new row.
      by_key_.erase(old_key);
      const OrderRowTree::Row new_row = tree_.Replace(child, std::move(row));
      by_key_.emplace(key, KeyEntry{new_row, false, fingerprint});
      return;
    }
    const OrderRowTree::Row new_row = tree_.AppendChild(parent, std::move(row));
    by_key_.emplace(key, KeyEntry{new_row, false, fingerprint});
    return;
  }

  // The new row goes on top and the existing row becomes its first child.
  const OrderRowTree::Row new_row = tree_.InsertTop(std::move(row));
  tree_.AdoptAsFirstChild(new_row, parent);
  by_key_[qv2::fold_case_utf8(tree_.Values(parent).key())].top = false;
  by_key_.emplace(key, KeyEntry{new_row, true, fingerprint});
  t->second = new_row;
}

void OrderRowMerger::Filter() {
  for (std::size_t i = 0; i < rejected_count_; ++i) {
    // A row is never made top-level during a refresh, so a key that had none
    // then can only have one now if a key came in since.
    if (!rejected_[i].second && !keys_added_) continue;
    const auto k = by_key_.find(rejected_[i].first);
    // Child rows are neither tested nor removed.
    if (k != by_key_.end() && k->second.top) RemoveTop(k->second.row);
  }
}

void OrderRowMerger::ForgetKeys(OrderRowTree::Row row) {
  const std::size_t children = tree_.ChildCount(row);
  for (std::size_t i = 0; i < children; ++i) ForgetKeys(tree_.ChildAt(row, i));
  by_key_.erase(qv2::fold_case_utf8(tree_.Values(row).key()));
}

void OrderRowMerger::RemoveTop(OrderRowTree::Row row) {
  const auto t = top_by_transaction_.find(qv2::fold_case_utf8(tree_.Values(row).transaction_id()));
  if (t != top_by_transaction_.end() && t->second == row) top_by_transaction_.erase(t);
  ForgetKeys(row);
  tree_.RemoveTop(row);
}

// ---- OrderRowList ----------------------------------------------------------------

OrderRowTree::Row OrderRowList::InsertTop(OrderRow row) {
  top_.emplace_front();
  Node& node = top_.front();
  node.values = std::move(row);
  node.self = top_.begin();
  return &node;
}

OrderRowTree::Row OrderRowList::Replace(Row at, OrderRow row) {
  NodeOf(at)->values = std::move(row);
  return at;
}

void OrderRowList::RemoveTop(Row row) {
  Node* node = NodeOf(row);
  if (node->parent != nullptr) throw std::logic_error("a child row is not removed on its own");
  top_.erase(node->self);
}

void OrderRowList::AdoptAsFirstChild(Row parent, Row top) {
  Node* p = NodeOf(parent);
  Node* child = NodeOf(top);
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
