/*
 * Checks the account message and the storing of its settings. One table-driven test builds real
 * privileges for each row and compares the finished message with it; the other writes the filled
 * settings to a memory node and reads them back. Both start from the fixture's values, which the
 * expected texts repeat literally.
 */
#include "qv_orbisk/session/account_message.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/session/account_message_fixture.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

AccountMessageSettings Settings() { return session_testing::FilledAccountMessageSettings(); }

// Builds the expected text separately from the code under test, so a change of wording there makes
// the comparison fail.
std::string Contact(const char* whom, const char* email, const char* tel) {
  return std::string("Alternatively, you can contact ") + whom + " at:\nEmail: " + email +
         "\nTel: " + tel;
}

TEST(AccountMessage, EachCaseSaysItsTextAndLinks) {
  struct Case {
    unsigned message_case;
    int value;
    std::string features;
    const char* profile;
    const char* caption;
    std::string support;
    int link_type;
    const char* link_caption;
  };
  // Features are given by position: 44 zeros put the "1" at index 44, counted from 0.
  const std::string partner_right = std::string(44, '0') + "1";  // feature 44
  const std::string sg = Contact("membership support", "members.sg@example.com", "+65 6000 0000");
  const std::string my = Contact("membership support", "members.my@example.com", "+60 3 0000 0000");
  // The partner rows change one condition at a time: command 3062 without the right and the right
  // with command 1 both keep type 56, while both together give 60, even under the Malaysian
  // profile.
  const Case cases[] = {
      {0, 0, "", "QV_SG", "No Access", sg, 56, "portal.example.com"},
      {0, 3062, "", "QV_SG", "No Access", sg, 56, "portal.example.com"},
      {0, 3062, partner_right, "QV_MY", "No Access",
       Contact("Peloria Charts", "charts@example.org", "+65 6111 1111"), 60, "charts.example.org"},
      {0, 1, partner_right, "QV_SG", "No Access", sg, 56, "portal.example.com"},
      {1, 0, "", "QV_MY", "Confirm User Name", my, 51, "portal.example.com"},
      {2, 0, "", "QV_SG", "Update Profile", sg, 52, "portal.example.com"},
      {3, 0, "", "QV_MY", "Invalid Username or Password", my, 51, "portal.example.com"},
      {3, 0, "", "", "Invalid Username or Password", sg, 51, "portal.example.com"},  // 2047
      {4, 0, "", "QV_SG", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.message_case) + " " + std::to_string(c.value) + " " + c.profile);
    // Made anew for each row, so no right or profile carries over from the row before.
    OptionManagerImpl options;
    UserPrivileges privileges(options);
    privileges.SetPrivileges(c.features, "", c.profile);
    const auto m = make_account_message(c.message_case, c.value, privileges, Settings());
    EXPECT_EQ(m.caption, c.caption);
    EXPECT_EQ(m.support_text, c.support);
    EXPECT_EQ(m.link_type, c.link_type);
    EXPECT_EQ(m.link_caption, c.link_caption);
    EXPECT_EQ(m.link_url, c.link_type ? "https://portal.example.com/home/redirect.html?&type=" +
                                            std::to_string(c.link_type)
                                      : "");
    // Cases 0 to 3 have a main text; the unlisted case 4 must leave it empty.
    EXPECT_EQ(m.main_text.empty(), c.message_case > 3);
  }
}

TEST(AccountMessage, SettingsRoundTrip) {
  auto node = std::make_shared<kit::PropNode>();
  {
    // The inner block ends the storing exchange before the same node is opened for loading.
    auto s = Settings();
    kit::MemoryPropExchange px(node, false);
    s.Exchange(px);
  }
  AccountMessageSettings loaded;
  kit::MemoryPropExchange px(node, true);
  loaded.Exchange(px);
  EXPECT_EQ(loaded.my_support_email, "members.my@example.com");
  EXPECT_EQ(loaded.partner_host, "charts.example.org");
  // One value for each of the eight keys; a key used twice by mistake would lower the count.
  EXPECT_EQ(node->values.size(), 8u);
}

}  // namespace
