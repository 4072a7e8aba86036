#pragma once
// For tests of what the stand-ins keep: a folder of the test's own, new for
// each test and gone after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace peers::testing {

class KeptFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kept_" + std::string(::testing::UnitTest::GetInstance()
                                         ->current_test_info()
                                         ->test_suite_name()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

}  // namespace peers::testing
