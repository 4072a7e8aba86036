/*
 * Calls the links handler directly, without a server, and checks the XML it puts into the reply.
 * Each menu type must give folders and links without addresses, and another redirect type must be
 * declined.
 */
#include "peers/web_service/web_links_endpoints.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace peers {
namespace {

TEST(WebLinksEndpoints, EachMenuHasLinksThatOpenPagesOfTheStandInOnly) {
  for (const char* type : {"https_menu_fundamentals", "https_menu_technicals",
                           "https_menu_other_filters", "https_menu_useful_links"}) {
    SCOPED_TRACE(type);
    WebService::Request request;
    request.method = "GET";
    request.target = std::string("/home/redirect.html?&type=") + type + "&platform=orbisk";
    WebService::Reply reply;
    ASSERT_TRUE(WebLinksEndpoints().Handler()(request, reply));
    const std::string& text = reply.body;
    EXPECT_NE(text.find("<root>"), std::string::npos);
    EXPECT_NE(text.find("item=\"folder\""), std::string::npos);
    // Every link: a page type of the redirect page, no address of its own.
    const std::regex link(
        R"re(<qv_links item="link" name="[^"]+" group="" logon="1" type="([0-9]+)" url=""/>)re");
    // Counts the links that match the strict pattern: a numeric type and an empty url.
    int links = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator();
         ++it)
      ++links;
    // Counts links by their bare marker. A link with an address or a type that is no number would
    // be counted here but not above, so the two totals would differ.
    std::size_t items = 0;
    for (std::size_t at = text.find("item=\"link\""); at != std::string::npos;
         at = text.find("item=\"link\"", at + 1))
      ++items;
    EXPECT_GT(links, 0);
    EXPECT_EQ(static_cast<std::size_t>(links), items);
    EXPECT_EQ(text.find("http"), std::string::npos);
  }
  WebService::Request other;
  other.target = "/home/redirect.html?&type=factsheet&id=D05.SI";
  WebService::Reply reply;
  EXPECT_FALSE(WebLinksEndpoints().Handler()(other, reply));
}

}  // namespace
}  // namespace peers
