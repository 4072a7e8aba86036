// Encoding names, their code page numbers, and conversions between encodings.
// The program's own text is UTF-8, so that is the code page that the empty
// encoding name ("the document's encoding") stands for; other encodings are
// converted with iconv.
#pragma once

#include <string>
#include <string_view>

namespace xml {

inline constexpr int ansi_code_page = 65001;   // UTF-8
inline constexpr int utf32_code_page = 65005;  // 32-bit units in native byte order

// The code page of an encoding name: 0 for the empty name, 65005 for names
// starting with "UTF-32", the table entry (letters lowered) otherwise, -1 when unknown.
int encoding_code_page(std::string_view name);

// False when either name is unknown; the empty name counts as UTF-8.
bool encodings_differ(std::string_view a, std::string_view b);

// Code pages whose converters cannot tell that characters were replaced.
bool cannot_report_loss(int code_page);

}  // namespace xml

// Converts bytes from one encoding to another. UTF-16 and UTF-32 text is
// given and returned as bytes in little-endian (native) unit order.
// Characters the target cannot hold, and broken input, become "?".
class TextConverter {
 public:
  TextConverter(std::string_view target, std::string_view source);

  std::string convert(std::string_view source) const;

  // Set by convert when it had to replace characters and the target's code
  // page can tell so.
  bool loss() const { return loss_; }

 private:
  int target_ = 0;
  int source_ = 0;
  mutable bool loss_ = false;
};
