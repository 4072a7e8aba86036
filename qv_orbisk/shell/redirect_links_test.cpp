/*
 * Checks the redirect links against an in-memory settings store and exact expected strings. A
 * MemorySettings object installs itself as the application's settings and removes itself when it
 * goes out of scope, so its lifetime decides whether get_site_url finds a store at all. The
 * default address outlives a single test, so the test that changes it puts it back.
 */
#include "qv_orbisk/shell/redirect_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "testing/log_capture.h"

namespace {

using qv::testing::MemorySettings;

constexpr const char* kSite = "https://portal.test";

TEST(RedirectLinks, TheTypeTableHoldsEveryPortalTypeOnce) {
  const auto& table = redirect_type_table();
  // The source list has 54 entries, so an equal size shows that no id occurs twice there. A type
  // added to the list must raise this number.
  EXPECT_EQ(table.size(), 54u);
  EXPECT_EQ(table.at(1), "factsheet");
  EXPECT_EQ(table.at(12), "annoucement");
  EXPECT_EQ(table.at(60), "peloria_charts");
  EXPECT_EQ(table.at(195), "https_menu_other_filters");
  EXPECT_EQ(table.at(604), "portfolio_allocation_chart");
  for (int absent : {6, 29, 355, 0, -1}) EXPECT_EQ(table.count(absent), 0u) << absent;
}

TEST(RedirectLinks, LinksHaveTheirPartsInOrderAndIdsTravelEncoded) {
  MemorySettings settings;
  settings.set_site(kSite);
  const std::string base = std::string(kSite) + "/home/redirect.html?&type=";
  struct Case {
    int type;
    std::optional<std::string> id;
    bool platform;
    std::string tail;
  };
  // Each tail is what follows "&type=". The ids cover characters that would otherwise end or split
  // the query value, and the two UTF-8 bytes C3 A9, which are escaped one by one as "%C3%A9".
  const Case cases[] = {
      {1, "Z74.SI", true, "factsheet&id=Z74.SI&platform=orbisk"},
      {53, std::nullopt, false, "faq"},
      {192, std::nullopt, true, "https_menu_useful_links&platform=orbisk"},
      {29, "Z74.SI", true, "&id=Z74.SI&platform=orbisk"},  // not in the table
      {355, std::nullopt, false, ""},
      {12, "", true, "annoucement&id=&platform=orbisk"},  // an empty id is still given
      {34, "A-B_C.MY", false, "qv_news_by_stock&id=A-B_C.MY"},
      {27, "a&type=faq", false, "bt_news_by_id&id=a%26type%3Dfaq"},
      {28, "two words", false, "chart_news_content&id=two%20words"},
      {30, "50%", false, "qv_news_by_id&id=50%25"},
      {32, "x#y?z/\xC3\xA9", false, "dj_news_by_id&id=x%23y%3Fz%2F%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_redirect_url(c.type, c.id, c.platform), base + c.tail)
        << c.type << " " << c.id.value_or("(none)");
  }
  EXPECT_EQ(redirect_type_table().count(29), 0u);  // asking changed nothing
}

TEST(RedirectLinks, TheStoredSiteAddressIsUsedAsStoredWhenItIsAWebAddress) {
  MemorySettings settings;
  // The trailing slash is not trimmed, so the link has two slashes before "home".
  settings.set_site("https://portal.test/");
  EXPECT_EQ(build_redirect_url(53, std::nullopt, false),
            "https://portal.test//home/redirect.html?&type=faq");
  settings.set_site("http://portal.test/a%20b");
  EXPECT_EQ(get_site_url(), "http://portal.test/a%20b");
  settings.set_site("HTTPS://Portal.Test");
  EXPECT_EQ(get_site_url(), "HTTPS://Portal.Test");
}

TEST(RedirectLinks, TheDefaultServesWithoutSettingsWithoutValueAndForOtherSchemes) {
  // Kept for the last lines of the test, because tests that run later in the same process share
  // this default.
  const std::string saved = default_site_url();
  set_default_site_url("https://default.test");
  EXPECT_EQ(get_site_url(), "https://default.test");  // no settings store
  {
    // The inner scope ends the store's life before the default is restored; the check above ran
    // with no store installed.
    MemorySettings settings;
    EXPECT_EQ(get_site_url(), "https://default.test");  // no value
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://portal.test",
                                "portal.test", "https://", "https:///x", "https://a b.test",
                                "http://portal.test\n", "C:\\program.exe"}) {
      // A new capture for each address, so that a warning logged for an earlier one cannot satisfy
      // the check below.
      qv::testing::LogCapture log("qv.shell");
      settings.set_site(refused);
      EXPECT_EQ(get_site_url(), "https://default.test") << refused;
      EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "SetUrlAddress")) << refused;
    }
  }
  set_default_site_url(saved);
  // get_site_url returns the default without checking it, so the default has to be a web address
  // itself.
  EXPECT_TRUE(is_web_address(default_site_url()));
}

}  // namespace
