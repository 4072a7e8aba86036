// The alert edit pages without a window: the conditions each page builds
// from its entries, what it reads back from a stored one, its checks and
// their messages; and the dialog's shared settings and OK against a fake
// alert manager.
#include "qv_orbisk/alerts/alert_edit_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_display_string_converter.h"
#include "qv_orbisk/alerts/alert_condition_text.h"
#include "qv_orbisk/alerts/alert_manager.h"

namespace {

using namespace alert_edit;
using data_module::Alert;
using qv::make_double_expr;
using qv::make_field_expr;
using qv::make_int64_expr;
using qv::make_long_expr;

// The instrument term as the page builders append it: field 30 on the left, the code on the right.
// Expected trees are compared as trees, so the operand order here has to match what the builders
// produce.
qv::Term code_is(const std::string& code) {
  return make_field_expr(30) == qv::make_code_expr(code);
}
// One ticked news source as a term on field 106; several sources are joined with "or" in the order
// of kNewsBoxKeys.
qv::Term source_is(const char* key) { return make_field_expr(106) == qv::make_string_expr(key); }
// One daily window as a pair of bounds on field 18. The bounds are HHMM00 numbers, so 09:30 is
// 93000 (9 * 10000 + 30 * 100), without a leading zero.
qv::Term window(int start, int end) {
  return (make_field_expr(18) >= make_long_expr(start)) &&
         (make_field_expr(18) <= make_long_expr(end));
}

// Used by EXPECT_SAME_EXPR for its failure message. A failing check evaluates both macro arguments
// a second time for that text, so they should be free of side effects.
std::string text_of(const qv::ExprPtr& expr) {
  return qv::ExprDisplayStringConverter().convert(expr);
}

// Same tree, shown as text when it is not.
#define EXPECT_SAME_EXPR(actual, expected)         \
  EXPECT_TRUE(qv::same_expr((actual), (expected))) \
      << "actual:   " << text_of(actual) << "\nexpected: " << text_of(expected)

// New records as a page gets them: a code, repeat 2, method 1 and no condition yet. The codes are
// taken by value so that each string can be moved into its record.
std::vector<Alert> records(std::vector<std::string> codes) {
  std::vector<Alert> alerts;
  for (std::string& code : codes) alerts.emplace_back(std::move(code), 2, 1);
  return alerts;
}

// A rights check that lets each code pass, for tests whose refusal must come from another rule.
SubscriptionCheck everyone() {
  return [](const std::string&) { return true; };
}

// ---- Values and time windows ------------------------------------------------------

TEST(AlertEditValueTest, OnlyOneWholeNumberIsAValue) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Blanks go even from inside the number, so " 12 000 " is 12000, while an exponent such as "1e3"
  // makes the text no number at all. "0" is a value here; refusing zero is left to the stock
  // page's check.
  const Case cases[] = {{"1.5", 1.5},
                        {"1,000", 1000.0},
                        {" 12 000 ", 12000.0},
                        {"+2", 2.0},
                        {"0", 0.0},
                        {"", std::nullopt},
                        {"1.2.3", std::nullopt},
                        {"5-", std::nullopt},
                        {"abc", std::nullopt},
                        {"12abc", std::nullopt},
                        {"1e3", std::nullopt},
                        {"-", std::nullopt}};
  // The quotes around the text make the empty and blank cases visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(read_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(AlertEditTimeTest, WindowsBuildReadAndRefuseByTheirRules) {
  TimeWindows windows;
  windows.first = true;
  windows.first_text = "09:30 - 12:00";
  EXPECT_SAME_EXPR(time_part(windows), window(93000, 120000));
  windows.second = true;
  windows.second_text = "13:00 - 16:00";
  // Window 1 is the left operand of the "or"; swapping the two would build another tree even
  // though it matches the same times.
  EXPECT_SAME_EXPR(time_part(windows), window(93000, 120000) || window(130000, 160000));
  EXPECT_FALSE(check_time_windows(windows));
  // The text of window 2 and its flag stay set here, so both the builder and the check have to
  // look at window 1 first: no time term is built and nothing is refused.
  windows.first = false;  // window 2 counts only with window 1
  EXPECT_FALSE(time_part(windows));
  EXPECT_FALSE(check_time_windows(windows));
  EXPECT_EQ(window_text(93000, 120000), "09:30 - 12:00");

