// The stand-in's alert evaluation: which stored alerts a quote fires, and
// what firing leaves in the alert and history domains.
#include "peers/data_server/alert_trigger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"

namespace peers {
namespace {

// The stored alerts, the quotes and the conditions share these field numbers; a condition can
// match only a row that carries the number it names.
constexpr int kObjectID = 20;
constexpr int kInstCode = 30;
constexpr int kPrice = 41;
constexpr int kUserID = 209;
constexpr int kExpressContent = 241;
constexpr int kAlertStatus = 244;
constexpr int kAlertRepeat = 246;

// Builds the stored text of "price at least level, and this instrument". The level is inclusive,
// so above(1.0, "A.SI") holds for 1.0 as well as for 1.5. The quotes below leave the instrument
// out, as on_quote adds it.
std::string above(double level, const char* code) {
  return qv::expr_to_xml((qv::make_field_expr(kPrice) >= qv::make_double_expr(level)) &&
                         (qv::make_field_expr(kInstCode) == qv::make_code_expr(code)));
}

class AlertTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add_account_domains(server_);
    server_.start();
  }

  // By default an alert is a once alert that is armed. The numbers are long long because status_of
  // reads the status back with std::get<long long>, which throws for any other alternative.
  void store(long long id, std::string condition, long long repeat = 2, long long status = 0) {
    server_.upsert_record(kAlertDomain, {{kObjectID, id},
                                         {kUserID, 1001LL},
                                         {kExpressContent, std::move(condition)},
                                         {kAlertStatus, status},
                                         {kAlertRepeat, repeat}});
  }

  // Reads the status from a fresh copy of the table, so it shows what the server holds now. An
  // unknown id gives -1, which no test stores as a status; each row must carry both fields, as
  // store writes them.
  long long status_of(long long id) {
    for (const DataRow& row : server_.records(kAlertDomain)) {
      if (*find_field(row, kObjectID) == qv::FieldValue(id)) {
        return std::get<long long>(*find_field(row, kAlertStatus));
      }
    }
    return -1;
  }

  // Declared before the trigger, which keeps a reference to it and so must be destroyed first.
  DataServer server_;
  AlertTrigger trigger_{server_};
};

TEST_F(AlertTriggerTest, ArmedAlertsWhoseConditionHoldsFireOnceEach) {
  store(1, above(1.0, "A.SI"));        // once
  store(2, above(1.0, "A.SI"), 1);     // never
  store(3, above(1.0, "A.SI"), 2, 2);  // inactive
  store(4, above(9.0, "A.SI"));        // not reached
  store(5, above(1.0, "B.SI"));        // another instrument
  // Alerts 6 and 7 cannot be evaluated for this quote; alert 8, stored after them, still has to
  // fire, so one bad condition must not end the pass.
  store(6, "<GT><FieldID>41");         // unreadable
  store(7, qv::expr_to_xml(qv::make_field_expr(31) > qv::make_int64_expr(1)));  // type misfit
  store(8, above(1.0, "A.SI"), 4);                                              // daily
  EXPECT_EQ(trigger_.on_quote("A.SI", {{kPrice, 1.5}}), 2u);
  EXPECT_EQ(status_of(1), 1);
  EXPECT_EQ(status_of(8), 1);
  for (long long id : {2, 4, 5, 6, 7}) EXPECT_EQ(status_of(id), 0) << id;
  EXPECT_EQ(status_of(3), 2);
  ASSERT_EQ(server_.records(kAlertHistoryDomain).size(), 2u);

  // Fired alerts stay quiet: the once alert for good, the daily one today.
  EXPECT_EQ(trigger_.on_quote("A.SI", {{kPrice, 1.6}}), 0u);
  EXPECT_EQ(server_.records(kAlertHistoryDomain).size(), 2u);
  // Alert 5 was passed over by the quotes of A.SI and is still armed, so the first quote of its
  // own instrument fires it.
  EXPECT_EQ(trigger_.on_quote("B.SI", {{kPrice, 2.0}}), 1u);
  EXPECT_EQ(status_of(5), 1);
}

