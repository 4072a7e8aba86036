#pragma once
// The spreadsheet link: a channel's or a market's instruments, with chosen
// quote fields as columns, in a workbook that the terminal keeps fresh while
// the link runs. The values are the quote service's (its items, the same a
// local client reads); on every refresh the link takes them on the
// user-interface thread and a worker writes the workbook (see
// spreadsheet_workbook.h). The link's status window is told of each write
// and of the reason the link stopped; it is held weakly, so that a window
// the user closed only stops the link.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/background_task.h"
#include "qv_orbisk/dde/qv_dde_item.h"
#include "qv_orbisk/dde/spreadsheet_workbook.h"

class CQvDDEServer;
class wxTimer;

// The order the export command builds, the setup dialog fills and the link
// carries out.
struct ExcelExportJob {
  int market = 0;                       // whole-market export: the market
  std::string instrument_type = "UN";   // whole-market export: "UN", "S", "W" or "I"
  std::vector<DdeFieldInfo> columns;    // in column order
  bool show_header = true;
  bool new_file = true;                 // false: an existing workbook
  std::string file_path;                // the workbook, absolute
  std::string sheet_name;               // new workbook: its sheet; existing: the sheet to add
  int sheet_index = 0;                  // existing workbook: 0 adds a sheet, n uses the n-th
  std::deque<std::string> codes;        // with their market suffixes, in row order
};

class SpreadsheetLink : private CAsyncRunner {
 public:
  // The refresh: seconds in section "DDE", key "SpreadsheetRefresh"; 5 when
  // unset or not positive.
  static constexpr const char* kRefreshKey = "SpreadsheetRefresh";
  static constexpr int kDefaultRefreshSeconds = 5;
  static std::chrono::milliseconds RefreshSetting();

  // What the link tells its status window.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void on_link_written(const SpreadsheetLink& link) = 0;
    // The link stopped: `caption` is "Error" (the write failed) or
    // "Warning" (the workbook was changed by someone else).
    virtual void on_link_stopped(const std::string& caption, const std::string& text) = 0;
  };

  struct Options {
    std::chrono::milliseconds refresh{5000};
    std::filesystem::path records = LinkRecordStore::DefaultFolder();
    // The first write opens the workbook in the desktop's program for it.
    bool open_after_first_write = true;
  };

  SpreadsheetLink(ExcelExportJob job, CQvDDEServer& service, Options options);
  ~SpreadsheetLink() override;
  SpreadsheetLink(const SpreadsheetLink&) = delete;
  SpreadsheetLink& operator=(const SpreadsheetLink&) = delete;

  // The sink from now on; once one was set, its going stops the link.
  void SetSink(std::weak_ptr<Sink> sink);

  // Chooses the target sheet, subscribes the instruments' markets in the
  // service and starts the refreshes; the first write comes once the markets
  // have delivered. False (with the reason) when the target is refused.
  bool Start(std::string& reason);
  void Stop();
  bool running() const { return running_; }

  // The rows' values now, as the next write would write them.
  LinkSheet TakeSnapshot();

  const ExcelExportJob& job() const { return job_; }
  const std::string& sheet_name() const { return sheet_name_; }
  std::chrono::milliseconds refresh() const { return options_.refresh; }
  std::uint64_t writes() const { return writes_; }
  std::chrono::system_clock::time_point last_write() const { return last_write_; }
  const LinkRecordStore& records() const { return store_; }

 private:
  class WriteTask;
  void OnTick();
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override;
  // The link stops; the sink, when there is one, is told why.
  void StopWith(const std::string& caption, const std::string& text);

  ExcelExportJob job_;
  CQvDDEServer& service_;
  Options options_;
  LinkRecordStore store_;
  WorkbookLook look_;
  std::string sheet_name_;
  bool new_file_ = true;
  // Per column: its entry in the field table; per row: its item (found once)
  // and its decimals.
  std::vector<std::size_t> field_index_;
  std::vector<const CQvDDEItem*> items_;
  std::vector<std::string> item_names_;
  std::vector<std::string> topics_;
  std::vector<int> decimals_;
  std::unique_ptr<wxTimer> timer_;
  std::weak_ptr<Sink> sink_;
  bool has_sink_ = false;
  bool running_ = false;
  bool writing_ = false;
  std::uint64_t writes_ = 0;
  std::chrono::system_clock::time_point last_write_{};
  std::chrono::steady_clock::time_point started_{};
};
