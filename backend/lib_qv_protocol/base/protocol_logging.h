#pragma once

namespace qv {

// Where every main finds the log configuration, relative to its current folder.
inline constexpr const char* protocol_log_config_path = "etc/qv_protocol.logconfig";

// Loads the protocol library's log4cplus configuration from `path` into the
// default logger hierarchy. A missing or unreadable file leaves logging
// unconfigured without any error. Safe to call more than once; only the first
// call configures. Always returns 0.
int configure_protocol_logging(const char* path = protocol_log_config_path);

}  // namespace qv
