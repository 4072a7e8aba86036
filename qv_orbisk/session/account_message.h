#pragma once

#include <functional>
#include <string>

class UserPrivileges;

namespace kit {
class PropExchange;
}

// The contacts and addresses the account message shows: configuration of the
// delivery, loaded at start-up.
struct AccountMessageSettings {
  std::string sg_support_email, sg_support_tel;  // membership support, Singapore
  std::string my_support_email, my_support_tel;  // membership support, Malaysia
  std::string partner_email, partner_tel;        // the charting partner
  std::string portal_host;                       // caption of links to the web portal
  std::string partner_host;                      // caption of the partner's link
  // The web portal's redirect link of a redirect type (the shell's links).
  std::function<std::string(int redirect_type)> redirect_url;

  // Loads or stores the texts as "SupportEmailSG", "SupportTelSG",
  // "SupportEmailMY", "SupportTelMY", "PartnerEmail", "PartnerTel",
  // "PortalHost" and "PartnerHost".
  void Exchange(kit::PropExchange& px);

  // The program's settings.
  static AccountMessageSettings& Program();
};

// What the account message says in each of its cases.
struct AccountMessage {
  enum Case : unsigned {
    kNoAccess = 0,
    kConfirmUserName = 1,
    kUpdateProfile = 2,
    kInvalidLogin = 3
  };
  // The refused command that asks for the partner's page when the user holds
  // a partner study right.
  static constexpr int kPartnerCommand = 3062;

  std::string caption;  // empty: the dialog's own caption
  std::string main_text;
  std::string support_text;
  int link_type = 0;  // redirect type of the link; 0 for none
  std::string link_caption;
  std::string link_url;
};

// The message for a case and the refused command's id (0 when none); a case
// not listed gives an empty message.
AccountMessage make_account_message(unsigned message_case, int value,
                                    const UserPrivileges& privileges,
                                    const AccountMessageSettings& settings);
