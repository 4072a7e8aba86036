#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv_orbisk/scanner/screener_json.h"

class ScreenerConfig;

namespace qv {
class Records;
}

// One live quote of a result row, as a subscription reply gives it.
struct ScreenerQuote {
  std::string code;  // empty: the reply named no instrument
  std::optional<std::string> status;
  std::optional<double> price;
  // Traded volume in trading units; NaN when the instrument has no board size.
  std::optional<double> volume;
};

// The instrument's board size (0 when unknown).
using BoardSizeLookup = std::function<std::int32_t(const std::string& code)>;

// Reads a subscription reply of the live fields 30 (code), 33 (status), 41
// (price) and 81 (volume): later records overwrite earlier ones; a status of
// "NULL" is none; a field that cannot be read is skipped.
ScreenerQuote read_screener_quote(const qv::Records& records, const BoardSizeLookup& boardSize);

// The web screener's result rows and their column titles, without a window:
// rows in answer order, up to 20 attribute columns named from the screener
// configuration, each row found by its code for its live quotes.
class ScreenerResults {
 public:
  static constexpr int kAttributeColumns = 20;
  static constexpr int kFixedColumns = 6;  // No., Name, Rem, Last Done, Vol, Code
  static constexpr int kCells = kFixedColumns + kAttributeColumns;
  enum Cell : int { kNumber = 0, kName, kRem, kLastDone, kVol, kCode, kFirstAttribute };

  struct Row {
    std::int64_t number = 0;
    std::string name;
    std::string status;
    double price = std::numeric_limits<double>::quiet_NaN();   // NaN: no trade yet
    double volume = std::numeric_limits<double>::quiet_NaN();  // NaN: none, or no board size
    std::string code;
    std::array<std::string, kAttributeColumns> attributes;
  };
  struct Column {
    std::string title;
    bool shown = false;  // named and offered in the header's column list
  };

  // The instrument's name, empty when the instrument store does not know it.
  using NameLookup = std::function<std::string(const std::string& code)>;

  // The attribute names the columns follow: those of the row with the most
  // (the first of equals).
  static std::vector<std::string> AttributeNames(const std::vector<ScreenResultRow>& rows);
  // A column's title for an attribute name (empty: a status column, never shown).
  static std::string AttributeTitle(const std::string& name, const ScreenerConfig& config);
  // The name a row shows: the store's, else the code up to its last '.'.
  static std::string RowName(const std::string& code, const NameLookup& names);

  // Appends a screen answer's rows (numbering goes on) and names the
  // attribute columns from it; the index of its first new row.
  std::size_t Append(const std::vector<ScreenResultRow>& rows, const ScreenerConfig& config,
                     const NameLookup& names);
  void Reset();

  // Applies a quote to the first row of its code: the index of the row and
  // which cells changed (bit i for cell i), or nothing when no row has the code.
  struct Change {
    std::size_t row = 0;
    std::uint32_t cells = 0;
  };
  std::optional<Change> Apply(const ScreenerQuote& quote);

  const std::vector<Row>& Rows() const { return rows_; }
  const std::array<Column, kAttributeColumns>& Columns() const { return columns_; }
  bool Empty() const { return rows_.empty(); }

  // A cell's text as the list shows it and writes it to CSV ("-" for a
  // volume without board size).
  static std::string CellText(const Row& row, int cell);

 private:
  std::vector<Row> rows_;
  std::array<Column, kAttributeColumns> columns_;
  std::unordered_map<std::string, std::size_t> byCode_;  // the first row of each code
};
