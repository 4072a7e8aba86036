// Reads a workbook back with Python's openpyxl, as another program would:
// its sheets, every cell's value, number format, fill and border, and the
// conditional formats. The reader is the one installed with the build's
// packages; a test fails (not skips) when it cannot be run.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dde::testing {

struct ReadCell {
  bool number = false;
  double value = 0;
  std::string text;
  std::string format;  // the number format ("General", "0.000")
  std::string fill;    // the fill's RGB ("FFRRGGBB"), empty for none
  std::string border;  // the left border's style ("thin"), empty for none
};

struct ReadRule {
  std::string range;     // "D2:D4"
  std::string op;        // "greaterThan", "lessThan"
  std::string formula;   // "0"
  std::string color;     // the font colour, "FFRRGGBB"
};

struct ReadSheet {
  std::string name;
  int max_row = 0;
  int max_column = 0;
  std::map<std::string, ReadCell> cells;  // by reference, "A1"
  std::vector<ReadRule> rules;
  std::string column_border;  // the grid of an unwritten column (Z)
  std::string dimension;      // the range the sheet declares it holds, "A1:E3"
};

struct ReadWorkbook {
  std::vector<ReadSheet> sheets;
  const ReadSheet* sheet(const std::string& name) const;
};

// Nothing, with `error` saying why, when openpyxl refuses the file or
// cannot be run.
std::optional<ReadWorkbook> ReadWithOpenpyxl(const std::filesystem::path& file, std::string& error);

// Writes a workbook with openpyxl (a person's work): one sheet per name,
// "A1" holding "kept". False when it could not.
bool WriteWithOpenpyxl(const std::filesystem::path& file, const std::vector<std::string>& sheets);

// Makes a folder unwritable for this process, root included (the
// immutable flag), and writable again when it goes.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const std::filesystem::path& folder);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  // False when this machine gave no way to do it (the caller skips).
  bool ok() const { return ok_; }

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace dde::testing