  struct Case {
    const char* first;
    const char* second;  // null: window 2 off
    const char* message;
    int focus;
  };
  // The focus follows the window at fault. An overlap, such as 11:00 falling before the 12:00 end
  // of window 1, is put down to window 2. In the third case window 2 starts at 15:00, after window
  // 1 ends, so the overlap rule passes and its own order is what fails. 24:00 is refused because
  // 23:59 is the last time accepted.
  const Case refused[] = {
      {"12:00 - 09:30", nullptr, "Error in Time Range 1: Start time cannot be later than End Time!",
       kTimeEdit1},
      {"09:00 - 12:00", "11:00 - 15:00",
       "End Time of Time Range 1 cannot be later than Start Time of Time Range 2!", kTimeEdit2},
      {"09:00 - 12:00", "15:00 - 13:00",
       "Error in Time Range 2: Start time cannot be later than End Time!", kTimeEdit2},
      {"25:99 - 12:00", nullptr,
       "Error in Time Range 1: \"25:99 - 12:00\" is not a time range from 00:00 to 23:59!",
       kTimeEdit1},
      {"09:00 - 12:00", "13:00 - 24:00",
       "Error in Time Range 2: \"13:00 - 24:00\" is not a time range from 00:00 to 23:59!",
       kTimeEdit2},
  };
  for (const Case& c : refused) {
    TimeWindows typed;
    typed.first = true;
    typed.first_text = c.first;
    typed.second = c.second != nullptr;
    // The null test is needed: a std::string must not be assigned from a null pointer.
    if (c.second) typed.second_text = c.second;
    const Check check = check_time_windows(typed);
    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(check) << c.first;
    EXPECT_EQ(check->text, c.message);
    EXPECT_TRUE(check->warning_icon);
    EXPECT_EQ(check->focus, c.focus);
  }
}

// ---- Stock page ---------------------------------------------------------------------

StockPageInput row1(int field, int comparison, const char* value) {
  // The second row and both windows stay off by default, so the condition built from this is one
  // comparison and the code term.
  StockPageInput input;
  input.rows[0] = {field, comparison, value};
  return input;
}

TEST(StockAlertPageTest, ConditionsOfPricesVolumesWindowsAndTwoRows) {
  auto alerts = records({"K1.SI"});
  // The board lot of 1000 must leave the price alone: "1.5" becomes the double 1.5, not 1500.
  collect_stock_alerts(row1(41, kAtOrAbove, "1.5"), {1000}, alerts);
  EXPECT_SAME_EXPR(alerts[0].condition,
                   (make_field_expr(41) >= make_double_expr(1.5)) && code_is("K1.SI"));

  // Lots times each instrument's own board lot.
  alerts = records({"A.SI", "B.SI"});
  // One typed entry gives a different condition for each record: 10 lots are 10 * 100 = 1000
  // shares for A.SI and 10 * 1000 = 10000 for B.SI. The lots are matched to the records by
  // position. Volumes are built as 64-bit integers, prices as doubles.
  collect_stock_alerts(row1(81, kAtOrAbove, "10"), {100, 1000}, alerts);
  EXPECT_SAME_EXPR(alerts[0].condition,
                   (make_field_expr(81) >= make_int64_expr(1000)) && code_is("A.SI"));
  EXPECT_SAME_EXPR(alerts[1].condition,
                   (make_field_expr(81) >= make_int64_expr(10000)) && code_is("B.SI"));

  // The comma is dropped on the way into the condition, so "1,000" is compared as 1000.0.
  StockPageInput both = row1(74, kAtOrBelow, "1,000");
  both.second_row = true;
  both.rows[1] = {71, kEqual, "5"};
  both.windows.first = true;
  both.windows.first_text = "09:30 - 12:00";
  alerts = records({"K1.SI"});
  collect_stock_alerts(both, {100}, alerts);
  // The nesting matters: the two rows are joined by "or" first, then narrowed by the window, then
  // by the code. Without the inner grouping, the window and the code would bind to the second row
  // alone.
  EXPECT_SAME_EXPR(alerts[0].condition, (((make_field_expr(74) <= make_double_expr(1000.0)) ||
                                          (make_field_expr(71) == make_double_expr(5.0))) &&
                                         window(93000, 120000)) &&
                                            code_is("K1.SI"));
}

