// Reads an exported CSV file back with Python's csv module, as a spreadsheet
// or a script of the user's would: the rows and their fields. Nothing when
// python3 cannot be run here (the caller skips), or when the module refuses
// the file (the rows are empty then).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace widget::testing {

std::optional<std::vector<std::vector<std::string>>> ReadCsvWithPython(
    const std::filesystem::path& file);

}  // namespace widget::testing
