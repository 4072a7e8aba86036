#include "qv_orbisk/dde/spreadsheet_workbook.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include "kit/file_replace.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/common/xml_document.h"

namespace {

// The biggest "xl/workbook.xml" read: a real one is a few kilobytes.
constexpr uLong kMaxWorkbookPart = 16u << 20;
// The most characters a cell holds.
constexpr std::size_t kCellTextMax = 32767;
// The biggest record read back.
constexpr std::uintmax_t kMaxRecordSize = 256u << 20;

std::mutex& RecordLock() {
  static std::mutex lock;
  return lock;
}

// 0x00BBGGRR as the spreadsheet's 0xRRGGBB.
lxw_color_t Rgb(ThemeColor color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

std::string NumberText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.17g", value);
  return buffer;
}

// The formats of one workbook, made once and shared by its sheets. Every
// cell has the thin black grid around it.
class Formats {
 public:
  explicit Formats(lxw_workbook* book, const WorkbookLook& look) : book_(book) {
    header_ = Bordered();
    format_set_bg_color(header_, Rgb(look.header_fill));
    general_ = Bordered();
    count_ = Bordered();
    format_set_num_format(count_, "#,##0");
    up_ = workbook_add_format(book_);
    format_set_font_color(up_, Rgb(look.price_up));
    down_ = workbook_add_format(book_);
    format_set_font_color(down_, Rgb(look.price_down));
  }
  lxw_format* header() const { return header_; }
  lxw_format* general() const { return general_; }
  lxw_format* count() const { return count_; }
  lxw_format* up() const { return up_; }
  lxw_format* down() const { return down_; }
  lxw_format* price(int decimals) {
    decimals = std::clamp(decimals, 0, 10);
    lxw_format*& format = prices_[static_cast<std::size_t>(decimals)];
    if (!format) {
      format = Bordered();
      format_set_num_format(format, price_number_format(decimals).c_str());
    }
    return format;
  }
  lxw_format* of(LinkColumnFormat kind, int decimals) {
    switch (kind) {
      case LinkColumnFormat::kPrice:
      case LinkColumnFormat::kChange: return price(decimals);
      case LinkColumnFormat::kCount: return count_;
      case LinkColumnFormat::kGeneral: break;
    }
    return general_;
  }

 private:
  lxw_format* Bordered() {
    lxw_format* format = workbook_add_format(book_);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_border_color(format, LXW_COLOR_BLACK);
    return format;
  }

  lxw_workbook* book_;
  lxw_format* header_ = nullptr;
  lxw_format* general_ = nullptr;
  lxw_format* count_ = nullptr;
  lxw_format* up_ = nullptr;
  lxw_format* down_ = nullptr;
  lxw_format* prices_[11] = {};
};

// Records the first fault of a sheet's writes.
class Faults {
 public:
  void note(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR && first_.empty())
      first_ = std::string(what) + ": " + lxw_strerror(error);
  }
  // A cell's fault names the cell ("cell B3"); the name is made only then.
  void note_cell(lxw_error error, lxw_row_t row, lxw_col_t column) {
    if (error != LXW_NO_ERROR && first_.empty())
      note(error, ("cell " + excel_cell_ref(static_cast<int>(column) + 1, static_cast<int>(row) + 1)).c_str());
  }
  const std::string& first() const { return first_; }

 private:
  std::string first_;
};

// The range a sheet declares it holds: the cells written. The grid given to
// every column to the last (XFD) counts as content to the library, and a
// reader would take the sheet for 16,384 columns wide.
void DeclareWrittenRange(lxw_worksheet* sheet, std::size_t rows, std::size_t columns) {
  if (rows == 0 || columns == 0) {
    // Nothing written: "A1".
    sheet->dim_rowmin = LXW_ROW_MAX;
    sheet->dim_colmin = LXW_COL_MAX;
    sheet->dim_rowmax = 0;
    sheet->dim_colmax = 0;
    return;
  }
  sheet->dim_colmin = 0;
  sheet->dim_colmax = static_cast<lxw_col_t>(std::min<std::size_t>(columns, LXW_COL_MAX) - 1);
}

