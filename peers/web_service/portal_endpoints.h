#pragma once

#include <map>
#include <mutex>
#include <string>

#include "peers/web_service/web_service.h"

namespace peers {

// The web portal's pages on the web-service stand-in, for the terminal's
// browser frames:
//   POST /user/do_login.html      the portal's login: "name" and
//   POST /users/login.pl?...      "password_m" (the digest) of a known user
//                                 give the session cookie and a redirect to
//                                 "redirect" (a page of this host only), else
//                                 to /users/welcome.pl; a wrong name or digest
//                                 redirects to /user/login.html
//   /users/welcome.pl             the welcome page
//   /user/login.html              the portal's login page
//   POST /user/do_change_user.html?  "user_name": {"success":true} with a
//                                 session and a user the stand-in allows
//   /portal/page.html?n=N         page N, with the session only (otherwise a
//                                 redirect to /user/login.html): links to page
//                                 N+1, to "app:print", to a new window, to a
//                                 company announcement, and to a download
//   /portal/popup.html            the new window's page
//   /market/listed-companies/company-announcements?id=K  announcement K
//   /portal/download/report.csv   a file to save (an attachment)
// Other requests are left to the service.
class PortalEndpoints {
 public:
  static constexpr const char* kCookie = "qv_portal";
  static constexpr const char* kDownloadText = "code,price\nD05.SI,12.5\n";

  WebService::Handler Handler();

  void AddUser(const std::string& name, const std::string& digest);
  // The digest the terminal sends: MD5 of the password with its ASCII
  // letters lower-cased, as 32 lower-case hexadecimal digits.
  static std::string DigestOf(const std::string& password);
  // A user the change of user may switch to.
  void AllowAlternateUser(const std::string& name);
  // Successful logins so far.
  int Logins() const;

 private:
  bool Handle(const WebService::Request& request, WebService::Reply& reply);
  bool LoggedIn(const WebService::Request& request) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::string> users_;
  std::map<std::string, bool> alternates_;
  int logins_ = 0;
};

// The pairs of a form body or query text, decoded; later pairs of a name win.
std::map<std::string, std::string> ParseForm(std::string_view text);

}  // namespace peers
