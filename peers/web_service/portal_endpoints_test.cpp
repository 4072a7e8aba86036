/*
 * Drives the portal's handler with hand-made requests and checks the replies, without a server.
 * The first test goes through logins and where each one lands; the second covers the pages that
 * need the cookie, the change of user and the form parser.
 */
#include "peers/web_service/portal_endpoints.h"

#include <gtest/gtest.h>

namespace peers {
namespace {

WebService::Request Post(const std::string& target, const std::string& body,
                         const std::string& cookie = {}) {
  WebService::Request request{"POST", target, {{"Host", "127.0.0.1:9"}}, body};
  if (!cookie.empty()) request.headers.emplace_back("Cookie", cookie);
  return request;
}

// Gives the first Location header, or an empty string when the reply has none.
std::string Location(const WebService::Reply& reply) {
  for (const auto& [name, value] : reply.headers)
    if (name == "Location") return value;
  return {};
}

TEST(PortalEndpointsTest, LogsInWithTheDigestAndRedirectsOnlyToItsOwnPages) {
  PortalEndpoints portal;
  // Registered with a capital letter while the cases log in with the digest of "secret", so they
  // pass only if letter case is ignored.
  portal.AddUser("ann", PortalEndpoints::DigestOf("Secret"));
  EXPECT_EQ(PortalEndpoints::DigestOf("secret"), "5eb65d433a752f20d1da4eb86c784c8a");
  struct Case {
    std::string body;
    std::string location;
  };
  const std::string digest = PortalEndpoints::DigestOf("secret");
  for (const Case& c : {
           Case{"name=ann&password_m=" + digest + "&redirect=%2Fportal%2Fpage.html%3Fn%3D2",
                "/portal/page.html?n=2"},
           Case{"name=ann&password_m=" + digest + "&redirect=https%3A%2F%2F127.0.0.1%3A9%2Fx", "/x"},
           Case{"name=ann&password_m=" + digest + "&redirect=https%3A%2F%2Fevil.test%2F",
                "/users/welcome.pl"},
           Case{"name=ann&password_m=" + digest + "&redirect=%2F%2Fevil.test%2F", "/users/welcome.pl"},
           Case{"name=ann&password=secret", "/user/login.html?failed=1"},
           Case{"name=bob&password_m=" + digest, "/user/login.html?failed=1"},
           Case{"name=ann&password_m=", "/user/login.html?failed=1"},
       }) {
    WebService::Reply reply;
    ASSERT_TRUE(portal.Handler()(Post("/user/do_login.html", c.body), reply));
    EXPECT_EQ(reply.status, 302u) << c.body;
    EXPECT_EQ(Location(reply), c.location) << c.body;
  }
  // Four of the seven cases carry the right name and digest. The two whose redirect is turned down
  // still count, since only the page they land on changes.
  EXPECT_EQ(portal.Logins(), 4);
}

TEST(PortalEndpointsTest, PagesNeedTheSessionAndTheChangeOfUserAnAllowedUser) {
  PortalEndpoints portal;
  portal.AllowAlternateUser("client");
  WebService::Reply page;
  ASSERT_TRUE(portal.Handler()({"GET", "/portal/page.html?n=3", {}, {}}, page));
  EXPECT_EQ(Location(page), "/user/login.html");
  WebService::Reply in;
  // The session cookie stands second here, so it has to be found behind another one.
  ASSERT_TRUE(portal.Handler()(
      {"GET", "/portal/page.html?n=3", {{"Cookie", "a=b; qv_portal=in"}}, {}}, in));
  EXPECT_NE(in.body.find("<title>Portal page 3</title>"), std::string::npos);
  EXPECT_NE(in.body.find("href=\"app:print\""), std::string::npos);

  // One case meets both conditions; the other two each break just one, the user's name or the
  // session.
  for (const auto& [body, cookie, answer] :
       {std::tuple{"user_name=client", "qv_portal=in", "{\"success\":true}"},
        std::tuple{"user_name=other", "qv_portal=in", "{\"success\":false}"},
        std::tuple{"user_name=client", "", "{\"success\":false}"}}) {
    WebService::Reply reply;
    ASSERT_TRUE(portal.Handler()(Post("/user/do_change_user.html?", body, cookie), reply));
    EXPECT_EQ(reply.body, answer) << body << " " << cookie;
  }
  EXPECT_EQ(ParseForm("a=1&b=x%20y&&=z&c"),
            (std::map<std::string, std::string>{{"a", "1"}, {"b", "x y"}, {"c", ""}}));
}

}  // namespace
}  // namespace peers
