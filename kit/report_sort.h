// The sort of a report grid's rows. Each sort column's cells are read once
// into a flat array of sort values, then the rows are sorted on those arrays:
// one comparison is a few loads and a branch, never a virtual call, a cast or
// a pointer into another record. The order is the one the cells' own
// comparison gives, stable: equal rows keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// What one cell sorts by. A cell compares with the cell of the same column
// in another row by its own kind:
//   Number       doubles: equal, else greater, else less (so NaN sorts
//                before whatever it meets);
//   Integer, Time  64-bit integers; a time never equals an integer;
//   Text         bytes, case-sensitive, against Text and NumericText cells;
//   NumericText  by value when both texts are numbers, else by bytes ignoring
//                ASCII case; only against NumericText cells;
//   Caption      the shown text, case-sensitive, against any cell's caption.
// Cells of kinds that do not compare with each other are equal.
struct ReportSortValue {
  enum class Kind : std::uint8_t { Missing, Number, Integer, Time, Text, NumericText, Caption };

  Kind kind = Kind::Missing;
  bool numeric = false;  // NumericText: the text is a number, in `number`
  double number = 0;
  std::int64_t integer = 0;
  // Text and NumericText: the cell's own text, alive while the sort runs.
  // Caption: the sorter's copy.
  std::string_view text;

  static ReportSortValue Missing() { return {}; }
  static ReportSortValue OfNumber(double v) { return {Kind::Number, false, v, 0, {}}; }
  static ReportSortValue OfInteger(std::int64_t v) { return {Kind::Integer, false, 0, v, {}}; }
  static ReportSortValue OfTime(std::int64_t v) { return {Kind::Time, false, 0, v, {}}; }
  static ReportSortValue OfText(std::string_view v) { return {Kind::Text, false, 0, 0, v}; }
  // `number` is read only when `numeric`.
  static ReportSortValue OfNumericText(std::string_view v, bool numeric, double number) {
    return {Kind::NumericText, numeric, number, 0, v};
  }
  // The caption itself is handed to the sorter beside the value.
  static ReportSortValue OfCaption() { return {Kind::Caption, false, 0, 0, {}}; }
};

// -1, 0 or 1: `a` against `b` by the rules above. A Caption cell compares
// here only with another Caption cell (the texts of both); against the
// caption of a cell of another kind the caller compares the captions.
int CompareReportSortValues(const ReportSortValue& a, const ReportSortValue& b);

class ReportRowSorter {
 public:
  // How a row without the cell compares with a row that has it.
  enum class MissingCell {
    Equal,  // the column does not decide between them
    First,  // before it (after it in a descending column)
  };

  // Starts a sort of `rows` rows, numbered 0 .. rows - 1 in their order now.
  void Begin(std::size_t rows);

  // Adds the next sort column. `value_of(row, caption)` gives the sort value
  // of the row's cell; for a Caption value it puts the caption into
  // `caption`. `caption_of(row)` gives the shown text of the row's cell; it
  // is asked only for a column where Caption cells meet cells of other
  // kinds.
  template <class ValueOf, class CaptionOf>
  void AddColumn(bool ascending, MissingCell missing, ValueOf&& value_of, CaptionOf&& caption_of) {
    Column& column = NewColumn(ascending, missing);
    std::string caption;
    for (std::size_t row = 0; row < rows_; ++row) {
      caption.clear();
      const ReportSortValue value = value_of(row, caption);
      if (value.kind == ReportSortValue::Kind::Caption) KeepCaption(column, row, caption);
      Store(column, row, value);
    }
    if (NeedsAllCaptions(column)) {
      for (std::size_t row = 0; row < rows_; ++row) {
        if (column.values[row].kind == ReportSortValue::Kind::Caption) continue;
        KeepCaption(column, row, caption_of(row));
      }
    }
    FinishColumn(column);
  }

  // The rows in sorted order: entry k is the row shown k-th.
  const std::vector<std::uint32_t>& Sort();

 private:
  struct Column {
    bool ascending = true;
    MissingCell missing = MissingCell::Equal;
    bool has_missing = false;
    bool has_caption = false;
    bool mixed = false;  // present cells of more than one kind
    ReportSortValue::Kind kind = ReportSortValue::Kind::Missing;  // of the first present cell
    std::vector<ReportSortValue> values;
    std::vector<std::string> captions;  // by row, where the column needs them
  };

  Column& NewColumn(bool ascending, MissingCell missing);
  // Inline: called for every row of every sort column.
  void Store(Column& column, std::size_t row, const ReportSortValue& value) {
    column.values[row] = value;
    if (value.kind == ReportSortValue::Kind::Missing) {
      column.has_missing = true;
      return;
    }
    if (value.kind == ReportSortValue::Kind::Caption) column.has_caption = true;
    if (column.kind == ReportSortValue::Kind::Missing) {
      column.kind = value.kind;
    } else if (column.kind != value.kind) {
      column.mixed = true;
    }
  }
  static bool NeedsAllCaptions(const Column& column) { return column.mixed && column.has_caption; }
  void KeepCaption(Column& column, std::size_t row, std::string_view caption);
  static void FinishColumn(Column& column);
  static int CompareRows(const Column& column, std::uint32_t a, std::uint32_t b);
  bool SortSingleColumn();

  std::size_t rows_ = 0;
  std::size_t used_ = 0;  // columns of this sort; the rest keep their storage
  std::vector<Column> columns_;
  std::vector<std::uint32_t> order_;
};

}  // namespace kit
