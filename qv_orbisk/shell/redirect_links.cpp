/*
 * Builds links to the portal's redirect page from a numeric type, an optional id and a platform
 * flag. build_redirect_url takes the site address from get_site_url, which reads the stored
 * setting afresh on each call and falls back to a process-wide default kept under a mutex. It then
 * appends the type's name from a constant table and the id, escaped byte by byte.
 */
#include "qv_orbisk/shell/redirect_links.h"

#include <mutex>
#include <string_view>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/kit_error.h"
#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "qv_orbisk/common/url_escape.h"

namespace {

// A local static is created on first use, and the language has it initialised once even when
// several threads make the first call together.
log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.shell");
  return instance;
}

// In the order the portal's types were added; the first entry of an id counts.
const std::pair<int, const char*> kRedirectTypes[] = {
    {1, "factsheet"},
    {2, "financial"},
    {3, "insider_trade"},
    {13, "ownership"},
    {8, "company_buyback"},
    {4, "event"},
    {5, "dividend_analysis"},
    {10, "consensus_estimates"},
    {9, "annual_report"},
    {24, "vol_dis_chart"},
    {28, "chart_news_content"},
    {35, "dynamic_data_compressed"},
    {26, "dynamic_ta_chart_event"},
    {7, "historical_price"},
    {21, "time_sale"},
    {22, "tsm"},
    {23, "quote_movement"},
    {25, "price_download"},
    {14, "intrinsic_value_analysis"},
    {301, "forum"},
    {34, "qv_news_by_stock"},
    {31, "dj_news_by_stock"},
    {30, "qv_news_by_id"},
    {27, "bt_news_by_id"},
    {32, "dj_news_by_id"},
    {11, "announcement_id"},
    {12, "annoucement"},
    {51, "qvorbisk_home"},
    {52, "profile"},
    {53, "faq"},
    {54, "feedback"},
    {601, "orbisk_help"},
    {353, "sgx_annoucement_by_id"},
    {354, "sgx_annoucement_by_stock"},
    {361, "google"},
    {321, "ir_home"},
    {322, "ir_annoucement"},
    {323, "ir_email_alert"},
    {195, "https_menu_other_filters"},
    {193, "https_menu_fundamentals"},
    {194, "https_menu_technicals"},
    {192, "https_menu_useful_links"},
    {602, "portfolio"},
    {603, "portfolio_consensus_estimates"},
    {604, "portfolio_allocation_chart"},
    {59, "sms_credit"},
    {33, "bursa_link"},
    {55, "renew_membership"},
    {56, "add_option"},
    {57, "payment_history"},
    {58, "event_history"},
    {60, "peloria_charts"},
    {39, "market_screener"},
    {40, "historical_share_data"},
};

std::map<int, std::string> make_table() {
  std::map<int, std::string> table;
  // emplace leaves an entry that is already there alone, which is how the first name of a repeated
  // id wins; assigning through operator[] would keep the last.
  for (const auto& [id, name] : kRedirectTypes) table.emplace(id, name);
  return table;
}

// Built before main() runs, so that threads started later only read it.
const std::map<int, std::string> g_redirect_types = make_table();

std::mutex g_default_mutex;
std::string g_default_site_url = "https://www.quorvexorbisk.com";


// RFC 3986's unreserved characters travel as they are; every other byte goes
// through the program's one escaper.
std::string escape_query_value(std::string_view text) {
  std::string out;
  // Enough when nothing is escaped. An escaped byte grows to three characters, so "50%" goes from
  // 3 to 5 as "50%25".
  out.reserve(text.size());
  for (char ch : text) {
    // The ranges are spelled out because isalnum depends on the locale and is undefined for
    // negative char values, which bytes above 0x7F are where char is signed.
    const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                            (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_';
    if (unreserved)
      out.push_back(ch);
    else
      out += url_escape(std::string_view(&ch, 1), true);
  }
  return out;
}

}  // namespace

const std::map<int, std::string>& redirect_type_table() { return g_redirect_types; }

void set_default_site_url(std::string url) {
  std::lock_guard<std::mutex> lock(g_default_mutex);
  g_default_site_url = std::move(url);
}

std::string default_site_url() {
  std::lock_guard<std::mutex> lock(g_default_mutex);
  // The copy is made while the lock is held; a returned reference could be read while
  // set_default_site_url replaces the string.
  return g_default_site_url;
}


std::string get_site_url() {
  std::string stored;
  try {
    auto section = kit::ApplicationSettings().OpenSection("Connection", true);
    if (section) section->Exchange("SetUrlAddress", stored);
  } catch (const kit::Error&) {
    // No settings yet (or unreadable): the default serves.
    return default_site_url();
  }
  // Still empty when there was no section or no value in it; that is no error, so nothing is
  // logged.
  if (stored.empty()) return default_site_url();
  if (!is_web_address(stored)) {
    LOG4CPLUS_WARN(logger(),
                   "The stored portal address \"Connection\"/\"SetUrlAddress\" is not "
                   "an http or https address; the default address is used");
    return default_site_url();
  }
  return stored;
}

std::string build_redirect_url(int type, const std::optional<std::string>& id, bool platform) {
  std::string url = get_site_url();
  url += "/home/redirect.html?&type=";
  // An unknown type such as 29 adds no name, and the link is still built with an empty "&type=".
  if (auto it = g_redirect_types.find(type); it != g_redirect_types.end()) url += it->second;
  // Tests whether an id was given, not whether it has text: an empty string still adds "&id=".
  if (id) {
    url += "&id=";
    url += escape_query_value(*id);
  }
  if (platform) url += "&platform=orbisk";
  return url;
}
