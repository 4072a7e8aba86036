#pragma once
// The workbook side of the spreadsheet link, without windows and without the
// quote service: a worksheet as values (one row per instrument, one column
// per quote field), the .xlsx file written from such sheets, the names of a
// workbook's worksheets, and the link's record of what it wrote.
//
// The link rewrites its workbook whole on every refresh (a spreadsheet
// program reloads the file when asked), so it must never replace a workbook
// that it did not write or that someone changed since: the record of each
// workbook in the state folder (its sheets with their last values, its size
// and time) is what a write is checked against. Every function here may run
// on a worker thread; the records are read and written under one lock.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/dde/qv_dde_item.h"

// One cell's value: nothing, a text or a number.
struct LinkCell {
  enum Kind : std::uint8_t { kEmpty, kText, kNumber };
  Kind kind = kEmpty;
  double number = 0;
  std::string text;
};

// One worksheet as the link writes it.
struct LinkSheet {
  std::string name;
  bool show_header = true;
  std::vector<DdeFieldInfo> columns;
  // Per row: the decimals of its prices (3 for a price scale of 1000).
  std::vector<int> row_decimals;
  // Row after row, columns.size() cells each.
  std::vector<LinkCell> cells;

  std::size_t row_count() const { return row_decimals.size(); }
  const LinkCell& cell(std::size_t row, std::size_t column) const {
    return cells[row * columns.size() + column];
  }
};

// The colours of the sheet, taken from the appearance table on the
// user-interface thread (0x00BBGGRR).
struct WorkbookLook {
  ThemeColor header_fill = 0xFFFFFF;
  ThemeColor price_up = 0x00FF00;
  ThemeColor price_down = 0x0000FF;
  // The appearance table's colours now (user-interface thread).
  static WorkbookLook FromTheme();
};

// "A1": the column letters (1 is A) and the row (from 1).
std::string excel_cell_ref(int column, int row);
// The decimals of a price scale: the smallest whole number not below its
// log10 (1000 gives 3, 10000 gives 4); at least 0.
int price_decimals(double scale);
// "0.000" for 3 decimals; "0" for none.
std::string price_number_format(int decimals);

// Whether a spreadsheet takes the text as a sheet's name: 1 to 31
// characters, none of [ ] : * ? / \, not beginning or ending with '.
bool valid_sheet_name(const std::string& name);
// The file name with ".xlsx" appended unless it ends so, in any case.
std::string with_workbook_extension(const std::string& file_name);

// How a column's cells are formatted, by the field's key.
enum class LinkColumnFormat { kGeneral, kPrice, kCount, kChange };
LinkColumnFormat column_format_of_key(const std::string& key);

// Writes the sheets, in order, as a new workbook at `path` (replacing any
// file there). Empty on success, else why not; a failed write leaves no file.
std::string write_workbook_file(const std::filesystem::path& path,
                                const std::vector<const LinkSheet*>& sheets,
                                const WorkbookLook& look);

// Appends the names of the workbook's worksheets, in their order, read from
// its "xl/workbook.xml". Empty on success, else why not (`names` then holds
// what was read before the fault).
std::string read_workbook_sheet_names(const std::filesystem::path& path,
                                      std::vector<std::string>& names);

// What the link last wrote into one workbook.
struct LinkRecord {
  std::string path;  // the workbook, absolute
  std::uintmax_t size = 0;
  std::int64_t time = 0;  // last write, nanoseconds of the file clock
  std::vector<LinkSheet> sheets;
};

// Records, one file per workbook, in a folder of the state folder.
class LinkRecordStore {
 public:
  explicit LinkRecordStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // <state>/SpreadsheetLinks; empty when the program has no state folder.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& folder() const { return folder_; }
  // The record of the workbook; nothing when there is none or it cannot be
  // read (a damaged record counts as none).
  std::optional<LinkRecord> Load(const std::filesystem::path& workbook) const;
  // Empty on success, else why not.
  std::string Save(const LinkRecord& record) const;
  std::filesystem::path FileOf(const std::filesystem::path& workbook) const;

 private:
  std::filesystem::path folder_;
};

// Whether the link may write `workbook`: true when no file is there, or when
// the record says the link wrote it and its size, time and sheets are still
// what the link left. Otherwise false with the reason.
bool may_write_workbook(const LinkRecordStore& store, const std::filesystem::path& workbook,
                        std::string& reason);

// One refresh: `sheet` replaces the workbook's sheet of its name (any case)
// or, when there is none, is added after the others; with `new_file` the
// workbook holds that sheet alone. The other sheets come back from the
// record. Written into a file beside the workbook and renamed over it, then
// recorded; checked first by may_write_workbook.
struct LinkWriteResult {
  enum Kind { kWritten, kRefused, kFailed };
  Kind kind = kWritten;
  std::string text;  // why not, for the other two
};
LinkWriteResult write_link_workbook(const LinkRecordStore& store,
                                    const std::filesystem::path& workbook, bool new_file,
                                    const LinkSheet& sheet, const WorkbookLook& look);
