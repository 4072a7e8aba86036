/*
 * Builds the XML documents of the web-link menus from a fixed table and serves them on the
 * portal's redirect path. The handler takes the "type" of the query and looks it up through
 * Document(); for a type that is no menu it declines, which leaves the request to the service's
 * own redirect page.
 */
#include "peers/web_service/web_links_endpoints.h"

#include <string>
#include <vector>

#include "peers/web_service/chart_data_endpoints.h"

namespace peers {
namespace {

struct Link {
  const char* name;
  int type;  // the redirect page type the link opens
};

struct Folder {
  const char* name;
  std::vector<Link> links;
};

struct Menu {
  const char* type;
  std::vector<Folder> folders;
};

// Built once on the first call. The language makes that initialization thread-safe, which matters
// because handlers run on several connection threads.
const std::vector<Menu>& menus() {
  static const std::vector<Menu> kMenus{
      {"https_menu_fundamentals",
       {{"Valuation", {{"Consensus Estimates", 10}, {"Intrinsic Value Analysis", 14}}},
        {"Reports", {{"Annual Reports", 9}, {"Announcements", 12}}}}},
      {"https_menu_technicals",
       {{"Charts", {{"Technical Charts", 60}, {"Volume Distribution", 24}}},
        {"Screens", {{"Market Screener", 39}}}}},
      {"https_menu_other_filters",
       {{"Portfolio", {{"Portfolio Overview", 602}, {"Allocation Chart", 604}}}}},
      {"https_menu_useful_links",
       {{"Help", {{"Home", 51}, {"Frequently Asked Questions", 53}, {"Feedback", 54}}}}},
  };
  return kMenus;
}

}  // namespace

// Names go into the attributes as they stand, so a name added to the table must not hold '<', '&'
// or a double quote. An unknown type gives empty text, which the handler takes as "not a menu".
std::string WebLinksEndpoints::Document(const std::string& type) {
  for (const Menu& menu : menus()) {
    if (type != menu.type) continue;
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    for (const Folder& folder : menu.folders) {
      text += std::string("  <qv_links item=\"folder\" name=\"") + folder.name + "\">\n";
      for (const Link& link : folder.links) {
        text += std::string("    <qv_links item=\"link\" name=\"") + link.name +
                "\" group=\"\" logon=\"1\" type=\"" + std::to_string(link.type) +
                "\" url=\"\"/>\n";
      }
      text += "  </qv_links>\n";
    }
    return text + "</root>\n";
  }
  return {};
}

WebService::Handler WebLinksEndpoints::Handler() {
  // Captures nothing, so the handler stays usable after the object that made it is gone.
  return [](const WebService::Request& request, WebService::Reply& reply) {
    if (request.target.rfind(ChartDataEndpoints::kRedirectPath, 0) != 0) return false;
    const auto query = ChartDataEndpoints::QueryOf(request.target);
    const auto type = query.find("type");
    if (type == query.end()) return false;
    std::string document = Document(type->second);
    if (document.empty()) return false;
    reply.contentType = "text/xml; charset=utf-8";
    reply.body = std::move(document);
    return true;
  };
}

}  // namespace peers
