/*
 * Pins down the code tables by sample entries, by their order and size, and by what lookups give
 * for keys they lack. Missing keys get as much attention as known ones, because string lookups
 * answer with an empty text and pointer lookups with null.
 */
#include "qv_orbisk/trading/trade_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace trading {
namespace {

TEST(TradeCodes, StatusTextsShareTextsAndLackD) {
  // "D" lies between listed codes but has no entry, and "f" shows that case counts, since "F" is
  // known.
  const std::pair<const char*, const char*> cases[] = {
      {"2", "Filled"},
      {"F", "Filled"},
      {"4", "Cancelled"},
      {"H", "Cancelled"},
      {"1", "Partially Filled"},
      {"E", "Pending Replace"},
      {"D", ""},
      {"f", ""},
      {"", ""},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(trade_status_text(code), text) << code;
  // Ten digits and the eight letters A, B, C, E, F, G, H and U make 18, so an added or lost status
  // fails here.
  EXPECT_EQ(trade_status_texts().size(), 18u);
}

TEST(TradeCodes, TimeInForceIteratesInTextOrder) {
  std::vector<std::string> texts;
  for (const auto& [text, code] : trade_time_in_force_codes()) texts.push_back(text);
  // Sorted order, not the order of the initialiser: the two "Good Till" texts differ first at "C"
  // and "D".
  EXPECT_EQ(texts, (std::vector<std::string>{"Day", "Fill And Kill", "Good Till Cancel (GTC)",
                                             "Good Till Date (GTD)"}));
  EXPECT_EQ(trade_time_in_force_code("Fill And Kill"), "3");
  EXPECT_EQ(trade_time_in_force_code("day"), "");
  ASSERT_NE(trade_time_in_force_text("6"), nullptr);
  EXPECT_EQ(*trade_time_in_force_text("6"), "Good Till Date (GTD)");
  EXPECT_EQ(trade_time_in_force_text("2"), nullptr);
}

TEST(TradeCodes, OrderTypesErrorsAndSides) {
  // Asserted rather than expected, since the next line dereferences the pointer.
  ASSERT_NE(trade_order_type_by_code("K"), nullptr);
  EXPECT_EQ(trade_order_type_by_code("K")->text, "Market Limit");
  EXPECT_EQ(trade_order_type_by_code("5"), nullptr);
  EXPECT_EQ(trade_order_types()[2].code, "3");
  EXPECT_EQ(trade_error_text("KX1000"), "Invalid User ID or Password");
  EXPECT_EQ(trade_error_text("KX8"), "Fail to change PIN");
  EXPECT_EQ(trade_error_text("999"), "");
  EXPECT_STREQ(trade_side_text("1"), "Buy");
  EXPECT_STREQ(trade_side_text("2"), "Sell");
  EXPECT_EQ(trade_side_text("3"), nullptr);
  EXPECT_EQ(trade_side_code("Buy"), "1");
  EXPECT_EQ(trade_side_code("buy"), "2");
}

}  // namespace
}  // namespace trading
