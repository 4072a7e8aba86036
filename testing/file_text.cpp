/*
 * Moves whole files and command output in and out of strings. FileKind rests on CommandOutput and
 * ReadAsideCopy on ReadWholeFile, so a failed start or an unreadable file comes back as an empty
 * string, while WriteWholeFile throws.
 */
#include "testing/file_text.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace qv::testing {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing here brings out errors of buffered bytes, such as a full disk, which the stream's
  // destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace qv::testing

namespace qv::testing {

std::string FileKind(const std::filesystem::path& path) {
  return CommandOutput("file -b '" + path.string() + "'");
}

std::string CommandOutput(const std::string& command) {
  // pclose, run as the deleter, waits for the command; its exit status is dropped.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 256> chunk{};
  while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  return out;
}

std::string ReadAsideCopy(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".bad-";
  std::filesystem::path newest;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    // The time in the name sorts as the time does.
    if (name.starts_with(prefix) && (newest.empty() || name > newest.filename().string()))
      newest = entry.path();
  }
  return newest.empty() ? std::string() : ReadWholeFile(newest);
}

}  // namespace qv::testing
