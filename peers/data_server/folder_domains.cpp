/*
 * Defines the category, broker and shared-information domains on a DataServer and fills them with
 * demo and test rows. add_folder_domains comes first, since it sets the keys and field lists under
 * which the other functions' rows are stored. Those functions build each row as a list of field
 * numbers and values and pass it to upsert_record; they keep no state of their own. The alert
 * scan's content is computed from its result number alone, so the same number gives the same codes
 * again.
 */
#include "peers/data_server/folder_domains.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "peers/data_server/data_server.h"

namespace peers {
namespace {

constexpr int kClassification = 115;
// The alert scan picks among eight stocks (the generated market's first six
// instruments are its indices), three at a time.
constexpr std::int64_t kAlertScanFirstStock = 6;
constexpr std::int64_t kAlertScanPool = 8;
constexpr std::int64_t kAlertScanSize = 3;

}  // namespace

void add_folder_domains(DataServer& server) {
  const qv::DomainInfo& categories = qv::domain_info(kChannelCategoryDomain);
  // Copied because the dictionary's entry is const and shared; the extra classification field
  // belongs to this server's domain only.
  std::vector<int> category_fields = categories.fields;
  category_fields.push_back(kClassification);
  server.define_domain(kChannelCategoryDomain, categories.key_fields, category_fields);
  const qv::DomainInfo& brokers = qv::domain_info(kBrokerSettingDomain);
  server.define_domain(kBrokerSettingDomain, brokers.key_fields, brokers.fields);
  // A client's insert for another user is refused from here on. Rows put in through upsert_record
  // are not held to this, so add_demo_broker_settings can store them for whichever user it is
  // given.
  server.guard_by_user(kBrokerSettingDomain);
  const qv::DomainInfo& shared = qv::domain_info(kSharedInfoDomain);
  server.define_domain(kSharedInfoDomain, shared.key_fields, shared.fields);
  const qv::DomainInfo& directory = qv::domain_info(kBrokerDirectoryDomain);
  server.define_domain(kBrokerDirectoryDomain, directory.key_fields, directory.fields);
}

void add_demo_broker_directory(DataServer& server) {
  const auto row = [&](const std::string& name, const std::string& link, long long flag) {
    server.upsert_record(kBrokerDirectoryDomain, {{250, name}, {251, link}, {252, flag}});
  };
  row("Lion City Securities", "https://trade.lioncity.example/login", 0x8);
  // The flags are bits combined into one number, here 12; 0x4 is the one that locks the name.
  row("Straits Online", "https://straits-online.example/trade", 0x8 | 0x4);
  row("Harbour Brokers", "", 0);
}

void add_demo_broker_settings(DataServer& server, long long user) {
  const auto row = [&](long long id, const std::string& name, const std::string& country,
                       long long is_default) {
    server.upsert_record(kBrokerSettingDomain,
                         {{24, id}, {209, user}, {250, name}, {130, 0.28}, {134, 25.0},
                          {253, country}, {135, is_default}});
  };
  // Spelled as in add_demo_broker_directory: the row carries no link or flags, so the name is what
  // ties it to the directory's entry. At most one row per country has the default set to 1.
  row(901, "Lion City Securities", "SG", 1);
  row(902, "Merlion Brokers", "SG", 0);
  row(903, "Klang Valley Stocks", "MY", 1);
  row(904, "Harbour Overseas Trading", "OTHERS", 0);
}

void add_demo_categories(DataServer& server, const std::string& market_code) {
  const std::string suffix = "." + market_code;
  const auto row = [&](long long id, const std::string& name, const std::string& type,
                       const std::string& content, const std::string& classification) {
    DataRow r{{20, id}, {104, name}, {105, content}, {106, type}, {21, name}, {19, std::string()}};
    // Without a classification the row lacks the field altogether instead of holding an empty
    // text, so find_field gives null for it.
    if (!classification.empty()) r.emplace_back(kClassification, classification);
    server.upsert_record(kChannelCategoryDomain, std::move(r));
  };
  row(1, "Sectors", "Category", "", "");
  // For the market code "SI" the content reads "<D05.SI><O39.SI><U11.SI>", one bracketed code
  // after another.
  row(2, "Banks", "SubCategory", "<D05" + suffix + "><O39" + suffix + "><U11" + suffix + ">", "");
  row(3, "Index members", "SubCategory", "<D05" + suffix + "><Z74" + suffix + ">", "SP500");
}

void add_channel_categories(DataServer& server, const std::string& market_code,
                            long long first_id) {
  const std::string m = "." + market_code;
  long long id = first_id;
  // The lambda counts id up through its reference, so ids follow the order of the calls below:
  // from 100, "Call" gets 100 and the last band scan 114. A row added in the middle shifts the ids
  // of all after it.
  const auto row = [&](const std::string& type, const std::string& name, const std::string& content,
                       const std::string& description, const std::string& tags) {
    server.upsert_record(
        kChannelCategoryDomain,
        {{20, id++}, {104, name}, {105, content}, {106, type}, {21, description}, {19, tags}});
  };
  // The codes have the form of generated_instrument_code for n = 1 and n = 2, such as
  // "<SI0001.SI>", so they name instruments that add_instrument_lists can supply.
  const std::string one = "<" + market_code + "0001" + m + ">";
  const std::string two = one + "<" + market_code + "0002" + m + ">";
  row("Warrant", "Call", two, "Call warrants", "");
  row("Warrant", "Put", one, "Put warrants", "");
  row("Index", "Technology", two, "", "");
  row("Category", "Bank:Local", two, "Local banks", "");
  row("SubCategory", "Bank:Local:Small", one, "Small local banks", "");
  row("Category", "Bank:Foreign", one, "", "");
  row("Category", "Energy:Oil:Offshore:Rigs", one, "", "");
  row("Category", "Plantation", two, "", "");
  row("_TAMarketScan", "Golden Cross", two, "", "");
  row("_TAMarketScan", "Breakout", one, "", "RT");
  row("IPO", "New Listings", one, "", "");
  // The columns go into the description and tell how to read the entries: the values between
  // semicolons follow the same order, so "SI0001.SI;Buy;1.25;3" is Code, Signal, Close and Score.
  // Change both together.
  const std::string columns = "<Code>{Code}<Signal>{Signal}<Close>{Close}<Score>{Score}";
  const std::string scan_entries =
      "<" + market_code + "0001" + m + ";Buy;1.25;3><" + market_code + "0002" + m + ";Sell;0.80;1>";
  // The "&amp;" is stored as written, not decoded here. This row and the next belong to the same
  // study and differ in the trend named at the end.
  row("_PeloriaScan", "PS_STUDY_1, Trend study #PS_STUDY_1 Trend:Bullish &amp; Rising",
      scan_entries, columns, "");
  row("_PeloriaScan", "PS_STUDY_1, Trend study #PS_STUDY_1 Trend:Bearish",
      "<" + market_code + "0002" + m + ";Sell;0.80;1>", columns, "");
  row("_PeloriaScan", "PS_STUDY_2, Momentum #PS_STUDY_2 Momentum Scan:Strong", scan_entries,
      columns, "");
  row("_PeloriaScan", "PS_BAND_EOD, Bands #PS_BAND Band:Upper", scan_entries, columns, "");
}

void add_partner_alert_scan(DataServer& server, const std::string& market_code,
                            const std::string& stamp, long long id) {
  step_partner_alert_scan(server, market_code, 0, stamp, id);
}

std::vector<std::string> partner_alert_scan_codes(const std::string& market_code,
                                                  std::int64_t result) {
  std::vector<std::string> codes;
  // The window starts two stocks further with each result and repeats after four: 0, 2, 4, 6, then
  // 0 again. Taking the remainder before doubling keeps a large result from overflowing. The
  // result must not be negative, as the remainder would keep its sign.
  const std::int64_t first = (result % kAlertScanPool) * 2 % kAlertScanPool;
  for (std::int64_t i = 0; i < kAlertScanSize; ++i) {
    // Wraps inside the pool, giving stocks 6 to 13. Result 0 names 6, 7, 8, result 1 names 8, 9,
    // 10, and result 3 names 12, 13 and again 6.
    const std::int64_t n = kAlertScanFirstStock + (first + i) % kAlertScanPool;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(n));
    codes.push_back(market_code + digits + "." + market_code);
  }
  return codes;
}

