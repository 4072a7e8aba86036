/*
 * Owns report records in record order and keeps a second list, display_, of plain pointers to them
 * in row order. Inserted records and a changed sort order reach the rows only through Populate,
 * whereas removals touch display_ at once so that no row outlives its record. Focus is stored as a
 * row and translated through display_ to a record position and back.
 */
#include "qv_orbisk/widgets/memory_record_backend.h"

#include <algorithm>

#include "kit/kit_error.h"

namespace widget {

bool MemoryRecordBackend::PostMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!has_window_) return false;
  messages_.push_back({id, wParam, lParam});
  return true;
}

bool MemoryRecordBackend::SetTimer(unsigned id, std::chrono::milliseconds period) {
  if (!has_window_) return false;
  timers_[id] = period;
  return true;
}

ReportRecord& MemoryRecordBackend::GetRecord(int position) {
  if (position < 0 || position >= GetRecordCount()) {
    throw kit::OutOfRange("No record at position " + std::to_string(position));
  }
  return *records_[static_cast<std::size_t>(position)];
}

void MemoryRecordBackend::InsertRecord(int position, std::unique_ptr<ReportRecord> record) {
  // A position equal to the count is allowed and appends. On a throw the record is destroyed with
  // the parameter that owns it.
  if (position < 0 || position > GetRecordCount()) {
    throw kit::OutOfRange("No record position " + std::to_string(position));
  }
  records_.insert(records_.begin() + position, std::move(record));
}

void MemoryRecordBackend::InsertRecords(int position,
                                        std::vector<std::unique_ptr<ReportRecord>>& records) {
  if (position < 0 || position > GetRecordCount()) {
    throw kit::OutOfRange("No record position " + std::to_string(position));
  }
  // Moving from the elements leaves null pointers in the caller's vector, which the clear below
  // drops. The range check comes first, so a throw leaves the caller's records untouched.
  records_.insert(records_.begin() + position, std::make_move_iterator(records.begin()),
                  std::make_move_iterator(records.end()));
  records.clear();
}

std::unique_ptr<ReportRecord> MemoryRecordBackend::RemoveRecordAt(int position) {
  if (position < 0 || position >= GetRecordCount()) {
    throw kit::OutOfRange("No record at position " + std::to_string(position));
  }
  ++remove_at_count_;
  // Taken out before the erase, which would otherwise destroy the record; its address is still
  // needed to blank its rows, and the caller becomes the owner.
  std::unique_ptr<ReportRecord> record = std::move(records_[static_cast<std::size_t>(position)]);
  records_.erase(records_.begin() + position);
  // A row that shows a record which left the list would point at freed
  // memory: the rows follow at the next Populate, until then they skip it.
  std::replace(display_.begin(), display_.end(), static_cast<const ReportRecord*>(record.get()),
               static_cast<const ReportRecord*>(nullptr));
  return record;
}

void MemoryRecordBackend::RemoveAllRecords() {
  ++remove_all_count_;
  records_.clear();
  display_.clear();
}

int MemoryRecordBackend::GetRecordIndex(const ReportRecord* record) const {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].get() == record) return static_cast<int>(i);
  }
  return -1;
}

void MemoryRecordBackend::Populate() {
  ++populate_count_;
  // The focused record stays focused wherever the new order puts it.
  const int focused_record = GetFocusedRecordIndex();
  // The focus has to be read before this point, because it is looked up through display_.
  summary_rows_.clear();
  display_.clear();
  if (sort_order_.empty()) {
    for (const auto& record : records_) display_.push_back(record.get());
  } else {
    // A row without the item leaves the order to the next item.
    sorter_.Begin(records_.size());
    for (const int item : sort_order_) {
      // The callables below hold this lambda by reference and it ends with the loop pass, so they
      // can be used only until AddColumn returns.
      const auto cell = [this, item](std::size_t row) {
        return records_[row]->GetItem(static_cast<std::size_t>(item));
      };
      sorter_.AddColumn(
          true, kit::ReportRowSorter::MissingCell::Equal,
          [&cell](std::size_t row, std::string& caption) {
            return report_sort_value(cell(row), caption);
          },
          [&cell](std::size_t row) { return report_sort_caption(cell(row)); });
    }
    for (const std::uint32_t row : sorter_.Sort()) display_.push_back(records_[row].get());
  }
  SetFocusedRecordIndex(focused_record);
  const int rows = GetRowCount();
  // With no rows the inner max keeps the upper bound at 0, since std::clamp needs it not below the
  // lower one. A top row of 9 over 4 rows becomes 3.
  top_row_ = std::clamp(top_row_, 0, std::max(rows - 1, 0));
}

int MemoryRecordBackend::GetFocusedRecordIndex() const {
  // A focus on a summary row, past the end of display_, counts as no record.
  if (focused_row_ < 0 || static_cast<std::size_t>(focused_row_) >= display_.size()) return -1;
  return GetRecordIndex(display_[static_cast<std::size_t>(focused_row_)]);
}

void MemoryRecordBackend::SetFocusedRecordIndex(int position) {
  focused_row_ = -1;
  if (position < 0 || position >= GetRecordCount()) return;
  const ReportRecord* record = records_[static_cast<std::size_t>(position)].get();
  const auto it = std::find(display_.begin(), display_.end(), record);
  if (it != display_.end()) focused_row_ = static_cast<int>(it - display_.begin());
}

int MemoryRecordBackend::HitTestRecordIndex(CellPoint point) const {
  // Division truncates towards zero, so y = -5 would land on row 0 without this test. With a
  // height of 16, y = 40 gives row 2.
  if (point.y < 0 || row_height_ <= 0) return -1;
  const auto row = static_cast<std::size_t>(point.y / row_height_);
  if (row >= display_.size()) return -1;
  return GetRecordIndex(display_[row]);
}

int MemoryRecordBackend::GetRowCount() const {
  return static_cast<int>(display_.size() + summary_rows_.size());
}

std::vector<const ReportRecord*> MemoryRecordBackend::GetDisplayedRecords() const {
  std::vector<const ReportRecord*> shown;
  shown.reserve(display_.size());
  for (const ReportRecord* record : display_) {
    if (record) shown.push_back(record);
  }
  return shown;
}

void MemoryRecordBackend::AddSummaryRow(const std::string& caption,
                                        std::unique_ptr<ReportRecord> record) {
  summary_rows_.push_back({caption, std::move(record)});
}

std::vector<std::string> MemoryRecordBackend::DisplayedCaptions(std::size_t item) const {
  std::vector<std::string> captions;
  for (const ReportRecord* record : GetDisplayedRecords()) {
    // A missing item still adds an empty caption, so the result stays in step with
    // GetDisplayedRecords.
    const CDyncReportItem* cell = record->GetItem(item);
    captions.push_back(cell ? cell->GetCaption() : std::string());
  }
  return captions;
}

}  // namespace widget
