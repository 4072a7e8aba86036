/*
 * Writes a script into a private temporary folder, pipes it through the sqlite3 command and
 * returns the exit status with the collected output.
 */
#include "lib_qv_protocol/query/sqlite_shell_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "testing/temp_folder.h"

namespace qv::testing {

SqliteShell::SqliteShell() : folder_(MakeTempFolder("qv_sqlite")) {}

SqliteShell::~SqliteShell() {
  // With an error code, a failed removal is reported here instead of thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

SqliteShell::Result SqliteShell::run(const std::string& script) const {
  const auto script_path = folder_ / "script.sql";
  // The unnamed stream closes at the semicolon, so the script is on disk before the shell opens
  // it.
  std::ofstream(script_path) << script << '\n';
  // A fresh in-memory database for every script. The folder name comes from
  // MakeTempFolder: letters, digits, "/", "_", "-" and ".".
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
