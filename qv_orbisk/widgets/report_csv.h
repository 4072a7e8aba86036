// The CSV text of a report grid and the file it is exported to. Fields are
// quoted the standard way (a double quote inside is doubled), so captions
// with commas, quotes or line breaks stay one field; lines end in CR LF.
// Cells are written as the grid shows them; a text cell that begins with
// "=", "+", "-" or "@" (and is no number) gets a leading "'", so that a
// spreadsheet keeps it text instead of running it as a formula.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/widgets/report_ctrl_base.h"

namespace widget {

// A column as the export sees it, in the order of the column collection.
struct CsvColumn {
  int item_index = 0;
  std::string caption;  // the header caption
  bool visible = true;
};

// The save dialog's default name: \ / : * ? " < > | become "_", leading
// dots go ("a/b:c" -> "a_b_c", ".hidden" -> "hidden").
std::string CleanExportFileName(std::string name);

// Appends one field between double quotes, inner quotes doubled, a text
// that would begin a formula led by "'".
void AppendCsvField(std::string& out, std::string_view text);

// The header line: the visible columns with a caption that is not empty
// after trimming. Returns their item indices, the columns of every line.
std::vector<int> WriteCsvHeader(std::string& out, const std::vector<CsvColumn>& columns);

// One line: the displayed caption of each listed column's item (an item the
// record lacks gives an empty field).
void WriteCsvLine(std::string& out, const std::vector<int>& listed, const ReportRecord& record);

// The child records of the record at a position of the record list; unless
// given, the records' own children.
using CsvChildRecords = std::function<std::vector<const ReportRecord*>(int position)>;

// The whole text: the header line; one line per record in record order (not
// the sorted display order, regardless of selection), or, with children
// asked for, one per child of a record that has them; then, when summary
// rows are shown, each definition's caption on a line of its own followed
// by its values.
std::string WriteCsv(const std::vector<CsvColumn>& columns, ReportCtrlBase& ctrl,
                     ReportRecordBackend& records, bool include_children,
                     const CsvChildRecords& children = {});

// Writes the text to a temporary file beside the path and renames it into
// place, so that a failed export never leaves half a file or harms an older
// one. Empty on success, otherwise the reason.
std::string WriteExportFile(const std::string& path, std::string_view text);

}  // namespace widget
