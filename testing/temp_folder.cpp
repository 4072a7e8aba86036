/*
 * Makes uniquely named folders and ties their removal to a fixture or a scope. A removal that
 * fails is ignored, so cleaning up does not fail a test.
 */
#include "testing/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>

#include "testing/file_text.h"

namespace qv::testing {

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  // mkdtemp replaces the six X in place, so `pattern` becomes the real path, such as
  // /tmp/qv-test-a1B2c3.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void TempFolderTest::SetUp() { folder_ = MakeTempFolder("qv-test"); }

void TempFolderTest::TearDown() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string TempFolderTest::WriteFile(const std::string& name, const std::string& content) const {
  const auto path = folder_ / name;
  WriteWholeFile(path, content);
  return path.string();
}

ScopedTempHome::ScopedTempHome() : home_(MakeTempFolder("orbisk-test")) {
  // Stays empty when the variable was unset, which the destructor tells apart from an empty value.
  if (const char* old = std::getenv("ORBISK_HOME")) oldHome_ = old;
  ::setenv("ORBISK_HOME", home_.c_str(), 1);
}

ScopedTempHome::~ScopedTempHome() {
  if (oldHome_)
    ::setenv("ORBISK_HOME", oldHome_->c_str(), 1);
  else
    ::unsetenv("ORBISK_HOME");
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

}  // namespace qv::testing
