// The row model of a report grid: rows of cells, and for every mutation the
// change records that tell listeners which rows were inserted, removed,
// updated or swapped and which columns an update touched. Listeners run
// synchronously, in list order, after the rows already hold the new content.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace widget {

struct ReportChangeRecord {
  enum Kind : std::uint32_t { kInsert = 0, kRemove = 1, kUpdate = 2, kSwap = 3 };

  std::uint32_t kind = kInsert;
  std::uint32_t first_row = 0;
  // One past the last row; for a swap the larger of the two rows.
  std::uint32_t end_row = 0;
  std::uint32_t first_column = 0;
  std::uint32_t end_column = 0;

  friend bool operator==(const ReportChangeRecord&, const ReportChangeRecord&) = default;
};

class ReportDataModel {
 public:
  using Row = std::vector<CellValue>;
  using Changes = std::deque<ReportChangeRecord>;

  class ChangeListener : public LinkableObject<0> {
   public:
    virtual ~ChangeListener() = default;
    // `changes` in the order they happened. A listener must not change the
    // model it is told about from here.
    virtual void on_data_changed(const ReportDataModel& model, const Changes& changes) = 0;
    // Before the rows change as `change` will tell, while they still hold
    // what they held: a listener that reads rows it was told of later (a
    // grid taking inserted rows at its next tick) takes now what the change
    // would overwrite or move. An update names the cells it will write; a
    // throw leaves the model as it was.
    virtual void on_data_changing(const ReportDataModel& /*model*/,
                                  const ReportChangeRecord& /*change*/) {}
    // Before the listener stops hearing of the model's changes (it is
    // removed, joins another model, or the model goes): whatever it would
    // still read from the rows it takes now.
    virtual void on_listening_ends() {}
    // Once the listener has joined the model (not when it was in its list
    // already): a listener that shows the rows takes those the model holds
    // by then, which no change will tell it of.
    virtual void on_listening_starts(const ReportDataModel& /*model*/) {}
  };

  // `column_count` is the end column of every whole-row record.
  explicit ReportDataModel(int column_count);
  ~ReportDataModel();  // unlinks the listeners that remain
  ReportDataModel(const ReportDataModel&) = delete;
  ReportDataModel& operator=(const ReportDataModel&) = delete;

  int column_count() const { return column_count_; }
  std::size_t row_count() const { return rows_.size(); }
  const std::vector<Row>& rows() const { return rows_; }
  // std::out_of_range "invalid vector subscript" past the last row.
  const Row& get_row(std::size_t index) const;

  LinkObjectContainer<ChangeListener>& listeners() { return listeners_; }
  void add_listener(ChangeListener* listener);
  void remove_listener(ChangeListener* listener);

  // Index errors of every mutation throw std::out_of_range "invalid vector
  // subscript" before anything changes.
  void insert_row(std::size_t index, const Row& row);
  // An empty range changes nothing and tells nobody.
  template <class It>
  void insert_rows(std::size_t position, It first, It last);
  // The same for rows handed over: they are moved in, with no copy, and
  // `rows` is left empty (its storage kept for the caller's next rows).
  void insert_rows(std::size_t position, std::vector<Row>&& rows);
  void remove_row(std::size_t index);
  // Also an empty range is told.
  void remove_rows(std::size_t first, std::size_t last);
  // The same, the rows handed to the caller instead of destroyed: appended
  // whole to `taken` in row order (moved, no cell touched), so that a list
  // making rows next fills their storage instead of allocating it. Told as
  // the plain removal is.
  void remove_rows(std::size_t first, std::size_t last, std::vector<Row>& taken);
  // Also an empty model is told {remove, 0, 0}.
  void clear();
  // Replaces the content. With `keep_leading`, the leading rows equal to the
  // old ones (same cells, alternative by alternative) are reported as kept:
  // {remove, k, old count} then {insert, k, new count}.
  template <class It>
  void set_rows(It first, It last, bool keep_leading);
  // Replaces the content keeping the rows where they are, for a list whose
  // rows are rebuilt whole but mostly stay (a book's levels): a row at a
  // position both have that changed is an update of its changed cells, the
  // rows past the old count one insert, those past the new count one
  // remove, all told in one call; nothing is told when nothing changed.
  void replace_rows(const std::vector<Row>& rows);
  // `row` is the complete new row; [first_column, end_column) is where the
  // caller expects changes. The range is trimmed to the cells that really
  // changed and reported even when nothing did.
  void update_row(std::size_t index, const Row& row, int first_column, int end_column);
  // Writes one cell (a short row grows to reach it), told as an update of
  // that cell; nothing at all when the cell holds the value already.
  // std::out_of_range past the last row or column.
  void set_cell(std::size_t index, int column, const CellValue& value);
  // Writes cell `column` of every row, row i getting value_of(i), told in
  // one call: each run of rows whose cell changed is one update of that
  // cell, nothing at all when every cell held its value (a list numbering
  // its rows tells one change, not one a row). std::out_of_range past the
  // last column.
  template <class ValueOf>
  void set_column(int column, ValueOf value_of);
  // Nothing at all for a == b.
  void swap_rows(std::size_t a, std::size_t b);

