#include "qv_orbisk/shell/terminal_logging.h"

#include <map>
#include <string>
#include <system_error>

#include "kit/standard_folders.h"
#include "lib_qv_protocol/base/protocol_logging.h"
#include "qv_orbisk/common/data_folders.h"

namespace qv2 {

std::filesystem::path TerminalLogConfig(const std::filesystem::path& current,
                                        const std::filesystem::path& program_files) {
  std::error_code ec;
  const std::filesystem::path own = current / "etc" / kTerminalLogConfig;
  if (!current.empty() && std::filesystem::is_regular_file(own, ec)) return own;
  return program_files / kTerminalLogConfig;
}

void ConfigureTerminalLogging() {
  std::error_code ec;
  const std::filesystem::path config =
      TerminalLogConfig(std::filesystem::current_path(ec), kit::ProgramFilesFolder());
  std::map<std::string, std::string> values;
  const std::string folder = get_user_state_folder();
  values["log_folder"] = folder;
  // No file where the folder is not there: a log file in whatever folder
  // the program started in would be worse than none.
  if (folder.empty()) values["log4cplus.appender.FILE"] = "log4cplus::NullAppender";
  qv::configure_protocol_logging(config.string(), values);
}

}  // namespace qv2
