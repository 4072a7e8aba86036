#pragma once
// The trade hub's book kept in one SQLite file (kept_file.h): its orders with
// what was filled of them, the positions the fills made, and the passwords
// users changed, written whole in one transaction after each change, so that
// the next start with the file serves the trader's day as it was left.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "peers/trade_hub/trade_hub.h"

namespace peers {

class KeptFile;

class TradeHubStore {
 public:
  // Opens or makes the file; a damaged or locked one is handled as
  // KeptFile::open describes, and problem() says what happened.
  explicit TradeHubStore(const std::filesystem::path& file);
  ~TradeHubStore();
  TradeHubStore(const TradeHubStore&) = delete;
  TradeHubStore& operator=(const TradeHubStore&) = delete;

  const std::string& problem() const noexcept { return problem_; }
  bool keeping() const noexcept { return file_ != nullptr; }

  // The book the file holds; none for a new file.
  std::optional<TradeHubBook> load();
  // Writes the book in place of the one kept; KeptFileError when it cannot.
  void save(const TradeHubBook& book);

  // Before the hub starts: the kept book replaces the hub's (the demo's), or
  // the hub's is written as it stands; from then on each change is written,
  // a failed write reported through `report`. Once only.
  void attach(TradeHub& hub, std::function<void(const std::string&)> report);

 private:
  std::unique_ptr<KeptFile> file_;
  std::string problem_;
};

}  // namespace peers
