// The announcement check: once per start the portal is asked for the number
// of its latest announcement; a number greater than the last one this profile
// has seen is stored at once and its page is shown, so that each announcement
// is offered once, even when the program ends while its page is open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qv_orbisk/common/background_task.h"
#include "qv_orbisk/shell/web_links.h"

// The profile value of the last announcement shown: "Announcement"/"ID".
inline constexpr const char* kAnnouncementSection = "Announcement";
inline constexpr const char* kAnnouncementKey = "ID";
inline constexpr const char* kAnnouncementTitle = "Announcement";

// The portal's answer as an announcement number: decimal digits, blanks
// around them allowed; none for zero, a sign, any other character or a
// number beyond the profile's integers.
std::optional<int> parse_announcement_number(std::string_view body);

// The stored number; a value that is not positive (none yet, or one a faulty
// earlier release stored) reads as 0, so that it blocks no announcement.
int stored_announcement_number();

class AnnouncementCheck : public CAsyncRunner {
 public:
  // How the check ended.
  enum class Outcome {
    pending,       // not started, or the answer has not come yet
    unreachable,   // no connection, or an answer other than success
    not_a_number,  // the answer is no positive number
    not_new,       // not greater than the stored number
    shown,         // stored and its page opened
    no_window,     // stored, but no window could be made
  };

  // The connect time-out of the request, and how often it is tried again
  // when the connection could not be made.
  static constexpr unsigned long kConnectTimeoutMs = 1000;
  static constexpr int kConnectRetries = 1;

  // The page opens through the factory, which must outlive the check.
  explicit AnnouncementCheck(BrowserWindowFactory& factory) : factory_(factory) {}

  // Asks the portal on a worker; false when the check could not start.
  bool start();

  // Called on the user-interface thread when the check has ended.
  void set_on_done(std::function<void(Outcome)> callback) { on_done_ = std::move(callback); }

  Outcome outcome() const { return outcome_; }
  // The announcement window while it is shown (null otherwise).
  const BrowserWindow* window() const { return window_.get(); }

 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override;

 private:
  Outcome decide(int status, const std::string& body);

  BrowserWindowFactory& factory_;
  std::unique_ptr<BrowserWindow> window_;
  Outcome outcome_ = Outcome::pending;
  std::function<void(Outcome)> on_done_;
};

// The program's check of this start: its page opens in the program's
// browser windows. Null when it could not start.
std::unique_ptr<AnnouncementCheck> start_announcement_check();
