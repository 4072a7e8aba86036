// The index list view: the indices of an index channel as a live grid of 12
// cells per row, sorted by name, repainted every 10 seconds. No toolbar, no
// trend and no click action; a double click, Enter or Space relays the code,
// a press and move drags it.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/listviews/instrument_list_view.h"

namespace qv2 {

class CIndexListView : public CChannelListView {
 public:
  static constexpr const char* kSettingsName = "IndexListView";
  enum Cell : int {
    kArrow = 0,
    kPos = 1,
    kName = 2,
    kCode = 3,
    kLastValue = 4,
    kOpen = 5,
    kPrevClose = 6,
    kChange = 7,
    kChangePercent = 8,
    kHigh = 9,
    kLow = 10,
    kUpdateTime = 11,
    kCellCount = 12,
  };
  static constexpr auto kRefreshPeriod = std::chrono::milliseconds(10000);
  static constexpr int kCommands[] = {3056, 3058, 3062};

  explicit CIndexListView(kit::MdiTabHost& host);
  ~CIndexListView() override;

  // Commands 3056, 3058 and 3062 need a focused row.
  bool IsCommandEnabled(int command) const;

  bool OnCommand(int id) override;
  void on_cell_right_click(int row, int column) override;
  void on_cell_double_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_double_click(row, 0); }

  // Fills the cells of an index row from its record.
  static void FillIndexCells(const Instrument& record, bool end_of_day, Row& cells);
  static void UpdateArrow(Row& cells);

  // Follows one index's record, as the instrument rows' observer does.
  class IndexRowObserver : public CodeObserverAdapter<InstrumentMonitor> {
   public:
    IndexRowObserver(InstRowObserver::RowCallback callback, Row cells)
        : callback_(std::move(callback)), cells_(std::move(cells)) {}
    void on_records(const_iterator first, const_iterator last, int kind) override;

   private:
    InstRowObserver::RowCallback callback_;
    Row cells_;
  };

 protected:
  void SetupReport() override;
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override;
  void RenumberRows() override;
  void OnRowDataUpdated(const std::string& code, Row& cells);

 private:
  CodeDragStarter drag_{*this, kCode};
};

}  // namespace qv2
