/*
 * These tests play the view's part for PortalNavigator: they hand it addresses, finished loads and
 * body text, and compare the PortalAction or Decision that comes back by value. The navigator
 * keeps the pending page, the login flag and the count of repeated logins between calls, so the
 * order of calls inside a test is part of what is tested. Table tests build a fresh navigator for
 * each case, so that nothing carries over from one to the next. The addresses and user come from
 * Settings(), which a test alters or extends where it needs to.
 */
#include "qv_orbisk/desktop/portal_navigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv2 {
namespace {

using Kind = PortalAction::Kind;
using Fields = PortalAction::Fields;

// The portal, the legacy login page and the announcements lie on three different hosts, so the
// address in an expected action shows which rule chose it. With no alternate user given, no change
// of user comes between the login and the page.
PortalSettings Settings(std::string alternate = {}) {
  return {"https://portal.test:8443", "https://legacy.test/users/login.pl?",
          "https://exchange.test/market/listed-companies/company-announcements", "ann",
          "0cc175b9c0f1b6a831c399e269772661", std::move(alternate)};
}

// Must stay the portal address of Settings() followed by "/user/do_login.html"; a change to the
// host or port there has to be made here too.
const char* kPortalLogin = "https://portal.test:8443/user/do_login.html";

TEST(PortalNavigatorTest, OpeningPostsNameAndDigestToTheLoginAddressOfTheTarget) {
  struct Case {
    const char* target;
    const char* login;  // empty: loaded plainly
    // Compared as a vector of pairs, so the order of the form's fields matters as well as their
    // contents.
    Fields fields;
  };
  const std::string digest = Settings().password_digest;
  const std::vector<Case> cases = {
      // The portal under both schemes and in any letter case.
      {"https://portal.test:8443/home/page.html?a=1&b=2", kPortalLogin,
       {{"name", "ann"}, {"password_m", digest},
        {"redirect", "https://portal.test:8443/home/page.html?a=1&b=2"}}},
      {"http://PORTAL.test:8443/x", kPortalLogin,
       {{"name", "ann"}, {"password_m", digest}, {"redirect", "http://PORTAL.test:8443/x"}}},
      // Another host, and hosts that only look like the portal's.
      {"https://news.test/story?id=4", "https://legacy.test/users/login.pl?",
       {{"name", "ann"}, {"password_m", digest}, {"redirect", "https://news.test/story?id=4"}}},
      {"https://portal.test:84430/x", "https://legacy.test/users/login.pl?",
       {{"name", "ann"}, {"password_m", digest}, {"redirect", "https://portal.test:84430/x"}}},
      {"https://evil.test/?u=//portal.test:8443/", "https://legacy.test/users/login.pl?",
       {{"name", "ann"}, {"password_m", digest},
        {"redirect", "https://evil.test/?u=//portal.test:8443/"}}},
      // The redirect pages: the digest too, never the clear password.
      {"https://portal.test:8443/cgi/redirect.pl?to=1", kPortalLogin,
       {{"name", "ann"}, {"password_m", digest}, {"chg_user", ""}}},
      {"https://portal.test:8443/users/notlogin.pl", kPortalLogin,
       {{"name", "ann"}, {"password_m", digest}, {"chg_user", ""}}},
  };
  for (const Case& c : cases) {
    PortalNavigator navigator(Settings());
    const PortalAction action = navigator.Open(c.target);
    EXPECT_EQ(action, (PortalAction{Kind::post, c.login, c.fields})) << c.target;
    EXPECT_TRUE(navigator.login_in_progress()) << c.target;
    // The target is remembered even where the form has no redirect field, as for the two redirect
    // pages.
    EXPECT_EQ(navigator.pending(), c.target);
  }
}

TEST(PortalNavigatorTest, CredentialsTravelOnlyOverHttps) {
  // A portal on plain http, and a legacy page on http: the page opens
  // without the login.
  PortalSettings plain = Settings();
  // Both login addresses lose https, so neither the portal target nor the one on another host has
  // a login address left to use.
  plain.portal = "http://portal.test:8443";
  plain.legacy_login = "http://legacy.test/users/login.pl?";
  // The second target is itself https: the scheme of the login address decides, not that of the
  // page.
  for (const char* target : {"http://portal.test:8443/x", "https://news.test/y"}) {
    PortalNavigator navigator(plain);
    // The empty field list in the expected action is what shows that neither name nor digest goes
    // along.
    EXPECT_EQ(navigator.Open(target), (PortalAction{Kind::load, target, {}})) << target;
    EXPECT_FALSE(navigator.login_in_progress());
  }
  // Only web addresses are opened at all.
  PortalNavigator navigator(Settings());
  EXPECT_EQ(navigator.Open("file:///etc/passwd").kind, Kind::none);
  // OpenPlain is static and has no settings to consult, so it has to refuse other schemes by
  // itself.
  EXPECT_EQ(PortalNavigator::OpenPlain("file:///etc/passwd").kind, Kind::none);
  EXPECT_EQ(PortalNavigator::OpenPlain("javascript:alert(1)").kind, Kind::none);
}

TEST(PortalNavigatorTest, TheWelcomePageLeadsThroughTheLoadingPageToTheTarget) {
  PortalNavigator navigator(Settings());
  const std::string target = "https://portal.test:8443/home/page.html";
  // Called for its effect: it stores the target as pending and marks the login as in progress,
  // which the steps below rely on.
  navigator.Open(target);
  // The program's own post passes the navigating rules.
  EXPECT_EQ(navigator.OnNavigating(kPortalLogin), PortalNavigator::Decision{});
  EXPECT_EQ(navigator.OnLoaded("https://portal.test:8443/users/welcome.pl"),
            (PortalAction{Kind::show_loading, PortalNavigator::kLoadingAddress, {}}));
  // The flag falls at the welcome page already, before the target itself has been fetched.
  EXPECT_FALSE(navigator.login_in_progress());
  // The loading page's address says nothing of the target, which comes from the pending page kept
  // since Open.
  EXPECT_EQ(navigator.OnLoaded(PortalNavigator::kLoadingAddress),
            (PortalAction{Kind::load, target, {}}));
  // With the login over, the target counts as an ordinary page and does not go round through the
  // loading page again.
  EXPECT_EQ(navigator.OnLoaded(target).kind, Kind::apply_zoom);
}

TEST(PortalNavigatorTest, AReturningLoginPageIsPostedToTwiceAtMost) {
  PortalNavigator navigator(Settings());
  navigator.Open("https://portal.test:8443/a");
  navigator.OnLoaded("https://portal.test:8443/a");  // in, as far as the portal said
  // This is the page that asks for a login, not the "do_login.html" the form is posted to, and it
  // is recognised with a query attached.
  const std::string login = "https://portal.test:8443/user/login.html?next=a";
  EXPECT_EQ(navigator.OnLoaded(login).kind, Kind::post);
  EXPECT_EQ(navigator.OnLoaded(login).kind, Kind::post);
  // With kMaxLoginRepeats at 2, the two loads above used up both repeats, so the third gets no
  // post. Without the limit, a refused login would bring the page back and be posted to endlessly.
  EXPECT_EQ(navigator.OnLoaded(login).kind, Kind::none);
  // A navigation towards a login address past the limit goes ahead.
  navigator.OnLoaded("https://portal.test:8443/b");
  // The ordinary page loaded just before does not give the repeats back; only a new Open does, as
  // the next steps show.
  EXPECT_EQ(navigator.OnNavigating("https://legacy.test/users/login.pl?x"),
            PortalNavigator::Decision{});
  // The user's next opening counts anew.
  navigator.Open("https://portal.test:8443/c");
  navigator.OnLoaded("https://portal.test:8443/c");
  // Page "c" has loaded first, so this navigation does not belong to a login still under way.
  const PortalNavigator::Decision again = navigator.OnNavigating("https://legacy.test/users/login.pl?x");
  EXPECT_FALSE(again.allow);
  EXPECT_EQ(again.action.kind, Kind::post);
  // The post goes to the legacy address from the settings, without the "x" of the navigation,
  // although the page opened last is on the portal.
  EXPECT_EQ(again.action.url, "https://legacy.test/users/login.pl?");
}

TEST(PortalNavigatorTest, PrintLinksPrintAndStayOnThePage) {
  PortalNavigator navigator(Settings());
  // The navigation is refused and the print action travels in the same Decision, so the page shown
  // is not replaced.
  EXPECT_EQ(navigator.OnNavigating("app:print"),
            (PortalNavigator::Decision{false, {Kind::print, {}, {}}}));
  EXPECT_EQ(navigator.OnNavigating("https://portal.test:8443/page"), PortalNavigator::Decision{});
}

TEST(PortalNavigatorTest, ChangesToTheAlternateUserAndFollowsOnlyASuccess) {
  struct Case {
    const char* body;
    Kind then;
  };
  for (const Case& c : {Case{"{\"success\":true}", Kind::show_loading},
                        Case{"{\"success\":false}", Kind::none}, Case{"", Kind::none}}) {
    PortalNavigator navigator(Settings("bob"));
    const std::string target = "https://portal.test:8443/t";
    navigator.Open(target);
    // The target's arrival after the login sets off the change of user instead of ending the
    // sequence. The form names only the alternate user; the digest is not sent again.
    EXPECT_EQ(navigator.OnLoaded(target),
              (PortalAction{Kind::post, "https://portal.test:8443/user/do_change_user.html?",
                            {{"user_name", "bob"}}}));
    // That the answer loaded does not tell whether the change succeeded, so its text is asked for.
    EXPECT_EQ(navigator.OnLoaded("https://portal.test:8443/user/do_change_user.html?").kind,
              Kind::read_body);
    EXPECT_EQ(navigator.OnBody(c.body).kind, c.then) << c.body;
    if (c.then == Kind::show_loading) {
      // The pending target has outlived the change of user and is what the loading page leads to.
      EXPECT_EQ(navigator.OnLoaded(PortalNavigator::kLoadingAddress),
                (PortalAction{Kind::load, target, {}}));
    }
  }
}

TEST(PortalNavigatorTest, NewWindowsOpenTheirOwnTargetInPlace) {
  PortalNavigator navigator(Settings());
  // Begins a login on purpose, so that the check of the flag below shows a new window ending it.
  navigator.Open("https://portal.test:8443/t");
  // A portal page, yet loaded without a login post: the field list is empty.
  EXPECT_EQ(navigator.OnNewWindow("https://portal.test:8443/popup"),
            (PortalAction{Kind::load, "https://portal.test:8443/popup", {}}));
  EXPECT_FALSE(navigator.login_in_progress());
  // Longer than the announcement address in the settings by "?id=9", so comparing whole addresses
  // would miss it.
  const std::string announcement =
      "https://exchange.test/market/listed-companies/company-announcements?id=9";
  EXPECT_EQ(navigator.OnNewWindow(announcement),
            (PortalAction{Kind::open_announcement, announcement, {}}));
  for (const char* refused : {"file:///tmp/x", "javascript:void(0)", "data:text/html,x", ""})
    EXPECT_EQ(navigator.OnNewWindow(refused).kind, Kind::none) << refused;
}

TEST(PortalNavigatorTest, WithoutLoginAwarenessEveryPageLoadsPlainly) {
  PortalNavigator navigator(Settings());
  navigator.set_login_aware(false);
  EXPECT_EQ(navigator.Open("https://portal.test:8443/a"),
            (PortalAction{Kind::load, "https://portal.test:8443/a", {}}));
  EXPECT_EQ(navigator.OpenPage("https://portal.test:8443/a"),
            (PortalAction{Kind::load, "https://portal.test:8443/a", {}}));
  // A plain opening leaves no page behind for a later load to return to.
  EXPECT_TRUE(navigator.pending().empty());
  // The print link is not singled out here and passes like any other navigation.
  EXPECT_EQ(navigator.OnNavigating("app:print"), PortalNavigator::Decision{});
  EXPECT_EQ(navigator.OnLoaded("https://portal.test:8443/user/login.html").kind, Kind::none);
}

TEST(PortalNavigatorTest, TheWindowsLoginHandsAnotherHostsQueryOnAsFields) {
  const std::string digest = Settings().password_digest;
  struct Case {
    const char* target;
    const char* login;
    Fields fields;
  };
  // In the second case "%2E" becomes "." and "+" a space, giving "D05.SI" and "en gb", and no
  // redirect field is sent. The login address as its own target gets no redirect either, which
  // would only lead back to the login.
  const std::vector<Case> cases = {
      {"https://portal.test:8443/p?x=1", kPortalLogin,
       {{"name", "ann"}, {"password_m", digest}, {"redirect", "https://portal.test:8443/p?x=1"}}},
      // The query's pairs follow the form's own, decoded: joined with "&".
      {"https://other.test/a?code=D05%2ESI&lang=en+gb", "https://legacy.test/users/login.pl?",
       {{"name", "ann"}, {"password_m", digest}, {"code", "D05.SI"}, {"lang", "en gb"}}},
      {"https://other.test/a", "https://legacy.test/users/login.pl?",
       {{"name", "ann"}, {"password_m", digest}}},
      {kPortalLogin, kPortalLogin, {{"name", "ann"}, {"password_m", digest}}},
  };
  for (const Case& c : cases) {
    PortalNavigator window(Settings(), true);
    EXPECT_EQ(window.Open(c.target), (PortalAction{Kind::post, c.login, c.fields})) << c.target;
  }
  // After the post, the welcome page leads straight to the page, flag or not.
  PortalNavigator window(Settings(), true);
  window.Open("https://portal.test:8443/p");
  window.OnNewWindow("https://portal.test:8443/q");  // clears the flag
  // The pending page is still "p": the new window cleared the flag without putting "q" in its
  // place.
  EXPECT_EQ(window.OnLoaded("https://portal.test:8443/users/welcome.pl"),
            (PortalAction{Kind::load, "https://portal.test:8443/p", {}}));
  EXPECT_EQ(window.OnNavigating("app:print"), PortalNavigator::Decision{});
}

}  // namespace
}  // namespace qv2
