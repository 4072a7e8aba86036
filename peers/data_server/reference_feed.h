#pragma once
// The reference tables of the stand-in for the demo: the per-market summary
// (13), direct deals (20), buying-in offers (21), exchange rates (52), the
// market time stamp (100) and announcements (101), with a small starting set,
// and a feed that each period writes a new time stamp and moves the
// summaries, so that a terminal sees its clock and summary bar change.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class DataServer;

// Declares the six domains with their key fields and adds the starting rows.
void add_reference_tables(DataServer& server);

// The Malaysian market's direct deals (types 10 to 13, with remarks) and
// buying-in offers of eight instruments: the starting set, and one step of
// the day's activity (a new deal every third step, the oldest of more than
// 400 leaving; one offer changing each step).
void add_market_activity(DataServer& server, const std::string& stamp);
void step_market_activity(DataServer& server, std::int64_t step, const std::string& stamp);

// The 14-digit text (year to second) of the UTC calendar at a time in seconds
// since 1970-01-01 00:00:00 UTC, as the server writes every time text (the
// market time stamp, deals, offers, transactions); the terminal adds each
// market's offset.
std::string market_time_stamp(std::int64_t utc_seconds);

// One announcement of domain 101: for everyone (user 0) or one user's number.
struct AnnouncementPush {
  long long id = 0;
  long long user = 0;
  std::string headline;
  std::string body;
  std::string content;
  long long privilege = 0;
};

// Test hook: adds the announcement (or replaces the one of its id) and
// streams it to every terminal that follows the announcements.
void push_announcement(DataServer& server, const AnnouncementPush& announcement);

// The demo market's important announcement (privilege 11, so that it pops up).
AnnouncementPush demo_announcement();

class ReferenceFeed {
 public:
  explicit ReferenceFeed(DataServer& server,
                         std::chrono::milliseconds period = std::chrono::seconds(1));
  // Stops the feed.
  ~ReferenceFeed();
  ReferenceFeed(const ReferenceFeed&) = delete;
  ReferenceFeed& operator=(const ReferenceFeed&) = delete;

  // Runs step() every period on a thread of its own until stop(). Once only.
  void start();
  // Ends and joins the thread; idempotent.
  void stop();
  // One step: the stamp of `utc_seconds` replaces the stored one, and every
  // summary moves on.
  void step(std::int64_t utc_seconds);
  // Pushes the announcement at the first step that finds a terminal
  // following the announcements: it arrives after the login, as a push.
  void push_after_subscription(AnnouncementPush announcement);
  // Work of other domains that moves on with the feed: called at the end of
  // every step with the step's number (from 1) and its stamp. Before start().
  using StepHook = std::function<void(std::int64_t step, const std::string& stamp)>;
  void add_step_hook(StepHook hook) { hooks_.push_back(std::move(hook)); }

 private:
  DataServer& server_;
  const std::chrono::milliseconds period_;
  std::int64_t steps_ = 0;
  std::optional<AnnouncementPush> pending_;
  std::vector<StepHook> hooks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace peers
