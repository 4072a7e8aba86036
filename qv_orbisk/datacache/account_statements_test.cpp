// The statements on the user's own rows against documents written by hand.
#include "qv_orbisk/datacache/account_statements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"

namespace data_module {
namespace {

using testing::utc;

// The golden strings spell this number out again as 1001 in kIsUser and in the insert rows, so a
// change here has to be made there too.
constexpr std::int64_t kUser = 1001;

// The translated document as text. The tests compare it whole, so the order of elements counts as
// much as their values.
std::string xml_of(const qv::Query& query) {
  return qv::QueryTranslator().translate(query)->get_content();
}

// The fields an UPDATE or INSERT assigns, in order.
std::vector<int> assigned_fields(const qv::Query& query) {
  // Anchored on ASSIGN so that the field ids in the Where part, which sit inside EQ, are not
  // collected.
  static const std::regex assign("<ASSIGN><FieldID>([0-9]+)</FieldID>");
  // The text needs a name of its own: the regex iterators point into it and would dangle if it
  // were a temporary.
  const std::string xml = xml_of(query);
  std::vector<int> fields;
  // A default-constructed iterator is the end marker of the sequence.
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), assign); it != std::sregex_iterator();
       ++it) {
    fields.push_back(std::stoi((*it)[1]));
  }
  return fields;
}

// Here 30 is a plain value, not field 30, which holds the code; the translated text is the GT
// element inside kCondition.
qv::ExprPtr condition() { return qv::make_field_expr(41) > qv::make_int64_expr(30); }
// The same text that folder_tag_text(12) gives, compared with the tag field 19.
qv::ExprPtr folder_filter() { return qv::make_field_expr(19) == qv::make_string_expr("<12>"); }

// Pieces of the hand-written documents.
std::string eq(int field, const std::string& value) {
  return "<EQ><FieldID>" + std::to_string(field) + "</FieldID>" + value + "</EQ>";
}
// Integers are written bare, whereas the text leaves below need CDATA as soon as they contain
// angle brackets.
std::string integer(long long value) { return "<IntVal>" + std::to_string(value) + "</IntVal>"; }
const std::string kIsUser = eq(209, integer(1001));
// The condition is stored as text, so its XML appears as character data in a StrVal and not as
// nested query elements.
const std::string kCondition =
    "<StrVal><![CDATA[<GT><FieldID>41</FieldID><IntVal>30</IntVal></GT>]]></StrVal>";
const std::string kStamp = "<StrVal>20240101190405</StrVal>";  // 8 h before the moment, in UTC
const std::string kFolderTag = "<StrVal><![CDATA[<12>]]></StrVal>";

// The shape the regex in assigned_fields looks for.
std::string assign(int field, const std::string& value) {
  return "<ASSIGN><FieldID>" + std::to_string(field) + "</FieldID>" + value + "</ASSIGN>";
}
// AND takes two operands, so three terms have to be nested, as in both(both(id, status), user) for
// the history of one alert. How they nest is part of what is compared.
std::string both(const std::string& a, const std::string& b) { return "<AND>" + a + b + "</AND>"; }
std::string fields_of(std::initializer_list<int> ids) {
  std::string text = "<Return>";
  for (int id : ids) text += "<FieldID>" + std::to_string(id) + "</FieldID>";
  return text + "</Return>";
}

// One row of the table: a finished query beside the document it must translate to. The name only
// labels a failure.
struct Golden {
  const char* name;  // "+UserID": the user term this program adds to the statement
  qv::Query query;
  std::string xml;
};

