// Feeds arbitrary bytes to the ELF reader: it must never read outside the image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dllwarden/elf_dynamic_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dllwarden::parse_elf_dynamic(std::as_bytes(std::span(data, size)));
  return 0;
}
