#include "qv_orbisk/widgets/report_ctrl_base.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/kit_error.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/widgets/report_views.h"

namespace widget {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.widgets");
  return instance;
}

// Applied entries kept for their row storage, and the rows and the cells
// (an update's block, an insert's saved cells) one of them keeps; a larger
// burst or insert allocates anew and is not kept, so an idle grid holds
// little.
constexpr std::size_t kSpareEntryLimit = 64;
constexpr std::size_t kSpareRowLimit = 1;
constexpr std::size_t kSpareCellLimit = 64;
// A queue longer than this plus twice the model's rows (the interface has
// fallen far behind the data) becomes one re-fill of the grid.
constexpr std::size_t kQueueSlack = 64;

}  // namespace

ReportCtrlBase::ReportCtrlBase(std::string settings_name, ReportRecordBackend& backend)
    : settings_name_(std::move(settings_name)), backend_(backend) {
  summary_rows_.push_back({"Summary", {}});
}

ReportCtrlBase::~ReportCtrlBase() = default;

// --- setup ---

void ReportCtrlBase::AddColumn(ReportColumn column, int alignment, bool summary) {
  if (column.item_index < 0) throw kit::InvalidArgument("A column needs an item index of 0 or more");
  const auto index = static_cast<std::size_t>(column.item_index);
  if (prototypes_.use_count() > 1) {
    // Records still make items from the prototypes as they are: they keep
    // those, the columns go on with copies.
    auto copies = std::make_shared<ReportPrototypes>();
    copies->reserve(prototypes_->size());
    for (const auto& prototype : *prototypes_)
      copies->push_back(prototype ? prototype->Clone() : nullptr);
    prototypes_ = std::move(copies);
  }
  if (prototypes_->size() <= index) {
    prototypes_->resize(index + 1);
    column_of_item_.resize(index + 1, -1);
  }
  if (column.prototype) column.cell_kind = column.prototype->GetCellKind();
  (*prototypes_)[index] = std::move(column.prototype);
  column.summary = summary;
  column.alignment = alignment;
  const std::size_t hash = column.caption.find('#');
  if (hash != std::string::npos) {
    column.menu_name = column.caption.substr(hash + 1);
    column.caption.erase(hash);
  }
  backend_.AddColumn(column);
  if (column_of_item_[index] >= 0) {
    columns_[static_cast<std::size_t>(column_of_item_[index])] = std::move(column);
  } else {
    column_of_item_[index] = static_cast<int>(columns_.size());
    columns_.push_back(std::move(column));
  }
}

const ReportColumn* ReportCtrlBase::GetColumn(int item_index) const {
  if (item_index < 0 || static_cast<std::size_t>(item_index) >= column_of_item_.size()) {
    return nullptr;
  }
  const int at = column_of_item_[static_cast<std::size_t>(item_index)];
  return at < 0 ? nullptr : &columns_[static_cast<std::size_t>(at)];
}

void ReportCtrlBase::ShowSummaryRow(bool show) {
  show_summary_rows_ = show;
  if (backend_.HasWindow()) Populate();
}

void ReportCtrlBase::StartRefreshTimer(std::chrono::milliseconds period) {
  backend_.SetTimer(kRefreshTimer, period);
}

void ReportCtrlBase::AddSummaryRow(std::string caption, SummaryFunction values,
                                   std::size_t position) {
  SummaryRowDefinition definition{std::move(caption), std::move(values)};
  if (position < summary_rows_.size()) {
    summary_rows_[position] = std::move(definition);
  } else {
    summary_rows_.push_back(std::move(definition));
  }
}

int ReportCtrlBase::GetFirstOrderedColumnIndex() const {
  const std::vector<int>& order = backend_.GetSortOrder();
  return order.empty() ? -1 : order.front();
}

std::vector<int> ReportCtrlBase::GetSelectedRowIndices() const {
  std::vector<int> indices = backend_.GetSelectedRecordIndices();
  indices.erase(std::remove(indices.begin(), indices.end(), -1), indices.end());
  return indices;
}

// --- records ---

namespace {
// The cell of a row too short for its record's items.
const CellValue kMissingCell;
// What a gap in the item indices gets.
const CEmptyReportItem kEmptyItem;
}  // namespace

void ReportRecord::TakeCells(std::shared_ptr<const ReportPrototypes> prototypes,
                             std::vector<CellValue>& row) {
  const std::size_t count = prototypes ? prototypes->size() : 0;
  items_.resize(count);  // items past the columns go; those missing are cloned when made
  cells_.swap(row);
  MarkAllUnmade(count);
  prototypes_ = count > 0 ? std::move(prototypes) : nullptr;
  if (count == 0) cells_.clear();
}

void ReportRecord::CopyCells(std::shared_ptr<const ReportPrototypes> prototypes,
                             const std::vector<CellValue>& row) {
  const std::size_t count = prototypes ? prototypes->size() : 0;
  items_.resize(count);
  if (count == 0) {
    cells_.clear();
  } else {
    assign_cell_values(cells_, row);  // into the storage the record has
  }
  MarkAllUnmade(count);
  prototypes_ = count > 0 ? std::move(prototypes) : nullptr;
}

