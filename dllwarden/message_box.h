// The program's only user interface: an error message box. Without a
// display (or without wxWidgets) the message goes to standard error instead.
#pragma once

#include <ostream>
#include <string>

namespace dllwarden {

// Shows `text` in a modal error box captioned `caption`, or writes both to `err`
// when no box can be shown. `program` is the name the toolkit is started with.
void show_error_box(const std::string& caption, const std::string& text, const char* program,
                    std::ostream& err);

}  // namespace dllwarden
