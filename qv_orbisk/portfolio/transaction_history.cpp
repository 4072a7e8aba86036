/*
 * Prepares what a transaction history list shows: cells, colours, group captions, summary rows and
 * menu entries, and computes the slices of an allocation chart. MakeRow fills one row per
 * transaction, while FillSummaryRow writes the sums from the statistics and touches only cells
 * that changed. GroupCaptions keeps a set with its own statistics per group name; Rebuild sorts
 * the transactions into them, and Revalue must follow before CaptionOf and Changed have anything
 * to report.
 */
#include "qv_orbisk/portfolio/transaction_history.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "qv_orbisk/common/number_format.h"

namespace qv2::transaction_history {

namespace {

using widget::CellValue;

const TimeRange& WholeRange() {
  static const TimeRange whole = make_whole_time_range();
  return whole;
}

// Writes a cell only if its value or its stored type differs, so an unchanged cell is not assigned
// again. The type is compared separately so that a cell takes on the new type even where the two
// values count as equal. A row too short for the cell grows to the full width first, so the cell
// must be below kCellCount.
void Put(Row& cells, int cell, const CellValue& value) {
  if (cells.size() <= static_cast<std::size_t>(cell)) cells.resize(kCellCount);
  if (!widget::cell_value_equals(cells[cell], value) || cells[cell].index() != value.index())
    cells[cell] = value;
}

// Gives CaptionOf something that outlives the call to refer to when a group is not found.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}

}  // namespace

// Colours are 0x00BBGGRR, so 0xFF0000 for a buy is blue and 0x0000FF for a sale is red. The cash
// kinds have no case here and come out as "Unknown" in black.
KindLook LookOfKind(std::int64_t kind) {
  switch (kind) {
    case TransactionKind::kBuy:
      return {"Buy", 0xFF0000};
    case TransactionKind::kSell:
      return {"Sell", 0x0000FF};
    case TransactionKind::kBonusIssue:
      return {"Bonus", 0x00A5FF};
    case TransactionKind::kDividend:
      return {"Dividend", 0x008000};
    case TransactionKind::kAddShare:
      return {"Add Shares", 0x2222B2};
    case TransactionKind::kShareSplit:
      return {"Split", 0xFF00FF};
    case TransactionKind::kShareConsolidation:
      return {"Consolidation", 0x000080};
    default:
      return {"Unknown", 0x000000};
  }
}

void CTransactionTypeItem::SetValue(const widget::CellValue& value) {
  // The kind comes as a number; a text (a cloned or edited value) stays text.
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Returns before the colour is set, so a text leaves the item's present colour as it is.
    value_ = *text;
    return;
  }
  const KindLook look = LookOfKind(widget::cell_value_as_int64(value));
  value_ = look.text;
  SetTextColor(look.colour);
}

// A missing group list and an id without a name both end in the default group, so transactions
// with different ids can share it.
std::string GroupName(const TransactionGrps* groups, std::int64_t group_id) {
  std::string name = groups ? groups->GetGroupName(group_id) : std::string();
  return name.empty() ? std::string(kDefaultGroup) : name;
}

Row MakeRow(const Transaction& t, const std::string& name, const std::string& broker,
            const std::string& group) {
  Row row(kCellCount);
  row[kId] = t.id;
  row[kDate] = widget::CTime(t.time);
  row[kCode] = t.code;
  row[kName] = name;
  row[kActivity] = static_cast<std::int64_t>(t.activity_type);
  row[kShares] = t.shares;
  row[kPrice] = t.price;
  row[kFee] = t.fee;
  // The fee is not multiplied by the rate, as it is already in the portfolio currency: a buy of
  // 1000 at 2.5 with rate 1.4 and fee 35 costs 3500 + 35 = 3535. Cost is filled for buys only and
  // proceeds for sales and dividends; for other kinds both cells stay empty.
  const double amount = static_cast<double>(t.shares) * t.price * t.exchange_rate;
  if (t.activity_type == TransactionKind::kBuy) row[kCost] = amount + t.fee;
  if (t.activity_type == TransactionKind::kSell) row[kProceeds] = amount - t.fee;
  // A dividend's total is kept as text in the remark, so it is read from there and no rate is
  // applied.
  if (t.activity_type == TransactionKind::kDividend) row[kProceeds] = cstring_to_double(t.remark);
  row[kDetail] = t.remark;
  row[kRate] = t.exchange_rate;
  row[kValidated] = t.enabled != 0;
  row[kNotes] = t.note;
  row[kBroker] = broker;
  row[kGroup] = group;
  return row;
}

