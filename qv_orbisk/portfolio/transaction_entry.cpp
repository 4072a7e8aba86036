/*
 * Holds the rules behind the entry forms for transactions and cash movements: which form a kind
 * uses, the figures shown, the checks before storing, the remark texts and the state of the
 * controls. The functions keep no state between calls; the caller passes in what the form holds
 * and applies the result. A check returns nothing when the input is acceptable and otherwise the
 * message to show. Remarks are written and read back by matching pairs of functions, so both sides
 * of a pair must change together.
 */
#include "qv_orbisk/portfolio/transaction_entry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"

namespace qv2::transaction_entry {
namespace {

// Keeps the order given by the caller, not the map's order by key. A kind without a name still
// gets an entry with empty text, so positions in the list do not shift.
std::vector<KindEntry> EntriesOf(const std::map<int, std::string>& names,
                                 std::initializer_list<int> order) {
  std::vector<KindEntry> entries;
  for (int kind : order) {
    const auto it = names.find(kind);
    entries.push_back({kind, it == names.end() ? std::string() : it->second});
  }
  return entries;
}

}  // namespace

// Splits and consolidations share one form; CheckShareAdjustment tells them apart by kind. Cash
// kinds have no form here and fall through to kNone.
EntryForm FormOfKind(int kind) {
  switch (kind) {
    case TransactionKind::kBuy:
    case TransactionKind::kSell:
      return EntryForm::kBuySell;
    case TransactionKind::kBonusIssue:
      return EntryForm::kBonusIssue;
    case TransactionKind::kDividend:
      return EntryForm::kDividend;
    case TransactionKind::kAddShare:
      return EntryForm::kAddShare;
    case TransactionKind::kShareSplit:
    case TransactionKind::kShareConsolidation:
      return EntryForm::kShareAdjustment;
    default:
      return EntryForm::kNone;
  }
}

std::vector<KindEntry> EditKinds() {
  return EntriesOf(
      TransactionKindNames(),
      {TransactionKind::kBuy, TransactionKind::kSell, TransactionKind::kBonusIssue,
       TransactionKind::kDividend, TransactionKind::kAddShare, TransactionKind::kShareSplit,
       TransactionKind::kShareConsolidation, TransactionKind::kNone});
}

std::vector<KindEntry> CashKinds() {
  return EntriesOf(CashKindNames(),
                   {TransactionKind::kDeposit, TransactionKind::kWithdraw, TransactionKind::kNone});
}

std::string KindName(int kind) {
  const auto& names = TransactionKindNames();
  const auto it = names.find(kind);
  return it == names.end() ? std::string() : it->second;
}

// Text that cannot be parsed reads as 0. CheckBuySell then refuses it as a price or rate but
// accepts it as a commission.
double LeadingNumber(std::string_view text) {
  double value = 0;
  return parse_number(text, value) ? value : 0.0;
}

// Separators are dropped first because strtoll stops at the first character that is no digit:
// "1,000" gives 1000 and "12abc" gives 12. Text without a leading number gives 0, and a number too
// large is held at the 64-bit limit.
std::int64_t LeadingInteger(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != ',' && c != ' ' && c != '\t') kept.push_back(c);
  return std::strtoll(kept.c_str(), nullptr, 10);
}

BuySellFigures ComputeBuySell(const BuySellInput& input) {
  BuySellFigures figures;
  const double amount = static_cast<double>(input.shares) * input.price;
  figures.value = input.shown_rate ? amount * *input.shown_rate
                                   : amount * input.market_rate * input.portfolio_rate;
  if (input.manual_fee)
    figures.commission = *input.manual_fee;
  else if (input.broker)
    figures.commission = input.broker->CalculateFee(figures.value);
  figures.total = input.kind == TransactionKind::kBuy ? figures.value + figures.commission
                                                      : figures.value - figures.commission;
  return figures;
}