void ReportRecord::SetUnmadeCell(std::size_t index, CellValue value) {
  if (!IsItemUnmade(index)) return;
  if (cells_.size() <= index) cells_.resize(index + 1);
  cells_[index] = std::move(value);
}

bool ReportRecord::UpdateUnmadeCell(std::size_t index, const CellValue& value) {
  if (!IsItemUnmade(index) || index >= prototypes_->size()) return false;
  const CDyncReportItem* prototype = (*prototypes_)[index].get();
  if (!prototype || !prototype->KeepsOnlyItsValue()) return false;
  if (cells_.size() <= index) cells_.resize(index + 1);
  assign_cell_value(cells_[index], value);
  return true;
}

bool ReportRecord::UnmadeSortValue(std::size_t index, kit::ReportSortValue& value) const {
  if (!IsItemUnmade(index) || index >= prototypes_->size()) return false;
  const CDyncReportItem* prototype = (*prototypes_)[index].get();
  return prototype &&
         prototype->SortValueOfCell(index < cells_.size() ? cells_[index] : kMissingCell, value);
}

void ReportRecord::MarkAllUnmade(std::size_t count) {
  unmade_count_ = count;
  unmade_first_ = count >= kInlineFlags ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  unmade_rest_.clear();
  for (std::size_t from = kInlineFlags; from < count; from += kInlineFlags) {
    const std::size_t bits = std::min(count - from, kInlineFlags);
    unmade_rest_.push_back(bits == kInlineFlags ? ~std::uint64_t{0}
                                                : (std::uint64_t{1} << bits) - 1);
  }
}

void ReportRecord::MarkMade(std::size_t index) const {
  if (!IsItemUnmade(index)) return;
  if (index < kInlineFlags) {
    unmade_first_ &= ~(std::uint64_t{1} << index);
  } else {
    unmade_rest_[index / kInlineFlags - 1] &= ~(std::uint64_t{1} << (index % kInlineFlags));
  }
  if (--unmade_count_ > 0) return;
  // All made: the cells and the prototypes are no longer needed.
  std::vector<CellValue>().swap(cells_);
  std::vector<std::uint64_t>().swap(unmade_rest_);
  prototypes_.reset();
}

void ReportRecord::MakeItem(std::size_t index) const {
  const ReportPrototypes& prototypes = *prototypes_;
  const CDyncReportItem& prototype = index < prototypes.size() && prototypes[index]
                                         ? *prototypes[index]
                                         : static_cast<const CDyncReportItem&>(kEmptyItem);
  std::unique_ptr<CDyncReportItem>& item = items_[index];
  if (!item || !item->ResetTo(prototype)) item = prototype.Clone();
  // Made before its value goes in: an item whose value cannot be read still
  // stands as its prototype's fresh clone.
  const CellValue& cell = index < cells_.size() ? cells_[index] : kMissingCell;
  struct Made {
    const ReportRecord& record;
    std::size_t index;
    ~Made() { record.MarkMade(index); }
  } made{*this, index};
  item->SetValue(cell);
}

std::unique_ptr<ReportRecord> ReportCtrlBase::BuildRecord(const ReportDataModel::Row& row) const {
  auto record = std::make_unique<ReportRecord>();
  record->ReserveItems(prototypes_->size());
  for (std::size_t i = 0; i < prototypes_->size(); ++i) {
    // A gap in the item indices gets an empty item, and a short row default
    // cells, so that item i of every record is column i's.
    std::unique_ptr<CDyncReportItem> item =
        (*prototypes_)[i] ? (*prototypes_)[i]->Clone() : std::make_unique<CEmptyReportItem>();
    item->SetValue(i < row.size() ? row[i] : kMissingCell);
    record->AddItem(std::move(item));
  }
  return record;
}

void ReportCtrlBase::UpdateRecordItems(ReportRecord& record, const ReportDataModel::Row& row,
                                       std::size_t first, std::size_t end,
                                       std::size_t row_offset) {
  UpdateRecordItems(record, std::span<const CellValue>(row), first, end, row_offset);
}

void ReportCtrlBase::UpdateRecordItems(ReportRecord& record, std::span<const CellValue> row,
                                       std::size_t first, std::size_t end, std::size_t row_offset) {
  for (std::size_t i = std::max(first, row_offset); i < end && i - row_offset < row.size(); ++i) {
    // An item not made yet that shows only its value needs no making for a
    // change (a renumbered row's number).
    const CellValue& value = row[i - row_offset];
    if (record.UpdateUnmadeCell(i, value)) continue;
    if (CDyncReportItem* item = record.GetItem(i)) item->SetValue(value);
  }
}

std::span<const CellValue> ReportCtrlBase::UpdatedCells(const ChangeQueueEntry& entry, int k) {
  const auto at = static_cast<std::size_t>(k);
  if (entry.flat_width == 0) return entry.rows[at];
  return std::span<const CellValue>(entry.cells).subspan(at * entry.flat_width, entry.flat_width);
}

