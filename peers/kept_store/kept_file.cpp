/*
 * Opens a SQLite file under an exclusive lock, checks it, and wraps statements and transactions so
 * that failures surface as KeptFileError. KeptFile::open() drives try_open(), which either hands
 * back a locked connection or a Refusal saying whether the file is damaged. A damaged file is
 * renamed aside and the open is tried once more; any other refusal ends with no file and a problem
 * text. Afterwards prepare() gives Statements that are bound, stepped and reset in that order, and
 * transaction() makes a group of writes whole or undone.
 */
#include "peers/kept_store/kept_file.h"

#include <sqlite3.h>

#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

namespace peers {
namespace {

namespace fs = std::filesystem;

// How long an open waits for a stand-in that is still closing the file.
constexpr int kBusyMilliseconds = 250;

// SQLite leaves the handle null only when it could not allocate one.
std::string message_of(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// What an open found wrong with a file, and whether that is damage (the file
// goes aside) or anything else, a lock above all (the file stays as it is).
struct Refusal {
  bool damaged = false;
  std::string reason;
};

// Extended codes carry their primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT. Busy, permission and full-disk codes give false, so such a file is
// not moved.
bool is_damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Refusal refusal(sqlite3* db, int code) {
  return {is_damage(code), message_of(db)};
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// A free name beside `path` for the damaged file.
fs::path aside_name(const fs::path& path) {
  const std::string base = path.string() + ".damaged-" + utc_stamp();
  fs::path candidate = base;
  std::error_code ignored;
  for (int n = 2; fs::exists(candidate, ignored); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

// Opens, locks and checks the file; makes the schema in a file without one.
// On success `db` holds the connection with the lock taken.
std::optional<Refusal> try_open(const fs::path& path, std::string_view schema,
                                std::int32_t version, sqlite3*& db, bool& made_now) {
  db = nullptr;
  // Even a failed open can leave a handle in `db`. The caller closes it after any refusal, so the
  // early returns here need not.
  int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
  if (code != SQLITE_OK) return refusal(db, code);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  // Held for the process's life: a second stand-in on the same home finds it
  // locked rather than both writing.
  code = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return refusal(db, code);
  // Takes the lock now, not at the first write, so a file held elsewhere is refused as busy before
  // anything is judged or made. The locking mode set above keeps the lock after COMMIT.
  code = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return refusal(db, code);
  const auto rollback = [&] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); };
  // The integrity check and the layout's version, each one value.
  const auto one_value = [&](const char* sql, std::string& out) -> int {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement);
      if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
      }
    }
    // Finalizing is right on each path, since SQLite accepts the null statement a failed prepare
    // leaves.
    sqlite3_finalize(statement);
    return rc;
  };
  std::string check;
  code = one_value("PRAGMA quick_check", check);
  if (code != SQLITE_OK) {
    // The message is copied before the rollback, because the next call on the connection replaces
    // it.
    Refusal r = refusal(db, code);
    rollback();
    return r;
  }
  // A sound file gives the single row "ok"; otherwise the first row describes a problem and
  // becomes the reason.
  if (check != "ok") {
    rollback();
    return Refusal{true, "integrity check: " + check};
  }
  std::string found_version;
  std::string tables;
  code = one_value("PRAGMA user_version", found_version);
  if (code == SQLITE_OK) code = one_value("SELECT count(*) FROM sqlite_master", tables);
  if (code != SQLITE_OK) {
    Refusal r = refusal(db, code);
    rollback();
    return r;
  }
  // A file just created, or one without any schema entry, counts as new whatever its user_version
  // says.
  made_now = tables == "0";
  if (made_now) {
    // The semicolon in front ends a schema that lacks one. Tables and version are made in the same
    // transaction, so a process killed here cannot leave tables without their version.
    const std::string sql =
        std::string(schema) + ";PRAGMA user_version=" + std::to_string(version) + ";";
    code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
      Refusal r = refusal(db, code);
      rollback();
      return r;
    }
  } else if (found_version != std::to_string(version)) {
    // A healthy database of another layout is reported as damage on purpose, so that it goes aside
    // whole.
    rollback();
    return Refusal{true, "layout " + found_version + " where " + std::to_string(version) +
                             " was expected"};
  }
  code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    Refusal r = refusal(db, code);
    rollback();
    return r;
  }
  return std::nullopt;
}

}  // namespace

