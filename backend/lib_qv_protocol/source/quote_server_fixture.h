#pragma once
// The small quote table that tests of data sources run against: the
// data-server stand-in with one user and five quotes, the queries on it and
// the instrument codes of what comes back.

#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/source/data_source.h"
#include "peers/data_server/data_server.h"

namespace qv::testing {

inline constexpr int kQuotes = 4;
inline constexpr int kCode = 30;
inline constexpr int kPrice = 41;

inline std::vector<FieldID> quote_fields() { return {FieldID(kCode), FieldID(kPrice)}; }

inline Query select_quotes() {
  Query query(HK);
  query.select(quote_fields()).domain(kQuotes);
  return query;
}

inline Query subscribe_quotes() {
  Query query(HK);
  query.subscribe(quote_fields()).domain(kQuotes);
  return query;
}

// The codes of the records, in order.
inline std::vector<std::string> codes_of(const Records& records) {
  std::vector<std::string> codes;
  for (const auto& record : records) {
    for (const auto& [id, value] : record.fields) {
      if (id == kCode) codes.push_back(std::get<std::string>(value));
    }
  }
  return codes;
}

// A started stand-in with the user "alice" (password "s3cret", number 1001)
// and the quotes AAA to EEE at 1.5, two records a data message (five quotes
// travel in three).
inline std::unique_ptr<peers::DataServer> start_quote_server(
    peers::DataServerOptions options = {}) {
  options.records_per_message = 2;
  auto server = std::make_unique<peers::DataServer>(options);
  server->add_user("alice", "s3cret", 1001);
  server->define_domain(kQuotes, kCode);
  for (const char* code : {"AAA", "BBB", "CCC", "DDD", "EEE"}) {
    server->upsert_record(kQuotes, {{kCode, std::string(code)}, {kPrice, 1.5}});
  }
  server->start();
  return server;
}

}  // namespace qv::testing
