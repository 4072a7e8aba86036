// The terminal's logging, wherever it starts: the configuration comes with
// the program (kit::ProgramFilesFolder), so that a start from a desktop menu
// logs as one from the checkout does, and by default writes a rolling log
// file in the terminal's state folder beside standard error.
#pragma once

#include <filesystem>

namespace qv2 {

// The name of the terminal's log configuration among its files, and of the
// override in the current folder's etc/.
inline constexpr const char* kTerminalLogConfig = "qvorbisk.logconfig";
// The log file the default configuration writes in the state folder.
inline constexpr const char* kTerminalLogFile = "qvorbisk.log";

// The configuration to read: <current>/etc/qvorbisk.logconfig when there is
// one (a developer's or a support desk's own), else the program's.
std::filesystem::path TerminalLogConfig(const std::filesystem::path& current,
                                        const std::filesystem::path& program_files);

// Configures logging from that file, with "${log_folder}" the terminal's
// state folder (get_user_state_folder); where that folder cannot be made,
// the file appender is left out and standard error still logs.
void ConfigureTerminalLogging();

}  // namespace qv2
