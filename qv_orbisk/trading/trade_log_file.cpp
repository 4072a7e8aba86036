/*
 * Appends time-stamped, base64-encoded entries to a log file and moves the file aside once it has
 * grown past a threshold. Append builds the line before it takes the lock, then makes the folder,
 * opens, writes, measures and rotates under it, so threads sharing one object neither mix their
 * lines nor rename a file in use. The file is opened anew for each entry, so the first one after a
 * rotation starts a fresh file.
 */
#include "qv_orbisk/trading/trade_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/standard_folders.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_crypto.h"

namespace trading {

namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.trade");
  return instance;
}

// Writes all of the line; false on a failure.
bool write_all(int handle, const std::string& line) {
  // write() may take only part of the line, so the loop goes on from the count so far; a call
  // interrupted by a signal is repeated.
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(handle, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TradeLogFile::TradeLogFile(std::filesystem::path path, std::uint64_t threshold)
    : path_(std::move(path)), threshold_(threshold) {}

std::filesystem::path TradeLogFile::DefaultPath() {
  return kit::GetStandardFolder(kit::FolderKind::State) / get_application_profile_name() /
         std::string(trade_system_name) / "Log.txt";
}

std::filesystem::path TradeLogFile::BackupPath() const {
  std::filesystem::path backup = path_;
  // Adds to the full name and keeps the extension: "Log.txt" becomes "Log.txt.bak".
  backup += ".bak";
  return backup;
}

bool TradeLogFile::Append(std::string_view entry) { return Append(entry, std::time(nullptr)); }

bool TradeLogFile::Append(std::string_view entry, std::time_t when) {
  std::tm local{};
  char stamp[32];
  std::size_t stamp_length = 0;
  // If the time cannot be converted, the length stays 0 and the entry is written without a stamp.
  if (localtime_r(&when, &local) != nullptr) {
    stamp_length = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S: ", &local);
  }
  std::string line(stamp, stamp_length);
  line += encode_base64_line(entry);
  line += "\r\n";

  std::lock_guard guard(lock_);
  if (!kit::MakePrivateFolder(path_.parent_path())) {
    LOG4CPLUS_WARN(logger(), "Trade log folder " << path_.parent_path().string()
                                                 << " cannot be made: " << std::strerror(errno));
    return false;
  }
  const int handle = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) {
    LOG4CPLUS_WARN(logger(),
                   "Trade log " << path_.string() << " cannot be opened: " << std::strerror(errno));
    return false;
  }
  // A file made by someone else's umask, or an older build, becomes the user's own.
  ::fchmod(handle, 0600);
  const bool written = write_all(handle, line);
  struct stat status {};
  const bool sized = ::fstat(handle, &status) == 0;
  ::close(handle);
  if (!written) {
    LOG4CPLUS_WARN(logger(), "Trade log " << path_.string() << " could not be written");
    return false;
  }
  // The size includes the line just written, so that line goes into the backup. A failed rename is
  // only logged: the entry is on file, and the next call tries again.
  if (sized && static_cast<std::uint64_t>(status.st_size) > threshold_) {
    // rename() replaces an older backup in one step.
    if (::rename(path_.c_str(), BackupPath().c_str()) != 0) {
      LOG4CPLUS_WARN(logger(), "Trade log " << path_.string()
                                            << " cannot be rotated: " << std::strerror(errno));
    }
  }
  return true;
}

}  // namespace trading
