// What the user is told, once a second, while the prices on screen may be
// standing still: the reconnection's count-down (on the splash screen while
// it is up, on the status line after), and a data server that went silent
// during market hours ("Last update hh:mm:ss" and the market clock in amber
// until data comes again). The decisions are the connection layer's
// (DataSilenceWatch); this is their window half.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/colour.h>
#include <wx/timer.h>

#include "qv_orbisk/session/connection/data_silence.h"

// The market clock's colour while the prices stand still.
inline const wxColour kStillPricesColour{255, 176, 0};

class ConnectionWatch : public wxEvtHandler {
 public:
  struct Views {
    // The splash screen's progress text; false when it is not up.
    std::function<bool(const std::string& text)> splash;
    // The main frame's status line; false when there is no frame yet.
    std::function<bool(const std::string& text)> status;
    // True once the main frame is shown: the silence of the data is told
    // from then on (the start-up's steps have deadlines of their own).
    std::function<bool()> frame_shown;
    // The market clock in amber (true) or back in its own colour.
    std::function<void(bool silent)> mark_silent;
  };

  explicit ConnectionWatch(Views views);
  ~ConnectionWatch() override;

  // The reconnection's next pass starts after `wait`.
  void ReconnectWait(std::chrono::milliseconds wait);
  // One second's look (the timer's; tests call it).
  void Tick();

  // The splash screen's text of a reconnection due in `seconds`.
  static std::string SplashText(long long seconds);

 private:
  Views views_;
  wxTimer timer_;
  std::optional<std::chrono::steady_clock::time_point> reconnect_due_;
  DataSilenceWatch silence_;
  bool marked_ = false;  // the clock is amber
};

struct StartupStepHooks;

// The start-up steps' hooks on the program's connection: the main
// endpoint's source, the connect-status and connect-error managers, the
// shell's count-down box. `progress` shows a text on the splash screen (the
// box's first line goes there too, so a picture of the splash tells it);
// `unattended_retry` answers the box of an unattended run (printed).
StartupStepHooks ProgramStartupStepHooks(std::function<void(const std::string&)> progress,
                                         bool unattended, bool unattended_retry);
