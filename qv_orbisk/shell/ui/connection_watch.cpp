/*
 * Follows the server connection on a one-second timer and supplies the hooks that the start-up
 * steps run on. Each Tick reads the login status, the time of the last data and any pending
 * reconnection, and passes the results to the splash, status and clock callbacks in Views. The
 * hooks look up the current endpoint at each call instead of holding on to one, and answer with a
 * plain value when there is no data source.
 */
#include "qv_orbisk/shell/ui/connection_watch.h"

#include <ctime>
#include <iostream>

#include "kit/event.h"
#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/panels/singleton.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/connection/connect_error_manager.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/connection/startup_steps.h"

namespace {

constexpr int kTickMs = 1000;

// The home market's wall time now, read as the market clock shows it.
std::tm market_wall_now() {
  const std::time_t t =
      static_cast<std::time_t>(qv::get_instance<MarketTimerImpl>().GetMarketNow(qv::SI));
  std::tm wall{};
  localtime_r(&t, &wall);
  return wall;
}

}  // namespace

ConnectionWatch::ConnectionWatch(Views views) : views_(std::move(views)), timer_(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
  timer_.Start(kTickMs);
}

ConnectionWatch::~ConnectionWatch() { timer_.Stop(); }

std::string ConnectionWatch::SplashText(long long seconds) {
  return "Connection lost, reconnecting in " + std::to_string(seconds) + " s ...";
}

void ConnectionWatch::ReconnectWait(std::chrono::milliseconds wait) {
  // Kept as a point on the steady clock, so that a change of the system time does not shift the
  // countdown. The Tick that follows shows the text at once instead of at the next timer event.
  reconnect_due_ = std::chrono::steady_clock::now() + wait;
  Tick();
}

void ConnectionWatch::Tick() {
  const bool logged_in =
      CConnectStatusManager::instance().GetStatus() == CConnectStatusManager::kLoggedIn;
  std::shared_ptr<data_module::WinDataSource> source;
  if (const CConnectServerPtr server = ConnectionEndpoints::instance().Current())
    source = server->GetDataSource();
  const auto last_data =
      source ? source->source().last_data_received() : std::nullopt;
  const auto now = std::chrono::system_clock::now();

  // Comes before the countdown, so that a login ends it without showing the text once more.
  if (logged_in) reconnect_due_.reset();
  if (reconnect_due_) {
    // Rounded up and held at zero: 4.2 s left shows 5, and a passed due time shows 0 until a login
    // or a new wait.
    const auto left = std::max<long long>(
        0, std::chrono::ceil<std::chrono::seconds>(*reconnect_due_ -
                                                   std::chrono::steady_clock::now())
               .count());
    // The status line gets the message only when the splash callback returns false, and there it
    // also names the last update.
    if (!views_.splash(SplashText(left))) {
      views_.status("Connection to the server lost (last update " +
                    last_update_time_text(last_data, now) + "); reconnecting in " +
                    std::to_string(left) + " s ...");
    }
  }

  // Silence is judged only once the frame is shown; the countdown above has to work before that
  // too.
  if (!views_.frame_shown()) return;
  const ConnectionSettings& settings = ConnectionSettings::instance();
  const std::tm wall = market_wall_now();
  // Both the program's status and the source's own login must hold; either one alone does not
  // count as live.
  const bool live = logged_in && source && source->source().logged_in();
  // Runs on every tick past this point, even while a countdown holds its text back, because the
  // clock mark below depends on the state it updates.
  const auto change = silence_.Check(
      {now, last_data, live,
       in_market_hours(wall, settings.MarketOpenMinute(), settings.MarketCloseMinute(),
                       settings.MarketDays()),
       settings.DataSilenceLimit()});
  // While a reconnection counts down, its text stays.
  if (change && !reconnect_due_) views_.status(change->status);
  // The clock is amber while the prices stand still: silent, or not
  // connected at all.
  const bool still = !live || silence_.silent();
  // The callback runs only when the mark changes, not every second.
  if (still != marked_) {
    marked_ = still;
    views_.mark_silent(still);
  }
}