void WriteSheet(lxw_worksheet* sheet, const LinkSheet& data, Formats& formats,
                Faults& faults) {
  const std::size_t columns = data.columns.size();
  const std::size_t rows = data.row_count();
  std::vector<LinkColumnFormat> kinds(columns);
  for (std::size_t c = 0; c < columns; ++c) kinds[c] = column_format_of_key(data.columns[c].key);
  // The header, like the rows, is written only when there are rows.
  const bool header = data.show_header && rows > 0;
  const lxw_row_t first_row = header ? 1 : 0;
  // Every column gets the grid, so that empty cells show it too; the data
  // columns are as wide as their captions need.
  for (std::size_t c = 0; c < columns; ++c) {
    const double width = std::max<double>(10, static_cast<double>(data.columns[c].caption.size()) + 2);
    faults.note(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                     width, formats.general()),
                "column");
  }
  if (columns < LXW_COL_MAX) {
    faults.note(worksheet_set_column(sheet, static_cast<lxw_col_t>(columns), LXW_COL_MAX - 1,
                                     LXW_DEF_COL_WIDTH, formats.general()),
                "column");
  }
  if (header) {
    for (std::size_t c = 0; c < columns; ++c) {
      faults.note(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                         data.columns[c].caption.c_str(), formats.header()),
                  "header");
    }
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const lxw_row_t row = first_row + static_cast<lxw_row_t>(r);
    const int decimals = data.row_decimals[r];
    for (std::size_t c = 0; c < columns; ++c) {
      const LinkCell& cell = data.cell(r, c);
      lxw_format* format = formats.of(kinds[c], decimals);
      const auto col = static_cast<lxw_col_t>(c);
      switch (cell.kind) {
        case LinkCell::kNumber:
          faults.note_cell(worksheet_write_number(sheet, row, col, cell.number, format), row, col);
          break;
        case LinkCell::kText:
          if (cell.text.size() > kCellTextMax) {
            // Longer than a cell holds: cut, on a character's boundary.
            std::size_t end = kCellTextMax;
            while (end > 0 && (static_cast<unsigned char>(cell.text[end]) & 0xC0) == 0x80) --end;
            const std::string cut = cell.text.substr(0, end);
            faults.note_cell(worksheet_write_string(sheet, row, col, cut.c_str(), format), row, col);
            break;
          }
          if (!cell.text.empty()) {
            faults.note_cell(worksheet_write_string(sheet, row, col, cell.text.c_str(), format), row, col);
            break;
          }
          [[fallthrough]];
        case LinkCell::kEmpty:
          faults.note_cell(worksheet_write_blank(sheet, row, col, format), row, col);
          break;
      }
    }
  }
  DeclareWrittenRange(sheet, rows, columns);
  if (rows == 0) return;
  // Rising values in the up colour, falling ones in the down colour.
  for (std::size_t c = 0; c < columns; ++c) {
    if (kinds[c] != LinkColumnFormat::kChange) continue;
    const auto col = static_cast<lxw_col_t>(c);
    const lxw_row_t last = first_row + static_cast<lxw_row_t>(rows) - 1;
    for (const auto& [criteria, format] :
         {std::pair{LXW_CONDITIONAL_CRITERIA_GREATER_THAN, formats.up()},
          std::pair{LXW_CONDITIONAL_CRITERIA_LESS_THAN, formats.down()}}) {
      lxw_conditional_format rule{};
      rule.type = LXW_CONDITIONAL_TYPE_CELL;
      rule.criteria = static_cast<uint8_t>(criteria);
      rule.value = 0;
      rule.format = format;
      faults.note(worksheet_conditional_format_range(sheet, first_row, col, last, col, &rule),
                  "conditional format");
    }
  }
}

std::int64_t FileTime(const std::filesystem::path& path, std::error_code& ec) {
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// A 64-bit FNV-1a of the text: the record's file name, the same in every run.
std::uint64_t Fnv(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Attr(std::string_view text) {
  return XmlDocument::escape_text(text, XmlDocument::attribute_mode);
}

std::string RecordText(const LinkRecord& record) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SpreadsheetLink path=\"" +
                    Attr(record.path) + "\" size=\"" + std::to_string(record.size) +
                    "\" time=\"" + std::to_string(record.time) + "\">\n";
  for (const LinkSheet& sheet : record.sheets) {
    out += "<Sheet name=\"" + Attr(sheet.name) + "\" header=\"" + (sheet.show_header ? "1" : "0") +
           "\">\n";
    for (const DdeFieldInfo& column : sheet.columns)
      out += "<Column id=\"" + std::to_string(column.field_id) + "\"/>\n";
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
      out += "<Row decimals=\"" + std::to_string(sheet.row_decimals[r]) + "\">";
      for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        const LinkCell& cell = sheet.cell(r, c);
        switch (cell.kind) {
          case LinkCell::kNumber: out += "<N>" + NumberText(cell.number) + "</N>"; break;
          case LinkCell::kText: out += "<T>" + XmlDocument::escape_text(cell.text) + "</T>"; break;
          case LinkCell::kEmpty: out += "<E/>"; break;
        }
      }
      out += "</Row>\n";
    }
    out += "</Sheet>\n";
  }
  out += "</SpreadsheetLink>\n";
  return out;
}

