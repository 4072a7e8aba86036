// What the instrument search tests share: the markets of Singapore and
// Malaysia, and instrument lists that arrive in the instrument store as the
// data server sends them (code, short name, full name).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/instrument_engine.h"

namespace qv2::testing {

struct NamedInstrument {
  std::string code;
  std::string short_name;
  std::string full_name;
};

inline data_module::InstrumentEngine& search_engine() {
  return CDataMediator::instance().instrument_engine();
}

// The instrument list of one market arrives.
inline void instruments_arrive(const std::vector<NamedInstrument>& list) {
  auto records = std::make_shared<qv::Records>();
  for (const NamedInstrument& i : list) {
    qv::Records::Record r;
    r.kind = 1;
    r.fields = {{qv::FieldID(30), i.code}, {qv::FieldID(31), i.full_name},
                {qv::FieldID(32), i.short_name}};
    records->items.push_back(r);
  }
  search_engine().on_market_names(qv::AsyncQueryResult(true, true, true, records));
}

// The Singapore list of the search tests: short names that share their
// starts, hold pattern characters, and one name found only by its full name.
inline const std::vector<NamedInstrument>& singapore_list() {
  static const std::vector<NamedInstrument> list = {
      {"ZD05.SI", "ZD05", "Zed Holdings"},   {"D05X.SI", "D05X", "D05 Extra Trust"},
      {"D05.SI", "D05", "Delta Bank"},        {"SXP.SI", "SXP", "Sxp Marine"},
      {"SP1.SI", "S.P", "S.P Engineering"},  {"ABCD.SI", "ABCD", "Abcd Ltd"},
      {"Q1.SI", "QQQ", "Midabcname Corp"},   {"ABC.SI", "ABC", "Abc Group"},
      {"C1.SI", "C(1)", "Cee One"},
  };
  return list;
}

class SearchMarketsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_markets_ = MarketSettings::instance().get_markets();
    MarketSettings::instance().set_markets(
        {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
         MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1)});
    instruments_arrive(singapore_list());
  }
  void TearDown() override { MarketSettings::instance().set_markets(saved_markets_); }

 private:
  std::vector<MarketInfo> saved_markets_;
};

}  // namespace qv2::testing
