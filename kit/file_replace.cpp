/*
 * A save has two stages that share no state but the file system: PrepareKeptFileSave reads the
 * file in place and lets the caller's check decide between a backup and a move aside, then
 * ReplaceFileContents puts the new bytes there. Loading uses the same read and check. Most
 * failures travel as text, with empty meaning success, taken from errno before a later call can
 * change it.
 */
#include "kit/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kit {

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// The six characters mkstemp puts in place of "XXXXXX".
bool IsTemporarySuffix(std::string_view suffix) {
  if (suffix.size() != 6) return false;
  for (const char c : suffix)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  return true;
}

// "YYYYMMDD-HHMMSS" of now, in UTC.
std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

}  // namespace

std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode) {
  if (path.empty()) return "No file name.";
  std::string temp = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // made with mode 0600
  if (fd < 0) return std::strerror(errno);
  // The first failure is kept here and turns off the later steps, except close, which runs
  // regardless so that the descriptor is not leaked.
  std::string error;
  if (::fchmod(fd, mode) != 0) error = std::strerror(errno);
  for (std::size_t done = 0; error.empty() && done < bytes.size();) {
    // write may take fewer bytes than asked: of 10 bytes, a result of 6 leaves done at 6 and the
    // next turn offers the last 4. After EINTR the same piece is tried again.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) error = std::strerror(errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // Flushed before the rename: in the other order the new name could reach the disk ahead of its
  // bytes, and a power cut would leave a partial file.
  if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(temp.c_str());
  return error;
}

int RemoveLeftoverTemporaries(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // For "a.cfg" the prefix is "a.cfg.", so a match has 12 characters; the backup "a.cfg.bak" has 9
  // and stays.
  const std::string prefix = path.filename().string() + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix) ||
        !IsTemporarySuffix(name.substr(prefix.size())))
      continue;
    // Only a regular file of ours, as mkstemp makes them.
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

FileRead ReadWholeFile(const std::filesystem::path& path, std::string& content,
                       std::string& problem) {
  content.clear();
  problem.clear();
  // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; the file
  // type check below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::kMissing;
    problem = ErrorText(errno);
    return FileRead::kUnreadable;
  }
  struct stat info {};
  // A file its owner may not read is left alone even by a user the system
  // would let read it.
  if (::fstat(fd, &info) != 0) {
    problem = ErrorText(errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = "it is no regular file";
  } else if ((info.st_mode & S_IRUSR) == 0) {
    problem = ErrorText(EACCES);
  }
  char buffer[16384];
  while (problem.empty()) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      problem = ErrorText(errno);
    }
  }
  ::close(fd);
  if (problem.empty()) return FileRead::kRead;
  // A read that fails midway has already appended some bytes; they are dropped so that no caller
  // takes a part for the whole.
  content.clear();
  return FileRead::kUnreadable;
}

std::filesystem::path KeepFileAside(const std::filesystem::path& path, std::string* error) {
  const std::string base = path.string() + ".bad-" + TimeStamp();
  // A hard link never replaces a file of that name, as a rename would.
  for (int attempt = 1; attempt < 100; ++attempt) {
    // The names tried are the base, then the base with "-2" up to "-99". EEXIST leads to the next
    // name; another error ends the search.
    const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (::link(path.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      if (error) *error = ErrorText(errno);
      return {};
    }
    // Until this unlink the file has two names, so a stop in between loses nothing. If the old
    // name cannot be removed, the new one is taken away again.
    if (::unlink(path.c_str()) != 0) {
      if (error) *error = ErrorText(errno);
      ::unlink(aside.c_str());
      return {};
    }
    return aside;
  }
  if (error) *error = "no free name beside it";
  return {};
}

std::filesystem::path BackupPathOf(const std::filesystem::path& path) {
  return path.string() + ".bak";
}

std::string KeptFileRead::Message(std::string_view what, const std::filesystem::path& file) const {
  if (state != State::kDamaged && state != State::kUnreadable) return {};
  std::string text =
      std::string(what) + " could not be read from " + file.string() + " (" + problem + ").\n\n";
  if (!aside.empty()) {
    text += "The file is kept as " + aside.string() + "; the program starts with defaults.";
  } else {
    if (!aside_error.empty()) text += "It could not be kept aside (" + aside_error + "). ";
    text += "The program starts with defaults and saves nothing over the file.";
  }
  return text;
}

KeptFileRead ReadKeptFile(const std::filesystem::path& path, const WholeFileCheck& check) {
  KeptFileRead read;
  switch (ReadWholeFile(path, read.content, read.problem)) {
    case FileRead::kMissing:
      return read;
    case FileRead::kUnreadable:
      read.state = KeptFileRead::State::kUnreadable;
      return read;
    case FileRead::kRead:
      break;
  }
  // An empty file counts as damaged without the check being asked, so it goes aside here, whereas
  // PrepareKeptFileSave lets it be written over.
  read.problem = read.content.empty() ? "the file is empty" : check(read.content);
  if (read.problem.empty()) {
    read.state = KeptFileRead::State::kWhole;
    return read;
  }
  read.state = KeptFileRead::State::kDamaged;
  read.content.clear();
  read.aside = KeepFileAside(path, &read.aside_error);
  return read;
}

std::string PrepareKeptFileSave(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode, const WholeFileCheck& check) {
  std::string old, problem;
  switch (ReadWholeFile(path, old, problem)) {
    case FileRead::kMissing:
      break;
    case FileRead::kUnreadable:
      return path.string() + " cannot be read (" + problem + "), so nothing is written over it";
    case FileRead::kRead:
      if (!old.empty() && check(old).empty()) {
        // Equal bytes leave the backup alone: saving B twice after A would otherwise replace the
        // copy of A with a second B.
        if (old != bytes) {
          if (std::string error = ReplaceFileContents(BackupPathOf(path), old, mode);
              !error.empty())
            return BackupPathOf(path).string() + ": " + error;
        }
      } else if (!old.empty()) {
        std::string error;
        if (KeepFileAside(path, &error).empty())
          return path.string() + " does not read whole and cannot be kept aside (" + error +
                 "), so nothing is written over it";
      }
      break;
  }
  return {};
}

std::string SaveKeptFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                         const WholeFileCheck& check) {
  // This comes first because it reads the file that the write below replaces. If a damaged file
  // went aside and the write then fails, the old bytes are under the aside name.
  if (std::string error = PrepareKeptFileSave(path, bytes, mode, check); !error.empty())
    return error;
  if (std::string error = ReplaceFileContents(path, bytes, mode); !error.empty())
    return path.string() + ": " + error;
  return {};
}

}  // namespace kit
