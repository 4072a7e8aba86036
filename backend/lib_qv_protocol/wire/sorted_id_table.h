#pragma once
// Helpers for the small tables of this library that are vectors of
// (id, entry) pairs kept in ascending id order and searched by bisection.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace qv::wire_detail {

// The first entry whose id is not less than `id`.
template <class Table>
auto lower_bound_id(Table& table, int id) {
  return std::lower_bound(table.begin(), table.end(), id,
                          [](const auto& entry, int wanted) { return entry.first < wanted; });
}

// The entry with exactly `id`, or end().
template <class Table>
auto find_id(Table& table, int id) {
  auto it = lower_bound_id(table, id);
  return it != table.end() && it->first == id ? it : table.end();
}

enum class OnDuplicate { keep_first, replace };

// Inserts at the sorted place; a second registration of an id keeps the first
// entry or replaces it, as asked.
template <class Table, class Entry>
void insert_id(Table& table, int id, Entry&& entry, OnDuplicate on_duplicate) {
  auto it = lower_bound_id(table, id);
  if (it != table.end() && it->first == id) {
    if (on_duplicate == OnDuplicate::replace) it->second = std::forward<Entry>(entry);
    return;
  }
  table.emplace(it, id, std::forward<Entry>(entry));
}

// A new table of one entry per row (rows of the same id: the last wins).
template <class Table, class Rows, class MakeEntry>
std::unique_ptr<Table> build_table(const Rows& rows, MakeEntry make_entry) {
  auto table = std::make_unique<Table>();
  table->reserve(std::size(rows));
  for (const auto& row : rows) insert_id(*table, row.id, make_entry(row), OnDuplicate::replace);
  return table;
}

// The entry of `id`; std::runtime_error `missing` followed by the id otherwise.
template <class Table>
const auto& entry_or_throw(const Table& table, int id, const char* missing) {
  auto it = find_id(table, id);
  if (it == table.end()) throw std::runtime_error(missing + std::to_string(id));
  return it->second;
}

}  // namespace qv::wire_detail