// --- the change queue ---

void ReportCtrlBase::on_data_changed(const ReportDataModel& model,
                                     const ReportDataModel::Changes& changes) {
  if (!backend_.HasWindow()) return;
  const std::size_t queued_before = queue_end_;
  try {
    for (std::size_t i = 0; i < changes.size(); ++i)
      Queue(model, changes[i], i + 1 == changes.size());
  } catch (...) {
    // All of this call or nothing: a half-queued burst would be applied
    // without the rest of its records.
    for (std::size_t q = queued_before; q < queue_end_; ++q) ForgetSource(queue_[q]);
    queue_end_ = queued_before;
    ++pending_generation_;
    throw;
  }
  if (GetQueuedChangeCount() > kQueueSlack + 2 * model.row_count()) CollapseQueue(model);
  backend_.PostMessage(kApplyChangesMessage, 0, 0);
}

void ReportCtrlBase::Queue(const ReportDataModel& model, const ReportChangeRecord& change,
                           bool last) {
  const bool carries_rows =
      change.kind == ReportChangeRecord::kInsert || change.kind == ReportChangeRecord::kUpdate;
  const std::size_t n =
      carries_rows && change.end_row > change.first_row ? change.end_row - change.first_row : 0;
  // Checked before an entry is taken: a failure leaves the queue as it was.
  if (n > 0) model.get_row(change.end_row - 1);  // the range must still be there
  const bool row_update = change.kind == ReportChangeRecord::kUpdate && n == 1;
  if (row_update) {
    // A row updated again before the grid took its last update: that entry
    // takes both spans, read from the row as it is now (every change of the
    // row since is in that entry), so that a grid that falls behind queues
    // no more than one update a row.
    if (ChangeQueueEntry* pending = PendingUpdateOf(change.first_row)) {
      ReportChangeRecord merged = pending->change;
      merged.first_column = std::min(merged.first_column, change.first_column);
      merged.end_column = std::max(merged.end_column, change.end_column);
      FillEntry(*pending, model, merged, 1);
      return;
    }
  } else {
    // Rows moved, or several rows written at once: no queued update is
    // taken for a later one past this.
    ++pending_generation_;
  }
  ChangeQueueEntry& entry = NextQueueEntry();
  if (row_update) {
    if (pending_rows_.size() <= change.first_row) pending_rows_.resize(change.first_row + 1);
    pending_rows_[change.first_row] = {pending_generation_, queue_end_ - 1};
  }
  if (n > 0 && last && change.kind == ReportChangeRecord::kInsert) {
    // No copy: the model tells before it moves the rows or writes them.
    entry.change = change;
    entry.first_cell = 0;
    entry.source = &model;
    entry.source_first = change.first_row;
    entry.saved.clear();
    ++unread_inserts_;
    return;
  }
  FillEntry(entry, model, change, n);
}

ReportCtrlBase::ChangeQueueEntry* ReportCtrlBase::PendingUpdateOf(std::uint32_t row) {
  if (row >= pending_rows_.size()) return nullptr;
  const PendingRow& pending = pending_rows_[row];
  if (pending.generation != pending_generation_ || pending.entry < queue_head_ ||
      pending.entry >= queue_end_)
    return nullptr;
  ChangeQueueEntry& entry = queue_[pending.entry];
  const ReportChangeRecord& change = entry.change;
  if (change.kind != ReportChangeRecord::kUpdate || change.first_row != row ||
      change.end_row != row + 1 || entry.source)
    return nullptr;
  return &entry;
}

void ReportCtrlBase::FillEntry(ChangeQueueEntry& entry, const ReportDataModel& model,
                               const ReportChangeRecord& change, std::size_t n) {
  entry.change = change;
  entry.first_cell = 0;
  const bool update = change.kind == ReportChangeRecord::kUpdate;
  entry.flat_width = 0;
  if (update) {
    entry.first_cell = change.first_column;
    // Rows that all hold the whole span go into one block of cells: a
    // column written in every row (a renumbering) takes no row apiece.
    const std::vector<ReportDataModel::Row>& rows = model.rows();
    const auto holds_span = [&](std::size_t k) {
      return rows[change.first_row + k].size() >= change.end_column;
    };
    std::size_t k = 0;
    while (k < n && holds_span(k)) ++k;
    if (n > 0 && k == n && change.end_column > change.first_column) {
      const std::size_t width = change.end_column - change.first_column;
      entry.rows.clear();
      entry.cells.resize(n * width);
      CellValue* out = entry.cells.data();
      for (std::size_t r = 0; r < n; ++r) {
        const CellValue* in = rows[change.first_row + r].data() + change.first_column;
        for (std::size_t c = 0; c < width; ++c) assign_cell_value(*out++, in[c]);
      }
      entry.flat_width = static_cast<std::uint32_t>(width);
      return;
    }
  }
  entry.rows.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const ReportDataModel::Row& row = model.get_row(change.first_row + k);
    ReportDataModel::Row& copy = entry.rows[k];
    if (update) {
      const std::size_t first = std::min<std::size_t>(change.first_column, row.size());
      const std::size_t end =
          std::clamp<std::size_t>(change.end_column, first, row.size());
      copy.assign(row.begin() + static_cast<std::ptrdiff_t>(first),
                  row.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      assign_cell_values(copy, row);
    }
  }
}

