/*
 * Keeps the records of some domains in an SQLite file and puts them back into the server at the
 * next start. attach() first reads the file into memory, then registers the callback that writes
 * changes, and only then replaces the server's records, so that what the server hands over
 * afterwards has somewhere to go. A record is stored as one row for each field under a text made
 * from its key, and a separate table marks the domains the file already holds.
 */
#include "peers/data_server/user_data_store.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "peers/data_server/account_domains.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/folder_domains.h"
#include "peers/kept_store/kept_file.h"

namespace peers {
namespace {

// A record's fields in their order, one row each; the record named by the
// text of its key.
constexpr const char* kSchema =
    "CREATE TABLE kept_domains(domain INTEGER PRIMARY KEY);"
    "CREATE TABLE kept_records(domain INTEGER NOT NULL, record_key TEXT NOT NULL,"
    " position INTEGER NOT NULL, field INTEGER NOT NULL, value,"
    " PRIMARY KEY(domain, record_key, position)) WITHOUT ROWID";
constexpr std::int32_t kLayout = 1;

// The key's values as one text, each with its kind, so that 5 and "5" stay two keys.
std::string key_text(const std::vector<qv::FieldValue>& key) {
  std::string text;
  for (const qv::FieldValue& value : key) {
    // The separator parts the values of a compound key: the integer 5 and the text AB become "i5",
    // the separator, then "tAB".
    if (!text.empty()) text += '\x1f';
    if (const auto* number = std::get_if<long long>(&value)) {
      text += 'i' + std::to_string(*number);
    } else if (const auto* real = std::get_if<double>(&value)) {
      char digits[40];
      // Seventeen significant digits tell any two different finite doubles apart, so their keys
      // cannot fall together.
      std::snprintf(digits, sizeof digits, "%.17g", *real);
      text += 'd';
      text += digits;
    } else {
      text += 't' + std::get<std::string>(value);
    }
  }
  return text;
}

// Replaces the record whole: the old field rows go first, so a record that now has fewer fields
// leaves none behind. A null row means a removal, and the delete is then all there is to do.
void write_record(KeptFile& file, int domain, const std::string& key, const DataRow* row) {
  file.prepare("DELETE FROM kept_records WHERE domain = ? AND record_key = ?")
      .bind(1, static_cast<long long>(domain))
      .bind(2, key)
      .step();
  if (row == nullptr) return;
  KeptFile::Statement insert = file.prepare("INSERT INTO kept_records VALUES(?, ?, ?, ?, ?)");
  long long position = 0;
  for (const auto& [field, value] : *row) {
    insert.bind(1, static_cast<long long>(domain))
        .bind(2, key)
        .bind(3, position++)
        .bind(4, static_cast<long long>(field))
        .bind(5, value)
        .step();
    // SQLite takes no new bindings on a stepped statement until it is reset.
    insert.reset();
  }
}

}  // namespace

std::vector<int> kept_user_domains() {
  return {kAlertDomain,       kAlertHistoryDomain,     kFolderDomain,
          kTransactionDomain, kTransactionGroupDomain, kBrokerSettingDomain};
}

UserDataStore::UserDataStore(const std::filesystem::path& file) {
  KeptFile::Opened opened = KeptFile::open(file, kSchema, kLayout);
  file_ = std::move(opened.file);
  problem_ = std::move(opened.problem);
}

// Defined here because the header only declares KeptFile, and the unique_ptr needs the complete
// type to delete it.
UserDataStore::~UserDataStore() = default;

// The callback captures this store, so the store must outlive the server's use of it. Only the
// callback turns a KeptFileError into a report; one thrown by the reads or by the last transaction
// reaches the caller.
void UserDataStore::attach(DataServer& server, std::function<void(const std::string&)> report) {
  if (!file_) return;
  const std::vector<int> domains = kept_user_domains();
  // Tells a domain that was emptied from one never kept, as neither has rows in kept_records.
  std::set<int> held;
  {
    KeptFile::Statement select = file_->prepare("SELECT domain FROM kept_domains");
    while (select.step()) held.insert(static_cast<int>(select.integer(0)));
  }
  // The kept records, each rebuilt from its fields in their order.
  std::map<int, std::vector<DataRow>> kept;
  {
    KeptFile::Statement select = file_->prepare(
        "SELECT domain, record_key, field, value FROM kept_records"
        " ORDER BY domain, record_key, position");
    int last_domain = -1;
    std::string last_key;
    while (select.step()) {
      const int domain = static_cast<int>(select.integer(0));
      std::string key = select.text(1);
      std::vector<DataRow>& rows = kept[domain];
      // Rows arrive sorted, so a new domain or key begins a new record: two rows of key i5 and one
      // of i7 make two records. The test for empty rows also guards back() below.
      if (rows.empty() || domain != last_domain || key != last_key) rows.emplace_back();
      rows.back().emplace_back(static_cast<int>(select.integer(2)), select.value(3));
      last_domain = domain;
      last_key = std::move(key);
    }
  }
  server.keep_domains(domains, [this, report = std::move(report)](std::vector<KeptRecord> records) {
    try {
      // The records of one call and the marks of their domains are written together or not at all.
      file_->transaction([&] {
        std::set<int> seen;
        for (const KeptRecord& record : records) {
          write_record(*file_, record.domain, key_text(record.key),
                       record.row ? &*record.row : nullptr);
          // Noted for removals too, so a domain that loses its last record still counts as held.
          seen.insert(record.domain);
        }
        for (int domain : seen) {
          file_->prepare("INSERT OR IGNORE INTO kept_domains VALUES(?)")
              .bind(1, static_cast<long long>(domain))
              .step();
        }
      });
    } catch (const KeptFileError& e) {
      if (report) report("cannot keep a change in " + file_->path().string() + ": " + e.what());
    }
  });
  // A held domain without records gets an empty list from kept[domain], which keeps it empty
  // instead of bringing the server's own records back.
  for (int domain : domains) {
    // The file's records, or the server's own written as they stand.
    server.replace_records(domain, held.count(domain) ? std::move(kept[domain])
                                                      : server.records(domain));
  }
  server.hand_over_kept();
  // A domain left empty is held as such from now on.
  file_->transaction([&] {
    for (int domain : domains) {
      file_->prepare("INSERT OR IGNORE INTO kept_domains VALUES(?)")
          .bind(1, static_cast<long long>(domain))
          .step();
    }
  });
}

}  // namespace peers