TEST_F(AlertTriggerTest, FiringSetsOnlyTheStatusAndTimeOfTheStoredAlert) {
  store(1, above(1.0, "A.SI"));
  // An edit stored after the trigger read the alerts is kept: the trigger
  // writes its two fields into the record as it is then.
  EXPECT_TRUE(server_.update_record_fields(kAlertDomain, 1LL, {{21, std::string("edited")}}));
  // An absent key gives false and creates no record, which the single row expected below confirms.
  EXPECT_FALSE(server_.update_record_fields(kAlertDomain, 9LL, {{21, std::string("none")}}));
  EXPECT_EQ(trigger_.on_quote("A.SI", {{kPrice, 1.5}}), 1u);
  const std::vector<DataRow> rows = server_.records(kAlertDomain);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*find_field(rows[0], 21), qv::FieldValue(std::string("edited")));
  EXPECT_EQ(*find_field(rows[0], kAlertStatus), qv::FieldValue(1LL));
  // The alert was stored without field 18, so finding it here shows that firing wrote the time.
  EXPECT_NE(find_field(rows[0], 18), nullptr);
  EXPECT_EQ(*find_field(rows[0], kUserID), qv::FieldValue(1001LL));
}

TEST_F(AlertTriggerTest, NewsAlertsFireOnTheirSourceWithTheNewsFormOfDetail) {
  // The news conditions ask for field 14 to be 6 as well as for a source. A quote condition such
  // as that of alert 5 names a price instead, which a news item does not carry.
  const qv::Term news = qv::make_field_expr(14) == qv::make_long_expr(6);
  const auto source_is = [](const char* key) {
    return qv::make_field_expr(106) == qv::make_code_expr(key);
  };
  store(1, qv::expr_to_xml(news && source_is("sgxnet")));
  // Alert 2 matches only through the related code B.SI in field 105, whereas Z.SI of alert 3 is
  // not among the codes of the item.
  store(2, qv::expr_to_xml((news && source_is("sgxnet")) &&
                           (qv::make_field_expr(kInstCode) == qv::make_code_expr("B.SI"))));
  store(3, qv::expr_to_xml((news && source_is("sgxnet")) &&
                           (qv::make_field_expr(kInstCode) == qv::make_code_expr("Z.SI"))));
  store(4, qv::expr_to_xml(news && source_is("stbt")));
  store(5, above(0.001, "A.SI"));  // a price alert: news never fires it
  EXPECT_EQ(trigger_.on_news({{101, std::string("N5")},
                              {106, std::string("SGX")},
                              {102, std::string("ALPHA: Results &amp; outlook")},
                              {105, std::string("A.SI:B.SI")}}),
            2u);
  for (long long id : {1, 2}) EXPECT_EQ(status_of(id), 1) << id;
  for (long long id : {3, 4, 5}) EXPECT_EQ(status_of(id), 0) << id;
  const std::vector<DataRow> history = server_.records(kAlertHistoryDomain);
  ASSERT_EQ(history.size(), 2u);
  // The detail carries the mapped source, not the key "SGX", and the headline exactly as it
  // arrived, with its entity still escaped.
  EXPECT_EQ(
      *find_field(history[0], qv::field::Text),
      qv::FieldValue(std::string("id=N5;source=sgxnet;headline=ALPHA: Results &amp; outlook")));
  EXPECT_EQ(trigger_.on_news({{106, std::string("BTO_S")}}), 0u);  // no id: nothing

  // "ANN" has no name of its own and is only put in lower case, while "BursaAnn" shows that a
  // Bursa key is recognised by more than its exact text.
  const struct {
    const char* key;
    const char* source;
  } sources[] = {{"SGX", "sgxnet"}, {"BTO_S", "stbt"}, {"BursaAnn", "bursa_link"}, {"ANN", "ann"}};
  for (const auto& c : sources) EXPECT_EQ(AlertTrigger::alert_news_source(c.key), c.source);
}

}  // namespace
}  // namespace peers