namespace {

// Sets the event once the status is "logged in".
class LoginSignal : public ConnectionStatusObserver {
 public:
  // Holds only a reference, so the event must outlive this observer; the login wait declares the
  // event first for that reason.
  explicit LoginSignal(kit::Event& event) : event_(event) {}
  void on_connection_status(int status) override {
    if (status == CConnectStatusManager::kLoggedIn) event_.Set();
  }

 private:
  kit::Event& event_;
};

// Returns a shared pointer, so the source stays alive while a caller uses it even if the current
// endpoint changes. It may be null, and callers test for that.
std::shared_ptr<data_module::WinDataSource> main_source() {
  const CConnectServerPtr server = ConnectionEndpoints::instance().Current();
  return server ? server->GetDataSource() : nullptr;
}

}  // namespace

StartupStepHooks ProgramStartupStepHooks(std::function<void(const std::string&)> progress,
                                         bool unattended, bool unattended_retry) {
  StartupStepHooks hooks;
  hooks.logged_in = [] {
    const auto source = main_source();
    return source && source->source().logged_in() &&
           CConnectStatusManager::instance().GetStatus() == CConnectStatusManager::kLoggedIn;
  };
  hooks.login_count = [] {
    const auto source = main_source();
    return source ? source->source().login_count() : 0;
  };
  hooks.closing = [] { return CConnectErrorManager::instance().IsClosing(); };
  // Captures a copy of the closing hook, because the local hooks object is gone by the time this
  // runs.
  hooks.wait_for_login = [closing = hooks.closing](std::chrono::milliseconds limit) {
    kit::Event logged_in;
    LoginSignal signal(logged_in);
    CConnectStatusManager::instance().attach(&signal);
    // In short slices: a reconnection that gives up closes the program, and
    // that ends the wait too.
    constexpr std::chrono::milliseconds kSlice{250};
    // One fixed end for all slices, so that repeated waits do not add up beyond the limit; the
    // last slice may overrun it by up to 250 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto dispatcher = kit::UiDispatcher::Main();
    while (!logged_in.IsSet() && !closing() && std::chrono::steady_clock::now() < deadline) {
      // With a main dispatcher the wait goes through it; otherwise the event is waited on
      // directly.
      if (dispatcher)
        dispatcher->WaitFor(logged_in, kSlice);
      else
        logged_in.WaitFor(kSlice);
    }
    // The observer is a local object, so it must be detached before the function returns.
    CConnectStatusManager::instance().detach(&signal);
    // Reading the status once more also counts a login that did not reach the observer, such as
    // one made before it was attached.
    return logged_in.IsSet() ||
           CConnectStatusManager::instance().GetStatus() == CConnectStatusManager::kLoggedIn;
  };
  hooks.set_deadline = [](std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (const auto source = main_source()) source->set_wait_deadline(deadline);
  };
  hooks.deadline_passed = [] {
    const auto source = main_source();
    return source && source->deadline_passed();
  };
  hooks.now = [] { return std::chrono::steady_clock::now(); };
  hooks.server_name = [] {
    const CConnectServerPtr server = ConnectionEndpoints::instance().Current();
    return server ? server->GetDisplayName() : std::string();
  };
  hooks.ask_retry = [progress, unattended, unattended_retry](const std::string& caption,
                                                             const std::string& text) {
    // Only the first line goes to the progress text, without its label: "Detail: timed
    // out\nRetry?" reports "timed out". A text with no line break is taken whole.
    const std::string detail = text.substr(0, text.find('\n'));
    progress(detail.rfind("Detail: ", 0) == 0 ? detail.substr(8) : detail);
    // With nobody there to answer, the full text goes to standard error and the preset answer is
    // returned without a countdown.
    if (unattended) {
      std::cerr << caption << ": " << text << std::endl;
      return unattended_retry;
    }
    return ConnectionShell::Program().count_down(caption, text, 30);
  };
  return hooks;
}
