/*
 * Checks how the reference tables turn wire records into stored records and into calls on their
 * monitors. The first tests parse single records or hand messages straight to a group's query
 * callback, with no server or engine taking part. The later ones go the whole way: a row put into
 * the test server, a subscription through the mediator, a timer tick, then the recorded calls.
 * Both halves judge a group by its recorder, where kind 0 carries new records, 1 an update, 2 a
 * delete and 3 a complete set. Calls add up over a test, so a check builds on the messages sent
 * before it.
 */
#include "qv_orbisk/datacache/reference_groups.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "peers/data_server/data_server.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/login_profile.h"

namespace data_module {
namespace {

using testing::ScopedTimeZone;
using testing::utc;

using Fields = std::vector<std::pair<int, qv::FieldValue>>;

// Builds one record with its fields in the order given, which matters because some parsers depend
// on what they have read so far. The action becomes the record's kind: 0 inserts, 1 updates, 2
// deletes.
WireRecord wire_record(const Fields& fields, int action = 0) {
  WireRecord record;
  record.kind = action;
  for (const auto& [id, value] : fields) record.fields.emplace_back(qv::FieldID{id}, value);
  return record;
}

// One data message of the records, as a group's query callback gets it.
qv::AsyncQueryResult message(const std::vector<WireRecord>& records) {
  // Records go in as listed, so a test decides which of two twins comes first and whether an
  // update precedes an insert.
  auto list = std::make_shared<qv::Records>();
  for (const auto& record : records) list->items.push_back(record);
  return qv::AsyncQueryResult(false, false, true, list);
}

// The lookup handed to the groups in place of an instrument cache: a display name and the unit
// that raw volumes are divided by. An unknown code must give a unit of 1 here, so that its volume
// passes through unchanged.
InstrumentBrief instrument(const std::string& code) {
  if (code == "D05.SI") return {"DBS", 1000};
  if (code == "MAY.MY") return {"Maybank", 100};
  if (code == "BHP.AX") return {"BHP", 1};
  if (code == "PTT.BK") return {"PTT", 1};
  return {"", 1};  // not cached: the cache's empty instrument
}

// Every call a monitor received, and their kinds in order.
template <class M>
struct Recorder : testing::Recorder<M> {
  // Comparing this list checks the number, the kinds and the order of the calls in one go, so an
  // extra call fails a test just as a missing one does.
  std::vector<int> kinds() const {
    std::vector<int> result;
    for (const auto& call : this->calls) result.push_back(call.kind);
    return result;
  }
};

// A group started on its key with one monitor attached, as the engine leaves
// it; replies are then handed to it directly.
template <class Group, class M, class... Args>
void start_with(Group& group, M& monitor, Args&&... key) {
  // The monitor is queued as newly attached and the first snapshot is marked as awaited before the
  // group starts. That is why the first message of inserts reaches the monitor as a complete set
  // (kind 3) and not as new records (kind 0).
  group.newly_attached_monitors().push_back(monitor.reference());
  group.set_awaiting_first_snapshot(true);
  // The key is built from whatever arguments are left: a market for the groups kept per market,
  // none for the groups that exist once, whose key is then the default one.
  group.attach(typename Group::Key(std::forward<Args>(key)...));
  group.refresh();
}

// ---------------------------------------------------------------------------
// Record parsing

TEST(ReferenceRecordTest, DealsAndOffersTakeUnitNameAndMarketTimeOfTheirInstrument) {
  // One input with the results expected from both the deal and the offer parser. The volume is
  // what a raw 5000 becomes after division by the unit, and the time is the UTC reading of the
  // stamp plus the market's offset in seconds.
  struct Case {
    const char* what;
    Fields fields;
    const char* name;
    double volume;
    std::int64_t time;
  };
  const std::string jan = "20240115100000";
  // The stamps on the wire are UTC. The offsets added below are 28800 for 8 h, 25200 for 7 h,
  // 36000 for 10 h and 39600 for 11 h. A code without a dot, such as BHPAX, names no market and
  // gets the 8 h.
  const std::int64_t jan_utc = utc(2024, 1, 15, 10);
  // Puts the code before the stamp, since a deal's time is shifted by the market known at the
  // moment the stamp is read.
  auto at = [](const char* code, const std::string& stamp) {
    return Fields{{wire::InstCode, std::string(code)}, {wire::DateTime, stamp}};
  };
  // Sydney keeps daylight saving from the first Sunday of October to the
  // first Sunday of April (02:00/03:00 there, 16:00 UTC the day before).
  const Case cases[] = {
      {"unit 1000",
       {{wire::InstCode, std::string("D05.SI")}, {wire::DateTime, jan}},
       "DBS",
       5,
       jan_utc + 28800},
      {"unit 100",
       {{wire::InstCode, std::string("MAY.MY")}, {wire::DateTime, jan}},
       "Maybank",
       50,
       jan_utc + 28800},
      {"not cached",
       {{wire::InstCode, std::string("ZZZ.SI")}, {wire::DateTime, jan}},
       "",
       5000,
       jan_utc + 28800},
      {"no dot",
       {{wire::InstCode, std::string("BHPAX")}, {wire::DateTime, jan}},
       "",
       5000,
       jan_utc + 28800},
      {"BK",
       {{wire::InstCode, std::string("PTT.BK")}, {wire::DateTime, jan}},
       "PTT",
       5000,
       jan_utc + 25200},
      {"AX 2023 April, last daylight second", at("BHP.AX", "20230401155959"), "BHP", 5000,
       utc(2023, 4, 1, 15, 59, 59) + 39600},
      {"AX 2023 April, standard", at("BHP.AX", "20230401160000"), "BHP", 5000,
       utc(2023, 4, 1, 16) + 36000},
      {"AX 2023 September, standard", at("BHP.AX", "20230930155959"), "BHP", 5000,
       utc(2023, 9, 30, 15, 59, 59) + 36000},
      {"AX 2023 October, daylight", at("BHP.AX", "20230930160000"), "BHP", 5000,
       utc(2023, 9, 30, 16) + 39600},
      {"AX 2023 before the last Sunday of October", at("BHP.AX", "20231010000000"), "BHP", 5000,
       utc(2023, 10, 10) + 39600},
      {"AX 2024 April, last daylight second", at("BHP.AX", "20240406155959"), "BHP", 5000,
       utc(2024, 4, 6, 15, 59, 59) + 39600},
      {"AX 2024 April, standard", at("BHP.AX", "20240406160000"), "BHP", 5000,
       utc(2024, 4, 6, 16) + 36000},
      {"AX 2024 October, standard", at("BHP.AX", "20241005155959"), "BHP", 5000,
       utc(2024, 10, 5, 15, 59, 59) + 36000},
      {"AX 2024 October, daylight", at("BHP.AX", "20241005160000"), "BHP", 5000,
       utc(2024, 10, 5, 16) + 39600},
  };
  // Both groups are opened for one market, yet the cases carry codes of several. Unit, name and
  // time offset must therefore come from the record's own code and not from the group's key.
  DirectDealMonitorGroup deals(qv::SI, instrument);
  BuyInMonitorGroup offers(qv::SI, instrument);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fields deal_fields = c.fields;
    // The volume is added after the code, so the unit is known when it is read: 5000 gives 5 at a
    // unit of 1000, 50 at 100, and stays 5000 at 1.
    deal_fields.push_back({wire::LastDoneVolume, 5000LL});
    const TimeSalesRecord deal = deals.parse_record(wire_record(deal_fields));
    EXPECT_EQ(deal.name, c.name);
    EXPECT_DOUBLE_EQ(deal.volume, c.volume);
    EXPECT_EQ(deal.time, c.time);
    // No case carries a trade type, and -1 is what a fresh deal then holds. It keeps a missing
    // type apart from a type of 0.
    EXPECT_EQ(deal.type, -1);

    // The same case again for the offer parser, which has to agree with the deal parser on name,
    // unit and time.
    Fields offer_fields = c.fields;
    offer_fields.push_back({wire::AutoVolumnOffer, 5000LL});
    const BuyInOfferRecord offer = offers.parse_record(wire_record(offer_fields));
    EXPECT_EQ(offer.name, c.name);
    EXPECT_DOUBLE_EQ(offer.auto_volume_offer, c.volume);
    EXPECT_EQ(offer.time, c.time);
  }
  // An offer of 250 at a unit of 100.
  EXPECT_DOUBLE_EQ(offers
                       .parse_record(wire_record({{wire::AutoVolumnOffer, 250LL},
                                                  {wire::InstCode, std::string("MAY.MY")}}))
                       .auto_volume_offer,
                   2.5);
  // A deal's time read before its code has no market yet: +8 h. An offer's
  // code is taken first, wherever it comes.
  const Fields time_first = {{wire::DateTime, jan}, {wire::InstCode, std::string("PTT.BK")}};
  // The same two fields give times an hour apart: the deal is shifted by 28800 because its market
  // is still unknown, the offer by 25200 because its .BK code was looked up beforehand.
  EXPECT_EQ(deals.parse_record(wire_record(time_first)).time, jan_utc + 28800);
  EXPECT_EQ(offers.parse_record(wire_record(time_first)).time, jan_utc + 25200);
}

// Unlike deals and offers, this stamp gets no market offset: 09:30 on the wire must come out as
// 09:30 read as UTC. A parser that went through the machine's local time would pass in one zone
// and fail in another.
TEST(ReferenceRecordTest, TheMarketTimeStampIsTheWrittenTimeWhateverTheMachinesZone) {
  MarketTimerMonitorGroup group;
  // These are POSIX zone strings, whose sign is reversed: "<+08>-8" lies 8 h ahead of UTC and
  // "<-05>5" lies 5 h behind it. Zones on both sides of UTC catch a shift in either direction.
  for (const char* zone_name : {"<+08>-8", "<-05>5", "UTC0"}) {
    SCOPED_TRACE(zone_name);
    ScopedTimeZone zone(zone_name);
    EXPECT_EQ(
        group.parse_record(wire_record({{wire::DateTime, std::string("20240102093000")}})).time,
        utc(2024, 1, 2, 9, 30));
    // A stamp that cannot be read stays the empty time, unshifted.
    for (const char* unreadable : {"19810101000000", "2024", "x"}) {
      // The first of these has all fourteen digits and still counts as unreadable, so length alone
      // does not decide. The result has to be exactly 0 in each of the zones.
      EXPECT_EQ(group.parse_record(wire_record({{wire::DateTime, std::string(unreadable)}})).time,
                0)
          << unreadable;
    }
  }
}

// ---------------------------------------------------------------------------
// Groups fed directly

TEST(DirectDealGroupTest, AnUpdateIsMergedOverTheStoredDealOfTheSameCodeAndId) {
  // The store matches deals on code and id together. The test needs two deals that share the id to
  // show that neither half is enough alone.
  DirectDealMonitorGroup group(qv::SI, instrument);
  Recorder<DirectDealMonitor> monitor;
  start_with(group, monitor, qv::SI);
  const Fields a = {{wire::ObjectID, 5LL},           {wire::InstCode, std::string("D05.SI")},
                    {wire::TimeSalesType, 2LL},      {wire::TradePrice, 30.5},
                    {wire::LastDoneVolume, 20000LL}, {wire::ObjectDesc, std::string("cross")}};
  // The copy is changed by position, so the code has to stay the second field of the list above.
  Fields b = a;
  b[1].second = std::string("ZZZ.SI");  // the same id under another code
  group.on_query_result(message({wire_record(a), wire_record(b)}));
  // Two records in one message make one call that holds them both.
  ASSERT_EQ(monitor.kinds(), (std::vector<int>{3}));
  ASSERT_EQ(monitor.calls[0].records.size(), 2u);

  // The update carries code, id and price and leaves out type, volume and description, which must
  // survive from the stored deal.
  group.on_query_result(message({wire_record(
      {{wire::InstCode, std::string("D05.SI")}, {wire::ObjectID, 5LL}, {wire::TradePrice, 31.0}},
      1)}));
  ASSERT_EQ(monitor.kinds(), (std::vector<int>{3, 3}));  // the whole store after a matched update
  const auto& store = group.store().records();
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[0].code, "D05.SI");
  EXPECT_DOUBLE_EQ(store[0].price, 31.0);
  EXPECT_EQ(store[0].type, 2);  // kept, not reset
  // The raw 20000 was divided by the unit of 1000 when the deal was first read. The merge must not
  // divide the stored 20 a second time.
  EXPECT_DOUBLE_EQ(store[0].volume, 20);
  // A volume read before the update's own code is divided by the stored deal's unit.
  group.on_query_result(message({wire_record({{wire::LastDoneVolume, 30000LL},
                                              {wire::ObjectID, 5LL},
                                              {wire::InstCode, std::string("D05.SI")}},
                                             1)}));
  // 30000 divided by 1000. The volume is the first field of that update, so its unit can only come
  // from the stored deal that it is merged over.
  EXPECT_DOUBLE_EQ(group.store().records()[0].volume, 30);
  EXPECT_DOUBLE_EQ(group.store().records()[0].price, 31.0);
  ASSERT_EQ(monitor.calls.size(), 3u);
  EXPECT_EQ(store[0].name, "DBS");
  EXPECT_EQ(store[0].description, "cross");
  // The deal with the same id but the other code keeps its own price through both updates.
  EXPECT_EQ(store[1].code, "ZZZ.SI");
  EXPECT_DOUBLE_EQ(store[1].price, 30.5);

