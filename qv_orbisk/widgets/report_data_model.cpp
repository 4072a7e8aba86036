/*
 * Holds the rows of a grid and tells listeners of each change to them. Mutations check any index
 * they take, announce a record through notify_changing while the rows still hold the old content,
 * edit rows_, then send what happened through notify or notify_changes. An edit of several rows
 * gathers its records and sends them in one call. The records lie in changes_, reused from one
 * telling to the next, while notifying_ counts the tellings in progress so that a mutation made
 * inside one does not overwrite the records being read.
 */
#include "qv_orbisk/widgets/report_data_model.h"

#include <algorithm>
#include <utility>

#include "kit/kit_error.h"

namespace widget {

ReportDataModel::ReportDataModel(int column_count) : column_count_(column_count) {}

// The body runs while rows_ still exists, so listeners can read the rows one last time. The catch
// keeps a listener's exception from leaving the destructor, which would end the program.
ReportDataModel::~ReportDataModel() {
  if (!listeners_.empty()) {
    try {
      listeners_.for_each([](ChangeListener* listener) { listener->on_listening_ends(); });
    } catch (...) {
      // A listener that cannot take its rows now loses them with the model.
    }
  }
  // Stands after the try block so that it also runs when a listener threw; a listener that
  // outlives the model must not stay linked to a list that is gone.
  listeners_.unlink_all();
}

void ReportDataModel::add_listener(ChangeListener* listener) {
  // Taken before link(), because afterwards a new listener and an old one look the same.
  const bool joins = !listeners_.contains(listener);
  // A listener of another model leaves it.
  if (joins && listener->link_node().linked()) listener->on_listening_ends();
  listeners_.link(listener);
  if (joins) listener->on_listening_starts(*this);
}

void ReportDataModel::remove_listener(ChangeListener* listener) {
  if (listeners_.contains(listener)) listener->on_listening_ends();
  listeners_.unlink(listener);
}

// The limit is exclusive. Reads pass rows_.size(), inserts pass rows_.size() + 1 so that an index
// equal to the row count appends.
void ReportDataModel::check_index(std::size_t index, std::size_t limit) const {
  if (index >= limit) throw kit::OutOfRange("invalid vector subscript");
}

void ReportDataModel::check_column(int column) const {
  if (column < 0 || column >= column_count_) throw kit::OutOfRange("invalid vector subscript");
}

const ReportDataModel::Row& ReportDataModel::get_row(std::size_t index) const {
  check_index(index, rows_.size());
  return rows_[index];
}

// Spans columns 0 to column_count_ whatever the real length of the rows. Inserting row 3 in a
// ten-column model gives {kInsert, 3, 4, 0, 10}. A negative column count becomes 0 instead of
// wrapping to a huge unsigned number.
ReportChangeRecord ReportDataModel::whole_rows(std::uint32_t kind, std::size_t first,
                                               std::size_t end) const {
  return {kind, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end), 0,
          static_cast<std::uint32_t>(std::max(column_count_, 0))};
}

void ReportDataModel::insert_row(std::size_t index, const Row& row) {
  check_index(index, rows_.size() + 1);
  notify_changing(whole_rows(ReportChangeRecord::kInsert, index, index + 1));
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), row);
  notify(whole_rows(ReportChangeRecord::kInsert, index, index + 1));
}

void ReportDataModel::insert_rows(std::size_t position, std::vector<Row>&& rows) {
  check_index(position, rows_.size() + 1);
  if (rows.empty()) return;
  const std::size_t n = rows.size();
  notify_changing(whole_rows(ReportChangeRecord::kInsert, position, position + n));
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(position),
               std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  // Moving the rows out leaves n hollow ones behind, which this drops.
  rows.clear();
  notify(whole_rows(ReportChangeRecord::kInsert, position, position + n));
}

void ReportDataModel::remove_row(std::size_t index) {
  check_index(index, rows_.size());
  notify_changing(whole_rows(ReportChangeRecord::kRemove, index, index + 1));
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  notify(whole_rows(ReportChangeRecord::kRemove, index, index + 1));
}

