/*
 * Reads the login users from text and answers whether an id and a password belong together. load()
 * takes the whole file and gives it to parse(), which cuts it into lines and words and passes each
 * entry to add(), where ids, passwords and numbers are checked again. check() returns the user's
 * number or 0 for a failed login, which is why 0 is refused as a number.
 */
#include "peers/data_server/user_table.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace peers {
namespace {

// The carriage return counts as a blank, so a file with CRLF line ends parses like one with LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool has_blank(std::string_view text) {
  for (char c : text) {
    // parse() has already cut at line ends, but add() can be called directly with a text that
    // holds one.
    if (is_blank(c) || c == '\n') return true;
  }
  return false;
}

// The words are views into the line, valid only as long as its text. Runs of blanks give no empty
// words.
std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    // Nothing is added when only trailing blanks were left.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

bool equal_in_constant_time(std::string_view a, std::string_view b) noexcept {
  // Walk the longer text whole so the time tells nothing about a common prefix.
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  // A difference in length sets a bit that the loop can never clear. Without it, "ab" and "ab"
  // plus a zero byte would pass as equal, since the shorter text is padded with zeros.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  // Keep the compiler from turning the loop into an early-out comparison.
  volatile unsigned char result = diff;
  return result == 0;
}

UserTable UserTable::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read users file " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string());
}

UserTable UserTable::parse(std::string_view text, const std::string& origin) {
  UserTable table;
  std::size_t line_no = 0;
  while (!text.empty()) {
    // Counted before blank lines and comments are skipped, so the number in a message is the
    // line's place in the file.
    ++line_no;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack a line end. npos + 1 would wrap to 0 and the loop would read the same
    // text forever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

    const std::vector<std::string_view> words = split_blanks(line);
    if (words.empty() || words.front().front() == '#') continue;
    const auto bad = [&](const char* what) {
      return std::runtime_error(origin + " line " + std::to_string(line_no) + ": " + what);
    };
    if (words.size() != 3) throw bad("expected user id, password and number");
    std::int32_t number = 0;
    const std::string_view digits = words[2];
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // "12x" stops before its end and 3000000000 is out of range, so both are refused; a negative
    // number such as -5 passes.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || number == 0) {
      throw bad("the user number must be a 32-bit integer other than 0");
    }
    // Copied into strings because the words only point into the text being parsed.
    table.add(std::string(words[0]), std::string(words[1]), number);
  }
  return table;
}

void UserTable::add(std::string user_id, std::string password, std::int32_t number) {
  if (user_id.empty() || password.empty() || has_blank(user_id) || has_blank(password)) {
    throw std::invalid_argument("user id and password must be non-empty and without blanks");
  }
  if (number == 0) throw std::invalid_argument("user number 0 means no user");
  // An id already present gets both a new password and a new number.
  users_[std::move(user_id)] = Entry{std::move(password), number};
}

std::int32_t UserTable::check(std::string_view user_id, std::string_view password) const {
  const auto it = users_.find(std::string(user_id));
  if (it == users_.end()) {
    // Compare anyway, so an unknown id costs about what a wrong password costs.
    equal_in_constant_time(password, password);
    return 0;
  }
  return equal_in_constant_time(it->second.password, password) ? it->second.number : 0;
}

}  // namespace peers
