#include "qv_orbisk/common/data_cycle.h"

#include <array>
#include <charconv>
#include <istream>
#include <ostream>
#include <string>

namespace {

constexpr std::array<std::string_view, 10> kUnitWords = {
    "TICK", "SECOND", "MINUTE", "HOUR", "DAY", "WEEK", "MONTH", "QUARTER", "HALFYEAR", "YEAR"};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A token is a period when it is optional digits followed by one or more letters,
// nothing else. A count too large for 32 bits makes it no period at all.
DataCycle parse_token(std::string_view token) {
  DataCycle result;
  std::size_t digits = 0;
  while (digits < token.size() && is_ascii_digit(token[digits])) ++digits;
  const std::string_view word = token.substr(digits);
  if (word.empty()) return result;
  for (char c : word) {
    if (!is_ascii_letter(c)) return result;
  }
  if (digits > 0) {
    std::int32_t count = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + digits, count);
    if (ec != std::errc() || end != token.data() + digits) return DataCycle{};
    result.count = count;
  }
  for (std::size_t code = 0; code < kUnitWords.size(); ++code) {
    const std::string_view name = kUnitWords[code];
    if (name.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = ascii_upper(word[i]) == name[i];
    if (same) {
      result.unit = static_cast<std::int32_t>(code);
      break;
    }
  }
  return result;
}

}  // namespace

std::string_view DataCycle::unit_word() const {
  if (unit < 0 || unit >= static_cast<std::int32_t>(kUnitWords.size())) return kUnitWords[DAY];
  return kUnitWords[static_cast<std::size_t>(unit)];
}

std::ostream& operator<<(std::ostream& os, const DataCycle& cycle) {
  return os << cycle.count << cycle.unit_word();
}

std::istream& operator>>(std::istream& is, DataCycle& cycle) {
  std::string token;
  is >> token;
  cycle = parse_token(token);
  return is;
}
