/*
 * Sets up log4cplus from a properties file, once per process. Both forms end in the same
 * call_once, so the path and values of the first call that completes decide the configuration.
 */
#include "lib_qv_protocol/base/protocol_logging.h"

#include <log4cplus/configurator.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace qv {

int configure_protocol_logging(const char* path) {
  return configure_protocol_logging(path ? std::string(path) : std::string(), {});
}

int configure_protocol_logging(const std::string& path,
                               const std::map<std::string, std::string>& values) {
  static std::once_flag once;
  // If the configuration throws, call_once leaves the flag unset and a later call tries again.
  std::call_once(once, [&path, &values] {
    // Kept until exit: log4cplus shuts down when this object goes.
    static log4cplus::Initializer initializer;
    // With an error code, a failed file check yields false instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    log4cplus::helpers::Properties properties(path);
    for (const auto& [name, value] : values) properties.setProperty(name, value);
    log4cplus::PropertyConfigurator configurator(
        properties, log4cplus::Logger::getDefaultHierarchy(),
        log4cplus::PropertyConfigurator::fShadowEnvironment);
    configurator.configure();
  });
  return 0;
}

}  // namespace qv
