#pragma once

#include <map>
#include <string>

namespace qv {

// Where the stand-ins, tests and benchmarks find the log configuration,
// relative to their current folder (the checkout).
inline constexpr const char* protocol_log_config_path = "etc/qv_protocol.logconfig";

// Loads the protocol library's log4cplus configuration from `path` into the
// default logger hierarchy. A missing or unreadable file leaves logging
// unconfigured without any error. Safe to call more than once; only the first
// call configures (of either form). Always returns 0.
int configure_protocol_logging(const char* path = protocol_log_config_path);

// The same, with each "${name}" of `values` in the file replaced by its value
// (ahead of an environment variable of that name): a program hands its own
// folders to the configuration so.
int configure_protocol_logging(const std::string& path,
                               const std::map<std::string, std::string>& values);

}  // namespace qv