void ReportCtrlBase::CollapseQueue(const ReportDataModel& model) {
  for (std::size_t q = queue_head_; q < queue_end_; ++q) ForgetSource(queue_[q]);
  queue_end_ = queue_head_;
  ++pending_generation_;
  // Every record the grid holds goes, and the model's rows come, read from
  // the model when applied.
  ChangeQueueEntry& removal = NextQueueEntry();
  removal.change = {ReportChangeRecord::kRemove, 0,
                    static_cast<std::uint32_t>(backend_.GetRecordCount()), 0, 0};
  removal.rows.clear();
  removal.flat_width = 0;
  const auto rows = static_cast<std::uint32_t>(model.row_count());
  if (rows == 0) return;
  ChangeQueueEntry& refill = NextQueueEntry();
  refill.change = {ReportChangeRecord::kInsert, 0, rows, 0, 0};
  refill.first_cell = 0;
  refill.flat_width = 0;
  refill.source = &model;
  refill.source_first = 0;
  refill.saved.clear();
  ++unread_inserts_;
}

void ReportCtrlBase::ForgetSource(ChangeQueueEntry& entry) {
  if (!entry.source) return;
  entry.source = nullptr;
  entry.saved.clear();
  --unread_inserts_;
}

void ReportCtrlBase::CopyInsertedRows(ChangeQueueEntry& entry) {
  const std::vector<ReportDataModel::Row>& rows = entry.source->rows();
  const std::size_t n = entry.change.end_row - entry.change.first_row;
  entry.rows.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    assign_cell_values(entry.rows[k], rows.at(entry.source_first + k));
  // Newest first, so that the value a cell had when inserted is the one left.
  for (auto it = entry.saved.rbegin(); it != entry.saved.rend(); ++it) {
    ReportDataModel::Row& row = entry.rows[it->row];
    if (row.size() <= it->cell) row.resize(it->cell + 1);
    row[it->cell] = std::move(it->value);
  }
  ForgetSource(entry);
}

void ReportCtrlBase::on_data_changing(const ReportDataModel& model,
                                      const ReportChangeRecord& change) {
  if (unread_inserts_ == 0) return;
  // Cells kept for one insert before its rows are rather copied whole.
  constexpr std::size_t kSavedCellsPerRow = 2;
  for (std::size_t q = queue_head_; q < queue_end_; ++q) {
    ChangeQueueEntry& entry = queue_[q];
    if (entry.source != &model) continue;
    const std::uint32_t count = entry.change.end_row - entry.change.first_row;
    const std::uint32_t first = entry.source_first;
    const std::uint32_t end = first + count;
    switch (change.kind) {
      case ReportChangeRecord::kInsert:
        // Rows inserted above push them down; rows inserted among them
        // split them.
        if (change.end_row <= change.first_row || change.first_row >= end) break;
        if (change.first_row <= first) {
          entry.source_first += change.end_row - change.first_row;
        } else {
          CopyInsertedRows(entry);
        }
        break;
      case ReportChangeRecord::kRemove:
        if (change.end_row <= change.first_row || change.first_row >= end) break;
        if (change.end_row <= first) {
          entry.source_first -= change.end_row - change.first_row;
        } else {
          CopyInsertedRows(entry);
        }
        break;
      case ReportChangeRecord::kUpdate: {
        const std::uint32_t from = std::max(first, change.first_row);
        const std::uint32_t to = std::min(end, change.end_row);
        if (from >= to) break;
        // A cell whose item keeps only its value needs no saving: the
        // update queued next writes it before anything reads it (a
        // re-fill's renumbering of its new rows).
        const ReportPrototypes& prototypes = *prototypes_;
        for (std::uint32_t c = change.first_column; c < change.end_column; ++c) {
          if (c < prototypes.size() && prototypes[c] && prototypes[c]->KeepsOnlyItsValue())
            continue;
          for (std::uint32_t r = from; r < to; ++r) {
            const ReportDataModel::Row& row = model.rows()[r];
            entry.saved.push_back({r - first, c, c < row.size() ? row[c] : CellValue()});
          }
        }
        if (entry.saved.size() > kSavedCellsPerRow * count + 64) CopyInsertedRows(entry);
        break;
      }
      default: {
        // A swap: either of its rows among them is copied with them.
        const auto among = [&](std::uint32_t row) { return row >= first && row < end; };
        if (among(change.first_row) || among(change.end_row)) CopyInsertedRows(entry);
        break;
      }
    }
  }
}

void ReportCtrlBase::on_listening_ends() {
  for (std::size_t q = queue_head_; unread_inserts_ > 0 && q < queue_end_; ++q) {
    if (queue_[q].source) CopyInsertedRows(queue_[q]);
  }
  listened_ = nullptr;
}

void ReportCtrlBase::on_listening_starts(const ReportDataModel& model) {
  listened_ = &model;
  TakeListenedRows();
}

