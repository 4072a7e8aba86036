/*
 * Finds out whether the update host offers a release newer than the running program. The host
 * setting becomes an https address, the document there is downloaded into memory, and the version
 * of its first release is read, parsed and compared with the current one. Each step reports
 * failure as an empty string or an empty optional, so the next one needs to test only for that.
 * UpdateCheck runs the blocking part as a task and passes the task's result to the callback in
 * OnTaskDone.
 */
#include "qv_orbisk/shell/update_check.h"

#include <charconv>
#include <chrono>
#include <exception>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/http_client.h"
#include "kit/settings_store.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/xml_document.h"

namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.shell.update");
  return instance;
}

// The request may not hold the worker (and so the program's exit, which waits
// for its workers) for long: the check is worth little next to a quick close.
constexpr std::chrono::milliseconds kConnectTimeout{15'000};
constexpr std::chrono::milliseconds kRequestLimit{30'000};

// Nine digits reach 999999999 at most, which fits a 32-bit unsigned, so the limit does not depend
// on where the type overflows.
constexpr std::size_t kMaxDigits = 9;

bool host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// A host name or IPv4 address, or a bracketed IPv6 address, then an optional
// ":port" of digits.
bool plain_host(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    // close == 1 is "[]", brackets with nothing between them.
    if (close == std::string_view::npos || close == 1) return false;
    for (const char c : host.substr(1, close - 1))
      if (!(c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
            (c >= 'A' && c <= 'F')))
        return false;
    name = {};
    // For "[::1]:8443" the rest is ":8443" and the port "8443"; "[::1]x" fails the next test and
    // "[::1]:" the one on the empty port.
    const auto rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    port = rest.empty() ? rest : rest.substr(1);
    if (!rest.empty() && port.empty()) return false;
  } else {
    // The first colon splits name and port, so an IPv6 address without brackets is refused: "::1"
    // leaves an empty name, and "fe80::1" leaves ":1" as the port.
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
      name = host.substr(0, colon);
      port = host.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (name.empty()) return false;
    for (const char c : name)
      if (!host_character(c)) return false;
  }
  if (port.size() > 5) return false;
  for (const char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

// Keeps its own copies of the address and the version, so the worker needs nothing from the
// UpdateCheck while it runs. The result waits in the task until OnTaskDone reads it.
class UpdateCheckTask : public CTaskTemplate {
 public:
  UpdateCheckTask(std::string url, ProgramVersion current)
      : url_(std::move(url)), current_(current) {}
  void Execute() override { result = fetch_newer_release(url_, current_); }
  std::optional<ProgramVersion> result;

 private:
  std::string url_;
  ProgramVersion current_;
};

}  // namespace

std::string ProgramVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision) +
         "." + std::to_string(build);
}

std::optional<ProgramVersion> parse_program_version(std::string_view text) {
  unsigned parts[4] = {};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    // Exactly one dot goes before each later part: in "6.12..858" the third number is looked for
    // at the second dot, and from_chars fails there.
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    // from_chars takes no sign or blank, so neither gets through here.
    const auto [next, error] = std::from_chars(at, end, parts[i]);
    // Digits are counted, not the value, so leading zeros count too: "0858" reads as 858, but ten
    // digits are refused even when the number would fit.
    if (error != std::errc() || next == at || static_cast<std::size_t>(next - at) > kMaxDigits)
      return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return ProgramVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::string update_host_setting() {
  try {
    auto px = kit::ApplicationSettings().OpenSection(kUpdateHostSection, true);
    std::string host;
    px->Exchange(kUpdateHostKey, host);
    return host;
  } catch (const std::exception&) {
    // No settings yet: no host, so no check.
    return {};
  }
}

std::string update_config_url(std::string_view host) {
  if (host.empty()) return {};
  // The host goes into the address unescaped, so "/", "?", "#" and "@" have to be refused first;
  // each would change what counts as host, path or user.
  if (!plain_host(host)) {
    LOG4CPLUS_WARN(logger(), "The update host setting is not a host name: " << std::string(host));
    return {};
  }
  return "https://" + std::string(host) + "/updates/QV_UpdateConfig.xml";
}

std::optional<std::string> read_release_version(std::string_view document) {
  XmlDocument xml;
  if (!xml.set_document(document)) return std::nullopt;
  if (!xml.find_element("UpdatePlus") || !xml.enter_element()) return std::nullopt;
  if (!xml.find_element("ReleaseHistory") || !xml.enter_element()) return std::nullopt;
  // The first match is taken; a later Release is not looked at, even with a greater version.
  if (!xml.find_element("Release")) return std::nullopt;
  const auto at = xml.current();
  // An attribute that is there but empty and one that is missing read alike.
  std::string version = xml.get_attribute(at, "version");
  if (version.empty()) return std::nullopt;
  return version;
}

std::optional<ProgramVersion> newer_release(std::string_view document,
                                            const ProgramVersion& current) {
  const auto text = read_release_version(document);
  if (!text) return std::nullopt;
  const auto version = parse_program_version(*text);
  if (!version) {
    // The text is logged in quotes so that a trailing blank, which is enough to refuse it, can be
    // seen.
    LOG4CPLUS_INFO(logger(), "The update configuration names no version: \"" << *text << "\"");
    return std::nullopt;
  }
  if (*version <= current) return std::nullopt;
  return version;
}

std::optional<ProgramVersion> fetch_newer_release(const std::string& url,
                                                  const ProgramVersion& current) {
  if (url.empty()) return std::nullopt;
  kit::HttpRequest request;
  request.url = url;
  // Asked for at each request, so a change made through SetDefaultCaFile holds from the next check
  // on.
  request.caFile = CHttpSession::GetDefaultCaFile().string();
  request.headers.emplace_back("Cache-Control", "no-cache");
  request.headers.emplace_back("Pragma", "no-cache");
  request.connectTimeout = kConnectTimeout;
  request.totalTimeout = kRequestLimit;
  request.maxBodyBytes = kUpdateConfigLimit;
  const kit::HttpResult result = kit::HttpClient::Perform(request);
  if (!result.Ok()) {
    LOG4CPLUS_INFO(logger(), "The update check could not reach " << url << ": " << result.message);
    return std::nullopt;
  }
  // An error page is never read as a configuration, even one that looks like it.
  if (result.response.status != 200) {
    LOG4CPLUS_INFO(logger(), "The update check got status " << result.response.status);
    return std::nullopt;
  }
  return newer_release(result.response.body, current);
}

bool UpdateCheck::start(std::string url, ProgramVersion current, Callback callback) {
  if (url.empty()) return false;
  // Stored before Run, so that it is in place however soon the task ends.
  callback_ = std::move(callback);
  try {
    return Run(std::make_unique<UpdateCheckTask>(std::move(url), current));
  } catch (const std::exception& error) {
    LOG4CPLUS_WARN(logger(), "The update check cannot start: " << error.what());
    // Dropping the callback keeps the rule that a false return brings no call, and frees what it
    // captured.
    callback_ = {};
    return false;
  }
}

void UpdateCheck::OnTaskDone(std::unique_ptr<CTaskTemplate> task) {
  auto* check = dynamic_cast<UpdateCheckTask*>(task.get());
  if (!check || !callback_) return;
  // The callback may end this object; it is moved out first.
  Callback callback = std::move(callback_);
  // The result outlives this object if the callback ends it, because the task belongs to the
  // parameter.
  callback(check->result);
}
