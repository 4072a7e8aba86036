#pragma once
// The user's files kept safe: a file's whole contents are replaced through a
// temporary file in the same folder, which is flushed to disk and then renamed
// over the old one, so that a crash or a full disk leaves the old file or the
// new one, never half of either. A file that does not read whole is kept
// aside under a name of its own before anything is written in its place, a
// file that cannot be read is never written over, and the last good copy is
// kept beside the file ("<file>.bak") at each save.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kit {

// Empty on success, else the reason (the system's error text); on failure the
// old file is untouched and no temporary file is left. `mode` is the new
// file's permission bits.
std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode);

// Removes what a kill between a write and its rename left of the file: the
// temporary files "<file>.XXXXXX" ReplaceFileContents names, and nothing else.
// The number removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& path);

// How a file read.
enum class FileRead {
  kMissing,     // there is no file
  kRead,        // its bytes were read (whether they make a whole file is the reader's check)
  kUnreadable,  // it could not be read (why in `problem`); `content` is empty
};

// Reads the whole file into `content`. A folder or another non-regular file
// in its place, or a file its owner may not read, is unreadable.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& content,
                       std::string& problem);

// Moves a file that did not read whole to "<file>.bad-<UTC time>" (bytes
// untouched, a number added when that name is taken; never over another
// file); the path it went to. Empty when it could not be moved (why in
// `error`): the file then stays where it is.
std::filesystem::path KeepFileAside(const std::filesystem::path& path,
                                    std::string* error = nullptr);

// The copy of the last good file kept beside it: "<file>.bak".
std::filesystem::path BackupPathOf(const std::filesystem::path& path);

// Empty when the bytes make a whole file of its kind, else what is wrong
// (for the user).
using WholeFileCheck = std::function<std::string(std::string_view bytes)>;

// A user file as it was read.
struct KeptFileRead {
  enum class State { kMissing, kWhole, kDamaged, kUnreadable };
  State state = State::kMissing;
  std::string content;              // the bytes, when whole
  std::string problem;              // why it is damaged or unreadable
  std::filesystem::path aside;      // where a damaged file went
  std::string aside_error;          // why a damaged file could not go aside
  // The user's message for a damaged or unreadable file ("<what> could not
  // be read from <file> (<problem>). ..."); empty otherwise.
  std::string Message(std::string_view what, const std::filesystem::path& file) const;
};

// Reads the file and checks it; a damaged file is kept aside at once, so that
// the next save writes a new one and the old bytes are not lost.
KeptFileRead ReadKeptFile(const std::filesystem::path& path, const WholeFileCheck& check);

// Saves the bytes over the file: a file in its place that cannot be read is
// left alone (an error); one that does not read whole is kept aside first;
// one that reads whole is kept as the backup before it is replaced. Empty on
// success, else why nothing was written.
std::string SaveKeptFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                         const WholeFileCheck& check);
// SaveKeptFile up to the write, for a writer of its own: the file in place
// kept as the backup (with `mode`) or kept aside; empty when the bytes may
// now be written.
std::string PrepareKeptFileSave(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode, const WholeFileCheck& check);

}  // namespace kit
