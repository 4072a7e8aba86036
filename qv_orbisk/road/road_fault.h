// A road run against a data server going bad, played by the fault proxy in
// front of the stand-in (QV_SMOKE_FAULT=silent|cut, QV_SMOKE_FAULT_PROXY the
// proxy's input): once the terminal is logged in the proxy is told to go
// bad; the run waits for the terminal to tell the user (the status line's
// "Last update hh:mm:ss" of a silent server, "Connection to the server
// lost" of a cut one) within the time the user is promised, pictures it,
// lets the peer come good again and waits for the terminal to recover
// (prices again: "Ready"; a cut one: logged in again), and pictures that.
// Prints "fault <case>: ..." lines; a step missed in its time fails the run.
// The start-up cases (startup-silent, startup-cut) go bad at the start-up
// step QV_STARTUP_FAULT_STEP, after the login: the splash screen must tell
// it (the step's unanswered box, or the reconnection's count-down); its
// picture is taken, the peer comes good again, and the start-up must end
// logged in. The web cases (web-silent, web-trickle) have the web service
// (the template synchronisation's) bad from the start: the start-up must
// reach the main frame within a few seconds and its status line say that
// the templates are synchronised in the background; once the service is
// good again its answers must come and the status line say that it answers.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class RoadFault {
 public:
  struct Hooks {
    std::function<std::string()> status_text;  // the status line's first field
    std::function<bool()> logged_in;
    std::function<bool()> clock_amber;
    // Pictures the frame into the road folder under `name`.png.
    std::function<void(const std::string& name)> picture;
  };

  // Empty when the run asks for none.
  static std::unique_ptr<RoadFault> FromEnvironment(Hooks hooks);

  // The start-up step `step` begins: a start-up case's peer goes bad now.
  static void StartupStep(const std::string& step);
  // The splash screen says `text`: a start-up case pictures the first text
  // that tells its fault (through `picture`, into the road folder under the
  // name given), lets the peer come good again and returns true.
  static bool SplashTold(const std::string& text,
                         const std::function<void(const std::string& name)>& picture);

  enum class State { kWaiting, kPassed, kFailed };
  // One look, each smoke tick once the terminal is logged in.
  State Tick();

 private:
  RoadFault(std::string fault, std::chrono::seconds promised, Hooks hooks);

  std::string fault_;
  std::chrono::seconds promised_;
  Hooks hooks_;
  int phase_ = 0;
  bool repainted_ = false;
  std::chrono::steady_clock::time_point since_;
};
