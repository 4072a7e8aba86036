/*
 * Checks the number validation and the row reading rules through their visible results: return
 * values, emptied texts, messages, template values and shown flags. Two table tests and the kinds
 * test run many small inputs, while the others build rows by hand and read them, some repeatedly,
 * to see what is carried over. The fixture makes a new reader and a new template criterion for
 * each Read call but keeps the working texts, the configuration and the messages for the whole
 * test. State that persists between reads therefore comes from the texts and the rows alone.
 */
#include "qv_orbisk/scanner/criterion_rows.h"

#include <gtest/gtest.h>

#include "qv_orbisk/scanner/screener_config.h"

namespace {

// Each case checks three things together: the result, the text afterwards and the exact messages.
// A refused text has to end up empty with one message, and an accepted one has to stay unchanged
// with none.
TEST(CheckNumberInput, Table) {
  struct Case {
    const char* text;
    bool whole;
    bool positive;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {"", true, true, ""},
      {"12", true, true, ""},
      {"-12", true, false, ""},
      {"1.25", false, true, ""},
      {".5", false, false, ""},
      {"-0.5", false, false, ""},
      {"1.2.3", false, false, "Please input a number!"},
      {"5-", false, false, "Please input a number!"},
      {"--5", false, false, "Please input a number!"},
      {"-", false, false, "Please input a number!"},
      {".", false, false, "Please input a number!"},
      {"12a", true, false, "Please input a number!"},
      {" 1", false, false, "Please input a number!"},
      {"2.5", true, true, "Please input a whole number!"},
      {"-1", true, true, "Please input a positive whole number!"},
      {"-1", false, true, "Please input a positive number!"},
  };
  // "2.5" with both flags set expects the whole-number message, which fixes the order of the
  // checks: format first, then whole, then sign.
  for (const auto& c : cases) {
    std::vector<std::string> shown;
    std::string text = c.text;
    const bool ok = check_number_input(text, c.whole, c.positive,
                                       [&](const std::string& m) { shown.push_back(m); });
    const bool accept = std::string(c.message).empty();
    EXPECT_EQ(ok, accept) << c.text;
    EXPECT_EQ(text, accept ? std::string(c.text) : std::string()) << c.text;
    EXPECT_EQ(shown, accept ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.text;
  }
}

class CriterionRowsTest : public ::testing::Test {
 protected:
  // `changed` has to point into `rows`, because the reader compares ids through it and the tests
  // alter the same rows between reads. Messages are not cleared here, so a test that reads twice
  // sees them add up.
  TemplateCriterion Read(std::vector<CriterionRow>& rows, const CriterionRow* changed = nullptr,
                         const std::vector<std::string>& kinds = {}) {
    TemplateCriterion values;
    CriterionReader reader(
        texts_, [this](const std::string& m) { messages_.push_back(m); }, &config_);
    reader.ReadItems(changed, rows, kinds, values);
    resized_ = reader.resize_requested();
    return values;
  }
  static CriterionRow Row(int id, std::string value = {}) {
    CriterionRow row;
    row.id = id;
    row.value = std::move(value);
    return row;
  }
  // Searches the top level only; a row inside a group is not found.
  static const CriterionRow* Find(const std::vector<CriterionRow>& rows, int id) {
    for (const auto& r : rows)
      if (r.id == id) return &r;
    return nullptr;
  }

  CriterionWorkingTexts texts_;
  ScreenerConfig config_;
  std::vector<std::string> messages_;
  bool resized_ = false;
};

// The order of the kinds decides the message. "-3" passes "float" and then fails
// "positiveInteger", while "2.5" fails "positiveInteger" at once and never reaches "float". An
// empty list or an unknown kind accepts even letters.
TEST_F(CriterionRowsTest, ValidationKindsStopAtTheFirstFailure) {
  struct Case {
    std::vector<std::string> kinds;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {{"positiveInteger", "float"}, "2.5", "Please input a whole number!"},
      {{"positiveFloat"}, "-1", "Please input a positive number!"},
      {{"integer"}, "12x", "Please input a number!"},
      {{}, "letters", ""},
      {{"unknown"}, "letters", ""},
      {{"float", "positiveInteger"}, "-3", "Please input a positive whole number!"},
  };
  for (const auto& c : cases) {
    messages_.clear();
    std::string text = c.text;
    // This reader gets no configuration, which the kind checks do not need.
    CriterionReader reader(texts_, [this](const std::string& m) { messages_.push_back(m); });
    const bool accept = std::string(c.message).empty();
    EXPECT_EQ(reader.CheckValueKinds(c.kinds, text), accept) << c.text;
    EXPECT_EQ(messages_.size(), accept ? 0u : 1u) << c.text;
    if (!accept) {
      EXPECT_EQ(messages_[0], c.message);
    }
  }
}

// Four reads share the same rows and texts, so each step starts from the flags and values the one
// before left behind.
TEST_F(CriterionRowsTest, RangeRowKeepsTheToValueAcrossSwitches) {
  std::vector<CriterionRow> rows = {Row(CriterionRow::kRange, "Between"),
                                    Row(CriterionRow::kValue, "10"), Row(CriterionRow::kTo, "20")};
  // The "To" row is the edited one, so 10 is compared with 20 and accepted, and 20 is remembered
  // for later switches.
  auto values = Read(rows, &rows[2]);
  EXPECT_TRUE(texts_.between);
  EXPECT_EQ(values.op, "BT");
  EXPECT_EQ(values.value2, "20");
  EXPECT_TRUE(resized_);

  rows[0].value = "More than";
  values = Read(rows, &rows[0]);
  EXPECT_FALSE(texts_.between);
  EXPECT_EQ(values.op, "GTEQ");
  EXPECT_FALSE(Find(rows, CriterionRow::kTo)->shown);
  EXPECT_EQ(texts_.value2, "20");  // the hidden "To" row is read after the Range row

  rows[0].value = "Between";
  values = Read(rows, &rows[0]);
  EXPECT_EQ(texts_.value2, "20");
  EXPECT_TRUE(Find(rows, CriterionRow::kTo)->shown);

  // The Value row still holds "10", yet value1 has to be "0": the row is hidden before its turn
  // and is skipped.
  rows[0].value = "Did not pay dividend";
  values = Read(rows, &rows[0]);
  EXPECT_EQ(values.op, "NO");
  EXPECT_EQ(texts_.value1, "0");
  EXPECT_EQ(texts_.comparison, "EQ");
  EXPECT_FALSE(Find(rows, CriterionRow::kTo)->shown);
  EXPECT_FALSE(Find(rows, CriterionRow::kValue)->shown);
}

// The pair 30 and 20 is in the wrong order from the start. Editing the Value row leaves it alone,
// and only editing the "To" row brings the message and the empty value.
TEST_F(CriterionRowsTest, ToValueBelowTheFirstIsRefusedOnlyWhenEdited) {
  std::vector<CriterionRow> rows = {Row(CriterionRow::kRange, "Between"),
                                    Row(CriterionRow::kValue, "30"), Row(CriterionRow::kTo, "20")};
  Read(rows, &rows[1]);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(texts_.value2, "20");
  const auto values = Read(rows, &rows[2]);
  EXPECT_EQ(messages_,
            std::vector<std::string>{"Value of input 1 should be smaller than value of input 2!"});
  EXPECT_EQ(values.value2, "");
}

// A refused number is still written to the template with two decimals, as "0.50" and "3.50" show;
// it is the working text that gets emptied. An empty row writes nothing, so its template value
// stays empty.
TEST_F(CriterionRowsTest, BuyAndSellRowsTable) {
  struct Case {
    const char* buy;
    const char* sell;
    const char* message;
    const char* value;
    const char* value2;
  };
  const Case cases[] = {
      {"1.5", "2.5", "", "1.50", "2.50"},
      {"0.5", "", "The value should between 1 and 3!", "0.50", ""},
      {"2.5", "1.5", "Sell value > Buy value!", "2.50", "1.50"},
      {"", "3.5", "The value should between 1 and 3!", "", "3.50"},
  };
  // Texts and messages are reset so that one case cannot affect the next.
  for (const auto& c : cases) {
    messages_.clear();
    texts_ = {};
    std::vector<CriterionRow> rows = {Row(CriterionRow::kBuy, c.buy),
                                      Row(CriterionRow::kSell, c.sell)};
    const auto values = Read(rows);
    EXPECT_EQ(values.value, c.value) << c.buy << " " << c.sell;
    EXPECT_EQ(values.value2, c.value2) << c.buy << " " << c.sell;
    if (std::string(c.message).empty())
      EXPECT_TRUE(messages_.empty());
    else
      EXPECT_EQ(messages_, std::vector<std::string>{c.message});
  }
}

// Covers rules that write the same template field, where the later row wins, and percentage rows,
// where the hidden one is still converted.
TEST_F(CriterionRowsTest, ChoiceAndPercentRows) {
  CriterionRow years = Row(CriterionRow::kYears, "3 years");
  years.choices = {{"1 year", 1}, {"3 years", 3}};
  std::vector<CriterionRow> rows = {years,
                                    Row(CriterionRow::kHighRange, "Is within"),
                                    Row(CriterionRow::kHighWithin, "10"),
                                    Row(CriterionRow::kHighLessThan, "40"),
                                    Row(CriterionRow::kMaType1, "EMA"),
                                    Row(CriterionRow::kMaType2, "MA")};
  auto values = Read(rows);
  EXPECT_EQ(values.year, "3");
  EXPECT_EQ(values.op, "EMA");  // the average row comes after the range row
  EXPECT_EQ(values.ma2, "MA");
  EXPECT_EQ(values.value2, "0.90");
  EXPECT_EQ(values.value, "0.40");
  EXPECT_EQ(texts_.comparison, "GTEQ");
  EXPECT_EQ(texts_.value1, "0.90");  // only the shown percentage row
  EXPECT_FALSE(Find(rows, CriterionRow::kHighLessThan)->shown);

  // "20" more than the low gives 1 + 0.20, so value2 is 1.20. No average row follows here, so the
  // range operator remains.
  std::vector<CriterionRow> low = {Row(CriterionRow::kLowRange, "More than"),
                                   Row(CriterionRow::kLowWithin, "5"),
                                   Row(CriterionRow::kLowMoreThan, "20")};
  values = Read(low);
  EXPECT_EQ(values.op, "GTEQ_SELECT");
  EXPECT_EQ(values.value2, "1.20");
  EXPECT_EQ(texts_.value1, "1.20");
  EXPECT_FALSE(Find(low, CriterionRow::kLowWithin)->shown);
}

// The Yes/No row and the category row both set value1 and the comparison, so the results show
// which was read last. The script rows sit in a group without a rule of its own and are reached
// only by descending into its children.
TEST_F(CriterionRowsTest, YesNoCategoryAndScriptParameters) {
  config_.SetCategories(ScreenerConfig::kSgx, {{"S", {{"Banks", "B1"}, {"Oil", "O1"}}}});
  CriterionRow number = Row(CriterionRow::kScriptParam, "14");
  number.caption = "Period";
  number.decimal = true;
  CriterionRow list = Row(CriterionRow::kScriptParam, "Close");
  list.caption = "Price";
  CriterionRow nested = Row(0);
  nested.children = {number, list};
  std::vector<CriterionRow> rows = {Row(CriterionRow::kYesNo, "No"),
                                    Row(CriterionRow::kSgxCategory, "Oil"), nested};
  auto values = Read(rows);
  EXPECT_EQ(values.value, "O1");
  EXPECT_EQ(texts_.comparison, "EQ");
  EXPECT_EQ(values.op, "NEQ");  // the category leaves the operator alone
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(texts_.scriptParams, (std::vector<std::string>{"1:Period:14", "2:Price:Close"}));

  rows[1].value = "Gold";  // no code: the first value stays
  // "kept" is there to be overwritten: the Yes/No row writes "No" again, and the unknown category
  // then adds nothing.
  texts_.value1 = "kept";
  Read(rows);
  EXPECT_EQ(texts_.value1, "No");
  EXPECT_EQ(texts_.scriptParams.size(), 2u);  // read afresh, not appended again
}

}  // namespace
