/*
 * Turns a constant table of rows into a dictionary that gives the name, key fields and fields for
 * a domain id. build_domain_table copies the rows into entries that own their data; domain_table
 * does this on its first call and keeps the result, and domain_info and domain_name look ids up in
 * that shared copy. The references they return point into it, so they last until static objects
 * are destroyed at exit.
 */
#include "lib_qv_protocol/wire/domain_dictionary.h"

#include <initializer_list>

#include "lib_qv_protocol/wire/sorted_id_table.h"

namespace qv {
namespace {

// A row owns nothing: the name points at a literal, and the lists refer to arrays that live as
// long as domain_rows because its braces initialize them directly.
struct DomainRow {
  int id;
  const char* name;
  // Empty for InterdayHistory and MarketTimeStamp. A key field need not appear in `fields`:
  // StockList has key 24 but fields 30 and 115.
  std::initializer_list<int> key_fields;
  std::initializer_list<int> fields;
};

// Every domain the protocol names: id, name, key fields, fields.
const DomainRow domain_rows[] = {
    {0, "Instrument", {30}, {31,  32,  30,  33,  34,  36,  41,  42,  75,  74,  77,  76,  44, 47,
                             70,  71,  35,  82,  83,  80,  81,  90,  91,  95,  96,  97,  29, 26,
                             171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 187, 188, 189}},
    {3, "MarketDepth", {30, 15}, {30, 15, 74, 75, 76, 77, 78, 79, 176, 177}},
    {4, "InstDetails", {30}, {30,  31,  32,  34,  36,  33,  37,  38,  39,  28,  27,  44,
                              47,  88,  89,  70,  71,  41,  82,  83,  80,  81,  150, 151,
                              152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163,
                              164, 165, 166, 167, 168, 169, 170, 50,  51,  52,  59,  53,
                              54,  55,  56,  58,  84,  85,  86,  87,  29,  26,  171, 172,
                              173, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187}},
    {6, "News", {101, 106}, {101, 106, 102, 103, 18, 19, 105, 104}},
    {7, "TimeSales", {20}, {20, 30, 43, 41, 42, 18, 17, 95, 49, 171, 203, 204}},
    {8, "InterdayHistory", {}, {20, 30, 43, 41, 42, 18, 17, 95, 49, 171, 203, 204}},
    {9, "QV.QV_USERS", {209}, {209, 210, 211, 212, 217, 214, 216, 219, 220, 215, 19, 221}},
    {10, "FilterSetting", {20}, {}},
    {11, "AlertSetting", {20}, {20, 21, 209, 30, 241, 244, 245, 246, 247, 18}},
    {12, "AlertHistory", {20, 18}, {209, 20, 241, 21, 11, 18, 244}},
    {13, "MarketSummary", {9}, {9, 110, 111, 112, 113, 114, 18}},
    {14, "QuoteMovement", {20}, {20, 30, 48, 41, 40, 18, 49, 171}},
    {15, "ChannelCategory", {104, 105}, {20, 104, 105, 106, 21, 19}},
    {16, "StockList", {24}, {30, 115}},
    {20, "DirectDeals", {20}, {20, 30, 43, 41, 42, 18, 21}},
    {21, "BuyInMarket", {30}, {30, 41, 125, 126, 127, 128, 18}},
    {30, "FolderInfo", {20}, {20, 21, 209, 22, 104, 105, 248, 249, 242}},
    {33,
     "TransactionHistory",
     {20},
     {20, 21, 209, 30, 146, 145, 140, 141, 142, 147, 18, 19, 139, 148, 149}},
    {34, "TransactionGroup", {20}, {20, 104, 247}},
    {50, "UserActivity", {20}, {20, 218, 21, 107, 108, 11}},
    {52, "ExchangeRate", {101}, {101, 104, 149, 19}},
    {53, "BrokerInfo", {250}, {250, 251, 252}},
    {54, "BrokerSetting", {24}, {24, 250, 209, 130, 131, 132, 133, 134, 135, 136, 137, 138, 253}},
    {55, "SharedInfo", {229}, {229, 230, 231, 232, 233, 234, 235}},
    {100, "MarketTimeStamp", {}, {18}},
    {101, "Announcement", {20}, {20, 209, 102, 103, 107, 108, 109, 105}},
};

}  // namespace

std::unique_ptr<DomainTable> build_domain_table() {
  return wire_detail::build_table<DomainTable>(domain_rows, [](const DomainRow& row) {
    // Copies the text and both lists, keeping the order of the numbers, so an entry does not
    // depend on its row.
    return DomainInfo{row.name, row.key_fields, row.fields};
  });
}

const DomainTable& domain_table() {
  // Concurrent first callers wait for a single build; if it throws, the next call tries again.
  static const std::unique_ptr<DomainTable> table = build_domain_table();
  return *table;
}

const DomainInfo& domain_info(int domain) {
  // For example, 3 gives the MarketDepth entry, while 5 has no row and throws.
  return wire_detail::entry_or_throw(domain_table(), domain, "Cannot find name for domain ");
}

const std::string& domain_name(int domain) { return domain_info(domain).name; }

}  // namespace qv