std::optional<std::uint64_t> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  try {
    return std::stoull(text);
  } catch (...) {
    return std::nullopt;
  }
}

// The record in the text; nothing when anything in it is not as written.
std::optional<LinkRecord> ParseRecord(const std::string& text) {
  XmlDocument doc;
  if (!doc.set_document(text) || !doc.find_element("SpreadsheetLink")) return std::nullopt;
  LinkRecord record;
  record.path = doc.get_attribute(doc.current(), "path");
  const auto size = WholeNumber(doc.get_attribute(doc.current(), "size"));
  // The file clock's times may lie before its epoch: signed.
  std::string time_text = doc.get_attribute(doc.current(), "time");
  const bool negative = !time_text.empty() && time_text[0] == '-';
  const auto time = WholeNumber(negative ? time_text.substr(1) : time_text);
  if (record.path.empty() || !size || !time) return std::nullopt;
  record.size = *size;
  if (*time > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  record.time = negative ? -static_cast<std::int64_t>(*time) : static_cast<std::int64_t>(*time);
  std::vector<DdeFieldInfo> table;
  build_dde_item_table(table);
  doc.enter_element();
  while (doc.find_element("Sheet")) {
    LinkSheet sheet;
    sheet.name = doc.get_attribute(doc.current(), "name");
    sheet.show_header = doc.get_attribute(doc.current(), "header") == "1";
    if (sheet.name.empty()) return std::nullopt;
    doc.enter_element();
    while (doc.find_element("Column")) {
      const auto id = WholeNumber(doc.get_attribute(doc.current(), "id"));
      const auto field = std::find_if(table.begin(), table.end(), [&](const DdeFieldInfo& f) {
        return id && f.field_id == static_cast<int>(*id);
      });
      if (field == table.end()) return std::nullopt;
      sheet.columns.push_back(*field);
    }
    while (doc.find_element("Row")) {
      const auto decimals = WholeNumber(doc.get_attribute(doc.current(), "decimals"));
      if (!decimals || *decimals > 10) return std::nullopt;
      sheet.row_decimals.push_back(static_cast<int>(*decimals));
      doc.enter_element();
      std::size_t n = 0;
      while (doc.find_element()) {
        const std::string tag = doc.get_tag_name(doc.current());
        LinkCell cell;
        if (tag == "N") {
          const std::string value = doc.get_text(doc.current());
          char* end = nullptr;
          cell.number = std::strtod(value.c_str(), &end);
          if (value.empty() || end != value.c_str() + value.size()) return std::nullopt;
          cell.kind = LinkCell::kNumber;
        } else if (tag == "T") {
          cell.kind = LinkCell::kText;
          cell.text = doc.get_text(doc.current());
        } else if (tag != "E") {
          return std::nullopt;
        }
        sheet.cells.push_back(std::move(cell));
        ++n;
      }
      if (n != sheet.columns.size()) return std::nullopt;
      doc.leave_element();
    }
    doc.leave_element();
    record.sheets.push_back(std::move(sheet));
  }
  return record;
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal();
}

bool SameNames(const std::vector<std::string>& names, const std::vector<LinkSheet>& sheets) {
  if (names.size() != sheets.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] != sheets[i].name) return false;
  return true;
}

}  // namespace

