// The trade log: an audit file of what the user asked the trade hub to do
// (the plain bodies of new, replace and cancel orders, changes of the order
// confirmation setting). Each entry is one line, "%Y/%m/%d %H:%M:%S: " in local
// time, the entry in standard Base64, "\r\n". Past the size threshold the file
// becomes its ".bak" copy (replacing an older one) and the next entry starts a
// new file. Nothing reads it back.
//
// The entries hold order bodies, so the file is the user's own: mode 0600 in
// a folder made owner-only when it is missing.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace trading {

class TradeLogFile {
 public:
  static constexpr std::uint64_t kDefaultThreshold = 500000;

  explicit TradeLogFile(std::filesystem::path path, std::uint64_t threshold = kDefaultThreshold);

  // The usual place: <state folder>/<profile>/TradeSystem/Log.txt.
  static std::filesystem::path DefaultPath();

  // Appends the entry's line with the given time (now when none is given).
  // False when it could not be written; the reason is logged, never the entry.
  bool Append(std::string_view entry);
  bool Append(std::string_view entry, std::time_t when);

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path BackupPath() const;

 private:
  std::filesystem::path path_;
  std::uint64_t threshold_;
  std::mutex lock_;  // one writer at a time, rotation included
};

}  // namespace trading
