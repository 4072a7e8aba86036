#include "qv_orbisk/trading/order_row_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv_orbisk/trading/trade_order_fixture.h"

namespace trading {
namespace {

using testing::make_order;

// One tab's rows over the in-memory tree, with the data cache's short names
// given by instrument full name (a full name not listed is not held).
class OrderRowMergeTest : public ::testing::Test {
 protected:
  OrderRowMergeTest() {
    accounts_["A1"].account_id = "ACC-1";
    accounts_["A1"].client_name = "Tan Ah Kow";
    accounts_["A2"].account_id = "ACC-2";
    accounts_["A2"].client_name = "Lim Mei Ling";
    accounts_["A3"];  // an account record without an id
    short_names_["FKLIH1"] = "FKLI 0321";
    short_names_["FKLIM1"] = "FKLI 0621";
    short_names_["FCPOH1"] = "FCPO 0321";
  }

  void Refresh(int tab_id = 0, int field = kFilterNone, std::string keyword = {}) {
    merger_.Refresh(
        orders_, accounts_, [this](const TradeOrder& o) { return ShortName(o); }, tab_id, field,
        keyword);
  }

  // The tree as text: top-level keys, each with its children in brackets.
  std::string Shape() const { return ShapeOf(rows_); }

  static std::string ShapeOf(const OrderRowList& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.TopCount(); ++i) {
      if (!out.empty()) out += " ";
      AppendShape(rows, rows.TopAt(i), out);
    }
    return out;
  }

  static void AppendShape(const OrderRowList& rows, OrderRowTree::Row row, std::string& out) {
    out += rows.Values(row).key();
    const std::size_t n = rows.ChildCount(row);
    if (n == 0) return;
    out += "[";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += " ";
      AppendShape(rows, rows.ChildAt(row, i), out);
    }
    out += "]";
  }

  std::string ShortName(const TradeOrder& o) const {
    const auto it = short_names_.find(o.security_desc);
    return it == short_names_.end() ? std::string() : it->second;
  }

  TradeAccountMap accounts_;
  std::map<std::string, std::string> short_names_;
  TradeOrderList orders_;
  OrderRowList rows_;
  OrderRowMerger merger_{rows_};
};

TEST_F(OrderRowMergeTest, NewOrdersGoOnTopAndReportsUpdateInPlace) {
  orders_ = {make_order("T1", "FKLIH1"), make_order("T2", "FCPOH1")};
  Refresh();
  EXPECT_EQ(Shape(), "T2-FCPOH1 T1-FKLIH1");

  // A second execution report for T1 leaves one row, updated where it stands.
  orders_[0].status_text = "Partially Filled";
  orders_[0].cum_qty = "1";
  Refresh();
  EXPECT_EQ(Shape(), "T2-FCPOH1 T1-FKLIH1");
  EXPECT_EQ(rows_.Values(rows_.TopAt(1)).status(), "Partially Filled");
  EXPECT_EQ(rows_.Values(rows_.TopAt(1)).texts[kColTotalMatch], "1");

  orders_.push_back(make_order("T3", "FKLIM1"));
  Refresh();
  EXPECT_EQ(Shape(), "T3-FKLIM1 T2-FCPOH1 T1-FKLIH1");
}

TEST_F(OrderRowMergeTest, ARowFollowsEachInputOfItsOrderAcrossRefreshes) {
  // A refresh that finds an order as it was leaves its row alone; a change to
  // any input the row is built from, the order's or not, reaches the row.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::size_t column;
    std::string text;
  };
  const Case cases[] = {
      {"order price", [this] { orders_[0].price = "1601.5"; }, kColOrderPrice,
       "1601.5"},
      {"client name", [this] { accounts_["A1"].client_name = "Tan A. K."; },
       kColClientName, "Tan A. K."},
      {"short name arrives", [this] { short_names_["FGLDH1"] = "FGLD 0321"; },
       kColSymbol, order_symbol_text("FGLD 0321")},
      {"remark cleared", [this] { orders_[0].remark.clear(); }, kColRemark,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    merger_.Clear();
    accounts_["A1"].client_name = "Tan Ah Kow";
    short_names_.erase("FGLDH1");
    orders_ = {make_order("T1", "FGLDH1")};
    orders_[0].remark = "by phone";
    Refresh();
    Refresh();
    const OrderRow before = rows_.Values(rows_.TopAt(0));
    c.change();
    Refresh();
    ASSERT_EQ(Shape(), "T1-FGLDH1");
    EXPECT_NE(rows_.Values(rows_.TopAt(0)).texts[c.column], before.texts[c.column]);
    EXPECT_EQ(rows_.Values(rows_.TopAt(0)).texts[c.column], c.text);
    EXPECT_EQ(rows_.Values(rows_.TopAt(0)).alert, !orders_[0].remark.empty());
  }
}