void step_partner_alert_scan(DataServer& server, const std::string& market_code,
                             std::int64_t result, const std::string& stamp, long long id) {
  std::string entries;
  for (const std::string& code : partner_alert_scan_codes(market_code, result)) {
    // A level a little above the stock's number, the stop below it.
    const int n = std::atoi(code.c_str() + market_code.size());
    char values[64];
    // The number is read from behind the market code and ends at the dot, so "SI0006.SI" gives 6
    // and the text ";long;2.50;2.10". The gap between level and stop is 0.1 + 0.05 * n, so the
    // stop stays below for every stock.
    std::snprintf(values, sizeof values, ";long;%.2f;%.2f", 1.0 + 0.25 * n, 0.9 + 0.2 * n);
    entries += "<" + code + values + ">";
  }
  // Between results for one market and id, only the entries and the stamp change. The four columns
  // named in field 21 match the order in which each entry was put together above.
  server.upsert_record(
      kChannelCategoryDomain,
      {{20, id},
       {104, std::string("PS_BAND_RT, long #PS_BAND_RT Band:Breakout Alert")},
       {105, entries},
       {106, std::string("_PeloriaScan")},
       {21, std::string("<Code>{Code}<Signal>{Signal}<Alert Price>{Alert Price}<Stop>{Stop}")},
       {19, stamp}});
}

void add_shared_info(DataServer& server, long long share_id, long long master_id,
                     const std::string& master_name, long long student_id,
                     const std::string& student_name) {
  // The names are stored as passed, beside their ids; nothing is looked up in the accounts.
  server.upsert_record(kSharedInfoDomain, {{229, share_id},
                                           {230, master_id},
                                           {231, master_name},
                                           {232, student_id},
                                           {233, student_name}});
}

}  // namespace peers
