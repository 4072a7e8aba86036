// Any record the spreadsheet link kept of a workbook it wrote: read without
// crashing, and a record that reads saves and reads back alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qv_orbisk/dde/spreadsheet_workbook.h"

namespace {

// The seeds name this workbook.
const std::filesystem::path kFolder = "/tmp/qv_link_record_fuzz";
const std::filesystem::path kWorkbook = kFolder / "Book.xlsx";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LinkRecordStore store = [] {
    std::filesystem::create_directories(kFolder);
    return LinkRecordStore(kFolder / "records");
  }();
  std::filesystem::create_directories(store.folder());
  FILE* file = std::fopen(store.FileOf(kWorkbook).c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  const auto record = store.Load(kWorkbook);
  if (!record) return 0;
  if (!store.Save(*record).empty()) std::abort();
  const auto again = store.Load(kWorkbook);
  if (!again || again->size != record->size || again->time != record->time ||
      again->sheets.size() != record->sheets.size())
    std::abort();
  for (std::size_t i = 0; i < record->sheets.size(); ++i) {
    if (again->sheets[i].name != record->sheets[i].name ||
        again->sheets[i].cells.size() != record->sheets[i].cells.size())
      std::abort();
  }
  return 0;
}
