#pragma once

#include <filesystem>
#include <string>

namespace qv::testing {

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces the file's content with `content`, bytes as they are; throws
// std::runtime_error when the file cannot be written.
void WriteWholeFile(const std::filesystem::path& path, const std::string& content);

// The content of the copy a damaged `file` was kept aside as
// ("<file>.bad-<time>" beside it, the newest when there are several); empty
// when there is none.
std::string ReadAsideCopy(const std::filesystem::path& file);

// What the system's `file` command says of a file's content ("PNG image
// data, 800 x 425, ..."): an outside opinion of what a program wrote.
std::string FileKind(const std::filesystem::path& path);

// What a shell command writes to its standard output; empty when it cannot
// be started (an outside tool's answer, such as xprop's, read by a test).
std::string CommandOutput(const std::string& command);

}  // namespace qv::testing