void ReportCtrlBase::TakeListenedRows() {
  if (!listened_ || listened_->row_count() == 0 || !backend_.HasWindow()) return;
  // What waits is applied first, so that the records counted are all there
  // are.
  OnApplyDataChanges();
  const auto columns = static_cast<std::uint32_t>(std::max(listened_->column_count(), 0));
  ReportDataModel::Changes changes;
  if (const int held = backend_.GetRecordCount(); held > 0)
    changes.push_back({ReportChangeRecord::kRemove, 0, static_cast<std::uint32_t>(held), 0, columns});
  changes.push_back({ReportChangeRecord::kInsert, 0,
                     static_cast<std::uint32_t>(listened_->row_count()), 0, columns});
  on_data_changed(*listened_, changes);
}

ReportCtrlBase::ChangeQueueEntry& ReportCtrlBase::NextQueueEntry() {
  if (queue_end_ == queue_.size()) queue_.emplace_back();
  return queue_[queue_end_++];
}

void ReportCtrlBase::ResetQueue() {
  queue_head_ = queue_end_ = 0;
  ++pending_generation_;
  unread_inserts_ = 0;  // every entry was applied
  if (queue_.size() > kSpareEntryLimit) queue_.resize(kSpareEntryLimit);
  for (ChangeQueueEntry& entry : queue_) {
    entry.source = nullptr;
    if (entry.rows.size() > kSpareRowLimit) std::vector<ReportDataModel::Row>().swap(entry.rows);
    if (entry.cells.capacity() > kSpareCellLimit) std::vector<CellValue>().swap(entry.cells);
    if (entry.saved.capacity() > kSpareCellLimit)
      std::vector<ChangeQueueEntry::SavedCell>().swap(entry.saved);
  }
}

void ReportCtrlBase::OnApplyDataChanges() {
  if (IsQueueEmpty()) return;
  // The records this tick dropped and no added row took go at its end,
  // also when a change fails.
  struct SpareRecordsDropped {
    std::vector<std::unique_ptr<ReportRecord>>& records;
    ~SpareRecordsDropped() { records.clear(); }
  } dropped{spare_records_};
  bool need_populate = false;
  bool rows_removed = false;
  // Each entry leaves the queue before it is applied, so an entry that fails
  // is not applied again by the next message.
  for (std::size_t n = GetQueuedChangeCount(); n > 0; --n) {
    ChangeQueueEntry& entry = queue_[queue_head_++];
    if (entry.change.kind != ReportChangeRecord::kRemove) {
      ApplyEntry(entry, need_populate, rows_removed);
      continue;
    }
    // A re-filled list drops its rows one message at a time: removals that
    // join into one span go out of the grid together, with one shift of its
    // list instead of one per row.
    int first = static_cast<int>(entry.change.first_row);
    int end = static_cast<int>(entry.change.end_row);
    while (n > 1 && queue_[queue_head_].change.kind == ReportChangeRecord::kRemove) {
      const ReportChangeRecord& next = queue_[queue_head_].change;
      const int next_first = static_cast<int>(next.first_row);
      const int next_end = static_cast<int>(next.end_row);
      if (next_first == first) {
        end += std::max(0, next_end - next_first);  // the rows that followed the span
      } else if (next_end == first) {
        first = next_first;  // the rows just before it
      } else if (next_end > next_first) {
        break;
      }
      ++queue_head_;
      --n;
    }
    RemoveSpan(first, end, need_populate, rows_removed);
  }
  if (IsQueueEmpty()) ResetQueue();
  if (need_populate) {
    Populate();
  } else {
    // The summary rows follow at the next paint tick, once for every
    // change until then.
    if (show_summary_rows_) summary_stale_ = true;
    backend_.RedrawControl();
  }
  if (rows_removed) NotifyFocusedRow();
  quiet_since_last_tick_ = false;
}

