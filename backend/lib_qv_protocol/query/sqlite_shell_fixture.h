#pragma once

#include <filesystem>
#include <string>

namespace qv::testing {

// Runs scripts through the sqlite3 command, each on a fresh in-memory
// database, as an outside reference for SQL syntax and semantics. The script
// file lives in a temporary folder of its own.
class SqliteShell {
 public:
  SqliteShell();
  ~SqliteShell();
  SqliteShell(const SqliteShell&) = delete;
  SqliteShell& operator=(const SqliteShell&) = delete;

  struct Result {
    int status = 0;
    std::string output;  // standard output and error together
  };

  // Runs `script` (statements separated by ";" and new lines), stopping at
  // the first error.
  Result run(const std::string& script) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace qv::testing
