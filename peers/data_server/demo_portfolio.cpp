/*
 * Builds a demo user's folder of stocks and a trading history for it, and stores both through
 * DataServer::upsert_record. The codes are picked from the generated instruments first; the
 * folder's content, the prices and the currency rates of the transactions then follow from them.
 * Record ids are fixed or counted up from a fixed start, so the same instruments and time give the
 * same records. Transactions point back to the folder by its id in their tag list.
 */
#include "peers/data_server/demo_portfolio.h"

#include <cmath>
#include <cstdint>

#include "lib_qv_protocol/base/market.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/reference_feed.h"

namespace peers {
namespace {

constexpr int kDateTime = 18;
constexpr int kTagList = 19;
constexpr int kObjectID = 20;
constexpr int kObjectDesc = 21;
constexpr int kInstCode = 30;
constexpr int kName = 104;
constexpr int kContent = 105;
constexpr int kBrokerID = 139;
constexpr int kTradeType = 140;
constexpr int kShares = 141;
constexpr int kPrice = 142;
constexpr int kCost = 145;
constexpr int kStatus = 146;
constexpr int kDetail = 147;
constexpr int kGroupID = 148;
constexpr int kExchangeRate = 149;
constexpr int kUserID = 209;
constexpr int kFolderID = 247;
constexpr int kCurrency = 248;
constexpr int kPosition = 249;
constexpr int kEmailFormat = 242;

constexpr int kBuy = 0;
constexpr int kSell = 1;
constexpr int kBonusIssue = 2;
constexpr int kDividend = 3;
constexpr int kAddShare = 4;
constexpr int kShareSplit = 5;
constexpr int kConsolidation = 6;
constexpr int kWithdraw = 7;

// The value of one ringgit in Singapore dollars, as the stand-in's rates say.
constexpr double kRinggitRate = 0.29;

// Keeps three decimals: a close of 1.23 bought at 0.92 of it gives 1.1316, stored as 1.132.
double rounded(double price) { return std::round(price * 1000) / 1000; }

}  // namespace

// One pass in the order of the instruments: the first nine Singapore stocks and the first
// Malaysian one are taken, other types are skipped. A market with fewer stocks gives a shorter
// list, so callers must check the size before they index it.
std::vector<std::string> demo_portfolio_codes(const std::vector<GeneratedInstrument>& instruments) {
  std::vector<std::string> codes;
  std::string ringgit;
  for (const GeneratedInstrument& g : instruments) {
    if (g.type != "S") continue;
    if (g.market == qv::SI && codes.size() < 9) codes.push_back(g.code);
    if (g.market == qv::MY && ringgit.empty()) ringgit = g.code;
  }
  // The foreign counter stands fourth, where it shows among the others.
  if (!ringgit.empty())
    codes.insert(codes.begin() + std::min<std::size_t>(3, codes.size()), ringgit);
  return codes;
}

// The ids do not depend on the user, so a second call names the same folder, group and
// transactions again.
void add_demo_portfolio(DataServer& server, long long user,
                        const std::vector<GeneratedInstrument>& instruments, std::int64_t now) {
  const std::vector<std::string> codes = demo_portfolio_codes(instruments);
  std::string content;
  for (const std::string& code : codes) content += "<" + code + ">";
  server.upsert_record(kFolderDomain, {{kObjectID, kDemoPortfolioId},
                                       {kUserID, user},
                                       {kName, std::string(kDemoPortfolioName)},
                                       {kContent, content},
                                       {kCurrency, std::string("SGD")},
                                       {kPosition, 0LL},
                                       {kEmailFormat, std::string("html")}});
  server.upsert_record(kTransactionGroupDomain, {{kObjectID, kDemoPortfolioGroup},
                                                 {kName, std::string("Long term")},
                                                 {kFolderID, kDemoPortfolioId}});
  // Previous close by linear search. The codes come from these same instruments, so 1.0 is only a
  // fallback for a code that is not among them.
  const auto close_of = [&](const std::string& code) {
    for (const GeneratedInstrument& g : instruments)
      if (g.code == code) return g.prev_close;
    return 1.0;
  };
  // Raised before each use, so the first transaction is 9031; a full portfolio of 8 opening buys
  // and 9 later entries ends at 9047.
  long long id = 9030;
  // Fee and broker go only with buys and sells, the other kinds carry 0 for both. The exchange
  // rate follows from the code's market, and `days_ago` is taken off `now` in seconds, 86400 to
  // the day.
  const auto add = [&](const std::string& code, int kind, long long shares, double price,
                       std::int64_t days_ago, const std::string& detail = {}, long long group = 0) {
    const bool ringgit = qv::market_of_instrument(code) == qv::MY;
    server.upsert_record(kTransactionDomain,
                         {{kObjectID, ++id},
                          {kUserID, user},
                          {kInstCode, code},
                          {kTradeType, static_cast<long long>(kind)},
                          {kShares, shares},
                          {kPrice, rounded(price)},
                          {kCost, kind == kBuy || kind == kSell ? 25.0 : 0.0},
                          {kExchangeRate, ringgit ? kRinggitRate : 1.0},
                          {kDateTime, market_time_stamp(now - days_ago * 86400)},
                          {kStatus, 1LL},
                          {kDetail, detail},
                          {kObjectDesc, std::string()},
                          {kBrokerID, kind == kBuy || kind == kSell ? kDemoDefaultBroker : 0LL},
                          {kGroupID, group},
                          {kTagList, "<" + std::to_string(kDemoPortfolioId) + ">"}});
  };
  // Bought a little below or above the previous close: some gain, some lose.
  const double moves[] = {0.92, 1.06, 0.97, 0.9, 1.04, 0.95, 1.1, 0.88, 1.0, 1.0};
  // Lots run 1000, 2000, 3000 and start over, so codes[1] gets 2000 shares and codes[6] gets 1000;
  // the sales below count on these sizes. Dates run from 60 days ago for the first counter to 53
  // for the eighth, before every later transaction. Only the fifth counter's purchase goes into
  // the group.
  for (std::size_t i = 0; i < codes.size() && i < 8; ++i) {
    const double close = close_of(codes[i]);
    add(codes[i], kBuy, 1000 * static_cast<long long>(i % 3 + 1), close * moves[i], 60 - i, {},
        i == 4 ? kDemoPortfolioGroup : 0);
  }
  // The entries below index up to codes[6] and assume the opening buys above, so a short list gets
  // the buys alone.
  if (codes.size() >= 8) {
    add(codes[0], kBuy, 500, close_of(codes[0]) * 0.96, 30);
    add(codes[1], kSell, 1000, close_of(codes[1]) * 1.08, 20);  // realised, half the lot
    add(codes[2], kDividend, 0, 0, 15, "120");                  // 120 paid out
    add(codes[5], kBonusIssue, 0, 0, 10, "1-for-10");           // one for every ten held
    add(codes[6], kSell, 1000, close_of(codes[6]) * 0.99, 5);   // the whole lot: all realised
    // The first counter also has one of every other kind, for its chart's
    // markers: shares added, a split undone by a consolidation, a withdrawal.
    add(codes[0], kAddShare, 200, close_of(codes[0]) * 0.98, 25);
    add(codes[0], kShareSplit, 0, 0, 18, "1-into-2");
    add(codes[0], kConsolidation, 0, 0, 12, "2-into-1");
    add(codes[0], kWithdraw, 100, 0, 8);
  }
  // The last two counters are only watched.
}

}  // namespace peers