TEST(StockAlertPageTest, StoredConditionsReadBackAsTyped) {
  struct Case {
    const char* name;
    qv::ExprPtr condition;
    int board_lot;
    int decimals;
    // What the first row is expected to hold; the loop compares this row, and a second row is
    // looked at separately after it.
    StockRow first;
    bool second_row;
    bool window1;
    std::string window1_text;
  };
  // Values come back as display text, not as they were typed: 1.5 becomes "1.500" with three
  // decimals, and 1000 shares in lots of 100 become "10". With a board lot of 0 there is nothing
  // to divide by, so 2500 shares are shown as "2,500". The last case is used again by its index
  // below, so keep its place when adding cases.
  const Case cases[] = {
      {"price",
       (make_field_expr(41) >= make_double_expr(1.5)) && code_is("K1.SI"),
       1000,
       3,
       {41, kAtOrAbove, "1.500"},
       false,
       false,
       "00:00 - 00:00"},
      // A stop-loss alert of the alert manager.
      {"stop-loss",
       (make_field_expr(41) <= make_double_expr(2.25)) && code_is("K1.SI"),
       100,
       3,
       {41, kAtOrBelow, "2.250"},
       false,
       false,
       "00:00 - 00:00"},
      {"volume in lots of 100",
       (make_field_expr(81) >= make_int64_expr(1000)) && code_is("A.SI"),
       100,
       3,
       {81, kAtOrAbove, "10"},
       false,
       false,
       "00:00 - 00:00"},
      {"volume in lots of 1000",
       (make_field_expr(81) >= make_int64_expr(10000)) && code_is("B.SI"),
       1000,
       3,
       {81, kAtOrAbove, "10"},
       false,
       false,
       "00:00 - 00:00"},
      {"lot not known: the stored shares",
       (make_field_expr(42) == make_int64_expr(2500)),
       0,
       3,
       {42, kEqual, "2,500"},
       false,
       false,
       "00:00 - 00:00"},
      {"four-decimal market",
       (make_field_expr(76) >= make_double_expr(0.1234)),
       100,
       4,
       {76, kAtOrAbove, "0.1234"},
       false,
       false,
       "00:00 - 00:00"},
      {"two rows and a window",
       (((make_field_expr(41) >= make_double_expr(1.5)) ||
         (make_field_expr(71) <= make_double_expr(-3.0))) &&
        window(93000, 120000)) &&
           code_is("K1.SI"),
       1000,
       3,
       {41, kAtOrAbove, "1.500"},
       true,
       true,
       "09:30 - 12:00"},
  };
  for (const Case& c : cases) {
    // A fresh input for each case, so that entries the condition does not mention show their
    // defaults, such as "00:00 - 00:00" for a window that is off.
    StockPageInput input;
    load_stock_alert(c.condition, c.board_lot, c.decimals, input);
    EXPECT_EQ(input.rows[0].field, c.first.field) << c.name;
    EXPECT_EQ(input.rows[0].comparison, c.first.comparison) << c.name;
    EXPECT_EQ(input.rows[0].value, c.first.value) << c.name;
    EXPECT_EQ(input.second_row, c.second_row) << c.name;
    EXPECT_EQ(input.windows.first, c.window1) << c.name;
    EXPECT_EQ(input.windows.first_text, c.window1_text) << c.name;
  }
  StockPageInput two;
  load_stock_alert(cases[6].condition, 1000, 3, two);
  EXPECT_EQ(two.rows[1].field, 71);
  // Field 71 is a percentage and gets two decimals, although three were passed in for prices.
  EXPECT_EQ(two.rows[1].value, "-3.00");

  // Built and read back: 09:30 - 12:00 both ways.
  StockPageInput typed = row1(41, kAtOrAbove, "1.5");
  // Collecting and loading have to agree on the HHMM00 form: 09:30 goes in as 93000 and must come
  // out with its leading zero again.
  typed.windows.first = true;
  typed.windows.first_text = "09:30 - 12:00";
  auto alerts = records({"K1.SI"});
  collect_stock_alerts(typed, {1000}, alerts);
  StockPageInput read;
  load_stock_alert(alerts[0].condition, 1000, 3, read);
  EXPECT_TRUE(read.windows.first);
  EXPECT_EQ(read.windows.first_text, "09:30 - 12:00");
  EXPECT_FALSE(read.windows.second);
}

