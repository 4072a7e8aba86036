// Any workbook the spreadsheet link reads back (a zip of XML parts, or
// anything in its place): its sheet names read without crashing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv_orbisk/dde/spreadsheet_workbook.h"
#include "testing/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = qv::testing::FuzzInputFile(data, size, ".xlsx");
  std::vector<std::string> names;
  const std::string problem = read_workbook_sheet_names(path, names);
  for (const std::string& name : names)
    if (name.empty()) std::abort();
  return 0;
}
