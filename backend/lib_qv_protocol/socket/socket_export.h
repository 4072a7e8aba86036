#pragma once

// The socket family is part of the program's exported interface: its classes
// keep default visibility even when the rest of a build hides its symbols, so
// that modules loaded by the program find them by name.
#define QV_SOCKET_API __attribute__((visibility("default")))