TEST(StockAlertPageTest, ChecksRefuseWithThePagesMessages) {
  struct Case {
    const char* name;
    StockPageInput input;
    std::vector<std::string> codes;
    std::vector<int> lots;
    const char* message;  // null: accepted
    int focus;
  };
  // The first row is valid here, so the refusal must come from the second row and put the focus on
  // its own entry.
  StockPageInput second_empty = row1(41, kAtOrAbove, "1.5");
  second_empty.second_row = true;
  second_empty.rows[1] = {41, kAtOrBelow, ""};
  StockPageInput late_window = row1(41, kAtOrAbove, "1.5");
  late_window.windows.first = true;
  late_window.windows.first_text = "25:99 - 12:00";
  // The cases below keep plain pointers into this string, so it has to outlive them and stay
  // unchanged.
  const std::string value_message = "You cannot enable the alert before setting the value!";
  // A zero is refused with the same message as an empty or unreadable value. An unknown lot, given
  // as 0, stops a volume row because the shares could not be worked out, and the message names the
  // code concerned; a price row on that same lot is accepted. "No code" has one good record beside
  // the empty one, so a single gap is enough to refuse.
  const Case cases[] = {
      {"typed with a comma", row1(41, kAtOrAbove, "1,000"), {"K1.SI"}, {100}, nullptr, 0},
      {"no code",
       row1(41, kAtOrAbove, "1"),
       {"K1.SI", ""},
       {100, 100},
       "Some symbols have not been specified.",
       0},
      {"zero", row1(41, kAtOrAbove, "0"), {"K1.SI"}, {100}, value_message.c_str(), kValueEdit1},
      {"empty", row1(41, kAtOrAbove, ""), {"K1.SI"}, {100}, value_message.c_str(), kValueEdit1},
      {"two points",
       row1(41, kAtOrAbove, "1.2.3"),
       {"K1.SI"},
       {100},
       value_message.c_str(),
       kValueEdit1},
      {"trailing minus",
       row1(41, kAtOrAbove, "5-"),
       {"K1.SI"},
       {100},
       value_message.c_str(),
       kValueEdit1},
      {"letters",
       row1(41, kAtOrAbove, "abc"),
       {"K1.SI"},
       {100},
       value_message.c_str(),
       kValueEdit1},
      {"second row empty", second_empty, {"K1.SI"}, {100}, value_message.c_str(), kValueEdit2},
      {"volume on a lot not known",
       row1(81, kAtOrAbove, "10"),
       {"A.SI", "NEW.SI"},
       {100, 0},
       "The board lot of NEW.SI is not known yet: set a volume alert on it once its quote has "
       "arrived.",
       kValueEdit1},
      {"price on a lot not known", row1(41, kAtOrAbove, "2"), {"NEW.SI"}, {0}, nullptr, 0},
      {"a time out of the day",
       late_window,
       {"K1.SI"},
       {100},
       "Error in Time Range 1: \"25:99 - 12:00\" is not a time range from 00:00 to 23:59!",
       kTimeEdit1},
  };
  for (const Case& c : cases) {
    const Check check = check_stock_input(c.input, records(c.codes), c.lots, everyone());
    if (!c.message) {
      // The message may dereference the optional: the streamed part is evaluated when the
      // expectation fails, and then the optional holds a refusal.
      EXPECT_FALSE(check) << c.name << ": " << check->text;
      continue;
    }
    ASSERT_TRUE(check) << c.name;
    EXPECT_EQ(check->text, c.message) << c.name;
    EXPECT_EQ(check->focus, c.focus) << c.name;
  }

  // Every code's rights are asked, each showing its own message.
  std::vector<std::string> asked;
  // The rights are refused for the first code and granted for the other two, which shows that the
  // check goes on asking after a refusal. The refusal it returns has an empty text because the
  // callback has already told the user, so the caller must not show a second box.
  const Check refused = check_stock_input(row1(41, 1, "1"), records({"A.SI", "B.SI", "C.SI"}),
                                          {100, 100, 100}, [&](const std::string& code) {
                                            asked.push_back(code);
                                            return code != "A.SI";
                                          });
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->text.empty());
  EXPECT_EQ(asked, (std::vector<std::string>{"A.SI", "B.SI", "C.SI"}));
}

// The suffix of the code decides: ".MD" prices are shown with four decimals, ".SI" prices with
// three.
TEST(StockAlertPageTest, FourDecimalsOnlyOnTheMarketScaledByTenThousand) {
  EXPECT_EQ(price_decimals_of("D05.SI"), 3);
  EXPECT_EQ(price_decimals_of("FCPO.MD"), 4);
}

// ---- News page -------------------------------------------------------------------------

struct Watchlists {
  // The lookups hold a pointer to this object and read its maps when called, so the object must
  // outlive the returned record.
  NewsWatchlists lookups() {
    return {[this](const std::string& name) {
              const auto it = ids.find(name);
              // An unknown name gives 0, which the page takes as "no such watchlist".
              return it == ids.end() ? std::int64_t{0} : it->second;
            },
            [this](std::int64_t id) { return BuildWatchlistCondition(codes[id]); },
            [this](std::int64_t id) { return codes[id].empty(); }};
  }
  // The ids start above 0 because 0 stands for none. "Empty" exists but holds no codes, which
  // separates the refusal for an empty watchlist from the one for no choice.
  std::map<std::string, std::int64_t> ids{{"Core", 7}, {"Empty", 8}};
  std::map<std::int64_t, std::deque<std::string>> codes{{7, {"A.SI", "B.SI"}}, {8, {}}};
};

NewsPageInput keyword_news(const char* keywords, bool headline, bool body) {
  NewsPageInput input;
  // The flags go by position in kNewsBoxKeys, so changing the order of that array changes which
  // sources are meant here.
  input.sources = {true, false, true, false};  // qv_express, sgxnet
  input.by_keyword = true;
  input.keywords = keywords;
  input.in_headline = headline;
  input.in_body = body;
  return input;
}

