#include "qv_orbisk/desktop/portal_navigator.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "qv_orbisk/common/url_escape.h"

namespace qv2 {
namespace {

constexpr std::string_view kPortalLogin = "/user/do_login.html";
constexpr std::string_view kChangeUser = "/user/do_change_user.html?";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The address less its web scheme; empty for one of another scheme.
std::string_view WithoutScheme(std::string_view url) {
  if (StartsWithNoCase(url, "https://")) return url.substr(8);
  if (StartsWithNoCase(url, "http://")) return url.substr(7);
  return {};
}

bool IsHttps(std::string_view url) { return StartsWithNoCase(url, "https://") && url.size() > 8; }

bool IsWeb(std::string_view url) { return !WithoutScheme(url).empty(); }

// The pairs of a query text, decoded ("+" is a blank); pairs without a name
// are dropped.
PortalAction::Fields QueryFields(std::string_view query) {
  PortalAction::Fields fields;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    auto decode = [](std::string_view text) {
      std::string plain(text);
      std::replace(plain.begin(), plain.end(), '+', ' ');
      return url_unescape(plain);
    };
    std::string name = decode(pair.substr(0, equals));
    if (name.empty()) continue;
    fields.emplace_back(std::move(name),
                        equals == std::string_view::npos ? std::string() : decode(pair.substr(equals + 1)));
  }
  return fields;
}

}  // namespace

PortalNavigator::PortalNavigator(PortalSettings settings, bool window_style)
    : settings_(std::move(settings)), window_style_(window_style) {}

bool PortalNavigator::IsPortalPage(const std::string& url) const {
  const std::string_view portal = WithoutScheme(settings_.portal);
  const std::string_view rest = WithoutScheme(url);
  if (portal.empty() || rest.size() < portal.size()) return false;
  // The host (and port) compare whole: "portal.test.evil" is no page of
  // "portal.test". Host names compare in any letter case.
  for (std::size_t i = 0; i < portal.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(rest[i])) !=
        std::tolower(static_cast<unsigned char>(portal[i])))
      return false;
  if (rest.size() == portal.size()) return true;
  const char next = rest[portal.size()];
  return portal.back() == '/' || next == '/' || next == '?' || next == '#';
}

std::string PortalNavigator::LoginAddressFor(const std::string& url) const {
  std::string address;
  if (IsPortalPage(url)) {
    std::string_view portal = settings_.portal;
    while (!portal.empty() && portal.back() == '/') portal.remove_suffix(1);
    address = std::string(portal) + std::string(kPortalLogin);
  } else {
    address = settings_.legacy_login;
  }
  // The name and the digest travel only encrypted.
  return IsHttps(address) ? address : std::string();
}

PortalAction PortalNavigator::LoginPost(const std::string& url) {
  const std::string address = LoginAddressFor(url);
  if (address.empty() || settings_.user_id.empty()) {
    login_in_progress_ = false;
    return OpenPlain(url);
  }
  login_in_progress_ = true;
  PortalAction post{PortalAction::Kind::post, address, {}};
  post.fields.emplace_back("name", settings_.user_id);
  // The digest, never the password itself, also for the redirect pages.
  post.fields.emplace_back("password_m", settings_.password_digest);
  if (Contains(url, "redirect.pl") || Contains(url, "/users/notlogin.pl")) {
    post.fields.emplace_back("chg_user", settings_.alternate_user);
    return post;
  }
  if (!window_style_) {
    post.fields.emplace_back("redirect", url);
    return post;
  }
  // The window's form: the portal's pages as redirect; another host's page
  // hands its own query on as further fields.
  if (address == url) return post;
  if (IsPortalPage(url)) {
    post.fields.emplace_back("redirect", url);
  } else {
    const std::size_t question = url.find('?');
    const std::string_view query =
        question == std::string::npos ? std::string_view() : std::string_view(url).substr(question + 1);
    for (auto& field : QueryFields(query)) post.fields.push_back(std::move(field));
  }
  return post;
}

