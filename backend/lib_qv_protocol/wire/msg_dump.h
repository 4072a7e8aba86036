#pragma once
// Helpers of the readable message form (QVMsg::dump) that keep credentials
// out of log lines.

#include <string>
#include <string_view>

namespace qv {

// What a credential shows as in a dump.
inline constexpr std::string_view redacted_text = "***";

// The user id and the password fields (210, 211, 214, 216).
bool is_secret_field(int id) noexcept;

// Appends a statement XML with the content of every literal element
// ("StrVal", "IntVal", "DblVal") replaced by "***" when the statement names a
// secret field; otherwise unchanged.
void append_redacted_statement(std::string& out, std::string_view statement);

}  // namespace qv
