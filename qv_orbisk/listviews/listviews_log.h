// The channel windows' logger "qv.listviews". Window code includes the
// toolkit's headers, whose wide-character setting does not match the logging
// library's, so the logger is reached through these two functions.
#pragma once

#include <string>

namespace qv2 {

void log_listviews_warning(const std::string& text);
void log_listviews_error(const std::string& text);

}  // namespace qv2
