#pragma once
// Where the data cache shows the errors that its callers are not told about
// (an exception escaping a result callback, a failed query without an error
// callback): a message box in the program, replaceable so that the data
// cache stays headless and tests can read what would have been shown.

#include <cstddef>
#include <functional>
#include <string>

namespace data_module {

using ErrorBoxFunction = std::function<void(const std::string& caption, const std::string& text)>;

// Installs the box; returns the one it replaces. Without one installed the
// text goes to the log ("orbisk.datacache", ERROR). Thread-safe.
ErrorBoxFunction set_error_box(ErrorBoxFunction box);

// Shows the text on the calling thread (the user-interface thread).
void show_error_box(const std::string& caption, const std::string& text);

// Logs ("orbisk.datacache", WARN) that records of a message were skipped
// because they did not parse: who skipped them, how many, the first reason.
void log_skipped_records(const std::string& who, std::size_t count, const std::string& reason);

// The caption of boxes that carry the program's name.
inline constexpr const char* kProgramCaption = "Quorvex Orbisk";

}  // namespace data_module
