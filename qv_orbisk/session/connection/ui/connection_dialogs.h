#pragma once
// The program's windows for the connection layer's notices: count-down
// notices (the network error dialog among them) on the common count-down
// dialog, boxes and questions on the kit's message box, strings from the
// resource bundle.

#include <functional>

#include "qv_orbisk/session/connection/connection_shell.h"

class wxWindow;

// `parent` gives the window the dialogs belong to (the main frame; none
// while the program starts).
void install_connection_dialogs(
    ConnectionShell& shell, std::function<wxWindow*()> parent = [] { return nullptr; });