void ReportDataModel::remove_rows(std::size_t first, std::size_t last) {
  // The range is half-open, so last may equal the row count. A reversed range is refused because
  // it would give erase an invalid pair of iterators.
  if (first > last || last > rows_.size()) throw kit::OutOfRange("invalid vector subscript");
  notify_changing(whole_rows(ReportChangeRecord::kRemove, first, last));
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
              rows_.begin() + static_cast<std::ptrdiff_t>(last));
  notify(whole_rows(ReportChangeRecord::kRemove, first, last));
}

void ReportDataModel::remove_rows(std::size_t first, std::size_t last, std::vector<Row>& taken) {
  if (first > last || last > rows_.size()) throw kit::OutOfRange("invalid vector subscript");
  notify_changing(whole_rows(ReportChangeRecord::kRemove, first, last));
  const auto begin = rows_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(last);
  // Each row's block changes hands; the emptied rows left behind are erased.
  taken.insert(taken.end(), std::make_move_iterator(begin), std::make_move_iterator(end));
  rows_.erase(begin, end);
  notify(whole_rows(ReportChangeRecord::kRemove, first, last));
}

void ReportDataModel::clear() {
  const std::size_t old_count = rows_.size();
  notify_changing(whole_rows(ReportChangeRecord::kRemove, 0, old_count));
  // Swapping with a temporary frees the storage as well, where rows_.clear() would keep the
  // capacity.
  std::vector<Row>().swap(rows_);
  notify(whole_rows(ReportChangeRecord::kRemove, 0, old_count));
}

bool ReportDataModel::rows_equal(const Row& a, const Row& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!cell_value_equals(a[i], b[i])) return false;
  }
  return true;
}

// Clamps the range to the longer row, then trims equal cells from both ends; equal cells between
// two changed ones stay inside. Ten-cell rows that differ in cells 2 and 5 turn [0, 10) into [2,
// 6). With no difference first runs up to end, giving the empty range [10, 10).
void ReportDataModel::changed_span(const Row& stored, const Row& row, int& first, int& end) {
  const auto longer = static_cast<int>(std::max(row.size(), stored.size()));
  end = std::clamp(end, 0, longer);
  first = std::clamp(first, 0, end);
  const auto same = [&](int i) {
    const auto at = static_cast<std::size_t>(i);
    return at < row.size() && at < stored.size() && cell_value_equals(row[at], stored[at]);
  };
  while (first < end && same(first)) ++first;
  while (end > first && same(end - 1)) --end;
}