// Builds each statement from a few shared records and compares it with its written document. The
// expected strings use bare field and domain numbers instead of the wire constants, so a wrong
// constant in the builders shows up here.
TEST(AccountStatements, EveryWriteAndSubscriptionAgainstItsHandWrittenDocument) {
  // Chosen at 03:04:05 so that the eight-hour shift crosses midnight: the expected stamp falls on
  // 1 January, which checks the date as well as the hour.
  const std::int64_t moment = utc(2024, 1, 2, 3, 4, 5);

  // The constructor's defaults show up in the insert row: repeat 2 as field 246, method 1 as 245
  // and status 0 as 244.
  Alert alert("D05.SI");
  alert.condition = condition();
  alert.description = "dip";
  alert.folder_id = 3;
  // Copied before the id is set, so that alert itself stays a new one for the insert row.
  Alert stored = alert;
  stored.id = 31;
  Alert edited = stored;
  // Of the members that are compared before sending, only this one differs, which is why 245
  // appears in the update and the unchanged description, 21, does not.
  edited.method = 3;  // only the method changed
  // Status is sent in any case; the new value only shows that the edited record is the source, not
  // the stored one.
  edited.status = 1;

  // The folder 12 given here does not reach the statement; the insert row passes the tag "<12>" on
  // its own.
  Transaction transaction("D05.SI", 0, 12, moment);
  transaction.shares = 100;
  // This price and the fee below are exact in binary, so their decimal text is short and has no
  // rounding tail.
  transaction.price = 10.5;
  transaction.fee = 2.25;
  Transaction stored_transaction = transaction;
  stored_transaction.id = 8;
  // Differs from the stored copy by its note alone, so the expected update holds the single
  // assignment of field 21.
  Transaction noted = stored_transaction;
  noted.note = "x";

  // The rows that dereference an optional rely on the records above: both ids equal and not 0, or
  // a filter that is present.
  const std::vector<Golden> rows = {
      {"alert subscription", alert_subscription(kUser),
       "<Query><Subscribe>" + fields_of({244, 245, 246, 21, 241, 30, 247, 18}) +
           "<Domain>11</Domain><Where>" + kIsUser + "</Where></Subscribe></Query>"},
      {"insert_alert", insert_alert_statement(alert, kUser, moment),
       "<Query><Insert><NewValues>" + assign(209, integer(1001)) +
           assign(30, "<StrVal>D05.SI</StrVal>") + assign(241, kCondition) +
           assign(244, integer(0)) + assign(246, integer(2)) + assign(245, integer(1)) +
           assign(21, "<StrVal>dip</StrVal>") + assign(247, integer(3)) + assign(18, kStamp) +
           "</NewValues><Domain>11</Domain></Insert></Query>"},
      {"update_alert +UserID", *update_alert_statement(stored, edited, kUser, moment),
       "<Query><Update><NewValues>" + assign(241, kCondition) + assign(244, integer(1)) +
           assign(246, integer(2)) + assign(247, integer(3)) + assign(245, integer(3)) +
           assign(30, "<StrVal>D05.SI</StrVal>") + assign(18, kStamp) +
           "</NewValues><Domain>11</Domain><Where>" + both(eq(20, integer(31)), kIsUser) +
           "</Where></Update></Query>"},
      {"delete_alerts", delete_alert_statement(31, kUser),
       "<Query><Delete><Domain>11</Domain><Where>" + both(kIsUser, eq(20, integer(31))) +
           "</Where></Delete></Query>"},
      {"history ALL", alert_history_subscription("ALL", kUser),
       "<Query><Subscribe>" + fields_of({20, 241, 11, 18}) + "<Domain>12</Domain><Where>" +
           kIsUser + "</Where></Subscribe></Query>"},
      {"history of alert 17 +UserID", alert_history_subscription("17", kUser),
       "<Query><Subscribe>" + fields_of({20, 241, 11, 18}) + "<Domain>12</Domain><Where>" +
           both(both(eq(20, integer(17)), eq(244, integer(1))), kIsUser) +
           "</Where></Subscribe></Query>"},
      {"history 'all' is alert 0 +UserID", alert_history_subscription("all", kUser),
       "<Query><Subscribe>" + fields_of({20, 241, 11, 18}) + "<Domain>12</Domain><Where>" +
           both(both(eq(20, integer(0)), eq(244, integer(1))), kIsUser) +
           "</Where></Subscribe></Query>"},
      {"delete_user_history", delete_user_history_statement(kUser),
       "<Query><Delete><Domain>12</Domain><Where>" + kIsUser + "</Where></Delete></Query>"},
      {"delete_history_entry +UserID", delete_history_entry_statement(17, kUser),
       "<Query><Delete><Domain>12</Domain><Where>" + both(eq(20, integer(17)), kIsUser) +
           "</Where></Delete></Query>"},
      {"update_history_entry +UserID", update_history_entry_statement(17, kUser),
       "<Query><Update><NewValues>" + assign(244, integer(2)) +
           "</NewValues><Domain>12</Domain><Where>" + both(eq(20, integer(17)), kIsUser) +
           "</Where></Update></Query>"},
      {"transaction subscription", transaction_subscription(folder_filter(), kUser),
       "<Query><Subscribe>" +
           fields_of({20, 30, 140, 142, 141, 145, 18, 147, 21, 146, 149, 139, 148, 19}) +
           "<Domain>33</Domain><Where>" + both(eq(19, kFolderTag), kIsUser) +
           "</Where></Subscribe></Query>"},
      {"transaction-group subscription",
       transaction_grp_subscription(qv::make_field_expr(247) == qv::make_int64_expr(12)),
       "<Query><Subscribe>" + fields_of({20, 104, 247}) + "<Domain>34</Domain><Where>" +
           eq(247, integer(12)) + "</Where></Subscribe></Query>"},
      {"insert_transaction: ten assignments", insert_transaction_statement(transaction, "<12>", kUser),
       "<Query><Insert><NewValues>" + assign(209, integer(1001)) +
           assign(30, "<StrVal>D05.SI</StrVal>") + assign(140, integer(0)) +
           assign(141, integer(100)) + assign(142, "<DblVal>10.5</DblVal>") +
           assign(145, "<DblVal>2.25</DblVal>") + assign(146, integer(1)) + assign(18, kStamp) +
           assign(19, kFolderTag) + assign(149, "<DblVal>1</DblVal>") +
           "</NewValues><Domain>33</Domain></Insert></Query>"},
      {"update_transaction", *update_transaction_statement(stored_transaction, noted, kUser),
       "<Query><Update><NewValues>" + assign(21, "<StrVal>x</StrVal>") +
           "</NewValues><Domain>33</Domain><Where>" + both(eq(20, integer(8)), kIsUser) +
           "</Where></Update></Query>"},
      {"delete_transactions", delete_transactions_statement(8, kUser),
       "<Query><Delete><Domain>33</Domain><Where>" + both(eq(20, integer(8)), kIsUser) +
           "</Where></Delete></Query>"},
      {"delete_transaction by a folder's filter +UserID",
       *delete_transaction_statement(folder_filter(), kUser),
       "<Query><Delete><Domain>33</Domain><Where>" + both(eq(19, kFolderTag), kIsUser) +
           "</Where></Delete></Query>"},
      {"insert_transaction_group", insert_transaction_group_statement(TransactionGrp("Core", 12)),
       "<Query><Insert><NewValues>" + assign(104, "<StrVal>Core</StrVal>") +
           assign(247, integer(12)) + "</NewValues><Domain>34</Domain></Insert></Query>"},
      {"update_transaction_group",
       update_transaction_group_statement(TransactionGrp("Core 2", 12, 5)),
       "<Query><Update><NewValues>" + assign(104, "<StrVal>Core 2</StrVal>") +
           "</NewValues><Domain>34</Domain><Where>" + eq(20, integer(5)) +
           "</Where></Update></Query>"},
      {"delete_transaction_group", delete_transaction_group_statement(5),
       "<Query><Delete><Domain>34</Domain><Where>" + eq(20, integer(5)) +
           "</Where></Delete></Query>"},
  };
  for (const Golden& row : rows) {
    SCOPED_TRACE(row.name);
    // The market is not part of the expected documents, so it is checked on the query itself.
    EXPECT_EQ(row.query.market(), qv::ALL_MARKETS);
    EXPECT_EQ(xml_of(row.query), row.xml);
  }
}

