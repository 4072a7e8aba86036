// The check for a newer program: the update host's configuration names the
// newest release, and only a release whose version is greater than the
// running program's is offered. The check runs on a worker; its result
// reaches the owner on the user-interface thread.
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "qv_orbisk/common/background_task.h"

// A program version: major, minor, revision and build, compared as numbers
// in this order.
struct ProgramVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned revision = 0;
  unsigned build = 0;

  auto operator<=>(const ProgramVersion&) const = default;
  // "6.12.0.858".
  std::string text() const;
};

// Four decimal numbers joined by dots, nothing else (no blanks, signs or
// empty parts, at most nine digits each); none for any other text.
std::optional<ProgramVersion> parse_program_version(std::string_view text);

// The setting that names the update host: "Connection"/"SetUpdateHost".
// Empty (the default) means no check is made.
inline constexpr const char* kUpdateHostSection = "Connection";
inline constexpr const char* kUpdateHostKey = "SetUpdateHost";
std::string update_host_setting();

// "https://" + host + "/updates/QV_UpdateConfig.xml"; empty when the host is
// empty or not a plain host name or address with an optional port, so that
// the setting cannot point the request at another path or user.
std::string update_config_url(std::string_view host);

// The "version" text of the first "Release" of "UpdatePlus"/"ReleaseHistory";
// none when the text is not a well-formed document or an element is missing.
std::optional<std::string> read_release_version(std::string_view document);

// The newest release of the configuration when it is newer than `current`;
// none for an equal, older or unreadable one.
std::optional<ProgramVersion> newer_release(std::string_view document,
                                            const ProgramVersion& current);

// Downloads the configuration (certificate checks on, held in memory up to
// kUpdateConfigLimit bytes) and returns the newer release it names. Any
// failure, an HTTP status other than 200 among them, gives none. Blocks.
inline constexpr std::size_t kUpdateConfigLimit = 1u << 20;
std::optional<ProgramVersion> fetch_newer_release(const std::string& url,
                                                  const ProgramVersion& current);

// Runs fetch_newer_release on a worker and hands the outcome (none when no
// newer release is offered) to the callback on the user-interface thread.
class UpdateCheck : public CAsyncRunner {
 public:
  using Callback = std::function<void(std::optional<ProgramVersion>)>;

  // False (and no callback) when the url is empty or no worker could start.
  bool start(std::string url, ProgramVersion current, Callback callback);

 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override;

 private:
  Callback callback_;
};
