#pragma once
// One SQLite file in which a stand-in keeps what its users changed (a
// demo's alerts, transactions, orders), so that the next start serves them
// again. The file is opened once per process and held locked for the
// process's life; every write goes in one transaction, so a stand-in that is
// killed half-way leaves the file as the last whole change left it.
//
// What open() does with a file it cannot use:
// - not a database, failing its integrity check, or written by another
//   layout (its user_version is not the one asked for): it is renamed aside
//   as "<name>.damaged-<UTC time>", never written to, and a new file is made
//   in its place;
// - held by another process (locked): it is left as it is and nothing is
//   kept this run.
// Either way problem() says so in a line for the stand-in to report.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace peers {

// A column's value: an integer, a real or a text, as the stand-ins' records
// hold them (the same variant as a message field's value).
using KeptValue = std::variant<long long, double, std::string>;

class KeptFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeptFile {
 public:
  class Statement {
   public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();
    // Parameters from 1, as SQLite numbers them.
    Statement& bind(int index, const KeptValue& value);
    // True while a row is there to read; false once done. KeptFileError on failure.
    bool step();
    // Done with this round: parameters kept, ready to step again.
    void reset();
    long long integer(int column) const;
    std::string text(int column) const;
    KeptValue value(int column) const;

   private:
    friend class KeptFile;
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    sqlite3* db_;
    sqlite3_stmt* statement_;
  };

  struct Opened {
    std::unique_ptr<KeptFile> file;  // null when nothing can be kept this run
    std::string problem;             // empty when the file was used as it was
  };

  // Opens `path` (its folder must exist), or makes it with `schema` (SQL
  // statements) when it is new; `version` tells this layout's files apart.
  static Opened open(const std::filesystem::path& path, std::string_view schema,
                     std::int32_t version);

  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // The file was made by this open(): nothing of an earlier run is in it.
  bool made_now() const noexcept { return made_now_; }
  const std::filesystem::path& path() const noexcept { return path_; }

  Statement prepare(std::string_view sql);
  void exec(std::string_view sql);
  // Runs `work` in one transaction: committed when it returns, rolled back
  // when it throws (the exception goes on).
  void transaction(const std::function<void()>& work);

 private:
  KeptFile(sqlite3* db, std::filesystem::path path, bool made_now)
      : db_(db), path_(std::move(path)), made_now_(made_now) {}
  sqlite3* db_;
  std::filesystem::path path_;
  bool made_now_;
};

}  // namespace peers
