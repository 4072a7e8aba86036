#pragma once
// The statements of the whole-market, instrument-group and broker-setting
// groups: the subscriptions built from a key, the user's key (the server's
// number of the logged-in user) and, for a market, what the user may see of
// it; and the writes of the user's folders and broker settings. Writes are
// for all markets.
//
// Every write that reaches existing rows by id also requires UserID == the
// user's key, so that a statement can never change another user's folder or
// broker setting, whatever the server checks.

#include <cstdint>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/datacache/subscription_keys.h"

namespace data_module {

// What the user may see of a market, as the quote subscription asks it.
struct MarketFieldRights {
  bool real_time = false;     // real-time data: bid and ask with their sizes
  bool basic_access = false;  // the pre-session price and volume
};

// The rights of the market by the logged-in user's privileges.
MarketFieldRights market_field_rights(qv::Market market);

// ---- Whole markets (domain 0) -------------------------------------------------
// Every instrument of the market, no condition. Open interest and settlement
// price for the derivatives market only.
qv::Query market_instrument_subscription(qv::Market market, const MarketFieldRights& rights);

// ---- Instrument groups: categories (domain 15) and folders (domain 30) -------
// Kind 0: the categories of the code's type name, for the code's market when
// it names one (else all markets), also of the classification when the key
// has one; kind 1: the folders of `user_key`; kind 2: those of `master_key`;
// any other kind: no statement.
qv::Query instrument_group_subscription(const InstrumentGroupSubscription& key,
                                        std::int64_t user_key, std::int64_t master_key);
// A new folder without instruments; the server numbers it.
qv::Query insert_folder_statement(const std::string& name, const std::string& report_currency,
                                  const std::string& email_portfolio, std::int64_t sequence,
                                  std::int64_t user_key);
// One field of one of the user's folders.
qv::Query update_folder_statement(std::int64_t id, int field, const qv::ExprPtr& value,
                                  std::int64_t user_key);
qv::Query delete_folder_statement(std::int64_t id, std::int64_t user_key);

// ---- Broker settings (domain 54) ------------------------------------------------
qv::Query broker_setting_subscription(std::int64_t user_key);
// The caller's assignments as they are; qv::IncompleteError for none.
qv::Query insert_broker_setting_statement(qv::ExprList assignments);
qv::Query update_broker_setting_statement(qv::ExprList assignments, std::int64_t id,
                                          std::int64_t user_key);
qv::Query delete_broker_setting_statement(std::int64_t id, std::int64_t user_key);

}  // namespace data_module