TEST_F(OrderRowMergeTest, AnOrderWhoseAccountWentAwayIsFilteredWithoutIt) {
  // The row stays as it was; a status tab still judges it by its status, and
  // a keyword on the account's fields no longer finds it.
  orders_ = {make_order("T1", "FKLIH1"), make_order("T2", "FKLIH1")};
  Refresh(1, kFilterClientName, "tan");
  ASSERT_EQ(Shape(), "T2-FKLIH1 T1-FKLIH1");
  accounts_.erase("A1");
  Refresh(1);
  EXPECT_EQ(Shape(), "T2-FKLIH1 T1-FKLIH1");
  EXPECT_EQ(rows_.Values(rows_.TopAt(0)).texts[kColClientName], "Tan Ah Kow");
  Refresh(1, kFilterClientName, "tan");
  EXPECT_EQ(Shape(), "");
  EXPECT_EQ(merger_.FindByKey("T1-FKLIH1"), nullptr);
}

TEST_F(OrderRowMergeTest, RowsAreFoundIgnoringCase) {
  orders_ = {make_order("t1", "FKLIH1")};
  Refresh();
  orders_ = {make_order("T1", "fklih1", "Filled")};
  Refresh();
  EXPECT_EQ(rows_.TopCount(), 1u);
  EXPECT_EQ(rows_.Values(rows_.TopAt(0)).status(), "Filled");
}

TEST_F(OrderRowMergeTest, OrdersWithoutAKnownAccountGetNoRow) {
  orders_ = {make_order("T1", "FKLIH1"), make_order("T2", "FKLIH1"), make_order("T3", "FKLIH1")};
  orders_[1].account = "A3";
  orders_[2].account = "nobody";
  Refresh(1, kFilterStatus, "New");
  EXPECT_EQ(Shape(), "T1-FKLIH1");
}

TEST_F(OrderRowMergeTest, InstrumentsOfOneTransactionAreGrouped) {
  // The first row's symbol is "-" (not in the data cache): it is the parent.
  orders_ = {make_order("T1", "UNKNOWN"), make_order("T1", "FKLIH1", "New", "Buy"),
             make_order("T1", "FKLIM1", "New", "Sell")};
  Refresh();
  EXPECT_EQ(Shape(), "T1-UNKNOWN[T1-FKLIH1 T1-FKLIM1]");

  // A third leg with an action a child already has takes that child's place.
  orders_.push_back(make_order("T1", "FCPOH1", "New", "sell"));
  Refresh();
  EXPECT_EQ(Shape(), "T1-UNKNOWN[T1-FKLIH1 T1-FCPOH1]");
}

TEST_F(OrderRowMergeTest, AFirstRowWithoutADashBecomesTheChildOfTheNextLeg) {
  orders_ = {make_order("T1", "FKLIH1"), make_order("T1", "FCPOH1")};
  Refresh();
  EXPECT_EQ(Shape(), "T1-FCPOH1[T1-FKLIH1]");
}

TEST_F(OrderRowMergeTest, RegroupedRowsStayPutAcrossRefreshes) {
  // Children are found by key too, so a refresh updates them in place instead
  // of moving parent and child round each other and growing the tree.
  orders_ = {make_order("T1", "FKLIH1"), make_order("T1", "FCPOH1")};
  for (int i = 0; i < 4; ++i) Refresh();
  EXPECT_EQ(Shape(), "T1-FCPOH1[T1-FKLIH1]");
  orders_[0].status_text = "Filled";
  Refresh();
  const auto child = rows_.ChildAt(rows_.TopAt(0), 0);
  EXPECT_EQ(rows_.Values(child).status(), "Filled");
}

TEST_F(OrderRowMergeTest, AKeyOfAnotherTransactionLeavesTheRowAlone) {
  // "A-B" + "-" + "C" and "A" + "-" + "B-C" make one key.
  orders_ = {make_order("A-B", "C")};
  Refresh();
  orders_.push_back(make_order("A", "B-C", "Filled"));
  Refresh();
  EXPECT_EQ(Shape(), "A-B-C");
  EXPECT_EQ(rows_.Values(rows_.TopAt(0)).transaction_id(), "A-B");
  EXPECT_EQ(rows_.Values(rows_.TopAt(0)).status(), "New");
}

