// The transaction history of one set, without a window: the 17 cells of a
// transaction's row, the "Activity" item with its text and colour, the group
// names and the group captions with each group's unrealised and realised
// proceeds at the live price, the three summary rows, the context menu's
// entries by selection, and the slices of the portfolio's capital
// distribution pie. The list window is qv_orbisk/portfolio/ui/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2::transaction_history {

using Row = std::vector<widget::CellValue>;

// The cells of a row, by the column item index that shows each.
enum Cell : int {
  kId = 0,
  kDate = 1,
  kCode = 2,
  kName = 3,
  kActivity = 4,
  kShares = 5,
  kPrice = 6,
  kFee = 7,
  kCost = 8,
  kProceeds = 9,
  kDetail = 10,
  kRate = 11,
  kValidated = 12,
  kNotes = 13,
  kGainLost = 14,
  kBroker = 15,
  kGroup = 16,
};
constexpr int kCellCount = 17;

// The group of transactions without one (or shown without the folder's groups).
inline constexpr const char* kDefaultGroup = "Default";

// The summary rows, in their positions.
enum SummaryRow : int { kUnrealised = 0, kRealised = 1, kTotal = 2 };
inline constexpr const char* kSummaryCaptions[] = {"Summary (Unrealized)", "Summary (Realized)",
                                                   "Summary (Total)"};

// The context menu's commands.
enum Command : int { kRemove = 383, kRemoveAll = 384, kInvalidate = 385, kValidate = 386 };
inline constexpr const char* kRemoveAllQuestion =
    "Please confirm that you wish to delete all transactions.";

// The text and colour (0x00BBGGRR) of a transaction kind; "Unknown" in black
// for any kind without a name, negative ones included.
struct KindLook {
  const char* text;
  std::uint32_t colour;
};
KindLook LookOfKind(std::int64_t kind);

// The "Activity" cell: its value is the kind, which gives its text and colour.
class CTransactionTypeItem : public widget::CTextRecordItem {
 public:
  void SetValue(const widget::CellValue& value) override;
  std::unique_ptr<widget::CDyncReportItem> Clone() const override {
    return std::make_unique<CTransactionTypeItem>(*this);
  }
};

// The name of the group of the id; "Default" when the groups have no name
// for it, or when there are no groups.
std::string GroupName(const TransactionGrps* groups, std::int64_t group_id);

// The row of a transaction. "Cost" only for a buy (shares x price x rate +
// fee); "Proceeds" for a sale (shares x price x rate - fee) and for a
// dividend (the amount in its detail); other kinds leave both empty.
Row MakeRow(const Transaction& transaction, const std::string& name, const std::string& broker,
            const std::string& group);

// "Unrealized Proceeds=" and "Realized Proceeds=" with their figures, each
// figure padded to 15; and the group's cell: its name padded to 20, then that.
std::string GroupCaptionText(double open_value, double realised_value);
std::string GroupCellText(const std::string& group, const std::string& caption);
// The group's name a group cell starts with, without the figures that follow
// the price: what the group is known by while they change.
std::string GroupOfCellText(const std::string& text);

// The groups of a set, each with the statistics of its own transactions,
// valued at the live price: the captions of the group rows. Made again when
// the set changes; a new price only revalues the groups' open positions.
class GroupCaptions {
 public:
  GroupCaptions();
  ~GroupCaptions();
  GroupCaptions(const GroupCaptions&) = delete;
  GroupCaptions& operator=(const GroupCaptions&) = delete;

  // The set's transactions split by `names` (one per transaction, in the
  // set's order); only transactions that can be stored go into a group.
  void Rebuild(const Transactions& set, const std::vector<std::string>& names);
  // Values every group at the price; true when a caption's text changed.
  bool Revalue(std::int64_t now, double price);
  // The caption of the group; empty before the first price.
  const std::string& CaptionOf(const std::string& name) const;
  // Whether the caption of the group changed at the last Revalue.
  bool Changed(const std::string& name) const;
  void Clear();
  std::size_t size() const { return groups_.size(); }

 private:
  struct Group;
  // In ascending order of the names (case-sensitive).
  std::map<std::string, std::unique_ptr<Group>> groups_;
};

// The cells of a summary row from the statistics over the whole range; a
// cell is written only when its value differs from the one it holds. The
// unrealised row's "Exch Rate" is the rate recorded for the counter (empty
// without one).
void FillSummaryRow(SummaryRow which, TransactionStatistics& statistics,
                    const std::optional<double>& rate, Row& cells);

// The context menu's entries for a selection, in order: "&Remove",
// "&Invalidate", "&Validate", then "&Remove &All" beginning a group. None
// without a set or a selection; the two validation entries only when the
// user may view the market of the first selected transaction.
struct MenuItem {
  int id;
  std::string_view text;
  bool begins_group;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
std::vector<MenuItem> MenuItems(bool has_set, std::size_t selected, bool first_validated,
                                bool may_view_first_market);

// The copy of a transaction with its validation flipped (0 becomes 1, any
// other value 0).
Transaction Toggled(const Transaction& transaction);
Transaction WithValidation(const Transaction& transaction, bool validated);

}  // namespace qv2::transaction_history

namespace qv2::allocation {

// The colours of the slices, in order (0x00BBGGRR); the thirteenth slice
// takes the first again.
inline constexpr std::array<std::uint32_t, 12> kPalette = {0xFF8484, 0x663399, 0xCCFFFF, 0xFFFFCC,
                                                           0x8080FF, 0xCC6600, 0xEBA0A0, 0xFF00FF,
                                                           0x00FFFF, 0xFFFF00, 0x808000, 0xF5CC14};

// One counter's open position: its name, shares and market value.
struct Holding {
  std::string label;
  std::int64_t shares = 0;
  double value = 0;
};
struct Slice {
  std::uint32_t colour = 0;
  double sweep = 0;  // degrees
  std::string label;
};
// The slices of the holdings with shares above 0 and a value that is not
// zero, in order, each with its share of 360 degrees of their total.
std::vector<Slice> Slices(const std::vector<Holding>& holdings);

}  // namespace qv2::allocation