// The width of 15 is a minimum: usual figures give 20 + 15 + 18 + 15 = 68 characters, larger ones
// push the text wider, and snprintf cuts it at 95. GroupOfCellText searches for the first label,
// so the two must change together.
std::string GroupCaptionText(double open_value, double realised_value) {
  char text[96];
  std::snprintf(text, sizeof text, "Unrealized Proceeds=%-15.2fRealized Proceeds=%-15.2f",
                open_value, realised_value);
  return text;
}

std::string GroupCellText(const std::string& group, const std::string& caption) {
  std::string text = group;
  // Padding lines the figures up for names of up to 20 bytes; a longer name is kept whole and
  // shifts them.
  if (text.size() < 20) text.append(20 - text.size(), ' ');
  return text + caption;
}

std::string GroupOfCellText(const std::string& text) {
  static constexpr std::string_view kFigures = "Unrealized Proceeds=";
  // Searches from the end, so a group name that itself contains the label is still split at the
  // caption.
  const std::size_t figures = text.rfind(kFigures);
  std::string group = text.substr(0, figures == std::string::npos ? text.size() : figures);
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
  // everything. Blanks at the end of the name itself are lost as well.
  group.erase(group.find_last_not_of(' ') + 1);
  return group;
}

// A group's own transactions and their figures; the statistics leave the
// set before either goes.
struct GroupCaptions::Group {
  SimpleTransactions set;
  CustomTransactionStatistics statistics;
  std::string caption;
  bool changed = false;

  Group() { set.attach(&statistics); }
  ~Group() { set.detach(&statistics); }
};

// Constructor and destructor are defined here, after Group, because destroying the unique_ptrs in
// the map needs the complete type.
GroupCaptions::GroupCaptions() = default;
GroupCaptions::~GroupCaptions() = default;

void GroupCaptions::Clear() { groups_.clear(); }

// names[i] is the group of transaction i; whatever one list has beyond the other is ignored. The
// new groups start with empty captions, so the next Revalue reports each of them as changed.
void GroupCaptions::Rebuild(const Transactions& set, const std::vector<std::string>& names) {
  groups_.clear();
  const std::size_t count = std::min(set.size(), names.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_ptr<Group>& group = groups_[names[i]];
    if (!group) group = std::make_unique<Group>();
    group->set.Add(set.GetAt(i));
  }
}

bool GroupCaptions::Revalue(std::int64_t now, double price) {
  bool any = false;
  for (auto& [name, group] : groups_) {
    // The same price goes to each group, and it has to be in before the figures are read.
    group->statistics.AddPricePoint(now, price);
    const double open = group->statistics.GetOpenPosition(WholeRange()).value;
    const double realised = group->statistics.GetRealized(WholeRange()).value;
    std::string caption = GroupCaptionText(open, realised);
    // The finished texts are compared, so a move too small to alter the two decimals is no change.
    // The flag is overwritten on each call and tells only about the latest Revalue.
    group->changed = caption != group->caption;
    if (group->changed) group->caption = std::move(caption);
    any = any || group->changed;
  }
  return any;
}

// The reference points into the group, so it must not be kept across Clear or Rebuild.
const std::string& GroupCaptions::CaptionOf(const std::string& name) const {
  const auto found = groups_.find(name);
  return found == groups_.end() ? Empty() : found->second->caption;
}

