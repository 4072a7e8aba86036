#pragma once
// What the alert edit dialog and its three pages make of the user's entries,
// without a window: each page's entries as a plain record, the conditions
// built from them (collect), a stored condition read back into them (load)
// and the checks of OK, with their messages. The windows in alerts/ui/ only
// move these records in and out of their controls.
//
// Condition shapes, every operand on the left being the part built before:
//   stock:  ((row 1 or row 2) and (window 1 or window 2)) and (InstCode = code)
//   news:   ((sources and keywords) and news-domain term) and instrument part
//   target: ((TradePrice >= or <= price) and windows) and (InstCode = code)

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/datacache/account_records.h"

class CAlertManager;

namespace alert_edit {

// Why OK was refused: the page's "Warning" box (its text, whether it has the
// warning icon) and the control that gets the focus (0: none). An empty text
// means the refusal was already shown (the alert manager's own box).
struct Refusal {
  std::string text;
  bool warning_icon = false;
  int focus = 0;
};
using Check = std::optional<Refusal>;

// Told for each code that the user's data rights must allow; false (after
// showing why) when they do not.
using SubscriptionCheck = std::function<bool(const std::string& code)>;

// The comparison of a row or target, as the operator lists order them.
enum Comparison : int { kEqual = 0, kAtOrAbove = 1, kAtOrBelow = 2 };
inline constexpr std::array<const char*, 3> kComparisonItems{" equal to ", " = or greater than ",
                                                             " = or less than "};

// A condition row's value as typed: "," and blanks dropped, then one whole
// number ("1,000" is 1000; "1.2.3", "5-" and "abc" are none).
std::optional<double> read_value(const std::string& text);

// ---- Time windows (the stock and target-price pages) -----------------------

// Control ids of the windows' entries, for the focus of a refusal.
inline constexpr int kTimeEdit1 = 2124;
inline constexpr int kTimeEdit2 = 2123;

// Two daily windows, each typed "HH:MM - HH:MM".
struct TimeWindows {
  bool first = false;
  bool second = false;
  std::string first_text = "00:00 - 00:00";
  std::string second_text = "00:00 - 00:00";
};

// (window 1) or (window 2), each (DateTime >= HHMM00) and (DateTime <= HHMM00);
// empty when window 1 is off (window 2 counts only with it). Texts that are
// no window are refused by check_time_windows first.
qv::ExprPtr time_part(const TimeWindows& windows);
// A window outside 00:00-23:59 (naming it), an end before its start, window
// 2 starting before window 1 ends.
Check check_time_windows(const TimeWindows& windows);
// A stored window's bounds (93000, 120000) as "09:30 - 12:00".
std::string window_text(long long start, long long end);

// ---- Stock page --------------------------------------------------------------

struct StockField {
  const char* item;
  int field;
};
// The field lists' items in order: prices, volumes in board lots, the change.
inline constexpr std::array<StockField, 8> kStockFields{{{"Price Done", 41},
                                                         {"Volume Done", 81},
                                                         {"Buy Price", 74},
                                                         {"Buy Volume", 75},
                                                         {"Sell Price", 76},
                                                         {"Sell Volume", 77},
                                                         {"Last Done Volume", 42},
                                                         {"Percentage Change", 71}}};
bool is_volume_field(int field);

struct StockRow {
  int field = 41;
  int comparison = kEqual;
  std::string value;
};

struct StockPageInput {
  std::array<StockRow, 2> rows;
  bool second_row = false;
  TimeWindows windows;
};

// Control ids of the rows' value entries.
inline constexpr int kValueEdit1 = 2119;
inline constexpr int kValueEdit2 = 2120;

// Each record's condition from the rows and windows, volumes in lots times
// the record's board lot (`board_lots` parallel to `alerts`).
void collect_stock_alerts(const StockPageInput& input, const std::vector<int>& board_lots,
                          std::vector<data_module::Alert>& alerts);
// A stored stock condition back into rows and windows: prices with
// `price_decimals`, volumes as lots of `board_lot` (0: the stored shares).
// A condition of another shape fills what it could.
void load_stock_alert(const qv::ExprPtr& condition, int board_lot, int price_decimals,
                      StockPageInput& input);
// The checks of OK in their order: codes, rights, values, board lots of a
// volume row, windows.
Check check_stock_input(const StockPageInput& input, const std::vector<data_module::Alert>& alerts,
                        const std::vector<int>& board_lots, const SubscriptionCheck& subscribed);
// The decimals of prices on the code's market: 4 where prices are scaled
// by 10000, else 3.
int price_decimals_of(const std::string& code);

// ---- News page -----------------------------------------------------------------

// The source keys in the order of the page's four boxes.
inline constexpr std::array<const char*, 4> kNewsBoxKeys{"qv_express", "trading_central", "sgxnet",
                                                         "stbt"};

struct NewsPageInput {
  std::array<bool, 4> sources{};  // by kNewsBoxKeys
  bool in_headline = false;
  bool in_body = false;
  bool by_symbol = false;
  bool by_keyword = false;
  int symbol_source = 0;  // 0 the chosen instruments, 1 a watchlist
  std::string keywords;
  std::string watchlist;  // the name picked in the list; empty: none
};

// The user's watchlists as the news page sees them.
struct NewsWatchlists {
  std::function<std::int64_t(const std::string& name)> find_id;  // 0: none
  std::function<qv::ExprPtr(std::int64_t id)> condition;
  std::function<bool(std::int64_t id)> is_empty;
};

inline constexpr int kKeywordEdit = 2087;

// Each record's news condition; with the watchlist choice every record gets
// an empty code and the watchlist's id (`codes` parallel to `alerts`).
void collect_news_alerts(const NewsPageInput& input, const std::vector<std::string>& codes,
                         const NewsWatchlists& watchlists, std::vector<data_module::Alert>& alerts);
// Sources and keywords of a stored news condition ("%" dropped).
void load_news_alert(const qv::ExprPtr& condition, NewsPageInput& input);
Check check_news_input(const NewsPageInput& input, const std::vector<std::string>& codes,
                       const NewsWatchlists& watchlists, const SubscriptionCheck& subscribed);

// What the instruments field shows: the one record's short name, else the
// codes joined by ", ".
std::string instruments_text(const std::vector<std::string>& codes,
                             const std::vector<std::string>& names);

// ---- Target-price page -------------------------------------------------------

struct PriceTarget {
  std::string code;
  int comparison = kAtOrAbove;
  double price = 0;
};

// The targets of a partner scan's condition, in order, and the windows it
// holds.
struct TargetContent {
  std::vector<PriceTarget> targets;
  TimeWindows windows;
};
TargetContent read_targets(const qv::ExprPtr& condition);
// "Trade Price >= 1.500" (" <= " for any other kind than at-or-above).
std::string target_description(const PriceTarget& target);
// One new record a ticked target (`ticked` parallel to the targets).
std::vector<data_module::Alert> collect_target_alerts(const qv::ExprPtr& condition,
                                                      const std::vector<bool>& ticked,
                                                      const TimeWindows& windows);
Check check_target_input(const std::string& code, const TimeWindows& windows,
                         const std::vector<bool>& ticked, const SubscriptionCheck& subscribed);

// ---- The dialog's shared settings and its OK -----------------------------------

enum PageKind : int { kStockPage = 0, kNewsPage = 1, kTargetPricePage = 2 };

// The page a dialog opens on: news for a watchlist record, the target page
// when asked for, else news for a news condition and stock otherwise.
int page_kind_for(const data_module::Alert& first, int initial_page);
// Whether the user may switch pages: only for new records of no watchlist,
// never on the target page.
bool page_choice_enabled(bool new_mode, const data_module::Alert& first, int kind);

// The repeat radio group: 0 once, 1 forever, 2 daily, 3 never.
int repeat_choice_of(int repeat);
int repeat_of(int choice);

struct CommonSettings {
  int repeat_choice = 0;
  bool by_application = false;
  bool by_sms = false;
  bool by_email = false;
  std::string note;
};
CommonSettings common_settings_of(const data_module::Alert& first);
void apply_common_settings(const CommonSettings& settings, std::vector<data_module::Alert>& alerts);

// What OK sends through: the alert manager, or a test's fake. The checks
// answer true when they reject (after showing why).
class AlertSender {
 public:
  virtual ~AlertSender() = default;
  virtual bool CheckDuplicateAlert(const data_module::Alert& alert) = 0;
  virtual bool ValidateCondition(const data_module::Alert& alert) = 0;
  virtual bool CheckAlertLimit(std::size_t count) = 0;
  virtual void CreateAlert(const data_module::Alert& alert) = 0;
  virtual void SubmitAlert(const data_module::Alert& alert) = 0;
};

// The checks and sends of the alert manager.
class ManagerSender : public AlertSender {
 public:
  explicit ManagerSender(CAlertManager& manager) : manager_(manager) {}
  bool CheckDuplicateAlert(const data_module::Alert& alert) override;
  bool ValidateCondition(const data_module::Alert& alert) override;
  bool CheckAlertLimit(std::size_t count) override;
  void CreateAlert(const data_module::Alert& alert) override;
  void SubmitAlert(const data_module::Alert& alert) override;

 private:
  CAlertManager& manager_;
};

// The OK of the dialog once the page took its entries: every record checked
// (duplicate, empty condition), the limit in new mode, then all sent (new
// ones created, stored ones submitted). False, with nothing sent, when a
// check refused.
bool send_alerts(AlertSender& sender, const std::vector<data_module::Alert>& alerts, bool new_mode);

}  // namespace alert_edit