// A remembered index counts only while it is inside the list. With 5 remembered and flags {1, 2}
// the result is 1, the first entry with bit 0x2 set; if no entry has the bit, it is 0. An empty
// list gives -1.
int BrokerSelection(int remembered, const std::vector<int>& flags) {
  if (flags.empty()) return -1;
  if (remembered >= 0 && remembered < static_cast<int>(flags.size())) return remembered;
  for (std::size_t i = 0; i < flags.size(); ++i)
    if ((flags[i] & 0x2) != 0) return static_cast<int>(i);
  return 0;
}

std::optional<std::string> CheckBuySell(double price, std::int64_t shares, double commission,
                                        double rate) {
  // Written as what must hold, so that a NaN fails the comparison and is refused.
  if (price > 0 && shares > 0 && commission >= 0 && rate > 0) return std::nullopt;
  return kInvalidOrder;
}

std::optional<std::string> CheckAddShare(std::int64_t shares) {
  if (shares > 0) return std::nullopt;
  return kInvalidAddShare;
}

std::optional<std::string> CheckBonusIssue(double bonus, double held) {
  if (bonus > 0 && held > 0) return std::nullopt;
  return kInvalidRatio;
}

std::optional<std::string> CheckDividend(double total) {
  if (total > 0) return std::nullopt;
  return kInvalidDividend;
}

std::optional<std::string> CheckShareAdjustment(int kind, std::int64_t old_shares,
                                                std::int64_t new_shares) {
  const bool counts = old_shares >= 1 && new_shares >= 1;
  // Equal counts are refused for both kinds: 1 into 2 is a split, 2 into 1 a consolidation, 2 into
  // 2 neither. For other kinds only the counts are checked.
  const bool order = kind == TransactionKind::kShareSplit           ? old_shares < new_shares
                     : kind == TransactionKind::kShareConsolidation ? old_shares > new_shares
                                                                    : true;
  if (counts && order) return std::nullopt;
  return kInvalidRatio;
}

// Transaction owns the format of this text, so a temporary one writes it here and reads it in
// ReadBonusRemark. Its methods take the held amount first, the reverse of the parameters here.
std::string BonusRemark(double bonus, double held) {
  Transaction t;
  t.set_amounts(held, bonus);
  return t.remark;
}

bool ReadBonusRemark(const std::string& remark, double& bonus, double& held) {
  Transaction t;
  t.remark = remark;
  return t.get_amounts(held, bonus);
}

std::string DividendRemark(double total) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", total);
  return text;
}

double ReadDividendRemark(const std::string& remark) {
  double total = 0;
  return parse_number(remark, total) ? total : 0.0;
}

std::string AdjustmentRemark(std::int64_t old_shares, std::int64_t new_shares) {
  return std::to_string(old_shares) + "-into-" + std::to_string(new_shares);
}

bool ReadAdjustmentRemark(const std::string& remark, std::int64_t& old_shares,
                          std::int64_t& new_shares) {
  Transaction t;
  t.remark = remark;
  int a = 0, b = 0;
  const bool found = t.get_ratio(a, b);
  // Both outputs are overwritten even when no ratio was found, so the caller has to look at the
  // result before using them.
  old_shares = a;
  new_shares = b;
  return found;
}

EditControls EditControlsOf(bool has_set, bool is_new, int kind, bool has_form) {
  EditControls c;
  if (has_set) {
    c.date_enabled = c.kind_enabled = c.notes_enabled = c.submit_enabled = true;
    if (is_new) {
      c.submit_caption = "Insert";
      c.remove_shown = false;
      const bool chosen = kind != TransactionKind::kNone;
      // The kind itself stays enabled, since it has to be chosen before the other fields open.
      c.notes_enabled = c.date_enabled = c.submit_enabled = chosen;
    } else {
      c.submit_caption = "Update";
      c.remove_shown = true;
    }
    c.remove_enabled = true;
  } else {
    // Without a set nothing can be stored: the common fields are off, and
    // the submit button stays to say so.
    c.remove_shown = !is_new;
    c.submit_enabled = true;
  }
  c.submit_shown = has_form;
  return c;
}

std::string EditTitle(const std::string& name, bool history_mode, int kind) {
  return name + " - " + (history_mode ? std::string(kHistoryModeTitle) : KindName(kind));
}

std::string ListTitle(const std::string& title) {
  return title.empty() ? std::string(kListTitle) : title;
}