TEST_F(OrderRowMergeTest, TabsAndKeywordsRemoveTopLevelRows) {
  struct Case {
    const char* name;
    int tab_id;
    int field;
    const char* keyword;
    const char* shape;
  };
  const Case cases[] = {
      {"all", 0, kFilterNone, "", "T5-FKLIH1 T4-FKLIH1 T3-FKLIH1 T2-FKLIH1 T1-FKLIH1"},
      {"active", 1, kFilterNone, "", "T3-FKLIH1 T1-FKLIH1"},
      {"partial/filled", 2, kFilterNone, "", "T3-FKLIH1 T2-FKLIH1"},
      {"cancel/expired", 3, kFilterNone, "", "T4-FKLIH1"},
      {"added tab", 9, kFilterNone, "", "T5-FKLIH1 T4-FKLIH1 T3-FKLIH1 T2-FKLIH1 T1-FKLIH1"},
      {"status lower case", 0, kFilterStatus, "new", ""},
      {"status exact", 0, kFilterStatus, "Filled", "T2-FKLIH1"},
      {"remark upper case", 0, kFilterRemark, "PHONE", "T1-FKLIH1"},
      {"client on active", 1, kFilterClientName, "mei", "T3-FKLIH1"},
      {"empty keyword", 1, kFilterStatus, "", "T3-FKLIH1 T1-FKLIH1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orders_ = {make_order("T1", "FKLIH1", "New"), make_order("T2", "FKLIH1", "Filled"),
               make_order("T3", "FKLIH1", "Partially Filled"),
               make_order("T4", "FKLIH1", "Expired"), make_order("T5", "FKLIH1", "Rejected")};
    orders_[0].remark = "by phone, urgent";
    orders_[2].account = "A2";
    merger_.Clear();
    Refresh(c.tab_id, c.field, c.keyword);
    EXPECT_EQ(Shape(), c.shape);
  }
}

TEST_F(OrderRowMergeTest, AnOrderLeavingTheTabLeavesItsRowAndIndexes) {
  orders_ = {make_order("T1", "FKLIH1")};
  Refresh(1);
  orders_[0].status_text = "Cancelled";
  Refresh(1);
  EXPECT_EQ(Shape(), "");
  EXPECT_EQ(merger_.FindByKey("T1-FKLIH1"), nullptr);
  EXPECT_EQ(merger_.FindTopByTransaction("t1"), nullptr);
  // Back to an active state (a hub correction), it is a new row again.
  orders_[0].status_text = "Replaced";
  Refresh(1);
  EXPECT_EQ(Shape(), "T1-FKLIH1");
}

