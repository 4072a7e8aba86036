#pragma once
// Opening a web page in the user's browser: the desktop's opener (xdg-open)
// is started with the address as its one argument, never through a shell,
// so nothing in the address is run as a command.

#include <functional>
#include <string>

namespace kit {

// Starts the opener with `target` and does not wait for it; false when it
// could not be started.
bool ShellOpen(const std::string& target);

// Replaces what ShellOpen does (an empty function restores the opener) and
// returns the one in place; for tests, which must not start a browser.
using ShellOpenFunction = std::function<bool(const std::string& target)>;
ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function);

}  // namespace kit