  // An update or delete naming only the id matches nothing.
  group.on_query_result(message({wire_record({{wire::ObjectID, 5LL}, {wire::TradePrice, 1.0}}, 1),
                                 wire_record({{wire::ObjectID, 5LL}}, 2)}));
  // With no code the identity does not match, so neither the price nor the store changes, and a
  // message without any effect makes no call.
  EXPECT_EQ(monitor.calls.size(), 3u);
  group.on_query_result(
      message({wire_record({{wire::ObjectID, 5LL}, {wire::InstCode, std::string("ZZZ.SI")}}, 2)}));
  // Once the delete names code and id it matches, and as with an update the monitor is given the
  // whole remaining store rather than the deleted record.
  EXPECT_EQ(monitor.kinds(), (std::vector<int>{3, 3, 3, 3}));
  ASSERT_EQ(group.store().records().size(), 1u);
  EXPECT_EQ(group.store().records()[0].code, "D05.SI");
}

// Offers are matched by code alone, so two equal offers in one snapshot are twins to the store.
// Updates and deletes then work on the first twin, and the different done volumes tell which one
// was hit.
TEST(BuyInGroupTest, APartialUpdateChangesOnlyItsFieldsAndADeleteRemovesTheFirstOffer) {
  BuyInMonitorGroup group(qv::MY, instrument);
  Recorder<BuyInMonitor> monitor;
  start_with(group, monitor, qv::MY);
  const Fields offer = {{wire::InstCode, std::string("MAY.MY")}, {wire::TradePrice, 8.5},
                        {wire::AutoVolumnOffer, 1000LL},         {wire::AutoVolumnDone, 100LL},
                        {wire::ManualVolumnOffer, 500LL},        {wire::ManualVolumnDone, 50LL}};
  group.on_query_result(message({wire_record(offer), wire_record(offer)}));  // duplicates kept
  group.on_query_result(message(
      {wire_record({{wire::InstCode, std::string("MAY.MY")}, {wire::AutoVolumnDone, 300LL}}, 1)}));
  // One call for the snapshot and one for the update, both with the complete store.
  EXPECT_EQ(monitor.kinds(), (std::vector<int>{3, 3}));
  const BuyInOfferRecord& first = group.store().records()[0];
  // Raw volumes are divided by the unit of 100: the new done volume 300 becomes 3, while the
  // offers of 1000 and 500 stay at the 10 and 5 they were read as.
  EXPECT_DOUBLE_EQ(first.auto_volume_done, 3);
  EXPECT_DOUBLE_EQ(first.auto_volume_offer, 10);
  EXPECT_DOUBLE_EQ(first.manual_volume_offer, 5);
  EXPECT_DOUBLE_EQ(first.price, 8.5);
  EXPECT_EQ(first.name, "Maybank");
  // The second twin still has its first done volume, 100 divided by 100.
  EXPECT_DOUBLE_EQ(group.store().records()[1].auto_volume_done, 1);

  group.on_query_result(message({wire_record({{wire::InstCode, std::string("MAY.MY")}}, 2)}));
  ASSERT_EQ(group.store().records().size(), 1u);
  EXPECT_DOUBLE_EQ(group.store().records()[0].auto_volume_done, 1);  // the second one stays
  // An insert and a matched update in one message: only the whole store.
  group.on_query_result(
      message({wire_record({{wire::InstCode, std::string("D05.SI")}}), wire_record(offer, 1)}));
  // The mixed message adds one call of kind 3 and no separate kind 0 for the insert. The complete
  // set already holds the new offer, so telling it twice would show it twice.
  EXPECT_EQ(monitor.kinds(), (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(monitor.calls.back().records.size(), 2u);
}

// Announcements tell each matched update or delete by itself, where deals and offers send the
// whole store again. The twins with id 7 show which stored record is touched.
TEST(AnnouncementGroupTest, UpdatesMergeAtOnceAndADeleteRemovesTheFirstOfTwins) {
  AnnouncementMonitorGroup group;
  Recorder<AnnouncementMonitor> monitor;
  start_with(group, monitor);
  const Fields one = {{wire::ObjectID, 7LL},
                      {wire::Headline, std::string("Holiday")},
                      {wire::Body, std::string("Closed")},
                      {wire::Privilege, 3LL}};
  group.on_query_result(message({wire_record(one), wire_record(one)}));
  group.on_query_result(message(
      {wire_record({{wire::ObjectID, 7LL}, {wire::Headline, std::string("Holiday moved")}}, 1),
       wire_record({{wire::ObjectID, 8LL}}, 1)}));  // not stored
  // The update for id 8 finds nothing stored, so it makes no call and adds no record.
  ASSERT_EQ(monitor.kinds(), (std::vector<int>{3, 1}));
  // The monitor is told the merged record, not the bare update: the headline is new, while body
  // and privilege come from the store.
  const AnnouncementRecord& told = monitor.calls[1].records.at(0);
  EXPECT_EQ(told.headline, "Holiday moved");
  EXPECT_EQ(told.body, "Closed");
  EXPECT_EQ(told.privilege, 3);
  EXPECT_EQ(group.store().records()[0].headline, "Holiday moved");
  EXPECT_EQ(group.store().records()[1].headline, "Holiday");  // only the first twin

  group.on_query_result(message({wire_record({{wire::ObjectID, 7LL}}, 2)}));
  ASSERT_EQ(monitor.kinds(), (std::vector<int>{3, 1, 2}));
  // For a delete the monitor can rely on the id but not on the text, as the record it gets is the
  // one from the wire with its other fields left empty.
  EXPECT_EQ(monitor.calls[2].records.at(0).id, 7);
  EXPECT_EQ(monitor.calls[2].records.at(0).headline, "");  // the delete record itself
  ASSERT_EQ(group.store().records().size(), 1u);
  EXPECT_EQ(group.store().records()[0].headline, "Holiday");
}

// These three groups have no identity, so nothing is ever matched or merged in the store. What a
// message brings, apart from its deletes, becomes the whole store.
TEST(ReplacingGroupsTest, EachMessageReplacesTheStoreAndUpdatesAreToldAtOnce) {
  // The market time stamp: the first message's update is told at once, and
  // the flush then ends the first snapshot with an empty complete set.
  MarketTimerMonitorGroup timer;
  // Here the very first message is an update, which tests the case where no insert is left over to
  // form the first complete set.
  Recorder<MarketTimerMonitor> clock;
  start_with(timer, clock);
  const Fields stamp = {{wire::DateTime, std::string("20240102093000")}};
  timer.on_query_result(message({wire_record(stamp, 1)}));
  EXPECT_EQ(clock.kinds(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(clock.calls[1].records.empty());
  // Both stamps arrive in one kind 0 call: equal records are not folded together, because no two
  // of them count as the same.
  timer.on_query_result(message({wire_record(stamp), wire_record(stamp)}));
  timer.on_query_result(message({wire_record(stamp, 2)}));  // deletes tell nobody
  EXPECT_EQ(clock.kinds(), (std::vector<int>{1, 3, 0}));
  EXPECT_EQ(clock.calls[2].records.size(), 2u);
  EXPECT_TRUE(timer.store().records().empty());  // the delete's message held no stamp

  // Rates: updates are appended (twins too) and told at once, deletes ignored.
  CurrencyMonitorGroup rates;
  Recorder<CurrencyMonitor> manager;
  start_with(rates, manager);
  // The value is taken as a variant so that a rate can be sent as text, as an integer or as a
  // floating number. The parser has to accept all these forms.
  auto rate = [](const char* code, qv::FieldValue value, const char* tag, int action = 0) {
    return wire_record({{wire::Identity, std::string(code)},
                        {wire::ExchangeRate, std::move(value)},
                        {wire::TagList, std::string(tag)}},
                       action);
  };
  rates.on_query_result(message(
      {rate("USD", std::string("1.25"), "1"), rate("EUR", 2LL, "01"), rate("JPY", 0.009, "true")}));
  ASSERT_EQ(manager.kinds(), (std::vector<int>{3}));
  const auto& first = manager.calls[0].records;
  ASSERT_EQ(first.size(), 3u);
  // Text "1.25" and integer 2 both become numbers. The tag must be exactly "1" to enable a rate:
  // "01" and "true" leave it disabled.
  EXPECT_DOUBLE_EQ(first[0].rate, 1.25);
  EXPECT_TRUE(first[0].enabled);
  EXPECT_DOUBLE_EQ(first[1].rate, 2.0);
  EXPECT_FALSE(first[1].enabled);
  EXPECT_FALSE(first[2].enabled);
  rates.on_query_result(message({rate("USD", 1.3, "1", 1), rate("USD", 1.31, "1", 1),
                                 rate("EUR", 2.1, "1", 2), rate("HKD", 0.17, "1")}));
  // The two updates are told one by one as they are read, then the remaining insert follows at the
  // end of the message. The delete of EUR makes no call.
  EXPECT_EQ(manager.kinds(), (std::vector<int>{3, 1, 1, 0}));
  EXPECT_DOUBLE_EQ(manager.calls[2].records.at(0).rate, 1.31);
  // The three are both USD updates and HKD. The delete is not stored, and JPY from the first
  // answer is gone though no record deleted it.
  EXPECT_EQ(rates.store().records().size(), 3u);  // the second answer replaced every rate

  // Summaries: a record with some totals keeps the market's other values.
  MarketSummaryMonitorGroup summary(qv::SI);
  Recorder<MarketSummaryMonitor> bar;
  start_with(summary, bar, qv::SI);
  // The first record carries all five totals, which gives the group a full set of running values
  // for the partial records that follow.
  summary.on_query_result(message({wire_record({{wire::TotalGainers, 120LL},
                                                {wire::TotalLosers, 80LL},
                                                {wire::TotalUnchanges, 300LL},
                                                {wire::TotalMarketVolume, 5000000LL},
                                                {wire::TotalMarketValue, 900000LL}})}));
  summary.on_query_result(message({wire_record({{wire::TotalGainers, 121LL}}, 1),
                                   wire_record({{wire::TotalLosers, 79LL}}, 1),
                                   wire_record({{wire::TotalLosers, 1LL}}, 2)}));
  // Two updates in one message make two calls, and the delete makes none.
  ASSERT_EQ(bar.kinds(), (std::vector<int>{3, 1, 1}));
  const MarketSummaryRecord& told = bar.calls[1].records.at(0);
  EXPECT_EQ(told.gainers, 121);
  // Still 80 here although the same message later sets 79, because the call holds the summary as
  // it stood after the first of the two updates.
  EXPECT_EQ(told.losers, 80);
  EXPECT_EQ(told.unchanged, 300);
  EXPECT_EQ(told.volume, 5000000);
  EXPECT_DOUBLE_EQ(told.value, 900000);
  // The second update sees the running values left by the first. The 1 in the delete record is not
  // told to the monitor.
  EXPECT_EQ(bar.calls[2].records.at(0).losers, 79);
  EXPECT_EQ(summary.store().records().size(), 2u);  // the delete added nothing
}

// ---------------------------------------------------------------------------
// Against the stand-in

peers::DataRow deal(long long id, const char* code, double price) {
  // A full deal row as the server stores it. The id is the key of its domain, so putting in the
  // same id again changes the row instead of adding one.
  return {{wire::ObjectID, id},
          {wire::InstCode, std::string(code)},
          {wire::TimeSalesType, 1LL},
          {wire::TradePrice, price},
          {wire::LastDoneVolume, 100LL},
          {wire::DateTime, std::string("20240102093000")},
          {wire::ObjectDesc, std::string("deal")}};
}

// Offers are keyed by code on the server too, which makes a second row for the same code an
// update.
peers::DataRow offer(const char* code, double price) {
  return {{wire::InstCode, std::string(code)}, {wire::TradePrice, price},
          {wire::AutoVolumnOffer, 100LL},      {wire::AutoVolumnDone, 0LL},
          {wire::ManualVolumnOffer, 0LL},      {wire::ManualVolumnDone, 0LL}};
}

// Field 9 holds the market and is the key of the domain: 0 is the row that the tests read through
// qv::SI, 1 is another market's.
peers::DataRow summary(long long market, long long gainers) {
  return {{9, market},
          {wire::TotalGainers, gainers},
          {wire::TotalLosers, 20LL},
          {wire::TotalUnchanges, 30LL},
          {wire::TotalMarketVolume, 40LL},
          {wire::TotalMarketValue, 50LL}};
}

// The user is the key of the one the announcement is meant for, with 0 for everyone. The headline
// is made from the id, so rows can be told apart.
peers::DataRow announcement(long long id, long long user) {
  return {{wire::ObjectID, id},
          {wire::UserID, user},
          {wire::Headline, "News " + std::to_string(id)},
          {wire::Body, std::string("body")},
          {wire::Privilege, 0LL},
          {wire::Content, std::string()}};
}

// The tag "1" makes the parsed rate an enabled one.
peers::DataRow rate(const char* code, double value) {
  return {{wire::Identity, std::string(code)},
          {wire::Name, std::string(code)},
          {wire::ExchangeRate, value},
          {wire::TagList, std::string("1")}};
}

// Keeps the order of the records, so comparing the result also checks where a record stands in the
// set. It works for any record type with a code.
template <class Record>
std::vector<std::string> codes(const std::deque<Record>& records) {
  std::vector<std::string> result;
  for (const auto& r : records) result.push_back(r.code);
  return result;
}

// Runs the groups behind the mediator against a live test server, with the reference domains set
// up and the connection open before a test body starts.
class ReferenceServerTest : public testing::MediatorTest {
 protected:
  // Each domain is defined with its key field, which decides whether a later row replaces an
  // existing one or is added. This is done before going live, and after the base set-up because
  // the lines use its server.
  void SetUp() override {
    MediatorTest::SetUp();
    server_->define_domain(domain::MarketSummary, 9);
    server_->define_domain(domain::DirectDeals, wire::ObjectID);
    server_->define_domain(domain::BuyInMarket, wire::InstCode);
    server_->define_domain(domain::ExchangeRate, wire::Identity);
    server_->define_domain(domain::MarketTimeStamp, wire::DateTime);
    server_->define_domain(domain::Announcement, wire::ObjectID);
    go_live({});
  }

  // Subscribes through `subscribe`, serves the monitor at the tick and waits
  // for its first call.
  template <class M, class Subscribe>
  void subscribe_and_wait(Recorder<M>& monitor, Subscribe subscribe) {
    // A failed ASSERT leaves this helper but not the calling test. The callers therefore assert on
    // the recorded kinds right after it, which stops them before they read a call that is not
    // there.
    ASSERT_TRUE(subscribe(monitor));
    // Subscribing only registers the monitor. The tick is what makes the engine take it up and
    // start the group's query.
    mediator_.on_timer();
    ASSERT_TRUE(run_until([&] { return !monitor.calls.empty(); }));
  }

  // The count is the total since the monitor was made, not the number of new calls, and more calls
  // than asked for also satisfy it. Tests that need an exact number check it afterwards.
  template <class M>
  bool wait_calls(const Recorder<M>& monitor, std::size_t count) {
    return run_until([&] { return monitor.calls.size() >= count; });
  }
};

// Follows one market's deals through snapshot, insert, update and delete, then adds a second
// monitor that must be served from the store without a new query.
TEST_F(ReferenceServerTest, DirectDealsOfOneMarketThenPushesAndALateMonitor) {
  server_->upsert_record(domain::DirectDeals, deal(1, "AAA.SI", 1.0));
  server_->upsert_record(domain::DirectDeals, deal(2, "BBB.MY", 2.0));
  Recorder<DirectDealMonitor> first;
  subscribe_and_wait(first, [&](auto& m) { return mediator_.subscribe_direct_deal(qv::SI, m); });
  ASSERT_EQ(first.kinds(), (std::vector<int>{3}));
  // The .MY row already on the server must be kept out of the snapshot as well as out of the later
  // pushes.
  EXPECT_EQ(codes(first.calls[0].records), (std::vector<std::string>{"AAA.SI"}));

  server_->upsert_record(domain::DirectDeals,
                         deal(3, "CCC.MY", 3.0));  // another market's: not heard
  // Sent after the foreign deal on purpose: if that one were delivered too, it would show up in
  // the second call, before or beside this one.
  server_->upsert_record(domain::DirectDeals, deal(4, "DDD.SI", 4.0));
  ASSERT_TRUE(wait_calls(first, 2));
  EXPECT_EQ(first.calls[1].kind, 0);
  EXPECT_EQ(codes(first.calls[1].records), (std::vector<std::string>{"DDD.SI"}));

  // The id exists already, so the server pushes an update. The monitor gets both stored deals
  // again, with the changed one still in first place.
  server_->upsert_record(domain::DirectDeals, deal(1, "AAA.SI", 1.5));
  ASSERT_TRUE(wait_calls(first, 3));
  EXPECT_EQ(first.calls[2].kind, 3);
  ASSERT_EQ(first.calls[2].records.size(), 2u);
  EXPECT_DOUBLE_EQ(first.calls[2].records[0].price, 1.5);

  ASSERT_TRUE(server_->remove_record(domain::DirectDeals, 4LL));
  ASSERT_TRUE(wait_calls(first, 4));
  EXPECT_EQ(first.calls[3].kind, 3);
  EXPECT_EQ(codes(first.calls[3].records), (std::vector<std::string>{"AAA.SI"}));

  Recorder<DirectDealMonitor> late;
  ASSERT_TRUE(mediator_.subscribe_direct_deal(qv::SI, late));
  // Nothing is delivered inside the subscribe call itself, so a monitor need not be ready for data
  // until the next tick.
  EXPECT_TRUE(late.calls.empty());
  mediator_.on_timer();
  // The check follows the tick directly, with no wait for the server, because the set comes from
  // the group's store.
  ASSERT_EQ(late.kinds(), (std::vector<int>{3}));
  EXPECT_EQ(codes(late.calls[0].records), (std::vector<std::string>{"AAA.SI"}));
  // The tick that serves the late monitor must not send the first one its data again.
  EXPECT_EQ(first.calls.size(), 4u);
  EXPECT_EQ(server_->subscription_count(domain::DirectDeals), 1u);  // one subscription for both
}

// The same course as for deals, but with the code as the only key and with two rows that match the
// market.
TEST_F(ReferenceServerTest, BuyingInOffersOfOneMarket) {
  server_->upsert_record(domain::BuyInMarket, offer("AAA.MY", 1.0));
  server_->upsert_record(domain::BuyInMarket, offer("BBB.MY", 2.0));
  server_->upsert_record(domain::BuyInMarket, offer("CCC.SI", 3.0));
  Recorder<BuyInMonitor> monitor;
  subscribe_and_wait(monitor, [&](auto& m) { return mediator_.subscribe_buy_in(qv::MY, m); });
  ASSERT_EQ(monitor.kinds(), (std::vector<int>{3}));
  EXPECT_EQ(codes(monitor.calls[0].records), (std::vector<std::string>{"AAA.MY", "BBB.MY"}));

  // The foreign offer goes first, so the arrival of DDD.MY alone shows that it was filtered out.
  server_->upsert_record(domain::BuyInMarket, offer("DDD.SI", 4.0));
  server_->upsert_record(domain::BuyInMarket, offer("DDD.MY", 4.0));
  ASSERT_TRUE(wait_calls(monitor, 2));
  EXPECT_EQ(monitor.calls[1].kind, 0);
  EXPECT_EQ(codes(monitor.calls[1].records), (std::vector<std::string>{"DDD.MY"}));

  server_->upsert_record(domain::BuyInMarket, offer("BBB.MY", 2.5));
  ASSERT_TRUE(wait_calls(monitor, 3));
  EXPECT_EQ(monitor.calls[2].kind, 3);
  ASSERT_EQ(monitor.calls[2].records.size(), 3u);
  // The update changes the offer where it stands: BBB.MY is still the second of the three.
  EXPECT_DOUBLE_EQ(monitor.calls[2].records[1].price, 2.5);
}

TEST_F(ReferenceServerTest, TheSummaryOfOneMarketReplacesItsStoreWithEveryMessage) {
  server_->upsert_record(domain::MarketSummary, summary(0, 10));
  server_->upsert_record(domain::MarketSummary, summary(1, 99));
  Recorder<MarketSummaryMonitor> bar;
  subscribe_and_wait(bar, [&](auto& m) { return mediator_.subscribe_market_summary(qv::SI, m); });
  ASSERT_EQ(bar.kinds(), (std::vector<int>{3}));
  ASSERT_EQ(bar.calls[0].records.size(), 1u);
  // The row for market 0 has 10 gainers and the other has 99, so a wrong market filter would be
  // seen in the number itself.
  EXPECT_EQ(bar.calls[0].records[0].gainers, 10);
  EXPECT_EQ(bar.calls[0].records[0].unchanged, 30);

  server_->upsert_record(domain::MarketSummary, summary(1, 98));  // Malaysia's: not heard
  server_->upsert_record(domain::MarketSummary, summary(0, 11));
  ASSERT_TRUE(wait_calls(bar, 2));
  // The changed row comes as an update and is told at once as kind 1, with no complete set after
  // it since the first snapshot is already done.
  EXPECT_EQ(bar.calls[1].kind, 1);
  EXPECT_EQ(bar.calls[1].records.at(0).gainers, 11);
  const auto* group = mediator_.reference_engines().market_summary.find_group(qv::SI);
  ASSERT_NE(group, nullptr);
  // The second message took the place of the first, where appending would have left two records.
  EXPECT_EQ(group->store().records().size(), 1u);
  // The wait above accepts two or more calls, so this makes sure that the other market's change
  // did not add one.
  EXPECT_EQ(bar.calls.size(), 2u);
}

// Checks the filter on both sides of a login: by the rows that arrive and by the query the group
// holds.
TEST_F(ReferenceServerTest, AnnouncementsForTheUserAndEveryoneFollowANewLogin) {
  LoginProfile& profile = LoginProfile::instance();
  // The profile is shared by the whole process, so the old key is kept to be put back at the end
  // for other tests.
  const int saved_key = profile.user_key;
  // Set before subscribing, because the key is read when the query is built and a later change
  // would not reach a running subscription.
  profile.user_key = 42;
  // One row for this user, one for everyone and two for other users. Only ids 1 and 2 may pass the
  // filter.
  for (const auto& [id, user] : {std::pair{1LL, 42LL}, {2LL, 0LL}, {3LL, 43LL}, {4LL, 7LL}}) {
    server_->upsert_record(domain::Announcement, announcement(id, user));
  }
  Recorder<AnnouncementMonitor> manager;
  subscribe_and_wait(manager, [&](auto& m) { return mediator_.subscribe_announcement(m); });
  auto ids = [&](std::size_t call) {
    std::vector<std::int64_t> result;
    for (const auto& r : manager.calls.at(call).records) result.push_back(r.id);
    return result;
  };
  ASSERT_EQ(manager.kinds(), (std::vector<int>{3}));
  EXPECT_EQ(ids(0), (std::vector<std::int64_t>{1, 2}));
  // The user's own key is compared first, then everyone's.
  const auto query_for = [](std::int64_t user) {
    // Built separately from the group so that the two can be compared. The list of fields, the
    // domain and the order of the two conditions are all written as the group is expected to write
    // them.
    qv::Query query(qv::ALL_MARKETS);
    query
        .subscribe({qv::FieldID(wire::ObjectID), qv::FieldID(wire::UserID),
                    qv::FieldID(wire::Headline), qv::FieldID(wire::Body),
                    qv::FieldID(wire::Privilege), qv::FieldID(wire::Content)})
        .domain(domain::Announcement)
        .where((qv::make_field_expr(wire::UserID) == qv::make_int64_expr(user)) ||
               (qv::make_field_expr(wire::UserID) == qv::make_int64_expr(0)));
    return query;
  };
  const auto* group = mediator_.reference_engines().announcement.find_group({});
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->current_query() == query_for(42));
  // Shows that the comparison takes the user's key into account. Without it, the check above would
  // mean little.
  EXPECT_FALSE(group->current_query() == query_for(43));

  // An announcement for everyone has to arrive as a push too, not just in the snapshot.
  server_->upsert_record(domain::Announcement, announcement(5, 0));
  ASSERT_TRUE(wait_calls(manager, 2));
  EXPECT_EQ(manager.calls[1].kind, 0);
  EXPECT_EQ(ids(1), (std::vector<std::int64_t>{5}));

  // Another user logs in: the restarted subscription is for that user.
  profile.user_key = 43;
  // The two status changes make the group start again, and only then is the new key read. The
  // subscription of the monitor itself stays in place.
  mediator_.on_connection_status(0);
  mediator_.on_connection_status(7);
  // The stand-in sends a snapshot two records a message: the first is the
  // complete set, the rest come as new records.
  ASSERT_TRUE(wait_calls(manager, 4));
  // For user 43 the matching rows are 2, 3 and 5. The first message brings 2 and 3 as the complete
  // set, which drops id 1 of the former user, and 5 follows alone.
  EXPECT_EQ(manager.calls[2].kind, 3);
  EXPECT_EQ(ids(2), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(manager.calls[3].kind, 0);
  EXPECT_EQ(ids(3), (std::vector<std::int64_t>{5}));
  // The pointer taken before the login is used again: the restart kept the group and gave it a new
  // query.
  EXPECT_TRUE(group->current_query() == query_for(43));
  profile.user_key = saved_key;
}

// The stamp is also the key of its domain, so a later time is a new row for the server and not a
// change of the old one.
TEST_F(ReferenceServerTest, TheMarketTimeStampArrivesAsOneRecordPerMessage) {
  server_->upsert_record(domain::MarketTimeStamp,
                         {{wire::DateTime, std::string("20240102093000")}});
  Recorder<MarketTimerMonitor> clock;
  subscribe_and_wait(clock, [&](auto& m) { return mediator_.subscribe_market_timer(m); });
  ASSERT_EQ(clock.kinds(), (std::vector<int>{3}));
  ASSERT_EQ(clock.calls[0].records.size(), 1u);
  EXPECT_EQ(clock.calls[0].records[0].time, utc(2024, 1, 2, 9, 30));

  server_->upsert_record(domain::MarketTimeStamp,
                         {{wire::DateTime, std::string("20240102093001")}});
  ASSERT_TRUE(wait_calls(clock, 2));
  // Being a new row, the second stamp comes as an insert (kind 0). A monitor of the clock has to
  // handle this as well as complete sets.
  EXPECT_EQ(clock.calls[1].kind, 0);
  EXPECT_EQ(clock.calls[1].records.at(0).time, utc(2024, 1, 2, 9, 30, 1));
  const auto* group = mediator_.reference_engines().market_time.find_group({});
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->store().records().size(), 1u);  // only the latest message's stamp

  Recorder<MarketTimerMonitor> late;
  ASSERT_TRUE(mediator_.subscribe_market_timer(late));
  mediator_.on_timer();
  ASSERT_EQ(late.kinds(), (std::vector<int>{3}));
  // A monitor that joins later gets the latest stamp from the store and not the ones before it.
  EXPECT_EQ(late.calls[0].records.at(0).time, utc(2024, 1, 2, 9, 30, 1));
}

// Rates come from a single select, so changes on the server stay unseen until the group starts
// again.
TEST_F(ReferenceServerTest, RatesAreReadOncePerStartAndStoppingSendsNothing) {
  server_->upsert_record(domain::ExchangeRate, rate("USD", 1.3));
  server_->upsert_record(domain::ExchangeRate, rate("EUR", 1.45));
  Recorder<CurrencyMonitor> manager;
  subscribe_and_wait(manager, [&](auto& m) { return mediator_.subscribe_currency(m); });
  ASSERT_EQ(manager.kinds(), (std::vector<int>{3}));
  EXPECT_EQ(manager.calls[0].records.size(), 2u);
  EXPECT_EQ(server_->subscription_count(domain::ExchangeRate), 0u);  // a select, not a subscription

  // One rate is changed and one removed while the group is idle. Neither is pushed, which the next
  // recorded call confirms by being the complete set of the restart.
  server_->upsert_record(domain::ExchangeRate, rate("USD", 1.35));
  ASSERT_TRUE(server_->remove_record(domain::ExchangeRate, std::string("EUR")));
  mediator_.on_connection_status(0);
  mediator_.on_connection_status(7);
  ASSERT_TRUE(wait_calls(manager, 2));
  EXPECT_EQ(manager.calls[1].kind, 3);
  // EUR disappears because the new answer replaces the store. No delete record is needed for it,
  // and none would have had an effect.
  ASSERT_EQ(manager.calls[1].records.size(), 1u);
  EXPECT_DOUBLE_EQ(manager.calls[1].records[0].rate, 1.35);
  const auto* group = mediator_.reference_engines().currency.find_group({});
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->store().records().size(), 1u);

  // Leaving sends no unsubscribe: the next frame the server sees is ours.
  const std::size_t frames = server_->frames_received();
  mediator_.unsubscribe_currency(manager);
  // The select gives the server something to answer, which shows that everything sent earlier has
  // arrived. Had leaving sent a frame, the count below would be two higher and not one.
  EXPECT_FALSE(QueryPump::instance().pump_sync_run(testing::select_quotes())->empty());
  EXPECT_EQ(server_->frames_received(), frames + 1);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace data_module
