/*
 * Reads the users file into a map from user id to password and accounts, and answers logon checks
 * from it. load() reads the whole file and hands it to parse(), which splits lines into fields and
 * passes each entry to add(), where the rules on content are enforced. check() and find() return
 * pointers into the map, so they last no longer than the TradeHubUsers object.
 */
#include "peers/trade_hub/trade_hub_users.h"

#include <cryptopp/misc.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peers {

namespace {

bool usable(std::string_view text) {
  return !text.empty() && text.find_first_of(" \t,|\r\n") == std::string_view::npos;
}

// Keeps empty pieces so that add() can refuse them: "A1,,B2" gives "A1", "" and "B2", and a
// trailing comma gives a last empty piece.
std::vector<std::string> split_accounts(const std::string& text) {
  std::vector<std::string> accounts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    accounts.push_back(
        text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return accounts;
}

}  // namespace

TradeHubUsers TradeHubUsers::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the users file " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string());
}

TradeHubUsers TradeHubUsers::parse(std::string_view text, const std::string& origin) {
  TradeHubUsers users;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string id, password, accounts, extra;
    // Blank lines fail the first read and are skipped like comments, yet the loop still counts
    // them, so the number in an error matches the file.
    if (!(fields >> id) || id.front() == '#') continue;
    // Reading a fourth field must fail; when it succeeds, the line has too much on it.
    if (!(fields >> password >> accounts) || (fields >> extra)) {
      throw std::runtime_error(origin + ", line " + std::to_string(number) +
                               ": expected a user id, a password and accounts");
    }
    // add() knows neither origin nor line, so its exception is replaced by one that names both and
    // leaves the entry's text out.
    try {
      users.add(id, password, split_accounts(accounts));
    } catch (const std::invalid_argument&) {
      throw std::runtime_error(origin + ", line " + std::to_string(number) + ": malformed entry");
    }
  }
  return users;
}

void TradeHubUsers::add(std::string user_id, std::string password,
                        std::vector<std::string> accounts) {
  // Everything is checked before the map is touched, so a refused entry leaves an earlier one for
  // the same id as it was.
  bool ok = usable(user_id) && usable(password) && !accounts.empty();
  for (const auto& account : accounts) ok = ok && usable(account);
  if (!ok) throw std::invalid_argument("a trade hub user needs an id, a password and accounts");
  users_[std::move(user_id)] = {std::move(password), std::move(accounts)};
}

const TradeHubUser* TradeHubUsers::check(std::string_view user_id,
                                         std::string_view password) const {
  const auto it = users_.find(user_id);
  if (it == users_.end()) return nullptr;
  const std::string& known = it->second.password;
  // Compare as many bytes as the known password holds whatever was given.
  std::string given(password.substr(0, known.size()));
  // Pads a shorter password with zero bytes so that the buffer compared always has the known
  // length.
  given.resize(known.size(), '\0');
  const bool same = CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(given.data()),
                                              reinterpret_cast<const CryptoPP::byte*>(known.data()),
                                              known.size());
  // The length decides what the cut hides: "s3cret!" is cut to "s3cret" and matches a known
  // "s3cret", but 7 is not 6, so the result is null.
  return same && password.size() == known.size() ? &it->second : nullptr;
}

// Changes the password in place and keeps the accounts, so pointers handed out earlier see the new
// password.
bool TradeHubUsers::set_password(std::string_view user_id, std::string password) {
  const auto it = users_.find(user_id);
  if (it == users_.end() || !usable(password)) return false;
  it->second.password = std::move(password);
  return true;
}

const TradeHubUser* TradeHubUsers::find(std::string_view user_id) const {
  const auto it = users_.find(user_id);
  return it == users_.end() ? nullptr : &it->second;
}

}  // namespace peers
