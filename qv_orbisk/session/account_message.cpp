/*
 * Picks the wording, contact and link of the account message from a case number, the refused
 * command and the user's privileges. make_account_message sets the texts and link type by case,
 * then the contact by market profile, and may swap in the partner's contact and link before it
 * asks for the address. Contacts and hosts come from AccountMessageSettings, which Exchange loads
 * or stores; redirect_url is not part of that exchange and has to be set in code.
 */
#include "qv_orbisk/session/account_message.h"

#include "kit/prop_exchange.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

std::string contact_text(const std::string& whom, const std::string& email,
                         const std::string& tel) {
  return "Alternatively, you can contact " + whom + " at:\nEmail: " + email + "\nTel: " + tel;
}

}  // namespace

void AccountMessageSettings::Exchange(kit::PropExchange& px) {
  px.Exchange("SupportEmailSG", sg_support_email);
  px.Exchange("SupportTelSG", sg_support_tel);
  px.Exchange("SupportEmailMY", my_support_email);
  px.Exchange("SupportTelMY", my_support_tel);
  px.Exchange("PartnerEmail", partner_email);
  px.Exchange("PartnerTel", partner_tel);
  px.Exchange("PortalHost", portal_host);
  px.Exchange("PartnerHost", partner_host);
}

AccountMessageSettings& AccountMessageSettings::Program() {
  static AccountMessageSettings settings;
  return settings;
}

AccountMessage make_account_message(unsigned message_case, int value,
                                    const UserPrivileges& privileges,
                                    const AccountMessageSettings& settings) {
  AccountMessage m;
  switch (message_case) {
    case AccountMessage::kNoAccess:
      m.caption = "No Access";
      m.main_text =
          "You do not have access to this feature.\nTo subscribe, please click on the link below:";
      m.link_type = 56;
      break;
    case AccountMessage::kConfirmUserName:
      m.caption = "Confirm User Name";
      m.main_text =
          "You have not confirmed your user name.\nPlease click on the link below to confirm "
          "your user name:";
      m.link_type = 51;
      break;
    case AccountMessage::kUpdateProfile:
      m.caption = "Update Profile";
      m.main_text =
          "You have not updated your profile.\nPlease click on the link below to update your "
          "profile:";
      m.link_type = 52;
      break;
    case AccountMessage::kInvalidLogin:
      m.caption = "Invalid Username or Password";
      m.main_text =
          "Quorvex Orbisk is for members only.\nTo subscribe, please click on the link below:";
      m.link_type = 51;
      break;
    default:
      // Leaves before a contact or link is filled in, so case 4 keeps empty texts and link type 0.
      return m;
  }
  m.link_caption = settings.portal_host;
  if (privileges.GetMarketProfile() == 1)
    m.support_text =
        contact_text("membership support", settings.my_support_email, settings.my_support_tel);
  else
    m.support_text =
        contact_text("membership support", settings.sg_support_email, settings.sg_support_tel);
  // Runs after the general contact is set, because it overrides it: case 0 with command 3062 and
  // the study right turns link type 56 into 60, whatever the market profile.
  if (message_case == AccountMessage::kNoAccess && value == AccountMessage::kPartnerCommand &&
      privileges.HasStudyServicePrivilege("", 2047)) {
    m.support_text = contact_text("Peloria Charts", settings.partner_email, settings.partner_tel);
    m.link_type = 60;
    m.link_caption = settings.partner_host;
  }
  // Has to follow the partner branch, which may still change link_type. The test is needed because
  // calling an empty std::function throws.
  if (settings.redirect_url) m.link_url = settings.redirect_url(m.link_type);
  return m;
}
