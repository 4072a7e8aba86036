#pragma once

// Temporary folders for tests: every file a test writes goes into one.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qv::testing {

// A new, empty folder in the system's temporary folder; the caller removes it.
// Throws std::runtime_error when none can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix);

// A fixture with a fresh folder of its own, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Folder() const { return folder_; }
  // Writes `content` to `name` in the folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path folder_;
};

// A fresh temporary folder that ORBISK_HOME points at while the object
// lives, so that everything the program writes lands in it; the folder is
// removed and the old value restored afterwards.
class ScopedTempHome {
 public:
  ScopedTempHome();
  ~ScopedTempHome();
  ScopedTempHome(const ScopedTempHome&) = delete;
  ScopedTempHome& operator=(const ScopedTempHome&) = delete;

  const std::filesystem::path& Home() const { return home_; }

 private:
  std::filesystem::path home_;
  std::optional<std::string> oldHome_;
};

// The same for the life of a test.
class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override { home_.emplace(); }
  void TearDown() override { home_.reset(); }

  const std::filesystem::path& Home() const { return home_->Home(); }

 private:
  std::optional<ScopedTempHome> home_;
};

}  // namespace qv::testing
