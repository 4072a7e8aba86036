/*
 * Puts a file into a chosen damaged state, or makes saves fail for as long as an object lives.
 * DamageFile rewrites the file, strips its mode or replaces it, according to the enum value.
 * ScopedFullDisk saves and restores the size limit and signal handler, which belong to the whole
 * process and so affect writes on every thread. ScopedReadOnlyFolder leaves its folder with mode
 * 0700, whatever mode it had before.
 */
#include "testing/file_damage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <stdexcept>

#include "testing/file_text.h"

namespace qv::testing {

const std::vector<FileDamage>& AllFileDamages() {
  static const std::vector<FileDamage> all = {
      FileDamage::kEmpty,       FileDamage::kCutInHalf,  FileDamage::kOneBadByte,
      FileDamage::kRandomBytes, FileDamage::kUnreadable, FileDamage::kFolder};
  return all;
}

const char* FileDamageName(FileDamage damage) {
  switch (damage) {
    case FileDamage::kEmpty: return "empty";
    case FileDamage::kCutInHalf: return "cut in half";
    case FileDamage::kOneBadByte: return "one bad byte";
    case FileDamage::kRandomBytes: return "random bytes";
    case FileDamage::kUnreadable: return "unreadable";
    case FileDamage::kFolder: return "a folder in its place";
  }
  return "?";
}

bool LeavesBytes(FileDamage damage) {
  return damage != FileDamage::kUnreadable && damage != FileDamage::kFolder;
}

void DamageFile(const std::filesystem::path& file, FileDamage damage) {
  // Read before the switch, since opening the file to write truncates it.
  std::string bytes = ReadWholeFile(file);
  const auto write = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  };
  switch (damage) {
    case FileDamage::kEmpty:
      write("");
      break;
    case FileDamage::kCutInHalf:
      // Rounds down: 5 bytes leave 2, and a single byte leaves none.
      write(bytes.substr(0, bytes.size() / 2));
      break;
    case FileDamage::kOneBadByte:
      if (bytes.empty()) throw std::runtime_error("no byte to damage");
      bytes[bytes.size() / 2] = '\0';
      write(bytes);
      break;
    case FileDamage::kRandomBytes: {
      // The fixed seed gives the same noise in every run.
      std::mt19937 random(127);
      std::string noise(512, '\0');
      // The remainder is 0 to 0x7F, so each byte lies in 0x80 to 0xFF, outside ASCII.
      for (char& c : noise) c = static_cast<char>(0x80 + random() % 0x80);
      write(noise);
      break;
    }
    case FileDamage::kUnreadable:
      std::filesystem::permissions(file, std::filesystem::perms::none);
      break;
    case FileDamage::kFolder:
      // The file has to go first, as a folder cannot be created over it.
      std::filesystem::remove(file);
      std::filesystem::create_directory(file);
      break;
  }
}

ScopedFullDisk::ScopedFullDisk(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &old_);
  // Past the limit a write fails with EFBIG instead of ending the process.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_;
  // Only the soft limit drops; the hard one stays, so the destructor may raise it again without
  // privileges.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFullDisk::~ScopedFullDisk() {
  ::setrlimit(RLIMIT_FSIZE, &old_);
  // Restored after the limit, so that no write meets the low limit with the signal's old action
  // back.
  std::signal(SIGXFSZ, old_handler_);
}

ScopedReadOnlyFolder::ScopedReadOnlyFolder(std::filesystem::path folder)
    : folder_(std::move(folder)) {
  ::chmod(folder_.c_str(), 0555);
}

ScopedReadOnlyFolder::~ScopedReadOnlyFolder() { ::chmod(folder_.c_str(), 0700); }

bool ScopedReadOnlyFolder::Works() const { return ::access(folder_.c_str(), W_OK) != 0; }

}  // namespace qv::testing