TEST(NewsAlertPageTest, ConditionsOfSourcesKeywordsInstrumentsAndWatchlists) {
  Watchlists lists;
  // The blanks around the keyword must not reach the condition: " kw " is expected as the pattern
  // "%kw%".
  NewsPageInput input = keyword_news(" kw ", true, false);
  input.by_symbol = true;
  auto alerts = records({"K1.SI"});
  collect_news_alerts(input, {"K1.SI"}, lists.lookups(), alerts);
  const qv::Term sources = source_is("qv_express") || source_is("sgxnet");
  const qv::Term headline = qv::like(make_field_expr(102), "%kw%");
  // Sources and keywords come first, then the news-domain term, then the instrument. The records'
  // codes are passed separately from the records because the watchlist choice empties the code of
  // a record.
  EXPECT_SAME_EXPR(alerts[0].condition,
                   ((sources && headline) && qv::Term(news_domain_term())) && code_is("K1.SI"));
  EXPECT_TRUE(IsNewsCondition(alerts[0].condition));

  // With both places ticked, the same pattern is sought in field 102 or field 103, grouped so that
  // the sources apply to both. With the symbol choice off, the tree ends at the news-domain term.
  input.in_body = true;
  input.by_symbol = false;
  alerts = records({"K1.SI"});
  collect_news_alerts(input, {"K1.SI"}, lists.lookups(), alerts);
  EXPECT_SAME_EXPR(alerts[0].condition,
                   (sources && (headline || qv::like(make_field_expr(103), "%kw%"))) &&
                       qv::Term(news_domain_term()));
  EXPECT_EQ(alerts[0].code, "K1.SI");  // not tied: code and folder as they were

  NewsPageInput on_list;
  on_list.sources[3] = true;
  on_list.by_symbol = true;
  on_list.symbol_source = 1;
  on_list.watchlist = "Core";
  // Both records end up with the same condition. Their own codes play no part: the instrument term
  // is built from the codes of watchlist 7, and folder_id ties the record to that list.
  alerts = records({"A.SI", "B.SI"});
  collect_news_alerts(on_list, {"A.SI", "B.SI"}, lists.lookups(), alerts);
  for (const Alert& alert : alerts) {
    EXPECT_EQ(alert.code, "");
    EXPECT_EQ(alert.folder_id, 7);
    EXPECT_SAME_EXPR(alert.condition, (source_is("stbt") && qv::Term(news_domain_term())) &&
                                          (code_is("A.SI") || code_is("B.SI")));
  }
}

TEST(NewsAlertPageTest, StoredConditionsReadBack) {
  NewsPageInput read;
  // Loading works from the tree alone: the field of the "like" term ticks headline or body, the
  // presence of keywords ticks by_keyword, and the percent signs are taken off the pattern.
  load_news_alert(((source_is("qv_express") || source_is("sgxnet")) &&
                   qv::like(make_field_expr(102), "%kw%")) &&
                      qv::Term(news_domain_term()),
                  read);
  EXPECT_EQ(read.keywords, "kw");
  EXPECT_TRUE(read.by_keyword);
  EXPECT_TRUE(read.in_headline);
  EXPECT_FALSE(read.in_body);
  EXPECT_EQ(read.sources, (std::array<bool, 4>{true, false, true, false}));

  // One source term whose text holds two keys ticks both.
  NewsPageInput two;
  // No "like" term is present, so the keyword entries have to stay at their defaults.
  load_news_alert(source_is("sgxnet,stbt") && qv::Term(news_domain_term()), two);
  EXPECT_EQ(two.sources, (std::array<bool, 4>{false, false, true, true}));
  EXPECT_FALSE(two.by_keyword);
  EXPECT_TRUE(two.keywords.empty());
}

