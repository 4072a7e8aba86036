// What the dynamic loader needs of a shared library: the libraries it names in
// its DT_NEEDED entries and the search paths it carries. Read by our own small
// ELF reader, so that a library that cannot be loaded can still be examined.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dllwarden {

struct ElfDynamicInfo {
  std::vector<std::string> needed;  // in the order of the dynamic table
  std::string rpath;                // DT_RPATH, empty when absent
  std::string runpath;              // DT_RUNPATH, empty when absent
};

// Reads a 32- or 64-bit ELF image of either byte order. Returns nothing when the
// image is not ELF or its headers, loaded segments, dynamic table or string table
// lie outside it; a single name whose offset lies outside the string table is
// skipped. An image without a dynamic table gives an empty result.
std::optional<ElfDynamicInfo> parse_elf_dynamic(std::span<const std::byte> image);

// parse_elf_dynamic over the contents of a file; nothing when it cannot be read.
std::optional<ElfDynamicInfo> read_elf_dynamic(const std::string& path);

}  // namespace dllwarden
