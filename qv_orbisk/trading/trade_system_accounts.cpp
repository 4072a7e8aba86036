// The account side of the trade-hub client: the account list, order list,
// account summary, position and password requests and their replies.
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/trade_time.h"

namespace trading {

namespace {

// Maps a tag to the text member it fills. The transparent std::less<> lets find take other string
// types without building a std::string for the lookup.
template <class Record>
using FieldTable = std::map<std::string, std::string Record::*, std::less<>>;

// Sets the field of each tag the table knows; later pairs win.
template <class Record>
void fill_fields(Record& record, const TradeFieldList& fields, const FieldTable<Record>& table) {
  // Unknown tags are skipped, and a field whose tag is absent keeps the value it had. A record
  // that was filled before is therefore merged, not reset.
  for (const auto& [tag, value] : fields) {
    if (const auto it = table.find(tag); it != table.end()) record.*(it->second) = value;
  }
}

// Closed positions take their profit or loss from "5020" and have the average buy and sell prices.
// "5030", "5031" and "5021" are left out, so they are ignored if the hub sends them here.
const FieldTable<TradePosition>& closed_position_tags() {
  static const FieldTable<TradePosition> table = {
      {"55", &TradePosition::product},       {"107", &TradePosition::instrument},
      {"5023", &TradePosition::net_pos},     {"5024", &TradePosition::gross_long},
      {"5025", &TradePosition::gross_short}, {"5026", &TradePosition::day_long},
      {"5027", &TradePosition::day_short},   {"5028", &TradePosition::open_long},
      {"5029", &TradePosition::open_short},  {"5032", &TradePosition::avg_buy},
      {"5033", &TradePosition::avg_sell},    {"5020", &TradePosition::profit_loss},
      {"58", &TradePosition::text},
  };
  return table;
}

// Differs from the closed table in three places: "5030" and "5031" stand in for the buy and sell
// averages, and profit_loss comes from "5021". Using the wrong table would leave profit_loss empty
// or fill it from the wrong figure.
const FieldTable<TradePosition>& active_position_tags() {
  static const FieldTable<TradePosition> table = {
      {"55", &TradePosition::product},
      {"107", &TradePosition::instrument},
      {"5023", &TradePosition::net_pos},
      {"5024", &TradePosition::gross_long},
      {"5025", &TradePosition::gross_short},
      {"5026", &TradePosition::day_long},
      {"5027", &TradePosition::day_short},
      {"5028", &TradePosition::open_long},
      {"5029", &TradePosition::open_short},
      {"5030", &TradePosition::avg_price},
      {"5031", &TradePosition::last_done_price},
      {"5021", &TradePosition::profit_loss},
      {"58", &TradePosition::text},
  };
  return table;
}

}  // namespace

// The returned text is empty once the request is sent; the accounts themselves arrive later
// through OnAccountListReply. The last lambda takes no lock of its own because SendRequest runs it
// while holding data_lock_.
std::string CTradeSystemManager::RequestAccountList() {
  return SendRequest(
      "L", false, [&](TradeBodyWriter& body) { body.add("95", user_id_); },
      [this] { accounts_.clear(); });
}

// The rows of all accounts are dropped first, since OnOrderListReply appends and a repeated
// request would otherwise double them.
std::string CTradeSystemManager::RequestOrderList() {
  return SendRequest(
      "P", false, [&](TradeBodyWriter& body) { body.add("95", user_id_); },
      [this] { order_rows_.clear(); });
}

// The one stored summary is blanked before the request goes out, so figures of the account asked
// for earlier do not show through where the new reply lacks a tag.
std::string CTradeSystemManager::RequestAccountSummary(const std::string& account_code) {
  return SendRequest(
      "S", false,
      [&](TradeBodyWriter& body) { body.add("1", account_code).add("60", format_trade_time()); },
      [this] { summary_ = {}; });
}

// Closed positions are kept for one account at a time: asking for another account empties the list
// that OnPositionsTReply appends to.
std::string CTradeSystemManager::RequestPositionsT(const std::string& account_code) {
  return SendRequest(
      "T", false,
      [&](TradeBodyWriter& body) { body.add("1", account_code).add("60", format_trade_time()); },
      [this] { closed_positions_.clear(); });
}

// Same steps as RequestPositionsT, but on the separate list of active positions, so the two
// requests do not clear each other's rows.
std::string CTradeSystemManager::RequestPositionsO(const std::string& account_code) {
  return SendRequest(
      "O", false,
      [&](TradeBodyWriter& body) { body.add("1", account_code).add("60", format_trade_time()); },
      [this] { active_positions_.clear(); });
}

std::string CTradeSystemManager::ChangePassword(const std::string& old_password,
                                                const std::string& new_password) {
  // Encrypted, unlike the other requests here, as the body holds both passwords. There is no
  // stored data to clear; an empty return means the request was sent, not that the password
  // changed, which OnChangePasswordReply tells.
  return SendRequest("6", true, [&](TradeBodyWriter& body) {
    body.add("95", user_id_)
        .add("96", old_password)
        .add("196", new_password)
        .add("60", format_trade_time());
  });
}

void CTradeSystemManager::OnAccountListReply(const TradeFieldList& fields) {
  static const FieldTable<TradeAccount> kTags = {
      {"5000", &TradeAccount::attr_5000},   {"5001", &TradeAccount::attr_5001},
      {"5002", &TradeAccount::attr_5002},   {"1", &TradeAccount::account_id},
      {"5003", &TradeAccount::client_name}, {"5004", &TradeAccount::attr_5004},
      {"5005", &TradeAccount::attr_5005},   {"5006", &TradeAccount::attr_5006},
  };
  // The code in "5007" is the map key and is not stored in the record, so a record without it has
  // no place to go and is dropped.
  const std::string* key = find_trade_field(fields, "5007");
  if (key == nullptr || key->empty()) return;
  std::lock_guard guard(data_lock_);
  // operator[] makes the account on first sight. A second record with the same code overwrites the
  // fields it carries and keeps the others.
  fill_fields(accounts_[*key], fields, kTags);
}

void CTradeSystemManager::OnOrderListReply(const TradeFieldList& fields) {
  static const FieldTable<TradeOrderRow> kTags = {
      {"5001", &TradeOrderRow::tag_5001}, {"5000", &TradeOrderRow::tag_5000},
      {"55", &TradeOrderRow::symbol},     {"207", &TradeOrderRow::security_exchange},
      {"11", &TradeOrderRow::cl_ord_id},  {"60", &TradeOrderRow::transact_time},
      {"37", &TradeOrderRow::order_id},   {"38", &TradeOrderRow::order_qty},
      {"44", &TradeOrderRow::price},      {"5008", &TradeOrderRow::tag_5008},
      {"54", &TradeOrderRow::side_code},  {"15", &TradeOrderRow::currency},
  };
  // Tag "1" is the map key here, whereas in the account list the same tag fills account_id and
  // "5007" is the key.
  const std::string* account = find_trade_field(fields, "1");
  if (account == nullptr || account->empty()) return;
  TradeOrderRow row;
  // The row is filled before the lock is taken, so readers of the stored data wait only for the
  // append.
  fill_fields(row, fields, kTags);
  std::lock_guard guard(data_lock_);
  // Rows are not matched by order id: two records with the same "11" give two rows, in the order
  // they arrived.
  order_rows_[*account].push_back(std::move(row));
}

void CTradeSystemManager::OnAccountSummaryReply(const TradeFieldList& fields) {
  static const FieldTable<TradeAccountSummary> kTags = {
      {"5007", &TradeAccountSummary::account_code},  {"5003", &TradeAccountSummary::client_name},
      {"5011", &TradeAccountSummary::amount_5011},   {"5012", &TradeAccountSummary::amount_5012},
      {"5013", &TradeAccountSummary::amount_5013},   {"5014", &TradeAccountSummary::amount_5014},
      {"5015", &TradeAccountSummary::amount_5015},   {"5016", &TradeAccountSummary::amount_5016},
      {"5017", &TradeAccountSummary::amount_5017},   {"5018", &TradeAccountSummary::amount_5018},
      {"5019", &TradeAccountSummary::amount_5019},   {"5020", &TradeAccountSummary::realised_pl},
      {"5021", &TradeAccountSummary::unrealised_pl}, {"5022", &TradeAccountSummary::amount_5022},
  };
  std::lock_guard guard(data_lock_);
  // There is one summary, not one per account: several records in a frame are laid over each
  // other, the last value of a tag winning.
  fill_fields(summary_, fields, kTags);
}

void CTradeSystemManager::OnPositionsTReply(const TradeFieldList& fields) {
  TradePosition position;
  // Filled in a local first because the text decides whether the record is kept at all.
  fill_fields(position, fields, closed_position_tags());
  // A record with a text is a message from the hub ("no positions"), no row.
  if (!position.text.empty()) return;
  std::lock_guard guard(data_lock_);
  closed_positions_.push_back(std::move(position));
}

void CTradeSystemManager::OnPositionsOReply(const TradeFieldList& fields) {
  TradePosition position;
  fill_fields(position, fields, active_position_tags());
  // As for closed positions, a record with a text is a message and makes no row.
  if (!position.text.empty()) return;
  std::lock_guard guard(data_lock_);
  active_positions_.push_back(std::move(position));
}

// Runs on the reader thread. The listeners are asked first, and an error box is the fallback for
// when none of them takes the answer.
void CTradeSystemManager::OnChangePasswordReply(const TradeFieldList& fields) {
  const std::string* result = find_trade_field(fields, "3");
  // Without a result tag neither success nor refusal can be told, so nobody is notified.
  if (result == nullptr) return;
  const bool changed = *result == kTradeResultOk;
  const std::string text = changed ? std::string() : trade_error_text(*result);
  // A dialog waiting for the answer shows it, also a refusal of a code the
  // table lacks (which would otherwise pass for a success).
  const std::string shown_text =
      changed || !text.empty() ? text
                               : "KX Trade-Hub refused the password change (code " + *result + ")";
  // Set when some listener takes the answer. The others are still called, since the loop in
  // NotifyListeners does not stop early.
  bool answered = false;
  NotifyListeners([&](CTradeSystemMsgListener& l) {
    if (l.OnPasswordChangeReply(shown_text)) answered = true;
  });
  if (answered || changed || text.empty()) return;
  // The reader thread never shows a box: the user-interface thread does.
  std::weak_ptr<TradeUserInterface> ui = ui_;
  // The job may run much later, so it holds its own copy of the text and a weak pointer. If the
  // interface has gone by then, nothing is shown.
  PostToUi([ui, text] {
    if (const auto shown = ui.lock()) shown->ShowError("Change Password fail", text);
  });
}

}  // namespace trading