KeptFile::Opened KeptFile::open(const fs::path& path, std::string_view schema,
                                std::int32_t version) {
  Opened opened;
  // The second round exists only for the new file after a damaged one went aside; a refusal there
  // is final, so files are not moved again and again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3* db = nullptr;
    bool made_now = false;
    const std::optional<Refusal> refused = try_open(path, schema, version, db, made_now);
    if (!refused) {
      // The constructor is private, which std::make_unique could not reach. After a move aside,
      // `problem` stays set beside a usable file.
      opened.file.reset(new KeptFile(db, path, made_now));
      return opened;
    }
    // Closed before the rename, so no connection still holds the file under its old name.
    sqlite3_close(db);
    if (!refused->damaged || attempt > 0) {
      opened.problem = path.string() + " cannot be used (" + refused->reason +
                       "); it is left as it is and nothing is kept this run";
      return opened;
    }
    // Damaged: kept aside as it is, with its journal, and a new file made.
    const fs::path aside = aside_name(path);
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
      opened.problem = path.string() + " is damaged (" + refused->reason +
                       ") and cannot be moved aside (" + error.message() +
                       "); nothing is kept this run";
      return opened;
    }
    // SQLite finds a journal by the database's path, so one left behind would be taken for the new
    // file's.
    const fs::path journal = path.string() + "-journal";
    if (fs::exists(journal, error)) fs::rename(journal, aside.string() + "-journal", error);
    opened.problem = path.string() + " is damaged (" + refused->reason + "); kept aside as " +
                     aside.string() + ", starting from the demo data";
  }
  return opened;
}

// Closing also gives up the lock. SQLite refuses to close a connection with live statements, so
// each Statement must be destroyed before its KeptFile.
KeptFile::~KeptFile() { sqlite3_close(db_); }

// The length is passed, so `sql` needs no ending NUL. Only the first statement in it is compiled;
// several at once go through exec().
KeptFile::Statement KeptFile::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (code != SQLITE_OK) throw KeptFileError(message_of(db_));
  return Statement(db_, statement);
}

void KeptFile::exec(std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw KeptFileError(message_of(db_));
}

// BEGIN stands outside the try, as there is nothing to undo if it fails. SQLite has no nested
// BEGIN, so a transaction() inside `work` throws and, if not caught there, undoes the outer one
// too. A failed COMMIT is rolled back as well.
void KeptFile::transaction(const std::function<void()>& work) {
  exec("BEGIN IMMEDIATE");
  try {
    work();
    exec("COMMIT");
  } catch (...) {
    // Called directly and not through exec(), so that a failing rollback cannot replace the
    // exception on its way.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The source is left with null, which its destructor may finalize without effect.
KeptFile::Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

KeptFile::Statement::~Statement() { sqlite3_finalize(statement_); }

// After a step(), reset() must come first: SQLite refuses to bind on a statement under way, and
// that throws here.
KeptFile::Statement& KeptFile::Statement::bind(int index, const KeptValue& value) {
  int code = SQLITE_OK;
  if (const auto* number = std::get_if<long long>(&value)) {
    code = sqlite3_bind_int64(statement_, index, *number);
  } else if (const auto* real = std::get_if<double>(&value)) {
    code = sqlite3_bind_double(statement_, index, *real);
  } else {
    const std::string& text = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text, so `value` may die before step(). The explicit
    // size keeps NUL bytes inside it.
    code = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
  }
  if (code != SQLITE_OK) throw KeptFileError(message_of(db_));
  return *this;
}

bool KeptFile::Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  throw KeptFileError(message_of(db_));
}

void KeptFile::Statement::reset() {
  // The result is not looked at: it repeats the failure of the last step, which step() has already
  // thrown.
  sqlite3_reset(statement_);
}

long long KeptFile::Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string KeptFile::Statement::text(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  // Asked after the text, because reading the text may convert the value and change its size. NULL
  // gives an empty string.
  const int size = sqlite3_column_bytes(statement_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

// Chosen by the kind stored in this row, not by the column's declaration. NULL falls to the
// default and comes back as an empty text.
KeptValue KeptFile::Statement::value(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
      return integer(column);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, column);
    default:
      return text(column);
  }
}

}  // namespace peers
