#pragma once
// The market-data groups against the stand-in: a generated market in the
// markets SI and MY (and the others the generator fills), the instrument
// cache loaded through the mediator, and helpers to let posted replies run.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peers/data_server/market_generator.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module::testing {

// A wire record of the action (0 insert, 1 update, 2 delete) and one field of it.
inline qv::Records::Record wire(std::vector<qv::Records::Field> fields, int action) {
  qv::Records::Record record;
  record.kind = action;
  record.fields = std::move(fields);
  return record;
}
inline qv::Records::Field field(int id, qv::FieldValue value) {
  return {qv::FieldID(id), std::move(value)};
}

// Hands the group one successful data message of these records.
template <class Group>
void reply(Group& group, std::vector<qv::Records::Record> records) {
  auto list = std::make_shared<qv::Records>();
  for (auto& r : records) list->items.push_back(std::move(r));
  group.on_query_result(qv::AsyncQueryResult(false, false, true, list));
}

// Collects what a monitor of any kind receives.
template <class M>
struct Recorder : M {
  struct Call {
    int kind;
    std::deque<typename M::RecordType> records;
  };
  void on_records(typename M::const_iterator first, typename M::const_iterator last,
                  int kind) override {
    calls.push_back({kind, {first, last}});
    if (kind == 3) view.clear();
    if (kind == 0 || kind == 3) view.insert(view.end(), first, last);
  }
  std::vector<Call> calls;
  // What a view shows: complete sets replace it, new records extend it.
  std::deque<typename M::RecordType> view;
};

class MarketDataTest : public MediatorTest {
 protected:
  static constexpr std::size_t kPerMarket = 24;

  void SetUp() override {
    MediatorTest::SetUp();
    peers::MarketGeneratorOptions options;
    options.instruments_per_market = kPerMarket;
    options.news_every = 0;
    generator_ = std::make_unique<peers::MarketGenerator>(*server_, options);
    generator_->populate();
    // SI and MY real time; MY 5 levels of depth.
    go_live({.data_privileges = data_bits({0, 1, 16, 17}),
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
                         MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1)},
             .load_instruments = true});
  }

  void TearDown() override {
    generator_.reset();
    MediatorTest::TearDown();
  }

  // Runs posted jobs, with the mediator's tick before each check (it serves
  // monitors attached since the last one), until `done` holds or the limit
  // passes.
  bool run_until(const std::function<bool()>& done) {
    return DispatcherTest::run_until(done, [this] { mediator_.on_timer(); });
  }

  // The first generated instrument of the market whose type is `type`.
  const peers::GeneratedInstrument& generated(int market, const std::string& type = "S") const {
    for (const auto& g : generator_->instruments()) {
      if (g.market == market && g.type == type) return g;
    }
    throw std::logic_error("no such instrument");
  }

  std::unique_ptr<peers::MarketGenerator> generator_;
};

}  // namespace data_module::testing
