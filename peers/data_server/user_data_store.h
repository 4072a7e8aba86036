#pragma once
// What the stand-in's users change on the server, kept in one SQLite file
// (kept_file.h) so that the next start serves it again: their alerts and the
// alerts' history, their folders (watchlists and portfolios, with their
// codes and order), transactions and cash movements, transaction groups and
// broker settings. Every change is written in one transaction as the server
// makes it; a start with the file restores those domains as they were left,
// and a start without it (a fresh demo home) begins from the demo data.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

class DataServer;
class KeptFile;

// The domains kept across restarts.
std::vector<int> kept_user_domains();

class UserDataStore {
 public:
  // Opens or makes the file; a damaged or locked one is handled as
  // KeptFile::open describes, and problem() says what happened.
  explicit UserDataStore(const std::filesystem::path& file);
  ~UserDataStore();
  UserDataStore(const UserDataStore&) = delete;
  UserDataStore& operator=(const UserDataStore&) = delete;

  // What the open found wrong, for the stand-in to report (empty: nothing).
  const std::string& problem() const noexcept { return problem_; }
  // False when the file could not be used: nothing is kept this run.
  bool keeping() const noexcept { return file_ != nullptr; }

  // Before the server starts: each kept domain the file holds replaces the
  // server's records; the others are written as the server has them (the
  // demo's). From then on the server's changes of those domains are written
  // as they happen; a write that fails is reported through `report` and the
  // server goes on. Once only.
  void attach(DataServer& server, std::function<void(const std::string&)> report);

 private:
  std::unique_ptr<KeptFile> file_;
  std::string problem_;
};

}  // namespace peers
