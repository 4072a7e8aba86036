/*
 * Runs the start-up step loop against a scripted world instead of a server, a clock and a message
 * box. The hooks read and change one World, while the step under test plays the server by moving
 * the clock, marking the deadline as passed or dropping the login. Each test then compares the
 * result with the number of runs, waits and boxes.
 */
#include "qv_orbisk/session/connection/startup_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// The start-up's world as a script: the connection's state, the clock, the
// boxes shown and their answers, and what each run of the step does.
struct World {
  bool logged_in = true;
  std::uint64_t logins = 1;
  bool closing = false;
  bool late = false;
  std::chrono::steady_clock::time_point clock{};
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::vector<std::string> boxes;
  // An empty list means the first box is cancelled, so a case that gives no answers cannot loop on
  // retries.
  std::vector<bool> answers;  // the boxes' answers in order (none left: Cancel)
  int waits = 0;
  // Each wait for the login: the reconnection logs in at this wait (0: never).
  int logged_in_at_wait = 1;

  // The hooks hold a pointer to this World, so it must outlive them and stay where it is.
  StartupStepHooks hooks() {
    StartupStepHooks h;
    h.logged_in = [this] { return logged_in; };
    h.login_count = [this] { return logins; };
    h.closing = [this] { return closing; };
    h.wait_for_login = [this](std::chrono::milliseconds limit) {
      clock += limit;
      // The wait takes its full limit on the scripted clock, and a login raises the count as a
      // real reconnection would.
      if (++waits == logged_in_at_wait) {
        logged_in = true;
        ++logins;
      }
      return logged_in;
    };
    h.set_deadline = [this](std::optional<std::chrono::steady_clock::time_point> d) {
      deadline = d;
      // Setting or clearing the deadline also clears the late mark, so the runner has to read
      // deadline_passed before it clears the deadline.
      late = false;
    };
    h.deadline_passed = [this] { return late; };
    h.now = [this] { return clock; };
    h.ask_retry = [this](const std::string& caption, const std::string& text) {
      boxes.push_back(caption + ": " + text);
      // The box is already in the list here, so the first one has size 1 and reads answers[0].
      const bool retry = boxes.size() <= answers.size() && answers[boxes.size() - 1];
      return retry;
    };
    h.server_name = [] { return std::string("127.0.0.1:3090"); };
    return h;
  }
};

const std::string kBox =
    "Network Connection Error: Detail: The server did not answer \"Loading data...\" within 30 "
    "s.\n\nServer: 127.0.0.1:3090\n\nPlease click OK to retry, or Cancel to exit";

TEST(StartupServerStep, EachCaseRunsTheStepAsOftenAsItMustAndAsksOnlyWhenTheServerIsSilent) {
  // What a run of the step does in the world, by its number (0 first).
  using Act = std::function<bool(World&, int run)>;
  const Act answers = [](World&, int) { return true; };
  // The first run uses up the whole limit and fails, which brings up the box; a retry then
  // succeeds.
  const Act silent_once = [](World& w, int run) {
    if (run == 0) {
      w.clock = *w.deadline;
      w.late = true;
      return false;
    }
    return true;
  };
  const Act silent_always = [](World& w, int) {
    w.clock = *w.deadline;
    w.late = true;
    return false;
  };
  // The step fails but the connection is gone too, so the runner waits for the login and runs it
  // again without asking.
  const Act lost_during_first = [](World& w, int run) {
    if (run == 0) {
      w.logged_in = false;  // its queries were dropped with the connection
      return false;
    }
    return true;
  };
  const struct Case {
    const char* name;
    bool logged_in_first;
    std::vector<bool> answers;
    Act act;
    bool result;
    int runs;
    std::size_t boxes;
  } cases[] = {
      {"answered in time", true, {}, answers, true, 1, 0},
      {"silent, retried, answered", true, {true}, silent_once, true, 2, 1},
      {"silent, quit", true, {false}, silent_always, false, 1, 1},
      {"silent twice, then quit", true, {true, false}, silent_always, false, 2, 2},
      {"lost during the step: run again after the login", true, {}, lost_during_first, true, 2, 0},
      {"reconnecting at the start: run once logged in", false, {}, answers, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.logged_in = c.logged_in_first;
    world.answers = c.answers;
    int runs = 0;
    const bool result = run_startup_server_step(world.hooks(), "Loading data...", 30s, [&] {
      EXPECT_TRUE(world.logged_in);
      // The deadline is taken afresh for each run, after any wait. When the case starts logged
      // out, the wait moves the clock from 0 to 30 s, so the step must see 60 s.
      EXPECT_EQ(world.deadline, world.clock + 30s);
      return c.act(world, runs++);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(runs, c.runs);
    ASSERT_EQ(world.boxes.size(), c.boxes);
    for (const std::string& box : world.boxes) EXPECT_EQ(box, kBox);
    EXPECT_FALSE(world.deadline) << "the deadline outlived the step";
  }
}

// The first two waits end with neither a login nor a closing, so the runner waits again. The third
// sets closing, which the loop checks before it would wait a fourth time.
TEST(StartupServerStep, AReconnectionThatEndsInClosingEndsTheStepWithoutRunningIt) {
  World world;
  world.logged_in = false;
  world.logged_in_at_wait = 0;
  int runs = 0;
  auto hooks = world.hooks();
  hooks.wait_for_login = [&](std::chrono::milliseconds) {
    world.closing = ++world.waits == 3;  // the reconnection gave up
    return false;
  };
  EXPECT_FALSE(run_startup_server_step(hooks, "Loading data...", 30s, [&] { return ++runs > 0; }));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(world.waits, 3);
  EXPECT_TRUE(world.boxes.empty());
}

}  // namespace
