#include "qv_orbisk/desktop/stock_name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace qv2 {
namespace {

using Codes = std::vector<std::string>;

// Names that share their starts, hold pattern characters, a text found
// only through the code, and one short name on two markets.
const std::vector<data_module::InstrumentEntry> kStore = {
    {"ZD05", "ZD05.SI", "Zed Holdings"},   {"D05X", "D05X.SI", "D05 Extra Trust"},
    {"D05", "D05.SI", "Delta Bank"},       {"SXP", "SXP.SI", "Sxp Marine"},
    {"S.P", "SP1.SI", "S.P Engineering"},  {"XYZ", "ABC.SI", "Xyz Group"},
    {"MIDQ1", "Q1.SI", "Midq Corp"},       {"Q1X", "Q1X.SI", "Quill Extra"},
    {"C[1]", "C1.SI", "Cee One"},          {"D05", "D05.MY", "Delta Malaysia"},
};

class StockNameListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = MarketSettings::instance().get_markets();
    MarketSettings::instance().set_markets(
        {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
         MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1)});
    list_.SetInstruments(StockNameList::kAllMarkets, kStore);
  }
  void TearDown() override { MarketSettings::instance().set_markets(saved_); }

  Codes Column(int cell) const {
    Codes out;
    for (const auto& row : model_.rows()) out.push_back(widget::cell_value_as_text(row[cell]));
    return out;
  }

  widget::ReportDataModel model_{StockNameList::kCellCount};
  StockNameList list_{model_};
  std::vector<MarketInfo> saved_;
};

TEST_F(StockNameListTest, RanksExactThenLeadingThenTheRest) {
  struct Case {
    const char* text;
    Codes codes;
  };
  const Case cases[] = {
      // Found through the code alone: a leading match; typed whole, exact.
      {"abc", {"ABC.SI"}},
      {"abc.si", {"ABC.SI"}},
      {"ABC.SI", {"ABC.SI"}},
      // Two exact matches, the later found first; then the leading ones in
      // store order, then the rest.
      {"d05", {"D05.MY", "D05.SI", "D05X.SI", "ZD05.SI"}},
      // In the short name elsewhere and at the start of the code: judged by
      // the short name, after the one that begins with it.
      {"q1", {"Q1X.SI", "Q1.SI"}},
      // Pattern characters stand for themselves.
      {"s.p", {"SP1.SI"}},
      {"[1]", {"C1.SI"}},
      {"c[", {"C1.SI"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    list_.SetFilterText(c.text);
    EXPECT_EQ(Column(StockNameList::kCode), c.codes) << c.text;
  }
  // Kept in lower case.
  list_.SetFilterText("ABC.SI");
  EXPECT_EQ(list_.GetFilterText(), "abc.si");
}

TEST_F(StockNameListTest, AnEmptyTextListsTheStoreInOrderWithTheMarketsShortNames) {
  list_.SetFilterText("d05");
  list_.SetFilterText("");
  Codes store;
  for (const auto& e : kStore) store.push_back(e.code);
  EXPECT_EQ(Column(StockNameList::kCode), store);
  const Codes markets = Column(StockNameList::kMarket);
  EXPECT_EQ(markets.front(), "SGX");
  EXPECT_EQ(markets.back(), "KLSE");
  EXPECT_EQ(Column(StockNameList::kShortName).back(), "D05");
  EXPECT_EQ(Column(StockNameList::kFullName).back(), "Delta Malaysia");
}

TEST_F(StockNameListTest, ANewMarketKeepsTheTextAndAnUnknownMarketShowsNoName) {
  list_.SetFilterText("d05");
  list_.SetInstruments(qv::MY, {{"D05", "D05.MY", "Delta Malaysia"}, {"X", "X.ZZ", "Nowhere"}});
  EXPECT_EQ(list_.GetMarketFilter(), qv::MY);
  EXPECT_EQ(Column(StockNameList::kCode), (Codes{"D05.MY"}));
  list_.SetFilterText("x");
  EXPECT_EQ(Column(StockNameList::kMarket), (Codes{""}));
}

TEST_F(StockNameListTest, AChoiceIsTheOneRowOrTheSelectedRows) {
  list_.SetFilterText("abc");
  // One row left: delivered whether selected or not.
  EXPECT_EQ(list_.ChosenCodes({}), (std::deque<std::string>{"ABC.SI"}));
  list_.SetFilterText("d05");
  EXPECT_TRUE(list_.ChosenCodes({}).empty());
  // In the grid's order; rows past the end skipped.
  EXPECT_EQ(list_.ChosenCodes({3, 0, 7, -1}), (std::deque<std::string>{"ZD05.SI", "D05.MY"}));
  list_.SetFilterText("nothing");
  EXPECT_TRUE(list_.ChosenCodes({0}).empty());
  EXPECT_EQ(list_.CodeOfRow(0), "");
}

}  // namespace
}  // namespace qv2