PortalAction PortalNavigator::Open(const std::string& url) {
  if (!IsWeb(url)) return {};
  login_repeats_ = 0;
  if (!login_aware_ && !window_style_) return OpenPage(url);
  pending_ = url;
  return LoginPost(url);
}

PortalAction PortalNavigator::OpenPlain(const std::string& url) {
  if (!IsWeb(url)) return {};
  return {PortalAction::Kind::load, url, {}};
}

PortalAction PortalNavigator::OpenPage(const std::string& url) {
  if (login_aware_ && !window_style_) {
    pending_ = url;
    return {PortalAction::Kind::show_loading, kLoadingAddress, {}};
  }
  pending_.clear();
  return OpenPlain(url);
}

PortalAction PortalNavigator::RepeatLogin(const std::string& url) {
  if (login_repeats_ >= kMaxLoginRepeats) return {};
  ++login_repeats_;
  return LoginPost(url);
}

PortalAction PortalNavigator::ChangeUser() {
  std::string_view portal = settings_.portal;
  while (!portal.empty() && portal.back() == '/') portal.remove_suffix(1);
  return {PortalAction::Kind::post,
          std::string(portal) + std::string(kChangeUser),
          {{"user_name", settings_.alternate_user}}};
}

PortalNavigator::Decision PortalNavigator::OnNavigating(const std::string& url) {
  if (!login_aware_ || window_style_) return {};
  if ((Contains(url, "/users/login.pl") || Contains(url, kPortalLogin)) && !login_in_progress_) {
    PortalAction login = RepeatLogin(url);
    // Past the limit the portal's login page shows, for the user to answer.
    if (login.kind == PortalAction::Kind::none) return {};
    return {false, std::move(login)};
  }
  if (Contains(url, "app:print")) return {false, {PortalAction::Kind::print, {}, {}}};
  return {};
}

PortalAction PortalNavigator::OnLoaded(const std::string& url) {
  if (!login_aware_ && !window_style_) return {};
  const std::string plain = url_unescape(url);
  if (Contains(plain, "/users/welcome.pl") && (login_in_progress_ || window_style_)) {
    login_in_progress_ = false;
    return window_style_ ? OpenPlain(pending_) : OpenPage(pending_);
  }
  // A login page is never the page the login led to, though it is the
  // portal's: it is answered again, within the limit.
  if (!window_style_ &&
      (Contains(plain, "/user/login.html") || Contains(plain, "/users/notlogin.pl"))) {
    login_in_progress_ = false;
    return RepeatLogin(plain);
  }
  if (IsPortalPage(plain) && login_in_progress_) {
    login_in_progress_ = false;
    if (!settings_.alternate_user.empty()) return ChangeUser();
    // The page itself has come: shown at the user's zoom.
    return window_style_ ? PortalAction{} : PortalAction{PortalAction::Kind::apply_zoom, {}, {}};
  }
  if (Contains(plain, kChangeUser)) return {PortalAction::Kind::read_body, {}, {}};
  if (window_style_) return {};
  if (Contains(plain, "loading.htm")) return OpenPlain(pending_);
  // Whatever page the post led to, the post is over: a login page reached
  // later is the portal's, to be answered again.
  login_in_progress_ = false;
  return {PortalAction::Kind::apply_zoom, {}, {}};
}

PortalAction PortalNavigator::OnBody(const std::string& text) {
  if (!Contains(text, "\"success\":true")) return {};
  return window_style_ ? OpenPlain(pending_) : OpenPage(pending_);
}

PortalAction PortalNavigator::OnNewWindow(const std::string& url) {
  login_in_progress_ = false;
  if (!IsWeb(url)) return {};
  if (!settings_.announcements.empty() && Contains(url, settings_.announcements))
    return {PortalAction::Kind::open_announcement, url, {}};
  return OpenPlain(url);
}

}  // namespace qv2
