#include "qv_orbisk/shell/terminal_logging.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_folder.h"

namespace {

using TerminalLoggingTest = qv::testing::TempFolderTest;

// A start from a menu has the home or "/" as its folder: the program's own
// configuration serves; one in the folder's etc/ is a deliberate override.
TEST_F(TerminalLoggingTest, TheCurrentFoldersConfigurationOverridesTheProgramsOwn) {
  const auto program = Folder() / "share" / "qvorbisk";
  const auto with_own = Folder() / "checkout";
  const auto without = Folder() / "home";
  std::filesystem::create_directories(with_own / "etc");
  std::filesystem::create_directories(without / "etc");
  std::ofstream(with_own / "etc" / qv2::kTerminalLogConfig) << "log4cplus.rootLogger=INFO\n";
  // The stand-ins' configuration is not the terminal's.
  std::ofstream(without / "etc" / "qv_protocol.logconfig") << "log4cplus.rootLogger=INFO\n";
  EXPECT_EQ(qv2::TerminalLogConfig(with_own, program), with_own / "etc" / qv2::kTerminalLogConfig);
  EXPECT_EQ(qv2::TerminalLogConfig(without, program), program / qv2::kTerminalLogConfig);
  EXPECT_EQ(qv2::TerminalLogConfig({}, program), program / qv2::kTerminalLogConfig);
}

}  // namespace
