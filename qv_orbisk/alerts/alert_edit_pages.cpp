/*
 * Turns what the alert dialog's pages hold into condition trees, and reads such trees back into
 * the pages. The collecting functions join the user's own terms first and put the instrument or
 * watchlist last, on the right, where the display code expects it. Reading goes through
 * TermReader, which flattens a tree into comparisons from left to right, so a change to the order
 * of building also changes the reading. The checks belong before the collecting, which takes an
 * unreadable value as 0 and leaves out an unreadable window. send_alerts then passes the finished
 * alerts on.
 */
#include "qv_orbisk/alerts/alert_edit_pages.h"

#include <boost/algorithm/string/trim.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/wire/visitor.h"
#include "qv_orbisk/alerts/alert_condition_text.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/alerts/alert_volume.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/session/alert_settings.h"

namespace alert_edit {
namespace {

using data_module::Alert;

constexpr int kInstCodeField = 30;
constexpr int kDateTimeField = 18;
constexpr int kTradePriceField = 41;
constexpr int kChangeField = 71;
constexpr int kHeadlineField = 102;
constexpr int kBodyField = 103;
constexpr int kNewsTypeField = 106;

const char* const kValueMessage = "You cannot enable the alert before setting the value!";

qv::Term field(int id) { return qv::make_field_expr(id); }

qv::Term compare(qv::Term left, int comparison, qv::Term right) {
  switch (comparison) {
    case kAtOrAbove:
      return std::move(left) >= std::move(right);
    case kAtOrBelow:
      return std::move(left) <= std::move(right);
    default:
      return std::move(left) == std::move(right);
  }
}

// `so_far` joined with `term` on its right; the term alone when there is
// nothing yet.
qv::Term and_term(const qv::Term& so_far, qv::Term term) {
  return so_far.expr() ? (so_far && std::move(term)) : std::move(term);
}
qv::Term or_term(const qv::Term& so_far, qv::Term term) {
  return so_far.expr() ? (so_far || std::move(term)) : std::move(term);
}

qv::Term code_term(const std::string& code) {
  return field(kInstCodeField) == qv::make_code_expr(code);
}

bool is_price_field(int id) { return id == 41 || id == 74 || id == 76; }

// One comparison of a condition as the pages read it back.
struct ReadTerm {
  // Which of real, whole and text is filled depends on the type of the value leaf, and the others
  // keep their defaults. The code that uses a term picks the member by its field.
  int field = kTradePriceField;
  double real = 0;
  long long whole = 0;
  std::string text;
  int comparison = kEqual;
};

// Collects the comparisons of a condition in tree order (left before
// right). A node kind no page builds ends the walk (UnknownVisitorError).
class TermReader : public BaseVisitor,
                   public Visitor<qv::LeafExpr<long long>>,
                   public Visitor<qv::LeafExpr<std::string>>,
                   public Visitor<qv::LeafExpr<double>>,
                   public Visitor<qv::LeafExpr<qv::FieldID>>,
                   public Visitor<qv::And>,
                   public Visitor<qv::Or>,
                   public Visitor<qv::Eq>,
                   public Visitor<qv::GtEq>,
                   public Visitor<qv::LtEq>,
                   public Visitor<qv::Like> {
 public:
  // A term starts at `first_field` until its field leaf says otherwise.
  explicit TermReader(int first_field) : first_field_(first_field) {}

  // The terms read; `complete` false when the walk stopped at a node kind
  // it does not take (the terms before it stay).
  std::vector<ReadTerm> read(const qv::ExprPtr& condition, bool* complete = nullptr) {
    terms_.clear();
    bool whole = true;
    if (condition) {
      try {
        condition->accept(*this);
      } catch (const UnknownVisitorError&) {
        whole = false;
      }
    }
    if (complete) *complete = whole;
    return std::move(terms_);
  }

  // A leaf writes into the latest term, so the leaves of one comparison fill the term that start()
  // has just added.
  void visit(qv::LeafExpr<long long>& leaf) override { current().whole = leaf.value(); }
  void visit(qv::LeafExpr<std::string>& leaf) override { current().text = leaf.value(); }
  void visit(qv::LeafExpr<double>& leaf) override { current().real = leaf.value(); }
  void visit(qv::LeafExpr<qv::FieldID>& leaf) override {
    current().field = static_cast<int>(leaf.value());
  }
  void visit(qv::And& node) override { both(node); }
  void visit(qv::Or& node) override { both(node); }
  void visit(qv::Eq& node) override { start(node, kEqual); }
  void visit(qv::GtEq& node) override { start(node, kAtOrAbove); }
  void visit(qv::LtEq& node) override { start(node, kAtOrBelow); }
  void visit(qv::Like& node) override { start(node, kEqual); }

 private:
  ReadTerm& current() {
    // A leaf can come without a comparison above it, as when the whole condition is one number.
    // There is no term to write into then, so one is made with the starting field.
    if (terms_.empty()) {
      terms_.emplace_back();
      terms_.back().field = first_field_;
    }
    return terms_.back();
  }
  void both(qv::ConnectiveExpr& node) {
    if (node.left()) node.left()->accept(*this);
    if (node.right()) node.right()->accept(*this);
  }
  void start(qv::ConnectiveExpr& node, int comparison) {
    ReadTerm term;
    term.field = first_field_;
    term.comparison = comparison;
    // The term has to be in the list before its operands are visited, because their leaves write
    // to the last one. For "41 >= 1.5" the field leaf sets field to 41 and the value leaf then
    // sets real to 1.5.
    terms_.push_back(term);
    both(node);
  }

  int first_field_;
  std::vector<ReadTerm> terms_;
};

std::string without(std::string text, const char* dropped) {
  std::string kept;
  for (char c : text)
    if (std::string_view(dropped).find(c) == std::string_view::npos) kept += c;
  return kept;
}

// The window's eight digits; none when it is no two times of the day.
std::optional<std::string> window_digits(const std::string& text) {
  return ParseTriggerRange(text);
}

qv::Term window_term(const std::string& digits) {
  // The digits are HHMM twice and the seconds are added as "00": "09301200" gives 93000 and
  // 120000. Reading the text as a number drops the leading zero, which window_text puts back.
  const int start = std::stoi(digits.substr(0, 4) + "00");
  const int end = std::stoi(digits.substr(4, 4) + "00");
  return (field(kDateTimeField) >= qv::make_long_expr(start)) &&
         (field(kDateTimeField) <= qv::make_long_expr(end));
}

// Sets window 1 or 2 (by `pair`, counted from 0) from a read pair.
void set_window(TimeWindows& windows, std::size_t pair, const ReadTerm& start,
                const ReadTerm& end) {
  const std::string text = window_text(start.whole, end.whole);
  if (pair == 0) {
    windows.first = true;
    windows.first_text = text;
  } else {
    windows.second = true;
    windows.second_text = text;
  }
}

std::string format_lots(double lots) {
  std::string text = format_number(lots, 3);
  // Zeros are cut only behind a decimal point: "2.500" becomes "2.5" and "10.000" becomes "10",
  // while "100" keeps its zeros.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

bool has_code(const Alert& alert) { return !alert.code.empty(); }

}  // namespace

std::optional<double> read_value(const std::string& text) {
  // Blanks and thousands commas are dropped, so "1,234.5" reads as 1234.5. A leading plus has to
  // go as well, because from_chars does not take one.
  std::string digits = without(text, ", ");
  if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
  if (digits.empty()) return std::nullopt;
  double value = 0;
  const char* last = digits.data() + digits.size();
  const auto [end, error] = std::from_chars(digits.data(), last, value, std::chars_format::fixed);
  // The whole text must be used up: with the fixed format "1e5" stops at the "e" and is refused.
  // The last test catches "inf" and "nan", which from_chars accepts.
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// ---- Time windows -------------------------------------------------------------

qv::ExprPtr time_part(const TimeWindows& windows) {
  // The second window counts only together with the first. An unreadable window is left out
  // silently, and an unreadable first one takes the second with it; check_time_windows is what
  // gives the user a message.
  if (!windows.first) return {};
  const auto first = window_digits(windows.first_text);
  if (!first) return {};
  qv::Term part = window_term(*first);
  if (windows.second) {
    if (const auto second = window_digits(windows.second_text)) part = part || window_term(*second);
  }
  return part;
}

Check check_time_windows(const TimeWindows& windows) {
  if (!windows.first) return std::nullopt;
  struct Bounds {
    int start;
    int end;
  };
  // The window's start and end as HHMM, or why it is refused.
  const auto bounds = [](int number, const std::string& text, Bounds& out) -> Check {
    const int focus = number == 1 ? kTimeEdit1 : kTimeEdit2;
    const std::string name = "Error in Time Range " + std::to_string(number) + ": ";
    const auto digits = window_digits(text);
    if (!digits)
      return Refusal{name + "\"" + text + "\" is not a time range from 00:00 to 23:59!", true,
                     focus};
    // HHMM as a plain number keeps the order of the clock, so "09301200" becomes 930 and 1200 and
    // the two can be compared directly. Equal start and end are accepted.
    out = {std::stoi(digits->substr(0, 4)), std::stoi(digits->substr(4, 4))};
    if (out.end < out.start)
      return Refusal{name + "Start time cannot be later than End Time!", true, focus};
    return std::nullopt;
  };
  Bounds first{};
  if (Check refused = bounds(1, windows.first_text, first)) return refused;
  if (!windows.second) return std::nullopt;
  Bounds second{};
  if (Check refused = bounds(2, windows.second_text, second)) return refused;
  // The windows may touch but not overlap, and the earlier one must come first: 09:00 to 12:00
  // followed by 12:00 to 15:00 passes.
  if (second.start < first.end)
    return Refusal{"End Time of Time Range 1 cannot be later than Start Time of Time Range 2!",
                   true, kTimeEdit2};
  return std::nullopt;
}

std::string window_text(long long start, long long end) {
  char start_text[16];
  char end_text[16];
  // Padding to six digits brings back the leading zeros, so the first four characters are hours
  // and minutes: 93000 becomes "093000" and gives "0930", and 0 gives "0000".
  std::snprintf(start_text, sizeof start_text, "%06lld", start);
  std::snprintf(end_text, sizeof end_text, "%06lld", end);
  return FormatTriggerRange(std::string(start_text, 4) + std::string(end_text, 4));
}

// ---- Stock page ------------------------------------------------------------------

bool is_volume_field(int id) { return id == 42 || id == 75 || id == 77 || id == 81; }

void collect_stock_alerts(const StockPageInput& input, const std::vector<int>& board_lots,
                          std::vector<Alert>& alerts) {
  // One condition grows per alert, since a volume threshold depends on the board lot of that
  // alert's instrument. The finished shape is ((row 1 or row 2) and windows) and code.
  std::vector<qv::Term> conditions(alerts.size());
  const std::size_t used = input.second_row ? 2 : 1;
  for (std::size_t r = 0; r < used; ++r) {
    const StockRow& row = input.rows[r];
    // An empty or unreadable value counts as 0 here; check_stock_input refuses both that and a
    // plain 0.
    const double value = read_value(row.value).value_or(0);
    for (std::size_t i = 0; i < alerts.size(); ++i) {
      qv::Term term;
      if (is_price_field(row.field) || row.field == kChangeField) {
        term = compare(field(row.field), row.comparison, qv::make_double_expr(value));
      } else if (is_volume_field(row.field)) {
        // A missing board lot becomes 0, which the conversion treats as one share per lot.
        const int lot = i < board_lots.size() ? board_lots[i] : 0;
        term = compare(field(row.field), row.comparison,
                       qv::make_int64_expr(volume_threshold_shares(value, lot)));
      } else {
        continue;
      }
      conditions[i] = or_term(conditions[i], std::move(term));
    }
  }
  const qv::ExprPtr windows = time_part(input.windows);
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    qv::Term condition = conditions[i];
    if (windows) condition = and_term(condition, windows);
    // The code has to come last: condition_display_text knows a one-instrument condition by the
    // instrument term as the right operand of the top "and".
    if (has_code(alerts[i])) condition = and_term(condition, code_term(alerts[i].code));
    alerts[i].condition = condition;
  }
}

void load_stock_alert(const qv::ExprPtr& condition, int board_lot, int price_decimals,
                      StockPageInput& input) {
  // Undoes collect_stock_alerts from the flat list of terms. For a price row, one window and a
  // code the fields are 41, 18, 18, 30: the first fills row 1, the next two fill window 1 and the
  // code is left over. Windows the condition lacks are not reset in the input.
  const std::vector<ReadTerm> terms = TermReader(kTradePriceField).read(condition);
  std::size_t next = 0;
  int rows = 0;
  for (; next < terms.size() && rows < 2; ++next) {
    const ReadTerm& term = terms[next];
    if (term.field == kInstCodeField || term.field == kDateTimeField) break;
    StockRow& row = input.rows[static_cast<std::size_t>(rows++)];
    row.field = term.field;
    row.comparison = term.comparison;
    if (is_price_field(term.field)) {
      row.value = format_number(term.real, price_decimals);
    } else if (is_volume_field(term.field)) {
      row.value = format_lots(volume_threshold_lots(term.whole, board_lot));
    } else if (term.field == kChangeField) {
      row.value = format_number(term.real, 2);
    } else {
      row.value.clear();
    }
  }
  input.second_row = rows == 2;
  for (std::size_t pair = 0; next + 1 < terms.size(); next += 2, ++pair) {
    if (terms[next].field == kInstCodeField) break;
    if (terms[next].field == kDateTimeField && terms[next + 1].field == kDateTimeField)
      set_window(input.windows, pair, terms[next], terms[next + 1]);
  }
}

Check check_stock_input(const StockPageInput& input, const std::vector<Alert>& alerts,
                        const std::vector<int>& board_lots, const SubscriptionCheck& subscribed) {
  for (const Alert& alert : alerts)
    if (!has_code(alert)) return Refusal{"Some symbols have not been specified."};
  bool rights = true;
  // The call stands before "&& rights" so that every code is asked about; the other way round, the
  // first refusal would keep the later codes from being asked.
  for (const Alert& alert : alerts) rights = subscribed(alert.code) && rights;
  if (!rights) return Refusal{};
  const std::size_t used = input.second_row ? 2 : 1;
  const int edits[] = {kValueEdit1, kValueEdit2};
  for (std::size_t r = 0; r < used; ++r) {
    const std::optional<double> value = read_value(input.rows[r].value);
    if (!value || is_zero(*value)) return Refusal{kValueMessage, true, edits[r]};
  }
  for (std::size_t r = 0; r < used; ++r) {
    if (!is_volume_field(input.rows[r].field)) continue;
    for (std::size_t i = 0; i < alerts.size(); ++i) {
      // Lots and alerts go by the same index. A lot that is missing, 0 or negative refuses the
      // input, because collect_stock_alerts would otherwise count one lot as one share.
      if (i < board_lots.size() && board_lots[i] > 0) continue;
      // Without the lot a threshold in lots cannot become shares.
      return Refusal{"The board lot of " + alerts[i].code +
                         " is not known yet: set a volume alert on it once its quote has "
                         "arrived.",
                     true, edits[r]};
    }
  }
  return check_time_windows(input.windows);
}

int price_decimals_of(const std::string& code) {
  const double scale = market_price_scale(static_cast<int>(qv::market_of_instrument(code)));
  // The decimals are the power of ten of the market's scale, so 1000 gives 3. Rounding guards
  // against a logarithm just below the whole number, which the cast alone would cut down.
  return static_cast<int>(std::lround(std::log10(scale)));
}

// ---- News page -------------------------------------------------------------------

void collect_news_alerts(const NewsPageInput& input, const std::vector<std::string>& codes,
                         const NewsWatchlists& watchlists, std::vector<Alert>& alerts) {
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    Alert& alert = alerts[i];
    // Grows into ((sources and keywords) and news term) and instrument or watchlist, with the
    // sources, and likewise the headline and body tests, joined by "or" among themselves.
    qv::Term c;
    for (std::size_t s = 0; s < kNewsBoxKeys.size(); ++s) {
      if (input.sources[s])
        c = or_term(c, field(kNewsTypeField) == qv::make_string_expr(kNewsBoxKeys[s]));
    }
    if (input.by_keyword) {
      const std::string pattern = "%" + boost::algorithm::trim_copy(input.keywords) + "%";
      qv::Term words;
      if (input.in_headline) words = qv::like(field(kHeadlineField), pattern);
      if (input.in_body) words = or_term(words, qv::like(field(kBodyField), pattern));
      if (words.expr()) c = and_term(c, words);
    }
    // Added whatever was chosen, since this term marks a news condition. It goes in before the
    // instrument so that the top left operand holds it, which condition_display_text relies on to
    // cut the instrument off.
    c = and_term(c, qv::Term(news_domain_term()));
    // A watchlist and a code exclude each other, so setting one clears the other and a former
    // choice does not linger. Without by_symbol both stay as they came.
    if (input.by_symbol) {
      if (input.symbol_source == 1) {
        alert.code.clear();
        alert.folder_id = watchlists.find_id ? watchlists.find_id(input.watchlist) : 0;
        c = and_term(
            c, watchlists.condition ? qv::Term(watchlists.condition(alert.folder_id)) : qv::Term());
      } else {
        alert.folder_id = 0;
        alert.code = i < codes.size() ? codes[i] : std::string();
        c = and_term(c, code_term(alert.code));
      }
    }
    alert.condition = c;
  }
}

void load_news_alert(const qv::ExprPtr& condition, NewsPageInput& input) {
  // Boxes are ticked here but not cleared, so what the input already had ticked stays. Instrument
  // and news-domain terms match none of the three fields and are passed over.
  for (const ReadTerm& term : TermReader(kNewsTypeField).read(condition)) {
    if (term.field == kHeadlineField) {
      input.keywords = term.text;
      input.in_headline = true;
    } else if (term.field == kBodyField) {
      input.keywords = term.text;
      input.in_body = true;
    } else if (term.field == kNewsTypeField) {
      for (std::size_t s = 0; s < kNewsBoxKeys.size(); ++s)
        if (term.text.find(kNewsBoxKeys[s]) != std::string::npos) input.sources[s] = true;
    }
  }
  // Takes off the wildcards the collector put around the keyword: "%gold%" becomes "gold". When
  // headline and body both hold a keyword, the one read last is shown.
  input.keywords = without(input.keywords, "%");
  input.by_keyword = !input.keywords.empty();
}

Check check_news_input(const NewsPageInput& input, const std::vector<std::string>& codes,
                       const NewsWatchlists& watchlists, const SubscriptionCheck& subscribed) {
  if (!input.by_symbol && !input.by_keyword)
    return Refusal{"Please select trigger by Symbol or Keyword!"};
  if (input.by_symbol) {
    if (input.symbol_source == 1) {
      if (input.watchlist.empty()) return Refusal{"Please select a portfolio!"};
      const std::int64_t id = watchlists.find_id ? watchlists.find_id(input.watchlist) : 0;
      // Without a way to ask, the watchlist counts as empty and is refused.
      if (!watchlists.is_empty || watchlists.is_empty(id)) return Refusal{"Portfolio is empty!"};
    } else {
      for (const std::string& code : codes)
        if (code.empty()) return Refusal{"Not all symbols are specified!"};
      if (codes.empty()) return Refusal{"Not all symbols are specified!"};
    }
  }
  if (input.by_keyword) {
    if (boost::algorithm::trim_copy(input.keywords).empty())
      return Refusal{"Please enter keywords!", true, kKeywordEdit};
    if (!input.in_headline && !input.in_body)
      return Refusal{"Please select where to search the keywords in!", true};
  }
  bool any_source = false;
  for (bool on : input.sources) any_source = any_source || on;
  if (!any_source) return Refusal{"Please select a News type!"};
  bool rights = true;
  // Codes may be blank when the alert is not tied to symbols, so blank ones are passed over; the
  // others are all asked about, as on the stock page.
  for (const std::string& code : codes)
    if (!code.empty()) rights = subscribed(code) && rights;
  if (!rights) return Refusal{};
  return std::nullopt;
}

std::string instruments_text(const std::vector<std::string>& codes,
                             const std::vector<std::string>& names) {
  // A single instrument shows its name, or its code while the name is missing; several show their
  // codes, joined with commas.
  if (codes.size() == 1) return !names.empty() && !names[0].empty() ? names[0] : codes[0];
  std::string text;
  for (const std::string& code : codes) text += (text.empty() ? "" : ", ") + code;
  return text;
}

// ---- Target-price page --------------------------------------------------------

TargetContent read_targets(const qv::ExprPtr& condition) {
  TargetContent content;
  const std::vector<ReadTerm> terms = TermReader(kTradePriceField).read(condition);
  std::size_t windows = 0;
  // Targets and windows both take two terms, so the list is read in steps of two: 41 and 30 make a
  // target, 18 and 18 a window. A pair of another kind is skipped, and a single odd term would
  // shift the pairs after it.
  for (std::size_t n = 0; n + 1 < terms.size(); n += 2) {
    const ReadTerm& a = terms[n];
    const ReadTerm& b = terms[n + 1];
    if (a.field == kTradePriceField && b.field == kInstCodeField) {
      content.targets.push_back({b.text, a.comparison, a.real});
    } else if (a.field == kDateTimeField && b.field == kDateTimeField) {
      set_window(content.windows, windows++, a, b);
    }
  }
  return content;
}

std::string target_description(const PriceTarget& target) {
  return std::string("Trade Price") + (target.comparison == kAtOrAbove ? " >= " : " <= ") +
         format_number(target.price, 3, false, false);
}

std::vector<Alert> collect_target_alerts(const qv::ExprPtr& condition,
                                         const std::vector<bool>& ticked,
                                         const TimeWindows& windows) {
  std::vector<Alert> result;
  const qv::ExprPtr time = time_part(windows);
  const std::vector<PriceTarget> targets = read_targets(condition).targets;
  for (std::size_t r = 0; r < targets.size(); ++r) {
    // The ticks go by the position of a target in read_targets, so the caller's list must keep
    // that order. A target without a tick entry counts as not ticked.
    if (r >= ticked.size() || !ticked[r]) continue;
    const PriceTarget& target = targets[r];
    Alert alert(target.code, 2, 1);
    qv::Term c =
        compare(field(kTradePriceField), target.comparison, qv::make_double_expr(target.price));
    if (time) c = c && qv::Term(time);
    if (!target.code.empty()) c = c && code_term(target.code);
    alert.condition = c;
    result.push_back(std::move(alert));
  }
  return result;
}

Check check_target_input(const std::string& code, const TimeWindows& windows,
                         const std::vector<bool>& ticked, const SubscriptionCheck& subscribed) {
  if (!subscribed(code)) return Refusal{};
  if (Check refused = check_time_windows(windows)) return refused;
  for (bool on : ticked)
    if (on) return std::nullopt;
  return Refusal{"Please tick an alert!"};
}

// ---- The dialog ---------------------------------------------------------------------

int page_kind_for(const Alert& first, int initial_page) {
  // A folder id settles it, whatever page was asked for, as watchlist alerts go to the news page.
  // The target page is used on request alone; otherwise the condition decides.
  if (first.folder_id != 0) return kNewsPage;
  if (initial_page == kTargetPricePage) return kTargetPricePage;
  return IsNewsCondition(first.condition) ? kNewsPage : kStockPage;
}

bool page_choice_enabled(bool new_mode, const Alert& first, int kind) {
  return new_mode && first.folder_id == 0 && kind != kTargetPricePage;
}

int repeat_choice_of(int repeat) {
  // The inverse of repeat_of: 8, 4 and 1 map to choices 1, 2 and 3. Another value shows as choice
  // 0, which repeat_of turns into 2.
  switch (repeat) {
    case 8:
      return 1;
    case 4:
      return 2;
    case 1:
      return 3;
    default:
      return 0;
  }
}

int repeat_of(int choice) {
  switch (choice) {
    case 1:
      return 8;
    case 2:
      return 4;
    case 3:
      return 1;
    default:
      return 2;
  }
}

CommonSettings common_settings_of(const Alert& first) {
  CommonSettings settings;
  settings.repeat_choice = repeat_choice_of(first.repeat);
  // The method is a set of bits, 1, 2 and 4: a value of 5 means application and email.
  settings.by_application = (first.method & 1) != 0;
  settings.by_sms = (first.method & 2) != 0;
  settings.by_email = (first.method & 4) != 0;
  settings.note = first.description;
  return settings;
}

void apply_common_settings(const CommonSettings& settings, std::vector<Alert>& alerts) {
  const int method =
      (settings.by_application ? 1 : 0) | (settings.by_sms ? 2 : 0) | (settings.by_email ? 4 : 0);
  for (Alert& alert : alerts) {
    alert.method = method;
    alert.repeat = repeat_of(settings.repeat_choice);
    // A "never" alert keeps its state: a fired one is re-armed below.
    if (settings.repeat_choice != 3) alert.status = 0;
    alert.description = settings.note;
  }
}

bool ManagerSender::CheckDuplicateAlert(const Alert& alert) {
  return manager_.CheckDuplicateAlert(alert);
}
bool ManagerSender::ValidateCondition(const Alert& alert) {
  return manager_.ValidateCondition(alert);
}
bool ManagerSender::CheckAlertLimit(std::size_t count) { return manager_.CheckAlertLimit(count); }
void ManagerSender::CreateAlert(const Alert& alert) { manager_.CreateAlert(alert); }
void ManagerSender::SubmitAlert(const Alert& alert) { manager_.SubmitAlert(alert); }

bool send_alerts(AlertSender& sender, const std::vector<Alert>& alerts, bool new_mode) {
  // Both checks answer true when the alert must not be sent. The whole list is gone through before
  // the first alert goes out, so a refusal here cannot leave part of the list sent.
  for (const Alert& alert : alerts) {
    if (sender.CheckDuplicateAlert(alert) || sender.ValidateCondition(alert)) return false;
  }
  if (new_mode && sender.CheckAlertLimit(alerts.size())) return false;
  for (Alert alert : alerts) {
    // The status changes on a copy, so the caller's list stays as it was. An alert that kept its
    // status 1 goes out as 2, the others as 0.
    alert.status = alert.status == 1 ? 2 : 0;
    // An id of 0 marks an alert not created yet.
    if (alert.id == 0)
      sender.CreateAlert(alert);
    else
      sender.SubmitAlert(alert);
  }
  return true;
}

}  // namespace alert_edit
