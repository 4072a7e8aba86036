/*
 * Passes progress text to a stream, wrapping success and failure messages in colour escapes when
 * colour is on.
 */
#include "dllwarden/log_writer.h"

namespace dllwarden {

LogWriter::LogWriter(std::ostream& out, bool colour) : out_(out), colour_(colour) {}

void LogWriter::write(std::string_view text) { out_ << text; }

void LogWriter::success(std::string_view text) { coloured("\x1b[1;32m", text); }

void LogWriter::failure(std::string_view text) { coloured("\x1b[1;31m", text); }

void LogWriter::flush() { out_.flush(); }

// The closing escape resets the terminal, so that later plain text is not coloured too.
void LogWriter::coloured(std::string_view escape, std::string_view text) {
  if (colour_) out_ << escape;
  out_ << text;
  if (colour_) out_ << "\x1b[0m";
}

}  // namespace dllwarden