// Handles the positions both sides have, then the tail, which is either an insert or a remove.
// Each step is announced just before it is made, but the records are told together at the end, so
// the announcement for row 5 comes when rows 0 to 4 already hold their new content.
void ReportDataModel::replace_rows(const std::vector<Row>& rows) {
  if (&rows == &rows_) return;
  std::optional<Changes> nested;
  Changes* changes = listeners_.empty() ? nullptr : &scratch(nested);
  const std::size_t kept = std::min(rows.size(), rows_.size());
  for (std::size_t i = 0; i < kept; ++i) {
    int first = 0;
    int end = static_cast<int>(std::max(rows[i].size(), rows_[i].size()));
    changed_span(rows_[i], rows[i], first, end);
    if (first == end) continue;
    // The assignment below writes the whole row, but cells outside the span are equal, so the span
    // names all that really changes.
    notify_changing({ReportChangeRecord::kUpdate, static_cast<std::uint32_t>(i),
                     static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(first),
                     static_cast<std::uint32_t>(end)});
    rows_[i] = rows[i];  // element-wise: equal-length rows keep their storage
    if (changes) {
      changes->push_back({ReportChangeRecord::kUpdate, static_cast<std::uint32_t>(i),
                          static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(end)});
    }
  }
  const std::size_t old_count = rows_.size();
  if (rows.size() > kept) {
    notify_changing(whole_rows(ReportChangeRecord::kInsert, kept, rows.size()));
    rows_.insert(rows_.end(), rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
    if (changes) changes->push_back(whole_rows(ReportChangeRecord::kInsert, kept, rows.size()));
  } else if (old_count > kept) {
    notify_changing(whole_rows(ReportChangeRecord::kRemove, kept, old_count));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    if (changes) changes->push_back(whole_rows(ReportChangeRecord::kRemove, kept, old_count));
  }
  if (changes && !changes->empty()) notify_changes(*changes);
}

void ReportDataModel::update_row(std::size_t index, const Row& row, int first_column,
                                 int end_column) {
  check_index(index, rows_.size());
  Row& stored = rows_[index];
  // A cell that only one of the rows has is a change; the range never reaches
  // past the longer row.
  int f = first_column;
  int e = end_column;
  // Must run before the write, after which the two rows would no longer differ.
  changed_span(stored, row, f, e);
  if (&row != &stored) {
    // The whole row is written, also cells outside the range told.
    notify_changing({ReportChangeRecord::kUpdate, static_cast<std::uint32_t>(index),
                     static_cast<std::uint32_t>(index + 1), 0,
                     static_cast<std::uint32_t>(std::max(stored.size(), row.size()))});
    stored = row;
  }  // element-wise: equal-length rows keep their storage
  notify({ReportChangeRecord::kUpdate, static_cast<std::uint32_t>(index),
          static_cast<std::uint32_t>(index + 1), static_cast<std::uint32_t>(f),
          static_cast<std::uint32_t>(e)});
}

void ReportDataModel::set_cell(std::size_t index, int column, const CellValue& value) {
  check_index(index, rows_.size());
  check_column(column);
  Row& stored = rows_[index];
  const auto at = static_cast<std::size_t>(column);
  // A cell that a short row lacks never counts as equal, so it is written even when value is a
  // default cell.
  if (at < stored.size() && cell_value_equals(stored[at], value)) return;
  notify_changing({ReportChangeRecord::kUpdate, static_cast<std::uint32_t>(index),
                   static_cast<std::uint32_t>(index + 1), static_cast<std::uint32_t>(column),
                   static_cast<std::uint32_t>(column + 1)});
  if (stored.size() <= at) stored.resize(at + 1);
  stored[at] = value;
  notify({ReportChangeRecord::kUpdate, static_cast<std::uint32_t>(index),
          static_cast<std::uint32_t>(index + 1), static_cast<std::uint32_t>(column),
          static_cast<std::uint32_t>(column + 1)});
}

void ReportDataModel::swap_rows(std::size_t a, std::size_t b) {
  if (a == b) return;
  check_index(a, rows_.size());
  check_index(b, rows_.size());
  notify_changing(whole_rows(ReportChangeRecord::kSwap, std::min(a, b), std::max(a, b)));
  std::swap(rows_[a], rows_[b]);
  notify(whole_rows(ReportChangeRecord::kSwap, std::min(a, b), std::max(a, b)));
}

// Gives the buffer for the records of one telling. Outside a telling that is changes_, cleared
// here and not after use. During one, listeners are still reading the outer records, so the new
// ones go into a deque in the caller's own optional, which lives until the caller returns.
ReportDataModel::Changes& ReportDataModel::scratch(std::optional<Changes>& nested) {
  if (notifying_ == 0) {
    changes_.clear();
    return changes_;
  }
  return nested.emplace();
}

void ReportDataModel::notify_changing(const ReportChangeRecord& record) {
  if (listeners_.empty()) return;
  listeners_.for_each([&](ChangeListener* listener) { listener->on_data_changing(*this, record); });
}

void ReportDataModel::notify(const ReportChangeRecord& record) {
  if (listeners_.empty()) return;
  std::optional<Changes> nested;
  Changes& changes = scratch(nested);
  changes.push_back(record);
  notify_changes(changes);
}

void ReportDataModel::notify(const ReportChangeRecord& first, const ReportChangeRecord& second) {
  if (listeners_.empty()) return;
  std::optional<Changes> nested;
  Changes& changes = scratch(nested);
  changes.push_back(first);
  changes.push_back(second);
  notify_changes(changes);
}

void ReportDataModel::notify_changes(Changes& changes) {
  // Raises the count for the time of the telling and lowers it on leaving, also by an exception; a
  // count left above zero would make scratch() hand out a fresh deque from then on.
  struct Depth {
    int& n;
    explicit Depth(int& count) : n(count) { ++n; }
    ~Depth() { --n; }
  } depth(notifying_);
  listeners_.for_each(
      [&](ChangeListener* listener) { listener->on_data_changed(*this, changes); });
}

}  // namespace widget
