// A road run against a data server going bad, played by the fault proxy in
// front of the stand-in (QV_SMOKE_FAULT=silent|cut, QV_SMOKE_FAULT_PROXY the
// proxy's input): once the terminal is logged in the proxy is told to go
// bad; the run waits for the terminal to tell the user (the status line's
// "Last update hh:mm:ss" of a silent server, "Connection to the server
// lost" of a cut one) within the time the user is promised, pictures it,
// lets the peer come good again and waits for the terminal to recover
// (prices again: "Ready"; a cut one: logged in again), and pictures that.
// Prints "fault <case>: ..." lines; a step missed in its time fails the run.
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

  enum class State { kWaiting, kPassed, kFailed };
  // One look, each smoke tick once the terminal is logged in.
  State Tick();

 private:
  RoadFault(std::string fault, std::string proxy_input, std::chrono::seconds promised,
            Hooks hooks);
  bool Tell(const std::string& mode);

  std::string fault_;
  std::string proxy_input_;
  std::chrono::seconds promised_;
  Hooks hooks_;
  int phase_ = 0;
  bool repainted_ = false;
  std::chrono::steady_clock::time_point since_;
};
