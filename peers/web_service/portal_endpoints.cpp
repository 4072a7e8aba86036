/*
 * Plays a small web portal with a login, pages for a logged-in user, a change of user and a
 * download. Handle splits the target at the question mark and tries the paths in turn, returning
 * false when none fits. A login compares the posted digest with the stored one and sets a cookie,
 * which the portal page and the change of user then look for in later requests. No session is
 * stored on this side, so the cookie text alone carries it. The mutex guards the two user tables
 * and the login count.
 */
#include "peers/web_service/portal_endpoints.h"

#include <openssl/evp.h>

#include <cctype>
#include <string_view>

namespace peers {
namespace {

// Shared by the link on the portal page and the branch that answers it, so the two cannot drift
// apart.
constexpr std::string_view kAnnouncements = "/market/listed-companies/company-announcements";

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only the title is escaped. The body goes in as markup, so a caller must escape request text
// before putting it there; the callers here pass constants and numbers.
void Page(WebService::Reply& reply, const std::string& title, const std::string& body) {
  reply.contentType = "text/html; charset=utf-8";
  reply.body = "<html><head><title>" + Escape(title) + "</title></head><body><h1>" +
               Escape(title) + "</h1>" + body + "</body></html>";
}

// Location is appended to the headers already present, which is how the login's Set-Cookie stays
// on the same reply.
void Redirect(WebService::Reply& reply, const std::string& location) {
  reply.status = 302;
  reply.contentType = "text/html";
  reply.headers.emplace_back("Location", location);
  reply.body = "<html><body>moved</body></html>";
}

// Only a page of this host (a path) or one naming the request's own host.
std::string LocalTarget(const std::string& redirect, const std::string& host) {
  // Two leading slashes are refused because a browser reads "//name/x" as page /x on the host
  // "name".
  if (redirect.starts_with("/") && !redirect.starts_with("//")) return redirect;
  for (const char* scheme : {"https://", "http://"}) {
    const std::string prefix = scheme + host;
    if (redirect.starts_with(prefix) &&
        (redirect.size() == prefix.size() || redirect[prefix.size()] == '/'))
      return redirect.substr(prefix.size()).empty() ? "/" : redirect.substr(prefix.size());
  }
  return {};
}

}  // namespace

// Splits at the separators before decoding, so an encoded "&" or "=" stays inside its value. In
// "a=1&&=z&c" the empty piece and "=z" are dropped for lack of a name, while "c" is kept with an
// empty value.
std::map<std::string, std::string> ParseForm(std::string_view text) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    const std::string name = DecodeQueryValue(pair.substr(0, equals));
    if (name.empty()) continue;
    fields[name] = equals == std::string_view::npos ? std::string()
                                                    : DecodeQueryValue(pair.substr(equals + 1));
  }
  return fields;
}

WebService::Handler PortalEndpoints::Handler() {
  return [this](const WebService::Request& request, WebService::Reply& reply) {
    return Handle(request, reply);
  };
}

