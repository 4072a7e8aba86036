/*
 * Sends the main window into ticker mode and back kRounds times and compares its place after each
 * trip with the one noted at the start. Check alternates between waiting for the bar and waiting
 * for the window to come to rest. back_at_ and last_ serve that rest: they hold the time and the
 * place of the last change seen.
 */
#include "qv_orbisk/road/smoke_ticker_round_trip.h"

#include "qv_orbisk/desktop/ui/ticker_bar.h"
#include "qv_orbisk/shell/ui/main_frame.h"

namespace {

// How long the window's place must hold still after it is back: the window
// manager answers the show with its own moves.
constexpr std::chrono::milliseconds kSettle{500};

}  // namespace

SmokeTickerRoundTrip::SmokeTickerRoundTrip(COrbiskMainFrame& frame, std::chrono::seconds limit)
    : frame_(frame), limit_(limit), started_(std::chrono::steady_clock::now()) {}

SmokeTickerRoundTrip::Place SmokeTickerRoundTrip::PlaceNow() const {
  // The screen rectangle takes in the decorations and the client size leaves them out, so a change
  // in the decorations alone still makes two places differ.
  return {frame_.GetScreenRect(), frame_.GetClientSize(), frame_.IsMaximized()};
}

std::string SmokeTickerRoundTrip::Text(const Place& place) {
  return wxString::Format("%d,%d %dx%d (client %dx%d)%s", place.rect.x, place.rect.y,
                          place.rect.width, place.rect.height, place.client.x, place.client.y,
                          place.maximized ? " maximised" : "")
      .ToStdString();
}

SmokeTickerRoundTrip::State SmokeTickerRoundTrip::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

SmokeTickerRoundTrip::State SmokeTickerRoundTrip::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kPassed : State::kFailed;
  const auto now = std::chrono::steady_clock::now();
  // The limit covers all the rounds together and is tested before the step, so a tick that comes
  // too late fails even if the window is back in place.
  if (now - started_ > limit_)
    return Fail("ticker mode's round trips did not end within " + std::to_string(limit_.count()) +
                " s");
  switch (step_) {
    case Step::kStart:
      if (!frame_.IsShownOnScreen()) return State::kWaiting;
      // Noted once, before the first trip, and never renewed, so a shift cannot become the measure
      // for later rounds.
      before_ = PlaceNow();
      frame_.EnterTickerMode();
      step_ = Step::kWaitForBar;
      return State::kWaiting;
    case Step::kWaitForBar: {
      qv2::CTickerBar* bar = frame_.ticker_bar();
      if (!bar || !bar->IsShownOnScreen()) return State::kWaiting;
      frame_.LeaveTickerMode();
      back_at_ = now;
      last_ = PlaceNow();
      step_ = Step::kWaitForWindow;
      return State::kWaiting;
    }
    case Step::kWaitForWindow: {
      const Place place = PlaceNow();
      // Each move, or a window not yet on screen, starts the settling time anew. If the last
      // change is seen 300 ms after the return, the place is judged at the first tick from 800 ms
      // on.
      if (!frame_.IsShownOnScreen() || !(place == last_)) {
        last_ = place;
        back_at_ = now;
        return State::kWaiting;
      }
      if (now - back_at_ < kSettle) return State::kWaiting;
      ++round_;
      if (!(place == before_))
        return Fail("after round trip " + std::to_string(round_) + " the main window is at " +
                    Text(place) + ", it was at " + Text(before_));
      // round_ has already been raised: with kRounds at 3, rounds 1 and 2 enter ticker mode again
      // and round 3 goes on to the report.
      if (round_ < kRounds) {
        frame_.EnterTickerMode();
        step_ = Step::kWaitForBar;
        return State::kWaiting;
      }
      report_ = "ticker round trips: " + std::to_string(kRounds) +
                ", the main window stays at " + Text(place);
      step_ = Step::kDone;
      return State::kPassed;
    }
    case Step::kDone:
      break;
  }
  return State::kPassed;
}
