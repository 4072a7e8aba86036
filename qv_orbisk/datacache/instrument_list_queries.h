#pragma once
// The queries of the named instrument lists: a list name (with its market
// after the last '.') turns into one query for the codes of the list, ranked
// by the server. A name matches a list when it begins with the list's name.

#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/datacache/subscription_keys.h"

namespace data_module {

// Built-in market lists: the top lists (most active, turnover, gainers,
// losers, gaps, cheapest) of counters, stocks, Shariah stocks and warrants,
// the futures, options and forex groups, the initial-letter lists and the
// S&P 500 members. An unknown name gives the empty query.
qv::Query make_top_list_query(const InstrumentQuerySubscription& key);
// Index, commodity and currency groups.
qv::Query make_index_group_query(const std::string& name);
// Instruments under a corporate action.
qv::Query make_remark_query(const std::string& name);
// Fundamental screens, at most 100 stocks.
qv::Query make_fundamental_query(const std::string& name);
// The scanner's own condition, order and row limit; empty without a
// condition. qv::IncompleteError for a row limit below 1.
qv::Query make_inst_details_query(const InstrumentQuerySubscription& key);

}  // namespace data_module