std::string excel_cell_ref(int column, int row) {
  std::string letters;
  for (int n = std::max(column, 1); n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(row);
}

int price_decimals(double scale) {
  if (!(scale > 1)) return 0;
  // The rounding guards 1000 against a log10 a hair above 3.
  const double digits = std::log10(scale);
  const double near = std::round(digits);
  return static_cast<int>(std::fabs(digits - near) < 1e-9 ? near : std::ceil(digits));
}

std::string price_number_format(int decimals) {
  if (decimals <= 0) return "0";
  return "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

bool valid_sheet_name(const std::string& name) {
  std::size_t characters = 0;
  for (unsigned char c : name) characters += (c & 0xC0) != 0x80;
  if (characters == 0 || characters > 31 || name.front() == '\'' || name.back() == '\'') return false;
  return name.find_first_of("[]:*?/\\") == std::string::npos;
}

std::string with_workbook_extension(const std::string& file_name) {
  constexpr std::string_view kExtension = ".xlsx";
  if (file_name.size() >= kExtension.size() &&
      qv2::equal_ignoring_case(std::string_view(file_name).substr(file_name.size() - kExtension.size()),
                               kExtension)) {
    return file_name;
  }
  return file_name + std::string(kExtension);
}

LinkColumnFormat column_format_of_key(const std::string& key) {
  static const char* const kPrices[] = {"Last", "Open",  "High",
                                        "Low",  "PrevClose", "Bid",
                                        "Ask",  "PreSessionPrice", "SettPrice"};
  static const char* const kCounts[] = {"LastDoneVolume", "BidSize", "AskSize", "Turnover",
                                        "Volume", "PreSessionVolume", "OpenInterest"};
  for (const char* k : kPrices)
    if (key == k) return LinkColumnFormat::kPrice;
  for (const char* k : kCounts)
    if (key == k) return LinkColumnFormat::kCount;
  if (key == "Change" || key == "PctChange") return LinkColumnFormat::kChange;
  return LinkColumnFormat::kGeneral;
}

std::string write_workbook_file(const std::filesystem::path& path,
                                const std::vector<const LinkSheet*>& sheets,
                                const WorkbookLook& look) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (!book) return "the workbook could not be made";
  Formats formats(book, look);
  Faults faults;
  for (const LinkSheet* data : sheets) {
    if (workbook_validate_sheet_name(book, data->name.c_str()) != LXW_NO_ERROR) {
      faults.note(workbook_validate_sheet_name(book, data->name.c_str()),
                  ("the sheet name \"" + data->name + "\"").c_str());
      continue;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, data->name.c_str());
    if (!sheet) {
      faults.note(LXW_ERROR_MEMORY_MALLOC_FAILED, "sheet");
      continue;
    }
    WriteSheet(sheet, *data, formats, faults);
  }
  // An empty list of sheets still makes a workbook: the spreadsheet format
  // needs one sheet.
  if (sheets.empty()) workbook_add_worksheet(book, nullptr);
  const lxw_error closed = workbook_close(book);
  std::string problem = faults.first();
  if (closed != LXW_NO_ERROR && problem.empty()) problem = lxw_strerror(closed);
  if (!problem.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return problem;
}

std::string read_workbook_sheet_names(const std::filesystem::path& path,
                                      std::vector<std::string>& names) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return "not a workbook (no zip archive): " + path.string();
  std::string part;
  std::string problem;
  if (unzLocateFile(zip, "xl/workbook.xml", 1) != UNZ_OK) {
    problem = "not a workbook (no xl/workbook.xml): " + path.string();
  } else {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kMaxWorkbookPart || unzOpenCurrentFile(zip) != UNZ_OK) {
      problem = "the workbook's xl/workbook.xml cannot be read";
    } else {
      part.resize(static_cast<std::size_t>(info.uncompressed_size));
      const int read = part.empty() ? 0 : unzReadCurrentFile(zip, part.data(), static_cast<unsigned>(part.size()));
      if (read < 0 || static_cast<std::size_t>(read) != part.size())
        problem = "the workbook's xl/workbook.xml is damaged";
      if (unzCloseCurrentFile(zip) == UNZ_CRCERROR && problem.empty())
        problem = "the workbook's xl/workbook.xml is damaged";
    }
  }
  unzClose(zip);
  if (!problem.empty()) return problem;
  XmlDocument doc;
  doc.set_document(part);
  if (!doc.find_element("workbook") || !doc.enter_element() || !doc.find_element("sheets") ||
      !doc.enter_element()) {
    return "the workbook lists no sheets";
  }
  while (doc.find_element("sheet")) {
    std::string name = doc.get_attribute(doc.current(), "name");
    if (name.empty()) return "a sheet of the workbook has no name";
    names.push_back(std::move(name));
  }
  if (!doc.is_well_formed()) return "the workbook's xl/workbook.xml is not well-formed";
  return {};
}

std::filesystem::path LinkRecordStore::DefaultFolder() {
  const std::string state = get_user_state_folder();
  return state.empty() ? std::filesystem::path() : std::filesystem::path(state) / "SpreadsheetLinks";
}