// The inputs for which no statement may come out, in both forms: nullopt from updates and deletes,
// a query without nodes from subscriptions.
TEST(AccountStatements, WhatIsNotSent) {
  Alert never_stored("D05.SI");
  Alert other = never_stored;
  other.id = 4;
  // The ids are equal here, both 0, so this fails on the unsaved id alone.
  EXPECT_FALSE(update_alert_statement(never_stored, never_stored, kUser, 0));
  // Id 4 against id 0: a stored alert paired with a different one.
  EXPECT_FALSE(update_alert_statement(other, Alert("D05.SI"), kUser, 0));
  EXPECT_TRUE(alert_history_subscription("", kUser).nodes().empty());
  EXPECT_TRUE(transaction_subscription(nullptr, kUser).nodes().empty());
  EXPECT_TRUE(transaction_grp_subscription(nullptr).nodes().empty());
  EXPECT_FALSE(delete_transaction_statement(nullptr, kUser));
  // An alert without a condition goes with an empty condition text.
  EXPECT_NE(xml_of(insert_alert_statement(never_stored, kUser, 0)).find(assign(241, "<StrVal></StrVal>")),
            std::string::npos);
}

// Applies one edit at a time to a stored transaction and checks which fields are assigned and in
// what order; the values themselves are not looked at.
TEST(AccountStatements, UpdateTransactionSendsOnlyWhatChanged) {
  Transaction stored("D05.SI", 0, 12, 1000);
  stored.id = 8;
  stored.price = 1.5;
  // Broker and group start above 0 so that the cases can tell setting them to 0 from giving them
  // another number.
  stored.broker_id = 7;
  stored.group_id = 2;
  // The edit works on a copy of the stored transaction, and fields lists the expected assignments
  // in order.
  struct Case {
    const char* name;
    std::function<void(Transaction&)> edit;
    std::vector<int> fields;  // empty: nothing sent
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"nothing", [](Transaction&) {}, {}},
      {"only code", [](Transaction& t) { t.code = "O39.SI"; }, {}},
      {"only folder", [](Transaction& t) { t.folder_id = 13; }, {}},
      {"broker 7 to 0", [](Transaction& t) { t.broker_id = 0; }, {}},
      {"broker 7 to 9", [](Transaction& t) { t.broker_id = 9; }, {139}},
      {"group 2 to 0", [](Transaction& t) { t.group_id = 0; }, {}},
      {"rate by less than 1e-8", [](Transaction& t) { t.exchange_rate += 5e-9; }, {}},
      {"rate by 1e-6", [](Transaction& t) { t.exchange_rate += 1e-6; }, {149}},
      {"a NaN price", [nan](Transaction& t) { t.price = nan; }, {142}},
      {"note case only", [](Transaction& t) { t.note = "A"; }, {21}},
      {"all in order",
       [](Transaction& t) {
         // Touches each compared member. The expected list follows the order of the tests in
         // update_transaction_statement, not the order of these lines, and must be changed along
         // with it.
         t.enabled = 0;
         t.note = "n";
         t.time = 2000;
         t.remark = "r";
         t.price = 2;
         t.shares = 5;
         t.fee = 1;
         t.activity_type = 1;
         t.exchange_rate = 2;
         t.broker_id = 9;
         t.group_id = 3;
       },
       {146, 21, 18, 147, 142, 141, 145, 140, 149, 139, 148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so edits do not add up.
    Transaction edited = stored;
    c.edit(edited);
    const auto query = update_transaction_statement(stored, edited, kUser);
    if (c.fields.empty()) {
      EXPECT_FALSE(query);
    } else {
      // An ASSERT because the next line dereferences the optional; a failure here ends the whole
      // test, and later cases do not run.
      ASSERT_TRUE(query);
      EXPECT_EQ(assigned_fields(*query), c.fields);
    }
  }
  // A NaN stored and edited is still a change.
  Transaction nan_stored = stored;
  // The same object is passed as both sides below, yet an update results, since NaN == NaN is
  // false.
  nan_stored.price = nan;
  EXPECT_TRUE(update_transaction_statement(nan_stored, nan_stored, kUser));
  Transaction unsaved = stored;
  unsaved.id = 0;
  Transaction changed = unsaved;
  // A real change, so that the refusal below can only come from the id 0.
  changed.note = "n";
  EXPECT_FALSE(update_transaction_statement(unsaved, changed, kUser));
  // Now the ids are 8 and 9: both valid, but two different transactions.
  changed.id = 9;
  EXPECT_FALSE(update_transaction_statement(stored, changed, kUser));
  // No note, remark, broker or group: the ten assignments.
  EXPECT_EQ(assigned_fields(insert_transaction_statement(Transaction("D05.SI"), "<12>", kUser)),
            (std::vector<int>{209, 30, 140, 141, 142, 145, 146, 18, 19, 149}));
  EXPECT_EQ(folder_tag_text(12), "<12>");
}

}  // namespace
}  // namespace data_module
