#include "lib_qv_protocol/base/protocol_logging.h"

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace qv {

int configure_protocol_logging(const char* path) {
  static std::once_flag once;
  std::call_once(once, [path] {
    // Kept until exit: log4cplus shuts down when this object goes.
    static log4cplus::Initializer initializer;
    std::error_code ec;
    if (path != nullptr && std::filesystem::is_regular_file(path, ec)) {
      log4cplus::PropertyConfigurator::doConfigure(path);
    }
  });
  return 0;
}

}  // namespace qv
