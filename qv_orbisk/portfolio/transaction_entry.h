// What the transaction entry, edit and cash dialogs decide, without windows:
// which entry form a kind gets, the figures of a buy or sale (the broker's
// fee, the currencies, the total), the checks of each form with its
// message, the remark texts of the corporate actions, which controls the
// edit and cash dialogs enable, their titles, the sale that passes the
// shares held, and the cash account's figures (the cash the trades brought
// in or took out, the summary row, the balancing movement). The dialogs
// (ui/transaction_edit_dlg.h, ui/cash_acct_edit_dlg.h) ask these and show
// the answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/portfolio/transaction_sets.h"

class CBrokerBase;
class TransactionStatistics;

namespace qv2::transaction_entry {

// The entry forms under the edit dialog's common fields, by the layouts
// that hold them.
enum class EntryForm : int {
  kNone = 0,
  kBuySell = 1315,
  kBonusIssue = 1282,
  kDividend = 1308,
  kAddShare = 1321,
  kShareAdjustment = 1283,
};
// Buy and sell share one form, as do split and consolidation; 99 and the
// cash kinds have none.
EntryForm FormOfKind(int kind);

// A combo box entry: the name shown and the kind it carries.
struct KindEntry {
  int kind;
  std::string name;
  bool operator==(const KindEntry&) const = default;
};
// The edit dialog's kinds "Buy" ... "Share Consolidation" and the empty
// entry 99; the cash dialog's "Deposit", "Withdraw" and the empty one.
std::vector<KindEntry> EditKinds();
std::vector<KindEntry> CashKinds();
// The name of a kind in the edit dialog's table; empty for one not in it.
std::string KindName(int kind);

// --- buy and sell ---

// An edit's text as the figures read it while the user types: commas and
// blanks dropped, then the leading number (0 when the text does not begin
// with one); the integer stops at its first character that is no digit.
double LeadingNumber(std::string_view text);
std::int64_t LeadingInteger(std::string_view text);

// What the buy/sell figures are computed from.
struct BuySellInput {
  int kind = TransactionKind::kBuy;
  std::int64_t shares = 0;
  double price = 0;
  // From the instrument's currency into its market's, and from the market's
  // currency into the portfolio's (1 where no rate is known).
  double market_rate = 1.0;
  double portfolio_rate = 1.0;
  // The rate the user sees and may type (instrument to portfolio currency),
  // while its field shows; the figures then use it, so that the total is
  // the "Cost" or "Proceeds" the list shows for the stored transaction.
  std::optional<double> shown_rate;
  // The broker whose fee applies; null: no fee.
  const CBrokerBase* broker = nullptr;
  // A fee the user typed (the manual-fee box), in the portfolio currency.
  std::optional<double> manual_fee;
};
struct BuySellFigures {
  double value = 0;  // shares x price in the portfolio currency
  double commission = 0;
  double total = 0;  // buy: value + commission; sale: value - commission
  bool operator==(const BuySellFigures&) const = default;
};
BuySellFigures ComputeBuySell(const BuySellInput& input);

// The broker that a refilled broker list selects: the one that was
// selected, else the first default of its market (flag 0x2), else the
// first; -1 for an empty list.
int BrokerSelection(int remembered, const std::vector<int>& flags);

// --- the checks of the forms: the message, or nothing when it can be stored ---

inline constexpr const char* kInvalidOrder = "Invalid Order. Please Check!";
inline constexpr const char* kInvalidAddShare = "Invalid transaction. Please check!";
inline constexpr const char* kInvalidRatio = "Invalid ratio. Please check!";
inline constexpr const char* kInvalidDividend = "Invalid Dividend. Please check!";

std::optional<std::string> CheckBuySell(double price, std::int64_t shares, double commission,
                                        double rate);
std::optional<std::string> CheckAddShare(std::int64_t shares);
std::optional<std::string> CheckBonusIssue(double bonus, double held);
std::optional<std::string> CheckDividend(double total);
// Split (5): fewer old shares than new; consolidation (6): more.
std::optional<std::string> CheckShareAdjustment(int kind, std::int64_t old_shares,
                                                std::int64_t new_shares);

// --- remarks ---

// "1,000.00-for-10.00": the bonus shares for so many held, grouped with two
// decimals. Read back: both 0 and false without "-for-".
std::string BonusRemark(double bonus, double held);
bool ReadBonusRemark(const std::string& remark, double& bonus, double& held);
// "125.500"; read back 0 when it is no number.
std::string DividendRemark(double total);
double ReadDividendRemark(const std::string& remark);
// "2-into-1"; read back both 0 and false without "-into-".
std::string AdjustmentRemark(std::int64_t old_shares, std::int64_t new_shares);
bool ReadAdjustmentRemark(const std::string& remark, std::int64_t& old_shares,
                          std::int64_t& new_shares);

// --- the edit dialog ---

inline constexpr const char* kInvalidStatus =
    "Invalid transaction status. Transaction will not be summit.";
inline constexpr const char* kInvalidData = "Invalid transaction data.";
inline constexpr const char* kSellingMore =
    "You are selling more shares than you have. Click Yes to continue, or No to correct the "
    "number.";
inline constexpr const char* kRemoveQuestion = "Are you sure?";
inline constexpr const char* kListTitle = "Transaction History";
inline constexpr const char* kHistoryModeTitle = "Editing History";

// Which controls the edit dialog enables and shows for its editor.
struct EditControls {
  bool remove_enabled = false;
  bool remove_shown = false;
  bool date_enabled = false;
  bool kind_enabled = false;
  bool notes_enabled = false;
  bool submit_enabled = false;
  bool submit_shown = false;
  std::string submit_caption = "Insert";
  bool operator==(const EditControls&) const = default;
};
EditControls EditControlsOf(bool has_set, bool is_new, int kind, bool has_form);

// The name, " - ", then "Editing History" in history mode or the kind's name.
std::string EditTitle(const std::string& name, bool history_mode, int kind);
// The title given, or "Transaction History" when it is empty.
std::string ListTitle(const std::string& title);
// A new sale asks first when it sells more than the open position holds.
bool SellsMoreThanHeld(std::int64_t selling, std::int64_t held);

// The editor after a store or a clear: a new transaction of the same code
// and kind (99 when `keep_kind` is false) and folder, dated `now`, with
// nothing else.
Transaction FreshTransaction(const Transaction& editor, std::int64_t now, bool keep_kind = true);

// --- the cash account ---

inline constexpr const char* kCashCode = "CASH.ALL";
inline constexpr const char* kBalanceNote = "Balance Cash Position";
inline constexpr const char* kInsertPrompt = "Please insert new entry below:";
inline constexpr const char* kUpdatePrompt = "Please update entry below:";
inline constexpr const char* kRemoveAllQuestion =
    "Please confirm that you wish to delete all transactions.";
inline constexpr const char* kCashTitle = "Cash Account - ";
// The summary row of the cash list.
inline constexpr const char* kCashSummaryCaption = "Summary (Total)";

// The cash list's "Activity": "Withdraw" in red, "Deposit" in green, any
// other kind "Unknown" in black (0x00BBGGRR).
struct CashKindLook {
  const char* text;
  std::uint32_t colour;
};
CashKindLook LookOfCashKind(std::int64_t kind);

struct CashControls {
  bool remove_enabled = false;
  bool remove_shown = false;
  bool fields_enabled = false;  // date, kind
  bool entry_enabled = false;   // notes, amount, the submit button
  bool balance_shown = false;
  std::string submit_caption = "Insert";
  std::string prompt = kInsertPrompt;
  bool operator==(const CashControls&) const = default;
};
// `set_empty`: the cash set holds no movement; `trading_cash` as below.
CashControls CashControlsOf(bool has_set, bool is_new, int kind, bool set_empty,
                            double trading_cash);

// Deposits less withdrawals, of the validated movements only.
double NetDeposits(const Transactions& cash);
// The cash the trades brought in (positive) or took out (negative) over the
// whole history: the realised gain less the cost of the open position.
double TradingCash(TransactionStatistics& statistics);

// The summary control's row.
struct CashSummary {
  double cash_position = 0;
  double unrealised = 0;  // the open position's market value
  double total = 0;
  bool operator==(const CashSummary&) const = default;
};
CashSummary SummaryOf(double net_deposits, TransactionStatistics& statistics);

// The movement that balances the trading cash: a withdrawal of what the
// trades brought in, a deposit of what they took out; its amount is 0 (it
// is not stored) when the cash is 0.
Transaction BalanceMovement(const Transaction& editor, double trading_cash);

// The cash list's menu: "&Insert New"; "&Remove" (a group) for a
// selection; "&Remove All", a group of its own when nothing is selected,
// for a list with movements. Nothing without a set.
struct CashMenuItem {
  int id;
  std::string text;
  bool begins_group;
  bool operator==(const CashMenuItem&) const = default;
};
inline constexpr int kInsertNewCommand = 1533;
inline constexpr int kRemoveCommand = 1532;
inline constexpr int kRemoveAllCommand = 1534;
std::vector<CashMenuItem> CashMenuItems(bool has_set, std::size_t selected, std::size_t count);

}  // namespace qv2::transaction_entry
