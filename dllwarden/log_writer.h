// The progress log on standard output, coloured with terminal escapes only when
// the output is a terminal (a redirected log stays plain text).
#pragma once

#include <ostream>
#include <string_view>

namespace dllwarden {

class LogWriter {
 public:
  LogWriter(std::ostream& out, bool colour);

  void write(std::string_view text);
  void success(std::string_view text);  // bright green
  void failure(std::string_view text);  // bright red
  // Makes what was written visible before a load that may take long or crash.
  void flush();

 private:
  void coloured(std::string_view escape, std::string_view text);

  std::ostream& out_;
  bool colour_;
};

}  // namespace dllwarden
