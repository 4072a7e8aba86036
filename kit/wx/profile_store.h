#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/settings_store.h"

class wxFileConfig;

namespace kit {

// The settings store of one profile: sections (paths of names joined by "/")
// holding typed values, kept in one file of the user's config folder. Changes
// stay in memory until Flush(), which writes a temporary file and renames it
// into place, so a crash never leaves half a file. The file is owner-only.
//
// A file that does not read whole (not UTF-8 text, a NUL byte, a line cut
// short or no setting, a key given twice, empty) or cannot be read at all
// opens as an empty store, and Flush() never writes over it: the user's
// settings are lost to neither a damaged read nor the save after it. The
// application keeps such a file aside (KeepDamagedAside) and says so.
// All members are safe to call from several threads.
class ProfileStore : public SettingsStore {
 public:
  // How the file read when the store was opened.
  enum class ReadState {
    kMissing,     // no file yet: an empty store, written on the first Flush
    kWhole,       // every line of the file was read
    kDamaged,     // the file was read but not whole; the store is empty
    kUnreadable,  // the file could not be read; the store is empty
  };

  // Opens the store kept in `file` (made on the first Flush when missing).
  explicit ProfileStore(std::filesystem::path file);
  ~ProfileStore() override;
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // Where the store of the profile lives: <config folder>/<profile>/settings.ini.
  static std::filesystem::path PathForProfile(std::string_view profile);

  // The application's store: OpenApplication() is called once at start-up
  // with the profile name (and removes the temporary files a kill during an
  // earlier save left beside the file); Application() throws
  // std::logic_error before that.
  // The open store is also the kit's ApplicationSettings().
  static ProfileStore& OpenApplication(std::string_view profile);
  static ProfileStore& Application();
  static void CloseApplication();

  const std::filesystem::path& GetPath() const { return file_; }

  ReadState GetReadState() const;
  // Why the file did not read whole or could not be read; empty when it did.
  std::string GetReadProblem() const;
  // Whether Flush() writes the file: false while a file that did not read
  // whole, or could not be read, is still in its place.
  bool SavesToFile() const;
  // Moves a file that did not read whole to "<file>.bad-<UTC time>" (bytes
  // untouched, a number added when that name is taken), so that the next
  // Flush() writes a new file; the path it went to. Empty when the file did
  // not need it, or when it could not be moved (why in `error`); the file
  // then stays where it is and is not written over.
  std::filesystem::path KeepDamagedAside(std::string* error = nullptr);
  // The copy of the last good file that each Flush() keeps beside it.
  std::filesystem::path GetBackupPath() const;
  // For a file that did not read whole or could not be read: takes the
  // settings of the last good copy (GetBackupPath()) when that reads whole,
  // and gives the time it was written; none, the store staying as it is,
  // otherwise. Once the damaged file is kept aside, the next Flush() writes
  // these settings in its place; an unreadable file is still not written over.
  std::optional<std::time_t> UseBackup();

  bool HasSection(std::string_view section) const;
  bool HasValue(std::string_view section, std::string_view key) const;

  // Each Read gives nothing when the value is missing or does not hold a
  // value of that type.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::optional<long long> ReadInteger(std::string_view section, std::string_view key) const;
  std::optional<double> ReadDouble(std::string_view section, std::string_view key) const;
  std::optional<bool> ReadBool(std::string_view section, std::string_view key) const;
  std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                      std::string_view key) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteDouble(std::string_view section, std::string_view key, double value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteBinary(std::string_view section, std::string_view key,
                   const std::vector<std::uint8_t>& value);

  std::vector<std::string> GetSections(std::string_view section) const;
  std::vector<std::string> GetKeys(std::string_view section) const;

  void DeleteValue(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);

  // A section as a property exchange (a ProfilePropExchange).
  std::unique_ptr<PropExchange> OpenSection(std::string_view section, bool loading) override;

  // Writes the store to its file atomically, first keeping the file it
  // replaces (when that read whole or was written here) as GetBackupPath();
  // false when it could not, or when the file must not be written over (see
  // SavesToFile), with the reason in GetFlushError().
  bool Flush() override;
  std::string GetFlushError() const;

 private:
  std::vector<std::string> ListNames(std::string_view section, bool groups) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::unique_ptr<wxFileConfig> config_;
  ReadState read_ = ReadState::kMissing;
  ReadState opened_ = ReadState::kMissing;  // how the file read at the opening
  bool backup_used_ = false;
  std::string read_problem_;
  std::string flush_error_;
  // The bytes of the file as last read whole or written; what the backup
  // keeps when the file is replaced (nothing while the file is missing).
  std::optional<std::string> last_good_;
};

}  // namespace kit
