#pragma once

#include <cstdint>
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
// All members are safe to call from several threads.
class ProfileStore : public SettingsStore {
 public:
  // Opens the store kept in `file` (made on the first Flush when missing).
  explicit ProfileStore(std::filesystem::path file);
  ~ProfileStore() override;
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // Where the store of the profile lives: <config folder>/<profile>/settings.ini.
  static std::filesystem::path PathForProfile(std::string_view profile);

  // The application's store: OpenApplication() is called once at start-up
  // with the profile name; Application() throws std::logic_error before that.
  // The open store is also the kit's ApplicationSettings().
  static ProfileStore& OpenApplication(std::string_view profile);
  static ProfileStore& Application();
  static void CloseApplication();

  const std::filesystem::path& GetPath() const { return file_; }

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

  // Writes the store to its file atomically; false when it could not.
  bool Flush() override;

 private:
  std::vector<std::string> ListNames(std::string_view section, bool groups) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::unique_ptr<wxFileConfig> config_;
};

}  // namespace kit