TEST_F(OrderRowMergeTest, RejectedOrdersNeverEnterATab) {
  // In "Active", a filled leg of a transaction neither joins an active leg's
  // group nor, coming after it, takes the active leg out of the tab with it.
  struct Case {
    const char* name;
    TradeOrderList orders;
    const char* shape;
  };
  const Case cases[] = {
      {"filled leg first",
       {make_order("T1", "FKLIH1", "Filled"), make_order("T1", "FCPOH1", "New")},
       "T1-FCPOH1"},
      {"filled leg last",
       {make_order("T1", "FCPOH1", "New"), make_order("T1", "FKLIH1", "Filled")},
       "T1-FCPOH1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    merger_.Clear();
    orders_ = c.orders;
    Refresh(1);
    EXPECT_EQ(Shape(), c.shape);
  }
}

TEST_F(OrderRowMergeTest, ChildRowsAreNotFiltered) {
  orders_ = {make_order("T1", "FKLIH1", "New"), make_order("T1", "FCPOH1", "New")};
  Refresh(1);
  EXPECT_EQ(Shape(), "T1-FCPOH1[T1-FKLIH1]");
  orders_[0].status_text = "Filled";
  Refresh(1);
  EXPECT_EQ(Shape(), "T1-FCPOH1[T1-FKLIH1]");
  EXPECT_EQ(rows_.Values(rows_.ChildAt(rows_.TopAt(0), 0)).status(), "Filled");
  // The parent's own order leaving the tab takes the group with it.
  orders_[1].status_text = "Cancelled";
  Refresh(1);
  EXPECT_EQ(Shape(), "");
  EXPECT_EQ(merger_.FindByKey("T1-FKLIH1"), nullptr);
}

TEST_F(OrderRowMergeTest, RowsOfOrdersThatLeftTheListStayUntilCleared) {
  orders_ = {make_order("T1", "FKLIH1"), make_order("T2", "FKLIH1")};
  Refresh();
  orders_ = {make_order("T2", "FKLIH1")};
  Refresh();
  EXPECT_EQ(Shape(), "T2-FKLIH1 T1-FKLIH1");
  merger_.Clear();
  Refresh();
  EXPECT_EQ(Shape(), "T2-FKLIH1");
}

TEST_F(OrderRowMergeTest, OneDigestOfTheListServesEveryTab) {
  // Tabs refreshed from one digest of the list end as tabs that each read the
  // list themselves, through reports that regroup, filter and change rows.
  struct Tab {
    int id;
    int field;
    std::string keyword;
  };
  const std::vector<Tab> tabs = {{0, kFilterNone, ""},
                                 {1, kFilterNone, ""},
                                 {2, kFilterNone, ""},
                                 {3, kFilterNone, ""},
                                 {1, kFilterClientName, "mei"},
                                 {7, kFilterRemark, "PHONE"}};
  std::vector<OrderRowList> shared_rows(tabs.size()), own_rows(tabs.size());
  std::vector<OrderRowMerger> shared, own;
  for (std::size_t t = 0; t < tabs.size(); ++t) {
    shared.emplace_back(shared_rows[t]);
    own.emplace_back(own_rows[t]);
  }
  OrderListDigest digest;
  const auto short_name = [this](const TradeOrder& o) { return ShortName(o); };
  const std::vector<std::function<void()>> reports = {
      [] {},
      [this] { orders_[1].status_text = "Partially Filled"; },
      [this] { orders_.push_back(make_order("T2", "FCPOH1", "New")); },
      [this] { orders_[0].status_text = "Cancelled"; },
      [this] { accounts_["A2"].client_name = "Lim M."; },
      [this] { orders_[2].account = "A3"; },
      [this] { orders_[3].remark = "by phone"; },
      [this] { orders_[1].status_text = "Filled"; },
      [this] { short_names_.erase("FKLIM1"); },
  };
  orders_ = {make_order("T1", "FKLIH1", "New"), make_order("T2", "FKLIM1", "New"),
             make_order("t3", "FKLIH1", "Expired"), make_order("T4", "FCPOH1", "Replaced")};
  orders_[1].account = "A2";
  for (std::size_t r = 0; r < reports.size(); ++r) {
    SCOPED_TRACE("report " + std::to_string(r));
    reports[r]();
    digest.Update(orders_, accounts_, short_name);
    for (std::size_t t = 0; t < tabs.size(); ++t) {
      shared[t].Refresh(orders_, digest, short_name, tabs[t].id, tabs[t].field, tabs[t].keyword);
      own[t].Refresh(orders_, accounts_, short_name, tabs[t].id, tabs[t].field, tabs[t].keyword);
      ASSERT_EQ(ShapeOf(shared_rows[t]), ShapeOf(own_rows[t])) << "tab " << t;
      for (std::size_t i = 0; i < shared_rows[t].TopCount(); ++i) {
        const OrderRow& a = shared_rows[t].Values(shared_rows[t].TopAt(i));
        const OrderRow& b = own_rows[t].Values(own_rows[t].TopAt(i));
        EXPECT_EQ(a.texts, b.texts) << "tab " << t << " row " << i;
      }
    }
  }
  // The tabs saw something of every kind.
  EXPECT_EQ(ShapeOf(shared_rows[0]), "T2-FCPOH1[T2-FKLIM1] T4-FCPOH1 t3-FKLIH1 T1-FKLIH1");
  EXPECT_EQ(ShapeOf(shared_rows[4]), "");
  EXPECT_EQ(ShapeOf(shared_rows[5]), "T4-FCPOH1");

  // A digest of another list is refused before any row changes.
  orders_.push_back(make_order("T9", "FKLIH1"));
  EXPECT_THROW(shared[0].Refresh(orders_, digest, short_name, 0, kFilterNone, ""),
               std::logic_error);
  EXPECT_EQ(ShapeOf(shared_rows[0]), "T2-FCPOH1[T2-FKLIM1] T4-FCPOH1 t3-FKLIH1 T1-FKLIH1");
}

}  // namespace
}  // namespace trading
