#pragma once
// A fuzz target's input as a file, for readers that take a path: one file a
// process (in the temporary folder, ending in `suffix`), written anew for
// each input. Header-only, so that a fuzz target needs no test library.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::testing {

inline std::string FuzzInputFile(const std::uint8_t* data, std::size_t size,
                                 const std::string& suffix) {
  static const std::string path = [&] {
    std::string name = "/tmp/fuzz_input_XXXXXX" + suffix;
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) std::abort();
    ::close(fd);
    return name;
  }();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

}  // namespace qv::testing