bool GroupCaptions::Changed(const std::string& name) const {
  const auto found = groups_.find(name);
  return found != groups_.end() && found->second->changed;
}

void FillSummaryRow(SummaryRow which, TransactionStatistics& statistics,
                    const std::optional<double>& rate, Row& cells) {
  if (cells.size() < static_cast<std::size_t>(kCellCount)) cells.resize(kCellCount);
  const StatisticsGroup& o = statistics.GetOpenPosition(WholeRange());
  // Copied: the second read may compute again.
  const StatisticsGroup open = o;
  const StatisticsGroup realised = statistics.GetRealized(WholeRange());
  // A negative share count is a short position, opened by selling, so its commission is the one
  // paid on the sales.
  const double open_commission = open.shares < 0 ? open.sell_commission : open.buy_commission;
  const double realised_commission = realised.buy_commission + realised.sell_commission;
  switch (which) {
    case kUnrealised:
      Put(cells, kShares, open.shares);
      Put(cells, kPrice, open.average_price);
      Put(cells, kFee, open_commission);
      Put(cells, kCost, open.cost);
      Put(cells, kProceeds, open.value);
      // Without a rate the cell is blanked, so that an earlier rate does not stay on show.
      Put(cells, kRate, rate ? CellValue(*rate) : CellValue());
      Put(cells, kGainLost, open.gain);
      break;
    case kRealised:
      Put(cells, kShares, realised.shares);
      Put(cells, kFee, realised_commission);
      Put(cells, kCost, realised.cost);
      Put(cells, kProceeds, realised.value);
      Put(cells, kGainLost, realised.gain);
      break;
    // Price and rate have no meaningful sum and are not written, so those cells keep what they
    // held.
    case kTotal:
      Put(cells, kShares, open.shares + realised.shares);
      Put(cells, kFee, realised_commission + open_commission);
      Put(cells, kCost, realised.cost + open.cost);
      Put(cells, kProceeds, realised.value + open.value);
      Put(cells, kGainLost, realised.gain + open.gain);
      break;
  }
}

std::vector<MenuItem> MenuItems(bool has_set, std::size_t selected, bool first_validated,
                                bool may_view_first_market) {
  if (!has_set || selected == 0) return {};
  std::vector<MenuItem> items{{kRemove, "&Remove", false}};
  // A single transaction gets only the entry that would change it, while several get both, since
  // their states may differ. Without the right to view the first market neither appears.
  if (may_view_first_market && (selected > 1 || first_validated))
    items.push_back({kInvalidate, "&Invalidate", false});
  if (may_view_first_market && (selected > 1 || !first_validated))
    items.push_back({kValidate, "&Validate", false});
  items.push_back({kRemoveAll, "&Remove &All", true});
  return items;
}

Transaction Toggled(const Transaction& transaction) {
  // Any value other than 0 counts as validated and becomes 0; 0 becomes 1.
  return WithValidation(transaction, transaction.enabled == 0);
}

Transaction WithValidation(const Transaction& transaction, bool validated) {
  Transaction copy = transaction;
  copy.enabled = validated ? 1 : 0;
  return copy;
}

}  // namespace qv2::transaction_history

namespace qv2::allocation {

std::vector<Slice> Slices(const std::vector<Holding>& holdings) {
  double total = 0;
  // The total uses the same filter as the loop below, so the angles add up to a full circle:
  // values of 300 and 100 give 270 and 90 degrees.
  for (const Holding& h : holdings)
    if (h.shares > 0 && !is_zero(h.value)) total += h.value;
  std::vector<Slice> slices;
  // Stops before the division when nothing is left to show.
  if (is_zero(total)) return slices;
  for (const Holding& h : holdings) {
    if (h.shares <= 0 || is_zero(h.value)) continue;
    // The colour follows the number of slices made so far, so a skipped holding uses none up, and
    // the palette starts over when it runs out.
    slices.push_back({kPalette[slices.size() % kPalette.size()], h.value / total * 360.0, h.label});
  }
  return slices;
}

}  // namespace qv2::allocation
