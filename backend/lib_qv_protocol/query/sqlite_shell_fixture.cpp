#include "lib_qv_protocol/query/sqlite_shell_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace qv::testing {

SqliteShell::SqliteShell() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv_sqlite_XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = buffer.data();
}

SqliteShell::~SqliteShell() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

SqliteShell::Result SqliteShell::run(const std::string& script) const {
  const auto script_path = folder_ / "script.sql";
  std::ofstream(script_path) << script << '\n';
  // A fresh in-memory database for every script. The folder name comes from
  // mkdtemp: letters, digits, "/", "_" and ".".
  const std::string command = "sqlite3 -batch -bail < '" + script_path.string() + "' 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run sqlite3");
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace qv::testing
