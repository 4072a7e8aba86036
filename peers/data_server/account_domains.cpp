/*
 * Sets up five account domains on a DataServer and fills them with fixed demo rows.
 * add_account_domains takes key and field lists from the domain dictionary and attaches the owner
 * guards; the add_demo functions write into those domains, so it has to run before them.
 * Conditions are built as expression terms and stored as XML text, the form AlertTrigger parses
 * back when a quote or news item arrives. Rows refer to each other by id: a history entry repeats
 * its alert's id, and a transaction group holds the id of its folder.
 */
#include "peers/data_server/account_domains.h"

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "peers/data_server/data_server.h"

namespace peers {

void add_account_domains(DataServer& server) {
  // The field of a transaction group that holds its folder's id; guard_by_folder follows it to a
  // row of the folder domain to find the owner.
  constexpr int kFolderID = 247;
  for (int domain : {kAlertDomain, kAlertHistoryDomain, kFolderDomain, kTransactionDomain,
                     kTransactionGroupDomain}) {
    const qv::DomainInfo& info = qv::domain_info(domain);
    server.define_domain(domain, info.key_fields, info.fields);
  }
  for (int domain : {kAlertDomain, kAlertHistoryDomain, kFolderDomain, kTransactionDomain}) {
    server.guard_by_user(domain);
  }
  server.guard_by_folder(kTransactionGroupDomain, kFolderID, kFolderDomain);
}

void add_demo_alerts(DataServer& server, long long user) {
  constexpr int kTradePrice = 41, kInstCode = 30, kDomainType = 14, kNewsType = 106;
  // Joins a price bound and a code match into one condition. For ("SI0012.SI", false, 0.001) it
  // yields field 41 <= 0.001 and field 30 == "SI0012.SI". Both bounds are inclusive, so a price
  // equal to the level meets them.
  const auto price = [](const std::string& code, bool above, double level) {
    const qv::Term field = qv::make_field_expr(kTradePrice);
    const qv::Term value = qv::make_double_expr(level);
    // These operators work on qv::Term and build expression nodes; nothing is compared here.
    return qv::expr_to_xml((above ? field >= value : field <= value) &&
                           (qv::make_field_expr(kInstCode) == qv::make_code_expr(code)));
  };
  // There is no clause on the code, so news of any instrument can match. "sgxnet" and 6 are the
  // values AlertTrigger::on_news puts into its rows, the first for the source key "SGX"; a change
  // on one side alone stops the match.
  const std::string news =
      qv::expr_to_xml((qv::make_field_expr(kNewsType) == qv::make_code_expr("sgxnet")) &&
                      (qv::make_field_expr(kDomainType) == qv::make_long_expr(6)));
  struct Demo {
    long long id;
    std::string code;
    std::string condition;
    std::string note;
    long long repeat, status, method;
  };
  // The rows cover the branches of AlertTrigger: repeat 8 and 4 may fire again, 2 fires once while
  // the status is 0, and 1 is skipped. Alert 4 is held back by its status 2, because its repeat of
  // 2 does not count as repeating.
  const Demo alerts[] = {
      {1, "SI0010.SI", price("SI0010.SI", true, 9999), "Breakout", 8, 0, 1 | 4},
      {2, "", news, "Announced", 4, 0, 1},
      {3, "XYZ99.SI", price("XYZ99.SI", false, 0.001), "Delisted?", 2, 0, 1 | 2},
      {4, "SI0012.SI", price("SI0012.SI", false, 0.001), "Stop loss", 2, 2, 1},
      {5, "SI0015.SI", price("SI0015.SI", true, 9999), "Parked", 1, 0, 1},
  };
  for (const Demo& a : alerts) {
    // The numbers are stored as long long because AlertTrigger reads integer fields as that type
    // alone and uses a fallback for anything else.
    server.upsert_record(kAlertDomain, {{20, a.id},
                                        {209, user},
                                        {30, a.code},
                                        {241, a.condition},
                                        {21, a.note},
                                        {246, a.repeat},
                                        {244, a.status},
                                        {245, a.method},
                                        {247, 0LL},
                                        {18, std::string("20261217093000")}});
  }
}

void add_demo_alert_history(DataServer& server, long long user) {
  constexpr int kTradePrice = 41, kInstCode = 30, kDomainType = 14, kNewsType = 106;
  const std::string news =
      qv::expr_to_xml((qv::make_field_expr(kNewsType) == qv::make_code_expr("sgxnet")) &&
                      (qv::make_field_expr(kDomainType) == qv::make_long_expr(6)));
  // The same condition as demo alert 1, whose id the breakout entry below carries; keep the two in
  // step.
  const std::string breakout =
      qv::expr_to_xml((qv::make_field_expr(kTradePrice) >= qv::make_double_expr(9999.0)) &&
                      (qv::make_field_expr(kInstCode) == qv::make_code_expr("SI0010.SI")));
  const struct {
    long long id;
    const char* time;  // UTC, as the server keeps it
    // Refers to the local strings above, which outlive this array; a temporary must not be stored
    // here.
    const std::string& content;
    std::string text;
  } entries[] = {
      {2, "20261219013000", news,
       "id=N9001;source=sgxnet;headline=Quarterly results &amp; outlook"},
      {1, "20261219020500", breakout, "SI0010.SI triggered"},
      {2, "20261219023000", news, "id=N9002;source=sgxnet;headline=Dividend declared"},
  };
  // Two entries share id 2 and stay separate rows because their times differ, the time being part
  // of the key.
  for (const auto& e : entries) {
    server.upsert_record(kAlertHistoryDomain, {{20, e.id},
                                               {209, user},
                                               {18, std::string(e.time)},
                                               {241, e.content},
                                               {11, e.text},
                                               {244, 1LL}});
  }
}

// Uses id 6, the next after the demo alerts 1 to 5, so neither function overwrites the other's
// rows. With repeat 8 AlertTrigger lets it fire again once a minute has passed since the last
// firing.
void add_demo_firing_alert(DataServer& server, long long user, const std::string& code) {
  const std::string condition =
      qv::expr_to_xml((qv::make_field_expr(41) >= qv::make_double_expr(0.001)) &&
                      (qv::make_field_expr(30) == qv::make_code_expr(code)));
  server.upsert_record(kAlertDomain, {{20, 6LL},
                                      {209, user},
                                      {30, code},
                                      {241, condition},
                                      {21, std::string("Any move")},
                                      {246, 8LL},
                                      {244, 0LL},
                                      {245, 1LL},
                                      {247, 0LL},
                                      {18, std::string("20261217093000")}});
}

void add_demo_transaction_groups(DataServer& server, long long user) {
  // The ids 901 and 902 are what the groups below store in field 247, so a change here must be
  // made there too.
  const struct {
    long long id;
    const char* name;
    long long position;
  } folders[] = {{901, "Core", 1}, {902, "Trading", 2}};
  for (const auto& f : folders) {
    server.upsert_record(kFolderDomain, {{20, f.id},
                                         {209, user},
                                         {104, std::string(f.name)},
                                         {105, std::string()},
                                         {248, std::string("SGD")},
                                         {249, f.position},
                                         {242, std::string("html")}});
  }
  const struct {
    long long id;
    const char* name;
    long long folder;
  } groups[] = {{1, "Dividends", 901}, {2, "Income", 901}, {3, "Swing", 902}};
  for (const auto& g : groups) {
    // No user is written: group 3 names folder 902, and that folder's field 209 gives the owner.
    server.upsert_record(kTransactionGroupDomain,
                         {{20, g.id}, {104, std::string(g.name)}, {247, g.folder}});
  }
}

}  // namespace peers