// Selling the whole holding is allowed: 100 of 100 gives false.
bool SellsMoreThanHeld(std::int64_t selling, std::int64_t held) { return selling > held; }

Transaction FreshTransaction(const Transaction& editor, std::int64_t now, bool keep_kind) {
  return Transaction(editor.code, keep_kind ? editor.activity_type : TransactionKind::kNone,
                     editor.folder_id, now);
}

CashKindLook LookOfCashKind(std::int64_t kind) {
  switch (kind) {
    case TransactionKind::kWithdraw:
      return {"Withdraw", 0x0000FF};
    case TransactionKind::kDeposit:
      return {"Deposit", 0x008000};
    default:
      return {"Unknown", 0x000000};
  }
}

CashControls CashControlsOf(bool has_set, bool is_new, int kind, bool set_empty,
                            double trading_cash) {
  CashControls c;
  if (!has_set) return c;
  c.fields_enabled = true;
  c.entry_enabled = true;
  if (is_new) {
    c.entry_enabled = kind != TransactionKind::kNone;
    c.fields_enabled = true;
  } else {
    c.submit_caption = "Update";
    c.prompt = kUpdatePrompt;
    c.remove_shown = true;
    c.remove_enabled = true;
  }
  // The balancing entry is offered only while no cash movement exists and trading has left an
  // amount to balance.
  c.balance_shown = set_empty && !is_zero(trading_cash);
  return c;
}

// Amounts are stored positive in the price and the kind gives the sign. A deposit of 1,000 and a
// withdrawal of 300 give 700; disabled entries are skipped.
double NetDeposits(const Transactions& cash) {
  double net = 0;
  for (const Transaction& t : cash.items()) {
    if (t.enabled == 0) continue;
    if (t.activity_type == TransactionKind::kDeposit) net += t.price;
    if (t.activity_type == TransactionKind::kWithdraw) net -= t.price;
  }
  return net;
}

// The cash that trading alone has left over: a realised gain of 200 with 1,000 tied up in open
// positions gives -800.
double TradingCash(TransactionStatistics& statistics) {
  const TimeRange whole = make_whole_time_range();
  const double realised = statistics.GetRealized(whole).gain;
  return realised - statistics.GetOpenPosition(whole).cost;
}

// With net deposits of 1,500, a realised gain of 200 and an open position that cost 1,000 and is
// worth 1,100, cash is 700 and the total 1,800. `unrealised` carries the open position's value,
// not its gain.
CashSummary SummaryOf(double net_deposits, TransactionStatistics& statistics) {
  const TimeRange whole = make_whole_time_range();
  const double realised = statistics.GetRealized(whole).gain;
  const StatisticsGroup& open = statistics.GetOpenPosition(whole);
  CashSummary s;
  s.cash_position = net_deposits - open.cost + realised;
  s.unrealised = open.value;
  s.total = realised + net_deposits + open.gain;
  return s;
}

// Makes the movement that brings the cash position to zero: trading cash of -800 becomes a deposit
// of 800, a positive one a withdrawal. The id is cleared so that the copy does not carry that of
// the editor's transaction.
Transaction BalanceMovement(const Transaction& editor, double trading_cash) {
  Transaction t = editor;
  t.id = 0;
  t.activity_type = trading_cash >= 0 ? TransactionKind::kWithdraw : TransactionKind::kDeposit;
  t.price = std::fabs(trading_cash);
  t.note = kBalanceNote;
  t.enabled = 1;
  return t;
}

// The last field is set on Remove when something is selected and on Remove All only when nothing
// is, so the two never both carry it.
std::vector<CashMenuItem> CashMenuItems(bool has_set, std::size_t selected, std::size_t count) {
  std::vector<CashMenuItem> items;
  if (!has_set) return items;
  items.push_back({kInsertNewCommand, "&Insert New", false});
  if (selected > 0) items.push_back({kRemoveCommand, "&Remove", true});
  if (count > 0) items.push_back({kRemoveAllCommand, "&Remove All", selected == 0});
  return items;
}

}  // namespace qv2::transaction_entry
