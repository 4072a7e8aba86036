// The start-up's progress texts in the log ("orbisk.startup", at INFO), so
// that a start that hangs or fails says how far it came. Kept apart from the
// windows, whose headers give the logger's texts another character type.
#pragma once

#include <string>

void log_startup_progress(const std::string& text);
// A screen layout file that could not be read or saved ("qv.shell.layout",
// at WARN).
void log_layout_problem(const std::string& text);
// What escaped the main loop and ends the program ("orbisk.app", at FATAL).
void log_fatal_problem(const std::string& text);