TEST(NewsAlertPageTest, ChecksRefuseWithThePagesMessages) {
  Watchlists lists;
  // The base of several inputs below: one source is ticked, so the source rule passes, but neither
  // symbol nor keyword is chosen. The copies change what their case is about.
  NewsPageInput none;
  none.sources[0] = true;
  NewsPageInput no_list = none;
  no_list.by_symbol = true;
  no_list.symbol_source = 1;
  NewsPageInput empty_list = no_list;
  empty_list.watchlist = "Empty";
  NewsPageInput full_list = no_list;
  full_list.watchlist = "Core";
  NewsPageInput blank = keyword_news("  ", true, false);
  NewsPageInput nowhere = keyword_news("gold", false, false);
  NewsPageInput no_source = keyword_news("gold", true, false);
  // Clearing the sources leaves valid keywords and a place to seek them, so the source rule is the
  // one left to refuse.
  no_source.sources = {};
  NewsPageInput by_code = none;
  by_code.by_symbol = true;
  struct Case {
    const char* name;
    NewsPageInput input;
    std::vector<std::string> codes;
    const char* message;  // null: accepted
    bool icon;
  };
  // The watchlist cases pass an empty code on purpose, because the instruments come from the list;
  // the "a record without code" case shows that the same gap is refused when the chosen
  // instruments are used. The last case accepts it again, since a keyword alert without the symbol
  // choice is tied to no instrument. The warning icon goes with the two refusals about keywords.
  const Case cases[] = {
      {"neither symbol nor keyword",
       none,
       {"K1.SI"},
       "Please select trigger by Symbol or Keyword!",
       false},
      {"no watchlist picked", no_list, {""}, "Please select a portfolio!", false},
      {"an empty watchlist", empty_list, {""}, "Portfolio is empty!", false},
      {"a watchlist with codes", full_list, {""}, nullptr, false},
      {"a record without code", by_code, {"K1.SI", ""}, "Not all symbols are specified!", false},
      {"blank keywords", blank, {"K1.SI"}, "Please enter keywords!", true},
      {"keywords sought nowhere",
       nowhere,
       {"K1.SI"},
       "Please select where to search the keywords in!",
       true},
      {"no source", no_source, {"K1.SI"}, "Please select a News type!", false},
      {"keywords on any instrument", keyword_news("gold", false, true), {""}, nullptr, false},
  };
  for (const Case& c : cases) {
    const Check check = check_news_input(c.input, c.codes, lists.lookups(), everyone());
    if (!c.message) {
      EXPECT_FALSE(check) << c.name << ": " << check->text;
      continue;
    }
    ASSERT_TRUE(check) << c.name;
    EXPECT_EQ(check->text, c.message) << c.name;
    EXPECT_EQ(check->warning_icon, c.icon) << c.name;
  }
}

TEST(NewsAlertPageTest, TheInstrumentsFieldShowsOneNameOrTheCodes) {
  EXPECT_EQ(instruments_text({"D05.SI"}, {"DBS"}), "DBS");
  EXPECT_EQ(instruments_text({"D05.SI", "O39.SI", "U11.SI"}, {"DBS", "OCBC", "UOB"}),
            "D05.SI, O39.SI, U11.SI");
  // A single record without a short name falls back to its code, so the field is not left blank.
  EXPECT_EQ(instruments_text({"NEW.SI"}, {""}), "NEW.SI");
}

// ---- Target-price page ----------------------------------------------------------------------

qv::Term target(int comparison, double price, const std::string& code) {
  // One partner target: a level on field 41 and its code. As in target_description, a comparison
  // other than at-or-above is taken as at-or-below.
  qv::Term level = comparison == kAtOrAbove ? (make_field_expr(41) >= make_double_expr(price))
                                            : (make_field_expr(41) <= make_double_expr(price));
  return level && code_is(code);
}

TEST(TargetPriceAlertPageTest, TickedTargetsBecomeAlertsOfTheirOwn) {
  // The targets are nested to the left, ((A or B) or C), so reading them back in order means going
  // down the left side first. The tick flags are matched to that order.
  const qv::ExprPtr three = (target(kAtOrAbove, 1.5, "A.SI") || target(kAtOrBelow, 2.25, "B.SI")) ||
                            target(kAtOrAbove, 3, "C.SI");
  const TargetContent content = read_targets(three);
  // Stops the test before the indexing below if a target was not found.
  ASSERT_EQ(content.targets.size(), 3u);
  EXPECT_EQ(content.targets[1].code, "B.SI");
  EXPECT_EQ(target_description(content.targets[0]), "Trade Price >= 1.500");
  EXPECT_EQ(target_description(content.targets[1]), "Trade Price <= 2.250");
  EXPECT_FALSE(content.windows.first);

  // The middle target is not ticked, so the results are the first and third targets, and the
  // second alert must be C.SI rather than B.SI. Their id of 0 marks them as new records.
  std::vector<Alert> alerts = collect_target_alerts(three, {true, false, true}, {});
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].code, "A.SI");
  EXPECT_EQ(alerts[1].code, "C.SI");
  EXPECT_EQ(alerts[0].id, 0);
  EXPECT_SAME_EXPR(alerts[0].condition, target(kAtOrAbove, 1.5, "A.SI"));
  EXPECT_SAME_EXPR(alerts[1].condition, target(kAtOrAbove, 3, "C.SI"));

  TimeWindows morning;
  morning.first = true;
  morning.first_text = "09:00 - 12:00";
  alerts = collect_target_alerts(three, {true, true, true}, morning);
  ASSERT_EQ(alerts.size(), 3u);
  // The window goes between the price and the code, as on the stock page, instead of being added
  // at the end.
  EXPECT_SAME_EXPR(
      alerts[0].condition,
      ((make_field_expr(41) >= make_double_expr(1.5)) && window(90000, 120000)) && code_is("A.SI"));
}