void ReportCtrlBase::ApplyEntry(ChangeQueueEntry& entry, bool& need_populate, bool& rows_removed) {
  const ReportChangeRecord& change = entry.change;
  const int first = static_cast<int>(change.first_row);
  const int end = static_cast<int>(change.end_row);
  switch (change.kind) {
    case ReportChangeRecord::kInsert:
      // The guards below keep a record list that went out of step with the
      // model (changes made while there was no window) from being indexed
      // past its end.
      // All of them in one go: the grid shifts its list once.
      if (end > first) {
        // Rows read from the model now, as they were inserted.
        const ReportDataModel* source = entry.source;
        const std::uint32_t source_first = entry.source_first;
        if (source) {
          entry.source = nullptr;
          --unread_inserts_;
        }
        std::vector<std::unique_ptr<ReportRecord>>& records = inserting_;
        records.clear();
        records.reserve(static_cast<std::size_t>(end - first));
        for (int i = first; i < end; ++i) {
          std::unique_ptr<ReportRecord> record;
          // A record dropped earlier in this tick takes the row, keeping its
          // items to reset; one with children does not.
          while (!record && !spare_records_.empty()) {
            record = std::move(spare_records_.back());
            spare_records_.pop_back();
            if (record->GetChildCount() > 0) record.reset();
          }
          if (!record) record = std::make_unique<ReportRecord>();
          // The record takes the row's cells; its items are made as they
          // are shown, sorted by or read.
          const auto k = static_cast<std::size_t>(i - first);
          if (source) {
            record->CopyCells(prototypes_, source->rows().at(source_first + k));
          } else {
            record->TakeCells(prototypes_, entry.rows[k]);
          }
          records.push_back(std::move(record));
        }
        // Newest first, so that the value a cell had when inserted is left.
        for (auto it = entry.saved.rbegin(); it != entry.saved.rend(); ++it)
          records[it->row]->SetUnmadeCell(it->cell, std::move(it->value));
        entry.saved.clear();
        backend_.InsertRecords(std::min(first, backend_.GetRecordCount()), records);
        need_populate = true;
      }
      break;
    case ReportChangeRecord::kRemove:
      RemoveSpan(first, end, need_populate, rows_removed);
      break;
    case ReportChangeRecord::kUpdate: {
      // Rows move only when a sort cell's value changes; the update's span
      // (trimmed of unchanged cells at its ends only) may cross sort cells
      // that kept their values.
      for (const int item : backend_.GetSortOrder()) {
        if (need_populate) break;
        if (item < 0 || static_cast<std::uint32_t>(item) < change.first_column ||
            static_cast<std::uint32_t>(item) >= change.end_column)
          continue;
        const auto at = static_cast<std::size_t>(item) - entry.first_cell;
        for (int k = first; k < end && k < backend_.GetRecordCount(); ++k) {
          const std::span<const CellValue> cells = UpdatedCells(entry, k - first);
          const CDyncReportItem* held = backend_.GetRecord(k).GetItem(static_cast<std::size_t>(item));
          if (!held || at >= cells.size() || !cell_value_equals(held->GetValue(), cells[at])) {
            need_populate = true;
            break;
          }
        }
      }
      const int held = std::min(end, backend_.GetRecordCount());
      for (int k = first; k < held; ++k) {
        UpdateRecordItems(backend_.GetRecord(k), UpdatedCells(entry, k - first),
                          change.first_column, change.end_column, entry.first_cell);
      }
      break;
    }
    case ReportChangeRecord::kSwap: {
      if (first >= end || end >= backend_.GetRecordCount()) break;
      // Each record stays alive while it is out of the list.
      std::unique_ptr<ReportRecord> low = backend_.RemoveRecordAt(first);
      std::unique_ptr<ReportRecord> high = backend_.RemoveRecordAt(end - 1);
      backend_.InsertRecord(first, std::move(high));
      backend_.InsertRecord(end, std::move(low));
      need_populate = true;
      break;
    }
    default:
      break;
  }
}

void ReportCtrlBase::RemoveSpan(int first, int end, bool& need_populate, bool& rows_removed) {
  if (end > first) need_populate = true;
  if (first == 0 && backend_.GetRecordCount() == end - first) {
    // A complete set empties the list and refills it in the same tick: its
    // rows take the records back instead of a teardown and as many new ones.
    backend_.TakeAllRecords(spare_records_);
  } else if (end > first && first < backend_.GetRecordCount()) {
    backend_.TakeRecords(first, end - first, spare_records_);
  }
  rows_removed = true;
}

bool ReportCtrlBase::OnWindowMessage(unsigned id, std::uintptr_t, std::intptr_t) {
  if (id != kApplyChangesMessage) return false;
  try {
    OnApplyDataChanges();
  } catch (const std::exception& e) {
    LOG4CPLUS_ERROR(logger(), "Grid " << settings_name_ << " could not apply its changes: "
                                      << e.what());
  }
  return true;
}

bool ReportCtrlBase::OnTimer(unsigned id) {
  if (id != kRefreshTimer) return false;
  if (quiet_since_last_tick_) backend_.RedrawControl();
  quiet_since_last_tick_ = true;
  return true;
}

void ReportCtrlBase::Populate() {
  const int before = backend_.GetRowCount();
  const int top = backend_.GetTopRowIndex();
  backend_.Populate();
  if (show_summary_rows_) {
    RebuildSummaryRows();
    backend_.AdjustScrollBars();
  }
  if (keep_focused_row_) {
    if (backend_.GetFocusedRowPosition() < 0) backend_.SetTopRow(0);
    return;
  }
  const int after = backend_.GetRowCount();
  if (before == 0) {
    backend_.SetTopRow(0);
    return;
  }
  // Rows inserted above the view push the top row down by as many, so that
  // the rows in view stay in place.
  const int t = top + (after - before);
  if (t >= 0 && t <= before) backend_.SetTopRow(t);
}

// --- summary rows ---

