// The statements of whole markets, instrument groups and broker settings
// against documents written by hand.
#include "qv_orbisk/datacache/instrument_group_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"

namespace data_module {
namespace {

// The two keys differ so that a builder that mixed up the user and the master would show up in the
// expected condition: 1001 for own folders, 77 for master folders.
constexpr std::int64_t kUser = 1001;
constexpr std::int64_t kMaster = 77;

// Runs the real translator, so a comparison covers both the builder and the way its nodes are
// written. It is called only for rows that expect a document.
std::string xml_of(const qv::Query& query) {
  return qv::QueryTranslator().translate(query)->get_content();
}

// The helpers from here on put together the expected text without using the query classes. A
// mistake in the builders therefore cannot be copied into the expectation.
std::string integer(long long value) { return "<IntVal>" + std::to_string(value) + "</IntVal>"; }
std::string str(const std::string& value) { return "<StrVal>" + value + "</StrVal>"; }
// For values that contain angle brackets, such as a folder content of "<D05.SI>{Mjk=}<O39.SI>".
// The translator wraps such a text in a CDATA section, whereas a plain text like "Banks" is
// expected bare.
std::string cdata(const std::string& value) { return str("<![CDATA[" + value + "]]>"); }
// The field stands first and the value second; the value has to be wrapped by integer, str or
// cdata already.
std::string eq(int field, const std::string& value) {
  return "<EQ><FieldID>" + std::to_string(field) + "</FieldID>" + value + "</EQ>";
}
// Takes exactly two sides, as the AND node does. A longer condition is nested, and the order of
// the sides matters in the comparison.
std::string both(const std::string& a, const std::string& b) { return "<AND>" + a + b + "</AND>"; }
std::string either(const std::string& a, const std::string& b) { return "<OR>" + a + b + "</OR>"; }
// Has the same shape as eq but stands for a new value in an insert or update, not for a condition.
std::string assign(int field, const std::string& value) {
  return "<ASSIGN><FieldID>" + std::to_string(field) + "</FieldID>" + value + "</ASSIGN>";
}
// Keeps the order of the ids, so the comparison fails when a builder returns the right fields in
// another order.
std::string fields_of(const std::vector<int>& ids) {
  std::string text = "<Return>";
  for (int id : ids) text += "<FieldID>" + std::to_string(id) + "</FieldID>";
  return text + "</Return>";
}
// Without a condition the Where element is absent, not empty. This is the case for whole markets.
std::string subscribe(const std::vector<int>& ids, int domain, const std::string& where = "") {
  return "<Query><Subscribe>" + fields_of(ids) + "<Domain>" + std::to_string(domain) +
         "</Domain>" + (where.empty() ? "" : "<Where>" + where + "</Where>") +
         "</Subscribe></Query>";
}

// Written out again instead of being shared with the builder, so that a changed field there is
// noticed. These 17 fields open the list of every whole-market row.
const std::vector<int> kQuoteFields = {30, 32, 31, 36, 33, 34, 41, 42, 44,
                                       82, 83, 47, 70, 71, 80, 81, 35};
// The first list is taken by value, so the shared constant it is called with stays unchanged from
// row to row.
std::vector<int> plus(std::vector<int> list, const std::vector<int>& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}
// One list of fields for both own and master folders: only the owner in the condition tells the
// two apart.
const std::vector<int> kFolderFields = {209, 20, 104, 105, 249, 248, 242};
const std::vector<int> kCategoryFields = {20, 104, 105, 21, 19};
const std::vector<int> kBrokerFields = {24, 250, 130, 131, 132, 133, 134, 136, 137, 138, 253, 135};
// The condition that the subscriptions of own rows use alone and that updates and deletes by id
// carry as the second side of an AND.
const std::string kIsUser = eq(209, integer(1001));

// One row of the table: a label, the finished query and what is expected of it.
struct Golden {
  const char* name;  // "+UserID": the user term this program adds to the statement
  // The query is built while the table is being filled, so an exception from a builder ends the
  // test before the first row is compared.
  qv::Query query;
  // Kept apart from the document because the document does not mention the market.
  qv::Market market;
  std::string xml;  // empty: no statement at all
};

// Covers each builder with at least one row, and the builders with branches with several: rights
// and market for whole markets, and kind, suffix and classification for groups.
TEST(InstrumentGroupStatements, EveryStatementAgainstItsHandWrittenDocument) {
  // The four combinations of the two rights. The first one relies on the defaults of the struct,
  // which are both false.
  const MarketFieldRights none, real_time{true, false}, basic{false, true}, both_rights{true, true};
  // Three assignments with three value types (integer, text and decimal), so the rows also show
  // that the caller's list is passed on unchanged and in order.
  const qv::ExprList broker{qv::assign(qv::make_field_expr(209), qv::make_int64_expr(kUser)),
                            qv::assign(qv::make_field_expr(250), qv::make_string_expr("Lion")),
                            qv::assign(qv::make_field_expr(130), qv::make_double_expr(0.25))};
  // The decimal 0.25 is expected as the text 0.25, without trailing zeros.
  const std::string kBrokerAssignments = assign(209, integer(1001)) + assign(250, str("Lion")) +
                                         assign(130, "<DblVal>0.25</DblVal>");
  // The type condition for the name "Category", with the wider subcategory type as the second side
  // of the OR.
  const std::string kCategoryType =
      either(eq(106, str("Category")), eq(106, str("SubCategory")));

  // The MD row with every right fixes the order of the optional fields: 75, 74, 77, 76 for real
  // time, then 95, 96 for the market, then 90, 91 for basic access. The group rows fix the market:
  // "Category.ALL" and the suffixless "Sector" both go to all markets, "Sector.SI" to SI only. The
  // update rows repeat one statement with a plain text, a text that needs CDATA and an integer,
  // because the value is written differently each time.
  const std::vector<Golden> rows = {
      // Whole markets: the quote list, then what the user may see.
      {"market SI, delayed", market_instrument_subscription(qv::SI, none), qv::SI,
       subscribe(kQuoteFields, 0)},
      {"market SI, real time", market_instrument_subscription(qv::SI, real_time), qv::SI,
       subscribe(plus(kQuoteFields, {75, 74, 77, 76}), 0)},
      {"market MY, basic access", market_instrument_subscription(qv::MY, basic), qv::MY,
       subscribe(plus(kQuoteFields, {90, 91}), 0)},
      {"market 5, no rights", market_instrument_subscription(qv::MD, none), qv::MD,
       subscribe(plus(kQuoteFields, {95, 96}), 0)},
      {"market 5, every right", market_instrument_subscription(qv::MD, both_rights), qv::MD,
       subscribe(plus(kQuoteFields, {75, 74, 77, 76, 95, 96, 90, 91}), 0)},
      // Instrument groups.
      {"categories of all markets",
       instrument_group_subscription({"Category.ALL", 0, ""}, kUser, kMaster), qv::ALL_MARKETS,
       subscribe(kCategoryFields, 15, kCategoryType)},
      {"classified categories",
       instrument_group_subscription({"Category.ALL", 0, "SP500"}, kUser, kMaster),
       qv::ALL_MARKETS, subscribe(kCategoryFields, 15, both(kCategoryType, eq(115, str("SP500"))))},
      {"one type of one market",
       instrument_group_subscription({"Sector.SI", 0, ""}, kUser, kMaster), qv::SI,
       subscribe(kCategoryFields, 15, eq(106, str("Sector")))},
      {"a code without a dot keeps all markets",
       instrument_group_subscription({"Sector", 0, "SP500"}, kUser, kMaster), qv::ALL_MARKETS,
       subscribe(kCategoryFields, 15, both(eq(106, str("Sector")), eq(115, str("SP500"))))},
      {"own folders", instrument_group_subscription({"Watchlist.ALL", 1, ""}, kUser, kMaster),
       qv::ALL_MARKETS, subscribe(kFolderFields, 30, kIsUser)},
      {"master folders", instrument_group_subscription({"Master.ALL", 2, ""}, kUser, kMaster),
       qv::ALL_MARKETS, subscribe(kFolderFields, 30, eq(209, integer(77)))},
      {"kind 3 sends nothing", instrument_group_subscription({"Watchlist.ALL", 3, ""}, kUser, kMaster),
       qv::ALL_MARKETS, ""},
      {"kind 4 sends nothing", instrument_group_subscription({"Watchlist.ALL", 4, ""}, kUser, kMaster),
       qv::ALL_MARKETS, ""},
      {"insert_folder: no content",
       insert_folder_statement("Tech", "SGD", "1", 3, kUser), qv::ALL_MARKETS,
       "<Query><Insert><NewValues>" + assign(20, str("NULL")) + assign(104, str("Tech")) +
           assign(209, integer(1001)) + assign(22, integer(1)) + assign(248, str("SGD")) +
           assign(242, str("1")) + assign(249, integer(3)) +
           "</NewValues><Domain>30</Domain></Insert></Query>"},
      {"update_folder Name +UserID",
       update_folder_statement(12, 104, qv::make_string_expr("Banks"), kUser), qv::ALL_MARKETS,
       "<Query><Update><NewValues>" + assign(104, str("Banks")) +
           "</NewValues><Domain>30</Domain><Where>" + both(eq(20, integer(12)), kIsUser) +
           "</Where></Update></Query>"},
      {"update_folder Content +UserID",
       update_folder_statement(12, 105, qv::make_string_expr("<D05.SI>{Mjk=}<O39.SI>"), kUser),
       qv::ALL_MARKETS,
       "<Query><Update><NewValues>" + assign(105, cdata("<D05.SI>{Mjk=}<O39.SI>")) +
           "</NewValues><Domain>30</Domain><Where>" + both(eq(20, integer(12)), kIsUser) +
           "</Where></Update></Query>"},
      {"update_folder Sequence +UserID",
       update_folder_statement(12, 249, qv::make_int64_expr(4), kUser), qv::ALL_MARKETS,
       "<Query><Update><NewValues>" + assign(249, integer(4)) +
           "</NewValues><Domain>30</Domain><Where>" + both(eq(20, integer(12)), kIsUser) +
           "</Where></Update></Query>"},
      {"delete_folder", delete_folder_statement(12, kUser), qv::ALL_MARKETS,
       "<Query><Delete><Domain>30</Domain><Where>" + both(eq(20, integer(12)), kIsUser) +
           "</Where></Delete></Query>"},
      // Broker settings.
      {"broker settings", broker_setting_subscription(kUser), qv::ALL_MARKETS,
       subscribe(kBrokerFields, 54, kIsUser)},
      {"insert_broker_setting: the caller's list", insert_broker_setting_statement(broker),
       qv::ALL_MARKETS,
       "<Query><Insert><NewValues>" + kBrokerAssignments +
           "</NewValues><Domain>54</Domain></Insert></Query>"},
      {"update_broker_setting", update_broker_setting_statement(broker, 6, kUser), qv::ALL_MARKETS,
       "<Query><Update><NewValues>" + kBrokerAssignments + "</NewValues><Domain>54</Domain><Where>" +
           both(eq(24, integer(6)), kIsUser) + "</Where></Update></Query>"},
      {"delete_broker_setting", delete_broker_setting_statement(6, kUser), qv::ALL_MARKETS,
       "<Query><Delete><Domain>54</Domain><Where>" + both(eq(24, integer(6)), kIsUser) +
           "</Where></Delete></Query>"},
  };
  // All rows are checked even after a mismatch, since only EXPECT macros are used.
  for (const Golden& row : rows) {
    // Puts the label of the row into each failure message inside the loop.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.query.market(), row.market);
    // An empty expectation means that no statement was built. The nodes are looked at directly,
    // and the translator is not asked to write such a query.
    if (row.xml.empty()) {
      EXPECT_TRUE(row.query.nodes().empty());
    } else {
      EXPECT_EQ(xml_of(row.query), row.xml);
    }
  }
}

// An insert or update with nothing to assign has to fail at once, before any query reaches the
// translator: only the builder call stands inside the check.
TEST(InstrumentGroupStatements, AnEmptyBrokerListIsRefused) {
  EXPECT_THROW(insert_broker_setting_statement({}), qv::IncompleteError);
  // A valid id and user do not make up for the missing assignments.
  EXPECT_THROW(update_broker_setting_statement({}, 6, kUser), qv::IncompleteError);
}

}  // namespace
}  // namespace data_module