TEST(TargetPriceAlertPageTest, NothingTickedAnEmptyConditionAndTheWindowsAreRefused) {
  const std::string tick = "Please tick an alert!";
  EXPECT_EQ(check_target_input("A.SI", {}, {false, false, false}, everyone())->text, tick);
  EXPECT_TRUE(read_targets(nullptr).targets.empty());
  // No tick flags at all, as after reading an empty condition, is refused in the same way as flags
  // that are all off.
  EXPECT_EQ(check_target_input("A.SI", {}, {}, everyone())->text, tick);
  EXPECT_TRUE(collect_target_alerts(nullptr, {}, {}).empty());
  TimeWindows late;
  late.first = true;
  late.first_text = "12:00 - 09:30";
  EXPECT_EQ(check_target_input("A.SI", late, {true}, everyone())->text,
            "Error in Time Range 1: Start time cannot be later than End Time!");
  // One tick among the targets is enough to be accepted.
  EXPECT_FALSE(check_target_input("A.SI", {}, {false, true}, everyone()));
  // As on the stock page, a refusal over rights carries no text, since the callback has already
  // shown why.
  const Check no_rights =
      check_target_input("A.SI", {}, {true}, [](const std::string&) { return false; });
  ASSERT_TRUE(no_rights);
  EXPECT_TRUE(no_rights->text.empty());
}

// ---- The dialog's rules ---------------------------------------------------------------------

TEST(AlertEditDialogRulesTest, PageKindAndWhetherTheUserMaySwitch) {
  Alert stock("K1.SI");
  Alert on_list("");
  // A non-zero folder_id is what makes this a watchlist record; its condition is still empty, so
  // the page cannot be chosen from that.
  on_list.folder_id = 7;
  Alert news("K1.SI");
  news.condition = source_is("sgxnet") && qv::Term(news_domain_term());
  EXPECT_EQ(page_kind_for(stock, 0), kStockPage);
  EXPECT_EQ(page_kind_for(news, 0), kNewsPage);
  // The watchlist outranks the request for the target page: the dialog opens on news although page
  // 2 was asked for. The stock record with the same request gets the target page.
  EXPECT_EQ(page_kind_for(on_list, 2), kNewsPage);
  EXPECT_EQ(page_kind_for(stock, 2), kTargetPricePage);
  EXPECT_TRUE(page_choice_enabled(true, stock, kStockPage));
  EXPECT_TRUE(page_choice_enabled(true, news, kNewsPage));
  // Three separate reasons block switching, one in each line: a stored record, a record tied to a
  // watchlist, and the target page.
  EXPECT_FALSE(page_choice_enabled(false, stock, kStockPage));
  EXPECT_FALSE(page_choice_enabled(true, on_list, kNewsPage));
  EXPECT_FALSE(page_choice_enabled(true, stock, kTargetPricePage));
}

TEST(AlertEditDialogRulesTest, RepeatMethodAndNoteApplyToEveryRecord) {
  // The values 8, 4 and 1 survive the trip through the radio group. Anything the group does not
  // know, here 0 and 99, falls back to 2, so saving such a record changes its repeat to "once".
  for (int repeat : {2, 8, 4, 1, 0, 99}) {
    Alert stored("K1.SI", repeat, 1);
    EXPECT_EQ(repeat_of(repeat_choice_of(repeat)),
              repeat == 8 || repeat == 4 || repeat == 1 ? repeat : 2)
        << repeat;
  }
  // Method 5 is the sum of 1 for the application and 4 for email, so the SMS box stays off. Repeat
  // 4 is the "daily" choice, number 2.
  Alert first("K1.SI", 4, 5);
  first.description = "watch";
  const CommonSettings read = common_settings_of(first);
  EXPECT_EQ(read.repeat_choice, 2);
  EXPECT_TRUE(read.by_application);
  EXPECT_FALSE(read.by_sms);
  EXPECT_TRUE(read.by_email);
  EXPECT_EQ(read.note, "watch");

  std::vector<Alert> alerts = records({"A.SI", "B.SI"});
  alerts[0].status = 1;
  // No method ticked is accepted here and gives method 0; the settings add no default of their
  // own.
  CommonSettings none;  // no method box: method 0
  none.repeat_choice = 3;
  none.note = "n";
  apply_common_settings(none, alerts);
  EXPECT_EQ(alerts[0].method, 0);
  EXPECT_EQ(alerts[0].repeat, 1);
  EXPECT_EQ(alerts[0].status, 1);  // "never" keeps the page's status
  EXPECT_EQ(alerts[1].description, "n");
}