bool ReportCtrlBase::ComputeSummaryRow(const SummaryRowDefinition& definition,
                                       std::vector<CellValue>& cells) {
  cells.assign(prototypes_->size(), CellValue());
  summary_failed_.assign(prototypes_->size(), false);
  ++summary_computations_;
  try {
    if (definition.values) {
      definition.values(cells);
    } else {
      CalcSummaryValues(cells);
    }
  } catch (const std::exception& e) {
    // A value function of an owner that fails gives no summary row; the
    // grid itself carries on.
    LOG4CPLUS_ERROR(logger(), "Grid " << settings_name_ << ": summary row \"" << definition.caption
                                      << "\" failed: " << e.what());
    return false;
  }
  return true;
}

void ReportCtrlBase::OnPaintTick() {
  if (tick_handler_) tick_handler_();
  if (!summary_stale_ || !IsQueueEmpty()) return;
  summary_stale_ = false;
  if (!show_summary_rows_ || backend_.GetRowCount() == 0) return;
  std::vector<CellValue> cells;
  for (std::size_t n = 0; n < summary_rows_.size(); ++n) {
    ReportRecord* record = backend_.GetSummaryRecord(n);
    if (!record) return Populate();  // not shown yet: built with the rows
    if (!ComputeSummaryRow(summary_rows_[n], cells)) continue;
    // A column that failed this time shows empty, as a rebuilt row does.
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (summary_failed_[i]) cells[i] = CellValue();
    }
    UpdateRecordItems(*record, cells, 0, cells.size());
  }
  backend_.RedrawControl();
}

void ReportCtrlBase::RebuildSummaryRows() {
  if (!IsQueueEmpty() || !show_summary_rows_ || backend_.GetRowCount() == 0) return;
  summary_stale_ = false;
  std::vector<CellValue> cells;
  for (const SummaryRowDefinition& definition : summary_rows_) {
    if (!ComputeSummaryRow(definition, cells)) continue;
    backend_.AddSummaryRow(definition.caption, BuildSummaryRecord(cells));
  }
}

std::unique_ptr<ReportRecord> ReportCtrlBase::BuildSummaryRecord(
    const std::vector<CellValue>& cells) const {
  auto record = std::make_unique<ReportRecord>();
  record->ReserveItems(prototypes_->size());
  for (std::size_t i = 0; i < prototypes_->size(); ++i) {
    const ReportColumn* column = GetColumn(static_cast<int>(i));
    const bool failed = i < summary_failed_.size() && summary_failed_[i];
    if (column && column->summary && (*prototypes_)[i] && !failed) {
      std::unique_ptr<CDyncReportItem> item = (*prototypes_)[i]->Clone();
      item->SetValue(i < cells.size() ? cells[i] : kMissingCell);
      record->AddItem(std::move(item));
    } else {
      record->AddItem(std::make_unique<CEmptyReportItem>());
    }
  }
  return record;
}

void ReportCtrlBase::CalcSummaryValues(std::vector<CellValue>& cells) {
  if (summary_failed_.size() < cells.size()) summary_failed_.resize(cells.size(), false);
  bool first_row = true;
  for (const ReportRecord* record : backend_.GetDisplayedRecords()) {
    if (!record) continue;
    for (const ReportColumn& column : columns_) {
      const auto i = static_cast<std::size_t>(column.item_index);
      if (!column.summary || i >= cells.size() || summary_failed_[i]) continue;
      const CDyncReportItem* item = record->GetItem(i);
      const CellValue value = item ? item->GetValue() : CellValue{};
      if (first_row) {
        cells[i] = value;
        continue;
      }
      try {
        cells[i] = cell_value_add(cells[i], value);
      } catch (const std::runtime_error& e) {
        // Mixed alternatives in one column: that column shows no sum. Logged
        // once per column, not on every repopulation.
        summary_failed_[i] = true;
        if (summary_failure_logged_.insert(column.item_index).second) {
          LOG4CPLUS_WARN(logger(), "Grid " << settings_name_ << ": column " << column.item_index
                                           << " has no summary: " << e.what());
        }
      }
    }
    first_row = false;
  }
}

// --- search, metrics, focus ---

void ReportCtrlBase::FindAndSelect(const std::string& text) {
  const std::string wanted = qv2::fold_case_utf8(text);
  std::vector<int> found;
  const int count = backend_.GetRecordCount();
  for (int r = 0; r < count; ++r) {
    const ReportRecord& record = backend_.GetRecord(r);
    for (std::size_t i = 0; i < record.GetItemCount(); ++i) {
      const CDyncReportItem* item = record.GetItem(i);
      if (!item) continue;
      const CellValue value = item->GetValue();
      if (qv2::fold_case_utf8(cell_value_as_text(value)).find(wanted) != std::string::npos) {
        found.push_back(r);
        break;
      }
    }
  }
  backend_.SelectRecords(found);
}

void ReportCtrlBase::QueryItemMetrics(const ReportRecord* record, int parent_row_index,
                                      int column_item_index, ReportItemMetrics& metrics) {
  if (!IsQueueEmpty() || !record) return;
  QueryItemMetricsAt(backend_.GetRecordIndex(record), parent_row_index, column_item_index, metrics);
}

