#include "qv_orbisk/widgets/report_csv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "kit/file_replace.h"
#include "qv_orbisk/widgets/report_header_menu.h"

namespace widget {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string CleanExportFileName(std::string name) {
  for (char& c : name) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
  return name;
}

namespace {

// A number as the grid shows one: an optional sign, digits with thousands
// commas and a decimal point, and an optional "%".
bool IsShownNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  bool digit = false, point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != ',') {
      return false;
    }
  }
  return digit;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) {
  out += '"';
  // A text that begins as a formula would run as one in a spreadsheet (a
  // name from the server such as "=HYPERLINK(...)"): a leading "'" keeps it
  // text. Numbers stay numbers, and a lone sign (no value) is no formula.
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos &&
      text.size() > 1 && !IsShownNumber(text))
    out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::vector<int> WriteCsvHeader(std::string& out, const std::vector<CsvColumn>& columns) {
  std::vector<int> listed;
  for (const CsvColumn& column : columns) {
    const std::string_view caption = TrimCaption(column.caption);
    if (!column.visible || caption.empty()) continue;
    if (!listed.empty()) out += ',';
    AppendCsvField(out, caption);
    listed.push_back(column.item_index);
  }
  out += kLineEnd;
  return listed;
}

void WriteCsvLine(std::string& out, const std::vector<int>& listed, const ReportRecord& record) {
  bool first = true;
  for (const int item_index : listed) {
    if (!first) out += ',';
    first = false;
    const CDyncReportItem* item =
        item_index >= 0 ? record.GetItem(static_cast<std::size_t>(item_index)) : nullptr;
    AppendCsvField(out, item ? item->GetCaption() : std::string());
  }
  out += kLineEnd;
}

std::string WriteCsv(const std::vector<CsvColumn>& columns, ReportCtrlBase& ctrl,
                     ReportRecordBackend& records, bool include_children,
                     const CsvChildRecords& children) {
  std::string out;
  const std::vector<int> listed = WriteCsvHeader(out, columns);
  const int count = records.GetRecordCount();
  for (int r = 0; r < count; ++r) {
    if (include_children) {
      const std::vector<const ReportRecord*> kids =
          children ? children(r) : records.GetRecord(r).GetChildren();
      if (!kids.empty()) {
        for (const ReportRecord* child : kids) {
          if (child) WriteCsvLine(out, listed, *child);
        }
        continue;
      }
    }
    WriteCsvLine(out, listed, records.GetRecord(r));
  }
  if (ctrl.HasSummaryRows()) {
    for (const ReportCtrlBase::SummaryRowDefinition& definition : ctrl.GetSummaryRows()) {
      std::vector<CellValue> cells(ctrl.GetPrototypeCount());
      try {
        if (definition.values) {
          definition.values(cells);
        } else {
          ctrl.CalcSummaryValues(cells);
        }
      } catch (const std::exception&) {
        // As on screen: a failing value function gives no summary row.
        continue;
      }
      AppendCsvField(out, definition.caption);
      out += kLineEnd;
      WriteCsvLine(out, listed, *ctrl.BuildSummaryRecord(cells));
    }
  }
  return out;
}

std::string WriteExportFile(const std::string& path, std::string_view text) {
  // An export is an ordinary user file.
  return kit::ReplaceFileContents(path, text, 0644);
}

}  // namespace widget
