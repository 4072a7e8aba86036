#pragma once
// The stand-in's alert evaluation, so that alerts trigger on loopback as
// they do on a real server: on each quote of an instrument, every armed
// alert of domain 11 whose condition holds for the quote is triggered. Its
// history entry is added to domain 12 (DataServer::trigger_alert) and the
// alert is stored with AlertStatus 1, which streams it to its owner.
//
// Armed: AlertStatus 0 and a repeat other than 1 (never). A once alert (2)
// stays triggered; a daily one (4) re-arms the next day and a forever one
// (8) a minute after it fired, kept by this object.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "peers/data_server/data_server.h"

namespace peers {

class AlertTrigger {
 public:
  explicit AlertTrigger(DataServer& server);

  // Evaluates the armed alerts against the quote's fields (the code is
  // added as InstCode when the quote lacks it); returns how many fired.
  // From any thread but the server's network thread.
  std::size_t on_quote(const std::string& code, const DataRow& quote);
  // Evaluates the armed alerts against a news item (domain 6: id 101,
  // source key 106, headline 102, related codes 105 as "A:B"), once as the
  // item and once for each related code as InstCode; a fired alert's
  // history detail is "id=<id>;source=<source>;headline=<headline>", its
  // source as alert conditions name it (lower case; "SGX" is "sgxnet",
  // "BTO_S" "stbt", a Bursa key "bursa_link").
  std::size_t on_news(const DataRow& news);
  static std::string alert_news_source(const std::string& key);

 private:
  // Fires every armed alert that one of the rows matches, with the detail.
  std::size_t fire_matching(const std::vector<DataRow>& rows, const std::string& detail);

  DataServer& server_;
  std::mutex mutex_;  // one evaluation at a time
  // When each repeating alert last fired.
  std::map<long long, std::chrono::system_clock::time_point> fired_;
  // The stored conditions read once, by their text (null: unreadable); only
  // the texts of the current alerts are kept.
  std::map<std::string, qv::ExprPtr> conditions_;
};

}  // namespace peers