void ReportCtrlBase::QueryItemMetricsAt(int position, int parent_row_index, int column_item_index,
                                        ReportItemMetrics& metrics) {
  if (!IsQueueEmpty()) return;
  int record_index = position;
  int child_index = -1;
  if (parent_row_index >= 0) {
    record_index = parent_row_index;
    child_index = position;
  }
  if (position >= 0 && column_item_index >= 0) {
    NotifyItemMetrics(record_index, column_item_index, child_index, metrics);
  }
}

void ReportCtrlBase::NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                                       ReportItemMetrics& metrics) {
  // Asked for every cell in view at every paint; most grids have no listener.
  if (SubjectSourceImpl<ReportMetricsListener>::empty()) return;
  SubjectSourceImpl<ReportMetricsListener>::for_each([&](ReportMetricsListener* listener) {
    listener->on_item_metrics(record_index, column_item_index, child_index, metrics);
  });
}

void ReportCtrlBase::NotifyFocusedRow() {
  const int focused = GetFocusedRowIndex();
  SubjectSourceImpl<ReportFocusedRowListener>::for_each(
      [&](ReportFocusedRowListener* listener) { listener->on_focused_row_changed(focused); });
}

void ReportCtrlBase::OnKeyDown(int key) {
  constexpr int kEnter = 13;
  constexpr int kSpace = 32;
  if (key != kEnter && key != kSpace) return;
  const int focused_row = backend_.GetFocusedRowPosition();
  if (focused_row < 0) return;
  const int row = GetFocusedRowIndex();
  SubjectSourceImpl<ReportCellEventListener>::for_each(
      [&](ReportCellEventListener* listener) { listener->on_row_enter(row); });
  if (key == kSpace) {
    const int rows = backend_.GetRowCount();
    if (rows > 0) backend_.SetFocusedRowPosition(focused_row + 1 < rows ? focused_row + 1 : 0);
  }
}

void ReportCtrlBase::OnKillFocus() {
  if (keep_selection_) return;
  const bool had_focused_row = backend_.GetFocusedRowPosition() >= 0;
  backend_.ClearSelection();
  if (had_focused_row) NotifyFocusedRow();
}

void ReportCtrlBase::OnLeftButtonDown(unsigned flags, CellPoint point) {
  SubjectSourceImpl<ReportMouseListener>::for_each(
      [&](ReportMouseListener* listener) { listener->on_left_button_down(flags, point); });
  if (!backend_.IsPrimaryButtonDown()) OnLeftButtonUp(flags, backend_.GetCursorClientPosition());
}

void ReportCtrlBase::OnLeftButtonUp(unsigned flags, CellPoint point) {
  SubjectSourceImpl<ReportMouseListener>::for_each(
      [&](ReportMouseListener* listener) { listener->on_left_button_up(flags, point); });
}

void ReportCtrlBase::OnMouseMove(unsigned flags, CellPoint point) {
  SubjectSourceImpl<ReportMouseListener>::for_each(
      [&](ReportMouseListener* listener) { listener->on_mouse_move(flags, point); });
}

void ReportCtrlBase::OnReportClick(int row, int column) {
  SubjectSourceImpl<ReportCellEventListener>::for_each(
      [&](ReportCellEventListener* listener) { listener->on_cell_click(row, column); });
}

void ReportCtrlBase::OnReportRClick(int row, int column) {
  SubjectSourceImpl<ReportCellEventListener>::for_each(
      [&](ReportCellEventListener* listener) { listener->on_cell_right_click(row, column); });
}

void ReportCtrlBase::OnReportDblClick(int row, int column) {
  SubjectSourceImpl<ReportCellEventListener>::for_each(
      [&](ReportCellEventListener* listener) { listener->on_cell_double_click(row, column); });
}

void ReportCtrlBase::OnReportCheck(int row, int column) {
  SubjectSourceImpl<ReportCellEventListener>::for_each(
      [&](ReportCellEventListener* listener) { listener->on_cell_check(row, column); });
}

void ReportCtrlBase::OnReportValueChanged(int row, int column, const std::string& text) {
  SubjectSourceImpl<ReportCellEventListener>::for_each([&](ReportCellEventListener* listener) {
    listener->on_cell_value_changed(row, column, text);
  });
}

ReportAppearance GetReportAppearance(int text_height) {
  return {get_theme_color(18), get_theme_color(1), get_theme_color(3), get_theme_color(4),
          get_theme_color(1),  std::max(text_height + 2, 16), std::max(text_height + 4, 20)};
}

void ReportCtrlBase::RefreshItemValues() {
  if (backend_.HasWindow()) {
    const int count = backend_.GetRecordCount();
    for (int r = 0; r < count; ++r) {
      const ReportRecord& record = backend_.GetRecord(r);
      for (std::size_t i = 0; i < record.GetItemCount(); ++i) {
        // An item still to be made is made with the settings of the moment.
        if (record.IsItemUnmade(i)) continue;
        if (CDyncReportItem* item = record.GetItem(i)) item->SetValue(item->GetValue());
      }
    }
  }
  Populate();
}

void ReportCtrlBase::GetTemplateGroup(TemplateList& list) {
  widget::GetTemplateGroup(settings_name_, list);
}

}  // namespace widget
