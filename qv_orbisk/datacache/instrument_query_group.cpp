/*
 * Picks the query for a list key by its kind and reads each reply record into a ranked member.
 * clear_batch, on_record and flush share two flags, which tell whether the list had members before
 * a reply and whether the reply brought some. They need to run in that order for flush to spot a
 * list that has just become empty.
 */
#include "qv_orbisk/datacache/instrument_query_group.h"

#include "qv_orbisk/datacache/instrument_list_queries.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {

namespace {
using Member = InstrumentQueryRecord;
constexpr auto kMemberFields =
    record_table<Member>(field<&Member::rank>(wire::Rank), field<&Member::code>(wire::InstCode));
}  // namespace

qv::Query InstrumentQueryMonitorGroup::make_query(const InstrumentQuerySubscription& key) {
  try {
    // Only qv::QueryError becomes a query without statements; other exceptions pass through to the
    // caller.
    return list_query(key);
  } catch (const qv::QueryError&) {
    return qv::Query(qv::ALL_MARKETS);
  }
}

void InstrumentQueryMonitorGroup::clear_batch() {
  // Read before the base class clears its batch, so the flag describes the list as the previous
  // reply left it.
  had_members_ = !store().records().empty();
  got_members_ = false;
  MarketDataGroup::clear_batch();
}

void InstrumentQueryMonitorGroup::on_record(const qv::Records::Record& wire) {
  // Records of other kinds leave the flag down, so a reply made only of those still counts as
  // empty.
  if (wire.kind == 0 || wire.kind == 1) got_members_ = true;
  MarketDataGroup::on_record(wire);
}

void InstrumentQueryMonitorGroup::flush() {
  // A second empty reply in a row finds had_members_ false and sends nothing more.
  if (had_members_ && !got_members_ && !awaiting_first_snapshot()) {
    const Records none;
    notify_monitors(attached_monitors(), none, kCompleteSet);
  }
  MarketDataGroup::flush();
}

qv::Query InstrumentQueryMonitorGroup::list_query(const InstrumentQuerySubscription& key) {
  switch (key.kind) {
    case kIndexGroupList:
      return make_index_group_query(key.name);
    case kCorporateActionList:
      return make_remark_query(key.name);
    case kFundamentalList:
      return make_fundamental_query(key.name);
    case kMarketList:
      return make_top_list_query(key);
    case kScannerQuery:
      return make_inst_details_query(key);
    default:
      return qv::Query(qv::ALL_MARKETS);
  }
}

InstrumentQueryRecord InstrumentQueryMonitorGroup::parse_record(const qv::Records::Record& wire) {
  return read_record(kMemberFields, wire, InstrumentQueryRecord());
}

}  // namespace data_module

namespace data_module {

template class MonitorGroup<InstrumentQueryMonitor, InMemoryStorePolicy<InstrumentQueryRecord>, InstrumentQueryNotificationPolicy, 1>;
template class Engine<InstrumentQueryMonitorGroup>;
template class MarketDataEngine<InstrumentQueryMonitorGroup>;

}  // namespace data_module
