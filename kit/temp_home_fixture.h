#pragma once

// For tests: a fresh temporary folder that ORBISK_HOME points at while the
// fixture lives, so that everything the program writes lands in it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace kit::testing {

// A new, empty folder in the system's temporary folder; the caller removes it.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempFolder("orbisk-test");
    if (const char* old = std::getenv("ORBISK_HOME")) oldHome_ = old;
    ::setenv("ORBISK_HOME", home_.c_str(), 1);
  }

  void TearDown() override {
    if (oldHome_)
      ::setenv("ORBISK_HOME", oldHome_->c_str(), 1);
    else
      ::unsetenv("ORBISK_HOME");
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  const std::filesystem::path& Home() const { return home_; }

 private:
  std::filesystem::path home_;
  std::optional<std::string> oldHome_;
};

}  // namespace kit::testing
