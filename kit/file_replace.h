#pragma once
// Replacing a file's whole contents safely: the bytes go into a temporary file
// in the same folder, which is flushed to disk and then renamed over the old
// one, so that a crash or a full disk leaves the old file or the new one,
// never half of either.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kit {

// Empty on success, else the reason (the system's error text); on failure the
// old file is untouched and no temporary file is left. `mode` is the new
// file's permission bits.
std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode);

}  // namespace kit