// What the dialog's OK asked of the alert manager.
class FakeSender : public AlertSender {
 public:
  // Keeps the codes in the order they were asked, so a test can see where the checks stopped. As
  // in AlertSender, true means rejected.
  bool CheckDuplicateAlert(const Alert& alert) override {
    checked.push_back(alert.code);
    return alert.code == duplicate;
  }
  // Rejects a record without a condition, so tests about other rules need records from priced().
  bool ValidateCondition(const Alert& alert) override { return !alert.condition; }
  bool CheckAlertLimit(std::size_t count) override {
    // The limit counts the stored alerts and the new ones together: 158 + 2 = 160 still fits, 158
    // + 3 = 161 does not. Creating an alert does not raise `stored`, so a test sets that number
    // itself.
    if (stored + count <= 160) return false;
    warnings.push_back("Reach maximum 160 of available alerts.");
    return true;
  }
  // Copies are kept, so the tests see the records as they were when sent, including their status.
  void CreateAlert(const Alert& alert) override { created.push_back(alert); }
  void SubmitAlert(const Alert& alert) override { submitted.push_back(alert); }

  std::size_t stored = 0;
  std::string duplicate;
  std::vector<std::string> checked;
  std::vector<std::string> warnings;
  std::vector<Alert> created;
  std::vector<Alert> submitted;
};

// Records with a plain price condition, enough to pass ValidateCondition; the code is not part of
// the tree because the fake does not look at it.
std::vector<Alert> priced(std::vector<std::string> codes) {
  std::vector<Alert> alerts = records(std::move(codes));
  for (Alert& alert : alerts) alert.condition = make_field_expr(41) >= make_double_expr(1.0);
  return alerts;
}

TEST(AlertEditDialogRulesTest, OkSendsAllOrNothing) {
  FakeSender full;
  full.stored = 158;
  // The batch is refused as a whole: two of the three would still fit, yet none is created. The
  // same sender then takes a batch of two, which reaches the limit exactly.
  EXPECT_FALSE(send_alerts(full, priced({"A.SI", "B.SI", "C.SI"}), true));
  EXPECT_EQ(full.warnings, (std::vector<std::string>{"Reach maximum 160 of available alerts."}));
  EXPECT_TRUE(full.created.empty());
  EXPECT_TRUE(send_alerts(full, priced({"A.SI", "B.SI"}), true));
  EXPECT_EQ(full.created.size(), 2u);

  // Editing is not limited.
  FakeSender at_limit;
  // The store is already full, but with new_mode false the limit is not asked, since a changed
  // alert adds nothing to the count. The record goes through SubmitAlert instead of CreateAlert.
  at_limit.stored = 160;
  std::vector<Alert> stored = priced({"A.SI"});
  stored[0].id = 42;
  EXPECT_TRUE(send_alerts(at_limit, stored, false));
  EXPECT_EQ(at_limit.submitted.size(), 1u);
  EXPECT_TRUE(at_limit.warnings.empty());

  // A duplicate second record: not even the first goes.
  FakeSender twice;
  twice.duplicate = "B.SI";
  EXPECT_FALSE(send_alerts(twice, priced({"A.SI", "B.SI", "C.SI"}), true));
  // The checks stop at the rejected B.SI and C.SI is not asked. That A.SI was not created shows
  // that sending waits until the checks are through.
  EXPECT_EQ(twice.checked, (std::vector<std::string>{"A.SI", "B.SI"}));
  EXPECT_TRUE(twice.created.empty());

  FakeSender empty;
  // These records have no condition, so the refusal comes from ValidateCondition.
  EXPECT_FALSE(send_alerts(empty, records({"A.SI"}), true));
  EXPECT_TRUE(empty.created.empty());
}

TEST(AlertEditDialogRulesTest, RepeatNeverRearmsAFiredAlertTheOthersStartAfresh) {
  for (int choice = 0; choice < 4; ++choice) {
    // Built anew for each choice, because apply_common_settings changes the records in place.
    std::vector<Alert> alerts = priced({"A.SI", "B.SI"});
    alerts[0].status = 1;
    alerts[1].status = 2;
    CommonSettings settings;
    settings.repeat_choice = choice;
    settings.by_application = true;
    apply_common_settings(settings, alerts);
    FakeSender sender;
    ASSERT_TRUE(send_alerts(sender, alerts, true));
    // With choice 3 a record of status 1 is sent with status 2, and with choices 0 to 2 it is sent
    // with 0. The test above shows that applying choice 3 leaves status 1 alone, so the step from
    // 1 to 2 belongs to send_alerts.
    EXPECT_EQ(sender.created[0].status, choice == 3 ? 2 : 0) << choice;
    // A record that comes in with status 2 goes out with 0 for each of the four choices, so the 2
    // above does not carry over from one send to the next.
    EXPECT_EQ(sender.created[1].status, 0) << choice;
    EXPECT_EQ(sender.created[0].method, 1);
  }
}

}  // namespace