std::string PortalEndpoints::DigestOf(const std::string& password) {
  std::string lower = password;
  // Only A to Z are changed, whatever the locale, so "Secret" and "secret" share a digest.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(lower.data(), lower.size(), digest, &size, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    // The high half of the byte comes first, so 0x5e is written "5e"; MD5's 16 bytes give 32
    // digits.
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

// The login compares digests character by character, so this one must be written as DigestOf
// writes it. Adding a name again replaces its digest.
void PortalEndpoints::AddUser(const std::string& name, const std::string& digest) {
  std::lock_guard lock(mutex_);
  users_[name] = digest;
}

void PortalEndpoints::AllowAlternateUser(const std::string& name) {
  std::lock_guard lock(mutex_);
  alternates_[name] = true;
}

int PortalEndpoints::Logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

// Reads no member that the mutex guards, so it can be called with the lock held, as the change of
// user does. The cookie may follow others in the header.
bool PortalEndpoints::LoggedIn(const WebService::Request& request) const {
  const std::string cookies = request.Header("Cookie");
  return cookies.find(std::string(kCookie) + "=in") != std::string::npos;
}

bool PortalEndpoints::Handle(const WebService::Request& request, WebService::Reply& reply) {
  const std::string& target = request.target;
  const std::size_t question = target.find('?');
  const std::string path = target.substr(0, question);
  const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);

  if ((path == "/user/do_login.html" || path == "/users/login.pl") && request.method == "POST") {
    const auto form = ParseForm(request.body);
    const auto value = [&](const char* key) {
      const auto it = form.find(key);
      return it == form.end() ? std::string() : it->second;
    };
    bool known = false;
    {
      std::lock_guard lock(mutex_);
      const auto it = users_.find(value("name"));
      // An empty digest is turned down even if the stored one is empty too.
      known = it != users_.end() && !value("password_m").empty() && it->second == value("password_m");
      if (known) ++logins_;
    }
    if (!known) {
      Redirect(reply, "/user/login.html?failed=1");
      return true;
    }
    // The path covers both /portal and /user, so the cookie comes back for the pages and for the
    // change of user.
    reply.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=in; Path=/; Secure; HttpOnly");
    const std::string next = LocalTarget(value("redirect"), request.Header("Host"));
    // An empty result means the redirect was missing or not accepted; the login itself still
    // stands.
    Redirect(reply, next.empty() ? "/users/welcome.pl" : next);
    return true;
  }
  if (path == "/users/welcome.pl") {
    Page(reply, "Welcome to the portal", "<p>You are logged in.</p>");
    return true;
  }
  if (path == "/user/login.html") {
    Page(reply, "Portal login", "<form method=\"post\" action=\"/user/do_login.html\"></form>");
    return true;
  }
  if (path == "/user/do_change_user.html" && request.method == "POST") {
    const auto form = ParseForm(request.body);
    const auto it = form.find("user_name");
    bool allowed = false;
    {
      std::lock_guard lock(mutex_);
      // The user's name is looked up only after the session and the field are found, so the
      // iterator is valid when it is read.
      allowed = LoggedIn(request) && it != form.end() && alternates_.count(it->second) > 0;
    }
    reply.contentType = "text/html";
    reply.body = allowed ? "{\"success\":true}" : "{\"success\":false}";
    return true;
  }
  if (path == "/portal/page.html") {
    if (!LoggedIn(request)) {
      Redirect(reply, "/user/login.html");
      return true;
    }
    const auto form = ParseForm(query);
    const auto it = form.find("n");
    int number = 1;
    // stoi throws for text without a leading number and for values too large for an int; both fall
    // back to page 1. Numbers outside 1 to 1000 do the same, so the "next" link of page 1000 names
    // 1001 but shows page 1.
    try {
      number = it == form.end() ? 1 : std::stoi(it->second);
    } catch (const std::exception&) {
      number = 1;
    }
    if (number < 1 || number > 1000) number = 1;
    const std::string next = std::to_string(number + 1);
    Page(reply, "Portal page " + std::to_string(number),
         "<p>The portal's page for a logged-in user.</p><ul>"
         "<li><a id=\"next\" href=\"/portal/page.html?n=" + next + "\">Page " + next + "</a></li>"
         "<li><a id=\"print\" href=\"app:print\">Print this page</a></li>"
         "<li><a id=\"popup\" href=\"/portal/popup.html\" target=\"_blank\">Open in a new window</a></li>"
         "<li><a id=\"announcement\" href=\"" + std::string(kAnnouncements) + "?id=" +
             std::to_string(number) + "\" target=\"_blank\">Company announcement</a></li>"
         "<li><a id=\"download\" href=\"/portal/download/report.csv\">Download the report</a></li>"
         "</ul>");
    return true;
  }
  if (path == "/portal/popup.html") {
    Page(reply, "Portal pop-up", "<p>A page that asked for a window of its own.</p>");
    return true;
  }
  if (path == kAnnouncements) {
    const auto form = ParseForm(query);
    const auto it = form.find("id");
    const std::string id = it == form.end() ? std::string() : it->second;
    // The id is cut to 20 bytes for the title, and Page escapes it. An absent id is an empty
    // string, for which substr(0, 20) is valid.
    Page(reply, "Company announcement " + id.substr(0, 20), "<p>An exchange announcement.</p>");
    return true;
  }
  if (path == "/portal/download/report.csv") {
    reply.contentType = "application/octet-stream";
    // "attachment" makes a browser save the reply under this name instead of showing it.
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"report.csv\"");
    reply.body = kDownloadText;
    return true;
  }
  return false;
}

}  // namespace peers
