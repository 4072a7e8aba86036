#pragma once
// What the portfolio tests share: transactions made in one line, a listener
// that keeps the ids of every state of a set it hears, and the live fixture
// against the data-server stand-in (alice logged in; watchlists as folders).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peers/data_server/account_domains.h"
#include "peers/data_server/data_server.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/portfolio/transaction_sets.h"

namespace portfolio_testing {

// A transaction of a kind; `detail` goes into the remark.
inline Transaction make_transaction(std::int64_t id, int kind, std::int64_t time,
                                    std::int64_t shares = 0, double price = 0, double fee = 0,
                                    const std::string& detail = {},
                                    const std::string& code = "D05.SI") {
  Transaction t(code, kind, 0, time);
  t.id = id;
  t.shares = shares;
  t.price = price;
  t.fee = fee;
  t.remark = detail;
  return t;
}

// The ids of the set each time it was told of a change.
struct HeardSets : TransactionsListener {
  void OnTransactionsChanged(Transactions& set) override {
    std::vector<std::int64_t> ids;
    for (const Transaction& t : set.items()) ids.push_back(t.id);
    heard.push_back(std::move(ids));
  }
  std::vector<std::vector<std::int64_t>> heard;
};

inline std::shared_ptr<qv::channels::WatchlistChannel> make_folder(std::int64_t id) {
  return std::make_shared<qv::channels::WatchlistChannel>(0, "SGD", qv::channels::make_watchlist_code(id),
                                                          "Folder", id,
                                                          qv::channels::testing::kAlice);
}

// A transaction of alice's on the stand-in, validated, in the folder's tag,
// dated 1 January 2026 10:00.
inline void put_trade(peers::DataServer& server, long long id, long long folder_id,
                      const std::string& code, long long kind, long long shares, double price) {
  server.upsert_record(peers::kTransactionDomain,
                       {{20, id},
                        {209, qv::channels::testing::kAlice},
                        {30, code},
                        {140, kind},
                        {141, shares},
                        {142, price},
                        {145, 0.0},
                        {149, 1.0},
                        {18, std::string("20260101100000")},
                        {146, 1LL},
                        {19, "<" + std::to_string(folder_id) + ">"}});
}

using PortfolioLiveTest = qv::channels::testing::WatchlistLiveTest;

}  // namespace portfolio_testing
