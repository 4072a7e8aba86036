/*
 * Feeds hand-built wire records to the parsers and checks the resulting values, then does the same
 * for the template text and the account rows. Two helpers stand in for the server's message and
 * the instrument cache, so no connection or store is involved. Updates are played by passing an
 * earlier result back in as the starting record. Many cases sit on edges: absent or repeated
 * fields, a lot unit of 0, numbers out of range and text that only looks right.
 */
#include "qv_orbisk/datacache/cache_records.h"

#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <limits>
#include <utility>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/datacache/field_template.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {
namespace {

using testing::utc;

// Keeps the fields in the order listed, which matters because the parsers read them in that order.
// Callers write std::string, LL or a decimal point on purpose: the stored type shows in the text
// form, so 1LL and 1.0 can give different results.
WireRecord wire_record(std::initializer_list<std::pair<int, qv::FieldValue>> fields, int kind = 0) {
  WireRecord record;
  record.kind = kind;
  for (const auto& [id, value] : fields) record.fields.emplace_back(qv::FieldID{id}, value);
  return record;
}

// Covers the three situations a parser meets: a unit that divides, a unit of 1 and an instrument
// that is not cached, which reports 0.
InstrumentBrief instrument(const std::string& code) {
  if (code == "D05.SI") return {"DBS", 1000};
  if (code == "BHP.AX") return {"BHP", 1};
  return {"", 0};  // uncached
}

TEST(CacheRecordTest, BuyInOffersTakeNameAndLotUnitOfTheirInstrument) {
  // The code stands first, so the name and the unit of 1000 are known before the volumes are read.
  const BuyInOfferRecord offer =
      parse_record(wire_record({{wire::InstCode, std::string("D05.SI")},
                                {wire::TradePrice, 31.5},
                                {wire::AutoVolumnOffer, 5000LL},
                                {wire::AutoVolumnDone, 2500LL},
                                {wire::ManualVolumnOffer, 1000LL},
                                {wire::ManualVolumnDone, 0LL},
                                {wire::DateTime, std::string("20200603093000")}}),
                   {}, instrument);
  EXPECT_EQ(offer.code, "D05.SI");
  EXPECT_EQ(offer.name, "DBS");
  EXPECT_DOUBLE_EQ(offer.price, 31.5);
  EXPECT_DOUBLE_EQ(offer.auto_volume_offer, 5);
  // 2500 / 1000: part of a lot is kept, not rounded.
  EXPECT_DOUBLE_EQ(offer.auto_volume_done, 2.5);
  EXPECT_DOUBLE_EQ(offer.manual_volume_offer, 1);
  // 28800 seconds are the 8 hours by which Singapore is ahead of UTC.
  EXPECT_EQ(offer.time, utc(2020, 6, 3, 9, 30) + 28800);  // UTC text, in the market's time
  EXPECT_TRUE(buy_in_offer_has_code(offer, "D05.SI"));
  EXPECT_FALSE(buy_in_offer_has_code(offer, "d05.si"));

  // An update without the code keeps the stored one's unit; an uncached
  // instrument (unit 0) leaves the quantity undivided instead of infinite.
  const BuyInOfferRecord update =
      parse_record(wire_record({{wire::AutoVolumnOffer, 7000LL}}, 1), offer, instrument);
  // 7000 / 1000, with the unit looked up from the code in the stored offer. The reader of the code
  // does not run here, so the name stays too.
  EXPECT_DOUBLE_EQ(update.auto_volume_offer, 7);
  EXPECT_EQ(update.name, "DBS");
  const BuyInOfferRecord unknown = parse_record(
      wire_record({{wire::InstCode, std::string("X.SI")}, {wire::AutoVolumnOffer, 300LL}}), {},
      instrument);
  EXPECT_DOUBLE_EQ(unknown.auto_volume_offer, 300);
}

TEST(CacheRecordTest, CurrencyIsEnabledOnlyByExactlyOne) {
  // The reader compares the whole text with "1", so a leading zero or blank is enough to leave the
  // currency disabled.
  const std::pair<qv::FieldValue, bool> cases[] = {{std::string("1"), true},
                                                   {std::string("01"), false},
                                                   {std::string("true"), false},
                                                   {std::string(" 1"), false},
                                                   {1LL, true},
                                                   {1.0, false}};  // a double reads "1.000"
  for (const auto& [tag, enabled] : cases) {
    const CurrencyRecord r = parse_record(wire_record({{wire::Identity, std::string("USD")},
                                                       {wire::Name, std::string("US Dollar")},
                                                       {wire::ExchangeRate, 1.3421},
                                                       {wire::TagList, tag}}),
                                          CurrencyRecord{});
    // The tag is printed on failure because the loop gives no other hint of which case broke.
    EXPECT_EQ(r.enabled, enabled) << qv::field_value_to_string(tag);
    EXPECT_EQ(r.code, "USD");
    EXPECT_DOUBLE_EQ(r.rate, 1.3421);
  }
}

TEST(CacheRecordTest, MarketSummaryMergesPartialMessages) {
  MarketSummaryRecord merged;
  merge_record(wire_record({{wire::TotalGainers, 120LL},
                            {wire::TotalLosers, 80LL},
                            {wire::TotalUnchanges, 300LL},
                            {wire::TotalMarketVolume, 1234567890123LL},
                            {wire::TotalMarketValue, 9.5e9}}),
               merged);
  // Only one count is sent; the four other values checked below have to come from the first
  // message.
  merge_record(wire_record({{wire::TotalGainers, 121LL}}), merged);
  EXPECT_EQ(merged.gainers, 121);
  EXPECT_EQ(merged.losers, 80);
  EXPECT_EQ(merged.unchanged, 300);
  // Does not fit in 32 bits, so it also shows that the volume is not narrowed on the way.
  EXPECT_EQ(merged.volume, 1234567890123LL);
  EXPECT_DOUBLE_EQ(merged.value, 9.5e9);

  // A value out of range leaves the merged record as it was.
  EXPECT_THROW(
      merge_record(wire_record({{wire::TotalLosers, 1LL}, {wire::TotalUnchanges, 1e12}}), merged),
      boost::numeric::positive_overflow);
  // The losers field came first and was read as 1 before the next one threw. Still finding 80
  // shows that nothing is written until the whole message has been read.
  EXPECT_EQ(merged.losers, 80);
}

TEST(CacheRecordTest, ReferenceRecordsFromWireFields) {
  const AnnouncementRecord a = parse_record(wire_record({{wire::ObjectID, 77LL},
                                                         {wire::Headline, std::string("Closed")},
                                                         {wire::Body, std::string("Holiday")},
                                                         {wire::Privilege, 3LL},
                                                         {wire::Headline, std::string("Open")}}),
                                            AnnouncementRecord(0, 0));
  EXPECT_EQ(a.id, 77);
  EXPECT_EQ(a.headline, "Open");  // a repeated field: the last value
  EXPECT_EQ(a.body, "Holiday");
  EXPECT_EQ(a.privilege, 3);
  // The other record shares only the id 77; its privilege is 9 and its texts are empty.
  EXPECT_TRUE(same_announcement_record(a, AnnouncementRecord(77, 9)));

  const BrokerSettingRecord b = parse_record(wire_record({{wire::Id, 5LL},
                                                          {wire::BrokerName, std::string("Lion")},
                                                          {wire::CommissionRate, 0.28},
                                                          {wire::MinCommission, 25.0},
                                                          {wire::Country, std::string("SG")},
                                                          {wire::DefaultBroker, 1LL}}),
                                             BrokerSettingRecord{});
  EXPECT_EQ(b.id, 5);
  EXPECT_EQ(b.name, "Lion");
  EXPECT_DOUBLE_EQ(b.commission_rate, 0.28);
  EXPECT_DOUBLE_EQ(b.min_commission, 25.0);
  // Not in the message, so the starting record's 0 remains.
  EXPECT_DOUBLE_EQ(b.stamp_duty, 0);
  EXPECT_EQ(b.default_broker, 1);

  const InstrumentGroupRecord g =
      parse_record(wire_record({{wire::UserID, 9LL},
                                {wire::ObjectID, 12LL},
                                {wire::Name, std::string("Banks")},
                                {wire::Content, std::string("<D05.SI>{Mjk=}<O39.SI><U11.SI>")},
                                {wire::Sequence, 2LL}}),
                   InstrumentGroupRecord{});
  EXPECT_EQ(g.id, 12);
  EXPECT_EQ(g.user_id, 9);
  // The items keep the order of the text, whether or not a value follows them.
  EXPECT_EQ(g.items, (FieldTemplateItems{"D05.SI", "O39.SI", "U11.SI"}));
  // Only D05.SI has braces, and their base64 text Mjk= decodes to 29. The other two codes get no
  // entry at all, not an empty one.
  EXPECT_EQ(g.item_values, (FieldTemplateValues{{"D05.SI", "29"}}));
  EXPECT_EQ(g.sequence, 2);

  const SharedInfoRecord s = parse_record(
      wire_record(
          {{wire::ShareID, 1LL}, {wire::MasterID, 42LL}, {wire::MasterName, std::string("Ann")}}),
      SharedInfoRecord{});
  EXPECT_EQ(s.master_id, 42);
  EXPECT_EQ(s.master_name, "Ann");
}

TEST(CacheRecordTest, FieldsNoReaderTakesAreIgnoredWhateverTheirId) {
  // Around the ends of the readers' id index and far outside it.
  for (const int id : {-1, 0, 1, 255, 256, 1000, std::numeric_limits<int>::max(),
                       std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(id);
    // The unknown field stands between two known ones, so the test shows both that it is skipped
    // and that reading goes on after it.
    const BrokerSettingRecord broker =
        parse_record(wire_record({{wire::Id, 7LL}, {id, std::string("x")}, {wire::GST, 7.0}}),
                     BrokerSettingRecord());
    EXPECT_EQ(broker.id, 7);
    EXPECT_EQ(broker.name, "");
    EXPECT_DOUBLE_EQ(broker.gst, 7.0);
  }
}

// The stamp is the server's UTC clock, read so on any machine.
TEST(CacheRecordTest, MarketTimerReadsTheServersUtcClock) {
  // 10:00 goes in and 10:00 UTC comes out: no market offset is added, unlike the time of an offer.
  EXPECT_EQ(parse_record(wire_record({{wire::DateTime, std::string("20200115100000")}}),
                         MarketTimerRecord{})
                .time,
            utc(2020, 1, 15, 10));
  // A message without a stamp leaves the starting time of 0.
  EXPECT_EQ(parse_record(wire_record({{wire::Text, std::string("x")}}), MarketTimerRecord{}).time,
            0);
}

TEST(FieldTemplateTest, ReadsEntriesAndValues) {
  struct Case {
    const char* text;
    FieldTemplateItems items;
    FieldTemplateValues values;
  };
  // Items may repeat and keep their order, while the values hold one entry for each name. Braces
  // contain base64, so dmFsdWU= reads as "value". Empty braces add an item without a value, and
  // text outside the brackets is skipped.
  const Case cases[] = {
      {"<A><B>{dmFsdWU=}<A>{b3RoZXI=}", {"A", "B", "A"}, {{"B", "value"}, {"A", "other"}}},
      {"<A>{dmFsdWU=}<A>{b3RoZXI=}", {"A", "A"}, {{"A", "value"}}},  // first value wins
      {"<A>{}", {"A"}, {}},
      {"no entries <> here", {}, {}},
      {"x<A>y<B>z", {"A", "B"}, {}},
      {"<A>{YQBi}", {"A"}, {{"A", "a"}}},  // decoded up to a NUL byte
  };
  for (const Case& c : cases) {
    // Starts with an entry that no text contains, to show that parsing replaces the map instead of
    // adding to it.
    FieldTemplateValues values{{"stale", "x"}};
    // Has to run before the next check, as this call is what fills the values.
    EXPECT_EQ(parse_field_template(c.text, values), c.items) << c.text;
    EXPECT_EQ(values, c.values) << c.text;
  }
}

TEST(FieldTemplateTest, ExpansionReadsBack) {
  // The three states a name can be in: B has a value, C has an empty one and A is missing from the
  // map.
  FieldTemplateValues values{{"B", "two words"}, {"C", ""}};
  const FieldTemplateItems items{"A", "B", "C", "A"};
  const std::string text = expand_field_template(items, values);
  // A has no value, so its name is followed directly by the next one, without braces.
  EXPECT_EQ(text.substr(0, 6), "<A><B>");
  EXPECT_EQ(values.size(), 3u);  // A gained an empty entry
  EXPECT_EQ(values["A"], "");
  FieldTemplateValues read;
  EXPECT_EQ(parse_field_template(text, read), items);
  // Empty values are not written, so C and A come back as items only. Reading back restores the
  // items in full but only the values that hold text.
  EXPECT_EQ(read, (FieldTemplateValues{{"B", "two words"}}));

  FieldTemplateValues none;
  EXPECT_EQ(expand_field_template({"X", "Y"}, none), "<X><Y>");
  FieldTemplateValues odd;
  // The first '>' ends a name, so "a>b" comes back as something else: item names have to be free
  // of that character.
  EXPECT_NE(parse_field_template(expand_field_template({"a>b"}, odd), odd),
            FieldTemplateItems{"a>b"});
}

TEST(AccountRecordTest, AlertsAndHistoryFromWireFields) {
  // Written by the same converter the alert's text is compared with below, so the two can be
  // matched character by character.
  const std::string condition =
      qv::expr_to_xml(qv::make_field_expr(41) > qv::make_int_expr(std::int32_t{30}));
  const Alert alert = parse_record(wire_record({{wire::ObjectID, 31LL},
                                                {wire::InstCode, std::string("D05.SI")},
                                                {wire::ExpressContent, condition},
                                                {wire::AlertRepeat, 1234567.0},
                                                {wire::AlertMethod, 3LL},
                                                {wire::AlertStatus, 1LL},
                                                {wire::DateTime, std::string("20200603093000")}}),
                                   Alert());
  EXPECT_EQ(alert.id, 31);
  // The id 31 from the wire makes the alert an existing one; a default-made Alert counts as new.
  EXPECT_FALSE(alert.is_new());
  ASSERT_TRUE(alert.condition.get() != nullptr);
  EXPECT_EQ(qv::expr_to_xml(alert.condition), condition);
  // A stream with default settings writes 1234567.0 as 1.23457e+06, and reading an int from that
  // stops at the point, which leaves 1.
  EXPECT_EQ(alert.repeat, 1);  // read through the stream form
  EXPECT_EQ(alert.method, 3);
  EXPECT_EQ(alert.date_time, utc(2020, 6, 3, 9, 30));  // UTC, not shifted
  EXPECT_TRUE(Alert().is_new());
  EXPECT_EQ(Alert().repeat, 2);
  // Well-formed XML that is no known expression makes the parse throw; the alert is not built with
  // an empty condition.
  EXPECT_THROW(parse_record(wire_record({{wire::ExpressContent, std::string("<Nope/>")}}), Alert()),
               std::exception);

  const AlertHistoryRecord h =
      parse_record(wire_record({{wire::ObjectID, 4LL},
                                {wire::Text, std::string("hit")},
                                {wire::ExpressContent, std::string("<raw>")}}),
                   AlertHistoryRecord{});
  // History keeps the condition as plain text, so even an unclosed tag is stored unchanged where
  // an alert would parse it.
  EXPECT_EQ(h.content, "<raw>");
  EXPECT_TRUE(same_alert_history_record(h, h));
}

TEST(AccountRecordTest, TransactionsFromWireFields) {
  // Allows market 0 only, which D05.SI belongs to and BHP.AX does not.
  const auto view_singapore = [](int market) { return market == 0; };
  const Transaction t = parse_record(wire_record({{wire::ObjectID, 8LL},
                                                  {wire::InstCode, std::string("BHP.AX")},
                                                  {wire::OrderTradeType, 0LL},
                                                  {wire::OrderTradedShares, 100LL},
                                                  {wire::OrderTradedPrice, 10.0},
                                                  {wire::DateTime, std::string("20201010100000")},
                                                  {wire::OrderStatus, 1LL},
                                                  {wire::TagList, std::string("<<15>>")},
                                                  {wire::OrderGroupID, 3LL}}),
                                     Transaction(), view_singapore);
  EXPECT_EQ(t.code, "BHP.AX");
  // 39600 seconds are 11 hours: Sydney's usual 10 and one more for daylight saving in October.
  EXPECT_EQ(t.time, utc(2020, 10, 10, 10) + 39600);  // Sydney keeps daylight saving then
  // The status sent was 1, so the 0 comes from the market check. The D05.SI row below, with the
  // same status, stays enabled.
  EXPECT_EQ(t.enabled, 0);  // a market the user may not view
  // The folder id travels inside the tag list, between doubled angle brackets.
  EXPECT_EQ(t.folder_id, 15);
  EXPECT_EQ(t.group_id, 3);
  // Being disabled does not make a transaction invalid; the two are judged apart.
  EXPECT_TRUE(t.is_valid());
  EXPECT_TRUE(
      parse_record(wire_record({{wire::InstCode, std::string("D05.SI")}, {wire::OrderStatus, 1LL}}),
                   Transaction(), view_singapore)
          .enabled);
  EXPECT_TRUE(transaction_earlier(Transaction("", 0, 0, 1), Transaction("", 0, 0, 2)));
  // Equal rows are not earlier than each other, as a sort's comparison requires.
  EXPECT_FALSE(transaction_earlier(Transaction("", 0, 0, 2), Transaction("", 0, 0, 2)));

  const TransactionGrp g = parse_record(
      wire_record(
          {{wire::FolderID, 2LL}, {wire::ObjectID, 6LL}, {wire::Name, std::string("Core")}}),
      TransactionGrp());
  // Name and folder differ and only the id 6 agrees; the next line turns this round, with the same
  // name and folder but id 7.
  EXPECT_TRUE(same_transaction_grp(g, TransactionGrp("other", 9, 6)));
  EXPECT_FALSE(same_transaction_grp(g, TransactionGrp("Core", 2, 7)));
}

TEST(AccountRecordTest, TransactionValidity) {
  struct Case {
    const char* code;
    int type;
    double price;
    std::int64_t shares;
    double cost;
    double rate;
    const char* remark;
    bool valid;
  };
  // What a row needs depends on its type. Type 1 fails without shares, type 4 passes at a price of
  // 0, type 7 passes with a price and no shares, and type 5 needs the ratio in its remark. A
  // negative cost, a rate of 0 or an empty code fails an otherwise valid row, and so does the type
  // 99.
  const Case cases[] = {
      {"D05.SI", 0, 10, 100, 0, 1.0, "", true},    {"D05.SI", 0, 10, 100, -1, 1.0, "", false},
      {"D05.SI", 1, 10, 0, 0, 1.0, "", false},     {"D05.SI", 0, 10, 100, 0, 0, "", false},
      {"", 0, 10, 100, 0, 1.0, "", false},         {"D05.SI", 4, 0, 5, 0, 1.0, "", true},
      {"D05.SI", 7, 0.5, 0, 0, 1.0, "", true},     {"D05.SI", 8, 0, 0, 0, 1.0, "", false},
      {"D05.SI", 99, 10, 100, 0, 1.0, "x", false}, {"D05.SI", 5, 0, 0, 0, 1.0, "2-into-1", true},
      {"D05.SI", 5, 0, 0, 0, 1.0, "", false},
  };
  for (const Case& c : cases) {
    Transaction t(c.code, c.type, 0, 0);
    t.price = c.price;
    t.shares = c.shares;
    // The cost column of the table goes into the fee.
    t.fee = c.cost;
    t.exchange_rate = c.rate;
    t.remark = c.remark;
    EXPECT_EQ(t.is_valid(), c.valid) << c.code << " type " << c.type;
  }
}

TEST(AccountRecordTest, RatiosAndAmountsInTheRemark) {
  Transaction t;
  t.set_ratio(2, 1);
  EXPECT_EQ(t.remark, "2-into-1");
  // Preset to 9 so that the check below can only pass if both outputs are written.
  int a = 9, b = 9;
  EXPECT_TRUE(t.get_ratio(a, b));
  EXPECT_EQ(std::pair(a, b), std::pair(2, 1));

  t.set_amounts(1234.5, 10);
  // The second argument is written first. Both have two decimals, and the thousands comma must be
  // understood again when the text is read back.
  EXPECT_EQ(t.remark, "10.00-for-1,234.50");
  double x = 0, y = 0;
  EXPECT_TRUE(t.get_amounts(x, y));
  EXPECT_DOUBLE_EQ(x, 1234.5);
  EXPECT_DOUBLE_EQ(y, 10);

  t.remark = "no separator";
  EXPECT_FALSE(t.get_ratio(a, b));
  // A failed read sets the outputs to 0 and does not leave the 2 and 1 read before, so callers
  // have to look at the result and not at the numbers.
  EXPECT_EQ(a, 0);
  EXPECT_FALSE(t.get_amounts(x, y));
  EXPECT_EQ(x, 0);
  // Only the separator decides success: a side that is no number reads as 0 and the call still
  // returns true.
  t.remark = "abc-for-5";
  EXPECT_TRUE(t.get_amounts(x, y));
  EXPECT_EQ(y, 0);
  EXPECT_EQ(x, 5);
}

}  // namespace
}  // namespace data_module
