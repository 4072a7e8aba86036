// What a web page of the terminal does on the maker's portal, without a
// window: the view tells it what the page is doing (the user's opening of an
// address, a navigation about to start, a page loaded, a page's body text, a
// page asking for a new window) and it answers with the one thing the view is
// to do next (load, post a form, show the loading page, print, read the body,
// apply the zoom, open an announcement window).
//
// Portal pages open logged in: the user's name and password digest are
// posted with the page as redirect to the portal's "/user/do_login.html" (a
// page of the portal under either web scheme) or to the legacy login page
// (any other host). Those two addresses are the only ones the credentials go
// to, and only over https: without an https login address a page is loaded
// plainly. A login page that comes back is posted to again, twice at most.
// After the login, an alternate user of the profile is switched to; the
// portal's answer "\"success\":true" leads on to the page. Links to
// "app:print" print the page. A page's new window opens in place (http and
// https only), except the exchange's company-announcement pages, which open
// in a window of their own.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv2 {

struct PortalSettings {
  std::string portal;         // the portal address, "https://host[:port]"
  std::string legacy_login;   // the legacy login page, ".../users/login.pl?"
  std::string announcements;  // the exchange's company-announcement address
  std::string user_id;
  std::string password_digest;
  std::string alternate_user;  // empty: none
};

struct PortalAction {
  enum class Kind {
    none,               // nothing to do
    load,               // go to `url` plainly (GET)
    post,               // post `fields` to `url`
    show_loading,       // show the loading page; its load leads on to the page
    print,              // print the page shown
    read_body,          // read the page's body text and hand it to OnBody
    apply_zoom,         // an ordinary page arrived: apply the stored zoom
    open_announcement,  // show `url` in the announcement window
  };
  using Fields = std::vector<std::pair<std::string, std::string>>;

  Kind kind = Kind::none;
  std::string url;
  Fields fields;

  bool operator==(const PortalAction&) const = default;
};

class PortalNavigator {
 public:
  // How often a login page that comes back is posted to again.
  static constexpr int kMaxLoginRepeats = 2;
  // The name of the loading page the view shows (a page of its own, not the
  // web's): its address ends in it.
  static constexpr const char* kLoadingAddress = "loading.htm";

  // `window_style`: the rules of the announcement window, which has no
  // loading page, no printing links and no zoom of its own.
  explicit PortalNavigator(PortalSettings settings, bool window_style = false);

  const PortalSettings& settings() const { return settings_; }
  void set_settings(PortalSettings settings) { settings_ = std::move(settings); }
  void set_login_aware(bool on) { login_aware_ = on; }
  bool login_aware() const { return login_aware_; }
  bool login_in_progress() const { return login_in_progress_; }
  const std::string& pending() const { return pending_; }

  // The user opens `url` logged in (through the login post).
  PortalAction Open(const std::string& url);
  // `url` plainly: no login post, no state changed.
  static PortalAction OpenPlain(const std::string& url);
  // `url` through the loading page (logged-in views), else plainly.
  PortalAction OpenPage(const std::string& url);
  // The login post for `url` (Open less the pending page).
  PortalAction LoginPost(const std::string& url);

  struct Decision {
    bool allow = true;
    PortalAction action;  // what to do instead when not allowed
    bool operator==(const Decision&) const = default;
  };
  Decision OnNavigating(const std::string& url);
  PortalAction OnLoaded(const std::string& url);
  PortalAction OnBody(const std::string& text);
  PortalAction OnNewWindow(const std::string& url);

  // Whether `url` is a page of the portal, under http or https.
  bool IsPortalPage(const std::string& url) const;
  // The login address for `url`; empty when none may be used (not https).
  std::string LoginAddressFor(const std::string& url) const;

 private:
  PortalAction RepeatLogin(const std::string& url);
  PortalAction ChangeUser();

  PortalSettings settings_;
  bool window_style_;
  bool login_aware_ = true;
  bool login_in_progress_ = false;
  int login_repeats_ = 0;
  std::string pending_;
};

}  // namespace qv2