std::filesystem::path LinkRecordStore::FileOf(const std::filesystem::path& workbook) const {
  char name[32];
  std::snprintf(name, sizeof(name), "%016llx.xml",
                static_cast<unsigned long long>(Fnv(Absolute(workbook).string())));
  return folder_ / name;
}

std::optional<LinkRecord> LinkRecordStore::Load(const std::filesystem::path& workbook) const {
  if (folder_.empty()) return std::nullopt;
  const auto file = FileOf(workbook);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxRecordSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto record = ParseRecord(text.str());
  // Another workbook whose name hashed alike is no record of this one.
  if (record && record->path != Absolute(workbook).string()) return std::nullopt;
  return record;
}

std::string LinkRecordStore::Save(const LinkRecord& record) const {
  if (folder_.empty()) return "the program has no state folder for the link's record";
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Whole or not at all, as every file of the user's is replaced.
  const std::string error = kit::ReplaceFileContents(FileOf(record.path), RecordText(record), 0600);
  if (!error.empty())
    return "the link's record cannot be written in " + folder_.string() + " (" + error + ")";
  return {};
}

namespace {

// may_write_workbook with the record lock held.
bool MayWrite(const LinkRecordStore& store, const std::filesystem::path& workbook,
              std::string& reason) {
  std::error_code ec;
  if (!std::filesystem::exists(workbook, ec)) return true;
  const std::string refusal = "The workbook \"" + workbook.string() +
                              "\" was not written by the spreadsheet link, or it was changed since. "
                              "It is left as it is.";
  const auto record = store.Load(workbook);
  if (!record) {
    reason = refusal;
    return false;
  }
  const auto size = std::filesystem::file_size(workbook, ec);
  const std::int64_t time = ec ? 0 : FileTime(workbook, ec);
  std::vector<std::string> names;
  if (ec || size != record->size || time != record->time ||
      !read_workbook_sheet_names(workbook, names).empty() || !SameNames(names, record->sheets)) {
    reason = refusal;
    return false;
  }
  return true;
}

}  // namespace

bool may_write_workbook(const LinkRecordStore& store, const std::filesystem::path& workbook,
                        std::string& reason) {
  std::lock_guard lock(RecordLock());
  return MayWrite(store, workbook, reason);
}

LinkWriteResult write_link_workbook(const LinkRecordStore& store,
                                    const std::filesystem::path& workbook, bool new_file,
                                    const LinkSheet& sheet, const WorkbookLook& look) {
  // Two links of one workbook write one after the other, each over what the
  // other recorded.
  std::lock_guard lock(RecordLock());
  std::string reason;
  if (!MayWrite(store, workbook, reason)) return {LinkWriteResult::kRefused, reason};
  std::error_code ec;
  LinkRecord record;
  record.path = Absolute(workbook).string();
  if (!new_file && std::filesystem::exists(workbook, ec)) {
    if (auto kept = store.Load(workbook)) record.sheets = std::move(kept->sheets);
  }
  const auto same = std::find_if(record.sheets.begin(), record.sheets.end(), [&](const LinkSheet& s) {
    return qv2::equal_ignoring_case(s.name, sheet.name);
  });
  if (same != record.sheets.end())
    *same = sheet;
  else
    record.sheets.push_back(sheet);
  std::vector<const LinkSheet*> sheets;
  for (const LinkSheet& s : record.sheets) sheets.push_back(&s);

  static std::atomic<unsigned> serial{0};
  const auto temporary =
      workbook.parent_path() / ("." + workbook.filename().string() + "." + std::to_string(::getpid()) +
                                "." + std::to_string(serial++) + ".tmp");
  if (std::string problem = write_workbook_file(temporary, sheets, look); !problem.empty())
    return {LinkWriteResult::kFailed, "The workbook \"" + workbook.string() + "\" could not be written: " + problem};
  std::filesystem::rename(temporary, workbook, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {LinkWriteResult::kFailed,
            "The workbook \"" + workbook.string() + "\" could not be replaced: " + ec.message()};
  }
  record.size = std::filesystem::file_size(workbook, ec);
  if (!ec) record.time = FileTime(workbook, ec);
  if (ec) return {LinkWriteResult::kFailed, "The workbook \"" + workbook.string() + "\" is gone: " + ec.message()};
  if (std::string problem = store.Save(record); !problem.empty())
    return {LinkWriteResult::kFailed, problem};
  return {};
}
