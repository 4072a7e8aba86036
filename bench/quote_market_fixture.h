// A full market in the quote service, for the benchmarks that read it:
// 3,000 instruments of Singapore, each with its record written into its item.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "qv_orbisk/session/user_privileges.h"

namespace bench_quote {

constexpr int kInstruments = 3000;

// Texts are appended one at a time: GCC 12 warns falsely (-Wrestrict) on
// a chain of + with a literal in front.
inline std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const auto part : parts) text += part;
  return text;
}

inline std::vector<Instrument> MarketRecords() {
  std::vector<Instrument> records;
  records.reserve(kInstruments);
  for (int i = 0; i < kInstruments; ++i) {
    Instrument r;
    const std::string n = std::to_string(i);
    r.code = Joined({"C", n, ".SI"});
    r.short_name = Joined({"Name ", n});
    r.full_name = Joined({"Company ", n, " Limited"});
    r.currency = "SGD";
    r.prev_close = 1.0 + i % 17;
    r.last_price = r.prev_close + 0.01;
    r.open_price = r.prev_close;
    r.high_price = r.last_price;
    r.low_price = r.prev_close;
    r.change = 0.01;
    r.volume = 1000;
    r.turnover = r.volume * r.last_price;
    r.bid_price = r.last_price - 0.01;
    r.ask_price = r.last_price + 0.01;
    r.updated_time = 1700000000 + i;
    records.push_back(r);
  }
  return records;
}

struct Service {
  Service() {
    std::string data(128, '0');
    data[0] = data[1] = '1';
    UserPrivileges::instance().SetPrivileges("", data, "");
    server.CreateTopicForMarket("SI");
  }
  CDataMediator mediator;
  CQvDDEServer server{mediator, UserPrivileges::instance(), std::chrono::seconds(10)};
};

inline void WriteAll(DdeItemTable& table, const std::vector<Instrument>& records) {
  for (const auto& r : records) table.update_item(r);
}

}  // namespace bench_quote
