// A record backend without a window: records in a list, displayed rows
// sorted by the sort order with the items' own comparison, summary rows after
// them, and the window's messages and timers kept in a queue until the owner
// delivers them. Grids that are never shown (exports, measurements) and the
// tests of the grid core run on it.
#pragma once

#include <map>

#include "kit/report_sort.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"

namespace widget {

class MemoryRecordBackend : public ReportRecordBackend {
 public:
  struct PostedMessage {
    unsigned id;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  struct SummaryRow {
    std::string caption;
    std::unique_ptr<ReportRecord> record;
  };

  bool HasWindow() const override { return has_window_; }
  void SetHasWindow(bool has) { has_window_ = has; }
  bool PostMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) override;
  bool SetTimer(unsigned id, std::chrono::milliseconds period) override;

  void AddColumn(const ReportColumn& column) override {
    column_captions_.push_back(column.caption);
  }

  int GetRecordCount() const override { return static_cast<int>(records_.size()); }
  ReportRecord& GetRecord(int position) override;
  void InsertRecord(int position, std::unique_ptr<ReportRecord> record) override;
  void InsertRecords(int position, std::vector<std::unique_ptr<ReportRecord>>& records) override;
  std::unique_ptr<ReportRecord> RemoveRecordAt(int position) override;
  void RemoveAllRecords() override;
  int GetRecordIndex(const ReportRecord* record) const override;

  // Sorts the rows by the sort order (stable: equal rows keep record order),
  // drops the summary rows, keeps the focused record focused and the top row
  // within the rows.
  void Populate() override;
  void RedrawControl() override { ++redraw_count_; }
  void AdjustScrollBars() override {}
  int GetRowCount() const override;
  int GetTopRowIndex() const override { return top_row_; }
  void SetTopRow(int index) override { top_row_ = index; }
  std::vector<const ReportRecord*> GetDisplayedRecords() const override;
  void AddSummaryRow(const std::string& caption, std::unique_ptr<ReportRecord> record) override;
  ReportRecord* GetSummaryRecord(std::size_t n) override {
    return n < summary_rows_.size() ? summary_rows_[n].record.get() : nullptr;
  }

  const std::vector<int>& GetSortOrder() const override { return sort_order_; }
  void SetSortOrder(std::vector<int> item_indices) { sort_order_ = std::move(item_indices); }

  // Focus follows a display position; the record there is the focused one.
  int GetFocusedRecordIndex() const override;
  void SetFocusedRecordIndex(int position);
  std::vector<int> GetSelectedRecordIndices() const override { return selected_; }
  void SelectRecords(const std::vector<int>& positions) override { selected_ = positions; }
  int GetFocusedRowPosition() const override { return focused_row_; }
  void SetFocusedRowPosition(int position) override { focused_row_ = position; }
  void ClearSelection() override {
    selected_.clear();
    focused_row_ = -1;
  }
  // Rows are `row_height` pixels high from y = 0, in display order.
  int HitTestRecordIndex(CellPoint point) const override;
  void SetRowHeight(int pixels) { row_height_ = pixels; }

  bool IsPrimaryButtonDown() const override { return primary_down_; }
  CellPoint GetCursorClientPosition() const override { return cursor_; }
  void SetMouse(bool primary_down, CellPoint cursor) {
    primary_down_ = primary_down;
    cursor_ = cursor;
  }

  // Delivers the queued messages (and those they post) to `handler`; returns
  // how many.
  template <class Handler>
  std::size_t DeliverMessages(Handler&& handler) {
    std::size_t n = 0;
    // By index: a handler may post further messages.
    while (message_head_ < messages_.size()) {
      const PostedMessage m = messages_[message_head_++];
      handler(m.id, m.wParam, m.lParam);
      ++n;
    }
    ClearMessages();
    return n;
  }
  std::size_t PendingMessageCount() const { return messages_.size() - message_head_; }
  void ClearMessages() {
    messages_.clear();  // keeps its storage for the next messages
    message_head_ = 0;
  }

  int PopulateCount() const { return populate_count_; }
  int RedrawCount() const { return redraw_count_; }
  int RemoveAllCount() const { return remove_all_count_; }
  int RemoveAtCount() const { return remove_at_count_; }
  const std::map<unsigned, std::chrono::milliseconds>& Timers() const { return timers_; }
  const std::vector<std::string>& ColumnCaptions() const { return column_captions_; }
  const std::vector<SummaryRow>& SummaryRows() const { return summary_rows_; }
  // The caption of item `item` of each displayed row, in display order.
  std::vector<std::string> DisplayedCaptions(std::size_t item) const;

 private:
  bool has_window_ = true;
  std::vector<PostedMessage> messages_;
  std::size_t message_head_ = 0;
  std::map<unsigned, std::chrono::milliseconds> timers_;
  std::vector<std::string> column_captions_;
  std::vector<std::unique_ptr<ReportRecord>> records_;
  std::vector<const ReportRecord*> display_;
  std::vector<SummaryRow> summary_rows_;
  std::vector<int> sort_order_;
  kit::ReportRowSorter sorter_;
  std::vector<int> selected_;
  int focused_row_ = -1;
  int row_height_ = 16;
  bool primary_down_ = false;
  CellPoint cursor_;
  int top_row_ = 0;
  int populate_count_ = 0;
  int redraw_count_ = 0;
  int remove_all_count_ = 0;
  int remove_at_count_ = 0;
};

}  // namespace widget
