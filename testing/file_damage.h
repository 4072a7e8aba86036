#pragma once

// The ways a user's file is found damaged, and the ways its save fails, for
// table-driven tests of every file the program reads back.
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

enum class FileDamage {
  kEmpty,        // nothing left of it
  kCutInHalf,    // its first half
  kOneBadByte,   // a NUL byte in its middle
  kRandomBytes,  // bytes that make no text
  kUnreadable,   // mode 000
  kFolder,       // a folder in its place
};

const std::vector<FileDamage>& AllFileDamages();
const char* FileDamageName(FileDamage damage);
// Damages the file in place (it holds good bytes before).
void DamageFile(const std::filesystem::path& file, FileDamage damage);
// Whether the damage leaves bytes a reader sees (not unreadable, no folder).
bool LeavesBytes(FileDamage damage);

// A disk that is full for the life of the object: no file of this process
// grows beyond `bytes` (writes beyond fail as on a full disk, with EFBIG).
class ScopedFullDisk {
 public:
  explicit ScopedFullDisk(rlim_t bytes = 0);
  ~ScopedFullDisk();
  ScopedFullDisk(const ScopedFullDisk&) = delete;
  ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The folder read-only for the life of the object; Works() is false where
// the process may write anyway (the superuser), and the test skips the case.
class ScopedReadOnlyFolder {
 public:
  explicit ScopedReadOnlyFolder(std::filesystem::path folder);
  ~ScopedReadOnlyFolder();
  ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
  ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;
  bool Works() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace qv::testing
