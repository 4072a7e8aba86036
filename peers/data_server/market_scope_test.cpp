/*
 * Checks market scoping with tables of cases. The first test puts one row through the direct
 * check, the list and the change check, which must agree; the second builds a filter per case,
 * with and without a caller's own.
 */
#include "peers/data_server/market_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace peers {
namespace {

TEST(MarketScopeTest, RowsOfPerMarketDomainsAnswerOnlyTheirOwnMarket) {
  const DataRow summary_my{{9, 1LL}, {110, 5LL}};
  const DataRow summary_text_market{{9, std::string("1")}};  // not a market id
  // The 20 here is a field of the row, not the direct deals domain, which the cases name
  // separately. The .SI suffix yields market 0.
  const DataRow deal_si{{20, 1LL}, {30, std::string("D05.SI")}};
  const DataRow offer_ax{{30, std::string("BHP.AX")}};
  const DataRow offer_no_dot{{30, std::string("BHPAX")}};
  const DataRow no_code{{20, 2LL}};
  struct Case {
    const char* what;
    int domain;
    const DataRow* row;
    long long market;
    bool seen;
  };
  // "BHPAX" has no suffix, so its market is unknown and a query to 2047 sees it. Domain 4 is not
  // per market for this check, so its row is seen although the code belongs to market 0.
  const Case cases[] = {
      {"summary of its market", 13, &summary_my, 1, true},
      {"summary of another market", 13, &summary_my, 0, false},
      {"summary for every market", 13, &summary_my, 2046, true},
      {"summary without a numeric market", 13, &summary_text_market, 1, false},
      {"deal of its market", 20, &deal_si, 0, true},
      {"deal of another market", 20, &deal_si, 1, false},
      {"offer of Sydney", 21, &offer_ax, 9, true},
      {"offer of Sydney for Singapore", 21, &offer_ax, 0, false},
      {"offer without a suffix", 21, &offer_no_dot, 2047, true},
      {"deal without a code", 20, &no_code, 0, false},
      {"other domains answer every market", 4, &deal_si, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_in_market_scope(c.domain, *c.row, c.market), c.seen) << c.what;
    const std::vector<const DataRow*> kept = rows_in_market_scope(c.domain, c.market, {c.row});
    EXPECT_EQ(kept.size(), c.seen ? 1u : 0u) << c.what;
    // No earlier state stands for an added row, no later state for a removed one; with a single
    // side the answer must equal that for the row itself.
    EXPECT_EQ(change_in_market_scope(c.domain, {std::nullopt, *c.row}, c.market), c.seen) << c.what;
    EXPECT_EQ(change_in_market_scope(c.domain, {*c.row, std::nullopt}, c.market), c.seen) << c.what;
  }
}

TEST(MarketScopeTest, ALimitedListOfTheInstrumentsCountsOnlyItsMarketsInstruments) {
  const DataRow si{{30, std::string("D05.SI")}};
  const DataRow no_market{{30, std::string("D05")}};
  const DataRow summary_my{{9, 1LL}};
  struct Case {
    const char* what;
    int domain;
    const DataRow* row;
    long long market;
    bool limited;
    bool counted;
  };
  // Trades and summaries are refused even with limited false, since they are scoped by domain; the
  // flag matters for domains 0 and 4.
  const Case cases[] = {
      {"instrument of its market", 0, &si, 0, true, true},
      {"instrument of another market", 0, &si, 1, true, false},
      {"details of another market", 4, &si, 1, true, false},
      {"an unlimited list sees every market", 0, &si, 1, false, true},
      {"a list of every market", 0, &si, 2046, true, true},
      {"a list of no market", 4, &si, 2047, true, true},
      {"a code without a market", 0, &no_market, 1, true, true},
      {"other domains are not held to one market", 6, &si, 1, true, true},
      {"trades are", 7, &si, 1, false, false},
      {"per-market domains are, limited or not", 13, &summary_my, 0, false, false},
  };
  for (const Case& c : cases) {
    const RowFilter filter = market_scope_filter(c.domain, c.market, c.limited, {});
    // An empty filter accepts the row: market_scope_filter hands back the {} it was given when
    // there is nothing to narrow.
    EXPECT_EQ(!filter || filter(*c.row), c.counted) << c.what;
    // The owner's filter still applies within the scope.
    const RowFilter refused =
        market_scope_filter(c.domain, c.market, c.limited, [](const DataRow&) { return false; });
    // Called without an emptiness test, since the filter passed in comes back either as it was or
    // wrapped.
    EXPECT_FALSE(refused(*c.row)) << c.what;
  }
}

}  // namespace
}  // namespace peers
