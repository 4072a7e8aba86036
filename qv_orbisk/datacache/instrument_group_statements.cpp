/*
 * Builds the query statements for whole markets, for instrument groups and for broker settings,
 * and sends nothing itself. The read builders name the returned fields in a fixed order, pick the
 * domain and add a condition on the owner, the type or nothing. Writes that address a row by id go
 * through update_own_row or delete_own_row, which get the user's key together with the id
 * condition; inserts carry plain assignments instead. A caller first takes the rights from
 * market_field_rights and passes them to market_instrument_subscription, so that the builder
 * depends on its arguments alone.
 */
#include "qv_orbisk/datacache/instrument_group_statements.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "qv_orbisk/datacache/statement_terms.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {
namespace {

using namespace terms;

// Appends in the order given and does not look for duplicates. The order of the list is the order
// of the field ids in the finished statement, so a caller that adds groups in another order
// produces a different document.
void add(std::vector<qv::FieldID>& fields, std::initializer_list<int> ids) {
  for (int id : ids) fields.push_back(qv::FieldID(id));
}

// Serves both folder kinds: the caller decides whether the owner is the user's own key or the
// master key, and the fields and domain stay the same for the two.
qv::Query folder_subscription(std::int64_t owner) {
  qv::Query query = all_markets();
  query
      .subscribe(fields({wire::UserID, wire::ObjectID, wire::Name, wire::Content, wire::Sequence,
                         wire::ReportCurrency, wire::EmailPortfolio}))
      .domain(domain::FolderInfo)
      .where(is_user(owner));
  return query;
}

// Splits the code into a market and a type name. "Sector.SI" gives the market SI and the condition
// Type == "Sector"; a classification such as "SP500" is joined to it with an AND.
qv::Query category_subscription(const InstrumentGroupSubscription& key) {
  const qv::Market market = qv::market_of_instrument(key.code);
  const std::string name = qv::strip_market_suffix(key.code);
  // A code without a market suffix, such as "Sector", yields UNKNOWN_MARKET, which is turned into
  // ALL_MARKETS here so that the query still has a market to go to.
  qv::Query query(market == qv::UNKNOWN_MARKET ? qv::ALL_MARKETS : market);
  qv::Term type = field(wire::Type) == text(name);
  // The name "Category" also takes in the subcategories. This has to happen before the
  // classification is joined, so that the classification limits both halves: (Category or
  // SubCategory) and SP500.
  if (name == "Category") type = type || field(wire::Type) == text("SubCategory");
  // An empty classification means no restriction, so its term is left out altogether instead of
  // being compared with an empty text.
  query
      .subscribe(
          fields({wire::ObjectID, wire::Name, wire::Content, wire::ObjectDesc, wire::TagList}))
      .domain(domain::ChannelCategory)
      .where(key.classification.empty()
                 ? type
                 : type && field(domain::Classification) == text(key.classification));
  return query;
}

}  // namespace

// Either of the two market bits is enough for the real-time fields, while the basic access is
// asked separately. The result is a plain copy of the privileges at the moment of the call; a
// later change of rights needs a new call and a new subscription.
MarketFieldRights market_field_rights(qv::Market market) {
  const UserPrivileges& rights = UserPrivileges::instance();
  return {rights.HasMarketBit0(market) || rights.HasMarketBit1(market),
          rights.HasBasicMarketAccess(market)};
}

// ---- Whole markets ------------------------------------------------------------

qv::Query market_instrument_subscription(qv::Market market, const MarketFieldRights& rights) {
  // The field list grows by groups in a fixed order: quote fields, real-time fields, fields of the
  // MD market, basic-access fields. MD with both rights ends with 17 + 4 + 2 + 2 = 25 fields.
  std::vector<qv::FieldID> list;
  // These 17 fields are asked for every market, whatever the rights are.
  add(list, {30, 32, 31, 36, 33, 34, 41, 42, 44, 82, 83, 47, 70, 71, 80, 81, 35});
  if (rights.real_time) add(list, {75, 74, 77, 76});
  // Depends on the market alone: a user without any rights still asks for 95 and 96 on MD.
  if (market == qv::MD) add(list, {95, 96});
  if (rights.basic_access) add(list, {90, 91});
  qv::Query query(market);
  query.subscribe(list).domain(domain::Instrument);
  return query;
}