  // True when the two rows have the same cells (used by set_rows).
  static bool rows_equal(const Row& a, const Row& b);

 private:
  void check_index(std::size_t index, std::size_t limit) const;
  void check_column(int column) const;
  // Narrows [first, end) to the cells that differ between the rows (a cell
  // only one of them has differs); the range never reaches past the longer.
  static void changed_span(const Row& stored, const Row& row, int& first, int& end);
  ReportChangeRecord whole_rows(std::uint32_t kind, std::size_t first, std::size_t end) const;
  // Tells the listeners of a change about to be made (on_data_changing).
  void notify_changing(const ReportChangeRecord& record);
  void notify(const ReportChangeRecord& record);
  void notify(const ReportChangeRecord& first, const ReportChangeRecord& second);
  void notify_changes(Changes& changes);
  Changes& scratch(std::optional<Changes>& nested);

  std::vector<Row> rows_;
  int column_count_;
  LinkObjectContainer<ChangeListener> listeners_;
  // The records of the mutation being told, kept so that telling allocates
  // nothing; a nested mutation (a misbehaving listener) gets its own.
  Changes changes_;
  // set_column's new values of the changed cells, kept for their storage.
  std::vector<CellValue> column_values_;
  int notifying_ = 0;
};

template <class It>
void ReportDataModel::insert_rows(std::size_t position, It first, It last) {
  check_index(position, rows_.size() + 1);
  if (first == last) return;
  // Copied out first: the range may be rows of this model.
  std::vector<Row> copies(first, last);
  const std::size_t n = copies.size();
  notify_changing(whole_rows(ReportChangeRecord::kInsert, position, position + n));
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(position),
               std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  notify(whole_rows(ReportChangeRecord::kInsert, position, position + n));
}

template <class ValueOf>
void ReportDataModel::set_column(int column, ValueOf value_of) {
  check_column(column);
  const auto at = static_cast<std::size_t>(column);
  const auto write = [&](std::size_t i, CellValue&& value) {
    Row& stored = rows_[i];
    if (stored.size() <= at) stored.resize(at + 1);
    stored[at] = std::move(value);
  };
  if (listeners_.empty()) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      CellValue value = value_of(i);
      const Row& stored = rows_[i];
      if (at < stored.size() && cell_value_equals(stored[at], value)) continue;
      write(i, std::move(value));
    }
    return;
  }
  // The changed cells are found first, so that the listeners hear of each
  // run of rows before it is written (the storage is kept for the next call).
  std::optional<Changes> nested;
  Changes& changes = scratch(nested);
  std::vector<CellValue> nested_values;
  std::vector<CellValue>& values = notifying_ == 0 ? column_values_ : nested_values;
  values.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    CellValue value = value_of(i);
    const Row& stored = rows_[i];
    if (at < stored.size() && cell_value_equals(stored[at], value)) continue;
    values.push_back(std::move(value));
    const auto row = static_cast<std::uint32_t>(i);
    if (!changes.empty() && changes.back().end_row == row) {
      ++changes.back().end_row;  // the run of changed rows grows
    } else {
      changes.push_back({ReportChangeRecord::kUpdate, row, row + 1,
                         static_cast<std::uint32_t>(column),
                         static_cast<std::uint32_t>(column + 1)});
    }
  }
  if (changes.empty()) return;
  std::size_t next = 0;
  for (const ReportChangeRecord& run : changes) {
    notify_changing(run);
    for (std::uint32_t row = run.first_row; row < run.end_row; ++row)
      write(row, std::move(values[next++]));
  }
  notify_changes(changes);
}

template <class It>
void ReportDataModel::set_rows(It first, It last, bool keep_leading) {
  // Built before the old rows go: the range may be rows of this model.
  std::vector<Row> fresh(first, last);
  std::size_t kept = 0;
  if (keep_leading) {
    while (kept < rows_.size() && kept < fresh.size() && rows_equal(rows_[kept], fresh[kept])) {
      ++kept;
    }
  }
  const std::size_t old_count = rows_.size();
  notify_changing(whole_rows(ReportChangeRecord::kRemove, kept, old_count));
  rows_.swap(fresh);  // the old rows and their storage go with `fresh`
  fresh = std::vector<Row>();
  notify(whole_rows(ReportChangeRecord::kRemove, kept, old_count),
         whole_rows(ReportChangeRecord::kInsert, kept, rows_.size()));
}

}  // namespace widget