// ---- Instrument groups ----------------------------------------------------------

qv::Query instrument_group_subscription(const InstrumentGroupSubscription& key,
                                        std::int64_t user_key, std::int64_t master_key) {
  // The kind decides which part of the key counts. Kinds 1 and 2 ignore the code and the
  // classification and use only one of the two owner keys.
  switch (key.kind) {
    case 0:
      return category_subscription(key);
    case 1:
      return folder_subscription(user_key);
    case 2:
      return folder_subscription(master_key);
    default:
      // A query that was given no statement has no nodes, and this is how callers can tell that
      // there is nothing to send.
      return all_markets();
  }
}

// The row is tied to its owner by the UserID assignment, since an insert has no condition that
// could do so.
qv::Query insert_folder_statement(const std::string& name, const std::string& report_currency,
                                  const std::string& email_portfolio, std::int64_t sequence,
                                  std::int64_t user_key) {
  qv::Query query = all_markets();
  // ObjectID is sent as the text "NULL", not as a number, because the caller has no id yet. The
  // object version starts at 1, and Content is not assigned at all.
  query
      .insert({set(wire::ObjectID, text("NULL")), set(wire::Name, text(name)),
               set(wire::UserID, int64(user_key)), set(domain::ObjectVersion, qv::make_int_expr(1)),
               set(wire::ReportCurrency, text(report_currency)),
               set(wire::EmailPortfolio, text(email_portfolio)),
               set(wire::Sequence, int64(sequence))})
      .domain(domain::FolderInfo);
  return query;
}

// The caller chooses the field and supplies a value expression of the fitting type, for instance
// 104 with a text or 249 with an integer; neither the field nor the type is checked here.
qv::Query update_folder_statement(std::int64_t id, int field_id, const qv::ExprPtr& value,
                                  std::int64_t user_key) {
  return update_own_row({set(field_id, qv::Term(value))}, domain::FolderInfo,
                        field(wire::ObjectID) == int64(id), user_key);
}

// For id 12 and user 1001 the condition becomes ObjectID == 12 and UserID == 1001, so an id that
// belongs to someone else matches no row.
qv::Query delete_folder_statement(std::int64_t id, std::int64_t user_key) {
  return delete_own_row(domain::FolderInfo, field(wire::ObjectID) == int64(id), user_key);
}

// ---- Broker settings --------------------------------------------------------------

qv::Query broker_setting_subscription(std::int64_t user_key) {
  // The row id is among the returned fields because the update and the delete below address a
  // setting by it.
  qv::Query query = all_markets();
  query
      .subscribe(
          fields({wire::Id, wire::BrokerName, wire::CommissionRate, wire::ClearingRate,
                  wire::SGXAccessFee, wire::GST, wire::MinCommission, wire::StampDuty,
                  wire::MaxStampDuty, wire::MaxClearingCharge, wire::Country, wire::DefaultBroker}))
      .domain(domain::BrokerSetting)
      .where(is_user(user_key));
  return query;
}

// There is no user key among the parameters and none is added: the owner has to be one of the
// caller's assignments.
qv::Query insert_broker_setting_statement(qv::ExprList assignments) {
  qv::Query query = all_markets();
  query.insert(assignments).domain(domain::BrokerSetting);
  return query;
}

// The assignments are replaced in the row found by both id and user. The list is taken by value
// and moved on, so the caller's own list stays as it was unless it was moved in.
qv::Query update_broker_setting_statement(qv::ExprList assignments, std::int64_t id,
                                          std::int64_t user_key) {
  return update_own_row(std::move(assignments), domain::BrokerSetting, field(wire::Id) == int64(id),
                        user_key);
}

// Broker rows are found by the field Id, unlike folders, which are found by ObjectID.
qv::Query delete_broker_setting_statement(std::int64_t id, std::int64_t user_key) {
  return delete_own_row(domain::BrokerSetting, field(wire::Id) == int64(id), user_key);
}

}  // namespace data_module
